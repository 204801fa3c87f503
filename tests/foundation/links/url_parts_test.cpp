#include "foundation/links/UrlParts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace
{

struct ParseCase
{
    const char* text;
    bool noGuess;
    bool ok;
    int scheme;
    const char* host;
    int port;
    const char* user;
    const char* password;
    const char* path;
    // The parts composed back with the path, with and without the login.
    const char* withLogin;
    const char* withoutLogin;
};

// A row whose parse must fail; nothing else of it is checked.
constexpr ParseCase Fails(const char* text, bool noGuess)
{
    return {text, noGuess, false, 0, "", -1, "", "", "", "", ""};
}

const ParseCase kParseCases[] = {
    // Each scheme, default and explicit ports.
    {"http://www.example.com/index.html", false, true, 1, "www.example.com", 80, "", "", "/index.html",
     "http://www.example.com/index.html", "http://www.example.com/index.html"},
    {"https://Secure.Example.COM:8443/a/b?q=1#frag", true, true, 2, "secure.example.com", 8443, "", "",
     "/a/b?q=1#frag", "https://secure.example.com:8443/a/b?q=1#frag",
     "https://secure.example.com:8443/a/b?q=1#frag"},
    {"https://host:443/", false, true, 2, "host", 443, "", "", "/", "https://host/", "https://host/"},
    {"ftp://User:PassWord@ftp.example.org/pub/file.txt", false, true, 3, "ftp.example.org", 21, "User",
     "PassWord", "/pub/file.txt", "ftp://User:PassWord@ftp.example.org/pub/file.txt",
     "ftp://ftp.example.org/pub/file.txt"},
    {"ftps://host/x", false, true, 4, "host", 990, "", "", "/x", "ftps://host/x", "ftps://host/x"},
    {"ftps://host:21/x", false, true, 4, "host", 21, "", "", "/x", "ftps://host:21/x", "ftps://host:21/x"},
    {"sftp://admin@10.0.0.5:2222/home", false, true, 6, "10.0.0.5", 2222, "admin", "", "/home",
     "sftp://admin@10.0.0.5:2222/home", "sftp://10.0.0.5:2222/home"},
    {"socks4://127.0.0.1", false, true, 7, "127.0.0.1", 1080, "", "", "", "socks4://127.0.0.1",
     "socks4://127.0.0.1"},
    {"socks5://u:p@proxy.local:1081", false, true, 8, "proxy.local", 1081, "u", "p", "",
     "socks5://u:p@proxy.local:1081", "socks5://proxy.local:1081"},
    {"mailto:Someone@Example.com", false, true, 9, "example.com", 25, "Someone", "", "",
     "mailto:Someone@example.com", "mailto:example.com"},
    {"javascript:void(0)", false, true, 10, "void(0)", 0, "", "", "", "javascript:void(0)",
     "javascript:void(0)"},
    {"http://10.1.2.3:8080", false, true, 1, "10.1.2.3", 8080, "", "", "", "http://10.1.2.3:8080",
     "http://10.1.2.3:8080"},
    // Unknown or miswritten schemes never parse.
    Fails("gopher://host/x", false),
    Fails("unknown://host/x", false),
    Fails("Http://x", false),
    Fails("Http://x", true),
    // Guessing when the text has no scheme.
    {"host1/a?b", false, true, 1, "host1", 80, "", "", "/a?b", "http://host1/a?b", "http://host1/a?b"},
    Fails("host1/a?b", true),
    {"ftp.host2", false, true, 3, "ftp.host2", 21, "", "", "", "ftp://ftp.host2", "ftp://ftp.host2"},
    {"FTP.Host3:2121", false, true, 3, "ftp.host3", 2121, "", "", "", "ftp://ftp.host3:2121",
     "ftp://ftp.host3:2121"},
    {"joe@ftpserver/x", false, true, 3, "ftpserver", 21, "joe", "", "/x", "ftp://joe@ftpserver/x",
     "ftp://ftpserver/x"},
    // A "://" inside the path or query is no scheme.
    {"host/go?to=http://other/x", false, true, 1, "host", 80, "", "", "/go?to=http://other/x",
     "http://host/go?to=http://other/x", "http://host/go?to=http://other/x"},
    // Logins.
    {"http://u:p:q@host:8080/x", false, true, 1, "host", 8080, "u", "p:q", "/x", "http://u:p:q@host:8080/x",
     "http://host:8080/x"},
    {"a@b@host", false, true, 1, "host", 80, "a@b", "", "", "http://a@b@host", "http://host"},
    {"http://UsEr:PaSs@host/", false, true, 1, "host", 80, "UsEr", "PaSs", "/", "http://UsEr:PaSs@host/",
     "http://host/"},
    {"http://user:@host", false, true, 1, "host", 80, "user", "", "", "http://user@host", "http://host"},
    // Host clean-up and the end of the authority.
    {"  http://host  /x", false, true, 1, "host", 80, "", "", "/x", "http://host/x", "http://host/x"},
    {"http://host./", false, true, 1, "host", 80, "", "", "/", "http://host/", "http://host/"},
    {"http://HOST", false, true, 1, "host", 80, "", "", "", "http://host", "http://host"},
    {"http://host\\dir\\f", false, true, 1, "host", 80, "", "", "\\dir\\f", "http://host/\\dir\\f",
     "http://host/\\dir\\f"},
    // Ports: empty means the scheme's default; anything but digits, or a
    // value outside 0..65535, fails instead of being read in part or wrapping.
    {"http://host:", false, true, 1, "host", 80, "", "", "", "http://host", "http://host"},
    {"http://host:/x", false, true, 1, "host", 80, "", "", "/x", "http://host/x", "http://host/x"},
    {"http://host:0/", false, true, 1, "host", 0, "", "", "/", "http://host:0/", "http://host:0/"},
    {"http://host:65535/", false, true, 1, "host", 65535, "", "", "/", "http://host:65535/",
     "http://host:65535/"},
    Fails("http://host:80x/", false),
    Fails("http://host:8o/", false),
    Fails("http://host:abc/", false),
    Fails("http://host: 80/", false),
    Fails("http://host:+80/", false),
    Fails("http://host:65536/", false),
    Fails("http://host:99999999999999999999/", false),
    Fails("http://host:4294967376/", false),
    Fails("http://host:-1/", false),
    // Odd input.
    Fails("", false),
    Fails("   ", false),
    Fails(" \t\r\n", true),
    Fails("http://", false),
    Fails("http://:80", false),
    Fails("http://user@", false),
    Fails("http://...", false),
    // Bytes no host may hold, as browsers refuse them: such a text names no
    // host at all rather than one that does not resolve.
    Fails("http://localhost]/", false),
    Fails("localhost]:80/x", false),
    Fails("http://a[b/", false),
    Fails("http://ex ample.com/", false),
    Fails("http://a<b>c/", false),
    Fails("http://a^b/", false),
    Fails("http://a|b/", false),
    Fails("http://a\x01b/", false),
    Fails("http://[::1^]/", false),
    // IPv6 literals keep their colons; the port follows the bracket.
    {"http://[2001:db8::7]/index.html", false, true, 1, "2001:db8::7", 80, "", "", "/index.html",
     "http://[2001:db8::7]/index.html", "http://[2001:db8::7]/index.html"},
    {"http://[::1]/x", false, true, 1, "::1", 80, "", "", "/x", "http://[::1]/x", "http://[::1]/x"},
    {"https://u:p@[FE80::1]:8443", false, true, 2, "fe80::1", 8443, "u", "p", "",
     "https://u:p@[fe80::1]:8443", "https://[fe80::1]:8443"},
    {"[::1]:81", false, true, 1, "::1", 81, "", "", "", "http://[::1]:81", "http://[::1]:81"},
    Fails("http://[::1/x", false),
    Fails("http://[::1]x/", false),
    // The authority ends at a query or a fragment too.
    {"http://example.com?q=1", false, true, 1, "example.com", 80, "", "", "/?q=1", "http://example.com/?q=1",
     "http://example.com/?q=1"},
    {"http://example.com#top", false, true, 1, "example.com", 80, "", "", "/#top", "http://example.com/#top",
     "http://example.com/#top"},
    {"http://h:8080?a=b:c@d", false, true, 1, "h", 8080, "", "", "/?a=b:c@d", "http://h:8080/?a=b:c@d",
     "http://h:8080/?a=b:c@d"},
    // A password without a user name survives composing.
    {"http://:pw@h/", false, true, 1, "h", 80, "", "pw", "/", "http://:pw@h/", "http://h/"},
};

TEST(UrlParts, ParseAndComposeTable)
{
    for (const ParseCase& row : kParseCases)
    {
        SCOPED_TRACE(std::string("text '") + row.text + "' noGuess " + (row.noGuess ? "1" : "0"));
        CUrlParts parts;
        std::string path = "stale";
        bool ok = ParseUrlToParts(row.text, parts, path, row.noGuess);
        ASSERT_EQ(row.ok, ok);
        if (!ok)
            continue;
        EXPECT_EQ(row.scheme, parts.m_scheme);
        EXPECT_EQ(row.host, parts.m_host);
        EXPECT_EQ(row.port, parts.m_port);
        EXPECT_EQ(row.user, parts.m_user);
        EXPECT_EQ(row.password, parts.m_password);
        EXPECT_EQ(row.path, path);
        EXPECT_EQ(row.withLogin, ComposeUrlFromParts(parts, path, true));
        EXPECT_EQ(row.withoutLogin, ComposeUrlFromParts(parts, path, false));
    }
}

// A view is read as far as it goes, not to a NUL beyond it; a NUL inside it
// ends it as it ends a C text.
TEST(UrlParts, ParseUrlOfAViewReadsTheViewOnly)
{
    const std::string whole = "http://site.example:8080/page";
    const struct
    {
        std::string_view text;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {std::string_view(whole).substr(0, 19), "site.example", 80, ""},
        {std::string_view(whole).substr(0, 24), "site.example", 8080, ""},
        {std::string_view("  http://h/a\0/b", 15), "h", 80, "/a"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        int scheme = 0;
        int port = 0;
        std::string host;
        std::string path;
        ASSERT_TRUE(ParseUrl(c.text, scheme, host, port, nullptr, nullptr, &path, false));
        EXPECT_EQ(scheme, URL_SCHEME_HTTP);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path, c.path);
    }
}

TEST(UrlParts, ParseUrlTakesOptionalOutputsAndResetsThem)
{
    int scheme = 99;
    int port = 99;
    std::string host = "old";
    EXPECT_TRUE(ParseUrl("ftp://a:b@h:2/p", scheme, host, port, nullptr, nullptr, nullptr, true));
    EXPECT_EQ(3, scheme);
    EXPECT_EQ("h", host);
    EXPECT_EQ(2, port);

    std::string user = "old";
    std::string password = "old";
    std::string path = "old";
    EXPECT_FALSE(ParseUrl(nullptr, scheme, host, port, &user, &password, &path, false));
    EXPECT_EQ(0, scheme);
    EXPECT_EQ(-1, port);
    EXPECT_EQ("", host);
    EXPECT_EQ("", user);
    EXPECT_EQ("", password);
    EXPECT_EQ("", path);

    // The other argument order gives the same parts.
    CUrlParts parts;
    EXPECT_TRUE(ParseUrlInto(parts, "https://x:1/y", path, true));
    EXPECT_EQ(2, parts.m_scheme);
    EXPECT_EQ(1, parts.m_port);
    EXPECT_EQ("/y", path);
}

TEST(UrlParts, ParsesVeryLongHost)
{
    std::string host(200000, 'a');
    std::string text = "http://" + host + ".COM.:8080/p";
    CUrlParts parts;
    std::string path;
    ASSERT_TRUE(ParseUrlToParts(text.c_str(), parts, path, true));
    EXPECT_EQ(host + ".com", parts.m_host);
    EXPECT_EQ(8080, parts.m_port);
    EXPECT_EQ("/p", path);
}

TEST(UrlParts, ComposeCases)
{
    struct ComposeCase
    {
        int scheme;
        const char* host;
        const char* path;
        int port;
        const char* user;
        const char* password;
        const char* expected;
    };
    const ComposeCase cases[] = {
        {1, "h", "x", 80, "", "", "http://h/x"},
        {1, "h", "x", 8080, "", "", "http://h:8080/x"},
        {1, " H\t", "/p", 80, "", "", "http://h/p"},
        {5, "h", "", 21, "", "", "ftps://h"},
        {4, "h", "", 21, "", "", "ftps://h:21"},
        {4, "h", "", 990, "", "", "ftps://h"},
        {3, "h", "/f", 21, "Bob", "PwD", "ftp://Bob:PwD@h/f"},
        {1, "h", "", 80, "Bob", "", "http://Bob@h"},
        {1, "h", "", 80, "", "pw", "http://:pw@h"},
        {1, "::1", "/", 8080, "", "", "http://[::1]:8080/"},
        {1, "[::1]", "/", 80, "", "", "http://[::1]/"},
        {2, " WWW.Example.COM\t", "p?q=A", 8443, "", "", "https://www.example.com:8443/p?q=A"},
        {9, "example.com", "", 25, "Me", "", "mailto:Me@example.com"},
        // A negative port is no port; ":-1" would not parse back.
        {1, "h", "", -1, "", "", "http://h"},
        {0, "h", "", 80, "", "", ""},
        {1, "  ", "/p", 80, "", "", ""},
        {11, "h", "", 80, "", "", ""},
        {-1, "h", "", 80, "", "", ""},
    };
    for (const ComposeCase& row : cases)
    {
        SCOPED_TRACE(std::string("scheme ") + std::to_string(row.scheme) + " host '" + row.host + "'");
        EXPECT_EQ(row.expected, ComposeUrl(row.scheme, row.host, row.path, row.port, row.user, row.password));
    }
}

TEST(UrlParts, SchemeDetectionAndPathFinding)
{
    struct SchemeCase
    {
        const char* text;
        bool noGuess;
        int scheme;
        int skipped;    // bytes StripUrlScheme skips; -1 for a null result
        int pathOffset; // -1 when FindUrlPath finds none
    };
    const SchemeCase cases[] = {
        {"http://h/a", true, 1, 7, 8},
        {"https://h", true, 2, 8, -1},
        {"ftps://h/", false, 4, 7, 8},
        {"socks5://h", false, 8, 9, -1},
        {"mailto:a@b", false, 9, 7, -1},
        {"javascript:x/y", false, 10, 11, 12},
        {"unknown://h/p", false, 0, 10, 11},
        {"gopher://h/p", false, 0, 9, 10},
        {"gopher://h/p", true, 0, 0, 10},
        {"HTTP://h/p", false, 0, 7, 8},
        {"h/p", false, 1, 0, 1},
        {"h/p", true, 0, 0, 1},
        {"u@FtP.x/p", false, 3, 0, 7},
        {"ftp@www.x", false, 1, 0, -1},
        {"host/go?to=http://x/y", false, 1, 0, 4},
        {"http://h?to=/y", false, 1, 7, -1},
        {"http://h#/y", false, 1, 7, -1},
        {"", false, 0, -1, -1},
    };
    for (const SchemeCase& row : cases)
    {
        SCOPED_TRACE(std::string("text '") + row.text + "'");
        int scheme = 99;
        const char* rest = StripUrlScheme(row.text, row.noGuess, scheme);
        EXPECT_EQ(row.scheme, scheme);
        EXPECT_EQ(row.scheme, GetUrlScheme(row.text, row.noGuess));
        if (row.skipped < 0)
            EXPECT_EQ(nullptr, rest);
        else
            EXPECT_EQ(row.text + row.skipped, rest);

        size_t offset = 12345;
        const char* slash = FindUrlPath(row.text, &offset);
        if (row.pathOffset < 0)
        {
            EXPECT_EQ(nullptr, slash);
            EXPECT_EQ(12345u, offset);
        }
        else
        {
            EXPECT_EQ(row.text + row.pathOffset, slash);
            EXPECT_EQ(static_cast<size_t>(row.pathOffset), offset);
        }
    }

    int scheme = 99;
    EXPECT_EQ(nullptr, StripUrlScheme(nullptr, false, scheme));
    EXPECT_EQ(0, scheme);
    EXPECT_EQ(nullptr, FindUrlPath(nullptr));
}

TEST(UrlParts, SchemeTableAndClear)
{
    ASSERT_NE(nullptr, GetUrlSchemeEntry(5));
    EXPECT_EQ(GetUrlSchemeEntry(4)->prefix, GetUrlSchemeEntry(5)->prefix);
    EXPECT_EQ(21, GetUrlSchemeEntry(5)->defaultPort);
    EXPECT_EQ("SMTP", GetUrlSchemeEntry(9)->name);
    EXPECT_EQ(nullptr, GetUrlSchemeEntry(11));
    EXPECT_EQ(nullptr, GetUrlSchemeEntry(-1));

    CUrlParts parts;
    std::string path;
    ASSERT_TRUE(ParseUrlToParts("ftp://u:p@h:1", parts, path, true));
    parts.Clear();
    EXPECT_EQ("", parts.m_host);
    EXPECT_EQ("", parts.m_user);
    EXPECT_EQ("", parts.m_password);
    EXPECT_EQ(-1, parts.m_port);
    EXPECT_EQ(0, parts.m_scheme);
}

// Names and prefixes find their scheme in any case; the explicit-TLS FTPS
// row shares the implicit one's prefix and name, so lookups land on 4.
TEST(UrlParts, ProtocolNamesAndSchemeLookup)
{
    struct Case
    {
        const char* m_text;
        int m_scheme;
    };
    const Case cases[] = {
        {"HTTP", 1},       {"http", 1},        {"hTtPs://", 2}, {"FTP", 3},          {"ftps", 4},
        {"FTPS://", 4},    {"sftp://", 6},     {"Socks4", 7},   {"SOCKS5://", 8},    {"smtp", 9},
        {"mailto:", 9},    {"JavaScript:", 10}, {"unknown", 0}, {"gopher", 0},       {"", 0},
        {"http:/", 0},     {"HTTP ", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m_scheme, FindScheme(c.m_text)) << '"' << c.m_text << '"';

    const char* const names[] = {"UNKNOWN", "HTTP", "HTTPS", "FTP",    "FTPS",      "FTPS",
                                 "SFTP",    "SOCKS4", "SOCKS5", "SMTP", "JAVASCRIPT"};
    for (int id = 0; id < kUrlSchemeCount; ++id)
        EXPECT_EQ(names[id], GetProtocolName(id)) << id;
    EXPECT_EQ("", GetProtocolName(-1));
    EXPECT_EQ("", GetProtocolName(11));
}

TEST(UrlParts, ProxyAndServiceDefaultPortsPerScheme)
{
    const int proxy[] = {-1, 8000, 8000, 21, 21, 21, 22, 1080, 1080, 25, 0};
    const int service[] = {-1, 80, 443, 21, 990, 21, 22, 1080, 1080, 25, 0};
    for (int id = 0; id < kUrlSchemeCount; ++id)
    {
        EXPECT_EQ(proxy[id], GetProxyDefaultPort(id)) << id;
        EXPECT_EQ(service[id], GetUrlSchemeEntry(id)->defaultPort) << id;
    }
    EXPECT_EQ(-1, GetProxyDefaultPort(11));
}

} // namespace

TEST(UrlParts, HostFieldsTakeNamesAndAddressesOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"example.org", true},
        {"proxy-1.corp_net.example", true},
        {"localhost", true},
        {"192.168.0.1", true},
        {"[::1]", true},
        {"[2001:db8::7]", true},
        {"", false},
        {"exa mple.org", false},
        {"a;b", false},
        {"http://example.org", false},
        {"example.org:8080", false},
        {"user@example.org", false},
        {"a..b", false},
        {".example", false},
        {"999.1.1.1", false},
        {"1.2.3", false},
        {"::1", false},
        {"[::1", false},
        {"[not:an:address]", false},
        {"[]", false},
    };
    for (const auto& [host, valid] : cases)
        EXPECT_EQ(IsValidHostText(host), valid) << host;
}

TEST(UrlParts, TypedAddressesNameTheSchemeThisProgramDoesNotKnow)
{
    const std::pair<const char*, const char*> cases[] = {
        {"htp:/x y", "htp"},
        {"  gopher://example.org/", "gopher"},
        {"Htpps://example.org", "Htpps"},
        {"http://example.org/", ""},
        {"HTTPS://example.org/", ""},
        {"ftp://example.org/", ""},
        {"mailto:someone@example.org", ""},
        {"file:/tmp/a.html", ""},
        {"example.org/x y", ""},
        {"example.org:8080/x", ""},
        {"localhost:80", ""},
        {"/home/user/site", ""},
        {"", ""},
    };
    for (const auto& [text, scheme] : cases)
        EXPECT_EQ(FindUnknownScheme(text), scheme) << text;
}
