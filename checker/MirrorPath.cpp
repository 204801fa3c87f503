#include "checker/MirrorPath.h"

#include "foundation/files/PathUtils.h"
#include "transfer/client/LocalNaming.h"

#include <cstring>

namespace
{
bool IsUnsafe(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || std::strchr(":*?\"<>|", c) != nullptr;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xe  ? 3
                              : (lead >> 3) == 0x1e ? 4
                                                    : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

// One segment with its percent escapes decoded, but those that stand for a
// byte no name can hold (a separator, a control character, one of the
// characters other systems refuse); the segment as it stands when the
// decoded name would not be UTF-8.
std::string DecodeSegment(const std::string& segment)
{
    std::string decoded;
    decoded.reserve(segment.size());
    for (size_t i = 0; i < segment.size(); ++i)
    {
        const int high = segment[i] == '%' && i + 2 < segment.size() ? HexValue(segment[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(segment[i + 2]) : -1;
        const char byte = static_cast<char>(high * 16 + low);
        if (low < 0 || byte == '/' || byte == '\\' || IsUnsafe(byte))
        {
            decoded += segment[i];
            continue;
        }
        decoded += byte;
        i += 2;
    }
    return IsUtf8(decoded) ? decoded : segment;
}
} // namespace

std::string MirrorPathBelow(std::string_view folder, std::string_view relative)
{
    std::string safe;
    size_t start = 0;
    while (start <= relative.size())
    {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = relative.size();
        std::string segment = DecodeSegment(std::string(relative.substr(start, end - start)));
        start = end + 1;
        if (segment.empty() || segment == "." || segment == "..")
            continue;
        for (char& c : segment)
        {
            if (IsUnsafe(c))
                c = '_';
        }
        if (!safe.empty())
            safe += '/';
        safe += ShortenMadeName(segment);
    }
    const bool namesFolder = relative.empty() || relative.back() == '/' || relative.back() == '\\';
    if (safe.empty() || namesFolder)
        safe += (safe.empty() ? "" : "/") + std::string(kFolderPageName);
    // "~/..." would read as a path of its own and be taken whole.
    if (safe[0] == '~')
        safe[0] = '_';
    return CombinePath(folder, safe);
}

std::string MirrorRelativePath(std::string_view base, std::string_view url)
{
    // The folder of the start page: up to its last '/' (a query may hold
    // slashes of its own).
    base = base.substr(0, base.find_first_of("?#"));
    const size_t folderEnd = base.rfind('/');
    // A site named without a path ("host:8080") is its root folder.
    const std::string folder =
        folderEnd == std::string_view::npos ? std::string(base) + '/' : std::string(base.substr(0, folderEnd + 1));
    size_t common = 0;
    for (size_t i = 0; i < folder.size() && i < url.size() && folder[i] == url[i]; ++i)
    {
        if (folder[i] == '/')
            common = i + 1;
    }
    std::string_view rest = url.substr(common);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    return std::string(rest);
}
