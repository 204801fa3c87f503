#pragma once
// CLinkInfo: a view's copy of one link of the table: the fields every link
// node holds (CLinkFields), those a page keeps of its children (CPageFields),
// those the node reads through its URL record (local copy, content type,
// remote time) and the texts the node works out for the copy. The
// copies are refreshed through CLinkNode::CopyInfoIfChanged by comparing the
// three change stamps.

#include "checker/LinkFields.h"
#include "checker/OwnedForm.h"

#include "platform/core/OleDateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

class CLinkInfo : public CLinkFields, public CPageFields
{
public:
    CLinkInfo();
    CLinkInfo(const CLinkInfo&) = default;
    CLinkInfo& operator=(const CLinkInfo&) = default;
    ~CLinkInfo();

    // The tooltip text of a link: the short form for MAILTO and SCRIPT links,
    // the long form with URL, sizes and time for every other type; each line
    // ends with separator. A repetition of 0 or below shows as "?".
    static std::string FormatTooltip(const CLinkInfo& record, std::string_view separator = "\r\n");

    // The name alone for the first occurrence, else "name (repetition)".
    CSharedText m_name;
    int32_t m_errorDetail = 0; // result code of a broken link
    // The node reads these through its URL record or first occurrence.
    CSharedText m_localCopy; // path of the downloaded file
    CSharedText m_contentType;
    CSharedText m_fragment;    // from the '#' on, cut from the URL
    COleDateTime m_time;       // remote file time; invalid until known

    // What only a copy holds: the node works these out when the copy is made.
    CSharedText m_referrer;    // CLinkNode::GetReferrer
    CSharedText m_tagText;     // the tag as found in the page
    CSharedText m_statusText;  // CLinkNode::GetStateText
    int32_t m_references = 0;  // occurrences of the URL on HTML pages
    COwnedForm m_form;         // the parsed form of a FORM link
};
