#include "checker/FormData.h"
#include "checker/LinkNames.h"
#include "checker/LinkNodePool.h"
#include "checker/LinkStats.h"

#include "EngineFixture.h"
#include "TestPageLinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
// A node given back leaves nothing of itself to the node made in its slot:
// not its texts, children, form or POST description (the sanitizer's leak
// check sees them freed), and until then its slot is closed to reads.
TEST(LinkNodePool, AReleasedSlotIsReusedByAFreshNode)
{
    CLinkNodePool pool;
    CLinkStats stats;
    CLinkNodePtr page = pool.Make();
    page->SetName("page");
    page->m_url = "http://site/page.html";
    page->SetPostDescription("data:q=1");
    page->AdoptForm(std::make_unique<CFormData>());
    page->SetSize(300);
    CLinkNodePtr child = pool.Make();
    child->m_url = "http://site/child.png";
    page->AddChild(child.get(), stats);
    EXPECT_EQ(pool.GetLiveCount(), 2u);

    CLinkNode* const slot = page.get();
    page.reset();
    EXPECT_EQ(pool.GetLiveCount(), 1u);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__asan_address_is_poisoned(slot));
#endif

    const CLinkNodePtr again = pool.Make();
    EXPECT_EQ(again.get(), slot);
    EXPECT_TRUE(again->GetName().empty());
    EXPECT_TRUE(again->m_url.empty());
    EXPECT_TRUE(again->GetChildren().empty());
    EXPECT_EQ(again->GetForm(), nullptr);
    EXPECT_TRUE(again->GetPostDescription().empty());
    EXPECT_EQ(again->m_size, -1);
    EXPECT_EQ(again->m_linkId, 0);
    EXPECT_EQ(pool.GetLiveCount(), 2u);
}

// Slabs hold many nodes each and go only when every node is back.
TEST(LinkNodePool, SlabsAreFreedOnlyOnceEveryNodeIsBack)
{
    CLinkNodePool pool;
    std::vector<CLinkNodePtr> nodes;
    for (size_t i = 0; i < CLinkNodePool::kSlabNodes + 1; ++i)
        nodes.push_back(pool.Make());
    EXPECT_EQ(pool.GetSlabCount(), 2u);

    CLinkNodePtr kept = std::move(nodes.back());
    nodes.clear();
    pool.Trim();
    EXPECT_EQ(pool.GetSlabCount(), 2u);
    // The freed slots are taken before a slab is added.
    for (size_t i = 0; i < CLinkNodePool::kSlabNodes; ++i)
        nodes.push_back(pool.Make());
    EXPECT_EQ(pool.GetSlabCount(), 2u);

    nodes.clear();
    kept.reset();
    pool.Trim();
    EXPECT_EQ(pool.GetSlabCount(), 0u);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_NE(pool.Make(), nullptr);
}

// The table gives its nodes back when a task is set again and when it is
// cleared; a crawl after that makes its nodes in the slots given back.
TEST(LinkNodePool, TheTableGivesItsNodesBackOnResetAndClear)
{
    CEngineFixture f;
    f.SetTask("http://site/index.html", 3);
    {
        CEngineLock lock(f.engine->GetLock());
        AddTestLinks(*f.engine, *f.Node(0), {"http://site/a.html", "http://site/b.html", "http://site/a.html"},
                     "http://site/", lock);
    }
    EXPECT_EQ(f.engine->GetLinkCount(), 4);
    EXPECT_EQ(f.engine->GetNodePool().GetLiveCount(), 4u);

    f.SetTask("http://site/index.html", 3);
    EXPECT_EQ(f.engine->GetLinkCount(), 1);
    EXPECT_EQ(f.engine->GetNodePool().GetLiveCount(), 1u);

    f.engine->Clear();
    EXPECT_EQ(f.engine->GetLinkCount(), 0);
    EXPECT_EQ(f.engine->GetNodePool().GetLiveCount(), 0u);
    EXPECT_EQ(f.engine->GetNodePool().GetSlabCount(), 0u);

    f.transport.m_site["http://site/index.html"].links = {"http://site/a.html", "http://site/a.html"};
    f.transport.m_site["http://site/a.html"].links = {"http://site/index.html"};
    f.SetTask("http://site/index.html", 3);
    f.RunToEnd();
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    EXPECT_EQ(f.engine->GetLinkCount(), 4);
    EXPECT_EQ(f.Node(0)->m_state, kStateDownloaded);
    EXPECT_EQ(f.engine->GetNodePool().GetLiveCount(), 4u);
}
} // namespace
