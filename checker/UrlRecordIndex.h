#pragma once
// CUrlRecordIndex: the engine's URL records by their exact key (the URL, and
// for a remote POST link "/" and the POST description as well). "http://h/a"
// and "http://h/a/" are two records, and so are "a/b" and "a\\b": nothing in
// a key is folded or split.
//
// The index makes and owns the records: they live in blocks that never move
// (nodes point to them) until Clear. A crawl looks a record up for every
// link it finds, so the look-up is an open-addressing table of record
// numbers with each key's hash kept beside; the key text is the record's
// own, no second copy.
//
// It also keeps each record's repetitions, the nodes after its first, in the
// order they joined: a chain through link ids that starts at the first
// node's id, so no record grows a list of its own.
//
// No lock: the engine uses it under its own.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class CSharedText;
class CUrlRecord;

class CUrlRecordIndex
{
public:
    CUrlRecordIndex();
    ~CUrlRecordIndex();
    CUrlRecordIndex(const CUrlRecordIndex&) = delete;
    CUrlRecordIndex& operator=(const CUrlRecordIndex&) = delete;

    // The record of key, made when missing. Never null.
    CUrlRecord* FindOrAdd(std::string_view key);
    // The same for a key the caller holds as a shared text (a node's plain
    // URL): a new record keeps that text rather than a copy.
    CUrlRecord* FindOrAddShared(const CSharedText& key);
    // The record of key, or null.
    CUrlRecord* Find(std::string_view key) const;
    size_t GetCount() const { return m_count; }
    // Deletes every record and forgets the repetitions.
    void Clear();

    // Joins the node linkId to record as its latest repetition; firstId is
    // the link id of the record's first node.
    void AddRepeat(CUrlRecord& record, int firstId, int linkId);
    // The link id of the repetition after linkId (after the first node when
    // linkId is the first node's); 0 at the end.
    int NextRepeat(int linkId) const;

private:
    struct CSlot
    {
        uint32_t m_hash = 0;
        uint32_t m_record = 0; // record number + 1; 0 for an empty slot
    };

    // text: key as a shared text, or null to make one when the record is.
    CUrlRecord* FindOrAdd(std::string_view key, const CSharedText* text);
    static size_t Hash(std::string_view key);
    CUrlRecord& RecordAt(uint32_t number) const;
    // The slot that holds key, or the empty slot where it belongs.
    size_t SlotOf(std::string_view key, size_t hash) const;
    CUrlRecord* Add(size_t slot, size_t hash, const CSharedText& key);
    void Grow();

    std::vector<CSlot> m_slots; // a power of two long
    std::vector<std::unique_ptr<CUrlRecord[]>> m_blocks;
    size_t m_count = 0;
    // The next repetition of each link id, 0 at a chain's end.
    std::vector<int> m_nextRepeat;
};
