#pragma once
// What this running copy changed in a store since it last saved it: the key
// of every entry it set or removed, with the time of the change. Two copies
// share one file, so a save or a reload first reads the file and merges:
// an entry this copy did not change is taken from the file as it stands
// there (another copy may have set or removed it), an entry it changed is
// taken from this copy, unless the file's entry is newer (when the file
// records when its entries came). A removal is kept the same way: the key
// stays journaled while its entry is gone, so the file's older entry is not
// taken back in. After a save the file holds the copy's changes and the
// journal is emptied; a copy with an empty journal has nothing to write.
//
// Times are the store's own (cookies: the local time of arrival); the
// journal only compares them. It has no lock; the store's lock guards it.

#include "platform/core/OleDateTime.h"

#include <map>
#include <string>

class CChangeJournal
{
public:
    // Records a change of key at time. When this time or the file entry's
    // is not known, this copy's change wins.
    void Record(const std::string& key, const COleDateTime& time);
    bool Has(const std::string& key) const { return m_changes.count(key) != 0; }
    bool IsEmpty() const { return m_changes.empty(); }
    void Clear() { m_changes.clear(); }

    // Whether the file's entry of key wins over this copy's: the copy did
    // not change key, or the file's entry came after the copy's change
    // (fileTime valid and later).
    bool FileWins(const std::string& key, const COleDateTime& fileTime) const;

private:
    std::map<std::string, COleDateTime> m_changes;
};

// Merges two keyed maps as the journal rules: the file's entries that win,
// then this copy's changed entries where the file's do not win. fileTime
// gives the time of a file entry (an invalid date when the file keeps none).
template <typename Map, typename FileTime>
Map MergeWithFile(const Map& own, const Map& file, const CChangeJournal& journal, FileTime fileTime)
{
    Map merged;
    for (const auto& [key, value] : file)
    {
        if (journal.FileWins(key, fileTime(value)))
            merged.emplace(key, value);
    }
    for (const auto& [key, value] : own)
    {
        if (journal.Has(key) && !merged.count(key))
            merged.emplace(key, value);
    }
    return merged;
}
