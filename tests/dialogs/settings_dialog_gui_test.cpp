// The Settings dialog over the live settings: it opens on the last page,
// lists the pages in the order they were added, applies the modified pages
// in that order on OK and Apply, saves and announces once per accept, keeps
// what was applied when a later page refuses, and remembers the last page.

#include "dialogs/SettingsDlg.h"
#include "dialogs/ShowSettingsDialog.h"

#include "foundation/desktop/AppIdentity.h"
#include "foundation/desktop/ShellHooks.h"
#include "foundation/files/FileSystem.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/RegistryKey.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "platform/core/MemoryRegistryBackend.h"
#include "platform/core/RecordingDesktop.h"
#include "platform/core/Registry.h"
#include "platform/ui/RecordingModalDriver.h"
#include "platform/ui/TreeCtrl.h"
#include "res/Resources.h"

#include "tests/support/QtApplication.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporarySettings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Registry key that RegistryInt opens to read back what a save wrote, as a check separate from the
// in-memory settings.
const char kSettingsKey[] = "Software\\Quorvat Software\\Tanglewarden\\Settings";

// Broadcast codes in the order the hook received them. SetUp clears it so each test sees only its
// own saves. It is a global because the hook is a plain function with no context pointer.
std::vector<unsigned> g_broadcasts;
// Records only the code and ignores the second argument, so tests compare the sequence of codes
// and nothing else.
void RecordBroadcast(unsigned code, int64_t)
{
    g_broadcasts.push_back(code);
}

class SettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty temp path would make the download folder set below, and every folder test,
        // meaningless, so the test stops here.
        ASSERT_FALSE(m_temp.Path().empty());
        UseTemporarySettings(m_env, m_temp);
        // An existing download folder, so only the tests that want it are asked.
        GetSettings().SetString(SETTING_MISC_DOWNLOAD_FOLDER, m_temp.Path().c_str());
        // Clearing before the hook is installed means a test's count starts at its first save.
        g_broadcasts.clear();
        SetInstanceBroadcastHook(RecordBroadcast);

        // The dialog works on the live settings object, so values applied on OK or Apply are
        // visible through GetSettings() at once, before any save.
        m_context.m_settings = &GetSettings();
        m_context.m_passwords = &m_passwords;
        // Counts each save and still calls SaveAllSettings, returning its result, so tests can
        // check both how many saves happened and what reached the registry.
        m_context.m_saveSettings = [this] {
            ++m_saves;
            return SaveAllSettings();
        };
        // Only counts. The tests expect one announcement per accept or Apply that applied
        // something, and none for Cancel or an unchanged OK.
        m_context.m_settingsChanged = [this] { ++m_announcements; };
    }

    // Removes the hook so no later code appends to g_broadcasts. It swaps in an empty memory
    // registry and clears the settings, so nothing written here is seen by the next test.
    void TearDown() override
    {
        SetInstanceBroadcastHook(nullptr);
        GetRegistry().SetBackend(std::make_unique<CMemoryRegistryBackend>());
        GetSettings().Clear();
    }

    // Runs the dialog with script acting as the user.
    void Run(const std::function<void(CSettingsDlg&)>& script)
    {
        // The script runs while the modal dialog is up. The cast holds as long as
        // ShowSettingsDialog shows a CSettingsDlg, which every test here relies on.
        m_driver.SetDialogScript([&](QDialog& dialog) { script(static_cast<CSettingsDlg&>(dialog)); });
        ShowSettingsDialog(m_context);
    }

    // Visits items in display order through GetNextVisibleItem and returns the first whose text
    // matches exactly, or nullptr. An item under a collapsed branch is not visited.
    static QTreeWidgetItem* TreeItem(CSettingsDlg& dialog, const std::string& text)
    {
        CTreeCtrl* tree = dialog.GetTree();
        for (QTreeWidgetItem* item = tree->GetRootItem(); item; item = tree->GetNextVisibleItem(item))
        {
            if (tree->GetItemText(item) == text)
                return item;
        }
        return nullptr;
    }

    // Picks a page in the tree as the user does.
    static CSettingsPage& Pick(CSettingsDlg& dialog, const std::string& text)
    {
        QTreeWidgetItem* item = TreeItem(dialog, text);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function returning a
        // reference. A missing item still reaches SelectItem, and the page returned is whichever
        // one stays current.
        EXPECT_NE(item, nullptr) << text;
        dialog.GetTree()->SelectItem(item);
        // Returns the current page, not necessarily the picked one. When a page refuses to be
        // left, this is still the refusing page, which the absolute-path test checks.
        return *dialog.GetCurrentPage();
    }

    // Selects all, deletes, then types key by key, so the edit's change signals fire as they would
    // for a user and the page becomes modified. A failed ASSERT leaves only this helper, not the
    // test.
    static void Type(QWidget* control, const char* text)
    {
        auto* edit = qobject_cast<QLineEdit*>(control);
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    static void Click(QWidget* control)
    {
        ASSERT_NE(control, nullptr);
        QTest::mouseClick(control, Qt::LeftButton);
    }

    // Reads one integer straight from the registry key. -12345 is returned when the key is not an
    // existing one, and is the starting value otherwise; no test expects it, so a missing key or
    // value fails the comparison.
    static int RegistryInt(const char* name)
    {
        CRegistryKey key(GetRegistry());
        if (key.Open(kSettingsKey, true) != CRegistryKey::OpenResult::kExisting)
            return -12345;
        int value = -12345;
        key.GetInt(name, value);
        return value;
    }

    // Declared first so the application object exists before the members below, which are
    // constructed in declaration order, and outlives them, since they are destroyed in reverse.
    QApplication& m_application = TestApplication();
    CTempFolder m_temp;
    ScopedEnvironment m_env;
    CRecordingModalDriver m_driver;
    CPasswordStore m_passwords;
    CSettingsContext m_context;
    // Fresh for each test, because gtest builds a new fixture per TEST_F; loops inside a test
    // reset them by hand.
    int m_saves = 0;
    int m_announcements = 0;
};

TEST_F(SettingsDialogTest, OpensOnTheLastPageAndListsThePagesInTheOrderAdded)
{
    // Each case: the stored last path, the path the dialog should resolve it to, and the banner
    // and selected tree text expected for it.
    struct Case
    {
        const char* m_stored;
        const char* m_current;
        const char* m_banner;
    };
    // "Connections\\Proxy" resolves although the tree shows "Connection", so stored paths are not
    // tree labels. Leading separators are dropped ("\\\\FTP" gives "FTP"). An empty, unknown or
    // wrongly cased path leaves no page, so matching is case-sensitive.
    const Case cases[] = {
        {"Connections\\Proxy", "Connections\\Proxy", "Proxy"},
        {"\\\\FTP", "FTP", "FTP"},
        {"", "", ""},
        {"Nowhere", "", ""},
        {"connections\\proxy", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_stored);
        GetSettings().SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, c.m_stored);
        Run([&](CSettingsDlg& dialog) {
            EXPECT_EQ(dialog.GetCurrentPath(), c.m_current);
            EXPECT_EQ(dialog.GetBannerCaption(), c.m_banner);
            CTreeCtrl* tree = dialog.GetTree();
            std::vector<std::string> top;
            // Sibling steps list only the top level, so Proxy, a child of Connection, is not in
            // this list.
            for (QTreeWidgetItem* item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item))
                top.push_back(tree->GetItemText(item));
            EXPECT_EQ(top, (std::vector<std::string>{"General", "Links", "Connection", "HTTP", "FTP"}));
            QTreeWidgetItem* connection = TreeItem(dialog, "Connection");
            ASSERT_NE(connection, nullptr);
            EXPECT_TRUE(connection->isExpanded()) << "the branch opens as it was built, whatever page is shown";
            ASSERT_NE(tree->GetChildItem(connection), nullptr);
            EXPECT_EQ(tree->GetItemText(tree->GetChildItem(connection)), "Proxy");
            const std::string selected = tree->GetSelectedItem() ? tree->GetItemText(tree->GetSelectedItem()) : "";
            EXPECT_EQ(selected, std::string(c.m_banner));
            // Apply starts disabled and, as later tests show, is enabled only once some page is
            // modified.
            EXPECT_FALSE(dialog.GetDlgItem(IDC_SETTINGS_APPLY)->isEnabled());
            Click(dialog.GetDlgItem(IDCANCEL));
        });
        // Cancel too keeps the page and saves, and announces nothing.
        EXPECT_EQ(GetSettings().GetStringValue(SETTING_LAYOUT_LAST_SETTINGS_PATH), c.m_current);
        EXPECT_EQ(m_saves, 1);
        EXPECT_EQ(m_announcements, 0);
        // m_saves is reset because the fixture lives across loop iterations. m_announcements needs
        // no reset, since it must stay 0 in every case.
        m_saves = 0;
    }
}

TEST_F(SettingsDialogTest, OkAppliesTwoPagesSavesToTheRegistryAndAnnouncesOnce)
{
    // Both settings start at 0, so one click on the Links checkbox and one Down key in the FTP
    // combo each move them to 1.
    GetSettings().SetInt(SETTING_LINKS_TREAT_SUBDOMAINS, 0);
    GetSettings().SetInt(SETTING_FTP_DATA_CONNECTION_TYPE, 0);
    int result = 0;
    m_driver.SetDialogScript([&](QDialog& shown) {
        auto& dialog = static_cast<CSettingsDlg&>(shown);
        CSettingsPage& links = Pick(dialog, "Links");
        Click(links.GetDlgItem(IDC_LINKS_TREAT_SUBDOMAINS));
        EXPECT_TRUE(dialog.GetDlgItem(IDC_SETTINGS_APPLY)->isEnabled());
        CSettingsPage& ftp = Pick(dialog, "FTP");
        EXPECT_EQ(dialog.GetBannerCaption(), "FTP");
        auto* type = qobject_cast<QComboBox*>(ftp.GetDlgItem(IDC_FTP_DATA_CONNECTION));
        type->setFocus();
        // One Down step from item 0 selects item 1, "PASV". The setting stores that index, 1, not
        // the text.
        QTest::keyClick(type, Qt::Key_Down);
        EXPECT_EQ(type->currentText(), "PASV");
        // Nothing reaches the live settings before OK.
        EXPECT_EQ(GetIntOr(GetSettings(), SETTING_LINKS_TREAT_SUBDOMAINS, 0), 0);
        Click(dialog.GetDlgItem(IDOK));
        // Read inside the script, while the dialog object is still in hand.
        result = dialog.result();
    });
    ShowSettingsDialog(m_context);

    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(GetIntOr(GetSettings(), SETTING_LINKS_TREAT_SUBDOMAINS, 0), 1);
    EXPECT_EQ(GetIntOr(GetSettings(), SETTING_FTP_DATA_CONNECTION_TYPE, 0), 1);
    // The registry names use "Category/Name" form, so these prove SaveAllSettings wrote the
    // applied values, not just the live settings.
    EXPECT_EQ(RegistryInt("Links/Treat Subdomains"), 1);
    EXPECT_EQ(RegistryInt("FTP/Data Connection Type"), 1);
    EXPECT_EQ(m_announcements, 1) << "one announcement for one accept";
    EXPECT_EQ(m_saves, 2) << "the accept, then the last page after closing";
    // One broadcast per save. The accept's save and the later save of the last page each send the
    // same code.
    EXPECT_EQ(g_broadcasts, (std::vector<unsigned>{3, 3})) << "other copies hear of each save";
    EXPECT_EQ(GetSettings().GetStringValue(SETTING_LAYOUT_LAST_SETTINGS_PATH), "FTP");
}

TEST_F(SettingsDialogTest, ApplyWithAFailingLaterPageKeepsAndAnnouncesWhatWasApplied)
{
    GetSettings().SetInt(SETTING_LINKS_TREAT_SUBDOMAINS, 0);
    // 120 lies inside the timeout's 10..3600 range. Typing 0 falls below it, so the Connection
    // page refuses while Links, added earlier, has already applied.
    GetSettings().SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 120);
    Run([&](CSettingsDlg& dialog) {
        Click(Pick(dialog, "Links").GetDlgItem(IDC_LINKS_TREAT_SUBDOMAINS));
        CSettingsPage& connections = Pick(dialog, "Connection");
        Type(connections.GetDlgItem(IDC_CONN_TIMEOUT), "0");
        Click(dialog.GetDlgItem(IDC_SETTINGS_APPLY));

        // Two boxes: the range message for the refused field, then the partly-saved message naming
        // the pages on each side of the failure.
        ASSERT_EQ(m_driver.Boxes().size(), 2u);
        EXPECT_EQ(m_driver.Boxes()[0].m_text,
                  "Reconnect if nothing received for: Please enter an integer between 10 and 3600.");
        EXPECT_EQ(m_driver.Boxes()[1].m_text,
                  "The changes on Links were saved. The changes on Connection were not saved.");
        EXPECT_EQ(GetIntOr(GetSettings(), SETTING_LINKS_TREAT_SUBDOMAINS, 0), 1) << "the earlier page is applied";
        // The applied part counts as a full save and announcement, even though the Apply as a
        // whole failed.
        EXPECT_EQ(m_saves, 1);
        EXPECT_EQ(m_announcements, 1);
        EXPECT_EQ(GetIntOr(GetSettings(), SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 0), 120);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetCurrentPage(), &connections);
        EXPECT_EQ(connections.focusWidget(), connections.GetDlgItem(IDC_CONN_TIMEOUT));
        // The refused page stays current, with focus on the bad field, and Apply stays enabled
        // because its changes are still pending.
        EXPECT_TRUE(dialog.GetDlgItem(IDC_SETTINGS_APPLY)->isEnabled()) << "the refused page is still modified";

        // The tree does not leave a page that does not validate.
        dialog.GetTree()->SelectItem(TreeItem(dialog, "HTTP"));
        // Selecting another item is refused: the page and the tree selection both stay on
        // Connection.
        EXPECT_EQ(dialog.GetCurrentPage(), &connections);
        EXPECT_EQ(dialog.GetTree()->GetSelectedItem(), TreeItem(dialog, "Connection"));

        Type(connections.GetDlgItem(IDC_CONN_TIMEOUT), "30");
        Click(dialog.GetDlgItem(IDC_SETTINGS_APPLY));
        // 30 is in range, so the second Apply succeeds, adds one save and one announcement, and
        // disables Apply as nothing is left modified.
        EXPECT_EQ(GetIntOr(GetSettings(), SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 0), 30);
        EXPECT_EQ(m_saves, 2);
        EXPECT_EQ(m_announcements, 2);
        EXPECT_FALSE(dialog.GetDlgItem(IDC_SETTINGS_APPLY)->isEnabled());
        Click(dialog.GetDlgItem(IDCANCEL));
    });
    // Cancel does not undo an earlier Apply.
    EXPECT_EQ(GetIntOr(GetSettings(), SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 0), 30);
    // The registry holds 30 too, so the successful Apply saved it before Cancel closed the dialog.
    EXPECT_EQ(RegistryInt("Connections/Connection Timeout"), 30);
}

TEST_F(SettingsDialogTest, ConnectionLimitsAndRangesAreCheckedOnOk)
{
    struct Case
    {
        const char* m_downloads;
        const char* m_perSite;
        // The General field is typed in every case so that General is modified and, being added
        // before Connection, is applied first. That is why the failure messages say General was
        // saved.
        const char* m_expand; // General page's expansion: no range
        const char* m_message;
        int m_focus;
    };
    // Case 1: per-site 6 exceeds downloads 5, and focus goes to the per-site field. Case 2: 5/5
    // passes, and 500 is accepted for a field with no range. Case 3: 0 is below the downloads
    // range 1..200.
    const Case cases[] = {
        {"5", "6", "0", "Please enter max connection per site integer no more than max downloads value.",
         IDC_CONN_PER_SITE},
        {"5", "5", "500", nullptr, 0},
        {"0", "1", "0", "Max simultaneous downloads: Please enter an integer between 1 and 200.",
         IDC_CONN_MAX_CONNECTS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.m_downloads) + "/" + c.m_perSite);
        m_driver.QueueAnswer(IDOK);
        // The driver keeps its boxes across iterations, so counts are taken relative to this
        // baseline.
        const size_t boxes = m_driver.Boxes().size();
        Run([&](CSettingsDlg& dialog) {
            Type(Pick(dialog, "General").GetDlgItem(IDC_GENERAL_AUTO_EXPAND), c.m_expand);
            CSettingsPage& connections = Pick(dialog, "Connection");
            Type(connections.GetDlgItem(IDC_CONN_MAX_CONNECTS), c.m_downloads);
            Type(connections.GetDlgItem(IDC_CONN_PER_SITE), c.m_perSite);
            Click(dialog.GetDlgItem(IDOK));
            if (!c.m_message)
            {
                EXPECT_FALSE(dialog.isVisible());
                return;
            }
            EXPECT_TRUE(dialog.isVisible());
            // The General page before it was saved, and the user is told.
            ASSERT_EQ(m_driver.Boxes().size(), boxes + 2);
            EXPECT_EQ(m_driver.Boxes()[boxes].m_text, c.m_message);
            EXPECT_EQ(m_driver.Boxes()[boxes + 1].m_text,
                      "The changes on General were saved. The changes on Connection were not saved.");
            EXPECT_EQ(connections.focusWidget(), connections.GetDlgItem(c.m_focus));
            Click(dialog.GetDlgItem(IDCANCEL));
        });
        // Only the boxes from the failed OK appear. Cancel adds none, and the valid case adds
        // none.
        EXPECT_EQ(m_driver.Boxes().size(), boxes + (c.m_message ? 2 : 0)) << "Cancel closes quietly";
        if (!c.m_message)
        {
            EXPECT_EQ(GetIntOr(GetSettings(), SETTING_MISC_AUTO_EXPAND, 0), 500);
            EXPECT_EQ(GetIntOr(GetSettings(), SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, 0), 5);
        }
    }
}

// Cancel gives up what the pages hold, valid or not: no message comes after
// the dialog has gone, whether or not a failed OK came first.
TEST_F(SettingsDialogTest, CancelClosesQuietlyOverAValueThatDoesNotValidate)
{
    for (const bool okFirst : {false, true})
    {
        SCOPED_TRACE(okFirst);
        const size_t boxes = m_driver.Boxes().size();
        // The baseline is read first so the check after Cancel shows the refused 0 never reached
        // the live settings.
        const int before = GetIntOr(GetSettings(), SETTING_CONNECTIONS_MAX_CONNECTS, 0);
        Run([&](CSettingsDlg& dialog) {
            CSettingsPage& connections = Pick(dialog, "Connection");
            Type(connections.GetDlgItem(IDC_CONN_MAX_CONNECTS), "0");
            if (okFirst)
                Click(dialog.GetDlgItem(IDOK));
            // The failed OK shows only the range message and no partly-saved message, since
            // Connection is the only modified page and nothing else was applied.
            EXPECT_EQ(m_driver.Boxes().size(), boxes + (okFirst ? 1 : 0));
            Click(dialog.GetDlgItem(IDCANCEL));
        });
        EXPECT_EQ(m_driver.Boxes().size(), boxes + (okFirst ? 1 : 0));
        EXPECT_EQ(GetIntOr(GetSettings(), SETTING_CONNECTIONS_MAX_CONNECTS, 0), before);
    }
}

TEST_F(SettingsDialogTest, PartlySavedNamesThePagesInOrder)
{
    // Names are joined with ", " and a final " and "; a single name stands alone.
    EXPECT_EQ(CSettingsDlg::PartlySavedMessage({"General", "Links", "Proxy"}, {"HTTP"}),
              "The changes on General, Links and Proxy were saved. The changes on HTTP were not saved.");
    EXPECT_EQ(CSettingsDlg::PartlySavedMessage({"General"}, {"Connection", "FTP"}),
              "The changes on General were saved. The changes on Connection and FTP were not saved.");
}

// Only versions that exist are offered; "1.2" made requests no server knows.
TEST_F(SettingsDialogTest, TheHttpVersionListOffersOnlyVersionsThatExist)
{
    GetSettings().SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, "HTTP");
    Run([&](CSettingsDlg& dialog) {
        CSettingsPage& http = *dialog.GetCurrentPage();
        auto* versions = qobject_cast<QComboBox*>(http.GetDlgItem(IDC_HTTP_VERSION));
        ASSERT_NE(versions, nullptr);
        std::vector<std::string> items;
        for (int index = 0; index < versions->count(); ++index)
            items.push_back(versions->itemText(index).toStdString());
        // Exactly two versions are offered, and 1.1 is selected when nothing else is stored.
        EXPECT_EQ(items, (std::vector<std::string>{"1.0", "1.1"}));
        EXPECT_EQ(versions->currentText(), "1.1");
        versions->setFocus();
        // Up moves from "1.1" to "1.0". The sample request updates at once, before OK.
        QTest::keyClick(versions, Qt::Key_Up);
        auto* sample = qobject_cast<QPlainTextEdit*>(http.GetDlgItem(IDC_HTTP_SAMPLE));
        EXPECT_TRUE(sample->toPlainText().startsWith("GET /sample/index.html HTTP/1.0\n"))
            << sample->toPlainText().toStdString();
        Click(dialog.GetDlgItem(IDOK));
    });
    // The stored value is the item index, 0 for "1.0", not the version number.
    EXPECT_EQ(GetIntOr(GetSettings(), SETTING_HTTP_VERSION, -1), 0);
}

TEST_F(SettingsDialogTest, OkWithoutChangesOnlyStoresTheLastPage)
{
    GetSettings().SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, "HTTP");
    Run([&](CSettingsDlg& dialog) { Click(dialog.GetDlgItem(IDOK)); });
    // Nothing modified, so nothing is applied or announced. The one save stores the last page, and
    // it sends the one broadcast.
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(m_announcements, 0);
    EXPECT_EQ(g_broadcasts.size(), 1u);
}

TEST_F(SettingsDialogTest, AMissingDownloadFolderIsCreatedOnlyWhenTheUserAgrees)
{
    // A nested folder under the temp folder that does not exist yet, so OK must ask before
    // creating it.
    const std::string folder = m_temp / "new/downloads";
    for (const int answer : {IDNO, IDYES})
    {
        SCOPED_TRACE(answer);
        m_driver.QueueAnswer(answer);
        // Reset per answer, because the IDNO pass must show no save of its own.
        m_saves = 0;
        Run([&](CSettingsDlg& dialog) {
            Type(Pick(dialog, "General").GetDlgItem(IDC_GENERAL_DOWNLOAD_FOLDER), folder.c_str());
            Click(dialog.GetDlgItem(IDOK));
            ASSERT_FALSE(m_driver.Boxes().empty());
            EXPECT_EQ(m_driver.Boxes().back().m_text,
                      "Directory \"" + folder + "\" does not exists. Would you like to create it?");
            EXPECT_EQ(m_driver.Boxes().back().m_type, MB_YESNO | MB_ICONQUESTION);
            if (answer == IDNO)
            {
                EXPECT_TRUE(dialog.isVisible());
                // Declining keeps the dialog open with nothing saved, and the Cancel that follows
                // writes no download folder.
                EXPECT_EQ(m_saves, 0);
                Click(dialog.GetDlgItem(IDCANCEL));
            }
        });
        // Only the IDYES pass creates the folder and stores it. The IDNO pass leaves both
        // untouched.
        EXPECT_EQ(DirectoryExists(folder), answer == IDYES);
        EXPECT_EQ(GetSettings().GetStringValue(SETTING_MISC_DOWNLOAD_FOLDER) == folder, answer == IDYES);
    }
}

TEST_F(SettingsDialogTest, TheDownloadFolderMustBeAbsoluteAndBlankMeansTheDefault)
{
    Run([&](CSettingsDlg& dialog) {
        CSettingsPage& general = Pick(dialog, "General");
        QWidget* field = general.GetDlgItem(IDC_GENERAL_DOWNLOAD_FOLDER);
        Type(field, "downloads");
        Click(dialog.GetDlgItem(IDOK));
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(m_driver.Boxes().size(), 1u);
        // A relative path is refused before any existence question, with a single box and focus
        // kept on the field.
        EXPECT_EQ(m_driver.Boxes().back().m_text, "The download folder \"downloads\" is not an absolute path.");
        EXPECT_EQ(general.focusWidget(), field);
        // Picking Links is refused, so Pick returns the General page still current.
        EXPECT_EQ(Pick(dialog, "Links").GetPath(), "General") << "the page keeps the focus";
        // A blank entry is accepted and replaced by the setting's default text, which the checks
        // below expect to exist as a folder after OK.
        Type(field, " ");
        Click(dialog.GetDlgItem(IDOK));
    });
    const std::string folder = GetSettingDefaultText(SETTING_MISC_DOWNLOAD_FOLDER);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(GetSettings().GetStringValue(SETTING_MISC_DOWNLOAD_FOLDER), folder);
    EXPECT_TRUE(DirectoryExists(folder));
}

TEST_F(SettingsDialogTest, EnterInAPagesFieldPressesOk)
{
    GetSettings().SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, "General");
    bool closed = false;
    Run([&](CSettingsDlg& dialog) {
        QWidget* field = dialog.GetCurrentPage()->GetDlgItem(IDC_GENERAL_MAX_LOG_LINES);
        Type(field, "250");
        // Return in a page's edit field triggers OK, so the dialog closes and 250 is applied.
        QTest::keyClick(field, Qt::Key_Return);
        closed = !dialog.isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(GetIntOr(GetSettings(), SETTING_LOGS_MAX_LOG_LINES), 250);
}

TEST_F(SettingsDialogTest, HelpNamesThePageShownAndCtrlTabDoesNotSwitch)
{
    GetSettings().SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, "Connections\\Proxy");
    Run([&](CSettingsDlg& dialog) {
        // The Help button asks for the current page's help, here the Proxy page's.
        Click(dialog.GetDlgItem(IDC_SETTINGS_HELP));
        CSettingsPage* proxy = dialog.GetCurrentPage();
        QWidget* skip = proxy->GetDlgItem(IDC_PROXY_SKIP_LIST);
        skip->setFocus();
        QTest::keyClick(skip, Qt::Key_F1);
        // Ctrl+Tab is sent after F1. sendPostedEvents flushes anything posted before the page is
        // checked, so a queued page switch would show.
        QTest::keyClick(skip, Qt::Key_Tab, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(dialog.GetCurrentPage(), proxy);
        // With no page shown, Help falls back to the dialog's own help id, the last of the three
        // expected requests.
        dialog.SelectPageByPath("");
        Click(dialog.GetDlgItem(IDC_SETTINGS_HELP));
        Click(dialog.GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(m_driver.HelpRequests(), (std::vector<UINT>{IDD_SETTINGS_PROXY, IDD_SETTINGS_PROXY, IDD_SETTINGS}));
}

TEST_F(SettingsDialogTest, HttpSampleFollowsEveryChange)
{
    // User-Agent enabled with a custom value, so the sample starts with that header line and the
    // combo is enabled.
    GetSettings().SetInt(SETTING_HTTP_ENABLE_USER_AGENT, 1);
    GetSettings().SetString(SETTING_HTTP_USER_AGENT, "Tanglewarden");
    GetSettings().SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, "HTTP");
    Run([&](CSettingsDlg& dialog) {
        CSettingsPage& http = *dialog.GetCurrentPage();
        auto* sample = qobject_cast<QPlainTextEdit*>(http.GetDlgItem(IDC_HTTP_SAMPLE));
        auto* agents = qobject_cast<QComboBox*>(http.GetDlgItem(IDC_HTTP_USER_AGENT));
        ASSERT_NE(sample, nullptr);
        EXPECT_TRUE(sample->toPlainText().startsWith("GET /sample/index.html HTTP/1."));
        EXPECT_TRUE(sample->toPlainText().contains("User-Agent: Tanglewarden\n")) << sample->toPlainText().toStdString();
        // The combo offers 18 fixed agents, yet shows the stored custom text, which is not one of
        // them.
        EXPECT_EQ(agents->count(), 18);
        EXPECT_EQ(agents->itemText(0), "Tanglewarden 1.0");
        EXPECT_EQ(agents->currentText(), "Tanglewarden");
        ASSERT_NE(agents->lineEdit(), nullptr);
        // The cursor sits at 0 so the start of a long agent is visible.
        EXPECT_EQ(agents->lineEdit()->cursorPosition(), 0) << "a long agent would show its end, not its name";
        EXPECT_TRUE(agents->isEnabled());
        EXPECT_FALSE(http.IsModified());

        // Unchecking removes the header from the sample, disables the combo and its label, and
        // marks the page modified, which enables Apply.
        Click(http.GetDlgItem(IDC_HTTP_ENABLE_USER_AGENT));
        EXPECT_FALSE(sample->toPlainText().contains("User-Agent:"));
        EXPECT_FALSE(agents->isEnabled());
        EXPECT_FALSE(http.GetDlgItem(IDC_HTTP_USER_AGENT_LABEL)->isEnabled());
        EXPECT_TRUE(http.IsModified());
        EXPECT_TRUE(dialog.GetDlgItem(IDC_SETTINGS_APPLY)->isEnabled());
        Click(dialog.GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(GetIntOr(GetSettings(), SETTING_HTTP_ENABLE_USER_AGENT, 0), 1) << "Cancel applies nothing";
}

TEST_F(SettingsDialogTest, BrowsingPutsTheChosenFolderIntoTheDownloadPath)
{
    CScriptedFilePicker picker;
    // The first browse returns the temp folder. The second returns an empty string, which stands
    // for a cancelled picker and leaves the text alone.
    picker.m_answers.push_back(m_temp.Path());
    picker.m_answers.push_back("");
    GetSettings().SetString(SETTING_MISC_DOWNLOAD_FOLDER, "/start/here");
    Run([&](CSettingsDlg& dialog) {
        CSettingsPage& general = Pick(dialog, "General");
        auto* path = qobject_cast<QLineEdit*>(general.GetDlgItem(IDC_GENERAL_DOWNLOAD_FOLDER));
        Click(general.GetDlgItem(IDC_GENERAL_BROWSE));
        EXPECT_EQ(path->text().toStdString(), m_temp.Path());
        EXPECT_TRUE(general.IsModified());
        Click(general.GetDlgItem(IDC_GENERAL_BROWSE)); // cancelled: the text stays
        EXPECT_EQ(path->text().toStdString(), m_temp.Path());
        Click(dialog.GetDlgItem(IDOK));
    });
    ASSERT_EQ(picker.m_folderRequests.size(), 2u);
    // The picker starts from the stored folder, not from the field's text.
    EXPECT_EQ(picker.m_folderRequests[0].m_startFolder, "/start/here");
    EXPECT_EQ(picker.m_folderRequests[0].m_title, "Please select a default download folder.");
    EXPECT_EQ(GetSettings().GetStringValue(SETTING_MISC_DOWNLOAD_FOLDER), m_temp.Path());
}

// The banner: a gradient darker at the left, the caption in white right of
// the bitmap, nothing there without a page.
TEST_F(SettingsDialogTest, BannerPaintsTheCaptionOfThePageShown)
{
    GetSettings().SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, "Connections\\Proxy");
    const auto whitePixels = [](const QImage& image, int fromX) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            for (int x = fromX; x < image.width(); ++x)
                count += image.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
        }
        return count;
    };
    Run([&](CSettingsDlg& dialog) {
        dialog.resize(dialog.sizeHint());
        QWidget* banner = dialog.GetDlgItem(IDC_SETTINGS_BANNER);
        ASSERT_NE(banner, nullptr);
        // The caption starts 32 pixels right of the banner bitmap's width, so white pixels from
        // here on belong to the caption.
        const int captionX = LoadBitmapResource(IDB_SETTINGS_BANNER).width() + 32;
        QImage shown = banner->grab().toImage();
        ASSERT_GT(shown.width(), captionX);
        // Near the top edge, the leftmost pixel must be darker than the rightmost, as the gradient
        // runs.
        EXPECT_LT(qGray(shown.pixel(2, 2)), qGray(shown.pixel(shown.width() - 2, 2))) << "darker at the left";
        EXPECT_GT(whitePixels(shown, captionX), 0) << "the caption is drawn";
        // Equal counts mean every white pixel lies at or right of captionX.
        EXPECT_EQ(whitePixels(shown, 0), whitePixels(shown, captionX)) << "nothing white left of the caption";

        dialog.SelectPageByPath("");
        // No page leaves no caption, so the banner has no white pixel at all.
        EXPECT_EQ(whitePixels(banner->grab().toImage(), 0), 0) << "no page, no caption";
        Click(dialog.GetDlgItem(IDCANCEL));
    });
}

// Each category has its own picture, in the tree and in the banner, and the
// tree is as wide as its rows need: the room goes to the pages.
TEST_F(SettingsDialogTest, EachCategoryHasItsOwnPictureAndTheTreeFitsItsRows)
{
    GetSettings().SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, "General");
    const auto emblem = [](CSettingsDlg& dialog) {
        QWidget* banner = dialog.GetDlgItem(IDC_SETTINGS_BANNER);
        // The left strip, as wide as the bitmap plus 16 pixels, holds the category picture, which
        // is compared between pages.
        return banner ? banner->grab().toImage().copy(0, 0, 16 + LoadBitmapResource(IDB_SETTINGS_BANNER).width(),
                                                      banner->height())
                      : QImage();
    };
    Run([&](CSettingsDlg& dialog) {
        dialog.resize(dialog.sizeHint());
        CTreeCtrl* tree = dialog.GetTree();
        std::vector<QImage> pictures;
        int widest = 0;
        for (QTreeWidgetItem* item = tree->GetRootItem(); item; item = tree->GetNextVisibleItem(item))
        {
            EXPECT_FALSE(item->icon(0).isNull()) << tree->GetItemText(item) << " has no picture";
            const QImage picture = item->icon(0).pixmap(QSize(16, 16)).toImage();
            for (const QImage& other : pictures)
                EXPECT_NE(picture, other) << tree->GetItemText(item) << " shares its picture";
            pictures.push_back(picture);
            const QRect row = tree->visualItemRect(item);
            // A row's need is its left edge, which includes the indent, plus the item's size hint
            // width.
            widest = std::max(widest, row.left() + tree->sizeHintForIndex(tree->indexFromItem(item)).width());
        }
        // Six rows: five top-level pages plus Proxy, shown because Connection opens expanded.
        EXPECT_EQ(pictures.size(), 6u);
        EXPECT_LE(widest, tree->viewport()->width()) << "a row is cut";
        // Up to 16 pixels of slack are allowed, so the tree is not much wider than its widest row.
        EXPECT_LE(tree->viewport()->width(), widest + 16) << "the tree is wider than its rows";

        const QImage general = emblem(dialog);
        dialog.SelectPageByPath("HTTP");
        EXPECT_NE(emblem(dialog), general) << "the banner shows the same picture on two pages";
        Click(dialog.GetDlgItem(IDCANCEL));
    });
}

} // namespace
