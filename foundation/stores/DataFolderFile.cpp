/*
 * Finds store files in the data folder, saves one and announces it to other running copies, and
 * names the folder locked while a file is rewritten.
 */
#include "foundation/stores/DataFolderFile.h"

#include "foundation/desktop/AppIdentity.h"
#include "foundation/desktop/ShellHooks.h"
#include "foundation/files/PathUtils.h"

std::string GetDataFolderFilePath(std::string_view fileName)
{
    const std::string folder = GetAppIdentity().GetDataFolderPath();
    return folder.empty() ? std::string() : CombinePath(folder, fileName);
}

bool SaveAndAnnounce(std::string_view fileName, unsigned broadcastCode,
                     const std::function<bool(const std::string& path)>& save,
                     const std::function<int64_t()>& argument)
{
    const std::string path = GetDataFolderFilePath(fileName);
    if (path.empty() || !save(path))
        return false;
    // The argument is read only after save succeeded, so it reflects what was written.
    PostInstanceBroadcast(broadcastCode, argument());
    return true;
}

std::string GetStoreLockPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" this gives "/"; for "a/b", "a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
