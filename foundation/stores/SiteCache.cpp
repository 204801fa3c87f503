#include "foundation/stores/SiteCache.h"

#include "foundation/files/RawFile.h"
#include "foundation/links/UrlParts.h"
#include "foundation/text/AttributeFormat.h"
#include "foundation/text/AttributeList.h"
#include "foundation/stores/DataFolderFile.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/FileUpdateLock.h"
#include "platform/core/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

std::string GetSiteCacheKey(const CLinkItem& item)
{
    CUrlParts parts = item.GetUrlParts();
    // The key is written to the index file, which must never hold a password.
    parts.m_password.clear();
    return ComposeUrlFromParts(parts, item.GetUrl(), true);
}

namespace
{
// When what an item says was learned (invalid when it does not say).
COleDateTime InfoDateOf(const CLinkItem& item)
{
    COleDateTime date;
    std::string text;
    if (!item.GetString(LI_INFO_DATE, text) || !date.ParseDateTime(text))
        date.m_status = COleDateTime::invalid;
    return date;
}
} // namespace

CSiteCache::CSiteCache() = default;

CSiteCache::~CSiteCache()
{
    Clear();
}

CCacheEntry* CSiteCache::FindEntryLocked(const std::string& key) const
{
    // An empty key would name the root itself, which is no URL's entry.
    if (!m_root || key.empty())
        return nullptr;
    // Every node of the tree was made by the root's CreateNode.
    return static_cast<CCacheEntry*>(m_root->Find(key));
}

bool CSiteCache::Lookup(CLinkItem& item)
{
    if (item.Has(LI_POST_DATA))
        return false;
    const std::string key = GetSiteCacheKey(item);
    CScopedLock lock(m_lock);
    const CCacheEntry* entry = FindEntryLocked(key);
    if (!entry || !entry->IsFresh())
        return false;
    CLinkItem cached;
    entry->FillResourceInfo(cached);
    item.CopyResourceInfoFrom(cached);
    return true;
}

void CSiteCache::Store(const CLinkItem& item)
{
    if (item.Has(LI_POST_DATA))
        return;
    const std::string key = GetSiteCacheKey(item);
    if (key.empty())
        return;
    CScopedLock lock(m_lock);
    CCacheEntry* entry = StoreLocked(key, item);
    MarkChangedLocked(*entry, entry->GetInfoDate());
}

CCacheEntry* CSiteCache::StoreLocked(const std::string& key, const CLinkItem& item)
{
    if (!m_root)
        m_root = CRefPtr<CCacheEntry>::Adopt(new CCacheEntry());
    auto* entry = static_cast<CCacheEntry*>(m_root->FindOrCreate(key));
    entry->Take(key, item);
    return entry;
}

void CSiteCache::MarkChangedLocked(CCacheEntry& entry, const COleDateTime& time)
{
    entry.MarkChanged(m_generation, time);
    m_changed = true;
}

bool CSiteCache::FileWinsLocked(const std::string& key, const COleDateTime& fileTime) const
{
    // An entry another key of the same node was stored under keeps that
    // key's mark, not this one's.
    const CCacheEntry* entry = FindEntryLocked(key);
    if (!entry || !entry->ChangedIn(m_generation) || entry->GetKey() != key)
        return true;
    const COleDateTime change = entry->GetChangeTime();
    return fileTime.IsValid() && change.IsValid() && change < fileTime;
}

void CSiteCache::ForgetChangesLocked()
{
    ++m_generation;
    m_changed = false;
}

void CSiteCache::Invalidate(const CLinkItem& item)
{
    const std::string key = GetSiteCacheKey(item);
    CScopedLock lock(m_lock);
    if (CCacheEntry* entry = FindEntryLocked(key))
    {
        entry->Invalidate();
        MarkChangedLocked(*entry, COleDateTime::GetCurrentTime());
    }
}

void CSiteCache::Clear()
{
    CScopedLock lock(m_lock);
    m_root.Reset();
}

void CSiteCache::Enumerate(const Visitor& visitor)
{
    if (!visitor)
        return;
    CScopedLock lock(m_lock);
    ForEachFreshEntryLocked(
        [&visitor](const CCacheEntry& entry)
        {
            CLinkItem item;
            entry.FillItem(item);
            visitor(item);
        });
}

void CSiteCache::ForEachFreshEntryLocked(const std::function<void(const CCacheEntry&)>& visit)
{
    if (!m_root)
        return;
    // A visitor that clears the cache must not free the nodes still to be
    // walked: the walk holds the tree through its own reference.
    const CRefPtr<CCacheEntry> root = m_root;
    // An explicit stack: a URL with very many segments makes a deep tree.
    std::vector<const CRefStringMap*> pending{root.Get()};
    while (!pending.empty())
    {
        const auto* entry = static_cast<const CCacheEntry*>(pending.back());
        pending.pop_back();
        if (entry->IsFresh())
            visit(*entry);
        if (const CRefStringMap::ChildMap* children = entry->GetChildren())
        {
            // Pushed in reverse, so the children come off in name order.
            for (auto it = children->rbegin(); it != children->rend(); ++it)
                pending.push_back(it->second);
        }
    }
}

namespace
{

// The index line of a cached entry, "\r\n" included; false when the entry
// cannot be written faithfully.
bool FormatIndexLine(const CCacheEntry& entry, std::string& line)
{
    line.clear();
    const std::string_view key = entry.GetKey();
    if (key.empty())
        return false;
    if (!AppendAttributeText(line, "URL", key) ||
        !AppendAttributeText(line, "Added", entry.GetText(LI_INFO_DATE)) ||
        !AppendAttributeText(line, "Size", Format("%I64d", static_cast<long long>(entry.GetSize()))) ||
        !AppendAttributeText(line, "Time", entry.GetText(LI_TIME)) ||
        !AppendAttributeText(line, "Type", GetResourceTypeName(entry.GetResourceType())))
        return false;

    // An entry holds every text of its resource information, empty or not
    // (CLinkItem::CopyResourceInfoFrom sets them all), so each is written.
    struct OptionalAttribute
    {
        const char* name;
        int id;
    };
    static constexpr OptionalAttribute kOptional[] = {
        {"E-Tag", LI_ETAG},
        {"Content-Type", LI_CONTENT_TYPE},
        {"Content-Location", LI_CONTENT_LOCATION},
        {"RedirPath", LI_REDIRECT_PATH},
        {"Redir", LI_REDIRECT_URL},
    };
    for (const OptionalAttribute& attribute : kOptional)
    {
        if (!AppendAttributeText(line, attribute.name, entry.GetText(attribute.id)))
            return false;
    }
    line += "\r\n";
    return line.size() <= CSiteCache::kMaxIndexLineLength;
}

// A size as _atoi64 reads it (leading blanks, a sign, the digits up to the
// first other character; no digits is 0), except that a negative value and
// one beyond 64 bits are the unknown size -1.
int64_t ParseIndexSize(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t value = 0;
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        return -1;
    if (result.ec != std::errc())
        return 0;
    return value < 0 ? -1 : value;
}

// Collects the names and values of one line in turn.
class CPairVisitor : public CAbstractVisitor
{
public:
    bool Add(std::string_view text) override
    {
        m_texts.emplace_back(text);
        return true;
    }
    std::vector<std::string> m_texts;
};

// Fills item from one index line. False when the line names no URL that
// parses or no resource type from 1 to 17: such an entry could never be
// found or saved.
bool ParseIndexLine(std::string_view line, CLinkItem& item)
{
    CPairVisitor names;
    CPairVisitor values;
    ParseAttributeListEx(line, &names, &values, nullptr);
    static constexpr struct
    {
        const char* name;
        int id;
    } kTextAttributes[] = {
        {"Redir", LI_REDIRECT_URL},
        {"RedirPath", LI_REDIRECT_PATH},
        {"time", LI_TIME},
        {"content-type", LI_CONTENT_TYPE},
        {"added", LI_INFO_DATE},
        {"E-Tag", LI_ETAG},
        {"content-location", LI_CONTENT_LOCATION},
    };
    bool urlParsed = false;
    const size_t count = std::min(names.m_texts.size(), values.m_texts.size());
    for (size_t i = 0; i < count; ++i)
    {
        const std::string& name = names.m_texts[i];
        const std::string& value = values.m_texts[i];
        if (EqualsNoCase(name, "url"))
        {
            urlParsed = item.SetUrl(value.c_str(), true);
            continue;
        }
        if (EqualsNoCase(name, "size"))
        {
            item.SetInt64(LI_SIZE, ParseIndexSize(value));
            continue;
        }
        if (EqualsNoCase(name, "type"))
        {
            item.SetInt(LI_RESOURCE_TYPE, GetResourceTypeByName(value));
            continue;
        }
        for (const auto& attribute : kTextAttributes)
        {
            if (EqualsNoCase(name, attribute.name))
            {
                item.SetString(attribute.id, value.c_str());
                break;
            }
        }
    }
    int type = 0;
    item.GetInt(LI_RESOURCE_TYPE, type);
    return urlParsed && type >= 1 && type < kResourceTypeCount;
}

// Hands out the lines of a file without their line ends (LF or CR LF). A line
// longer than the limit is skipped whole, so a damaged file without line
// breaks cannot make the reader hold all of it.
class CIndexLineReader
{
public:
    CIndexLineReader(CRawFile& file, size_t maxLength) : m_file(file), m_maxLength(maxLength) {}

    // False at the end of the file or on a read error.
    bool Next(std::string& line)
    {
        for (;;)
        {
            bool tooLong = false;
            if (!ReadOne(line, tooLong))
                return false;
            if (tooLong)
                continue;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return true;
        }
    }

private:
    // The next line, LF dropped; tooLong when it was dropped whole.
    bool ReadOne(std::string& line, bool& tooLong)
    {
        line.clear();
        bool any = false;
        for (;;)
        {
            if (m_pos == m_chunk.size() && !Fill())
                return any;
            any = true;
            const size_t lf = m_chunk.find('\n', m_pos);
            const size_t end = lf == std::string::npos ? m_chunk.size() : lf;
            const size_t length = end - m_pos;
            if (!tooLong && line.size() + length <= m_maxLength)
                line.append(m_chunk, m_pos, length);
            else
            {
                tooLong = true;
                line.clear();
            }
            m_pos = lf == std::string::npos ? end : end + 1;
            if (lf != std::string::npos)
                return true;
        }
    }

    bool Fill()
    {
        m_chunk.resize(kChunkSize);
        const int32_t got = m_file.Read(m_chunk.data(), static_cast<int32_t>(kChunkSize));
        m_chunk.resize(got > 0 ? static_cast<size_t>(got) : 0);
        m_pos = 0;
        return got > 0;
    }

    static constexpr size_t kChunkSize = 0x10000;
    CRawFile& m_file;
    size_t m_maxLength;
    std::string m_chunk;
    size_t m_pos = 0;
};

} // namespace

bool CSiteCache::LoadFile(const std::string& path)
{
    {
        CScopedLock lock(m_lock);
        m_filePath = path;
    }
    CRawFile file;
    if (!file.Open(path, kOpenReadOnly | kOpenBinary))
        return false;
    CScopedLock lock(m_lock);
    Clear();
    CIndexLineReader reader(file, kMaxIndexLineLength);
    std::string line;
    while (reader.Next(line))
    {
        CLinkItem item;
        const std::string key = ParseIndexLine(line, item) ? GetSiteCacheKey(item) : std::string();
        if (!key.empty() && !item.Has(LI_POST_DATA))
            StoreLocked(key, item);
    }
    ForgetChangesLocked();
    return true;
}

bool CSiteCache::SaveFile(const std::string& path)
{
    CScopedLock lock(m_lock);
    if (path == m_filePath && !m_changed)
        return true; // nothing learned here to write over another copy's
    // Another running copy may have saved since this one loaded: what it
    // learned stays, unless this copy learned of that URL later.
    const CFileUpdateLock fileLock(GetStoreLockPath(path));
    CSiteCache file;
    if (file.LoadFile(path))
    {
        file.Enumerate(
            [this](const CLinkItem& item)
            {
                const std::string key = GetSiteCacheKey(item);
                if (FileWinsLocked(key, InfoDateOf(item)))
                    StoreLocked(key, item);
            });
    }
    std::string text;
    std::string line;
    ForEachFreshEntryLocked(
        [&text, &line](const CCacheEntry& entry)
        {
            if (FormatIndexLine(entry, line))
                text += line;
        });
    if (!WriteFileAtomic(path, text, 0600))
        return false;
    ForgetChangesLocked();
    m_filePath = path;
    return true;
}
