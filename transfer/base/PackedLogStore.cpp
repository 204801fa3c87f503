#include "transfer/base/PackedLogStore.h"

#include <algorithm>
#include <cstring>
#include <limits>

bool CPackedLogStore::Keep(int id, const CPackedLog& form)
{
    constexpr size_t kMax = std::numeric_limits<uint32_t>::max() - sizeof(CHeader);
    if (form.m_textLength > kMax || form.m_bytes.size() > kMax)
        return false;
    Remove(id);
    CHeader header;
    header.m_byteCount = static_cast<uint32_t>(form.m_bytes.size());
    header.m_textLength = static_cast<uint32_t>(form.m_textLength);
    header.m_lineCount = form.m_lineCount;
    header.m_droppedCount = form.m_droppedCount;
    header.m_changeCount = form.m_changeCount;
    CEntry entry;
    entry.m_block = BlockFor(sizeof header + header.m_byteCount);
    CBlock& block = m_blocks[entry.m_block - 1];
    entry.m_offset = block.m_used;
    char* at = block.m_bytes.get() + block.m_used;
    std::memcpy(at, &header, sizeof header);
    if (header.m_byteCount != 0)
        std::memcpy(at + sizeof header, form.m_bytes.data(), header.m_byteCount);
    block.m_used += static_cast<uint32_t>(sizeof header + header.m_byteCount);
    ++block.m_entryCount;
    m_entries.Insert(id, entry);
    return true;
}

bool CPackedLogStore::Find(int id, CPackedLog& form) const
{
    const CEntry* entry = m_entries.Find(id);
    if (!entry)
        return false;
    const char* at = m_blocks[entry->m_block - 1].m_bytes.get() + entry->m_offset;
    CHeader header;
    std::memcpy(&header, at, sizeof header);
    form.m_bytes = std::string_view(at + sizeof header, header.m_byteCount);
    form.m_textLength = header.m_textLength;
    form.m_lineCount = header.m_lineCount;
    form.m_droppedCount = header.m_droppedCount;
    form.m_changeCount = header.m_changeCount;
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

uint32_t CPackedLogStore::BlockFor(size_t byteCount)
{
    if (!m_blocks.empty() && m_blocks.back().m_size - m_blocks.back().m_used >= byteCount)
        return static_cast<uint32_t>(m_blocks.size());
    CBlock block;
    block.m_size = static_cast<uint32_t>(std::max<size_t>(kBlockSize, byteCount));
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
