/*
 * Keeps the latest change time per key and decides whether the file's entry beats this copy's
 * change of that key.
 */
#include "foundation/stores/ChangeJournal.h"

void CChangeJournal::Record(const std::string& key, const COleDateTime& time)
{
    // A repeated change of one key overwrites its time, so only the latest counts.
    m_changes[key] = time;
}

bool CChangeJournal::FileWins(const std::string& key, const COleDateTime& fileTime) const
{
    const auto change = m_changes.find(key);
    if (change == m_changes.end())
        return true;
    // An invalid time on either side, or equal times, lets this copy's change win.
    return fileTime.IsValid() && change->second.IsValid() && change->second < fileTime;
}
