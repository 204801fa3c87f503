#pragma once
// CPackedLogStore: the logs that nobody reads or writes, kept packed by id
// (CLogRegistry::Park). A crawl leaves one log per URL it checked, tens of
// thousands in a run, and the user opens a few of them: a log object with
// its lock and its own block for the packed text cost more than the text.
// Here a log is an entry of 12 bytes in an id table and its counts and
// bytes in a shared block of 64 KB; the log object is built again when
// someone asks for it (CLogRegistry::GetLog).
//
// A full block is given back once no entry uses it any more; a log taken
// out leaves its bytes unused in the block until then. Not thread-safe: the
// registry's lock guards it.

#include "transfer/base/IdTable.h"
#include "transfer/base/LogPacking.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPackedLogStore
{
public:
    bool Contains(int id) const { return m_entries.Contains(id); }
    // Keeps a copy of the form under id, in place of what id held. False,
    // with nothing kept, for a text longer than 32 bits can count.
    bool Keep(int id, const CPackedLog& form);
    // The form kept under id, its bytes valid until the next change of the
    // store; false when id has none.
    bool Find(int id, CPackedLog& form) const;
    // Forgets id's log; false when id has none.
    bool Remove(int id);

private:
    // Where a log lies: its counts (CHeader), then its bytes.
    struct CEntry
    {
        uint32_t m_block = 0; // the block's index + 1; 0 for an empty slot
        uint32_t m_offset = 0;

        explicit operator bool() const { return m_block != 0; }
    };
    // In the block, in front of the bytes: copied in and out, as it lies
    // unaligned.
    struct CHeader
    {
        uint32_t m_byteCount = 0;
        uint32_t m_textLength = 0;
        int32_t m_lineCount = 0;
        int32_t m_droppedCount = 0;
        uint32_t m_changeCount = 0;
    };
    struct CBlock
    {
        std::unique_ptr<char[]> m_bytes;
        uint32_t m_size = 0;
        uint32_t m_used = 0;
        // The entries whose bytes lie here.
        uint32_t m_entryCount = 0;
    };

    static constexpr uint32_t kBlockSize = 64 * 1024;

    // The block that takes the next byteCount bytes (a header and a log's
    // bytes): the last one while they fit, else a new one (of their own
    // size when they are more than a block holds). Only the last block
    // ever takes bytes.
    uint32_t BlockFor(size_t byteCount);
    // Gives back a full block when entry was the last to use it.
    void Unuse(const CEntry& entry);

    CIdTable<CEntry> m_entries;
    // Given-back blocks stay as empty places, so that the entries' indexes
    // hold; there are few blocks.
    std::vector<CBlock> m_blocks;
};
