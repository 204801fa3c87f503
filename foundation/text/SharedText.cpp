#include "foundation/text/SharedText.h"

#include <functional>
#include <ostream>
#include <mutex>
#include <unordered_set>

struct CSharedText::CEntry
{
    CEntry(std::string_view text, size_t hash) : m_hash(hash), m_text(text) {}

    std::atomic<uint32_t> m_refs{1};
    size_t m_hash;
    std::string m_text;
};

namespace
{
using CEntry = CSharedText::CEntry;

struct CEntryHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    size_t operator()(const CEntry* entry) const { return entry->m_hash; }
};

struct CEntryEqual
{
    using is_transparent = void;
    static std::string_view Text(std::string_view text) { return text; }
    static std::string_view Text(const CEntry* entry) { return entry->m_text; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        return Text(a) == Text(b);
    }
};

// Engine and parse threads intern at once; shards keep them off one lock.
constexpr size_t kShards = 64;

struct CShard
{
    std::mutex m_lock;
    std::unordered_set<CEntry*, CEntryHash, CEntryEqual> m_entries;
};

CShard* Shards()
{
    // Never destroyed: holders in static objects may release after main.
    static CShard* shards = new CShard[kShards];
    return shards;
}

CShard& ShardOf(size_t hash)
{
    // The low bits pick the bucket inside a shard; the high ones the shard.
    return Shards()[(hash >> 48) % kShards];
}

const std::string& EmptyString()
{
    static const std::string* empty = new std::string;
    return *empty;
}
} // namespace

CSharedText::CEntry* CSharedText::Intern(std::string_view text)
{
    if (text.empty())
        return nullptr;
    const size_t hash = CEntryHash{}(text);
    CShard& shard = ShardOf(hash);
    std::lock_guard<std::mutex> guard(shard.m_lock);
    const auto found = shard.m_entries.find(text);
    if (found != shard.m_entries.end())
    {
        CEntry* entry = *found;
        // A count already at 0 belongs to a holder that is on its way to
        // delete the entry; it is replaced instead of brought back.
        uint32_t refs = entry->m_refs.load(std::memory_order_relaxed);
        while (refs != 0)
        {
            if (entry->m_refs.compare_exchange_weak(refs, refs + 1, std::memory_order_relaxed))
                return entry;
        }
        shard.m_entries.erase(found);
    }
    CEntry* entry = new CEntry(text, hash);
    shard.m_entries.insert(entry);
    return entry;
}

void CSharedText::AddRef(CEntry* entry)
{
    if (entry != nullptr)
        entry->m_refs.fetch_add(1, std::memory_order_relaxed);
}

void CSharedText::Release(CEntry* entry)
{
    if (entry == nullptr || entry->m_refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    CShard& shard = ShardOf(entry->m_hash);
    {
        std::lock_guard<std::mutex> guard(shard.m_lock);
        // Intern may have put a fresh entry of the same text in its place.
        const auto found = shard.m_entries.find(std::string_view(entry->m_text));
        if (found != shard.m_entries.end() && *found == entry)
            shard.m_entries.erase(found);
    }
    delete entry;
}

CSharedText& CSharedText::operator=(const CSharedText& other)
{
    if (m_entry != other.m_entry)
    {
        AddRef(other.m_entry);
        Release(m_entry);
        m_entry = other.m_entry;
    }
    return *this;
}

CSharedText& CSharedText::operator=(CSharedText&& other) noexcept
{
    if (this != &other)
    {
        Release(m_entry);
        m_entry = other.m_entry;
        other.m_entry = nullptr;
    }
    return *this;
}

const std::string& CSharedText::str() const
{
    return m_entry != nullptr ? m_entry->m_text : EmptyString();
}

std::string operator+(const CSharedText& a, std::string_view b)
{
    std::string sum = a.str();
    sum += b;
    return sum;
}

std::string operator+(std::string_view a, const CSharedText& b)
{
    std::string sum(a);
    sum += b.str();
    return sum;
}

std::ostream& operator<<(std::ostream& out, const CSharedText& text)
{
    return out << text.str();
}

size_t CSharedText::PoolSize()
{
    size_t count = 0;
    for (size_t i = 0; i < kShards; ++i)
    {
        std::lock_guard<std::mutex> guard(Shards()[i].m_lock);
        count += Shards()[i].m_entries.size();
    }
    return count;
}
