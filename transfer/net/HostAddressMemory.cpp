#include "transfer/net/HostAddressMemory.h"

#include <algorithm>

namespace
{
// Names kept before the memory starts over: a crawl of the open web meets
// tens of thousands of hosts, and forgetting costs a host one short wait
// (or, for a refusing host with a silent address, one time-out).
constexpr size_t kMaxNames = 16384;
} // namespace

std::string CHostAddressMemory::Key(const std::string& name, int port)
{
    // A name holds no blank: the key cannot be read two ways.
    return std::to_string(port) + ' ' + name;
}

HostAddresses CHostAddressMemory::Order(const std::string& name, int port, HostAddresses addresses) const
{
    CEntry entry;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(Key(name, port));
        if (found == m_entries.end())
            return addresses;
        entry = found->second;
    }
    const auto silent = [&entry](const CIpAddress& address)
    { return std::find(entry.silent.begin(), entry.silent.end(), address) != entry.silent.end(); };
    std::stable_partition(addresses.begin(), addresses.end(), [&](const CIpAddress& a) { return !silent(a); });
    const auto at = std::find(addresses.begin(), addresses.end(), entry.answered);
    if (at != addresses.end())
        std::rotate(addresses.begin(), at, at + 1);
    return addresses;
}

bool CHostAddressMemory::IsSilent(const std::string& name, int port, const CIpAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(Key(name, port));
    return found != m_entries.end() &&
           std::find(found->second.silent.begin(), found->second.silent.end(), address) !=
               found->second.silent.end();
}

CHostAddressMemory::CEntry& CHostAddressMemory::EntryLocked(const std::string& key)
{
    if (m_entries.size() >= kMaxNames && m_entries.find(key) == m_entries.end())
        m_entries.clear();
    return m_entries[key];
}

void CHostAddressMemory::Remember(const std::string& name, int port, const CIpAddress& address)
{
    if (name.empty() || !address.IsValid())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    CEntry& entry = EntryLocked(Key(name, port));
    entry.answered = address;
    std::erase(entry.silent, address);
}

void CHostAddressMemory::RememberSilent(const std::string& name, int port, const CIpAddress& address)
{
    if (name.empty() || !address.IsValid())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    CEntry& entry = EntryLocked(Key(name, port));
    if (std::find(entry.silent.begin(), entry.silent.end(), address) == entry.silent.end())
        entry.silent.push_back(address);
}
