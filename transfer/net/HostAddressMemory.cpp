#include "transfer/net/HostAddressMemory.h"

#include <algorithm>

namespace
{
// Names kept before the memory starts over: a crawl of the open web meets
// tens of thousands of hosts, and forgetting costs a host one short wait.
constexpr size_t kMaxNames = 16384;
} // namespace

HostAddresses CHostAddressMemory::Order(const std::string& name, HostAddresses addresses) const
{
    CIpAddress answered;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_answered.find(name);
        if (found == m_answered.end())
            return addresses;
        answered = found->second;
    }
    const auto at = std::find(addresses.begin(), addresses.end(), answered);
    if (at != addresses.end())
        std::rotate(addresses.begin(), at, at + 1);
    return addresses;
}

void CHostAddressMemory::Remember(const std::string& name, const CIpAddress& address)
{
    if (name.empty() || !address.IsValid())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_answered.size() >= kMaxNames && m_answered.find(name) == m_answered.end())
        m_answered.clear();
    m_answered[name] = address;
}
