#include "platform/core/IpAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

CIpAddress CIpAddress::FromIPv4(uint32_t networkOrder)
{
    CIpAddress address;
    address.m_family = kIPv4;
    std::memcpy(address.m_bytes.data(), &networkOrder, sizeof networkOrder);
    return address;
}

CIpAddress CIpAddress::FromIPv6(const uint8_t* bytes, uint32_t scopeId)
{
    CIpAddress address;
    address.m_family = kIPv6;
    std::memcpy(address.m_bytes.data(), bytes, address.m_bytes.size());
    address.m_scopeId = scopeId;
    return address;
}

CIpAddress CIpAddress::Loopback(Family family)
{
    if (family == kIPv6)
        return FromIPv6(in6addr_loopback.s6_addr);
    return FromIPv4(htonl(INADDR_LOOPBACK));
}

CIpAddress CIpAddress::Parse(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    // Longer than any numeric form: a name, whatever it holds.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN)
        return CIpAddress();
    const std::string copy(text);
    in_addr v4{};
    if (::inet_pton(AF_INET, copy.c_str(), &v4) == 1)
        return FromIPv4(v4.s_addr);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, copy.c_str(), &v6) == 1)
        return FromIPv6(v6.s6_addr);
    return CIpAddress();
}

uint32_t CIpAddress::GetIPv4() const
{
    uint32_t value = 0;
    if (m_family == kIPv4)
        std::memcpy(&value, m_bytes.data(), sizeof value);
    return value;
}

std::string CIpAddress::ToString() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (m_family == kNone ||
        !::inet_ntop(m_family == kIPv4 ? AF_INET : AF_INET6, m_bytes.data(), text, sizeof text))
        return std::string();
    return text;
}

size_t CIpAddress::ToSockaddr(int port, sockaddr_storage* out) const
{
    std::memset(out, 0, sizeof *out);
    if (m_family == kIPv4)
    {
        auto* sa = reinterpret_cast<sockaddr_in*>(out);
        sa->sin_family = AF_INET;
        sa->sin_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&sa->sin_addr, m_bytes.data(), 4);
        return sizeof *sa;
    }
    if (m_family == kIPv6)
    {
        auto* sa = reinterpret_cast<sockaddr_in6*>(out);
        sa->sin6_family = AF_INET6;
        sa->sin6_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&sa->sin6_addr, m_bytes.data(), 16);
        sa->sin6_scope_id = m_scopeId;
        return sizeof *sa;
    }
    return 0;
}

bool CIpAddress::FromSockaddr(const sockaddr* in, CIpAddress* address, int* port)
{
    if (!in)
        return false;
    if (in->sa_family == AF_INET)
    {
        sockaddr_in sa{};
        std::memcpy(&sa, in, sizeof sa);
        if (address)
            *address = FromIPv4(sa.sin_addr.s_addr);
        if (port)
            *port = ntohs(sa.sin_port);
        return true;
    }
    if (in->sa_family == AF_INET6)
    {
        sockaddr_in6 sa{};
        std::memcpy(&sa, in, sizeof sa);
        if (address)
            *address = FromIPv6(sa.sin6_addr.s6_addr, sa.sin6_scope_id);
        if (port)
            *port = ntohs(sa.sin6_port);
        return true;
    }
    return false;
}
