#include "checker/LinkNode.h"
#include "checker/ParseStage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace
{

using namespace std::chrono_literals;

// A parse whose read only counts itself and notes whether it could have
// taken the engine lock.
class CCountingParse : public CPageParse
{
public:
    explicit CCountingParse(std::atomic<int>& reads) : m_reads(reads) {}
    void Read(CEngineLock& lock) override
    {
        EXPECT_FALSE(lock.owns_lock());
        ++m_reads;
    }
    void Merge(CEngineLock& lock) override
    {
        EXPECT_TRUE(lock.owns_lock());
        m_merged = true;
    }
    bool m_merged = false;

private:
    std::atomic<int>& m_reads;
};

} // namespace

// The parse threads read while the owner holds the engine lock the whole
// time: a parse thread that took the lock for its page would not get past
// it, and nothing would be read.
TEST(ParseStage, PagesAreReadWhileTheOwnerHoldsTheEngineLockAndMergedByIt)
{
    CCriticalSection section;
    std::atomic<int> reads{0};
    std::vector<std::unique_ptr<CLinkNode>> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(std::make_unique<CLinkNode>());
    // Every other node has nothing to parse.
    CParseStage stage(
        section,
        [&](CLinkNode& node) -> std::unique_ptr<CPageParse> {
            if (node.m_depth % 2 != 0)
                return nullptr;
            return std::make_unique<CCountingParse>(reads);
        },
        2);

    CEngineLock lock(section);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i]->m_depth = static_cast<int>(i);
        stage.Submit(*nodes[i]);
    }
    EXPECT_EQ(3u, stage.GetPending());

    std::vector<CParseStage::CParsed> parsed;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (parsed.size() < 3 && std::chrono::steady_clock::now() < deadline)
    {
        stage.WaitForParsed(100);
        for (CParseStage::CParsed& one : stage.TakeParsed())
            parsed.push_back(std::move(one));
    }
    ASSERT_EQ(3u, parsed.size()) << "the parse threads waited for the engine lock";
    EXPECT_EQ(3, reads.load());
    EXPECT_EQ(0u, stage.GetPending());
    for (CParseStage::CParsed& one : parsed)
    {
        EXPECT_EQ(one.m_node->m_depth % 2, 0);
        EXPECT_EQ(one.m_depth, one.m_node->m_depth);
        one.m_parse->Merge(lock);
        EXPECT_TRUE(static_cast<CCountingParse&>(*one.m_parse).m_merged);
    }
}
