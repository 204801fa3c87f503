#pragma once
// What a task window shows of its check: on its tab and in the captions a
// short state ("[checking 12/40]", "[finished]"), in the message pane a line
// with the counts. Counts are over unique links: a link found on many pages
// is checked once.

#include <string>

class CLinkStats;

struct CTaskProgress
{
    enum State
    {
        kRunning,
        kFinished,
        kStopped, // the run ended with links left unchecked
    };
    State m_state = kRunning;
    int m_found = 0;   // links found so far
    int m_checked = 0; // of those, no longer waiting or being fetched
    int m_broken = 0;
};

// The progress a copy of the statistics shows; running says whether the
// run goes on.
CTaskProgress MakeTaskProgress(const CLinkStats& stats, bool running);
// "[checking 12/40]", "[finished]" or "[stopped]".
std::string TaskProgressTabStatus(const CTaskProgress& progress);
// "Checking: 12 of 40 links, 2 broken", "Check finished: 40 links, 2 broken"
// or "Check stopped: 12 of 40 links checked, 2 broken".
std::string TaskProgressMessage(const CTaskProgress& progress);
