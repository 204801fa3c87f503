#include "checker/UrlRecord.h"

#include "platform/core/TickCount.h"

// The facts few records have, made when the first of them is set.
struct CUrlRecord::CRareFacts
{
    CSharedText m_contentUrl;
    CSharedText m_contentLocation;
    uint32_t m_localAttributes = 0;
};

namespace
{
const CSharedText kNoText;
}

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
    if (m_rare || attributes != 0)
        Rare().m_localAttributes = attributes;
}
