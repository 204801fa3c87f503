#pragma once
// A URL reference and how it becomes the URL a browser would load: the
// generic syntax of RFC 3986 (the parts of a reference, resolution against a
// base in section 5.2, dot-segment removal) with what browsers add for the
// web's own schemes (http, https, ftp):
// - white space and control characters around a reference are dropped, and
//   tabs and line ends inside it removed (editors wrap long attributes);
// - the scheme is compared and written in lower case, and any reference
//   that begins with "scheme:" is absolute, whatever the scheme;
// - for http, https and ftp, '\' reads as '/' before the query, a reference
//   "http:g" of the base's own scheme is relative (RFC 3986 5.4.2 allows
//   it, browsers do it), the host is lower case, the default port goes,
//   the path is at least "/", and bytes a URL cannot carry as they are
//   (controls, blanks, '"', '<', '>', '`', '{', '}', non-ASCII) are
//   percent-encoded, so UTF-8 text becomes its UTF-8 escapes;
// - the fragment is never part of what is requested: the resolved URL comes
//   without it and the fragment is handed back on its own.
//
// Every function takes untrusted text and never reads outside it.

#include <string>
#include <string_view>

// The reference without the C0 controls and blanks around it, and without
// the tabs, carriage returns and line feeds inside it.
std::string CleanReference(std::string_view reference);
// The same as a view: of the reference itself when nothing inside it is
// dropped (most references), else of storage, which then holds it.
std::string_view CleanReference(std::string_view reference, std::string& storage);

// The length of the scheme name at the start of text (RFC 3986 3.1: a
// letter, then letters, digits, '+', '-' or '.', then ':'); 0 when text
// does not begin with one.
size_t ReferenceSchemeLength(std::string_view text);

// The scheme of text in lower case ("HTTP://x" gives "http"); empty when it
// has none.
std::string ReferenceScheme(std::string_view text);

// Whether the scheme (lower case) is one this program fetches: http, https
// or ftp. Other schemes are shown as they are and never requested.
bool IsFetchedScheme(std::string_view scheme);

// The five parts of a URI reference (RFC 3986 section 3). A part that is
// absent differs from an empty one ("http://a/?" has an empty query).
struct CUriReference
{
    std::string m_scheme; // lower case; empty: none
    bool m_hasAuthority = false;
    std::string m_authority;
    std::string m_path;
    bool m_hasQuery = false;
    std::string m_query;
    bool m_hasFragment = false;
    std::string m_fragment;

    // Splits text as the regular expression of RFC 3986 appendix B does.
    static CUriReference Split(std::string_view text);
    // The text again (RFC 3986 5.3).
    std::string Compose() const;
};

// RFC 3986 5.2.4: "." and ".." segments removed; ".." never climbs above
// the root ("/../g" is "/g").
std::string RemoveDotSegments(std::string_view path);

// RFC 3986 5.2.2 (strict): the target of reference against base.
CUriReference ResolveUriReference(const CUriReference& base, const CUriReference& reference);

// Each byte of text that is a control, a blank, above 0x7E or in set becomes
// '%' and two upper-case hexadecimal digits; a '%' is never escaped again.
std::string PercentEncodeBytes(std::string_view text, std::string_view set);
// PercentEncodeBytes appended to out.
void AppendPercentEncoded(std::string& out, std::string_view text, std::string_view set);

// '%' followed by two hexadecimal digits becomes that byte; any other '%'
// stays as it stands ("100%" keeps its '%').
std::string PercentDecode(std::string_view text);

// A server's file name or path (an FTP listing entry, a link's target) as
// the path of a URL reference: every byte that would change what the
// reference says ('%', '?', '#', '\\', ':' and those PercentEncodeBytes
// escapes) is escaped, '/' stays a separator, so PercentDecode of the
// resolved path gives the name back.
std::string EncodePathText(std::string_view path);

// reference resolved against base as a browser does (see above); both may be
// any URL text. Empty when the result has no usable form: a relative
// reference against a base without a scheme, or an http, https or ftp URL
// without a host. A reference with a scheme other than http, https and ftp
// comes back cleaned, its scheme in lower case, its fragment kept. When
// fragment is given it receives the fragment cut from an http, https or ftp
// result ("#x"; empty when there was none).
std::string ResolveUrlReference(std::string_view base, std::string_view reference, std::string* fragment = nullptr);
// The same against a base already split (a page's many links read it once).
std::string ResolveUrlReference(const CUriReference& base, std::string_view reference,
                                std::string* fragment = nullptr);

// An http, https or ftp URL in the form every resolved URL has (lower-case
// scheme and host, no default port, path at least "/", escapes where
// needed, no fragment); empty when it has no host. Another URL comes back
// as it is.
std::string NormalizeWebUrl(const CUriReference& url, std::string* fragment = nullptr);
