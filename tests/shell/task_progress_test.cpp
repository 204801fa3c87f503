// What a task window says of its check, from the engine's counts: the state
// on its tab and the line in the message pane, over unique links.

#include "shell/TaskProgress.h"

#include "checker/LinkNames.h"
#include "checker/LinkStats.h"

#include <gtest/gtest.h>

namespace
{
TEST(TaskProgress, TabAndMessageSayWhetherTheCheckRunsEndedOrStoppedWithTheCounts)
{
    struct Case
    {
        int m_waiting, m_processing, m_downloaded, m_broken, m_external, m_stopped, m_depthLimit;
        int m_brokenOccurrences;
        bool m_running;
        const char* m_tab;
        const char* m_message;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0, 0, 0, 0, true, "[checking 0/1]", "Checking: 0 of 1 links, 0 broken"},
        {20, 8, 9, 2, 1, 0, 0, 2, true, "[checking 12/40]", "Checking: 12 of 40 links, 2 broken"},
        // Links at the depth limit are not done while the run goes on.
        {5, 0, 9, 2, 0, 0, 10, 2, true, "[checking 11/26]", "Checking: 11 of 26 links, 2 broken"},
        {0, 0, 37, 2, 0, 0, 0, 2, false, "[finished]", "Check finished: 39 links, 2 broken"},
        {0, 0, 37, 2, 0, 0, 0, 5, false, "[finished]", "Check finished: 39 links, 2 broken (5 occurrences)"},
        {0, 0, 0, 0, 0, 0, 0, 0, false, "[finished]", "Check finished: 0 links, 0 broken"},
        // What the check left unchecked is counted and named, never a bare
        // "0 broken".
        {0, 0, 2, 0, 0, 0, 12, 0, false, "[finished, 12 not checked]",
         "Check finished: 14 links, 0 broken, 12 not checked (depth limit: Task > Continue Task checks them)"},
        {0, 0, 37, 2, 1, 0, 0, 2, false, "[finished, 1 not checked]",
         "Check finished: 40 links, 2 broken, 1 external not checked (Task > Check External Links checks them)"},
        {0, 0, 2, 1, 4, 0, 3, 3, false, "[finished, 7 not checked]",
         "Check finished: 10 links, 1 broken (3 occurrences), 3 not checked (depth limit: Task > Continue Task "
         "checks them), 4 external not checked (Task > Check External Links checks them)"},
        {0, 0, 9, 2, 1, 28, 0, 2, false, "[stopped]", "Check stopped: 12 of 40 links checked, 2 broken"},
        {3, 0, 9, 2, 1, 0, 0, 2, false, "[stopped]", "Check stopped: 12 of 15 links checked, 2 broken"},
    };
    for (const Case& c : cases)
    {
        CLinkStats stats;
        auto& unique = stats.m_states[CLinkStats::kUnique];
        unique[kStateWaiting] = c.m_waiting;
        unique[kStateProcessing] = c.m_processing;
        unique[kStateDownloaded] = c.m_downloaded;
        unique[kStateBroken] = c.m_broken;
        unique[kStateIsExternal] = c.m_external;
        unique[kStateStopped] = c.m_stopped;
        unique[kStateMaxRecursion] = c.m_depthLimit;
        // Repeated links count in the all-links group only: the links and
        // their states are unique links, the broken also every occurrence.
        stats.m_states[CLinkStats::kAll][kStateBroken] = c.m_brokenOccurrences;
        stats.m_states[CLinkStats::kAll][kStateDownloaded] = 999;
        stats.m_states[CLinkStats::kAll][kStateMaxRecursion] = 999;
        const CTaskProgress progress = MakeTaskProgress(stats, c.m_running);
        EXPECT_EQ(TaskProgressTabStatus(progress), c.m_tab) << c.m_message;
        EXPECT_EQ(TaskProgressMessage(progress), c.m_message);
    }
}

// The hosts are named, the first two of them, with the time left until the
// last one's time-out.
TEST(TaskProgress, ARunningCheckNamesTheHostsItWaitsForThatDoNotAnswerAndForHowLong)
{
    const std::vector<std::string> three = {"a.example:80", "b.example:443", "c.example:8080"};
    const struct
    {
        CTaskProgress::State m_state;
        size_t m_hosts;
        int m_secondsLeft;
        const char* m_text;
    } cases[] = {
        {CTaskProgress::kRunning, 0, 95, ""},
        {CTaskProgress::kRunning, 1, 95, "waiting for 1 host that does not answer (a.example:80; 95 s left)"},
        {CTaskProgress::kRunning, 2, 7,
         "waiting for 2 hosts that do not answer (a.example:80, b.example:443; 7 s left)"},
        {CTaskProgress::kRunning, 3, 95,
         "waiting for 3 hosts that do not answer (a.example:80, b.example:443, ...; 95 s left)"},
        // The time is up, and the answers not yet taken in.
        {CTaskProgress::kRunning, 1, -2, "waiting for 1 host that does not answer (a.example:80; 0 s left)"},
        {CTaskProgress::kFinished, 3, 95, ""},
        {CTaskProgress::kStopped, 2, 95, ""},
    };
    for (const auto& c : cases)
    {
        CTaskProgress progress;
        progress.m_state = c.m_state;
        progress.m_unansweredHosts.assign(three.begin(), three.begin() + static_cast<std::ptrdiff_t>(c.m_hosts));
        progress.m_unansweredSecondsLeft = c.m_secondsLeft;
        EXPECT_EQ(TaskWaitingText(progress), c.m_text) << c.m_hosts;
    }
}
} // namespace
