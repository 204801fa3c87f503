#pragma once
// The statistics a recount of the link table gives, for tests that check
// the counted operations never drift: a node counts in the "all" group, and
// a first occurrence in the "unique" group too, except for the tag types,
// where a URL counts as unique once in each tag it was found in.

#include "checker/LinkNames.h"
#include "checker/LinkNode.h"
#include "checker/LinkStats.h"

#include <set>
#include <utility>

class CStatsRecount
{
public:
    // Counters zero and what no node counts (the stamp and the byte totals)
    // taken from `kept`, for Add to fill.
    explicit CStatsRecount(const CLinkStats& kept)
    {
        m_stats.m_stamp = kept.m_stamp;
        m_stats.m_bytesSent = kept.m_bytesSent;
        m_stats.m_bytesReceived = kept.m_bytesReceived;
        m_stats.m_bytesDownloaded = kept.m_bytesDownloaded;
        m_stats.m_localSize = kept.m_localSize;
        m_stats.m_remoteSize = kept.m_remoteSize;
    }

    void Add(const CLinkNode& node)
    {
        const int groups = node.IsFirstOccurrence() ? 2 : 1;
        for (int g = 0; g < groups; ++g)
        {
            m_stats.m_brokenReferences[g] += node.GetPageFields().m_brokenChildren;
            m_stats.m_brokenPages[g] += node.GetPageFields().m_brokenChildren > 0 ? 1 : 0;
            ++m_stats.m_linkTypes[g][node.m_linkType];
            ++m_stats.m_states[g][node.m_state];
            ++m_stats.m_scopes[g][node.m_scope];
            ++m_stats.m_protocols[g][GetLinkProtocol(node.m_url)];
            m_stats.m_brokenRedirectSteps[g] += node.m_redirectStep && node.m_state == kStateBroken ? 1 : 0;
        }
        ++m_stats.m_tagTypes[CLinkStats::kAll][node.m_tagType];
        // A node not joined to a record stands for its URL alone.
        const void* url = node.GetUrlRecord() ? static_cast<const void*>(node.GetUrlRecord()) : &node;
        if (m_urlTags.insert({url, node.m_tagType}).second)
            ++m_stats.m_tagTypes[CLinkStats::kUnique][node.m_tagType];
    }

    const CLinkStats& Stats() const { return m_stats; }

private:
    CLinkStats m_stats;
    std::set<std::pair<const void*, int>> m_urlTags;
};
