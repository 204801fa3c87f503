#include "transfer/base/LogRegistry.h"
#include "transfer/base/TransferLog.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <thread>
#include <vector>

TEST(LogRegistry, NumbersLogsAndFindsThemById)
{
    CLogRegistry registry;
    EXPECT_EQ(registry.CreateLog(), 1);
    EXPECT_EQ(registry.CreateLog(), 2);

    ITransferLog* log = registry.GetLog(2);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetLogId(), 2);
    log->AppendLine(kLogStatus, "kept");
    log->Release();

    ITransferLog* again = registry.GetLog(2);
    std::string text;
    again->GetText(text);
    EXPECT_EQ(text, "S:\tkept\r\n");
    again->Release();

    EXPECT_EQ(registry.GetLog(0), nullptr);
    EXPECT_EQ(registry.GetLog(-1), nullptr);
    EXPECT_FALSE(registry.ReleaseLog(0));
    EXPECT_FALSE(registry.ReleaseLog(-1));
    EXPECT_FALSE(registry.ReleaseLog(5));
    EXPECT_TRUE(registry.ReleaseLog(1));
    EXPECT_FALSE(registry.ReleaseLog(1));
    // Released ids are not handed out again by CreateLog.
    EXPECT_EQ(registry.CreateLog(), 3);
}

TEST(LogRegistry, GetLogOfAnUnknownIdCreatesItAndCreateLogSkipsIt)
{
    CLogRegistry registry;
    ITransferLog* seven = registry.GetLog(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->GetLogId(), 7);
    seven->Release();

    std::vector<int> ids;
    for (int i = 0; i < 7; ++i)
        ids.push_back(registry.CreateLog());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 8}));

    // Asking for the next free id itself moves the counter past it.
    ITransferLog* nine = registry.GetLog(9);
    nine->Release();
    EXPECT_EQ(registry.CreateLog(), 10);
    EXPECT_TRUE(registry.ReleaseLog(7));
}

TEST(LogRegistry, HeldLogOutlivesReleaseLog)
{
    CLogRegistry registry;
    const int id = registry.CreateLog();
    ITransferLog* log = registry.GetLog(id);
    EXPECT_TRUE(registry.ReleaseLog(id));
    log->AppendLine(kLogStatus, "still here");
    std::string text;
    log->GetText(text);
    EXPECT_EQ(text, "S:\tstill here\r\n");
    EXPECT_EQ(log->Release(), 0);

    // A later GetLog of that id gets a fresh, empty log.
    ITransferLog* fresh = registry.GetLog(id);
    fresh->GetText(text);
    EXPECT_EQ(text, "");
    fresh->Release();
}

TEST(LogRegistry, DestroyingTheRegistryReleasesItsLogs)
{
    auto registry = std::make_unique<CLogRegistry>();
    registry->CreateLog();
    ITransferLog* held = registry->GetLog(registry->CreateLog());
    registry.reset();
    // The registry's reference is gone; the reader's keeps the log alive.
    held->AppendLine(kLogStatus, "after the registry");
    EXPECT_EQ(held->AddRef(), 2);
    held->Release();
    EXPECT_EQ(held->Release(), 0);
}

TEST(LogRegistry, ProcessWideRegistryIsCreatedOnFirstUse)
{
    DestroyLogManager();
    CLogRegistry& manager = GetLogManager();
    EXPECT_EQ(&manager, &GetLogManager());
    EXPECT_EQ(manager.CreateLog(), 1);
    DestroyLogManager();
    EXPECT_EQ(GetLogManager().CreateLog(), 1);
    DestroyLogManager();
}

TEST(LogRegistry, ThreadsCreateUseAndReleaseLogs)
{
    CLogRegistry registry;
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::vector<int>> idsByThread(kThreads);
    const int shared = registry.CreateLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&registry, &idsByThread, shared, t]
            {
                for (int i = 0; i < kRounds; ++i)
                {
                    const int id = registry.CreateLog();
                    idsByThread[t].push_back(id);
                    ITransferLog* log = registry.GetLog(id);
                    ITransferLog* common = registry.GetLog(shared);
                    log->AppendLine(kLogStatus, "mine");
                    common->AppendLine(kLogStatus, "ours");
                    // Released by the registry while this thread still holds it.
                    registry.ReleaseLog(id);
                    log->AppendLine(kLogStatus, "after release");
                    log->Release();
                    common->Release();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::set<int> unique;
    for (const auto& ids : idsByThread)
        unique.insert(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kRounds));
    EXPECT_EQ(unique.count(shared), 0u);

    ITransferLog* common = registry.GetLog(shared);
    int lines = 0;
    common->GetStats(nullptr, nullptr, &lines, nullptr);
    EXPECT_EQ(lines, kThreads * kRounds);
    common->Release();
}

namespace
{

// A log's whole text, and its change, line and dropped-line counts.
std::string TextOf(ITransferLog& log)
{
    std::string text;
    log.GetText(text);
    return text;
}

std::array<int, 3> CountsOf(ITransferLog& log)
{
    uint32_t changes = 0;
    int lines = 0;
    int dropped = 0;
    log.GetStats(&changes, nullptr, &lines, &dropped);
    return {static_cast<int>(changes), lines, dropped};
}

} // namespace

// The text of a log that a run wrote line by line, with more than one
// packing block's worth of lines in some: what a reader gets back from a
// parked log must be exactly that.
TEST(LogRegistry, ParkedLogIsBuiltAgainWithItsTextAndCounts)
{
    CLogRegistry registry;
    std::vector<int> ids;
    std::vector<std::string> texts;
    std::vector<std::array<int, 3>> counts;
    // Lines long and many enough, and letters scattered enough, that the
    // parked bytes fill more than one of the store's blocks of 64 KB; and
    // logs packing makes no smaller (three bytes).
    uint32_t scatter = 12345;
    for (int i = 0; i < 60; ++i)
    {
        const int id = registry.CreateLog();
        ITransferLog* log = registry.GetLog(id);
        if (i % 7 == 0)
            log->AppendLine(kLogRaw, "x\r\n");
        else
            for (int line = 0; line < 40 + i; ++line)
            {
                std::string letters(static_cast<size_t>(line * 13 % 97), ' ');
                for (char& letter : letters)
                    letter = static_cast<char>('a' + (scatter = scatter * 1103515245u + 12345u) % 26);
                log->AppendLine(line % 3 == 0 ? kLogSent : kLogStatus,
                                "GET /p/" + std::to_string(i * 1000 + line * 37) + ".html HTTP/1.1 " +
                                    letters);
            }
        if (i % 5 == 1)
            log->TakeLines(3);
        texts.push_back(TextOf(*log));
        counts.push_back(CountsOf(*log));
        log->Release();
        ids.push_back(id);
        EXPECT_TRUE(registry.Park(id));
    }
    // Some are dropped while parked, their bytes left behind in the blocks.
    for (size_t i = 0; i < ids.size(); i += 4)
        EXPECT_TRUE(registry.ReleaseLog(ids[i]));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE(i);
        ITransferLog* log = registry.GetLog(ids[i]);
        ASSERT_NE(log, nullptr);
        if (i % 4 == 0)
        {
            EXPECT_EQ(TextOf(*log), "");
        }
        else
        {
            EXPECT_EQ(TextOf(*log), texts[i]);
            EXPECT_EQ(CountsOf(*log), counts[i]);
            // A log built again goes on as it was.
            log->AppendLine(kLogStatus, "again");
            EXPECT_EQ(TextOf(*log), texts[i] + "S:\tagain\r\n");
        }
        log->Release();
    }
}

TEST(LogRegistry, ParkKeepsHeldLogsAndIdsListed)
{
    CLogRegistry registry;
    const int held = registry.CreateLog();
    const int parked = 3;
    registry.GetLog(parked)->Release();
    ITransferLog* log = registry.GetLog(held);
    log->AppendLine(kLogStatus, "read by a view");
    // Held by another: stays the same object.
    EXPECT_TRUE(registry.Park(held));
    ITransferLog* same = registry.GetLog(held);
    EXPECT_EQ(same, log);
    same->Release();
    log->Release();

    EXPECT_TRUE(registry.Park(parked));
    EXPECT_TRUE(registry.Park(parked));
    EXPECT_FALSE(registry.Park(99));
    EXPECT_FALSE(registry.Park(0));
    // A parked id is still listed: CreateLog passes it, ReleaseLog finds it
    // once.
    EXPECT_EQ(registry.CreateLog(), 2);
    EXPECT_EQ(registry.CreateLog(), 4);
    EXPECT_TRUE(registry.ReleaseLog(parked));
    EXPECT_FALSE(registry.ReleaseLog(parked));
}
