#include "shell/TaskProgress.h"

#include "checker/LinkStats.h"
#include "platform/core/Text.h"

CTaskProgress MakeTaskProgress(const CLinkStats& stats, bool running)
{
    constexpr int kGroup = CLinkStats::kUnique;
    CTaskProgress progress;
    progress.m_found = stats.SumStates(kGroup);
    const int pending = stats.CountInProgress(kGroup);
    const int stopped = stats.m_states[kGroup][kStateStopped];
    progress.m_checked = progress.m_found - pending - stopped;
    progress.m_broken = stats.m_states[kGroup][kStateBroken];
    if (running)
        progress.m_state = CTaskProgress::kRunning;
    else
        progress.m_state = pending + stopped > 0 ? CTaskProgress::kStopped : CTaskProgress::kFinished;
    return progress;
}

std::string TaskProgressTabStatus(const CTaskProgress& progress)
{
    switch (progress.m_state)
    {
    case CTaskProgress::kRunning: return Format("[checking %d/%d]", progress.m_checked, progress.m_found);
    case CTaskProgress::kStopped: return "[stopped]";
    case CTaskProgress::kFinished: break;
    }
    return "[finished]";
}

std::string TaskProgressMessage(const CTaskProgress& progress)
{
    switch (progress.m_state)
    {
    case CTaskProgress::kRunning:
        return Format("Checking: %d of %d links, %d broken", progress.m_checked, progress.m_found, progress.m_broken);
    case CTaskProgress::kStopped:
        return Format("Check stopped: %d of %d links checked, %d broken", progress.m_checked, progress.m_found,
                      progress.m_broken);
    case CTaskProgress::kFinished: break;
    }
    return Format("Check finished: %d links, %d broken", progress.m_found, progress.m_broken);
}
