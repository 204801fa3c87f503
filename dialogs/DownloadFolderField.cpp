/*
 * Turns the typed download folder into a checked path. ResolveDownloadFolder maps blank text to
 * the default and sends other text through ToFileSystemPath. DownloadFolderProblem then tests
 * whether the folder, or its nearest existing ancestor, accepts a new sub-folder by making and
 * removing a temporary one. DDX_DownloadFolder ties both to a dialog field and writes the result
 * back, and ConfirmTaskDownloadFolder stores that result on a task.
 */
#include "dialogs/DownloadFolderField.h"

#include "foundation/files/FileSystem.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "checker/TaskSettings.h"
#include "platform/core/LocalPath.h"
#include "platform/core/PosixFile.h"
#include "platform/core/Text.h"
#include "platform/ui/DataExchange.h"
#include "res/Resources.h"

#include <cerrno>
#include <cstdlib>

#include <unistd.h>

bool ResolveDownloadFolder(const std::string& typed, const std::string& defaultFolder, std::string& folder,
                           std::string& error)
{
    const std::string text = Trim(typed);
    if (text.empty())
    {
        folder = defaultFolder;
        return true;
    }
    std::string path;
    if (!ToFileSystemPath(text, path))
    {
        error = "The download folder \"" + text + "\" is not an absolute path.";
        return false;
    }
    folder = path;
    return true;
}

namespace
{
// Makes an empty folder in parent and removes it again: 0 when that worked,
// else the system's error number.
int TryWritingInto(const std::string& parent)
{
    // mkdtemp replaces the six X's in place with a unique suffix, so probe then holds the name to
    // remove; a '/' is added only when parent lacks one.
    std::string probe = parent + (parent.ends_with('/') ? "" : "/") + ".tw-probe-XXXXXX";
    if (!mkdtemp(probe.data()))
        return errno;
    (void)rmdir(probe.c_str());
    return 0;
}
} // namespace

std::string DownloadFolderProblem(const std::string& folder)
{
    if (DirectoryExists(folder))
    {
        const int error = TryWritingInto(folder);
        return error == 0 ? std::string()
                          : Format("Cannot write into the folder \"%s\": %s.", folder.c_str(), PosixErrorText(error).c_str());
    }
    // The folder is made with its missing parents when a file goes into it:
    // the nearest part that exists must take a new folder.
    std::string existing = folder;
    // Walks up one component at a time until something exists. "/data/a/b" with only "/data"
    // present checks "/data/a/b", then "/data/a", then "/data"; reaching "/" ends the loop.
    while (GetPathKind(existing) == kPathMissing && existing != "/")
    {
        const size_t slash = existing.find_last_of('/');
        existing = slash == 0 || slash == std::string::npos ? std::string("/") : existing.substr(0, slash);
    }
    const std::string cannot = Format(LoadResourceString(IDS_CANNOT_CREATE_DIRECTORY), folder.c_str());
    if (!DirectoryExists(existing))
        return cannot + " \"" + existing + "\" is not a folder.";
    if (const int error = TryWritingInto(existing); error != 0)
        return cannot + " No folder can be made in \"" + existing + "\": " + PosixErrorText(error) + ".";
    return {};
}

void DDX_DownloadFolder(CDataExchange& dx, int id, std::string& folder, const std::string& defaultFolder)
{
    if (dx.Failed())
        return;
    if (!dx.m_bSaveAndValidate)
    {
        DDX_Text(dx, id, folder);
        return;
    }
    std::string typed;
    DDX_Text(dx, id, typed);
    std::string resolved;
    std::string error;
    if (!ResolveDownloadFolder(typed, defaultFolder, resolved, error))
    {
        dx.Fail(error);
        return;
    }
    // An empty result, which comes only from an empty default, is not probed.
    if (const std::string problem = resolved.empty() ? std::string() : DownloadFolderProblem(resolved);
        !problem.empty())
    {
        dx.Fail(problem);
        return;
    }
    folder = resolved;
    // A loading exchange writes the resolved path back, so the field shows the folder that will be
    // used.
    CDataExchange shown(dx.m_pDlgWnd, false);
    DDX_Text(shown, id, folder);
}

bool ConfirmTaskDownloadFolder(CDialog& dialog, int id, IPropertySet& task, const CPropertySet* settings)
{
    CDataExchange dx(&dialog, true);
    std::string folder;
    DDX_DownloadFolder(dx, id, folder, DefaultTaskDownloadFolder(settings));
    if (dx.Failed())
        return false;
    task.SetString(TASK_DOWNLOAD_FOLDER, folder.c_str());
    return true;
}
