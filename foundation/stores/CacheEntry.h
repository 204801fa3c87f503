#pragma once
// CCacheEntry: one node of the site cache's tree, keyed by the components of
// a URL (see CSiteCache). A node holds what the server last said about its
// URL; the levels above a stored URL ("http:", the host, the folders) are
// entries too, with resource type 0 until something is stored under their
// own URL.
//
// A crawl stores one entry per URL it checks, so the facts are kept packed
// rather than as a link item: the numbers as fields, the key and the texts
// of CLinkItem::CopyResourceInfoFrom in one buffer, and the date of the
// information parsed once when it is stored. FillItem gives them back as
// the link item a visitor or a lookup sees: the URL set from the key (as a
// load from the index file sets it) and the resource information, every
// text present even when empty, as CopyResourceInfoFrom leaves it.
//
// Entries are reference-counted like every CRefStringMap node: a holder that
// took its own reference keeps its entry (and the entry's subtree) alive
// after the cache released it. An entry has no lock; it is read and changed
// only under the site cache's lock.

#include "foundation/links/LinkItem.h"
#include "foundation/stores/RefStringMap.h"
#include "platform/core/OleDateTime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CCacheEntry : public CRefStringMap
{
public:
    CCacheEntry();

    // A new empty entry, so that the levels FindOrCreate adds are entries.
    CRefStringMap* CreateNode() const override;

    // Takes key (GetSiteCacheKey of item) and the resource information of
    // item (what CopyResourceInfoFrom copies).
    void Take(std::string_view key, const CLinkItem& item);
    // Sets item's URL from the key and copies the resource information into
    // it; an entry that never took anything gives an item without a URL.
    void FillItem(CLinkItem& item) const;
    // The resource information alone.
    void FillResourceInfo(CLinkItem& item) const;
    // Resource type 0: neither found nor saved any more.
    void Invalidate() { m_type = 0; }

    // The key the entry was stored under; empty for a level never stored.
    std::string_view GetKey() const;
    int GetResourceType() const { return m_type; }
    // The entry's text of a CopyResourceInfoFrom property (empty for any
    // other id).
    std::string_view GetText(int id) const;
    int64_t GetSize() const { return m_size; }

    // The resource type is between 1 and 17: the entry holds information.
    bool IsValid() const;
    // Valid, and the information is not stale (CLinkItem::IsStaleDate).
    bool IsFresh() const;

    // What the site cache's journal of this copy's changes keeps per entry:
    // the change's generation (the cache's count of loads and saves at the
    // time) and its time.
    void MarkChanged(uint32_t generation, const COleDateTime& time)
    {
        m_changeGeneration = generation;
        m_changeTime = time.m_dt;
        m_changeTimeStatus = static_cast<uint8_t>(time.m_status);
    }
    bool ChangedIn(uint32_t generation) const { return m_changeGeneration == generation; }
    COleDateTime GetChangeTime() const { return MakeDate(m_changeTime, m_changeTimeStatus); }
    COleDateTime GetInfoDate() const { return MakeDate(m_infoDate, m_infoDateStatus); }

protected:
    ~CCacheEntry() override;

private:
    static COleDateTime MakeDate(double days, uint8_t status)
    {
        COleDateTime date;
        date.m_dt = days;
        date.m_status = static_cast<COleDateTime::DateTimeStatus>(status);
        return date;
    }

    // A crawl stores an entry for every URL it checks, so the fields are
    // laid out without padding: the dates as their day counts with their
    // statuses apart, the texts in one block of their own.
    int64_t m_size = 0;
    // LI_INFO_DATE parsed (invalid when it is not a date).
    double m_infoDate = 0;
    double m_changeTime = 0;
    // The key, then each text of kEntryTextIds, each as its length (a
    // varint) and its bytes; null before the first Take.
    std::unique_ptr<char[]> m_packed;
    int32_t m_type = 0;
    int32_t m_sizeKnown = 0;
    // 0: never changed by this copy (the cache counts generations from 1).
    uint32_t m_changeGeneration = 0;
    uint8_t m_infoDateStatus = COleDateTime::invalid;
    uint8_t m_changeTimeStatus = COleDateTime::invalid;
};
