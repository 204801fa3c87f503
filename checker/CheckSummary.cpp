#include "checker/CheckSummary.h"

#include "checker/LinkStats.h"
#include "platform/core/Text.h"

CCheckSummary CCheckSummary::Of(const CLinkStats& stats)
{
    constexpr int kUnique = CLinkStats::kUnique;
    const auto& states = stats.m_states[kUnique];
    CCheckSummary summary;
    summary.m_links = stats.SumStates(kUnique);
    summary.m_inProgress = stats.CountInProgress(kUnique);
    summary.m_depthLimit = states[kStateMaxRecursion];
    summary.m_stopped = states[kStateStopped];
    summary.m_external = states[kStateIsExternal];
    // Links at the depth limit are not done: Continue checks them in the
    // same window, and progress must not go back when it does.
    summary.m_done = summary.m_links - summary.m_inProgress - summary.m_depthLimit - summary.m_stopped;
    // A redirect chain that ends broken is one broken link: the one on its
    // page, which carries the chain's verdict.
    summary.m_broken = states[kStateBroken] - stats.m_brokenRedirectSteps[kUnique];
    summary.m_brokenOccurrences =
        stats.m_states[CLinkStats::kAll][kStateBroken] - stats.m_brokenRedirectSteps[CLinkStats::kAll];
    summary.m_brokenPages = stats.m_brokenPages[kUnique];
    return summary;
}

std::string CCheckSummary::OccurrencesText() const
{
    return m_brokenOccurrences > m_broken ? Format(" (%d occurrences)", m_brokenOccurrences) : std::string();
}

std::string CCheckSummary::BrokenText() const
{
    return Format("%d broken", m_broken) + OccurrencesText();
}

std::string CCheckSummary::UncheckedText() const
{
    std::string text;
    if (m_depthLimit > 0)
        text += Format(", %d not checked (depth limit: Task > Continue Task checks them)", m_depthLimit);
    if (m_external > 0)
        text += Format(", %d external not checked (Task > Check External Links checks them)", m_external);
    return text;
}

std::string CCheckSummary::FinishedText() const
{
    return Format("%d links, ", m_links) + BrokenText() + UncheckedText();
}
