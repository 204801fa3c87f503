/*
 * Turns a check's statistics into the state and the texts a task window shows. MakeTaskProgress
 * builds a CTaskProgress from a summary of the statistics and from whether the run goes on. The
 * three text functions read only that value. The tab status and the message line each switch on
 * the state, and the finished case breaks out of the switch to the text after it. TaskWaitingText
 * names the unanswered hosts, which MakeTaskProgress does not fill in.
 */
#include "shell/TaskProgress.h"

#include "platform/core/Text.h"

#include <algorithm>

CTaskProgress MakeTaskProgress(const CLinkStats& stats, bool running)
{
    CTaskProgress progress;
    progress.m_summary = CCheckSummary::Of(stats);
    const CCheckSummary& summary = progress.m_summary;
    // A run that has ended counts as stopped when any link is still in progress or stopped: 3 in
    // progress and 0 stopped give kStopped, and only 0 and 0 give kFinished.
    if (running)
        progress.m_state = CTaskProgress::kRunning;
    else
        progress.m_state =
            summary.m_inProgress + summary.m_stopped > 0 ? CTaskProgress::kStopped : CTaskProgress::kFinished;
    return progress;
}

std::string TaskProgressTabStatus(const CTaskProgress& progress)
{
    const CCheckSummary& summary = progress.m_summary;
    switch (progress.m_state)
    {
    case CTaskProgress::kRunning: return Format("[checking %d/%d]", summary.m_done, summary.m_links);
    case CTaskProgress::kStopped: return "[stopped]";
    case CTaskProgress::kNotStarted: return "[not started]";
    case CTaskProgress::kReporting: return "[writing report]";
    case CTaskProgress::kFinished: break;
    }
    // Links left out for depth or as external count as not checked: 5 and 7 give "[finished, 12
    // not checked]", while 0 and 0 give "[finished]".
    const int unchecked = summary.m_depthLimit + summary.m_external;
    return unchecked > 0 ? Format("[finished, %d not checked]", unchecked) : std::string("[finished]");
}

std::string TaskProgressMessage(const CTaskProgress& progress)
{
    const CCheckSummary& summary = progress.m_summary;
    switch (progress.m_state)
    {
    case CTaskProgress::kRunning:
        return Format("Checking: %d of %d links, ", summary.m_done, summary.m_links) + summary.BrokenText();
    case CTaskProgress::kStopped:
        return Format("Check stopped: %d of %d links checked, ", summary.m_done, summary.m_links) +
               summary.BrokenText();
    case CTaskProgress::kNotStarted: return progress.m_reason;
    case CTaskProgress::kReporting: return Format("Writing report: %d%%", progress.m_percent);
    case CTaskProgress::kFinished: break;
    }
    // Reached only for kFinished, which breaks out of the switch.
    return "Check finished: " + summary.FinishedText();
}

std::string TaskWaitingText(const CTaskProgress& progress)
{
    // A long list would push the counts out of the message pane.
    constexpr size_t kNamed = 2;
    const std::vector<std::string>& hosts = progress.m_unansweredHosts;
    if (progress.m_state != CTaskProgress::kRunning || hosts.empty())
        return {};
    std::string names;
    // Three hosts a, b and c give "a, b" here; the test below then appends ", ...".
    for (size_t i = 0; i < hosts.size() && i < kNamed; ++i)
        names += (i == 0 ? "" : ", ") + hosts[i];
    if (hosts.size() > kNamed)
        names += ", ...";
    // A negative number of seconds shows as 0. The ")" in this text closes the parenthesis opened
    // before the names.
    const std::string left = Format("; %d s left)", std::max(0, progress.m_unansweredSecondsLeft));
    if (hosts.size() == 1)
        return "waiting for 1 host that does not answer (" + names + left;
    return Format("waiting for %d hosts that do not answer (", static_cast<int>(hosts.size())) + names + left;
}
