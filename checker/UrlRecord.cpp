/*
 * Keeps a URL record's status text and change stamp, packs its dates as a value and a status byte,
 * and holds its seldom-set facts behind a pointer made on demand. The rare-fact setters make that
 * block only for a non-empty or non-zero value, and the getters answer an empty text or 0 while it
 * is null. Tag counts live in one place inside the record plus a list in the rare block;
 * AddTagOccurrences reports when a count crosses zero.
 */
#include "checker/UrlRecord.h"

#include "platform/core/TickCount.h"

#include <vector>

// The facts few records have, made when the first of them is set.
struct CUrlRecord::CRareFacts
{
    struct CTagCount
    {
        int32_t m_occurrences = 0;
        int8_t m_tagType = 0;
    };

    CSharedText m_contentUrl;
    CSharedText m_contentLocation;
    uint32_t m_localAttributes = 0;
    // The tags beyond the one counted in place; a slot whose count fell to
    // zero stays for its tag (there are few tag types).
    std::vector<CTagCount> m_moreTags;
};

namespace
{
// The getters return this by reference when a record has no rare facts; its static lifetime keeps
// the reference valid.
const CSharedText kNoText;
}

// Only waiting and working have a default text: kNew, kError and kDone all read "None" while the
// text is empty.
std::string CUrlStatus::GetText() const
{
    if (!m_text.empty())
        return m_text.str();
    if (m_state == kWaiting)
        return "Waiting";
    if (m_state == kWorking)
        return "Busy";
    return "None";
}

void CUrlStatus::SetState(int state, int code)
{
    m_state = state;
    m_code = code;
    m_stamp = NextChangeStamp(m_stamp);
}

CUrlRecord::CUrlRecord() = default;

CUrlRecord::~CUrlRecord() = default;

void CUrlRecord::SetText(std::string_view text)
{
    m_status.m_text = text;
    m_status.m_stamp = NextChangeStamp(m_status.m_stamp);
}

// Rebuilds the date from the two packed fields; the status byte holds a
// COleDateTime::DateTimeStatus.
COleDateTime CUrlRecord::MakeTime(double value, int8_t status)
{
    COleDateTime time;
    time.m_dt = value;
    time.m_status = static_cast<COleDateTime::DateTimeStatus>(status);
    return time;
}

void CUrlRecord::SetLocalTime(const COleDateTime& time)
{
    m_localTime = time.m_dt;
    m_localTimeStatus = static_cast<int8_t>(time.m_status);
}

void CUrlRecord::SetRemoteTime(const COleDateTime& time)
{
    m_remoteTime = time.m_dt;
    m_remoteTimeStatus = static_cast<int8_t>(time.m_status);
}

// Made on the first call and kept for the record's life, so a fact once set never costs a new
// block again.
CUrlRecord::CRareFacts& CUrlRecord::Rare()
{
    if (!m_rare)
        m_rare = std::make_unique<CRareFacts>();
    return *m_rare;
}

const CSharedText& CUrlRecord::GetContentUrl() const
{
    return m_rare ? m_rare->m_contentUrl : kNoText;
}

void CUrlRecord::SetContentUrl(const CSharedText& url)
{
    // Once the block exists, an empty URL is stored too, so a set value can be cleared; without it
    // an empty value needs no block, as the getter already reads empty.
    if (m_rare || !url.empty())
        Rare().m_contentUrl = url;
}

const CSharedText& CUrlRecord::GetContentLocation() const
{
    return m_rare ? m_rare->m_contentLocation : kNoText;
}

void CUrlRecord::SetContentLocation(const CSharedText& location)
{
    if (m_rare || !location.empty())
        Rare().m_contentLocation = location;
}

uint32_t CUrlRecord::GetLocalAttributes() const
{
    return m_rare ? m_rare->m_localAttributes : 0;
}

void CUrlRecord::SetLocalAttributes(uint32_t attributes)
{
    // As for the texts: 0 is stored only when the block already exists.
    if (m_rare || attributes != 0)
        Rare().m_localAttributes = attributes;
}

// Looks in the in-place slot first, then the extra slots; null when the tag has no slot. The
// in-place tag type starts at 0, so tag 0 finds that slot from the start.
int32_t* CUrlRecord::FindTagCount(int tagType)
{
    if (m_tagType == tagType)
        return &m_tagOccurrences;
    if (m_rare)
    {
        for (CRareFacts::CTagCount& count : m_rare->m_moreTags)
        {
            if (count.m_tagType == tagType)
                return &count.m_occurrences;
        }
    }
    return nullptr;
}

int CUrlRecord::CountTagOccurrences(int tagType) const
{
    // FindTagCount only finds a pointer and changes nothing, so the const_cast is only to share
    // its search.
    const int32_t* count = const_cast<CUrlRecord*>(this)->FindTagCount(tagType);
    return count ? *count : 0;
}

bool CUrlRecord::AddTagOccurrences(int tagType, int delta)
{
    int32_t* count = FindTagCount(tagType);
    // A tag not yet counted takes the in-place slot when its count is 0, even if another tag held
    // it before.
    if (!count && m_tagOccurrences == 0)
    {
        // The place in the record is free: its tag has no occurrence left.
        m_tagType = static_cast<int8_t>(tagType);
        count = &m_tagOccurrences;
    }
    if (!count)
    {
        std::vector<CRareFacts::CTagCount>& more = Rare().m_moreTags;
        // A new slot starts at 0, so the crossing test below treats it like any empty count.
        more.push_back({0, static_cast<int8_t>(tagType)});
        count = &more.back().m_occurrences;
    }
    // Crossing zero: count 1 with delta -1 gives true (1 > 0, 0 is not); count 2 with delta -1
    // gives false.
    const bool before = *count > 0;
    *count += delta;
    return before != (*count > 0);
}
