#include "res/Resources.h"
#include "res/SettingsPageIcons.h"

#include <QIcon>
#include <QString>

#include <algorithm>
#include <mutex>

// Qt's resource file is compiled into this static library; registering it
// once by hand keeps it from being dropped by the linker.
static void InitImageResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(images); });
}

namespace
{
constexpr ImageDesc kBitmaps[] = {
    {IDB_FAVORITES, ":/res/images/bitmap_144.png", 16, 2},
    {IDB_LINE_HTTP, ":/res/images/bitmap_174.png", 16, 1},
    {IDB_SORT_ASCENDING, ":/res/images/bitmap_182.png", 16, 1},
    {IDB_SORT_DESCENDING, ":/res/images/bitmap_183.png", 16, 1},
    {IDB_LINE_LOCAL, ":/res/images/bitmap_184.png", 16, 1},
    {IDB_ACTIONS_LARGE, ":/res/images/bitmap_192.png", 32, 1},
    {IDB_VIEW_ICONS, ":/res/images/pic_view_icons_16.png", 16, 1},
    {IDB_LISTS_SMALL, ":/res/images/bitmap_194.png", 16, 2},
    {IDB_WIZARD, ":/res/images/bitmap_195.png", 96, 1},
    {IDB_LINKS_SMALL, ":/res/images/bitmap_212.png", 16, 28},
    {IDB_SETTINGS_BANNER, ":/res/images/bitmap_226.png", 40, 1},
    {IDB_LINE_MISSING, ":/res/images/bitmap_239.png", 16, 1},
    {IDB_GROUP_STATES, ":/res/images/bitmap_240.png", 30, 6},
    {IDB_VIEW_LIST, ":/res/images/pic_view_list_16.png", 16, 1},
    {IDB_VIEW_DETAILS, ":/res/images/pic_view_details_16.png", 16, 1},
    {IDB_ACTIONS_SMALL, ":/res/images/bitmap_247.png", 16, 1},
    {IDB_LINKS_LARGE, ":/res/images/bitmap_248.png", 32, 28},
    {IDB_PROXY_STATES, ":/res/images/bitmap_2080.png", 16, 2},
};

constexpr ImageDesc kIcons[] = {
    {IDI_MAINFRAME, ":/res/images/pic_check_links_32.png", 32, 1},
    {IDI_PASSWORDS, ":/res/images/pic_key_32.png", 32, 1},
    {IDI_ACTION0, ":/res/images/pic_check_links_32.png", 32, 1},
    {IDI_ACTION1, ":/res/images/pic_browse_links_32.png", 32, 1},
    {IDI_ACTION2, ":/res/images/pic_browse_offline_32.png", 32, 1},
    {IDI_ACTION3, ":/res/images/pic_download_site_32.png", 32, 1},
    {IDI_ACTION4, ":/res/images/pic_edit_32.png", 32, 1},
    {IDI_ACTION5, ":/res/images/pic_new_32.png", 32, 1},
    {IDI_LOCK, ":/res/images/pic_lock_16.png", 16, 1},
    {IDI_PROPERTIES, ":/res/images/pic_properties_16.png", 16, 1},
};

QImage Load(std::span<const ImageDesc> table, UINT id)
{
    InitImageResources();
    const auto found =
        std::find_if(table.begin(), table.end(), [id](const ImageDesc& image) { return image.m_id == id; });
    return found == table.end() ? QImage() : QImage(QString::fromLatin1(found->m_path));
}
// The desktop's name first where the freedesktop naming has the action; our
// own picture for what no theme has (link checks, copying a site, the queue).
constexpr ThemedIconDesc kCommandIcons[] = {
    {ID_FILE_NEW, "document-new", "new"},
    {ID_FILE_OPEN, "document-open", "open"},
    {ID_TASK_STOP, "process-stop", "stop"},
    {ID_TASK_CONTINUE, "media-playback-start", "continue"},
    {ID_TASK_REFRESH, "view-refresh", "refresh"},
    {ID_TASK_REPORT, nullptr, "report"},
    {ID_VIEW_VIEWS, nullptr, "views"},
    {ID_VIEW_TRANSFER_QUEUE, nullptr, "queue"},
    {ID_TOOLS_SETTINGS, "preferences-system", "settings"},
    {ID_TOOLS_FAVORITES, "user-bookmarks", "favourites"},
    {ID_HELP_CONTENTS, "help-contents", "help"},
    {ID_INFO_LOG, nullptr, "log"},
    {ID_LINK_RESUME, "media-playback-start", "continue"},
    {ID_QUEUE_RESUME_ALL, nullptr, "resume_all"},
    {ID_LINK_STOP, "process-stop", "stop"},
    {ID_QUEUE_STOP_ALL, nullptr, "stop_all"},
    {ID_QC_START, "go-next", "go"},
    {ID_QC_BROWSE, "document-open", "open"},
    {ID_QC_PROPERTIES, "document-properties", "properties"},
};

// The task actions' icons (Select New Action, New Task), by icon id.
constexpr ThemedIconDesc kActionIcons[] = {
    {IDI_ACTION0, nullptr, "check_links"},    {IDI_ACTION1, nullptr, "browse_links"},
    {IDI_ACTION2, nullptr, "browse_offline"}, {IDI_ACTION3, nullptr, "download_site"},
    {IDI_ACTION4, "accessories-text-editor", "edit"},
    {IDI_ACTION5, "document-new", "new"},
};

// The Settings pages, by their descriptions' ids: each category its own
// picture in the tree and the banner.
constexpr ThemedIconDesc kSettingsPageIcons[] = {
    {IDD_SETTINGS_GENERAL, "preferences-system", "settings"},
    {IDD_SETTINGS_LINKS, nullptr, "check_links"},
    {IDD_SETTINGS_CONNECTIONS, "network-transmit-receive", "connection"},
    {IDD_SETTINGS_PROXY, "network-server", "proxy"},
    {IDD_SETTINGS_HTTP, "applications-internet", "web"},
    {IDD_SETTINGS_FTP, "folder-remote", "ftp"},
};

constexpr int kPictureSizes[] = {16, 24, 32};

QIcon LoadThemed(std::span<const ThemedIconDesc> table, UINT id)
{
    const auto found =
        std::find_if(table.begin(), table.end(), [id](const ThemedIconDesc& icon) { return icon.m_id == id; });
    return found == table.end() ? QIcon() : LoadThemedIcon(*found);
}
} // namespace

std::span<const ImageDesc> GetBitmaps()
{
    return kBitmaps;
}

std::span<const ImageDesc> GetIcons()
{
    return kIcons;
}

QImage LoadBitmapResource(UINT id)
{
    return Load(kBitmaps, id);
}

QImage LoadIconResource(UINT id)
{
    return Load(kIcons, id);
}

std::span<const ThemedIconDesc> GetCommandIcons()
{
    return kCommandIcons;
}

std::span<const ThemedIconDesc> GetActionIcons()
{
    return kActionIcons;
}

QIcon LoadPictureIcon(const char* picture)
{
    InitImageResources();
    QIcon icon;
    for (int size : kPictureSizes)
        icon.addFile(QStringLiteral(":/res/images/pic_%1_%2.png").arg(QLatin1String(picture)).arg(size), QSize(size, size));
    return icon;
}

QIcon LoadThemedIcon(const ThemedIconDesc& icon)
{
    QIcon ours = LoadPictureIcon(icon.m_picture);
    return icon.m_themeName ? QIcon::fromTheme(QLatin1String(icon.m_themeName), ours) : ours;
}

QIcon LoadCommandIcon(UINT command)
{
    return LoadThemed(kCommandIcons, command);
}

QIcon LoadActionIcon(UINT iconId)
{
    return LoadThemed(kActionIcons, iconId);
}

std::span<const ThemedIconDesc> GetSettingsPageIcons()
{
    return kSettingsPageIcons;
}

QIcon LoadSettingsPageIcon(UINT pageTemplate)
{
    return LoadThemed(kSettingsPageIcons, pageTemplate);
}
