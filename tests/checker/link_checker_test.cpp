#include "checker/LinkChecker.h"

#include "EngineFixture.h"

#include "checker/CacheFilePath.h"
#include "checker/CheckSummary.h"
#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"
#include "checker/UrlRecordIndex.h"

#include "foundation/markup/LinkWalk.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "transfer/base/ResultCodes.h"

#include "tests/support/FileContents.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// ---- Start kinds ---------------------------------------------------------------

struct StartKindCase
{
    const char* name;
    // Builds the start URI in the folder.
    std::string (*make)(const CTempFolder& folder);
    bool genericUrls;
    int recursion;
    int rootType;
    int rootState;
    std::vector<std::pair<int, int>> children; // type and state of each
};

std::string MakeList(const CTempFolder& folder, const std::string& name)
{
    ::mkdir((folder / "sub").c_str(), 0700);
    const std::string path = folder / name;
    WriteWhole(path, "\n  # a comment\n  http://h/a.html  \r\n\n" + (folder / "sub") + "\n");
    return path;
}

const StartKindCase kStartKinds[] = {
    {"ListAtRecursion1", [](const CTempFolder& f) { return MakeList(f, "list.urls"); }, true, 1, kTypeUrlList,
     kStateDownloaded, {{kTypeUnknown, kStateMaxRecursion}, {kTypeLocalFolder, kStateMaxRecursion}}},
    {"ListAtRecursion2", [](const CTempFolder& f) { return MakeList(f, "list.urls"); }, true, 2, kTypeUrlList,
     kStateDownloaded, {{kTypeUnknown, kStateWaiting}, {kTypeLocalFolder, kStateWaiting}}},
    // The extension is compared exactly: an upper-case list is one local file.
    {"UpperCaseListIsAFile", [](const CTempFolder& f) { return MakeList(f, "list.URLS"); }, true, 2, kTypeUnknown,
     kStateDownloaded, {}},
    {"Project",
     [](const CTempFolder& f) {
         const std::string path = f / "task.vbb";
         WriteWhole(path, "<?xml version=\"1.0\"?><Favorite>X-Favorite<Item URI=\"http://x/\" /></Favorite>");
         return path;
     },
     true, 2, kTypeUrlList, kStateDownloaded, {{kTypeUnknown, kStateWaiting}}},
    {"TemplateWithGenericUrls", [](const CTempFolder&) { return std::string("http://h/p<1-3>.html"); }, true, 2,
     kTypeGenericUrl, kStateDownloaded, {{kTypeUnknown, kStateWaiting}, {kTypeUnknown, kStateWaiting},
                                         {kTypeUnknown, kStateWaiting}}},
    {"TemplateWithoutGenericUrls", [](const CTempFolder&) { return std::string("http://h/p<1-3>.html"); }, false,
     2, kTypeUnknown, kStateWaiting, {}},
    {"Folder",
     [](const CTempFolder& f) {
         ::mkdir((f / "site").c_str(), 0700);
         return f / "site";
     },
     true, 2, kTypeLocalFolder, kStateWaiting, {}},
    {"BareHost", [](const CTempFolder&) { return std::string("www.host/x"); }, true, 2, kTypeUnknown,
     kStateWaiting, {}},
};

class StartKinds : public testing::TestWithParam<StartKindCase>
{
};

TEST_P(StartKinds, RootTypeStateAndChildren)
{
    const StartKindCase& c = GetParam();
    CEngineFixture f(c.genericUrls);
    CTempFolder folder;
    const std::string uri = c.make(folder);
    f.SetTask(uri, c.recursion);

    const CLinkNode* root = f.Node(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_linkId, 100);
    if (c.rootType == kTypeUnknown)
    {
        EXPECT_NE(root->m_linkType, kTypeUrlList);
    }
    else
    {
        EXPECT_EQ(root->m_linkType, c.rootType);
    }
    EXPECT_EQ(root->m_state, c.rootState);
    EXPECT_EQ(root->m_scope, kScopeInternal);
    ASSERT_EQ(root->GetChildren().size(), c.children.size());
    ASSERT_EQ(f.engine->GetLinkCount(), static_cast<int>(c.children.size()) + 1);
    for (size_t i = 0; i < c.children.size(); ++i)
    {
        const CLinkNode* child = root->GetChildren()[i];
        EXPECT_EQ(child->m_linkId, 101 + static_cast<int>(i));
        EXPECT_EQ(child->m_depth, 1);
        EXPECT_EQ(child->m_siteLevel, 1);
        EXPECT_EQ(child->m_linkType, c.children[i].first) << i;
        EXPECT_EQ(child->m_state, c.children[i].second) << i;
    }
    if (std::string(c.name) == "TemplateWithGenericUrls")
    {
        EXPECT_EQ(root->GetChildren()[0]->m_url, "http://h/p1.html");
        EXPECT_EQ(root->GetChildren()[2]->m_url, "http://h/p3.html");
    }
    if (std::string(c.name) == "TemplateWithoutGenericUrls")
    {
        EXPECT_EQ(root->m_url, "http://h/p<1-3>.html");
    }
    if (std::string(c.name) == "Project")
    {
        EXPECT_EQ(root->GetChildren()[0]->m_url, "http://x/");
    }
    f.ExpectStatsEqualRecount();
}

INSTANTIATE_TEST_SUITE_P(LinkChecker, StartKinds, testing::ValuesIn(kStartKinds),
                         [](const testing::TestParamInfo<StartKindCase>& info) { return info.param.name; });

// ---- Crawls --------------------------------------------------------------------

// A site three levels deep: the start page links to 30 pages (more than
// the engine keeps in flight), a missing page, a redirect to one of the
// pages, an image and an external link; every page links to a shared page
// and a page of its own one level down, which links to an image.
void BuildSite(CFakeCrawlTransport& t)
{
    CFakeReply start;
    for (int i = 0; i < 30; ++i)
        start.links.push_back("http://site/p" + std::to_string(i) + ".html");
    start.links.push_back("http://site/missing.html");
    start.links.push_back("http://site/moved");
    start.links.push_back("http://site/logo.png");
    start.links.push_back("http://other/x.html");
    t.m_site["http://site/index.html"] = start;
    for (int i = 0; i < 30; ++i)
    {
        CFakeReply page;
        page.links = {"http://site/shared.html", "http://site/d" + std::to_string(i) + ".html"};
        t.m_site["http://site/p" + std::to_string(i) + ".html"] = page;
        CFakeReply deep;
        deep.links = {"http://site/logo.png"};
        t.m_site["http://site/d" + std::to_string(i) + ".html"] = deep;
    }
    t.m_site["http://site/shared.html"] = CFakeReply{};
    CFakeReply moved;
    moved.result = kResultRedirectOutside;
    moved.redirect = "http://site/p3.html#top";
    t.m_site["http://site/moved"] = moved;
    CFakeReply image;
    image.resourceType = 4;
    image.size = 512;
    t.m_site["http://site/logo.png"] = image;
    CFakeReply external;
    external.resourceType = 2;
    t.m_site["http://other/x.html"] = external;
}

// The counts of every group of links, which must not depend on the order in
// which a crawl meets the occurrences of a URL.
bool SameGroupCounts(const CLinkStats& a, const CLinkStats& b)
{
    const auto same = [](const auto& x, const auto& y) { return std::equal(std::begin(x), std::end(x), std::begin(y)); };
    for (int group : {CLinkStats::kAll, CLinkStats::kUnique})
    {
        if (!same(a.m_states[group], b.m_states[group]) || !same(a.m_linkTypes[group], b.m_linkTypes[group]) ||
            !same(a.m_protocols[group], b.m_protocols[group]) || !same(a.m_scopes[group], b.m_scopes[group]) ||
            !same(a.m_tagTypes[group], b.m_tagTypes[group]))
            return false;
    }
    return true;
}

// The same links met in either of two orders give the same counts in every
// group: a URL has one interest, whichever occurrence comes first, and is
// unique once in each tag it is found in. Each case builds its site one way
// or the other (`firstWay`), names what tells the ways apart (which
// occurrence of a URL came first) and the counts both ways must give.
TEST(LinkChecker, CountsDoNotDependOnWhichOccurrenceComesFirst)
{
    struct Case
    {
        const char* name;
        std::function<void(CFakeCrawlTransport&, bool firstWay)> build;
        // The URL whose first occurrence differs between the two ways, and
        // what tells them apart.
        const char* url;
        std::function<bool(const CLinkNode& first)> metFirstWay;
        std::function<void(const CLinkStats&)> expect;
    };
    const Case cases[] = {
        {"a page of the site and one of another, both linked and reached by a redirect",
         [](CFakeCrawlTransport& t, bool redirectsFirst) {
             const std::vector<std::string> redirects = {"http://site/moved", "http://site/away"};
             CFakeReply start;
             start.links = {"http://site/q.html", "http://site/p1.html"};
             CFakeReply q;
             CFakeReply& withRedirects = redirectsFirst ? start : q;
             // Before p1, whose link to p3 would otherwise come first.
             withRedirects.links.insert(withRedirects.links.begin() + (redirectsFirst ? 1 : 0), redirects.begin(),
                                        redirects.end());
             t.m_site["http://site/index.html"] = start;
             t.m_site["http://site/q.html"] = q;
             CFakeReply page;
             page.links = {"http://site/p3.html", "http://other/x.html"};
             t.m_site["http://site/p1.html"] = page;
             t.m_site["http://site/p3.html"] = CFakeReply{};
             t.m_site["http://other/x.html"] = CFakeReply{};
             t.AddRedirect("http://site/moved", "http://site/p3.html");
             t.AddRedirect("http://site/away", "http://other/x.html");
         },
         "http://other/x.html", [](const CLinkNode& first) { return first.m_redirectStep; },
         [](const CLinkStats& stats) {
             // index, q, p1, moved, away and p3; x.html of the other site is external.
             EXPECT_EQ(stats.m_scopes[CLinkStats::kUnique][kScopeInternal], 6);
             EXPECT_EQ(stats.m_scopes[CLinkStats::kUnique][kScopeExternal], 1);
         }},
        {"a page linked by <link href> on one page and by <a href> on another, the pages finishing in either order",
         [](CFakeCrawlTransport& t, bool linkTagFirst) {
             CFakeReply start;
             start.links = {"http://site/head.html", "http://site/body.html"};
             if (!linkTagFirst)
                 std::swap(start.links[0], start.links[1]);
             t.m_site["http://site/index.html"] = start;
             CFakeReply head;
             head.links = {"http://site/next.html", "http://site/style.css"};
             head.linkTags = {{"http://site/next.html", kLinkLinkHref}, {"http://site/style.css", kLinkLinkHref}};
             t.m_site["http://site/head.html"] = head;
             CFakeReply body;
             body.links = {"http://site/next.html", "http://site/next.html", "http://site/style.css"};
             body.linkTags = {{"http://site/next.html", kLinkAHref}, {"http://site/style.css", kLinkLinkHref}};
             t.m_site["http://site/body.html"] = body;
             t.m_site["http://site/next.html"] = CFakeReply{};
             t.m_site["http://site/style.css"] = CFakeReply{};
         },
         "http://site/next.html", [](const CLinkNode& first) { return first.m_tagType == kLinkLinkHref; },
         [](const CLinkStats& stats) {
             // next.html is unique once as A HREF and once as LINK HREF; the
             // totals count its occurrences, style.css too.
             EXPECT_EQ(stats.m_tagTypes[CLinkStats::kAll][kLinkAHref], 2);
             EXPECT_EQ(stats.m_tagTypes[CLinkStats::kUnique][kLinkAHref], 1);
             EXPECT_EQ(stats.m_tagTypes[CLinkStats::kAll][kLinkLinkHref], 3);
             EXPECT_EQ(stats.m_tagTypes[CLinkStats::kUnique][kLinkLinkHref], 2);
             // index, head, body: not tagged.
             EXPECT_EQ(stats.m_tagTypes[CLinkStats::kUnique][kLinkNotTagged], 3);
             EXPECT_EQ(stats.SumStates(CLinkStats::kUnique), 5);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto check = [&](bool firstWay) {
            // One request at a time, each page parsed as it arrives: the
            // order the occurrences are met in is then the way's own, never
            // the one the threads happen to finish in.
            CEngineFixture f(true, &FakeParsePage, 0);
            f.settings.SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, 1);
            c.build(f.transport, firstWay);
            f.SetTask("http://site/index.html", 10);
            f.RunToEnd();
            f.ExpectStatsEqualRecount();
            const CLinkNode* met = f.Find(c.url);
            EXPECT_TRUE(met != nullptr && c.metFirstWay(*met->GetFirstOccurrence()) == firstWay)
                << "the two ways did not differ";
            for (int i = 0; i < f.engine->GetLinkCount(); ++i)
            {
                const CLinkNode* node = f.Node(i);
                EXPECT_EQ(node->m_scope, node->GetFirstOccurrence()->m_scope) << node->m_url;
            }
            const CLinkStats stats = f.engine->GetStats();
            c.expect(stats);
            return stats;
        };
        EXPECT_TRUE(SameGroupCounts(check(true), check(false)));
    }
}

// A page linked by <link href> and <a href> that was missing and is there
// when it is checked again: every group counts as a fresh check of the
// mended site does, its own links (one of them to a URL met before in
// another tag) included.
TEST(LinkChecker, ARecheckCountsAsAFreshCheckOfTheMendedSite)
{
    const auto build = [](CFakeCrawlTransport& t, bool mended) {
        CFakeReply start;
        start.links = {"http://site/head.html", "http://site/next.html", "http://site/logo.png"};
        start.linkTags = {{"http://site/head.html", kLinkAHref},
                          {"http://site/next.html", kLinkAHref},
                          {"http://site/logo.png", kLinkImgSrc}};
        t.m_site["http://site/index.html"] = start;
        CFakeReply head;
        head.links = {"http://site/next.html"};
        head.linkTags = {{"http://site/next.html", kLinkLinkHref}};
        t.m_site["http://site/head.html"] = head;
        CFakeReply image;
        image.resourceType = 4;
        t.m_site["http://site/logo.png"] = image;
        if (!mended)
            return;
        CFakeReply next;
        next.links = {"http://site/logo.png", "http://site/index.html"};
        next.linkTags = {{"http://site/logo.png", kLinkAHref}, {"http://site/index.html", kLinkLinkHref}};
        t.m_site["http://site/next.html"] = next;
    };
    CEngineFixture fresh;
    build(fresh.transport, true);
    fresh.SetTask("http://site/index.html", 10);
    fresh.RunToEnd();
    const CLinkStats expected = fresh.engine->GetStats();
    // logo.png is unique as IMG SRC and as A HREF, index.html as not tagged
    // and as LINK HREF.
    EXPECT_EQ(expected.m_tagTypes[CLinkStats::kUnique][kLinkImgSrc], 1);
    EXPECT_EQ(expected.m_tagTypes[CLinkStats::kUnique][kLinkAHref], 3);
    EXPECT_EQ(expected.m_tagTypes[CLinkStats::kUnique][kLinkLinkHref], 2);
    EXPECT_EQ(expected.m_tagTypes[CLinkStats::kUnique][kLinkNotTagged], 1);

    CEngineFixture f;
    build(f.transport, false);
    f.SetTask("http://site/index.html", 10);
    f.RunToEnd();
    const CLinkNode* next = f.Find("http://site/next.html");
    ASSERT_TRUE(next != nullptr);
    ASSERT_EQ(next->m_state, kStateBroken);
    build(f.transport, true);
    EXPECT_EQ(f.RunCommand([&] { return f.engine->RecheckLink(next->m_linkId); }), 1);
    EXPECT_EQ(next->m_state, kStateDownloaded);
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    EXPECT_TRUE(SameGroupCounts(f.engine->GetStats(), expected));
}

TEST(LinkChecker, CrawlsAThreeLevelSiteToFinalStates)
{
    CEngineFixture f;
    BuildSite(f.transport);
    f.SetTask("http://site/index.html", 10);
    const int progressBefore = ProgressCalls();
    f.RunToEnd();

    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    EXPECT_GE(ProgressCalls(), progressBefore + 2);
    // Never more jobs at once than the engine allows, and the limit reached.
    EXPECT_EQ(f.transport.MaxRunning(), CLinkChecker::kMaxInFlight);
    EXPECT_EQ(f.transport.Running(), 0);

    // Each URL was requested once, however often it was linked.
    std::set<std::string> urls;
    for (const auto& request : f.transport.Requests())
        EXPECT_TRUE(urls.insert(request.url).second) << request.url;
    EXPECT_EQ(urls.size(), 1u + 30 + 3 + 1 + 1 + 30); // start, pages, missing/moved/logo, other, shared, deep

    EXPECT_EQ(f.Node(0)->m_state, kStateDownloaded);
    const CLinkNode* missing = f.Find("http://site/missing.html");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->m_state, kStateBroken);
    EXPECT_EQ(missing->GetErrorDetail(), kResultHttp4xx);
    EXPECT_EQ(missing->GetUrlRecord()->m_status.GetText(), TransferErrorText(kResultHttp4xx) + " (HTTP/1.1 404 Not Found)");

    // A redirect on the site ends as the page it leads to, which is its
    // child, a repetition of the page's own link.
    const CLinkNode* moved = f.Find("http://site/moved");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->m_state, kStateDownloaded);
    EXPECT_EQ(moved->m_linkType, kTypeHtml);
    EXPECT_EQ(moved->GetUrlRecord()->GetContentUrl(), "http://site/p3.html");
    EXPECT_EQ(moved->m_size, 1000);
    ASSERT_EQ(moved->GetChildren().size(), 1u);
    const CLinkNode* target = moved->GetChildren()[0];
    EXPECT_EQ(target->m_url, "http://site/p3.html"); // the fragment cut
    EXPECT_EQ(target->m_scope, kScopeInternal) << "a page of the site, as the link to it is";
    EXPECT_GT(target->m_repetition, 1);
    EXPECT_EQ(target->m_state, target->GetFirstOccurrence()->m_state);

    // A repeated image copies the first one's results.
    int logos = 0;
    for (int i = 0; i < f.engine->GetLinkCount(); ++i)
    {
        const CLinkNode* node = f.Node(i);
        if (node->m_url != "http://site/logo.png")
            continue;
        ++logos;
        EXPECT_EQ(node->m_state, kStateInfoOnly) << node->m_linkId;
        EXPECT_EQ(node->m_linkType, kTypeImage) << node->m_linkId;
        EXPECT_EQ(node->m_size, 512) << node->m_linkId;
    }
    EXPECT_EQ(logos, 31);
    // Request kinds: a page check for internal links, information only for
    // external ones.
    for (const auto& request : f.transport.Requests())
    {
        if (request.url == "http://other/x.html")
        {
            EXPECT_EQ(request.kind, LI_OP_FILE_INFO);
        }
        if (request.url == "http://site/logo.png")
        {
            EXPECT_EQ(request.kind, LI_OP_CHECK);
        }
    }
    const CLinkStats stats = f.engine->GetStats();
    // The pages, the deep pages, the start, shared.html, the image, the
    // external page, and the moved link's page.
    EXPECT_EQ(stats.m_remoteSize, 30 * 1000 + 30 * 1000 + 1000 + 1000 + 512 + 1000 + 1000);
    EXPECT_GT(stats.m_bytesReceived, 0);
}

TEST(LinkChecker, FinishOnMaxRecursionRequestsTheLinksAtTheLimitWithCountedStates)
{
    // A list read at Recursion 1 puts its links at Max recursion; finishing
    // on it turns them Waiting as the queue reaches them and asks each for
    // information only.
    CEngineFixture f;
    BuildSite(f.transport);
    CTempFolder folder;
    std::string list;
    for (int i = 0; i < 25; ++i)
        list += "http://site/p" + std::to_string(i) + ".html\n";
    WriteWhole(folder / "pages.urls", list);
    f.SetTask(folder / "pages.urls", 1, 1);
    EXPECT_EQ(f.CountState(kStateMaxRecursion), 25);
    f.RunToEnd();

    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    EXPECT_EQ(f.CountState(kStateMaxRecursion), 0);
    EXPECT_EQ(f.CountState(kStateInfoOnly), 25);
    ASSERT_EQ(f.transport.Requests().size(), 25u);
    for (const auto& request : f.transport.Requests())
        EXPECT_EQ(request.kind, LI_OP_FILE_INFO) << request.url;
}

TEST(LinkChecker, AtTheRecursionLimitLinksStayAtMaxRecursion)
{
    CEngineFixture f;
    BuildSite(f.transport);
    f.SetTask("http://site/index.html", 2, 0);
    f.RunToEnd();
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    EXPECT_EQ(f.CountState(kStateMaxRecursion), 60); // shared and deep links below each page
}

// ---- Depth is the shortest distance ---------------------------------------------

// index links a and b; a links c, c links x, b links x; x links y, y links z.
// At Recursion 4, x is two links from the start (through b), y three, z
// four: y is checked, z held at the limit.
void BuildTwoPathSite(CFakeCrawlTransport& t, bool holdB)
{
    const auto page = [&](const char* url, std::vector<std::string> links, bool hold = false)
    {
        CFakeReply reply;
        reply.links = std::move(links);
        reply.hold = hold;
        t.m_site[url] = reply;
    };
    page("http://site/index.html", {"http://site/a.html", "http://site/b.html"});
    page("http://site/a.html", {"http://site/c.html"});
    page("http://site/b.html", {"http://site/x.html"}, holdB);
    page("http://site/c.html", {"http://site/x.html"});
    page("http://site/x.html", {"http://site/y.html"});
    page("http://site/y.html", {"http://site/z.html"});
    page("http://site/z.html", {});
}

// Each link's URL, state and depth, in a stable order.
std::multiset<std::string> Outcome(const CEngineFixture& f)
{
    std::multiset<std::string> rows;
    for (int i = 0; i < f.engine->GetLinkCount(); ++i)
    {
        const CLinkNode& node = *f.Node(i);
        rows.insert(node.m_url + " state " + std::to_string(node.m_state) + " depth " +
                    std::to_string(node.m_depth));
    }
    return rows;
}

// The run's end call once nothing waits: the signal a test waits for when
// it cannot know whether its command joined the run or started one.
std::atomic<CLinkChecker*> g_idleEngine{nullptr};
int g_idleEnds = 0;

void CountIdleEnds(std::intptr_t)
{
    CLinkChecker* engine = g_idleEngine.load();
    if (engine != nullptr && engine->IsRunFinished() &&
        engine->GetStats().CountInProgress(CLinkStats::kAll) == 0)
    {
        std::lock_guard<std::mutex> lock(g_progressMutex);
        ++g_idleEnds;
    }
    CountProgress(0);
}

// The long path to x is parsed first (b's answer is held back): x is found
// three links down, and y at the limit. When b's answer comes, the shorter
// path moves x and y up and y is checked after all. The table ends as a
// crawl in which b answered at once.
TEST(LinkChecker, AShorterPathFoundLaterMovesLinksUpAndChecksWhatTheLimitHeld)
{
    CEngineFixture direct;
    BuildTwoPathSite(direct.transport, false);
    direct.SetTask("http://site/index.html", 4);
    direct.RunToEnd();
    const CLinkNode* y = direct.Find("http://site/y.html");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->m_state, kStateDownloaded);
    EXPECT_EQ(y->m_depth, 3);
    ASSERT_NE(direct.Find("http://site/z.html"), nullptr);
    EXPECT_EQ(direct.Find("http://site/z.html")->m_state, kStateMaxRecursion);

    CEngineFixture late;
    BuildTwoPathSite(late.transport, true);
    late.SetTask("http://site/index.html", 4);
    g_idleEngine = late.engine.get();
    late.engine->SetProgressCallback(&CountIdleEnds, 0);
    ASSERT_TRUE(late.engine->Start());
    ASSERT_TRUE(late.transport.WaitForHeldJobs(1, 20s));
    // x has been checked by the long way round while b is held.
    ASSERT_TRUE(late.transport.WaitUntilOnlyHeldRunAfter("http://site/x.html", 20s));
    const int b = 102;
    ASSERT_EQ(late.Node(b - 100)->m_url, "http://site/b.html");
    EXPECT_EQ(late.engine->StopLink(b), 1);
    late.transport.Release("http://site/b.html");
    EXPECT_EQ(late.engine->RecheckLink(b), 1);
    // Counted from here: with b stopped, the run may have ended idle before
    // the re-check. A count made after it is the end of b's second check, as
    // the callback counts under the engine lock the re-check took.
    const int idleBefore = []
    {
        std::lock_guard<std::mutex> lock(g_progressMutex);
        return g_idleEnds;
    }();
    {
        std::unique_lock<std::mutex> lock(g_progressMutex);
        EXPECT_TRUE(g_progressChanged.wait_for(lock, 20s, [&] { return g_idleEnds > idleBefore; }))
            << "the run did not end";
    }
    late.engine->Stop();
    late.engine->SetProgressCallback(&CountProgress, 0);
    g_idleEngine = nullptr;

    // The same links, states and depths; b was asked for twice.
    EXPECT_EQ(Outcome(late), Outcome(direct));
    late.ExpectNothingPending();
    late.ExpectStatsEqualRecount();
}

TEST(LinkChecker, URecordsAreFoundByTheirExactKey)
{
    CUrlRecordIndex index;
    CUrlRecord* plain = index.FindOrAdd("http://h/a");
    EXPECT_NE(plain, index.FindOrAdd("http://h/a/"));
    EXPECT_NE(plain, index.FindOrAdd("http:\\\\h\\a"));
    EXPECT_NE(plain, index.FindOrAdd("http://h//a"));
    EXPECT_EQ(plain, index.FindOrAdd("http://h/a"));
    EXPECT_EQ(plain, index.Find("http://h/a"));
    EXPECT_EQ(index.Find("http://h/b"), nullptr);
    EXPECT_EQ(index.Find("http://h"), nullptr); // a prefix of a key is no key
    EXPECT_EQ(index.GetCount(), 4u);
    index.Clear();
    EXPECT_EQ(index.Find("http://h/a"), nullptr);
    EXPECT_EQ(index.GetCount(), 0u);
}

TEST(LinkChecker, TrailingSlashIsAnotherUrlInACrawl)
{
    CEngineFixture f;
    CFakeReply start;
    start.links = {"http://site/a", "http://site/a/"};
    f.transport.m_site["http://site/index.html"] = start;
    f.transport.m_site["http://site/a"] = CFakeReply{};
    f.SetTask("http://site/index.html", 5);
    f.RunToEnd();
    const CLinkNode* withSlash = f.Find("http://site/a/");
    const CLinkNode* without = f.Find("http://site/a");
    ASSERT_NE(withSlash, nullptr);
    ASSERT_NE(without, nullptr);
    EXPECT_NE(withSlash->GetUrlRecord(), without->GetUrlRecord());
    EXPECT_EQ(without->m_state, kStateDownloaded);
    EXPECT_EQ(withSlash->m_state, kStateBroken);
}

// A redirect on the same site comes back from the transfer and its target
// becomes a link of its own below it, asked for once however it is reached:
// the link keeps the URL it was found as and takes the target's state and
// size, and its content URL, so the page is read relative to the target,
// whose links hang below the target. The same page linked directly is the
// first link of its URL, and the redirect to it a repetition.
TEST(LinkChecker, PageReachedThroughARedirectOnTheSiteIsReadAtTheTarget)
{
    for (const bool linkedToo : {false, true})
    {
        SCOPED_TRACE(linkedToo);
        CEngineFixture f;
        CFakeReply start;
        start.links = {"http://site/old/x"};
        if (linkedToo)
            start.links.push_back("http://site/new/page.html");
        f.transport.m_site["http://site/index.html"] = start;
        CFakeReply moved;
        moved.redirectPath = "/new/page.html";
        f.transport.m_site["http://site/old/x"] = moved;
        CFakeReply target;
        target.size = 1234;
        target.links = {"http://site/new/child.html"};
        f.transport.m_site["http://site/new/page.html"] = target;
        f.transport.m_site["http://site/new/child.html"] = CFakeReply{};
        f.SetTask("http://site/index.html", 5);
        f.RunToEnd();

        f.ExpectNothingPending();
        const CLinkNode* page = f.Node(1);
        ASSERT_NE(page->GetUrlRecord(), nullptr);
        EXPECT_EQ(page->m_url, "http://site/old/x");
        EXPECT_EQ(page->GetUrlRecord()->GetContentUrl(), "http://site/new/page.html");
        EXPECT_EQ(page->m_state, kStateDownloaded);
        EXPECT_EQ(page->m_linkType, kTypeHtml);
        EXPECT_EQ(page->m_size, 1234);
        ASSERT_EQ(page->GetChildren().size(), 1u);
        const CLinkNode* step = page->GetChildren()[0];
        EXPECT_TRUE(step->m_redirectStep);
        EXPECT_EQ(step->m_url, "http://site/new/page.html");
        EXPECT_EQ(step->m_state, kStateDownloaded);
        EXPECT_EQ(step->IsFirstOccurrence(), !linkedToo);
        const CLinkNode* read = step->GetFirstOccurrence();
        ASSERT_EQ(read->GetChildren().size(), 1u);
        EXPECT_EQ(read->GetChildren()[0]->m_url, "http://site/new/child.html");
        EXPECT_EQ(read->GetChildren()[0]->m_state, kStateDownloaded);
        const std::vector<CFakeCrawlTransport::Request> requests = f.transport.Requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                                [](const auto& request)
                                { return request.url == "http://site/new/page.html"; }),
                  1);
    }
}

// A redirect by way of a sibling host back to the site (subdomains counted
// as the site) files its target in a copy where a link to it on the page
// would be filed: below the copy's folder, never at its root.
TEST(LinkChecker, ARedirectTargetOnTheSiteIsFiledInACopyAsALinkToItIs)
{
    CEngineFixture f;
    f.settings.SetInt(SETTING_LINKS_TREAT_SUBDOMAINS, 1);
    const std::string start = "http://www.site.test/docs/index.html";
    CFakeReply page;
    page.links = {"http://site.test/docs/old.html", "http://docs.site.test/a/b.html"};
    f.transport.m_site[start] = page;
    f.transport.AddRedirect("http://site.test/docs/old.html", "http://www.site.test/docs/sub/new.html");
    // Two hops: the target's folder is still the page's.
    f.transport.AddRedirect("http://docs.site.test/a/b.html", "http://site.test/docs/hop.html");
    f.transport.AddRedirect("http://site.test/docs/hop.html", "http://www.site.test/docs/sub/far.html");
    for (const char* name : {"new", "far"})
        f.transport.m_site["http://www.site.test/docs/sub/" + std::string(name) + ".html"] = CFakeReply{};
    CTempFolder copy;
    CTaskSettings task(start, &f.settings);
    task.SetInt(TASK_RECURSION, 5);
    task.SetInt(TASK_ACTION, kActionDownload);
    task.SetString(TASK_DOWNLOAD_FOLDER, copy.Path().c_str());
    ASSERT_TRUE(f.engine->SetTaskSettings(task));
    f.RunToEnd();

    f.ExpectNothingPending();
    for (const char* name : {"new", "far"})
    {
        SCOPED_TRACE(name);
        const CLinkNode* node = f.Find("http://www.site.test/docs/sub/" + std::string(name) + ".html");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_state, kStateDownloaded);
        EXPECT_EQ(node->m_scope, kScopeInternal);
        EXPECT_EQ(node->GetUrlRecord()->m_localPath, copy / ("sub/" + std::string(name) + ".html"));
    }
}

TEST(LinkChecker, RedirectChainEndsBrokenAfterTwentyRedirectsInARow)
{
    CEngineFixture f;
    for (int i = 0; i < 40; ++i)
        f.transport.AddRedirect("http://site/r" + std::to_string(i), "http://site/r" + std::to_string(i + 1));
    f.SetTask("http://site/r0", 100);
    f.RunToEnd();

    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    ASSERT_EQ(f.engine->GetLinkCount(), CLinkChecker::kMaxRedirectChain + 1);
    const CLinkNode* last = f.Node(CLinkChecker::kMaxRedirectChain);
    EXPECT_EQ(last->m_url, "http://site/r20");
    EXPECT_EQ(last->m_state, kStateBroken);
    EXPECT_EQ(last->GetErrorDetail(), kResultTooManyRedirects);
    EXPECT_EQ(last->GetUrlRecord()->m_status.m_code, kResultTooManyRedirects);
    EXPECT_TRUE(last->GetChildren().empty());
    // The whole chain takes its verdict; the start link is the one broken
    // link the summary counts.
    for (int i = 0; i < CLinkChecker::kMaxRedirectChain; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.Node(i)->m_state, kStateBroken);
        EXPECT_EQ(f.Node(i)->GetErrorDetail(), kResultTooManyRedirects);
        EXPECT_EQ(f.Node(i)->GetStateText(), "Broken, too many redirects");
    }
    EXPECT_EQ(CCheckSummary::Of(f.engine->GetStats()).m_broken, 1);
}

// Redirects that lead to each other are a loop whichever link of the page
// they start from, also when the second one is a repetition of a link met
// first elsewhere: each link on the page is broken with "too many redirects",
// and the summary counts the page's three links, not their steps.
TEST(LinkChecker, RedirectsThatLeadToEachOtherAreALoopForEachLinkIntoThem)
{
    CEngineFixture f;
    CFakeReply start;
    start.links = {"http://site/a", "http://site/b", "http://site/c"};
    f.transport.m_site["http://site/index.html"] = start;
    const std::pair<const char*, const char*> redirects[] = {
        {"http://site/a", "http://site/b"}, {"http://site/b", "http://site/a"}, {"http://site/c", "http://site/a"}};
    for (const auto& [from, to] : redirects)
        f.transport.AddRedirect(from, to);
    f.SetTask("http://site/index.html", 10);
    f.RunToEnd();

    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    for (const CLinkNode* link : f.Node(0)->GetChildren())
    {
        SCOPED_TRACE(link->m_url.str());
        EXPECT_FALSE(link->m_redirectStep);
        // A loop that never leaves its site says what the transfer's own
        // limit said of it (one over two hosts: the interop tests).
        EXPECT_EQ(link->GetStateText(), "Broken, too many redirects");
        EXPECT_EQ(link->GetErrorDetail(), kResultTooManyRedirects);
        for (const CLinkNode* step : link->GetChildren())
        {
            EXPECT_TRUE(step->m_redirectStep);
            EXPECT_EQ(step->m_state, kStateBroken);
        }
    }
    const CCheckSummary summary = CCheckSummary::Of(f.engine->GetStats());
    EXPECT_EQ(summary.m_broken, 3);
    EXPECT_EQ(summary.m_brokenPages, 1);
    EXPECT_EQ(f.Node(0)->GetPageFields().m_brokenChildren, 3);
}

TEST(LinkChecker, OfflineWithoutCacheEntryIsNotAvailableAndStartsNoJob)
{
    CEngineFixture f;
    CTaskSettings task("http://site/index.html", &f.settings);
    task.SetInt(TASK_RECURSION, 3);
    task.SetInt(TASK_ACTION, 2);
    ASSERT_TRUE(f.engine->SetTaskSettings(task));
    f.RunToEnd();
    EXPECT_EQ(f.Node(0)->m_state, kStateNotAvailableOffline);
    EXPECT_EQ(f.Node(0)->GetUrlRecord()->m_status.GetText(), "File info is not available offline");
    EXPECT_EQ(f.transport.JobCount(), 0);
    EXPECT_EQ(f.transport.CacheLookups(), 1);
    f.ExpectStatsEqualRecount();
}

TEST(LinkChecker, LocalFilesAreAnsweredAtOnce)
{
    CEngineFixture f;
    CTempFolder folder;
    WriteWhole(folder / "a.txt", "hello");
    WriteWhole(folder / "list.urls", (folder / "a.txt") + "\n" + (folder / "gone.txt") + "\n");
    f.SetTask(folder / "list.urls", 3);
    f.RunToEnd();
    const CLinkNode* present = f.Find(folder / "a.txt");
    const CLinkNode* gone = f.Find(folder / "gone.txt");
    ASSERT_NE(present, nullptr);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(present->m_state, kStateDownloaded);
    EXPECT_EQ(present->m_size, 5);
    EXPECT_EQ(present->GetUrlRecord()->m_status.GetText(), "OK (local file)");
    EXPECT_EQ(gone->m_state, kStateBroken);
    EXPECT_EQ(gone->GetErrorDetail(), kResultNotFound);
    EXPECT_EQ(gone->GetUrlRecord()->m_status.GetText(), "Local file not found");
    EXPECT_EQ(f.transport.JobCount(), 0);
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
}

// A local folder is walked by the real page link extraction: its file is
// answered at once, its subfolder walked in turn and the page there parsed,
// all without a transfer.
TEST(LinkChecker, CrawlsALocalFolderWithThePageParser)
{
    CEngineFixture f(true, &ParseEnginePage);
    f.SetTask(std::string(TW_FIXTURES_DIR) + "/checker/pages/folder", 5);
    f.RunToEnd();

    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    EXPECT_EQ(f.transport.JobCount(), 0);
    EXPECT_EQ(f.Node(0)->m_linkType, kTypeLocalFolder);
    EXPECT_EQ(f.Node(0)->m_state, kStateDownloaded);
    const auto endsWith = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    const CLinkNode* file = nullptr;
    const CLinkNode* page = nullptr;
    for (int i = 0; i < f.engine->GetLinkCount(); ++i)
    {
        if (endsWith(f.Node(i)->m_url.str(), "/a.txt"))
            file = f.Node(i);
        if (endsWith(f.Node(i)->m_url.str(), "/sub/b.html"))
            page = f.Node(i);
    }
    ASSERT_NE(file, nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(file->m_state, kStateDownloaded);
    EXPECT_EQ(file->GetUrlRecord()->m_status.GetText(), "OK (local file)");
    EXPECT_EQ(page->m_state, kStateDownloaded);
    EXPECT_EQ(page->GetUrlRecord()->m_status.GetText(), "OK (local HTML)");
    EXPECT_EQ(page->GetUrlRecord()->m_parsedNodeId, page->m_linkId);
}

// A URL the crawl filter leaves out is never requested and has no record,
// yet it is one address however often it is found: the unique group counts
// it once, its repetitions are numbered, and Find First leads from any of
// them to the first.
TEST(LinkChecker, AFilteredUrlCountsOnceAmongTheUniqueLinks)
{
    CTempFolder site;
    const std::string links = "<a href='skip/x.html'>x</a> <a href='skip/y.html'>y</a>";
    WriteWhole(site / "index.html",
               "<a href='a.html'>a</a> <a href='b.html'>b</a> <a href='skip/x.html'>x</a> <a href='skip/x.html'>x</a>");
    WriteWhole(site / "a.html", links);
    WriteWhole(site / "b.html", links);
    CEngineFixture f(true, &ParseEnginePage);
    f.settings.SetInt(SETTING_LINKS_COLLECT_FILTERED_LINK, 1);
    CTaskSettings task(site / "index.html", &f.settings);
    task.SetInt(TASK_RECURSION, 5);
    task.GetFilter().SetExcludeText("/skip/", ';');
    task.GetFilter().SetExcludeEnabled(true);
    ASSERT_TRUE(f.engine->SetTaskSettings(task));
    f.RunToEnd();

    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    const CLinkStats stats = f.engine->GetStats();
    EXPECT_EQ(stats.m_states[CLinkStats::kAll][kStateFiltered], 6);
    EXPECT_EQ(stats.m_states[CLinkStats::kUnique][kStateFiltered], 2);
    // index, a and b, each once.
    EXPECT_EQ(stats.m_states[CLinkStats::kUnique][kStateDownloaded], 3);
    std::map<std::string, std::vector<int>> repetitions;
    std::map<std::string, int> firstIds;
    for (int i = 0; i < f.engine->GetLinkCount(); ++i)
    {
        const CLinkNode* node = f.Node(i);
        if (node->m_state != kStateFiltered)
            continue;
        repetitions[node->m_url.str()].push_back(node->m_repetition);
        if (node->m_repetition == 1)
            firstIds[node->m_url.str()] = node->m_linkId;
    }
    const std::string x = site / "skip/x.html";
    const std::string y = site / "skip/y.html";
    std::vector<int> xs = repetitions[x];
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<int>{1, 2, 3, 4}));
    std::vector<int> ys = repetitions[y];
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(ys, (std::vector<int>{1, 2}));
    for (int i = 0; i < f.engine->GetLinkCount(); ++i)
    {
        const CLinkNode* node = f.Node(i);
        if (node->m_state != kStateFiltered)
            continue;
        int first = 0;
        ASSERT_TRUE(f.engine->GetFirstOccurrence(node->m_linkId, first));
        EXPECT_EQ(first, firstIds[node->m_url.str()]) << node->m_url << " " << node->m_repetition;
    }
}

// Checks start five levels deep to the end, with nothing left over.
void CheckToTheEnd(CEngineFixture& f, const std::string& start)
{
    f.SetTask(start, 5);
    f.RunToEnd();
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
}

// A local file is one record however its address is written: the start
// page's links back to itself and to its siblings resolve to plain paths,
// which must meet the record of a start written as "file:". An absolute
// "file:" link of a local page is checked as a relative one to the same file
// is, since a browser opens it.
TEST(LinkChecker, ALocalFileIsOneRecordHoweverItsAddressIsWritten)
{
    CTempFolder folder;
    const std::string site = folder / "my site";
    std::filesystem::create_directory(site);
    // The "file:" links as a page writes them: blanks escaped.
    const std::string escaped = "file://" + folder.Path() + "/my%20site/";
    WriteWhole(site + "/index.html", "<html><a href=\"index.html\">self</a> <a href=\"a.html\">a</a>"
                                     " <a href=\"gone.html\">gone</a> <a href=\"" + escaped + "b.html\">b</a>"
                                     " <a href=\"" + escaped + "nowhere.html\">nowhere</a>"
                                     " <a href=\"file://localhost" + site + "/a.html\">a again</a></html>");
    WriteWhole(site + "/a.html", "<html><a href=\"index.html\">back</a> <a href=\"" + escaped +
                                     "index.html#top\">back again</a></html>");
    WriteWhole(site + "/b.html", "<html>b</html>");
    const std::string index = site + "/index.html";
    // HOME with its own trailing '/', as some environments spell it.
    ScopedEnvironment home;
    home.Set("HOME", folder.Path() + "/");
    for (const std::string& start :
         {index, "file://" + index, "file://localhost" + index, escaped + "index.html",
          // Dot segments and repeated slashes: one file, read once.
          site + "/../my site/index.html", "/" + index, "file:///" + index, site + "//./index.html",
          std::string("~/my site/index.html")})
    {
        SCOPED_TRACE(start);
        CEngineFixture f(true, &ParseEnginePage);
        CheckToTheEnd(f, start);
        EXPECT_EQ(f.transport.JobCount(), 0);
        // index, a, b, gone and nowhere: each read or looked at once.
        const CLinkStats stats = f.engine->GetStats();
        EXPECT_EQ(stats.SumStates(CLinkStats::kUnique), 5);
        EXPECT_EQ(stats.m_states[CLinkStats::kUnique][kStateBroken], 2);
        EXPECT_EQ(stats.m_scopes[CLinkStats::kUnique][kScopeInternal], 5);
        int parses = 0;
        for (int i = 0; i < f.engine->GetLinkCount(); ++i)
        {
            const CLinkNode* node = f.Node(i);
            EXPECT_NE(node->m_state, kStateNotSupported) << node->m_url;
            if (node->GetUrlRecord() != nullptr && node->GetUrlRecord()->m_parsedNodeId == node->m_linkId)
                ++parses;
        }
        EXPECT_EQ(parses, 3);
        // The page's link to itself is a repetition of the start page.
        const CLinkNode* startPage = f.Node(0);
        const auto& links = startPage->GetChildren();
        const auto self = std::find_if(links.begin(), links.end(),
                                       [](const CLinkNode* link) { return link->GetName() == "index.html"; });
        ASSERT_NE(self, links.end());
        EXPECT_EQ((*self)->GetUrlRecord(), startPage->GetUrlRecord());
        const CLinkNode* b = f.Find(site + "/b.html");
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->m_state, kStateDownloaded);
        EXPECT_EQ(b->m_scope, kScopeInternal);
        const CLinkNode* nowhere = f.Find(site + "/nowhere.html");
        ASSERT_NE(nowhere, nullptr);
        EXPECT_EQ(nowhere->m_state, kStateBroken);
        EXPECT_EQ(nowhere->GetUrlRecord()->m_status.GetText(), "Local file not found");
    }
}

// No file name holds a NUL, and "a.html/" is no file: a local page's links
// written so are broken, never the file they would name cut short.
TEST(LinkChecker, ALocalLinkWithANulOrATrailingSlashNamesNoFile)
{
    CTempFolder folder;
    WriteWhole(folder / "index.html", "<html><a href=\"a.html%00.txt\">nul</a> <a href=\"a.html/\">slash</a>"
                                      " <a href=\"a.html\">a</a> <a href=\"sub/\">folder</a></html>");
    WriteWhole(folder / "a.html", "<html>a</html>");
    std::filesystem::create_directory(folder / "sub");
    CEngineFixture f(true, &ParseEnginePage);
    f.SetTask(folder / "index.html", 5);
    f.RunToEnd();
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    const auto& links = f.Node(0)->GetChildren();
    ASSERT_EQ(links.size(), 4u);
    for (int i : {0, 1})
    {
        SCOPED_TRACE(std::string(links[i]->GetName()));
        EXPECT_EQ(links[i]->m_state, kStateBroken);
        EXPECT_EQ(links[i]->GetStateText(), "Broken, Local file not found");
        EXPECT_NE(links[i]->GetUrlRecord(), links[2]->GetUrlRecord());
    }
    EXPECT_EQ(links[2]->m_state, kStateDownloaded);
    EXPECT_NE(links[3]->m_state, kStateBroken);
}

// A local page at the depth limit is checked, never read for its links, as
// a remote one is asked only for its headers (the interop tests compare the
// two): a start page's meta refresh and link at depth 1, each a page with
// links of its own.
TEST(LinkChecker, TheDepthLimitHoldsLocalPagesAsItHoldsRemoteOnes)
{
    CTempFolder folder;
    WriteWhole(folder / "start.html", "<meta http-equiv=\"refresh\" content=\"0; url=next.html\">"
                                      "<a href\n=\n\"file.html\">file</a>");
    WriteWhole(folder / "next.html", "<a href=\"x.html\">x</a> <img src=\"y.png\">");
    WriteWhole(folder / "file.html", "<a href=\"z.html\">z</a>");
    const std::string start = folder / "start.html";
    for (const std::string& address : {start, "file://" + start})
    {
        SCOPED_TRACE(address);
        CEngineFixture f(true, &ParseEnginePage);
        f.SetTask(address, 1, 1);
        f.RunToEnd();
        f.ExpectNothingPending();
        f.ExpectStatsEqualRecount();
        EXPECT_EQ(f.engine->GetLinkCount(), 3);
        for (const char* name : {"next.html", "file.html"})
        {
            const CLinkNode* page = f.Find(folder / name);
            ASSERT_NE(page, nullptr) << name;
            EXPECT_EQ(page->m_state, kStateInfoOnly) << name;
        }
        // Going one level deeper reads them, as it fetches remote ones.
        EXPECT_GT(f.RunCommand([&] { return f.engine->ContinueTask(1); }), 0);
        const CLinkNode* next = f.Find(folder / "next.html");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->m_state, kStateDownloaded);
        EXPECT_EQ(next->GetChildren().size(), 2u);
    }
}

// A local folder started by its path or by a "file:" address gives the same
// records: its entries, and the links of its pages to them, meet.
TEST(LinkChecker, ALocalFolderGivesTheSameRecordsHoweverItsAddressIsWritten)
{
    CTempFolder folder;
    WriteWhole(folder / "index.html", "<html><a href=\"a.html\">a</a> <a href=\"file://" + (folder / "a.html") +
                                          "\">a</a> <a href=\"gone.html\">gone</a></html>");
    WriteWhole(folder / "a.html", "<html><a href=\"index.html\">back</a></html>");
    for (const std::string& start : {folder.Path(), "file://" + folder.Path(), "file://" + folder.Path() + "/"})
    {
        SCOPED_TRACE(start);
        CEngineFixture f(true, &ParseEnginePage);
        CheckToTheEnd(f, start);
        EXPECT_EQ(f.Node(0)->m_linkType, kTypeLocalFolder);
        // The folder, index, a and gone.
        const CLinkStats stats = f.engine->GetStats();
        EXPECT_EQ(stats.SumStates(CLinkStats::kUnique), 4);
        EXPECT_EQ(stats.m_states[CLinkStats::kUnique][kStateBroken], 1);
        EXPECT_EQ(stats.m_scopes[CLinkStats::kUnique][kScopeInternal], 4);
        EXPECT_EQ(f.CountState(kStateNotSupported), 0);
    }
}

// ---- Stopping and ending -----------------------------------------------------

TEST(LinkChecker, StopInTheMiddleTakesBackEveryLinkAndCancelsAHeldJob)
{
    CEngineFixture f;
    BuildSite(f.transport);
    // These pages never answer by themselves, like a job waiting for a
    // credential prompt nobody answers: only a stop ends them.
    for (int i = 10; i < 30; ++i)
        f.transport.m_site["http://site/p" + std::to_string(i) + ".html"].hold = true;
    f.SetTask("http://site/index.html", 10);
    const int before = ProgressCalls();
    ASSERT_TRUE(f.engine->Start());
    ASSERT_TRUE(f.transport.WaitForHeldJobs(CLinkChecker::kMaxInFlight, 20s));

    const auto stopStart = std::chrono::steady_clock::now();
    f.engine->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 5s);
    EXPECT_FALSE(f.engine->IsRunning());
    EXPECT_GE(ProgressCalls(), before + 2);

    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    EXPECT_EQ(f.transport.Running(), 0);
    const CLinkNode* held = f.Find("http://site/p10.html");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->m_state, kStateStopped);
    EXPECT_GE(f.CountState(kStateStopped), 20);

    // A later run has nothing waiting and ends at once instead of spinning
    // on jobs that are gone.
    f.RunToEnd();
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
}

TEST(LinkChecker, RunWithNothingWaitingEndsAtOnceWithTwoProgressCalls)
{
    CEngineFixture f;
    f.transport.m_site["http://site/index.html"] = CFakeReply{};
    f.SetTask("http://site/index.html", 3);
    f.RunToEnd();
    const int before = ProgressCalls();
    f.RunToEnd();
    EXPECT_EQ(ProgressCalls(), before + 2);
    EXPECT_EQ(f.transport.Requests().size(), 1u);
}

TEST(LinkChecker, EngineDestroyedRightAfterARunEnds)
{
    for (int round = 0; round < 20; ++round)
    {
        CEngineFixture f;
        BuildSite(f.transport);
        f.SetTask("http://site/index.html", 3);
        const int before = ProgressCalls();
        ASSERT_TRUE(f.engine->Start());
        ASSERT_TRUE(WaitForProgressCalls(before + 2, 20s));
        // The owner drops the engine as soon as the thread says it ended.
        for (int spin = 0; spin < 1000000 && f.engine->IsRunning(); ++spin)
            std::this_thread::yield();
        f.engine.reset();
    }
}

TEST(LinkChecker, EngineDestroyedWhileRunningStopsAndJoins)
{
    CEngineFixture f;
    BuildSite(f.transport);
    for (int i = 0; i < 30; ++i)
        f.transport.m_site["http://site/p" + std::to_string(i) + ".html"].hold = true;
    f.SetTask("http://site/index.html", 3);
    ASSERT_TRUE(f.engine->Start());
    ASSERT_TRUE(f.transport.WaitForHeldJobs(1, 20s));
    f.engine.reset();
    EXPECT_EQ(f.transport.Running(), 0);
    EXPECT_EQ(f.transport.JobCount(), 0); // Clear removed the jobs
}
} // namespace

// ---- Pages parsed beside the crawl thread ---------------------------------------

namespace
{
std::mutex g_parseGateMutex;
std::condition_variable g_parseGateChanged;
bool g_parseGateOpen = false;
bool g_parseGateReached = false;

// The fake parser, but p0.html's parse waits (without the engine lock) until
// the test opens the gate or a stop is asked for.
void ParseWithGate(CLinkChecker& engine, CLinkNode& page, CEngineLock& lock)
{
    if (page.m_url == "http://site/p0.html")
    {
        lock.unlock();
        {
            std::unique_lock<std::mutex> gate(g_parseGateMutex);
            g_parseGateReached = true;
            g_parseGateChanged.notify_all();
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!g_parseGateOpen && !engine.IsStopRequested() && std::chrono::steady_clock::now() < deadline)
                g_parseGateChanged.wait_for(gate, 10ms);
        }
        lock.lock();
    }
    FakeParsePage(engine, page, lock);
}

void ResetParseGate()
{
    std::lock_guard<std::mutex> gate(g_parseGateMutex);
    g_parseGateOpen = false;
    g_parseGateReached = false;
}

void OpenParseGate()
{
    {
        std::lock_guard<std::mutex> gate(g_parseGateMutex);
        g_parseGateOpen = true;
    }
    g_parseGateChanged.notify_all();
}

void WaitForParseGate()
{
    std::unique_lock<std::mutex> gate(g_parseGateMutex);
    ASSERT_TRUE(g_parseGateChanged.wait_for(gate, 20s, [] { return g_parseGateReached; }));
}
} // namespace

TEST(LinkChecker, ASlowPageParseHoldsUpNeitherTheOtherLinksNorTheEndOfTheRun)
{
    ResetParseGate();
    CEngineFixture f(true, &ParseWithGate);
    BuildSite(f.transport);
    f.SetTask("http://site/index.html", 10);
    const int before = ProgressCalls();
    ASSERT_TRUE(f.engine->Start());
    WaitForParseGate();
    // Every other page's links are checked while p0.html is still parsed.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline)
    {
        CEngineLock lock(f.engine->GetLock());
        const CLinkNode* last = f.Find("http://site/d29.html");
        if (last != nullptr && last->m_state == kStateDownloaded && f.engine->GetInFlightJobCount() == 0)
            break;
        lock.unlock();
        std::this_thread::sleep_for(5ms);
    }
    {
        CEngineLock lock(f.engine->GetLock());
        const CLinkNode* last = f.Find("http://site/d29.html");
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->m_state, kStateDownloaded);
        EXPECT_EQ(f.Find("http://site/d0.html"), nullptr) << "p0.html's links come from its parse";
    }
    EXPECT_FALSE(f.engine->IsRunFinished()) << "a run is not over while a page is being parsed";

    OpenParseGate();
    ASSERT_TRUE(WaitForProgressCalls(before + 2, 20s)) << "the run did not end";
    f.engine->Stop();
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    const CLinkNode* late = f.Find("http://site/d0.html");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->m_state, kStateDownloaded);
}

TEST(LinkChecker, AStopWhileAPageIsParsedEndsTheRunWithNothingPending)
{
    ResetParseGate();
    CEngineFixture f(true, &ParseWithGate);
    BuildSite(f.transport);
    f.SetTask("http://site/index.html", 10);
    ASSERT_TRUE(f.engine->Start());
    WaitForParseGate();
    const auto stopStart = std::chrono::steady_clock::now();
    f.engine->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 5s);
    EXPECT_FALSE(f.engine->IsRunning());
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
}

TEST(LinkChecker, APagesNewLinksFindTheirCopiesFromAnEarlierRunInTheCache)
{
    CEngineFixture f;
    BuildSite(f.transport);
    f.SetTask("http://site/index.html", 10);
    const std::string cached = MakeCacheFilePath(f.settings, "http://site/cached.png");
    ASSERT_FALSE(cached.empty());
    std::filesystem::create_directories(std::filesystem::path(cached).parent_path());
    WriteWhole(cached, std::string(123, 'x'));

    CEngineLock lock(f.engine->GetLock());
    std::vector<CLinkNode*> links;
    for (const char* url : {"http://site/cached.png", "http://site/never-fetched.png"})
    {
        CLinkNodePtr made = f.engine->NewNode();
        made->m_url = url;
        made->SetName(url);
        made->m_depth = 1;
        made->SetScope(kScopeInternal);
        made->SetState(kStateWaiting);
        CLinkNode* link = f.engine->AppendNode(std::move(made));
        f.Node(0)->AddChild(link, f.engine->Stats());
        links.push_back(link);
    }
    f.engine->PrepareLinks(links, lock);
    ASSERT_NE(links[0]->GetUrlRecord(), nullptr);
    EXPECT_EQ(links[0]->GetUrlRecord()->m_localSize, 123);
    EXPECT_TRUE(links[0]->GetUrlRecord()->GetLocalTime().IsValid());
    EXPECT_EQ(f.engine->GetStats().m_localSize, 123);
    ASSERT_NE(links[1]->GetUrlRecord(), nullptr);
    EXPECT_EQ(links[1]->GetUrlRecord()->m_localSize, -1);
    EXPECT_EQ(links[1]->GetLocalCopy(), MakeCacheFilePath(f.settings, "http://site/never-fetched.png"));
}

// Making a job and starting it are the transfer side's work: the engine lets
// its lock go for them, so that the parse threads merge their links and the
// views read the table meanwhile.
TEST(LinkChecker, JobsAreMadeAndStartedWithTheEngineLockFree)
{
    CEngineFixture f;
    BuildSite(f.transport);
    // Another thread takes the lock while the first jobs are made: held by
    // the engine's thread, it would wait for the job's end and time out.
    std::vector<std::future<void>> takers;
    int underLock = 0;
    f.transport.m_onAddJob = [&](const std::string&) {
        if (takers.size() == 3)
            return;
        takers.push_back(std::async(std::launch::async, [&] { CEngineLock lock(f.engine->GetLock()); }));
        underLock += takers.back().wait_for(10s) == std::future_status::ready ? 0 : 1;
    };
    f.SetTask("http://site/index.html", 10);
    f.RunToEnd();
    f.ExpectNothingPending();
    EXPECT_EQ(takers.size(), 3u);
    EXPECT_EQ(underLock, 0);
}

// A link stopped by the user while its job is being made ends Stopped, and
// the job made for it is removed rather than left running for nobody.
TEST(LinkChecker, ALinkStoppedWhileItsJobIsMadeEndsStoppedAndItsJobIsRemoved)
{
    CEngineFixture f;
    BuildSite(f.transport);
    const std::string stopped = "http://site/p4.html";
    f.transport.m_onAddJob = [&](const std::string& url) {
        if (url != stopped)
            return;
        int id = 0;
        {
            CEngineLock lock(f.engine->GetLock());
            const CLinkNode* node = f.Find(url);
            ASSERT_NE(node, nullptr);
            id = node->m_linkId;
        }
        EXPECT_EQ(f.engine->StopLink(id), 1);
    };
    f.SetTask("http://site/index.html", 10);
    // The stop makes a progress call of its own: the run's end is waited
    // for as such, once the run has begun.
    const int before = ProgressCalls();
    ASSERT_TRUE(f.engine->Start());
    ASSERT_TRUE(WaitForProgressCalls(before + 1, 20s));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!f.engine->IsRunFinished() && std::chrono::steady_clock::now() < deadline)
        WaitForProgressCalls(ProgressCalls() + 1, 100ms);
    ASSERT_TRUE(f.engine->IsRunFinished()) << "the run did not end";
    f.engine->Stop();
    f.ExpectNothingPending();
    f.ExpectStatsEqualRecount();
    const CLinkNode* node = f.Find(stopped);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_state, kStateStopped);
    EXPECT_EQ(f.transport.JobCount(), 0) << "the job made for the stopped link was left behind";
    EXPECT_EQ(f.transport.Running(), 0);
    const CLinkNode* other = f.Find("http://site/p5.html");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_state, kStateDownloaded);
}
