#pragma once
// CCheckSummary: what a check has done, counted once from a task's
// statistics for every place that sums a check up (the message pane, the
// task's tab and captions, a report's header and statistics), so that none
// of them can disagree with another.
//
// Links are unique links: a URL found on many pages is one link. The broken
// are also counted as every occurrence (every link to a broken URL), which
// is what the link-group list's "Total" column shows. A redirect chain that
// ends broken counts once, as the link on its page that starts it, here
// and in the link groups. Links the check left
// unchecked are counted by why, with the command that checks them.

#include <string>

class CLinkStats;

struct CCheckSummary
{
    int m_links = 0;             // unique links found
    int m_done = 0;              // of those, no longer to be checked in this run
    int m_inProgress = 0;        // waiting or being fetched
    int m_depthLimit = 0;        // held at the depth limit, not checked
    int m_stopped = 0;           // stopped before they were checked
    int m_external = 0;          // on other sites, not checked
    int m_broken = 0;            // unique broken links
    int m_brokenOccurrences = 0; // every link to a broken URL
    int m_brokenPages = 0;       // unique pages with broken links on them

    static CCheckSummary Of(const CLinkStats& stats);

    // " (5 occurrences)" when the broken are linked more often than there
    // are broken links; empty otherwise.
    std::string OccurrencesText() const;
    // "2 broken", or "2 broken (5 occurrences)" when some are linked more
    // than once.
    std::string BrokenText() const;
    // The links left unchecked, each kind with its count and what checks
    // them, every part preceded by ", "; empty when none was left.
    std::string UncheckedText() const;
    // "40 links, 2 broken" and the unchecked: a check that ended.
    std::string FinishedText() const;
};
