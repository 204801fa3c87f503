#pragma once
// What a task window shows of its check: on its tab and in the captions a
// short state ("[checking 12/40]", "[finished]"), in the message pane a line
// with the counts. The counts are the check's summary (CCheckSummary): over
// unique links, a link found on many pages checked once.

#include "checker/CheckSummary.h"

#include <string>
#include <vector>

class CLinkStats;

struct CTaskProgress
{
    enum State
    {
        kRunning,
        kFinished,
        kStopped, // the run ended with links left unchecked
        kNotStarted, // the task was not run: m_reason says why
        kReporting, // a report is being written: m_percent of it so far
    };
    State m_state = kRunning;
    std::string m_reason;
    int m_percent = 0;
    CCheckSummary m_summary;
    // Hosts ("host:port") the running check waits for that do not answer
    // its first connection, and the seconds until the last of them has had
    // its time-out (CLinkChecker::GetUnansweredHosts).
    std::vector<std::string> m_unansweredHosts;
    int m_unansweredSecondsLeft = 0;
};

// The progress a copy of the statistics shows; running says whether the
// run goes on.
CTaskProgress MakeTaskProgress(const CLinkStats& stats, bool running);
// "[checking 12/40]", "[finished]" ("[finished, 12 not checked]" when links
// were left unchecked), "[stopped]", "[not started]" or "[writing report]".
std::string TaskProgressTabStatus(const CTaskProgress& progress);
// "Checking: 12 of 40 links, 2 broken", "Check finished: 40 links, 2 broken"
// with the links left unchecked, or "Check stopped: 12 of 40 links checked,
// 2 broken"; for a task not run, its reason; "Writing report: 45%" while a
// report is written.
std::string TaskProgressMessage(const CTaskProgress& progress);
// What a running check waits for when that is why its counts stand still:
// "waiting for 3 hosts that do not answer (a.example:80, b.example:443, ...;
// 95 s left)", the first two hosts named; empty otherwise.
std::string TaskWaitingText(const CTaskProgress& progress);
