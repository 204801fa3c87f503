#pragma once
// CLinkFields: what every link node of the table and a view's copy of it
// (CLinkInfo) both hold. The node keeps only these and what is its own
// (links to parent, children and URL record, the tag text in its compact
// form, a page's CPageFields with its children); what it shares with its URL
// record or its first occurrence (content type, local copy, remote time) it
// reads through them, its name and fragment it finds in its source text, and
// texts that only a copy shows are worked out when the copy is made
// (CLinkNode::CopyInfoIfChanged). A large table holds
// hundreds of thousands of nodes, so the fields are ordered to leave no holes
// and the small enumerations (LinkNames.h: states, scopes, link types;
// LinkWalk.h: tag types, all below 128) are one byte each. Depth and site
// level stay 32-bit: a chain of "next" pages can be as long as the site.

#include "foundation/text/SharedText.h"

#include <cstdint>

class CLinkFields
{
public:
    // A repetition number of -1 (not attached yet) or 1.
    bool IsFirstOccurrence() const { return m_repetition == -1 || m_repetition < 2; }

    // Texts are shared (SharedText.h): a large table repeats most of them.
    CSharedText m_url;         // absolute URL or local path
    CSharedText m_sourceText;  // the link as written in the page (a root: the task's start URL)
    int64_t m_size = -1;       // -1 when not known
    int32_t m_depth = 0;       // recursion level, 0 for a root
    int32_t m_siteLevel = 0;   // links in a row, ending here, that stayed on one site
    int32_t m_index = -1;      // position in the parent's children, -1 when not placed
    int32_t m_sourceLine = -1; // where the link extraction found it
    int32_t m_sourceColumn = -1;
    int32_t m_linkId = 0;      // index in the link table + 100; 0 for none
    uint32_t m_contentStamp = 0;
    int32_t m_repetition = -1; // -1 until attached to its URL record, then 1, 2, ...
    int8_t m_tagType = 0;
    int8_t m_scope = 0;
    int8_t m_linkType = 0;
    int8_t m_state = 0;
    // The last field: a node keeps small fields of its own in the padding
    // after it.
};

// CPageFields: what a link holds of its children. Only pages have children,
// and they are few in a large table: a node keeps these with its children
// (CLinkNode::GetPageFields), a view's copy keeps them as fields.
class CPageFields
{
public:
    uint32_t m_childrenStamp = 0;
    uint32_t m_descendantsStamp = 0;
    int32_t m_sublinks = 0;
    int32_t m_sublinksRecursive = 0;
    int32_t m_brokenChildren = 0;
    int32_t m_sizedChildren = 0;
    int64_t m_childrenSize = 0; // sizes of the children that count to the page
};
