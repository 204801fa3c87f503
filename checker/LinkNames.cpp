/*
 * Maps the link enumerations to the names shown to the user and sorts URLs, link types and tag
 * types into the groups the display and the page sizes use. Each name lookup goes through one
 * bounds-checked helper over a fixed table, so a stored or out-of-range value yields an empty name
 * rather than a read past the table. The display protocol is read from the URL's scheme alone, and
 * a mask test gives the bit for one enumeration value.
 */
#include "checker/LinkNames.h"

#include "foundation/files/PathUtils.h"
#include "foundation/links/UrlParts.h"
#include "foundation/markup/LinkWalk.h"

#include <array>
#include <string>

namespace
{
constexpr std::array<std::string_view, kLinkStateCount> kStateNames = {
    "Unknown", "Waiting", "Processing", "Downloaded", "Info only", "Broken", "Redirected",
    "Not supported", "Not available offline", "Filtered", "Stopped", "Max recursion", "Is External",
};

constexpr std::array<std::string_view, kLinkScopeCount> kScopeNames = {
    "Unknown", "Internal", "External", "Extra external", "Not supported",
};

constexpr std::array<std::string_view, kLinkProtocolCount> kProtocolNames = {
    "Unknown", "Local", "HTTP", "HTTPS", "FTP", "SMPT(E-mail)", "Script",
};

template <size_t N>
std::string_view NameAt(const std::array<std::string_view, N>& table, int index)
{
    // A value equal to N is already outside the table: LinkStateName(13) gives "" because the
    // state table holds exactly 13 names, 0 to 12.
    if (index < 0 || static_cast<size_t>(index) >= N)
        return {};
    return table[static_cast<size_t>(index)];
}
} // namespace

std::string_view LinkStateName(int state)
{
    return NameAt(kStateNames, state);
}

std::string CannotParseUrlText(std::string_view address)
{
    return "cannot parse URL: " + std::string(address);
}

std::string_view LinkScopeName(int scope)
{
    return NameAt(kScopeNames, scope);
}

std::string_view LinkProtocolName(int protocol)
{
    return NameAt(kProtocolNames, protocol);
}

int GetLinkProtocol(std::string_view url)
{
    if (IsLocalPath(url))
        return kProtocolLocal;
    // The scheme is read from the front of the text alone (no guessing), so
    // a copy of its head will do: a table counts every link, and a copy of
    // the whole URL for each count was one allocation per link and change.
    char head[32] = {};
    // At most 31 characters are copied, and the zeroed array keeps the copy terminated, so a long
    // URL costs no allocation and a short one is padded with zeros.
    url.copy(head, sizeof head - 1);
    switch (GetUrlScheme(head, true))
    {
    case URL_SCHEME_HTTP:
        return kProtocolHttp;
    case URL_SCHEME_HTTPS:
        return kProtocolHttps;
    case URL_SCHEME_FTP:
        return kProtocolFtp;
    case URL_SCHEME_MAILTO:
        return kProtocolMail;
    case URL_SCHEME_JAVASCRIPT:
        return kProtocolScript;
    default:
        return kProtocolUnknown;
    }
}

bool IsContainerType(int linkType)
{
    switch (linkType)
    {
    case kTypeHtml:
    case kTypeFtpList:
    case kTypeLocalFolder:
    case kTypeHttpRedirect:
    case kTypeForm:
    case kTypeGenericUrl:
    case kTypeUrlList:
        return true;
    default:
        return false;
    }
}

bool IsPagePartTag(int tagType)
{
    // The ranges rely on the tag kinds between each pair of bounds being consecutive in
    // LinkWalk.h's enumeration; a kind inserted between two bounds joins the set.
    return tagType == kLinkImgSrc || tagType == kLinkLinkHref ||
           (tagType >= kLinkFrameSrc && tagType <= kLinkAppletArchive) ||
           (tagType >= kLinkBodyBackground && tagType <= kLinkBgsoundSrc) ||
           (tagType >= kLinkMediaSrc && tagType <= kLinkCssImport);
}

bool IsFrameTag(int tagType)
{
    return tagType == kLinkFrameSrc || tagType == kLinkIframeSrc || tagType == kLinkLayerSrc ||
           tagType == kLinkIlayerSrc;
}

bool MaskHasBit(int32_t mask, int value)
{
    if (value < 0 || value > 31)
        return false;
    // The mask is made unsigned before the shift so that bit 31 of a negative mask reads as set.
    // For example, mask 10 (binary 1010) gives true for value 1 and false for value 2.
    return (static_cast<uint32_t>(mask) >> value) & 1u;
}
