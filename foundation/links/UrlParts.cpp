#include "foundation/links/UrlParts.h"

#include "foundation/links/UrlReference.h"
#include "platform/core/Text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>

namespace
{

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr int kMaxPort = 65535;

bool IsSchemeNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

// Index of the first table entry whose prefix starts text, or -1.
int MatchSchemePrefix(std::string_view text)
{
    for (int i = 0; i < kUrlSchemeCount; ++i)
    {
        if (text.starts_with(g_urlSchemes[i].prefix))
            return i;
    }
    return -1;
}

// Position of the "://" of an unknown scheme, or npos. Only a name made of
// scheme characters counts, so a "://" inside a path or query
// ("host/go?to=http://x") is not mistaken for the scheme of the whole text.
size_t FindUnknownSchemeSeparator(std::string_view text)
{
    size_t pos = text.find("://");
    if (pos == std::string_view::npos || pos == 0)
        return std::string_view::npos;
    for (size_t i = 0; i < pos; ++i)
    {
        if (!IsSchemeNameChar(text[i]))
            return std::string_view::npos;
    }
    return pos;
}

// The port text after the host's ':'. Empty means the scheme's default (as
// "host:/x" is read by browsers); anything but digits, or a value above
// 65535, is no port at all: reading "8o" as 8 would send the request to a
// server the page never named.
bool ParsePortNumber(std::string_view text, int defaultPort, int& port)
{
    if (text.empty())
    {
        port = defaultPort;
        return true;
    }
    long value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > kMaxPort)
            return false;
    }
    port = static_cast<int>(value);
    return true;
}

// Splits the host part of an authority ("host", "host:port", "[v6]" or
// "[v6]:port") into the host text and the port text after its ':' (null
// when there is none). A bracketed host keeps its colons and loses its
// brackets; false when the bracket is not closed or something other than a
// port follows it.
bool SplitHostPort(std::string_view hostPort, std::string_view& host,
                   std::optional<std::string_view>& portText)
{
    portText.reset();
    const std::string_view trimmed =
        hostPort.substr(std::min(hostPort.find_first_not_of(kWhiteSpace), hostPort.size()));
    if (!trimmed.empty() && trimmed.front() == '[')
    {
        const size_t close = trimmed.find(']');
        if (close == std::string_view::npos)
            return false;
        host = trimmed.substr(1, close - 1);
        const std::string_view after = trimmed.substr(close + 1);
        if (after.empty())
            return true;
        if (after.front() != ':')
            return false;
        portText = after.substr(1);
        return true;
    }
    const size_t colon = hostPort.rfind(':');
    if (colon == std::string_view::npos)
    {
        host = hostPort;
        return true;
    }
    host = hostPort.substr(0, colon);
    portText = hostPort.substr(colon + 1);
    return true;
}

// Whether a host holds a byte no host name or address may hold (the ones
// browsers refuse): a control, a blank, '<', '>', '[', ']', '^' or '|'.
// "http://localhost]/" names no host, rather than one that does not resolve.
bool HasForbiddenHostByte(std::string_view host)
{
    return std::any_of(host.begin(), host.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || std::string_view("<>[]^|").find(c) != std::string_view::npos;
    });
}

// An IPv6 literal (a host holding a ':') that is not in its brackets yet.
bool IsBareIpv6Host(std::string_view host)
{
    return host.find(':') != std::string_view::npos && host.front() != '[';
}

// StripUrlScheme on a non-empty text: the length of the scheme prefix found
// (0 when none is), the scheme id stored.
size_t SchemeLength(std::string_view text, bool noGuess, int& schemeId)
{
    schemeId = URL_SCHEME_UNKNOWN;
    int entry = MatchSchemePrefix(text);
    if (entry >= 0)
    {
        schemeId = entry;
        return g_urlSchemes[entry].prefix.size();
    }
    if (noGuess)
        return 0;

    size_t separator = FindUnknownSchemeSeparator(text);
    if (separator != std::string_view::npos)
        return separator + 3;

    std::string_view stretch = text.substr(0, text.find_first_of("/\\?#"));
    size_t at = stretch.rfind('@');
    std::string_view hostPart = at == std::string_view::npos ? stretch : stretch.substr(at + 1);
    schemeId = StartsWithNoCase(hostPart, "ftp") ? URL_SCHEME_FTP : URL_SCHEME_HTTP;
    return 0;
}

} // namespace

const UrlScheme g_urlSchemes[kUrlSchemeCount] = {
    {"unknown://", "UNKNOWN", -1, -1}, {"http://", "HTTP", 80, 8000},       {"https://", "HTTPS", 443, 8000},
    {"ftp://", "FTP", 21, 21},         {"ftps://", "FTPS", 990, 21},        {"ftps://", "FTPS", 21, 21},
    {"sftp://", "SFTP", 22, 22},       {"socks4://", "SOCKS4", 1080, 1080}, {"socks5://", "SOCKS5", 1080, 1080},
    {"mailto:", "SMTP", 25, 25},       {"javascript:", "JAVASCRIPT", 0, 0},
};

const UrlScheme* GetUrlSchemeEntry(int scheme)
{
    if (scheme < 0 || scheme >= kUrlSchemeCount)
        return nullptr;
    return &g_urlSchemes[scheme];
}

std::string GetProtocolName(int scheme)
{
    const UrlScheme* entry = GetUrlSchemeEntry(scheme);
    return entry ? std::string(entry->name) : std::string();
}

int FindScheme(std::string_view text)
{
    for (int id = 0; id < kUrlSchemeCount; ++id)
    {
        if (EqualsNoCase(text, g_urlSchemes[id].prefix) || EqualsNoCase(text, g_urlSchemes[id].name))
            return id;
    }
    return URL_SCHEME_UNKNOWN;
}

int GetProxyDefaultPort(int scheme)
{
    const UrlScheme* entry = GetUrlSchemeEntry(scheme);
    return entry ? entry->proxyDefaultPort : -1;
}

int EffectivePort(const CUrlParts& parts)
{
    if (parts.m_port > 0)
        return parts.m_port;
    const UrlScheme* entry = GetUrlSchemeEntry(parts.m_scheme);
    return entry ? entry->defaultPort : -1;
}

bool IsSameSite(const CUrlParts& first, const CUrlParts& second)
{
    return first.m_scheme == second.m_scheme && EqualsNoCase(first.m_host, second.m_host) &&
           EffectivePort(first) == EffectivePort(second);
}

void CUrlParts::Clear()
{
    m_host.clear();
    m_user.clear();
    m_password.clear();
    m_port = -1;
    m_scheme = URL_SCHEME_UNKNOWN;
}

const char* StripUrlScheme(const char* text, bool noGuess, int& schemeId)
{
    schemeId = URL_SCHEME_UNKNOWN;
    if (!text || !*text)
        return nullptr;
    return text + SchemeLength(text, noGuess, schemeId);
}

int GetUrlScheme(const char* text, bool noGuess)
{
    int scheme = URL_SCHEME_UNKNOWN;
    StripUrlScheme(text, noGuess, scheme);
    return scheme;
}

const char* FindUrlPath(const char* text, size_t* offset)
{
    if (!text)
        return nullptr;

    std::string_view view(text);
    size_t start = 0;
    int entry = MatchSchemePrefix(view);
    if (entry >= 0)
    {
        start = g_urlSchemes[entry].prefix.size();
    }
    else
    {
        size_t separator = FindUnknownSchemeSeparator(view);
        if (separator != std::string_view::npos)
            start = separator + 3;
    }

    // A '/' after a query or fragment that follows the host at once belongs
    // to them, not to a path.
    const size_t slash = view.find_first_of("/?#", start);
    if (slash == std::string_view::npos || view[slash] != '/')
        return nullptr;
    if (offset)
        *offset = slash;
    return text + slash;
}

bool ParseUrl(const char* text, int& scheme, std::string& host, int& port, std::string* user,
              std::string* password, std::string* path, bool noGuess)
{
    return ParseUrl(text ? std::string_view(text) : std::string_view(), scheme, host, port, user, password, path,
                    noGuess);
}

bool ParseUrl(std::string_view text, int& scheme, std::string& host, int& port, std::string* user,
              std::string* password, std::string* path, bool noGuess)
{
    port = -1;
    scheme = URL_SCHEME_UNKNOWN;
    host.clear();
    if (user)
        user->clear();
    if (password)
        password->clear();
    if (path)
        path->clear();

    // A NUL ends the text, as it ends a C text.
    text = text.substr(0, text.find('\0'));
    text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
    if (text.empty())
        return false;

    const std::string_view rest = text.substr(SchemeLength(text, noGuess, scheme));
    if (scheme == URL_SCHEME_UNKNOWN)
        return false;

    // The authority ends where the path, the query or the fragment begins;
    // a query or fragment right after the host still gets a path of "/".
    const size_t authorityEnd = rest.find_first_of("/\\?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    if (authorityEnd != std::string_view::npos && path)
    {
        if (rest[authorityEnd] == '?' || rest[authorityEnd] == '#')
            path->assign("/");
        path->append(rest.substr(authorityEnd));
    }

    size_t lastAt = authority.rfind('@');
    size_t firstColon = authority.find(':');
    size_t hostStart = 0;
    if (lastAt != std::string_view::npos)
    {
        std::string_view userText;
        std::string_view passwordText;
        if (firstColon < lastAt)
        {
            userText = authority.substr(0, firstColon);
            passwordText = authority.substr(firstColon + 1, lastAt - firstColon - 1);
        }
        else
        {
            userText = authority.substr(0, lastAt);
        }
        if (user)
            user->assign(userText);
        if (password)
            password->assign(passwordText);
        hostStart = lastAt + 1;
    }

    std::string_view hostText;
    std::optional<std::string_view> portText;
    if (!SplitHostPort(authority.substr(hostStart), hostText, portText))
        return false;
    port = g_urlSchemes[scheme].defaultPort;
    if (portText && !ParsePortNumber(*portText, port, port))
    {
        port = -1;
        return false;
    }

    std::string_view trimmed = TrimView(hostText, kWhiteSpace);
    const size_t keep = trimmed.find_last_not_of('.');
    trimmed = trimmed.substr(0, keep == std::string_view::npos ? 0 : keep + 1);
    host.resize(trimmed.size());
    std::transform(trimmed.begin(), trimmed.end(), host.begin(), AsciiToLower);
    return !host.empty() && !HasForbiddenHostByte(host);
}

bool ParseUrlToParts(const char* text, CUrlParts& parts, std::string& path, bool noGuess)
{
    return ParseUrl(text, parts.m_scheme, parts.m_host, parts.m_port, &parts.m_user, &parts.m_password, &path,
                    noGuess);
}

bool ParseUrlInto(CUrlParts& parts, const char* text, std::string& path, bool noGuess)
{
    return ParseUrlToParts(text, parts, path, noGuess);
}

std::string AuthorityHost(std::string_view host)
{
    if (!IsBareIpv6Host(host))
        return std::string(host);
    return '[' + std::string(host) + ']';
}

std::string FindUnknownScheme(std::string_view text)
{
    const std::string trimmed = TrimLeft(text);
    const size_t length = ReferenceSchemeLength(trimmed);
    if (length == 0)
        return {};
    const std::string_view rest = std::string_view(trimmed).substr(length + 1);
    if (!rest.empty() && rest.front() >= '0' && rest.front() <= '9')
        return {};
    const std::string scheme = trimmed.substr(0, length);
    if (CompareNoCase(scheme, "file") == 0 || FindScheme(scheme + "://") != URL_SCHEME_UNKNOWN ||
        FindScheme(scheme + ":") != URL_SCHEME_UNKNOWN)
        return {};
    return scheme;
}

bool IsValidHostText(std::string_view host)
{
    constexpr size_t kMaxHostName = 253;
    constexpr size_t kMaxLabel = 63;
    if (host.empty())
        return false;
    if (host.front() == '[')
    {
        if (host.size() < 3 || host.back() != ']')
            return false;
        const std::string literal(host.substr(1, host.size() - 2));
        in6_addr address{};
        return inet_pton(AF_INET6, literal.c_str(), &address) == 1;
    }
    if (host.size() > kMaxHostName)
        return false;
    // Labels of letters, digits, '-' and '_' (and the bytes of a name written
    // in UTF-8), joined by single dots; a name of digits and dots only must
    // be an IPv4 address.
    bool allDigits = true;
    size_t label = 0;
    for (const char c : host)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '.')
        {
            if (label == 0)
                return false;
            label = 0;
            continue;
        }
        const bool digit = byte >= '0' && byte <= '9';
        const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0x80;
        if (!digit && !letter && c != '-' && c != '_')
            return false;
        allDigits = allDigits && digit;
        if (++label > kMaxLabel)
            return false;
    }
    if (label == 0)
        return false;
    if (allDigits)
    {
        const std::string text(host);
        in_addr address{};
        return inet_pton(AF_INET, text.c_str(), &address) == 1;
    }
    return true;
}

std::string ComposeUrl(int scheme, std::string_view host, std::string_view path, int port,
                       std::string_view user, std::string_view password)
{
    const UrlScheme* entry = GetUrlSchemeEntry(scheme);
    if (!entry || scheme == URL_SCHEME_UNKNOWN)
        return std::string();
    const std::string_view hostText = TrimView(host, kWhiteSpace);
    if (hostText.empty())
        return std::string();

    // Every link's URL is composed here: its parts are measured first so
    // that the text is written into one block.
    // A password is written even without a user ("http://:pw@h/"): dropping
    // it would lose the login.
    const bool login = !user.empty() || !password.empty();
    // A negative port means "none"; writing ":-1" would give a text that no
    // longer parses.
    char portText[16];
    size_t portLength = 0;
    if (port != entry->defaultPort && port >= 0)
    {
        portText[0] = ':';
        portLength = static_cast<size_t>(std::to_chars(portText + 1, std::end(portText), port).ptr - portText);
    }
    const bool slash = !path.empty() && path.front() != '/';
    std::string url;
    url.reserve(entry->prefix.size() + (login ? user.size() + password.size() + 2 : 0) + hostText.size() + 2 +
                portLength + (slash ? 1 : 0) + path.size());
    url += entry->prefix;
    if (login)
    {
        url += user;
        if (!password.empty())
        {
            url += ':';
            url += password;
        }
        url += '@';
    }
    const bool brackets = IsBareIpv6Host(hostText);
    if (brackets)
        url += '[';
    for (const char c : hostText)
        url += AsciiToLower(c);
    if (brackets)
        url += ']';
    url.append(portText, portLength);
    if (slash)
        url += '/';
    url += path;
    return url;
}

std::string ComposeUrlFromParts(const CUrlParts& parts, std::string_view path, bool withLogin)
{
    if (withLogin)
        return ComposeUrl(parts.m_scheme, parts.m_host, path, parts.m_port, parts.m_user, parts.m_password);
    return ComposeUrl(parts.m_scheme, parts.m_host, path, parts.m_port, std::string_view(),
                      std::string_view());
}
