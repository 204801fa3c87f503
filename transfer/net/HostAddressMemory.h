#pragma once
// CHostAddressMemory: for each host name, the address that answered its
// last connection. A name whose first address never answers costs a new
// connection the short wait before the next address is tried beside it;
// remembered, later connections try the address that answered first and
// pay nothing. One is built for a run (the transfer manager's) and handed
// down to the connections; it is safe to use from any thread.

#include "transfer/net/HostAddress.h"

#include <mutex>
#include <string>
#include <unordered_map>

class CHostAddressMemory
{
public:
    // The addresses in the order to try them: the one that answered the
    // name last first (when it is among them), the others in their order.
    HostAddresses Order(const std::string& name, HostAddresses addresses) const;
    // The address a connection to the name reached.
    void Remember(const std::string& name, const CIpAddress& address);

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, CIpAddress> m_answered;
};
