#include "checker/UrlRecordIndex.h"

#include "checker/UrlRecord.h"

#include <algorithm>
#include <functional>

namespace
{
// Records per block: a small task pays for one block, a large one keeps a
// short list of them.
constexpr uint32_t kBlockRecords = 256;
// The table grows before three slots in four are used: linear probing stays
// short, and a slot is only eight bytes.
constexpr size_t kFirstSlots = 64;
} // namespace

CUrlRecordIndex::CUrlRecordIndex() : m_slots(kFirstSlots) {}

CUrlRecordIndex::~CUrlRecordIndex() = default;

size_t CUrlRecordIndex::Hash(std::string_view key)
{
    return std::hash<std::string_view>()(key);
}

CUrlRecord& CUrlRecordIndex::RecordAt(uint32_t number) const
{
    return m_blocks[number / kBlockRecords][number % kBlockRecords];
}

size_t CUrlRecordIndex::SlotOf(std::string_view key, size_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    const auto shortHash = static_cast<uint32_t>(hash);
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        const CSlot& at = m_slots[slot];
        if (at.m_record == 0 || (at.m_hash == shortHash && RecordAt(at.m_record - 1).m_key == key))
            return slot;
    }
}

CUrlRecord* CUrlRecordIndex::FindOrAdd(std::string_view key)
{
    return FindOrAdd(key, nullptr);
}

CUrlRecord* CUrlRecordIndex::FindOrAddShared(const CSharedText& key)
{
    return FindOrAdd(key.view(), &key);
}

CUrlRecord* CUrlRecordIndex::FindOrAdd(std::string_view key, const CSharedText* text)
{
    const size_t hash = Hash(key);
    const size_t slot = SlotOf(key, hash);
    if (m_slots[slot].m_record != 0)
        return &RecordAt(m_slots[slot].m_record - 1);
    return Add(slot, hash, text != nullptr ? *text : CSharedText(key));
}

CUrlRecord* CUrlRecordIndex::Find(std::string_view key) const
{
    const CSlot& slot = m_slots[SlotOf(key, Hash(key))];
    return slot.m_record == 0 ? nullptr : &RecordAt(slot.m_record - 1);
}

CUrlRecord* CUrlRecordIndex::Add(size_t slot, size_t hash, const CSharedText& key)
{
    const auto number = static_cast<uint32_t>(m_count);
    if (number % kBlockRecords == 0)
        m_blocks.push_back(std::make_unique<CUrlRecord[]>(kBlockRecords));
    CUrlRecord& record = RecordAt(number);
    record.m_key = key;
    m_slots[slot] = {static_cast<uint32_t>(hash), number + 1};
    ++m_count;
    if (m_count * 4 >= m_slots.size() * 3)
        Grow();
    return &record;
}

void CUrlRecordIndex::Grow()
{
    std::vector<CSlot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const CSlot& at : old)
    {
        if (at.m_record == 0)
            continue;
        // The table never has 2^32 slots, so the short hash kept gives the
        // place the full one would.
        size_t slot = at.m_hash & mask;
        while (m_slots[slot].m_record != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = at;
    }
}

void CUrlRecordIndex::Clear()
{
    // Swapped out first: a record's teardown never sees a half-emptied
    // index. Swapping also hands the memory back, as clear() would not.
    std::vector<std::unique_ptr<CUrlRecord[]>> blocks;
    blocks.swap(m_blocks);
    std::vector<CSlot>(kFirstSlots).swap(m_slots);
    std::vector<int>().swap(m_nextRepeat);
    m_count = 0;
}

void CUrlRecordIndex::AddRepeat(CUrlRecord& record, int firstId, int linkId)
{
    const int tail = record.m_lastRepeatId != 0 ? record.m_lastRepeatId : firstId;
    const auto needed = static_cast<size_t>(std::max(tail, linkId)) + 1;
    if (m_nextRepeat.size() < needed)
        m_nextRepeat.resize(needed);
    m_nextRepeat[static_cast<size_t>(tail)] = linkId;
    record.m_lastRepeatId = linkId;
}

int CUrlRecordIndex::NextRepeat(int linkId) const
{
    const auto at = static_cast<size_t>(linkId);
    return at < m_nextRepeat.size() ? m_nextRepeat[at] : 0;
}
