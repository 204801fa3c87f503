/*
 * Resets the counter block and sums ranges of its state counters. Clear zeroes both groups of
 * every array and every byte total, then calls Touch so that the stamp changes and any copy
 * compared with == differs. Each Count method goes through SumStateRange, which adds the state
 * counters between two state values, both ends included. So each count relies on its states lying
 * next to each other in the state numbering.
 */
#include "checker/LinkStats.h"

#include "platform/core/TickCount.h"

#include <algorithm>
#include <iterator>

CLinkStats::CLinkStats()
{
    Clear();
    // Clear has already moved the stamp through Touch, so it is set back here to let a new object
    // start at stamp 0.
    m_stamp = 0;
}

void CLinkStats::Clear()
{
    std::fill(std::begin(m_brokenReferences), std::end(m_brokenReferences), 0);
    std::fill(std::begin(m_brokenPages), std::end(m_brokenPages), 0);
    std::fill(std::begin(m_brokenRedirectSteps), std::end(m_brokenRedirectSteps), 0);
    for (int group = 0; group < kGroupCount; ++group)
    {
        std::fill(std::begin(m_linkTypes[group]), std::end(m_linkTypes[group]), 0);
        std::fill(std::begin(m_states[group]), std::end(m_states[group]), 0);
        std::fill(std::begin(m_scopes[group]), std::end(m_scopes[group]), 0);
        std::fill(std::begin(m_protocols[group]), std::end(m_protocols[group]), 0);
        std::fill(std::begin(m_tagTypes[group]), std::end(m_tagTypes[group]), 0);
    }
    m_bytesSent = m_bytesReceived = m_bytesDownloaded = m_localSize = m_remoteSize = 0;
    Touch();
}

void CLinkStats::Touch()
{
    m_stamp = NextChangeStamp(m_stamp);
}

// A group outside kAll..kUnique gives 0 rather than reading past the arrays; first and last are
// used as given.
int CLinkStats::SumStateRange(int group, int first, int last) const
{
    if (group < 0 || group >= kGroupCount)
        return 0;
    int sum = 0;
    for (int state = first; state <= last; ++state)
        sum += m_states[group][state];
    return sum;
}

int CLinkStats::CountInProgress(int group) const
{
    return SumStateRange(group, kStateWaiting, kStateProcessing);
}

int CLinkStats::CountChecked(int group) const
{
    return SumStateRange(group, kStateDownloaded, kStateNotAvailableOffline);
}

int CLinkStats::CountSkipped(int group) const
{
    return SumStateRange(group, kStateFiltered, kStateIsExternal);
}

int CLinkStats::CountProcessed(int group) const
{
    return SumStateRange(group, kStateDownloaded, kStateIsExternal);
}

int CLinkStats::CountPending(int group) const
{
    // A range whose ends are the same state adds just that state's counter, so links held back at
    // the recursion limit count as pending.
    return CountInProgress(group) + SumStateRange(group, kStateMaxRecursion, kStateMaxRecursion);
}

int CLinkStats::SumStates(int group) const
{
    return SumStateRange(group, kStateUnknown, kStateIsExternal);
}
