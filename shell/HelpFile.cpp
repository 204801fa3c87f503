/*
 * Finds the help's contents page, maps help contexts to the page for a window or dialog, and shows
 * that page in the help window. FindHelpFilePath tries the configured path and then two folders
 * relative to the program. HelpPagePath looks the context up in kTopics and falls back to the
 * main-window page. When that page file is missing, it falls back to the contents page.
 * OpenHelpFile combines both and shows an error box when no contents page exists.
 */
#include "shell/HelpFile.h"

#include "foundation/files/FileSystem.h"
#include "foundation/files/PathUtils.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "platform/ui/ModalDriver.h"
#include "res/Resources.h"
#include "widgets/HelpWindow.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr char kContentsPage[] = "Tanglewarden.html";

// The README's window sections, by the name make-help gives their pages.
constexpr char kMainWindow[] = "main-window.html";
constexpr char kWizard[] = "select-new-action-and-the-task-wizard.html";
constexpr char kEditor[] = "editor-window.html";
constexpr char kTransfers[] = "transfer-queue-window.html";
constexpr char kTask[] = "task-window.html";
constexpr char kReports[] = "reports.html";
constexpr char kNewTask[] = "new-task-dialog.html";
constexpr char kFavorites[] = "favorite-sites.html";

struct Topic
{
    // Either kWindowHelpContext plus a frame kind, or a dialog template id.
    unsigned m_context;
    const char* m_page;
};

// Where each window and dialog is told about. The Settings pages, the
// stores' dialogs and the About box are told about with the main window,
// whose menus open them, and so is any dialog not named here.
constexpr Topic kTopics[] = {
    {kWindowHelpContext + 0, kMainWindow},
    {kWindowHelpContext + 1, kTransfers},
    {kWindowHelpContext + 2, kTransfers}, // the log windows Show Log opens
    {kWindowHelpContext + 3, kReports},
    {kWindowHelpContext + 4, kTask},
    {kWindowHelpContext + 5, kEditor},
    {IDD_SELECT_ACTION, kWizard},
    {IDD_TASK_WIZARD, kWizard},
    {IDD_WIZARD_INTRO, kWizard},
    {IDD_WIZARD_URL, kWizard},
    {IDD_WIZARD_PARAM, kWizard},
    {IDD_LINK_PROPERTIES, kWizard},
    {IDD_LINK_GENERAL_PAGE, kWizard},
    {IDD_LINK_FILTER_PAGE, kWizard},
    {IDD_POST_DATA, kWizard},
    {IDD_NEW_TASK, kNewTask},
    {IDD_TASK_GENERAL_PAGE, kNewTask},
    {IDD_FAVORITES, kFavorites},
    {IDD_REPORT_OPTIONS, kReports},
};
} // namespace

std::string FindHelpFilePath()
{
    const std::string configured = GetSettings().GetStringValue(SETTING_HELP_FILE_PATH);
    // An empty setting, or one naming a file that is not there, falls through to the search beside
    // the program.
    if (!configured.empty() && FileExists(configured))
        return configured;
    const std::string folder = GetModuleDirectory();
    // First the folder beside the program, then the installed share folder reached from its
    // parent.
    for (const char* below : {"Help", "../share/tanglewarden/Help"})
    {
        const std::string candidate = CombinePath(CombinePath(folder, below), kContentsPage);
        if (FileExists(candidate))
            return candidate;
    }
    return std::string();
}

std::string HelpPagePath(const std::string& contents, unsigned context)
{
    // Context 0 is the contents page itself, with no lookup.
    if (context == 0)
        return contents;
    const auto topic = std::find_if(std::begin(kTopics), std::end(kTopics),
                                    [context](const Topic& row) { return row.m_context == context; });
    const std::string folder = GetDirectoryPart(contents);
    // Contexts not in the table, such as the Settings pages, get the main window's page; for
    // example, IDD_FAVORITES gives favorite-sites.html in the contents' folder.
    const std::string page = CombinePath(folder, topic != std::end(kTopics) ? topic->m_page : kMainWindow);
    // A topic page missing from the folder gives the contents page instead.
    return FileExists(page) ? page : contents;
}

bool OpenHelpFile(unsigned context, QWidget* mainWindow)
{
    const std::string path = FindHelpFilePath();
    if (path.empty())
    {
        AfxMessageBox(LoadResourceString(IDS_HELP_NOT_FOUND), MB_OK | MB_ICONERROR);
        return false;
    }
    CHelpWindow::Shared(mainWindow).ShowPage(HelpPagePath(path, context));
    return true;
}
