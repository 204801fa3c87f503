#include "transfer/base/PackedLogStore.h"

#include <algorithm>
#include <cstring>
#include <limits>

bool CPackedLogStore::Keep(int id, const CPackedLog& form)
{
    constexpr size_t kMax = std::numeric_limits<uint32_t>::max();
    if (form.m_textLength > kMax || form.m_bytes.size() > kMax)
        return false;
    Remove(id);
    CEntry entry;
    entry.m_byteCount = static_cast<uint32_t>(form.m_bytes.size());
    entry.m_block = BlockFor(entry.m_byteCount);
    CBlock& block = m_blocks[entry.m_block - 1];
    entry.m_offset = block.m_used;
    if (entry.m_byteCount != 0)
        std::memcpy(block.m_bytes.get() + block.m_used, form.m_bytes.data(), entry.m_byteCount);
    block.m_used += entry.m_byteCount;
    ++block.m_entryCount;
    entry.m_textLength = static_cast<uint32_t>(form.m_textLength);
    entry.m_lineCount = form.m_lineCount;
    entry.m_droppedCount = form.m_droppedCount;
    entry.m_changeCount = form.m_changeCount;
    m_entries.Insert(id, entry);
    return true;
}

bool CPackedLogStore::Find(int id, CPackedLog& form) const
{
    const CEntry* entry = m_entries.Find(id);
    if (!entry)
        return false;
    const CBlock& block = m_blocks[entry->m_block - 1];
    form.m_bytes = std::string_view(block.m_bytes.get() + entry->m_offset, entry->m_byteCount);
    form.m_textLength = entry->m_textLength;
    form.m_lineCount = entry->m_lineCount;
    form.m_droppedCount = entry->m_droppedCount;
    form.m_changeCount = entry->m_changeCount;
    return true;
}

bool CPackedLogStore::Remove(int id)
{
    const CEntry entry = m_entries.Take(id);
    if (!entry)
        return false;
    Unuse(entry);
    return true;
}

uint32_t CPackedLogStore::BlockFor(uint32_t byteCount)
{
    if (!m_blocks.empty() && m_blocks.back().m_size - m_blocks.back().m_used >= byteCount)
        return static_cast<uint32_t>(m_blocks.size());
    CBlock block;
    block.m_size = std::max(kBlockSize, byteCount);
    block.m_bytes = std::make_unique_for_overwrite<char[]>(block.m_size);
    m_blocks.push_back(std::move(block));
    return static_cast<uint32_t>(m_blocks.size());
}

void CPackedLogStore::Unuse(const CEntry& entry)
{
    CBlock& block = m_blocks[entry.m_block - 1];
    if (--block.m_entryCount != 0)
        return;
    // The last block takes the next logs from its start again; an earlier
    // one is full and goes.
    if (entry.m_block == m_blocks.size())
        block.m_used = 0;
    else
        block = CBlock();
}
