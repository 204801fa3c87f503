#include "foundation/text/SharedText.h"

#include <functional>
#include <new>
#include <stdexcept>
#include <ostream>
#include <mutex>
#include <vector>

// The entry and its text (NUL-ended) in one allocation. A large crawl keeps
// a hundred thousand texts and more, most of them a few dozen bytes long: the
// entry's own fields take 16 bytes.
struct CSharedText::CEntry
{
    CEntry(size_t size, size_t hash) : m_size(static_cast<uint32_t>(size)), m_hash(hash) {}

    char* Text() { return reinterpret_cast<char*>(this + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
    std::string_view View() const { return {Text(), m_size}; }

    static CEntry* Make(std::string_view text, size_t hash)
    {
        if (text.size() > UINT32_MAX)
            throw std::length_error("shared text too long");
        void* memory = ::operator new(sizeof(CEntry) + text.size() + 1);
        CEntry* entry = new (memory) CEntry(text.size(), hash);
        text.copy(entry->Text(), text.size());
        entry->Text()[text.size()] = '\0';
        return entry;
    }
    static void Free(CEntry* entry)
    {
        entry->~CEntry();
        ::operator delete(entry);
    }

    std::atomic<uint32_t> m_refs{1};
    uint32_t m_size;
    size_t m_hash;
};

namespace
{
using CEntry = CSharedText::CEntry;

size_t HashOf(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

// One shard's texts: open addressing over a power-of-two table of entry
// pointers with linear probing. A slot is the pointer alone: the table is
// kept at most half full, so a lookup meets few other entries before its
// own or an empty slot, and a slot that also held the hash doubled the
// table's share of the pool. std::unordered_set went through a node, a
// modulo and the entry per step, and in a 10,000-page crawl its lookups
// were half of the parse threads' time.
class CShardTable
{
public:
    CEntry* Find(std::string_view text, size_t hash) const
    {
        if (m_slots.empty())
            return nullptr;
        for (size_t i = hash & Mask();; i = (i + 1) & Mask())
        {
            CEntry* slot = m_slots[i];
            if (slot == nullptr)
                return nullptr;
            if (slot != Tombstone() && slot->m_hash == hash && slot->View() == text)
                return slot;
        }
    }

    void Insert(CEntry* entry)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            Rebuild();
        Place(entry);
        ++m_used;
        ++m_size;
    }

    // Takes the entry out when this table holds it.
    void Remove(const CEntry* entry)
    {
        if (m_slots.empty())
            return;
        for (size_t i = entry->m_hash & Mask();; i = (i + 1) & Mask())
        {
            CEntry*& slot = m_slots[i];
            if (slot == nullptr)
                return;
            if (slot == entry)
            {
                slot = Tombstone(); // still counted in m_used until a rebuild
                --m_size;
                return;
            }
        }
    }

    size_t Size() const { return m_size; }

private:
    static CEntry* Tombstone() { return reinterpret_cast<CEntry*>(alignof(CEntry)); }
    size_t Mask() const { return m_slots.size() - 1; }

    void Place(CEntry* entry)
    {
        size_t i = entry->m_hash & Mask();
        while (m_slots[i] != nullptr && m_slots[i] != Tombstone())
            i = (i + 1) & Mask();
        m_slots[i] = entry;
    }

    // Drops the tombstones, growing when the live entries need it.
    void Rebuild()
    {
        size_t capacity = 16;
        while (capacity < (m_size + 1) * 4)
            capacity *= 2;
        std::vector<CEntry*> old(capacity, nullptr);
        old.swap(m_slots);
        for (CEntry* slot : old)
        {
            if (slot != nullptr && slot != Tombstone())
                Place(slot);
        }
        m_used = m_size;
    }

    std::vector<CEntry*> m_slots;
    size_t m_used = 0; // live entries and tombstones
    size_t m_size = 0; // live entries
};

// Engine and parse threads intern at once; shards keep them off one lock.
constexpr size_t kShards = 64;

struct CShard
{
    std::mutex m_lock;
    CShardTable m_entries;
};

CShard* Shards()
{
    // Never destroyed: holders in static objects may release after main.
    static CShard* shards = new CShard[kShards];
    return shards;
}

CShard& ShardOf(size_t hash)
{
    // The low bits pick the slot inside a shard; the high ones the shard.
    return Shards()[(hash >> 58) % kShards];
}

} // namespace

CSharedText::CEntry* CSharedText::Intern(std::string_view text)
{
    if (text.empty())
        return nullptr;
    const size_t hash = HashOf(text);
    CShard& shard = ShardOf(hash);
    std::lock_guard<std::mutex> guard(shard.m_lock);
    if (CEntry* entry = shard.m_entries.Find(text, hash))
    {
        // A count already at 0 belongs to a holder that is on its way to
        // delete the entry; it is replaced instead of brought back.
        uint32_t refs = entry->m_refs.load(std::memory_order_relaxed);
        while (refs != 0)
        {
            if (entry->m_refs.compare_exchange_weak(refs, refs + 1, std::memory_order_relaxed))
                return entry;
        }
        shard.m_entries.Remove(entry);
    }
    CEntry* entry = CEntry::Make(text, hash);
    shard.m_entries.Insert(entry);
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
        // Intern may have taken it out already for a fresh entry of the
        // same text.
        shard.m_entries.Remove(entry);
    }
    CEntry::Free(entry);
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

std::string_view CSharedText::view() const
{
    return m_entry != nullptr ? m_entry->View() : std::string_view();
}

const char* CSharedText::c_str() const
{
    return m_entry != nullptr ? m_entry->Text() : "";
}

std::string operator+(const CSharedText& a, std::string_view b)
{
    std::string sum(a.view());
    sum += b;
    return sum;
}

std::string operator+(std::string_view a, const CSharedText& b)
{
    std::string sum(a);
    sum += b.view();
    return sum;
}

std::ostream& operator<<(std::ostream& out, const CSharedText& text)
{
    return out << text.view();
}

size_t CSharedText::PoolSize()
{
    size_t count = 0;
    for (size_t i = 0; i < kShards; ++i)
    {
        std::lock_guard<std::mutex> guard(Shards()[i].m_lock);
        count += Shards()[i].m_entries.Size();
    }
    return count;
}
