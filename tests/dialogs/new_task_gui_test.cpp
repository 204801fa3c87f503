// The New Task dialog: the action and depth it opens with and remembers, the
// depth that follows the action, the OK rule and title by address and
// action, the refusal of an empty address, the Link properties it runs on a
// copy, the HTTPS an https address puts into the filter, and Enter and Esc.
// Then the task General page: what it loads and applies, the depth's range,
// and Compose, which leaves local paths alone.

#include "dialogs/ComposeUrlDlg.h"
#include "dialogs/LinkFilterPage.h"
#include "dialogs/LinkGeneralPage.h"
#include "dialogs/LinkPropertiesDlg.h"
#include "dialogs/NewTaskDlg.h"
#include "dialogs/TaskGeneralPage.h"

#include "checker/TaskSettings.h"
#include "foundation/links/UrlParts.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "foundation/stores/UrlHistory.h"
#include "foundation/files/FileSystem.h"
#include "platform/core/RecordingDesktop.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/RecordingModalDriver.h"
#include "res/Resources.h"

#include "tests/support/DialogInput.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnusableFolders.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <string>

namespace
{
// Reads what a field shows whether it is a combo box, as the New Task address field is, or a plain
// line edit, so the checks can compare either kind of field as a std::string.
std::string Text(QWidget* control)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText().toStdString();
    return qobject_cast<QLineEdit*>(control)->text().toStdString();
}

// The radio button of an action, by action number.
constexpr int kActionRadios[] = {IDC_NEWTASK_CHECK, IDC_NEWTASK_BROWSE, IDC_NEWTASK_OFFLINE, IDC_NEWTASK_DOWNLOAD,
                                 IDC_NEWTASK_EDIT};

// Each test starts as if no New Task dialog had been opened before: settings and task keys
// registered, URL history empty, no remembered depth, and Misc/Max Recursion at 4. The dialog
// context points at this fixture's own property set.
class NewTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterSettings();
        RegisterTaskKeys();
        ClearHistory();
        // The depth a dialog's task ends with is carried into the next dialog (see
        // DepthFollowsTheAction...), so without this one test's depth would leak into the next.
        CNewTaskDlg::ForgetRememberedDepth();
        // This 4 is the starting depth checked at the first dialog and the depth left in place
        // when the Link properties are cancelled.
        m_settings.SetInt(SETTING_MISC_MAX_RECURSION, 4);
        m_context.m_settings = &m_settings;
        // Counts the saves and reports success, so OpensOnTheLastAction... can tell whether
        // closing wrote the stored action back.
        m_context.m_saveSettings = [this] {
            ++m_saves;
            return true;
        };
    }
    // The history installed by OffersTheHistoryAndBrowsesIntoItsFields must not reach later tests.
    void TearDown() override { ClearHistory(); }

    // Runs the dialog modally through the recording driver. The script sees only the New Task
    // dialog; any other modal dialog it opens (Link properties, Compose) goes to m_other, or is
    // left to the driver when m_other is empty. Returns what DoModal returns.
    int Run(CNewTaskDlg& dialog, const std::function<void(CNewTaskDlg&)>& script)
    {
        // The lambda captures script by reference, which is sound only because DoModal runs the
        // script before Run returns.
        m_driver.SetDialogScript([&](QDialog& shown) {
            if (auto* ours = dynamic_cast<CNewTaskDlg*>(&shown))
                script(*ours);
            else if (m_other)
                m_other(shown);
        });
        return dialog.DoModal();
    }

    // Declared first so that the QApplication exists before any member that builds widgets, since
    // members are initialised in declaration order.
    QApplication& m_application = TestApplication();
    CPropertySet m_settings;
    CTaskDialogContext m_context;
    // Records every message box the dialogs raise (Boxes()) and runs the installed script when a
    // dialog goes modal.
    CRecordingModalDriver m_driver;
    // Script for dialogs opened from the New Task dialog or a page; set per test, and empty unless
    // a test needs one.
    std::function<void(QDialog&)> m_other;
    int m_saves = 0;
};

TEST_F(NewTaskTest, OkAndTitleFollowTheAddressAndTheAction)
{
    struct Case
    {
        const char* m_uri;
        int m_action;
        bool m_ok;
        const char* m_title;
    };
    const Case cases[] = {
        {"", 0, false, "New task"},
        {"http://example.com/", 0, true, "New task (HTTP)"},
        {"https://example.com/", 3, true, "New task (HTTPS)"},
        {"ftp://example.com/pub/", 1, true, "New task (FTP)"},
        {"http://example.com/", 4, false, "New task (HTTP)"},
        {"/home/x/site/index.html", 4, true, "New task (local)"},
        {"~/site/index.html", 4, true, "New task (local)"},
        {"file:///home/x/site/a.html", 4, true, "New task (local)"},
        {"/home/x/site", 2, true, "New task (local)"},
        {"example.com", 4, false, "New task"},
    };
    for (const Case& c : cases)
    {
        CNewTaskDlg dialog(m_context);
        Run(dialog, [&](CNewTaskDlg& shown) {
            // The action is picked before typing, so the OK rule and title are read for the final
            // pair of address and action.
            ClickControl(shown.GetDlgItem(kActionRadios[c.m_action]));
            TypeText(shown.GetDlgItem(IDC_NEWTASK_URI), c.m_uri);
            EXPECT_EQ(shown.GetDlgItem(IDOK)->isEnabled(), c.m_ok) << c.m_uri << " action " << c.m_action;
            EXPECT_EQ(shown.windowTitle().toStdString(), c.m_title) << c.m_uri;
            // Properties is disabled only for Edit, and the folder field and its browse button are
            // enabled only for Download.
            EXPECT_EQ(shown.GetDlgItem(IDC_NEWTASK_PROPERTIES)->isEnabled(), c.m_action != 4);
            EXPECT_EQ(shown.GetDlgItem(IDC_NEWTASK_FOLDER)->isEnabled(), c.m_action == 3);
            EXPECT_EQ(shown.GetDlgItem(IDC_NEWTASK_BROWSE_FOLDER)->isEnabled(), c.m_action == 3);
            // Enter goes no further than OK would.
            QTest::keyClick(shown.GetDlgItem(IDC_NEWTASK_URI), Qt::Key_Return);
            // With OK disabled, Enter must not accept the dialog, so the result stays IDCANCEL;
            // with OK enabled, Enter accepts as a click would.
            EXPECT_EQ(shown.result(), c.m_ok ? IDOK : IDCANCEL) << c.m_uri << " action " << c.m_action;
        });
        // Only accepted cases are checked for what they leave: the task holds the address exactly
        // as typed and the chosen action number.
        if (c.m_ok)
        {
            EXPECT_EQ(dialog.m_task.GetUrl(), c.m_uri);
            EXPECT_EQ(GetIntOr(dialog.m_task, TASK_ACTION), c.m_action);
        }
    }
    // No case raises a message box: every address here is either accepted or stopped by a disabled
    // OK before any validation speaks.
    EXPECT_TRUE(m_driver.Boxes().empty());
}

TEST_F(NewTaskTest, AnAddressOfBlanksIsRefusedAndATrimmedOneTaken)
{
    // OK is enabled for three blanks, so the enable rule does not trim, but validation does. It
    // refuses the blanks with a box and keeps the dialog open (result still IDCANCEL), then
    // accepts the padded address, stored trimmed.
    CNewTaskDlg dialog(m_context);
    EXPECT_EQ(Run(dialog,
                  [&](CNewTaskDlg& shown) {
                      TypeText(shown.GetDlgItem(IDC_NEWTASK_URI), "   ");
                      ASSERT_TRUE(shown.GetDlgItem(IDOK)->isEnabled());
                      ClickControl(shown.GetDlgItem(IDOK));
                      EXPECT_EQ(shown.result(), IDCANCEL);
                      TypeText(shown.GetDlgItem(IDC_NEWTASK_URI), "  http://example.com/  ");
                      ClickControl(shown.GetDlgItem(IDOK));
                  }),
              IDOK);
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].m_text, "Invalid url: <Empty>.");
    EXPECT_EQ(dialog.m_task.GetUrl(), "http://example.com/");
}

TEST_F(NewTaskTest, AnUnknownSchemeIsNamedAndTheAddressKeepsTheFocus)
{
    // "htp:/x y" fails on its scheme, and the box names it as 'htp'. Enter is sent to the combo's
    // inner line edit, so the focus test accepts either the combo or a child of it.
    CNewTaskDlg dialog(m_context);
    EXPECT_EQ(Run(dialog,
                  [&](CNewTaskDlg& shown) {
                      QWidget* address = shown.GetDlgItem(IDC_NEWTASK_URI);
                      TypeText(address, "htp:/x y");
                      QTest::keyClick(qobject_cast<QComboBox*>(address)->lineEdit(), Qt::Key_Return);
                      EXPECT_TRUE(shown.isVisible());
                      const QWidget* focus = shown.focusWidget();
                      EXPECT_TRUE(focus == address || address->isAncestorOf(focus));
                  }),
              IDCANCEL);
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].m_text, "Unknown protocol 'htp'");
}

TEST_F(NewTaskTest, ADownloadFolderMustBeAbsoluteAndBlankMeansTheDefault)
{
    // Only compared as a string; the default folder is never created or written.
    const std::string folder = "/tmp/tanglewarden-new-task-downloads";
    m_settings.SetString(SETTING_MISC_DOWNLOAD_FOLDER, folder.c_str());
    // A relative folder "mirror" is refused with a box and the focus goes to the folder field; two
    // blanks are then taken as "use the default", so the task gets the folder from Misc settings.
    CNewTaskDlg dialog(m_context);
    EXPECT_EQ(Run(dialog,
                  [&](CNewTaskDlg& shown) {
                      ClickControl(shown.GetDlgItem(kActionRadios[3]));
                      TypeText(shown.GetDlgItem(IDC_NEWTASK_URI), "http://example.com/");
                      TypeText(shown.GetDlgItem(IDC_NEWTASK_FOLDER), "mirror");
                      ClickControl(shown.GetDlgItem(IDOK));
                      EXPECT_TRUE(shown.isVisible());
                      EXPECT_EQ(shown.focusWidget(), shown.GetDlgItem(IDC_NEWTASK_FOLDER));
                      TypeText(shown.GetDlgItem(IDC_NEWTASK_FOLDER), "  ");
                      ClickControl(shown.GetDlgItem(IDOK));
                  }),
              IDOK);
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].m_text, "The download folder \"mirror\" is not an absolute path.");
    EXPECT_EQ(dialog.m_task.GetStringValue(TASK_DOWNLOAD_FOLDER), folder);
}

// The task would start and then fail on its first file ("Broken"); the
// dialog says why at once and lets the user pick another folder.
TEST_F(NewTaskTest, AFolderNothingCanBeWrittenIntoIsRefusedWithTheReason)
{
    // Each unusable folder case gets a fresh dialog. Boxes are counted per iteration because the
    // driver keeps every box across the loop.
    CTempFolder temp;
    ASSERT_FALSE(temp.Path().empty());
    for (const CUnusableFolder& unusable : UnusableFolders(temp))
    {
        SCOPED_TRACE(unusable.m_path);
        const size_t boxes = m_driver.Boxes().size();
        CNewTaskDlg dialog(m_context);
        EXPECT_EQ(Run(dialog,
                      [&](CNewTaskDlg& shown) {
                          ClickControl(shown.GetDlgItem(kActionRadios[3]));
                          TypeText(shown.GetDlgItem(IDC_NEWTASK_URI), "http://example.com/");
                          TypeText(shown.GetDlgItem(IDC_NEWTASK_FOLDER), unusable.m_path);
                          ClickControl(shown.GetDlgItem(IDOK));
                          EXPECT_TRUE(shown.isVisible());
                          EXPECT_EQ(shown.focusWidget(), shown.GetDlgItem(IDC_NEWTASK_FOLDER));
                          // A folder still to be made is fine where it can be.
                          TypeText(shown.GetDlgItem(IDC_NEWTASK_FOLDER), temp / "new/mirror");
                          ClickControl(shown.GetDlgItem(IDOK));
                      }),
                  IDOK);
        ASSERT_EQ(m_driver.Boxes().size(), boxes + 1);
        EXPECT_EQ(m_driver.Boxes().back().m_text, UnusableFolderMessage(unusable));
        EXPECT_EQ(dialog.m_task.GetStringValue(TASK_DOWNLOAD_FOLDER), temp / "new/mirror");
        EXPECT_FALSE(DirectoryExists(temp / "new")) << "checking makes nothing";
    }
}

TEST_F(NewTaskTest, OpensOnTheLastActionOrTheFirstWhenTheStoredOneIsNotHers)
{
    struct Case
    {
        int m_stored;
        int m_action;
    };
    // Stored actions 3 and 4 are valid and reopen as they are; 5, 9 and -1 lie outside the five
    // radio buttons and fall back to action 0, Check.
    for (const Case c : {Case{3, 3}, Case{4, 4}, Case{5, 0}, Case{9, 0}, Case{-1, 0}})
    {
        m_settings.SetInt(SETTING_LINKS_DEFAULT_TASK, c.m_stored);
        // Reset per case, since the expected save count depends on whether this case's stored
        // value differed from the shown action.
        m_saves = 0;
        CNewTaskDlg dialog(m_context);
        // The action is set when the dialog is constructed, before it is shown.
        EXPECT_EQ(GetIntOr(dialog.m_task, TASK_ACTION), c.m_action) << c.m_stored;
        Run(dialog, [&](CNewTaskDlg& shown) {
            EXPECT_TRUE(qobject_cast<QRadioButton*>(shown.GetDlgItem(kActionRadios[c.m_action]))->isChecked())
                << c.m_stored;
            // Escape closes without accepting, yet the shown action is still written back to the
            // setting.
            QTest::keyClick(shown.GetDlgItem(IDC_NEWTASK_URI), Qt::Key_Escape);
        });
        // Closing keeps the action shown, saving only when it changed.
        EXPECT_EQ(GetIntOr(m_settings, SETTING_LINKS_DEFAULT_TASK), c.m_action);
        EXPECT_EQ(m_saves, c.m_stored == c.m_action ? 0 : 1) << c.m_stored;
    }
}

TEST_F(NewTaskTest, DepthFollowsTheActionAndIsRememberedForTheNextDialog)
{
    // Trace with a depth of 5 under Check: Download gives 1000, Browse 1, Edit leaves 1, Check
    // restores 5, Offline gives 1. After 6 is set under Check, a detour through Edit or Download
    // and back restores 6.
    m_settings.SetInt(SETTING_LINKS_DEFAULT_TASK, 0);
    CNewTaskDlg first(m_context);
    EXPECT_EQ(GetIntOr(first.m_task, TASK_RECURSION), 4) << "the first dialog starts from Misc/Max Recursion";
    Run(first, [&](CNewTaskDlg& shown) {
        // Writes the depth straight into the task, as the Link properties dialog would on OK.
        shown.m_task.SetInt(TASK_RECURSION, 5); // as the Link properties would
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_DOWNLOAD));
        EXPECT_EQ(GetIntOr(shown.m_task, TASK_RECURSION), 1000);
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_BROWSE));
        EXPECT_EQ(GetIntOr(shown.m_task, TASK_RECURSION), 1);
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_EDIT));
        EXPECT_EQ(GetIntOr(shown.m_task, TASK_RECURSION), 1) << "Edit changes no depth";
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_CHECK));
        EXPECT_EQ(GetIntOr(shown.m_task, TASK_RECURSION), 5);
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_OFFLINE));
        EXPECT_EQ(GetIntOr(shown.m_task, TASK_RECURSION), 1);
        // Through Edit and back: the depth of "Check links recursively" is kept.
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_CHECK));
        shown.m_task.SetInt(TASK_RECURSION, 6);
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_EDIT));
        EXPECT_EQ(GetIntOr(shown.m_task, TASK_RECURSION), 6);
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_CHECK));
        EXPECT_EQ(GetIntOr(shown.m_task, TASK_RECURSION), 6);
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_DOWNLOAD));
        ClickControl(shown.GetDlgItem(IDC_NEWTASK_CHECK));
        EXPECT_EQ(GetIntOr(shown.m_task, TASK_RECURSION), 6);
        // Cancel still leaves 6 remembered: the second dialog takes its depth from the last
        // dialog's task, not from the accepted result.
        ClickControl(shown.GetDlgItem(IDCANCEL));
    });
    // Max Recursion is raised to 9 to show it is no longer consulted once a depth is remembered.
    m_settings.SetInt(SETTING_MISC_MAX_RECURSION, 9);
    CNewTaskDlg second(m_context);
    EXPECT_EQ(GetIntOr(second.m_task, TASK_RECURSION), 6) << "the depth the last dialog's task held";
}

TEST_F(NewTaskTest, OffersTheHistoryAndBrowsesIntoItsFields)
{
    // Newest first; the first entry fills the combo and is copied into the task URL when the
    // dialog opens.
    GetHistoryList() = {"http://newest.example.com/", "http://older.example.com/"};
    CScriptedFilePicker picker;
    // The picker hands out its answers in order: the file browse gets the first and the folder
    // browse the second.
    picker.m_answers = {"/srv/site/index.html", "/srv/mirror"};
    m_settings.SetInt(SETTING_LINKS_DEFAULT_TASK, 3);
    CNewTaskDlg dialog(m_context);
    EXPECT_EQ(Run(dialog,
                  [&](CNewTaskDlg& shown) {
                      auto* combo = qobject_cast<QComboBox*>(shown.GetDlgItem(IDC_NEWTASK_URI));
                      ASSERT_EQ(combo->count(), 2);
                      EXPECT_EQ(combo->itemText(0), "http://newest.example.com/");
                      EXPECT_EQ(Text(combo), "http://newest.example.com/");
                      EXPECT_EQ(shown.m_task.GetUrl(), "http://newest.example.com/");
                      // The address line edit is limited to 1024 characters.
                      EXPECT_EQ(combo->lineEdit()->maxLength(), 1024);
                      ClickControl(shown.GetDlgItem(IDC_NEWTASK_BROWSE_FILE));
                      // The browsed file replaces the address, and the title follows it to
                      // "local".
                      EXPECT_EQ(shown.windowTitle(), "New task (local)");
                      ClickControl(shown.GetDlgItem(IDC_NEWTASK_BROWSE_FOLDER));
                      ClickControl(shown.GetDlgItem(IDOK));
                  }),
              IDOK);
    EXPECT_EQ(dialog.m_task.GetUrl(), "/srv/site/index.html");
    EXPECT_EQ(dialog.m_task.GetStringValue(TASK_DOWNLOAD_FOLDER), "/srv/mirror");
}

TEST_F(NewTaskTest, PropertiesEditACopyTakenBackOnlyOnOk)
{
    // Cancel first, then OK. Cancel leaves the depth at 4 from Max Recursion, while OK brings back
    // the 33 typed into the Link General page. The URL is unchanged either way.
    for (bool accept : {false, true})
    {
        m_other = [&](QDialog& shown) {
            auto& properties = dynamic_cast<CLinkPropertiesDlg&>(shown);
            TypeText(properties.GetGeneralPage()->GetDlgItem(IDC_LINKGEN_RECURSION), "33");
            ClickControl(properties.GetDlgItem(accept ? IDOK : IDCANCEL));
        };
        CNewTaskDlg dialog(m_context);
        Run(dialog, [&](CNewTaskDlg& shown) {
            TypeText(shown.GetDlgItem(IDC_NEWTASK_URI), "http://example.com/");
            ClickControl(shown.GetDlgItem(IDC_NEWTASK_PROPERTIES));
            ClickControl(shown.GetDlgItem(IDOK));
        });
        EXPECT_EQ(GetIntOr(dialog.m_task, TASK_RECURSION), accept ? 33 : 4) << accept;
        EXPECT_EQ(dialog.m_task.GetUrl(), "http://example.com/");
    }
}

// A task on an https address always has HTTPS in its protocol filter, even
// when the task it started from had HTTP only: the Link properties show it
// and OK keeps it, while an http address leaves the filter as it was.
TEST_F(NewTaskTest, AnHttpsAddressPutsHttpsIntoTheProtocolFilter)
{
    // Protocol filter bits are indexed by URL scheme number.
    constexpr int kHttpOnly = 1 << URL_SCHEME_HTTP;
    constexpr int kHttpsBit = 1 << URL_SCHEME_HTTPS;
    for (const char* address : {"https://example.com/", "HTTPS://example.com/", "http://example.com/"})
    {
        SCOPED_TRACE(address);
        const bool https = !std::string(address).starts_with("http://");
        // Starts at the opposite of the expected value, so the final check fails if the Link
        // properties dialog never ran.
        bool shownChecked = !https;
        m_other = [&](QDialog& shown)
        {
            auto& properties = dynamic_cast<CLinkPropertiesDlg&>(shown);
            // The protocol list of the Link Filter page, read through the list control's state
            // image: 2 means checked.
            auto* protocols =
                qobject_cast<CListCtrl*>(properties.GetFilterPage()->GetDlgItem(IDC_LINKFILTER_PROTOCOLS));
            // Row 1 is HTTPS (the rows follow the scheme numbers from HTTP).
            shownChecked = protocols->GetItemState(1, LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
            ClickControl(properties.GetDlgItem(IDOK));
        };
        CNewTaskDlg dialog(m_context);
        // The task starts with HTTP only, so any HTTPS bit afterwards must come from the dialog.
        dialog.m_task.SetInt(TASK_FILTER_PROTOCOLS, kHttpOnly);
        Run(dialog,
            [&](CNewTaskDlg& shown)
            {
                TypeText(shown.GetDlgItem(IDC_NEWTASK_URI), address);
                ClickControl(shown.GetDlgItem(IDC_NEWTASK_PROPERTIES));
                ClickControl(shown.GetDlgItem(IDOK));
            });
        EXPECT_EQ(shownChecked, https);
        // For https addresses the HTTPS bit is added and HTTP kept; for the http address the mask
        // stays exactly HTTP only.
        EXPECT_EQ(dialog.m_task.GetFilter().m_protocolMask, https ? kHttpOnly | kHttpsBit : kHttpOnly);
    }
}

// Reuses NewTaskTest's registered settings, recording driver and m_other for the task General page
// and its Compose dialog.
class TaskGeneralPageTest : public NewTaskTest
{
protected:
    // The page inside a plain host, created as a host creates it.
    void Create(CTaskGeneralPage& page)
    {
        m_host.show();
        // The host is shown before CreatePage so the page is laid out inside a visible parent,
        // which the focus and click checks rely on.
        ASSERT_TRUE(page.CreatePage(&m_host, &m_host, 0));
    }

    CDialog m_host;
};

TEST_F(TaskGeneralPageTest, LoadsTheTaskAndAppliesATrimmedAddressAndADepthInRange)
{
    // The page gets a copy of the task. Typing marks it modified, and depths 0 and 1001 are each
    // refused with a box (two boxes in all, the second checked). 1000 is the top of the range and
    // is taken, with the address trimmed.
    CTaskSettings task("http://example.com/");
    task.SetInt(TASK_RECURSION, 6);
    CTaskGeneralPage page(task);
    Create(page);
    EXPECT_EQ(Text(page.GetDlgItem(IDC_TASKGEN_URI)), "http://example.com/");
    EXPECT_EQ(Text(page.GetDlgItem(IDC_TASKGEN_RECURSION)), "6");
    TypeText(page.GetDlgItem(IDC_TASKGEN_URI), "  ~/site  ");
    EXPECT_TRUE(page.IsModified());
    for (const char* refused : {"0", "1001"})
    {
        TypeText(page.GetDlgItem(IDC_TASKGEN_RECURSION), refused);
        EXPECT_FALSE(page.ApplyBindings()) << refused;
    }
    ASSERT_EQ(m_driver.Boxes().size(), 2u);
    EXPECT_EQ(m_driver.Boxes()[1].m_text, "Recursion: Please enter an integer between 1 and 1000.");
    TypeText(page.GetDlgItem(IDC_TASKGEN_RECURSION), "1000");
    ASSERT_TRUE(page.ApplyBindings());
    EXPECT_EQ(page.GetTask().GetUrl(), "~/site");
    EXPECT_EQ(GetIntOr(page.GetTask(), TASK_RECURSION), 1000);
    EXPECT_EQ(task.GetUrl(), "http://example.com/") << "the page works on its own copy";
}

TEST_F(TaskGeneralPageTest, ComposeBuildsARemoteAddressAndLeavesALocalPathAlone)
{
    struct Case
    {
        const char* m_before;
        bool m_runs;
        int m_protocolShown;
        const char* m_hostShown;
        const char* m_after; // after the host is changed to "b.example.org"
    };
    const Case cases[] = {
        {"/home/x/site", false, 0, "", "/home/x/site"},
        {"~/site", false, 0, "", "~/site"},
        {"file:///home/x/site", false, 0, "", "file:///home/x/site"},
        {"https://a.example.com:8443/docs/", true, 2, "a.example.com", "https://b.example.org:8443/docs/"},
        {"http://", true, 1, "", "http://b.example.org"},
    };
    for (const Case& c : cases)
    {
        // A fresh page per case, so IsModified reflects only this case's Compose.
        CTaskGeneralPage page(CTaskSettings(c.m_before));
        Create(page);
        // The driver counts every modal run, so only the difference from here tells whether this
        // click opened Compose.
        const int runs = m_driver.DialogRuns();
        m_other = [&](QDialog& shown) {
            auto& compose = dynamic_cast<CComposeUrlDlg&>(shown);
            EXPECT_EQ(compose.m_protocol, c.m_protocolShown) << c.m_before;
            EXPECT_EQ(compose.m_host, c.m_hostShown) << c.m_before;
            TypeText(compose.GetDlgItem(IDC_COMPOSE_HOST), "b.example.org");
            ClickControl(compose.GetDlgItem(IDOK));
        };
        // No New Task dialog is involved here, so Run's script is replaced by one that hands every
        // modal dialog to m_other.
        m_driver.SetDialogScript([&](QDialog& shown) { m_other(shown); });
        ClickControl(page.GetDlgItem(IDC_TASKGEN_COMPOSE));
        EXPECT_EQ(m_driver.DialogRuns() - runs, c.m_runs ? 1 : 0) << c.m_before;
        EXPECT_EQ(Text(page.GetDlgItem(IDC_TASKGEN_URI)), c.m_after);
        EXPECT_EQ(page.IsModified(), c.m_runs) << c.m_before;
    }
}
} // namespace
