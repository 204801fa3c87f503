#pragma once
// CIpAddress: one IPv4 or IPv6 host address, without a port. It is what a
// name look-up answers and what a socket connects to, binds to or reports,
// so that every connection path carries either family the same way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct sockaddr;
struct sockaddr_storage;

class CIpAddress
{
public:
    enum Family
    {
        kNone = 0,
        kIPv4 = 4,
        kIPv6 = 6,
    };

    CIpAddress() = default;

    // An IPv4 address in network byte order (0 gives an IPv4 address of
    // 0.0.0.0, which binds to every interface).
    static CIpAddress FromIPv4(uint32_t networkOrder);
    // An IPv6 address from its sixteen bytes as they go on the wire.
    static CIpAddress FromIPv6(const uint8_t* bytes, uint32_t scopeId = 0);
    // 127.0.0.1 or ::1.
    static CIpAddress Loopback(Family family);
    // A numeric text: an IPv4 address in its four-part dotted form, or an
    // IPv6 address with or without its brackets ("::1", "[::1]"). Anything
    // else, a host name above all, gives an address of no family.
    static CIpAddress Parse(std::string_view text);

    Family GetFamily() const { return m_family; }
    bool IsValid() const { return m_family != kNone; }
    bool IsIPv6() const { return m_family == kIPv6; }
    // The IPv4 address in network byte order; 0 for any other family.
    uint32_t GetIPv4() const;
    // The address's bytes as they go on the wire: 4 for IPv4, 16 for IPv6.
    const uint8_t* GetBytes() const { return m_bytes.data(); }
    size_t GetSize() const { return m_family == kIPv4 ? 4 : m_family == kIPv6 ? 16 : 0; }

    // "192.0.2.1" or "2001:db8::1" (no brackets); empty for no family.
    std::string ToString() const;

    bool operator==(const CIpAddress& other) const = default;

    // The socket address of this address and a port (host order); its size,
    // 0 for an address of no family.
    size_t ToSockaddr(int port, sockaddr_storage* out) const;
    // The address and port (host order) of a socket address; false, and the
    // outputs left alone, for a family that is neither.
    static bool FromSockaddr(const sockaddr* in, CIpAddress* address, int* port);

private:
    Family m_family = kNone;
    std::array<uint8_t, 16> m_bytes{};
    uint32_t m_scopeId = 0;
};
