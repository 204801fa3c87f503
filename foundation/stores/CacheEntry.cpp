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

// The index-th text packed (the key is 0). The block holds the key and
// every text of kEntryTextIds, so it needs no length of its own: index is
// always one of them. Empty for an entry that never took anything.
std::string_view PackedText(const char* packed, size_t index)
{
    if (packed == nullptr)
        return {};
    for (size_t i = 0;; ++i)
    {
        size_t length = 0;
        int shift = 0;
        for (;; ++packed)
        {
            const auto byte = static_cast<unsigned char>(*packed);
            length |= static_cast<size_t>(byte & 0x7f) << shift;
            shift += 7;
            if ((byte & 0x80) == 0)
                break;
        }
        ++packed;
        if (i == index)
            return {packed, length};
        packed += length;
    }
}
} // namespace

CCacheEntry::CCacheEntry() = default;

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
    COleDateTime infoDate = GetInfoDate();
    for (int id : kEntryTextIds)
    {
        item.GetString(id, text);
        AppendPacked(packed, text);
        if (id == LI_INFO_DATE && (text.empty() || !infoDate.ParseDateTime(text)))
            infoDate.m_status = COleDateTime::invalid;
    }
    m_infoDate = infoDate.m_dt;
    m_infoDateStatus = static_cast<uint8_t>(infoDate.m_status);
    m_packed = std::make_unique_for_overwrite<char[]>(packed.size());
    packed.copy(m_packed.get(), packed.size());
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
    return PackedText(m_packed.get(), 0);
}

std::string_view CCacheEntry::GetText(int id) const
{
    for (size_t i = 0; i < std::size(kEntryTextIds); ++i)
    {
        if (kEntryTextIds[i] == id)
            return PackedText(m_packed.get(), i + 1);
    }
    return {};
}

bool CCacheEntry::IsValid() const
{
    return m_type >= 1 && m_type < kResourceTypeCount;
}

bool CCacheEntry::IsFresh() const
{
    return IsValid() && !CLinkItem::IsStaleDate(GetInfoDate());
}
