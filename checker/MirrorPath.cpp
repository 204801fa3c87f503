#include "checker/MirrorPath.h"

#include "foundation/files/PathUtils.h"

#include <cstring>
#include <sys/stat.h>

namespace
{
bool IsUnsafe(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || std::strchr(":*?\"<>|", c) != nullptr;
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
        std::string segment(relative.substr(start, end - start));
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
    if (safe.empty())
        safe = "[default].html";
    // "~/..." would read as a path of its own and be taken whole.
    if (safe[0] == '~')
        safe[0] = '_';
    return CombinePath(folder, safe);
}

bool MirrorPathCrossesLink(std::string_view folder, std::string_view path)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty() || path.size() <= folder.size() || !path.starts_with(folder) ||
        (path[folder.size()] != '/' && folder != "/"))
        return false;
    for (size_t end = path.find('/', folder.size() + 1); end != std::string_view::npos;
         end = path.find('/', end + 1))
    {
        const std::string prefix(path.substr(0, end));
        struct stat status{};
        if (::lstat(prefix.c_str(), &status) != 0)
            return false;
        if (S_ISLNK(status.st_mode))
            return true;
    }
    return false;
}
