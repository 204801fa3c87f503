#include "foundation/files/PathUtils.h"

#include "foundation/links/UrlReference.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Position of the last separator of text; npos when it has none.
size_t LastSeparator(std::string_view text)
{
    return text.find_last_of("/\\");
}

std::string WithForwardSlashes(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

std::string ReadOwnExecutablePath()
{
    // readlink does not say whether it cut the result, so grow until it fits.
    std::string buffer(256, '\0');
    for (;;)
    {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
        {
            buffer.resize(static_cast<size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

bool IsLocalPath(std::string_view text)
{
    return text.starts_with('/') || text.starts_with("~/") || text.starts_with("file:");
}

const char* FindFileExtension(const char* text)
{
    if (!text)
        return nullptr;
    const char* dot = nullptr;
    for (const char* p = text; *p; ++p)
    {
        if (*p == '.')
            dot = p;
        else if (IsSeparator(*p))
            dot = nullptr;
    }
    return dot;
}

const char* FindFileName(const char* text)
{
    if (!text)
        return nullptr;
    const size_t pos = LastSeparator(text);
    return pos == std::string_view::npos ? nullptr : text + pos + 1;
}

std::string GetDirectoryPart(std::string_view text)
{
    const size_t pos = LastSeparator(text);
    return std::string(pos == std::string_view::npos ? text : text.substr(0, pos + 1));
}

std::string CombinePath(std::string_view folder, std::string_view name)
{
    if (IsLocalPath(name))
        return std::string(name);
    std::string left = WithForwardSlashes(folder);
    std::string right = WithForwardSlashes(name);
    while (!left.empty() && left.back() == '/')
        left.pop_back();
    while (!right.empty() && right.back() == '/')
        right.pop_back();
    const size_t start = right.find_first_not_of('/');
    right.erase(0, start == std::string::npos ? right.size() : start);
    // Joining an empty folder would make the name a path at the root: "a"
    // below "" stays "a", while "/" as the folder still gives "/a".
    if (left.empty() && !folder.empty())
        return "/" + right;
    if (left.empty())
        return right;
    return left + "/" + right;
}

std::string CollapseDotNames(std::string_view path)
{
    // The same steps as a URL's path takes (RFC 3986 5.2.4).
    std::string collapsed = RemoveDotSegments(path);
    while (collapsed.size() > 1 && collapsed.back() == '/')
        collapsed.pop_back();
    return collapsed;
}

std::string GetModulePath(const void* module)
{
    if (!module)
        return ReadOwnExecutablePath();
    Dl_info info{};
    if (::dladdr(module, &info) == 0 || !info.dli_fname)
        return {};
    std::string path(info.dli_fname);
    // The main program reports the name it was started with, which may be
    // relative or bare; its real path is the reliable answer.
    if (path.empty() || path.front() != '/')
        return ReadOwnExecutablePath();
    return path;
}

std::string GetModuleDirectory(const void* module)
{
    const std::string path = GetModulePath(module);
    const size_t pos = path.rfind('/');
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

std::string GetModuleFilePath(std::string_view name)
{
    return CombinePath(GetModuleDirectory(nullptr), name);
}

namespace
{

// FNV-1a, 64 bits: a stable hash that tells long names apart.
uint64_t NameHash(std::string_view name)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : name)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// The extension kept on a shortened name: ".html" of "a...b.html", when
// short and plain.
constexpr size_t kMaxKeptExtension = 12;

} // namespace

std::string ShortenMadeName(std::string_view name)
{
    if (name.size() <= kMaxMadeNameLength)
        return std::string(name);
    std::string extension;
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && name.size() - dot <= kMaxKeptExtension &&
        name.substr(dot).find_first_of("%/") == std::string_view::npos)
        extension = name.substr(dot);
    char hash[20];
    std::snprintf(hash, sizeof hash, "~%016llX", static_cast<unsigned long long>(NameHash(name)));
    size_t keep = kMaxMadeNameLength - std::strlen(hash) - extension.size();
    // Not inside a UTF-8 character, nor inside a %XX escape.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    if (keep >= 1 && name[keep - 1] == '%')
        keep -= 1;
    else if (keep >= 2 && name[keep - 2] == '%')
        keep -= 2;
    return std::string(name.substr(0, keep)) + hash + extension;
}

std::string ShortenMadeNames(std::string_view path)
{
    std::string result;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (start > 0)
            result += '/';
        result += ShortenMadeName(path.substr(start, end - start));
        start = end + 1;
    }
    return result;
}
