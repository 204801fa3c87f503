// A link's depth is its shortest distance from the start, whatever order the
// transfers end in. A URL is checked and parsed once, at its first link; when
// a shorter path to it turns up later, that link and the links found below
// it move up, and those held at the recursion limit that are now within it
// are queued.

#include "checker/LinkChecker.h"

#include "checker/LinkNode.h"
#include "checker/UrlRecord.h"

#include <algorithm>
#include <utility>
#include <vector>

void CLinkChecker::OfferDepth(CLinkNode* node)
{
    const CUrlRecord* record = node->GetUrlRecord();
    CLinkNode* first = record != nullptr ? record->m_firstNode : nullptr;
    if (first == nullptr || first == node)
        return;
    // The depth is the URL's: every link of it shows the shortest.
    if (first->m_depth < node->m_depth)
        SetDepth(node, first->m_depth);
    else
        LowerDepth(first, node->m_depth);
}

void CLinkChecker::LowerDepth(CLinkNode* link, int depth)
{
    const int recursion = GetIntOr(m_task, TASK_RECURSION);
    // A worklist rather than recursion: a deep site would run the stack out.
    std::vector<std::pair<CLinkNode*, int>> work{{link, depth}};
    while (!work.empty())
    {
        auto [node, shorter] = work.back();
        work.pop_back();
        const CUrlRecord* record = node->GetUrlRecord();
        if (record != nullptr && record->m_firstNode != nullptr)
            node = record->m_firstNode;
        if (node->m_depth <= shorter)
            continue;
        const int before = node->m_depth;
        SetDepth(node, shorter);
        if (record != nullptr)
        {
            for (CLinkNode* repeat = NextRepeat(node); repeat != nullptr; repeat = NextRepeat(repeat))
                SetDepth(repeat, std::min(repeat->m_depth, shorter));
        }
        if (node->m_state == kStateMaxRecursion && shorter < recursion)
            QueueWithinLimit(node);
        for (CLinkNode* child : node->GetChildren())
        {
            // A redirect's target that stands in for its page keeps the
            // redirect's depth (FollowRedirect).
            const bool standsIn = child->m_redirectStep && child->m_depth == before;
            work.emplace_back(child, standsIn ? shorter : shorter + 1);
        }
    }
}

void CLinkChecker::SetDepth(CLinkNode* node, int depth)
{
    if (node->m_depth == depth)
        return;
    node->m_depth = depth;
    // Views show the depth: their copies are old now.
    node->TouchStamps(0);
}

void CLinkChecker::LowerChildrenDepth(CLinkNode* page)
{
    for (CLinkNode* child : page->GetChildren())
        LowerDepth(child, page->m_depth + 1);
}

void CLinkChecker::QueueWithinLimit(CLinkNode* link)
{
    link->SetStateCounted(kStateWaiting, m_stats);
    PropagateToRepeats(link);
    // The crawl's cursor may have passed the link already.
    const int index = link->m_linkId - 100;
    if (m_queueCursor > index)
        m_queueCursor = index;
}

bool CLinkChecker::QueueLinksAtDepthLimit()
{
    if (GetIntOr(m_task, TASK_FINISH_ON_MAX_REC) == 0 || IsStopRequested())
        return false;
    // Only the links at the limit itself: a page there may still be read
    // (a download task fetches it whole, a server that refuses HEAD answers
    // a GET), and the links found on it, past the limit, stay held; taking
    // them too would follow the site to its end.
    const int recursion = GetIntOr(m_task, TASK_RECURSION);
    int first = -1;
    for (const auto& node : m_links)
    {
        if (node->m_state != kStateMaxRecursion || node->m_depth > recursion)
            continue;
        node->SetStateCounted(kStateWaiting, m_stats);
        if (first < 0)
            first = node->m_linkId - 100;
    }
    if (first < 0)
        return false;
    m_queueCursor = first;
    return true;
}
