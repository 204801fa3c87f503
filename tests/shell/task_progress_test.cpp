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
        int m_waiting, m_processing, m_downloaded, m_broken, m_external, m_stopped;
        bool m_running;
        const char* m_tab;
        const char* m_message;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0, 0, true, "[checking 0/1]", "Checking: 0 of 1 links, 0 broken"},
        {20, 8, 9, 2, 1, 0, true, "[checking 12/40]", "Checking: 12 of 40 links, 2 broken"},
        {0, 0, 37, 2, 1, 0, false, "[finished]", "Check finished: 40 links, 2 broken"},
        {0, 0, 0, 0, 0, 0, false, "[finished]", "Check finished: 0 links, 0 broken"},
        {0, 0, 9, 2, 1, 28, false, "[stopped]", "Check stopped: 12 of 40 links checked, 2 broken"},
        {3, 0, 9, 2, 1, 0, false, "[stopped]", "Check stopped: 12 of 15 links checked, 2 broken"},
    };
    for (const Case& c : cases)
    {
        CLinkStats stats;
        // Repeated links count in the all-links group only: they must not
        // show.
        auto& unique = stats.m_states[CLinkStats::kUnique];
        unique[kStateWaiting] = c.m_waiting;
        unique[kStateProcessing] = c.m_processing;
        unique[kStateDownloaded] = c.m_downloaded;
        unique[kStateBroken] = c.m_broken;
        unique[kStateIsExternal] = c.m_external;
        unique[kStateStopped] = c.m_stopped;
        stats.m_states[CLinkStats::kAll][kStateBroken] = 99;
        stats.m_states[CLinkStats::kAll][kStateDownloaded] = 999;
        const CTaskProgress progress = MakeTaskProgress(stats, c.m_running);
        EXPECT_EQ(TaskProgressTabStatus(progress), c.m_tab) << c.m_message;
        EXPECT_EQ(TaskProgressMessage(progress), c.m_message);
    }
}
} // namespace
