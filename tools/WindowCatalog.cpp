/*
 * Builds the catalog of the program's dialogs and small windows and opens them to be looked at.
 * Each entry pairs a name and a list of resource ids with a function that, given the services,
 * opens its window and passes it to a WindowLook, sometimes several times under different names as
 * the window changes. Modal dialogs go through Run, where a CRecordingModalDriver script makes the
 * look while DoModal is still open. Tool windows and bars are shown directly instead. The catalog
 * is built once, on the first call of DialogCatalog. OpenDescribedDialog looks at a plain dialog
 * built from a description rather than from the catalog.
 */
#include "tools/WindowCatalog.h"

#include "checker/TaskSettings.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/CacheDlg.h"
#include "dialogs/ComposeUrlDlg.h"
#include "dialogs/CookiesDlg.h"
#include "dialogs/FavoritesDlg.h"
#include "dialogs/LinkPropertiesDlg.h"
#include "dialogs/NewTaskDlg.h"
#include "dialogs/PasswordsDlg.h"
#include "dialogs/PostDataDlg.h"
#include "dialogs/PropertiesDlg.h"
#include "dialogs/ProxyDlg.h"
#include "dialogs/ReportOptionsDlg.h"
#include "dialogs/SelectActionDlg.h"
#include "dialogs/SettingsDlg.h"
#include "dialogs/ShowSettingsDialog.h"
#include "dialogs/TaskGeneralPage.h"
#include "dialogs/TaskWizardDlg.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/RecordingModalDriver.h"
#include "shell/QuickConnectBar.h"
#include "widgets/Base64Dlg.h"
#include "widgets/HelpWindow.h"
#include "widgets/LoginPromptDlg.h"
#include "widgets/ServerCertificateDlg.h"
#include "widgets/TextPromptDlg.h"
#include "widgets/WaitDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <fstream>

#include <memory>

namespace
{
// Handles the events pending now, so a window shown or changed just before is laid out and painted
// before it is looked at.
void Settle()
{
    // Twice: a layout activated by the first round can post more.
    QApplication::processEvents();
    QApplication::processEvents();
}

// Runs a dialog as the program does, the script looking at it while it is
// open.
void Run(CDialog& dialog, const std::function<void(QDialog&)>& script)
{
    // The driver belongs to this call only; the script it holds refers to script by reference,
    // which stays valid because DoModal returns before Run does.
    CRecordingModalDriver driver;
    driver.SetDialogScript(
        [&script](QDialog& shown)
        {
            // The dialog's first layout is finished before the script sees it, so its first look
            // shows it laid out.
            Settle();
            script(shown);
        });
    // The look happens inside this call, from the driver's script, while the dialog is open.
    dialog.DoModal();
}

void RunAndLook(CDialog& dialog, const std::string& name, const WindowLook& look)
{
    // name and look are captured by reference; both outlive the lambda because Run returns only
    // once DoModal has.
    Run(dialog, [&](QDialog& shown) { look(name, shown); });
}

// Gives task dialogs the catalog's settings, a save that reports success without saving anything
// and a show-settings that does nothing, so opening them needs no other part of the program.
CTaskDialogContext TaskContext(const CCatalogServices& services)
{
    CTaskDialogContext context;
    context.m_settings = services.m_settings;
    context.m_saveSettings = [] { return true; };
    context.m_showSettings = [] {};
    return context;
}

// When id names no button, the cast yields null and nothing is clicked, but events are still
// settled so whatever the click led to is laid out before the next look.
void Click(CDialog& dialog, int id)
{
    if (auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id)))
        button->click();
    Settle();
}

// One entry per Settings page: the dialog opens on the page stored as the
// last one shown.
CCatalogEntry SettingsEntry(const char* name, const char* path, UINT page)
{
    // Each call first stores path as the last Settings page shown, so the dialog opens on that
    // page; the ids list the dialog and that page. name and path are captured as pointers, so they
    // must outlive the catalog, which holds for the string literals passed below.
    return {name,
            {IDD_SETTINGS, page},
            [name, path](const CCatalogServices& services, const WindowLook& look)
            {
                services.m_settings->SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, path);
                CSettingsContext context;
                context.m_settings = services.m_settings;
                context.m_passwords = services.m_passwords;
                context.m_saveSettings = [] { return true; };
                // The dialog works on this copy, which Visit fills from the services' settings.
                CPropertySet workingCopy(false);
                services.m_settings->Visit(workingCopy);
                std::unique_ptr<CSettingsDlg> dialog = MakeSettingsDialog(context, workingCopy);
                RunAndLook(*dialog, name, look);
            }};
}

// An entry that shows one dialog made by make from the services.
template <class Make> CCatalogEntry DialogEntry(const char* name, UINT description, Make make)
{
    // make is captured by value, so the entry can be run any number of times, each run building a
    // new dialog that is destroyed when the run ends.
    return {name,
            {description},
            [name, make](const CCatalogServices& services, const WindowLook& look)
            {
                const auto dialog = make(services);
                RunAndLook(*dialog, name, look);
            }};
}

// Entries keep the order in which they are pushed here.
std::vector<CCatalogEntry> MakeCatalog()
{
    std::vector<CCatalogEntry> entries;
    entries.push_back({"quick-connect",
                       {IDD_QUICK_CONNECT},
                       [](const CCatalogServices& services, const WindowLook& look)
                       {
                           // The bar is a plain widget, shown rather than run modally; it and its
                           // owner are destroyed when the function returns, after the look.
                           CCmdTarget owner;
                           CQuickConnectBar bar(*services.m_settings, owner);
                           bar.show();
                           Settle();
                           look("quick-connect", bar);
                       }});
    entries.push_back(DialogEntry("login-prompt", IDD_LOGIN_PROMPT,
                                  [](const CCatalogServices& services)
                                  { return std::make_unique<CLoginPromptDlg>(*services.m_prompts); }));
    entries.push_back(DialogEntry("server-certificate", IDD_SERVER_CERTIFICATE,
                                  [](const CCatalogServices& services)
                                  { return std::make_unique<CServerCertificateDlg>(*services.m_prompts); }));
    entries.push_back({"text-prompt",
                       {IDD_TEXT_PROMPT},
                       [](const CCatalogServices&, const WindowLook& look)
                       {
                           // The caption, label and history are set before the dialog runs, so the
                           // look shows them filled in.
                           CTextPromptDlg dialog;
                           dialog.m_caption = "Find";
                           dialog.m_label = "&Find what:";
                           dialog.m_history = {"index.html", "http://www.example.com/"};
                           RunAndLook(dialog, "text-prompt", look);
                       }});
    entries.push_back(DialogEntry("base64", IDD_BASE64,
                                  [](const CCatalogServices&) { return std::make_unique<CBase64Dlg>(); }));
    entries.push_back(
        DialogEntry("wait", IDD_WAIT, [](const CCatalogServices&) { return std::make_unique<CWaitDlg>(); }));
    entries.push_back(SettingsEntry("settings-general", "General", IDD_SETTINGS_GENERAL));
    entries.push_back(SettingsEntry("settings-links", "Links", IDD_SETTINGS_LINKS));
    entries.push_back(SettingsEntry("settings-connections", "Connections", IDD_SETTINGS_CONNECTIONS));
    entries.push_back(SettingsEntry("settings-proxy", "Connections\\Proxy", IDD_SETTINGS_PROXY));
    entries.push_back(SettingsEntry("settings-http", "HTTP", IDD_SETTINGS_HTTP));
    entries.push_back(SettingsEntry("settings-ftp", "FTP", IDD_SETTINGS_FTP));
    entries.push_back(DialogEntry("enter-proxy", IDD_ENTER_PROXY,
                                  [](const CCatalogServices&) { return std::make_unique<CProxyDlg>(); }));
    entries.push_back(DialogEntry("compose-url", IDD_COMPOSE_URL,
                                  [](const CCatalogServices&)
                                  { return std::make_unique<CComposeUrlDlg>(); }));
    entries.push_back(DialogEntry("post-data", IDD_POST_DATA,
                                  [](const CCatalogServices&) { return std::make_unique<CPostDataDlg>(); }));
    entries.push_back(DialogEntry("report-options", IDD_REPORT_OPTIONS,
                                  [](const CCatalogServices& services) {
                                      return std::make_unique<CReportOptionsDlg>(*services.m_settings,
                                                                                 [] { return true; });
                                  }));
    // One run gives two looks: each tab is selected and settled in turn, the two page ids covering
    // what each tab shows.
    entries.push_back({"link-properties",
                       {IDD_LINK_PROPERTIES, IDD_LINK_GENERAL_PAGE, IDD_LINK_FILTER_PAGE},
                       [](const CCatalogServices& services, const WindowLook& look)
                       {
                           CLinkPropertiesDlg dialog(TaskContext(services));
                           Run(dialog,
                               [&](QDialog& shown)
                               {
                                   dialog.SelectTab(0);
                                   Settle();
                                   look("link-properties-general", shown);
                                   dialog.SelectTab(1);
                                   Settle();
                                   look("link-properties-filter", shown);
                               });
                       }});
    entries.push_back(DialogEntry("select-action", IDD_SELECT_ACTION,
                                  [](const CCatalogServices& services)
                                  { return std::make_unique<CSelectActionDlg>(TaskContext(services)); }));
    // The intro, the URL page and the parameters page are looked at in order, each reached by
    // clicking Next and settling.
    entries.push_back({"task-wizard",
                       {IDD_TASK_WIZARD, IDD_WIZARD_INTRO, IDD_WIZARD_URL, IDD_WIZARD_PARAM},
                       [](const CCatalogServices& services, const WindowLook& look)
                       {
                           CTaskWizardDlg dialog(TaskContext(services));
                           Run(dialog,
                               [&](QDialog& shown)
                               {
                                   look("task-wizard-intro", shown);
                                   Click(dialog, IDC_WIZARD_NEXT);
                                   look("task-wizard-url", shown);
                                   // When the page or its URL field cannot be found, Next is still
                                   // clicked without a URL typed.
                                   if (CWizardPage* page = dialog.GetCurrentPage())
                                   {
                                       if (auto* url =
                                               qobject_cast<QLineEdit*>(page->GetDlgItem(IDC_WIZARD_URL)))
                                       {
                                           url->setText(QStringLiteral("http://www.example.com/"));
                                           // setText alone does not emit textEdited, so it is
                                           // emitted here to let whatever listens for typing see
                                           // the URL as if the user had typed it.
                                           emit url->textEdited(url->text());
                                       }
                                   }
                                   Click(dialog, IDC_WIZARD_NEXT);
                                   look("task-wizard-parameters", shown);
                               });
                       }});
    entries.push_back(DialogEntry("new-task", IDD_NEW_TASK,
                                  [](const CCatalogServices& services)
                                  { return std::make_unique<CNewTaskDlg>(TaskContext(services)); }));
    entries.push_back(
        DialogEntry("passwords", IDD_PASSWORDS,
                    [](const CCatalogServices& services)
                    { return std::make_unique<CPasswordsDlg>(*services.m_passwords, [] { return true; }); }));
    entries.push_back(
        DialogEntry("cookies", IDD_COOKIES,
                    [](const CCatalogServices& services)
                    { return std::make_unique<CCookiesDlg>(*services.m_cookies, [] { return true; }); }));
    entries.push_back(DialogEntry("cache", IDD_CACHE,
                                  [](const CCatalogServices& services)
                                  { return std::make_unique<CCacheDlg>(services.m_cacheFolder); }));
    entries.push_back(DialogEntry("about", IDD_ABOUTBOX,
                                  [](const CCatalogServices&) {
                                      return std::make_unique<CAboutDlg>("Tanglewarden", "1.4.0", "Dec 12, 2026",
                                                                         "http://www.example.com/");
                                  }));
    // The entry lists no resource ids; the window is shown directly rather than as a dialog.
    entries.push_back({"help",
                       {},
                       [](const CCatalogServices&, const WindowLook& look)
                       {
                           // Two pages of their own beside each other, the first linking to
                           // the second, as the build's help is laid out.
                           QTemporaryDir temporary;
                           // QTemporaryDir removes this folder when it leaves scope at the end of
                           // the function, after the look.
                           const std::string folder = temporary.path().toStdString();
                           std::ofstream(folder + "/Tanglewarden.html")
                               << "<h1>Tanglewarden</h1><h2>First steps</h2><ul><li><a href=\"task-window.html\">"
                                  "Task window</a></li></ul>";
                           std::ofstream(folder + "/task-window.html")
                               << "<h1>Task window</h1><p>A task window shows what a check found: the tree of "
                                  "pages on the left, the links of the selected page on the right.</p>"
                                  "<p><a href=\"Tanglewarden.html\">Contents</a></p>";
                           CHelpWindow window;
                           // The second page is shown, the one whose link leads back to the first.
                           window.ShowPage(folder + "/task-window.html");
                           Settle();
                           look("help", window);
                       }});
    entries.push_back({"properties",
                       {IDD_PROPERTIES, IDD_TASK_GENERAL_PAGE},
                       [](const CCatalogServices& services, const WindowLook& look)
                       {
                           // A tool window, not run modally; deletes itself on close.
                           auto* window = new CPropertiesDlg;
                           // With deleting on close turned off, the delete below is the window's
                           // only deletion.
                           window->setAttribute(Qt::WA_DeleteOnClose, false);
                           window->show();
                           Settle();
                           look("properties-empty", *window);
                           // The page is given task, which must outlive it; the window holding the
                           // page is deleted below while task is still in scope.
                           CTaskSettings task("http://www.example.com/", services.m_settings);
                           std::vector<std::unique_ptr<CSettingsPage>> pages;
                           pages.push_back(std::make_unique<CTaskGeneralPage>(task));
                           window->SetPages("Task properties", std::move(pages));
                           Settle();
                           look("properties-task", *window);
                           // Deleted here, before task goes out of scope, so the page never
                           // outlives the task it shows.
                           delete window;
                       }});
    entries.push_back({"favorites",
                       {IDD_FAVORITES},
                       [](const CCatalogServices& services, const WindowLook& look)
                       {
                           CFavoritesDlg dialog(TaskContext(services), services.m_passwords,
                                                [] { return true; });
                           Run(dialog,
                               [&](QDialog& shown)
                               {
                                   look("favorites", shown);
                                   // A new task named as a user would: its page shows. The
                                   // dialog ends with Cancel, which keeps nothing.
                                   Click(dialog, IDC_FAV_NEW_TASK);
                                   // After the click the focused widget is taken as the new task's
                                   // name field; when it is no line edit, nothing is typed and the
                                   // second look still happens.
                                   if (auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                                   {
                                       name->setText(QStringLiteral("Sample site"));
                                       // Return is sent as a key press to the field, the way a
                                       // user ends the name.
                                       QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                                       QApplication::sendEvent(name, &enter);
                                       Settle();
                                   }
                                   look("favorites-task", shown);
                               });
                       }});
    return entries;
}
} // namespace

// The static is built on the first call only, and C++ makes that initialization safe across
// threads; the returned reference stays valid for the program's life.
const std::vector<CCatalogEntry>& DialogCatalog()
{
    static const std::vector<CCatalogEntry> entries = MakeCatalog();
    return entries;
}

// Runs a bare CDialog for description.m_id whose controls come from the description, and looks at
// it under "described-" followed by the id, so an id of 130 gives "described-130".
void OpenDescribedDialog(const DialogDesc& description, const WindowLook& look)
{
    CDialog dialog(description.m_id);
    BuildDialogFromDescription(dialog, description);
    RunAndLook(dialog, "described-" + std::to_string(description.m_id), look);
}
