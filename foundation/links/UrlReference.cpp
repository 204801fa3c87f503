/*
 * Resolves link references found on pages against a base URL and turns the result into one
 * normalized web URL text. ResolveUrlReference cleans the reference, returns non-web schemes as
 * they are, rewrites backslashes and scheme-only forms as browsers read them, and splits the text
 * into a CUriReference. ResolveUriReference then merges it with the base, using MergePaths and
 * RemoveDotSegments. NormalizeWebUrl reparses the authority with ParseUrlToParts, percent-encodes
 * path and query, and composes the URL with ComposeUrlFromParts. The fragment never enters the
 * URL; it is handed back through the optional out-parameter.
 */
#include "foundation/links/UrlReference.h"

#include "foundation/links/UrlParts.h"
#include "platform/core/Text.h"

#include <algorithm>

namespace
{

// Escapes are written in upper case: a blank becomes "%20" and byte 0xE9 becomes "%E9".
constexpr char kHexDigits[] = "0123456789ABCDEF";

// What a path and a query of an http, https or ftp URL escape beyond the
// controls, blanks and non-ASCII bytes (the sets browsers use).
constexpr std::string_view kPathEscapes = "\"<>`{}";
constexpr std::string_view kQueryEscapes = "\"<>'";

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeChar(char c)
{
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool IsControlOrBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// '\' as '/' up to the query or fragment: browsers read a backslash of an
// http, https or ftp reference as a separator, but not in its query.
void ForwardSlashesBeforeQuery(std::string& text)
{
    // When there is no '?' or '#', find_first_of gives npos and the min clamps it to the size, so
    // the whole text is rewritten. For example, "a\b?c\d" becomes "a/b?c\d".
    const size_t end = std::min(text.find_first_of("?#"), text.size());
    std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\\', '/');
}

// RFC 3986 5.2.3.
std::string MergePaths(const CUriReference& base, std::string_view referencePath)
{
    // A base with an authority but an empty path ("//h") gives "/g" for reference "g".
    if (base.m_hasAuthority && base.m_path.empty())
        return "/" + std::string(referencePath);
    // Keeps the base path through its last '/'. "/a/b/c" with "g" gives "/a/b/g"; a base path with
    // no '/' yields the reference path alone.
    const size_t slash = base.m_path.rfind('/');
    if (slash == std::string::npos)
        return std::string(referencePath);
    std::string merged;
    merged.reserve(slash + 1 + referencePath.size());
    merged.append(base.m_path, 0, slash + 1);
    merged += referencePath;
    return merged;
}

} // namespace

std::string CleanReference(std::string_view reference)
{
    // The result is copied out before storage goes out of scope, because the view may point into
    // storage.
    std::string storage;
    return std::string(CleanReference(reference, storage));
}

// Returns a view into either reference or storage, so the caller must keep both alive while using
// it. Bytes up to 0x20 are trimmed from both ends. Inner tabs, CRs and LFs are removed only when
// one is present, so the common case copies nothing.
std::string_view CleanReference(std::string_view reference, std::string& storage)
{
    while (!reference.empty() && IsControlOrBlank(reference.front()))
        reference.remove_prefix(1);
    while (!reference.empty() && IsControlOrBlank(reference.back()))
        reference.remove_suffix(1);
    if (reference.find_first_of("\t\r\n") == std::string_view::npos)
        return reference;
    storage.clear();
    storage.reserve(reference.size());
    for (const char c : reference)
    {
        if (c != '\t' && c != '\r' && c != '\n')
            storage += c;
    }
    return storage;
}

size_t ReferenceSchemeLength(std::string_view text)
{
    if (text.empty() || !IsAsciiLetter(text.front()))
        return 0;
    for (size_t i = 1; i < text.size(); ++i)
    {
        if (text[i] == ':')
            return i;
        if (!IsSchemeChar(text[i]))
            return 0;
    }
    return 0;
}

std::string ReferenceScheme(std::string_view text)
{
    return MakeLower(text.substr(0, ReferenceSchemeLength(text)));
}

bool IsFetchedScheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ftp";
}

CUriReference CUriReference::Split(std::string_view text)
{
    CUriReference parts;
    const size_t schemeLength = ReferenceSchemeLength(text);
    if (schemeLength > 0)
    {
        parts.m_scheme = MakeLower(text.substr(0, schemeLength));
        text.remove_prefix(schemeLength + 1);
    }
    const size_t fragment = text.find('#');
    if (fragment != std::string_view::npos)
    {
        parts.m_hasFragment = true;
        parts.m_fragment = text.substr(fragment + 1);
        text = text.substr(0, fragment);
    }
    const size_t query = text.find('?');
    if (query != std::string_view::npos)
    {
        parts.m_hasQuery = true;
        parts.m_query = text.substr(query + 1);
        text = text.substr(0, query);
    }
    if (text.starts_with("//"))
    {
        text.remove_prefix(2);
        const size_t pathStart = std::min(text.find('/'), text.size());
        parts.m_hasAuthority = true;
        parts.m_authority = text.substr(0, pathStart);
        text.remove_prefix(pathStart);
    }
    parts.m_path = text;
    return parts;
}

// Writes each part only when Split found it, so "x?" and "x#" come back unchanged.
std::string CUriReference::Compose() const
{
    std::string text;
    if (!m_scheme.empty())
        text += m_scheme + ":";
    if (m_hasAuthority)
        text += "//" + m_authority;
    text += m_path;
    if (m_hasQuery)
        text += "?" + m_query;
    if (m_hasFragment)
        text += "#" + m_fragment;
    return text;
}

std::string RemoveDotSegments(std::string_view path)
{
    // RFC 3986 5.2.4, step by step: the input loses its first segment on
    // each round and the output grows by it or loses its last one.
    std::string output;
    while (!path.empty())
    {
        if (path.starts_with("../"))
            path.remove_prefix(3);
        else if (path.starts_with("./"))
            path.remove_prefix(2);
        else if (path.starts_with("/./"))
            path.remove_prefix(2);
        else if (path == "/.")
            path = "/";
        else if (path.starts_with("/../") || path == "/..")
        {
            // "/.." is turned into "/", and the output is cut back to its last '/'. "/a/b/../c"
            // gives "/a/c".
            path = path.size() == 3 ? std::string_view("/") : path.substr(3);
            const size_t slash = output.rfind('/');
            output.resize(slash == std::string::npos ? 0 : slash);
        }
        else if (path == "." || path == "..")
            path = {};
        else
        {
            // Moves the first segment, with its leading '/', to the output. "/a/./b/../c" ends as
            // "/a/c".
            const size_t next = path.find('/', path.front() == '/' ? 1 : 0);
            const size_t end = next == std::string_view::npos ? path.size() : next;
            output.append(path.substr(0, end));
            path.remove_prefix(end);
        }
    }
    return output;
}

// A reference scheme wins even when it equals the base's; the same-scheme relative case is
// rewritten earlier by ResolveUrlReference. The fragment always comes from the reference.
CUriReference ResolveUriReference(const CUriReference& base, const CUriReference& reference)
{
    CUriReference target;
    if (!reference.m_scheme.empty())
    {
        target = reference;
        target.m_path = RemoveDotSegments(reference.m_path);
    }
    else
    {
        if (reference.m_hasAuthority)
        {
            target.m_hasAuthority = true;
            target.m_authority = reference.m_authority;
            target.m_path = RemoveDotSegments(reference.m_path);
            target.m_hasQuery = reference.m_hasQuery;
            target.m_query = reference.m_query;
        }
        else
        {
            if (reference.m_path.empty())
            {
                // An empty reference path (such as "?x" or "#f") keeps the base path, and the base
                // query too unless the reference brings its own.
                target.m_path = base.m_path;
                target.m_hasQuery = reference.m_hasQuery || base.m_hasQuery;
                target.m_query = reference.m_hasQuery ? reference.m_query : base.m_query;
            }
            else
            {
                target.m_path = RemoveDotSegments(reference.m_path.starts_with('/')
                                                      ? std::string_view(reference.m_path)
                                                      : std::string_view(MergePaths(base, reference.m_path)));
                target.m_hasQuery = reference.m_hasQuery;
                target.m_query = reference.m_query;
            }
            target.m_hasAuthority = base.m_hasAuthority;
            target.m_authority = base.m_authority;
        }
        target.m_scheme = base.m_scheme;
    }
    target.m_hasFragment = reference.m_hasFragment;
    target.m_fragment = reference.m_fragment;
    return target;
}

std::string PercentEncodeBytes(std::string_view text, std::string_view set)
{
    std::string encoded;
    AppendPercentEncoded(encoded, text, set);
    return encoded;
}

// Escapes every byte up to 0x20, every byte above 0x7E (DEL included) and each byte of set. The
// escapes are appended to out, which is never cleared here.
void AppendPercentEncoded(std::string& out, std::string_view text, std::string_view set)
{
    out.reserve(out.size() + text.size());
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte > 0x7E || set.find(c) != std::string_view::npos)
        {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        }
        else
        {
            out += c;
        }
    }
}

std::string PercentDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Only a complete "%XX" is decoded. "%4" and "%zz" stay literal, and a decoded byte may be
        // NUL.
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0)
        {
            decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        }
        else
        {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string EncodePathText(std::string_view path)
{
    // '%' is in the set, so existing escapes are escaped again ("%20" becomes "%2520"). '?', '#'
    // and '\' can then never start a query, a fragment or a separator.
    return PercentEncodeBytes(path, "%?#\\:\"<>`{}");
}

// A scheme other than http, https or ftp is composed as it is. A web scheme without an authority
// yields an empty string. The login is kept, and an empty path becomes "/".
std::string NormalizeWebUrl(const CUriReference& url, std::string* fragment)
{
    if (fragment)
        fragment->clear();
    if (!IsFetchedScheme(url.m_scheme))
        return url.Compose();
    if (!url.m_hasAuthority)
        return std::string();
    // Every link of a crawl passes here: its pieces are written into this
    // thread's reused buffers, and only the URL itself is a new text.
    thread_local std::string authority;
    // Both buffers are overwritten on every call (assign and clear), so nothing from an earlier
    // link carries over.
    thread_local std::string path;
    // The authority is read by the program's one URL parser, which lowers
    // the host, takes the port apart and knows IPv6 literals.
    authority.assign(url.m_scheme).append("://").append(url.m_authority).append("/");
    CUrlParts parts;
    std::string ignored;
    // An empty string is returned for a bad port, an empty host or a forbidden host byte. noGuess
    // is true here because the scheme is always written.
    if (!ParseUrlToParts(authority.c_str(), parts, ignored, true))
        return std::string();
    path.clear();
    AppendPercentEncoded(path, url.m_path.empty() ? std::string_view("/") : std::string_view(url.m_path),
                         kPathEscapes);
    if (url.m_hasQuery)
    {
        path += '?';
        AppendPercentEncoded(path, url.m_query, kQueryEscapes);
    }
    if (fragment && url.m_hasFragment)
        fragment->append("#").append(url.m_fragment);
    return ComposeUrlFromParts(parts, path, true);
}

// The base is cleaned and split on every call. A caller resolving many references against one page
// can split the base once and use the other overload.
std::string ResolveUrlReference(std::string_view base, std::string_view reference, std::string* fragment)
{
    std::string cleaned;
    return ResolveUrlReference(CUriReference::Split(CleanReference(base, cleaned)), reference, fragment);
}

std::string ResolveUrlReference(const CUriReference& baseParts, std::string_view reference, std::string* fragment)
{
    if (fragment)
        fragment->clear();
    // The text is read in place; it is rewritten only when a rule below
    // changes it.
    std::string rewritten;
    std::string_view text = CleanReference(reference, rewritten);
    const std::string scheme = ReferenceScheme(text);
    // A non-web scheme comes back lower-cased with the rest as written: "MAILTO:x" gives
    // "mailto:x".
    if (!scheme.empty() && !IsFetchedScheme(scheme))
        return scheme + std::string(text.substr(scheme.size()));

    // Backslashes are only rewritten when the reference or its base is a web scheme. A relative
    // reference on a non-web base keeps them.
    if ((!scheme.empty() || IsFetchedScheme(baseParts.m_scheme)) &&
        text.substr(0, text.find_first_of("?#")).find('\\') != std::string_view::npos)
    {
        std::string forward(text);
        ForwardSlashesBeforeQuery(forward);
        rewritten = std::move(forward);
        text = rewritten;
    }
    if (!scheme.empty())
    {
        std::string_view rest = text.substr(scheme.size() + 1);
        if (scheme == baseParts.m_scheme && !rest.starts_with("//"))
        {
            // "http:g" on an http page: relative, as browsers read it.
            text = rest;
        }
        else if (!rest.starts_with("//"))
        {
            // "https:host/x" or "https:/host/x" from another scheme names
            // a host, as browsers read it.
            rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()));
            std::string named = scheme + "://" + std::string(rest);
            rewritten = std::move(named);
            text = rewritten;
        }
    }

    const CUriReference parts = CUriReference::Split(text);
    // A relative reference can only be resolved on an http, https or ftp base; on any other base
    // the result is empty.
    if (parts.m_scheme.empty() && !IsFetchedScheme(baseParts.m_scheme))
        return std::string();
    return NormalizeWebUrl(ResolveUriReference(baseParts, parts), fragment);
}
