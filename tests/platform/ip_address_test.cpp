#include "platform/core/IpAddress.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace
{

TEST(IpAddress, ParsesNumericTextsOfBothFamilies)
{
    const struct
    {
        const char* text;
        CIpAddress::Family family;
        const char* shown;
    } cases[] = {
        {"127.0.0.1", CIpAddress::kIPv4, "127.0.0.1"},
        {"::1", CIpAddress::kIPv6, "::1"},
        {"[::1]", CIpAddress::kIPv6, "::1"},
        {"2001:DB8:0:0:0:0:0:7", CIpAddress::kIPv6, "2001:db8::7"},
        {"::ffff:192.0.2.1", CIpAddress::kIPv6, "::ffff:192.0.2.1"},
        {"localhost", CIpAddress::kNone, ""},
        {"[localhost]", CIpAddress::kNone, ""},
        {"[::1", CIpAddress::kNone, ""},
        {"1.2.3", CIpAddress::kNone, ""},
        {"::1::2", CIpAddress::kNone, ""},
        {"", CIpAddress::kNone, ""},
        {"[]", CIpAddress::kNone, ""},
        {"0123:4567:89ab:cdef:0123:4567:89ab:cdef:0", CIpAddress::kNone, ""},
    };
    for (const auto& c : cases)
    {
        const CIpAddress address = CIpAddress::Parse(c.text);
        EXPECT_EQ(address.GetFamily(), c.family) << c.text;
        EXPECT_EQ(address.ToString(), c.shown) << c.text;
    }
}

TEST(IpAddress, SocketAddressesCarryTheFamilyAndPort)
{
    for (const char* text : {"192.0.2.1", "2001:db8::7"})
    {
        const CIpAddress address = CIpAddress::Parse(text);
        sockaddr_storage storage{};
        const size_t size = address.ToSockaddr(8080, &storage);
        EXPECT_EQ(size, address.IsIPv6() ? sizeof(sockaddr_in6) : sizeof(sockaddr_in)) << text;
        CIpAddress back;
        int port = 0;
        ASSERT_TRUE(CIpAddress::FromSockaddr(reinterpret_cast<const sockaddr*>(&storage), &back, &port)) << text;
        EXPECT_EQ(back, address) << text;
        EXPECT_EQ(port, 8080) << text;
    }
    sockaddr_storage none{};
    EXPECT_EQ(CIpAddress().ToSockaddr(80, &none), 0u);
    none.ss_family = AF_UNIX;
    CIpAddress untouched = CIpAddress::Parse("::1");
    EXPECT_FALSE(CIpAddress::FromSockaddr(reinterpret_cast<const sockaddr*>(&none), &untouched, nullptr));
    EXPECT_TRUE(untouched.IsIPv6());
}

} // namespace
