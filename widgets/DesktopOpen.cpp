#include "widgets/DesktopOpen.h"

#include "foundation/desktop/ShellHelpers.h"
#include "foundation/files/FileSystem.h"
#include "foundation/files/PathUtils.h"
#include "platform/core/LocalPath.h"
#include "platform/core/Text.h"
#include "platform/ui/ModalDriver.h"
#include "res/Resources.h"

bool OpenWithDesktop(const std::string& target)
{
    if (ShellOpen(target))
        return true;
    std::string path;
    const bool missing = IsLocalPath(target) && ToFileSystemPath(target, path) && GetPathKind(path) == kPathMissing;
    const UINT reason = missing ? IDS_OPEN_FILE_MISSING : IDS_NO_DESKTOP_OPENER;
    (void)AfxMessageBox(Format(LoadResourceString(reason), target.c_str()), MB_OK | MB_ICONWARNING);
    return false;
}
