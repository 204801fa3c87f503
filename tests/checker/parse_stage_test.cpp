#include "checker/LinkNode.h"
#include "checker/ParseStage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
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

// Waits (at most 20 s) until the stage has no page pending, from the
// generation seen on.
void WaitUntilNothingPending(CParseStage& stage, CCriticalSection& section, uint64_t seen)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;)
    {
        stage.WaitForParsed(seen, 100);
        CEngineLock lock(section);
        if (stage.GetPending() == 0 || std::chrono::steady_clock::now() > deadline)
            return;
        seen = stage.GetGeneration();
    }
}

} // namespace

// The parse threads read while the owner holds the engine lock the whole
// time: a parse thread that took the lock to read its page would not get
// past it, and nothing would be read. The owner merges what was read; a
// parse thread that wants to merge waits for the lock meanwhile.
TEST(ParseStage, PagesAreReadWhileTheOwnerHoldsTheEngineLock)
{
    CCriticalSection section;
    std::atomic<int> reads{0};
    std::vector<std::unique_ptr<CLinkNode>> nodes;
    for (int i = 0; i < 6; ++i)
        nodes.push_back(std::make_unique<CLinkNode>());
    std::vector<CLinkNode*> merged;
    // Every other node has nothing to parse.
    CParseStage stage(
        section,
        [&](CLinkNode& node) -> std::unique_ptr<CPageParse>
        {
            if (node.m_depth % 2 != 0)
                return nullptr;
            return std::make_unique<CCountingParse>(reads);
        },
        [&](CParseStage::CParsed& parsed, CEngineLock& lock)
        {
            parsed.m_parse->Merge(lock);
            EXPECT_EQ(parsed.m_depth, parsed.m_node->m_depth);
            merged.push_back(parsed.m_node);
        },
        2);

    CEngineLock lock(section);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i]->m_depth = static_cast<int>(i);
        stage.Submit(*nodes[i]);
    }
    EXPECT_EQ(3u, stage.GetPending());

    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (merged.size() < 3 && std::chrono::steady_clock::now() < deadline)
    {
        stage.WaitForParsed(stage.GetGeneration(), 100);
        stage.MergeParsed(lock);
    }
    ASSERT_EQ(3u, merged.size()) << "the parse threads waited for the engine lock to read";
    EXPECT_EQ(3, reads.load());
    EXPECT_EQ(0u, stage.GetPending());
    for (const CLinkNode* node : merged)
        EXPECT_EQ(node->m_depth % 2, 0);
}

// With the lock free, the parse threads merge what they read themselves.
TEST(ParseStage, ParseThreadsMergeWhatTheyReadWhenTheLockIsFree)
{
    CCriticalSection section;
    std::atomic<int> reads{0};
    std::atomic<int> merges{0};
    CLinkNode node;
    CParseStage stage(
        section,
        [&](CLinkNode&) -> std::unique_ptr<CPageParse> { return std::make_unique<CCountingParse>(reads); },
        [&](CParseStage::CParsed& parsed, CEngineLock& lock)
        {
            parsed.m_parse->Merge(lock);
            ++merges;
        },
        2);
    uint64_t seen = 0;
    {
        CEngineLock lock(section);
        stage.Submit(node);
        seen = stage.GetGeneration();
    }
    WaitUntilNothingPending(stage, section, seen);
    EXPECT_EQ(1, merges.load());
    CEngineLock lock(section);
    EXPECT_EQ(0u, stage.GetPending());
}

// Pages read while a parse thread merges are merged by that thread before it
// lets the merging go: the owner never merges, and no page read is left
// waiting for another page's read to end.
TEST(ParseStage, PagesReadDuringAMergeAreMergedWithoutTheOwner)
{
    constexpr int kPages = 6;
    CCriticalSection section;
    std::atomic<int> reads{0};
    std::atomic<int> merges{0};
    std::vector<std::unique_ptr<CLinkNode>> nodes;
    for (int i = 0; i < kPages; ++i)
        nodes.push_back(std::make_unique<CLinkNode>());
    CParseStage stage(
        section,
        [&](CLinkNode&) -> std::unique_ptr<CPageParse> { return std::make_unique<CCountingParse>(reads); },
        [&](CParseStage::CParsed& parsed, CEngineLock& lock)
        {
            // The first merge lasts until every other page is read.
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (merges.load() == 0 && reads.load() < kPages && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(1ms);
            parsed.m_parse->Merge(lock);
            ++merges;
        },
        2);
    {
        CEngineLock lock(section);
        for (const auto& node : nodes)
            stage.Submit(*node);
    }
    WaitUntilNothingPending(stage, section, 0);
    EXPECT_EQ(kPages, reads.load());
    EXPECT_EQ(kPages, merges.load());
    CEngineLock lock(section);
    EXPECT_EQ(0u, stage.GetPending());
}

// After each merge the stage tells its owner, without the engine lock.
TEST(ParseStage, EachMergeIsReportedWithoutTheEngineLock)
{
    CCriticalSection section;
    std::atomic<int> reads{0};
    std::mutex reportMutex;
    std::condition_variable reported;
    int reports = 0;
    bool lockFree = true;
    CLinkNode node;
    CParseStage stage(
        section,
        [&](CLinkNode&) -> std::unique_ptr<CPageParse> { return std::make_unique<CCountingParse>(reads); },
        [&](CParseStage::CParsed& parsed, CEngineLock& lock) { parsed.m_parse->Merge(lock); }, 1,
        [&]
        {
            const bool free = std::async(std::launch::async,
                                         [&]
                                         {
                                             if (!section.try_lock())
                                                 return false;
                                             section.unlock();
                                             return true;
                                         })
                                  .get();
            std::lock_guard<std::mutex> guard(reportMutex);
            lockFree = lockFree && free;
            ++reports;
            reported.notify_all();
        });
    {
        CEngineLock lock(section);
        stage.Submit(node);
    }
    std::unique_lock<std::mutex> guard(reportMutex);
    ASSERT_TRUE(reported.wait_for(guard, 20s, [&] { return reports > 0; }));
    EXPECT_TRUE(lockFree);
}
