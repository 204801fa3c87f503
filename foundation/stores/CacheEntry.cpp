#include "foundation/stores/CacheEntry.h"

#include <algorithm>
#include <iterator>

namespace
{
// The texts CLinkItem::CopyResourceInfoFrom copies, in the order they are
// packed after the key.
constexpr int kEntryTextIds[] = {LI_CONTENT_LOCATION, LI_CONTENT_TYPE, LI_TIME,        LI_INFO_DATE,
                                 LI_ETAG,             LI_REDIRECT_URL, LI_REDIRECT_PATH};

void AppendPacked(std::string& packed, std::string_view text)
{
    size_t length = text.size();
    do
    {
        const auto low = static_cast<unsigned char>(length & 0x7f);
        length >>= 7;
        packed += static_cast<char>(length != 0 ? low | 0x80 : low);
    } while (length != 0);
    packed.append(text);
}

// The index-th text packed (the key is 0); empty past the end.
std::string_view PackedText(std::string_view packed, size_t index)
{
    for (size_t i = 0; !packed.empty(); ++i)
    {
        size_t length = 0;
        int shift = 0;
        size_t pos = 0;
        for (; pos < packed.size(); ++pos)
        {
            const auto byte = static_cast<unsigned char>(packed[pos]);
            length |= static_cast<size_t>(byte & 0x7f) << shift;
            shift += 7;
            if ((byte & 0x80) == 0)
                break;
        }
        packed.remove_prefix(std::min(pos + 1, packed.size()));
        const std::string_view text = packed.substr(0, length);
        if (i == index)
            return text;
        packed.remove_prefix(text.size());
    }
    return {};
}
} // namespace

CCacheEntry::CCacheEntry()
{
    m_infoDate.m_status = COleDateTime::invalid;
    m_changeTime.m_status = COleDateTime::invalid;
}

CCacheEntry::~CCacheEntry() = default;

CRefStringMap* CCacheEntry::CreateNode() const
{
    return new CCacheEntry();
}

void CCacheEntry::Take(std::string_view key, const CLinkItem& item)
{
    m_type = 0;
    m_sizeKnown = 0;
    m_size = 0;
    item.GetInt(LI_RESOURCE_TYPE, m_type);
    item.GetInt(LI_SIZE_KNOWN, m_sizeKnown);
    item.GetInt64(LI_SIZE, m_size);
    std::string packed;
    AppendPacked(packed, key);
    std::string text;
    for (int id : kEntryTextIds)
    {
        item.GetString(id, text);
        AppendPacked(packed, text);
        if (id == LI_INFO_DATE && (text.empty() || !m_infoDate.ParseDateTime(text)))
            m_infoDate.m_status = COleDateTime::invalid;
    }
    packed.shrink_to_fit();
    m_packed = std::move(packed);
}

void CCacheEntry::FillItem(CLinkItem& item) const
{
    const std::string key(GetKey());
    if (!key.empty())
        static_cast<void>(item.SetUrl(key.c_str(), true)); // a key always parses: it was composed from a URL
    FillResourceInfo(item);
}

void CCacheEntry::FillResourceInfo(CLinkItem& item) const
{
    item.SetInt(LI_RESOURCE_TYPE, m_type);
    item.SetInt(LI_SIZE_KNOWN, m_sizeKnown);
    item.SetInt64(LI_SIZE, m_size);
    for (int id : kEntryTextIds)
        item.SetString(id, std::string(GetText(id)).c_str());
}

std::string_view CCacheEntry::GetKey() const
{
    return PackedText(m_packed, 0);
}

std::string_view CCacheEntry::GetText(int id) const
{
    for (size_t i = 0; i < std::size(kEntryTextIds); ++i)
    {
        if (kEntryTextIds[i] == id)
            return PackedText(m_packed, i + 1);
    }
    return {};
}

bool CCacheEntry::IsValid() const
{
    return m_type >= 1 && m_type < kResourceTypeCount;
}

bool CCacheEntry::IsFresh() const
{
    return IsValid() && !CLinkItem::IsStaleDate(m_infoDate);
}
