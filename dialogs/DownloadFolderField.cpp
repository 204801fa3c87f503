#include "dialogs/DownloadFolderField.h"

#include "foundation/files/FileSystem.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "checker/TaskSettings.h"
#include "platform/core/LocalPath.h"
#include "platform/core/Text.h"
#include "platform/ui/DataExchange.h"
#include "res/Resources.h"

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

bool CanCreateFolder(const std::string& folder)
{
    std::string existing = folder;
    while (!existing.empty() && !DirectoryExists(existing) && !FileExists(existing))
    {
        const size_t slash = existing.find_last_of('/');
        existing = slash == 0 || slash == std::string::npos ? std::string("/") : existing.substr(0, slash);
        if (existing == "/")
            break;
    }
    return DirectoryExists(existing) && access(existing.c_str(), W_OK | X_OK) == 0;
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
    if (!resolved.empty() && !DirectoryExists(resolved) && !CanCreateFolder(resolved))
    {
        dx.Fail(Format(LoadResourceString(IDS_CANNOT_CREATE_DIRECTORY), resolved.c_str()));
        return;
    }
    folder = resolved;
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
