// The proxy list: built from "Proxy/All" with the active proxy of each
// protocol checked, added to, edited, removed and toggled through the Enter
// Proxy dialog and the state images, applied with every listed password,
// and carried through the Settings dialog's OK and Cancel.

#include "dialogs/ProxyDlg.h"
#include "dialogs/ProxyPage.h"
#include "dialogs/SettingsDlg.h"
#include "dialogs/ShowSettingsDialog.h"

#include "foundation/properties/PropertySet.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/SettingIds.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/RecordingModalDriver.h"
#include "res/Resources.h"

#include "tests/support/QtApplication.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Also the key of the password stored in SetUp, and the URL form the page keeps for its HTTP row.
const char kHttpProxy[] = "http://proxy.example:8000";
// Has no port; the list shows it with the SOCKS default of 1080.
const char kSocksProxy[] = "socks5://socks.example";

// A host for one page, hearing nothing.
class CHost : public CDialog, public ISettingsPageOwner
{
public:
    // The page may notify its owner; this host ignores every notice.
    void OnPageNotify(UINT, std::uintptr_t, const std::string&) override {}
};

// What the user does in the Enter Proxy dialog.
struct ProxyInput
{
    // Each null field is left as the dialog opened it, so a case states only what the user
    // changes.
    const char* m_protocol = nullptr; // the protocol box's text; null: leave it
    const char* m_type = nullptr;     // the type box's text; null: leave it
    const char* m_server = nullptr;
    const char* m_port = nullptr;
    const char* m_user = nullptr;
    const char* m_password = nullptr;
};

// Replaces the field's whole text through real key events (select all, Delete, then typing), so
// the dialog's text-change handlers run as for a user. The ASSERT only ends this helper, not the
// test.
void Type(QWidget* control, const char* text)
{
    auto* edit = qobject_cast<QLineEdit*>(control);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void Choose(QWidget* control, const char* text)
{
    auto* combo = qobject_cast<QComboBox*>(control);
    ASSERT_NE(combo, nullptr);
    // findText is an exact match, and a missing entry stops the helper rather than choosing index
    // -1.
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text;
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not raise activated, and the dialog's handlers for a user's
    // choice, such as the port following the type, listen to activated.
    emit combo->activated(index); // what a choice with the mouse raises
}

// Protocol and type are chosen before the port is typed, because choosing a type can reset the
// port, and a typed port must win. With ok false the dialog is left open for the caller to check
// it first.
void Fill(CProxyDlg& dialog, const ProxyInput& input, bool ok = true)
{
    if (input.m_protocol)
        Choose(dialog.GetDlgItem(IDC_ENTER_PROXY_PROTOCOL), input.m_protocol);
    if (input.m_type)
        Choose(dialog.GetDlgItem(IDC_ENTER_PROXY_TYPE), input.m_type);
    if (input.m_server)
        Type(dialog.GetDlgItem(IDC_ENTER_PROXY_SERVER), input.m_server);
    if (input.m_port)
        Type(dialog.GetDlgItem(IDC_ENTER_PROXY_PORT), input.m_port);
    if (input.m_user)
        Type(dialog.GetDlgItem(IDC_ENTER_PROXY_USER), input.m_user);
    if (input.m_password)
        Type(dialog.GetDlgItem(IDC_ENTER_PROXY_PASSWORD), input.m_password);
    if (ok)
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
}

class ProxyPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two usable entries followed by junk: "garbage", an empty entry and "HTTPS=nothing" lack
        // the "->" form and must be dropped, leaving two rows.
        m_source.SetString(SETTING_PROXY_ALL,
                           "HTTP->http://proxy.example:8000;FTP->socks5://socks.example;garbage;;HTTPS=nothing;");
        m_source.SetString(SETTING_PROXY_HTTP, kHttpProxy);
        m_source.SetInt(SETTING_PROXY_HTTP_ENABLED, 1);
        m_source.SetString(SETTING_PROXY_FTP, kSocksProxy);
        // FTP has a URL but is disabled, so its row loads unchecked.
        m_source.SetInt(SETTING_PROXY_FTP_ENABLED, 0);
        // The HTTP proxy's password is stored beforehand under its URL, so the page and the Enter
        // Proxy dialog show it from the store.
        ASSERT_TRUE(m_store.Set(kHttpProxy, "stored secret"));
        m_host.show();
        ASSERT_TRUE(m_page.CreatePage(&m_host, &m_host, 0x084C));
        // The Enter Proxy dialog is scripted only after a test sets m_fill; other modal dialogs
        // get nothing.
        m_driver.SetDialogScript([this](QDialog& dialog) {
            if (auto* proxy = dynamic_cast<CProxyDlg*>(&dialog); proxy && m_fill)
                m_fill(*proxy);
        });
    }

    CListCtrl& List() { return *m_page.GetList(); }
    // Column 0 holds the protocol the proxy serves; column 1 holds the type, user, server and port
    // as shown.
    std::vector<std::string> Row(int row) { return {List().GetItemText(row, 0), List().GetItemText(row, 1)}; }
    void Press(int id) { QTest::mouseClick(m_page.GetDlgItem(id), Qt::LeftButton); }
    // Selection drives the Edit and Remove buttons, which stay disabled with nothing selected.
    void Select(int row) { List().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED); }
    // Clicks 4 pixels inside the row's left edge, where the check state image sits, at the row's
    // vertical middle.
    void ClickStateImage(int row)
    {
        QRect bounds;
        ASSERT_TRUE(List().GetItemRect(row, bounds, LVIR_BOUNDS));
        QTest::mouseClick(List().ReportView()->viewport(), Qt::LeftButton, {}, QPoint(bounds.left() + 4, bounds.center().y()));
    }

    QApplication& m_application = TestApplication();
    CRecordingModalDriver m_driver;
    std::function<void(CProxyDlg&)> m_fill;
    CPropertySet m_source;
    CPropertySet m_target;
    CPasswordStore m_store;
    CHost m_host;
    // Declared after the property sets, the store and the host, so all of them exist when the page
    // is built.
    CProxyPage m_page{&m_source, &m_target, m_store, "Connections\\Proxy"};
};

TEST_F(ProxyPageTest, ListsTheUsableEntriesWithTheActiveProxyChecked)
{
    // Each listed proxy shows its type separately from the protocol it serves, which is how the
    // socks5 row can serve FTP.
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"HTTP", "HTTP: proxy.example:8000"}));
    EXPECT_EQ(Row(1), (std::vector<std::string>{"FTP", "SOCKS5: socks.example:1080"}));
    EXPECT_TRUE(m_page.IsRowChecked(0));
    EXPECT_FALSE(m_page.IsRowChecked(1));
    EXPECT_EQ(m_page.GetRowUrls(), (std::vector<std::string>{kHttpProxy, kSocksProxy}));
    // The working copy now says only what the checks say.
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_HTTP), kHttpProxy);
    EXPECT_EQ(GetIntOr(m_source, SETTING_PROXY_HTTP_ENABLED, 0), 1);
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_FTP), "");
    EXPECT_EQ(GetIntOr(m_source, SETTING_PROXY_FTP_ENABLED, 0), 0);
    EXPECT_EQ(m_page.GetPrivatePassword(kHttpProxy), "stored secret");
    EXPECT_FALSE(m_page.GetDlgItem(IDC_PROXY_EDIT)->isEnabled()) << "nothing selected";
    Select(1);
    EXPECT_TRUE(m_page.GetDlgItem(IDC_PROXY_REMOVE)->isEnabled());
    EXPECT_FALSE(m_page.IsModified()) << "loading is no edit";
}

TEST_F(ProxyPageTest, AddingASecondHttpProxyMakesItTheActiveOne)
{
    // A new entry defaults to HTTP on port 8000; the server and user are typed with blanks that
    // must be trimmed.
    m_fill = [](CProxyDlg& dialog) {
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ENTER_PROXY_PORT))->text(), "8000")
            << "a new HTTP proxy starts on its default port";
        Fill(dialog, {nullptr, nullptr, "  second.example ", nullptr, " bob ", "pw"});
    };
    Press(IDC_PROXY_ADD);
    ASSERT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(Row(2), (std::vector<std::string>{"HTTP", "HTTP: bob@second.example:8000"}));
    // One active proxy per protocol: the new HTTP row is checked and the old HTTP row unchecked.
    EXPECT_TRUE(m_page.IsRowChecked(2));
    EXPECT_FALSE(m_page.IsRowChecked(0));
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_HTTP), "http://bob@second.example:8000");
    EXPECT_EQ(GetIntOr(m_source, SETTING_PROXY_HTTP_ENABLED, 0), 1);
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_ALL),
              "HTTP->http://proxy.example:8000;FTP->socks5://socks.example;HTTP->http://bob@second.example:8000;");
    EXPECT_EQ(m_page.GetPrivatePassword("http://bob@second.example:8000"), "pw");
    EXPECT_TRUE(m_page.IsModified());
    std::string password;
    // The password is held by the page until apply; the store has nothing yet.
    EXPECT_FALSE(m_store.Get("http://bob@second.example:8000", password)) << "the store waits for OK";

    // The same protocol and URL in another case replaces the row.
    m_fill = [](CProxyDlg& dialog) { Fill(dialog, {nullptr, nullptr, "PROXY.Example", "8000"}); };
    Press(IDC_PROXY_ADD);
    ASSERT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"FTP", "SOCKS5: socks.example:1080"}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"HTTP", "HTTP: PROXY.Example:8000"})) << "shown as typed";
    EXPECT_EQ(m_page.GetRowUrls()[2], kHttpProxy);
    EXPECT_TRUE(m_page.IsRowChecked(2));
    EXPECT_FALSE(m_page.IsRowChecked(1));
}

TEST_F(ProxyPageTest, StateImageTogglesAndRemoveForgetsTheActiveProxy)
{
    // Unchecking HTTP clears only its enabled flag; checking FTP restores its URL in the working
    // copy and enables it.
    ClickStateImage(0);
    EXPECT_FALSE(m_page.IsRowChecked(0));
    EXPECT_EQ(GetIntOr(m_source, SETTING_PROXY_HTTP_ENABLED, 1), 0);
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_HTTP), kHttpProxy) << "unchecking keeps the URL";
    EXPECT_TRUE(m_page.IsModified());
    ClickStateImage(1);
    EXPECT_TRUE(m_page.IsRowChecked(1));
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_FTP), kSocksProxy);
    EXPECT_EQ(GetIntOr(m_source, SETTING_PROXY_FTP_ENABLED, 0), 1);

    Select(1);
    // Removing the active FTP row clears FTP's URL and flag, and drops the row from "Proxy/All".
    Press(IDC_PROXY_REMOVE);
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_FTP), "");
    EXPECT_EQ(GetIntOr(m_source, SETTING_PROXY_FTP_ENABLED, 1), 0);
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_ALL), "HTTP->http://proxy.example:8000;");
}

TEST_F(ProxyPageTest, EditingAProxyIntoAnotherProtocolReleasesTheOldOne)
{
    // The dialog opens on the selected row with its server and the stored password. Only the
    // protocol and port change, so the type stays HTTP while the row now serves FTP on 3128.
    m_fill = [](CProxyDlg& dialog) {
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ENTER_PROXY_SERVER))->text(), "proxy.example");
        EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ENTER_PROXY_PASSWORD))->text(), "stored secret");
        Fill(dialog, {"FTP", nullptr, nullptr, "3128"});
    };
    Select(0);
    Press(IDC_PROXY_EDIT);
    EXPECT_EQ(Row(0), (std::vector<std::string>{"FTP", "HTTP: proxy.example:3128"}));
    EXPECT_TRUE(m_page.IsRowChecked(0));
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_FTP), "http://proxy.example:3128");
    EXPECT_EQ(GetIntOr(m_source, SETTING_PROXY_FTP_ENABLED, 0), 1);
    // Serving another protocol frees the old one: HTTP's URL is cleared and its flag is 0.
    EXPECT_EQ(GetStringOf(m_source, SETTING_PROXY_HTTP), "") << "HTTP no longer goes through it";
    EXPECT_EQ(GetIntOr(m_source, SETTING_PROXY_HTTP_ENABLED, 1), 0);
}

TEST_F(ProxyPageTest, ApplyStoresThePasswordOfEveryListedProxy)
{
    // Both adds default to HTTP, so the second takes the active HTTP place from the first.
    m_fill = [](CProxyDlg& dialog) { Fill(dialog, {nullptr, nullptr, "a.example", nullptr, "ann", "first"}); };
    Press(IDC_PROXY_ADD);
    m_fill = [](CProxyDlg& dialog) { Fill(dialog, {nullptr, nullptr, "b.example", nullptr, "ben", "second"}); };
    Press(IDC_PROXY_ADD);
    ASSERT_FALSE(m_page.IsRowChecked(2)) << "the first added is no longer active";
    // UpdateData(true) pulls the controls into the page before ApplyBindings writes the store and
    // m_target.
    ASSERT_TRUE(m_page.UpdateData(true));
    ASSERT_TRUE(m_page.ApplyBindings());
    std::string password;
    EXPECT_TRUE(m_store.Get("http://ann@a.example:8000", password));
    EXPECT_EQ(password, "first") << "an unchecked proxy keeps its password";
    EXPECT_TRUE(m_store.Get("http://ben@b.example:8000", password));
    EXPECT_EQ(password, "second");
    EXPECT_EQ(GetStringOf(m_target, SETTING_PROXY_HTTP), "http://ben@b.example:8000");
    EXPECT_EQ(GetIntOr(m_target, SETTING_PROXY_HTTP_ENABLED, 0), 1);
    // The target's "Proxy/All" equals the working copy's, so apply carries the list over
    // unchanged.
    EXPECT_EQ(GetStringOf(m_target, SETTING_PROXY_ALL), GetStringOf(m_source, SETTING_PROXY_ALL));
}

// The Enter Proxy dialog on its own.
TEST(ProxyDlg, PortFollowsTheTypeAndOkNeedsAServer)
{
    // Creates the QApplication these widget tests need, as the fixtures do through their first
    // member.
    TestApplication();
    CRecordingModalDriver driver;
    struct Case
    {
        const char* m_name;
        ProxyInput m_input;
        int m_result;
        int m_type;
        int m_port;
        const char* m_message;
    };
    // Defaults are HTTP on port 8000 and SOCKS types switch the port to 1080. Out-of-range and
    // non-numeric ports raise a box and leave the dialog open. A blank server only disables OK,
    // with no box.
    const Case cases[] = {
        {"defaults", {nullptr, nullptr, "h"}, IDOK, 1, 8000, nullptr},
        {"SOCKS5 replaces a typed port", {nullptr, nullptr, "h", "3128", nullptr, nullptr}, IDOK, 1, 3128, nullptr},
        {"type chosen after the port", {nullptr, "SOCKS5", "h"}, IDOK, 8, 1080, nullptr},
        {"SOCKS4", {nullptr, "SOCKS4", "h"}, IDOK, 7, 1080, nullptr},
        {"HTTPS", {nullptr, "HTTPS", "h"}, IDOK, 2, 8000, nullptr},
        {"port out of range", {nullptr, nullptr, "h", "70000"}, IDCANCEL, 1, 8000,
         "Proxy port: Please enter an integer between 1 and 65535."},
        {"port not a number", {nullptr, nullptr, "h", "12x"}, IDCANCEL, 1, 8000,
         "Proxy port: Please enter an integer."},
        {"blank server", {nullptr, nullptr, "   "}, IDCANCEL, 1, 8000, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        CProxyDlg dialog;
        const size_t boxes = driver.Boxes().size();
        bool okEnabled = false;
        driver.SetDialogScript([&](QDialog&) {
            // This case is driven by hand. Picking SOCKS5 after typing 3128 resets the port to
            // 1080; going back to HTTP and retyping 3128 then sticks, and the result keeps HTTP
            // with 3128.
            if (std::string(c.m_name) == "SOCKS5 replaces a typed port")
            {
                Fill(dialog, c.m_input, false);
                Choose(dialog.GetDlgItem(IDC_ENTER_PROXY_TYPE), "SOCKS5");
                EXPECT_EQ(qobject_cast<QLineEdit*>(dialog.GetDlgItem(IDC_ENTER_PROXY_PORT))->text(), "1080");
                Choose(dialog.GetDlgItem(IDC_ENTER_PROXY_TYPE), "HTTP");
                Type(dialog.GetDlgItem(IDC_ENTER_PROXY_PORT), "3128");
                QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
                okEnabled = true;
                return;
            }
            Fill(dialog, c.m_input, false);
            // Read before the click, so a disabled OK (the blank server) shows up as false while
            // its click changes nothing.
            okEnabled = dialog.GetDlgItem(IDOK)->isEnabled();
            QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
        });
        EXPECT_EQ(dialog.DoModal(), c.m_result);
        EXPECT_EQ(okEnabled, std::string(c.m_name) != "blank server");
        if (c.m_result == IDOK)
        {
            EXPECT_EQ(dialog.m_type, c.m_type);
            EXPECT_EQ(dialog.m_port, c.m_port);
            EXPECT_EQ(dialog.m_server, "h");
            // No case touches the protocol box, so every accepted dialog keeps the first offered
            // protocol.
            EXPECT_EQ(dialog.m_protocol, 1) << "the first offered protocol";
        }
        if (c.m_message)
        {
            ASSERT_EQ(driver.Boxes().size(), boxes + 1);
            EXPECT_EQ(driver.Boxes().back().m_text, c.m_message);
        }
        else
        {
            EXPECT_EQ(driver.Boxes().size(), boxes);
        }
    }
}

TEST(ProxyDlg, ABadFieldKeepsTheDialogOpenWithTheFocusOnIt)
{
    TestApplication();
    CRecordingModalDriver driver;
    // Shared tail of every server message; the server text itself is quoted before it.
    const char kNotAHost[] = "\" is not a host name, an IPv4 address or an IPv6 address in brackets.";
    struct Case
    {
        ProxyInput m_input;
        int m_field;
        std::string m_message;
    };
    const Case cases[] = {
        {{nullptr, nullptr, "a;b"}, IDC_ENTER_PROXY_SERVER, std::string("The proxy server \"a;b") + kNotAHost},
        {{nullptr, nullptr, "proxy example"}, IDC_ENTER_PROXY_SERVER,
         std::string("The proxy server \"proxy example") + kNotAHost},
        {{nullptr, nullptr, "http://proxy.example"}, IDC_ENTER_PROXY_SERVER,
         std::string("The proxy server \"http://proxy.example") + kNotAHost},
        {{nullptr, nullptr, "h", "0"}, IDC_ENTER_PROXY_PORT,
         "Proxy port: Please enter an integer between 1 and 65535."},
        {{nullptr, nullptr, "h", nullptr, ";"}, IDC_ENTER_PROXY_USER, "The proxy user name cannot contain ';'."},
        {{nullptr, nullptr, "h", nullptr, "a b"}, IDC_ENTER_PROXY_USER,
         "The proxy user name cannot contain a space."},
        {{nullptr, nullptr, "h", nullptr, "me@home"}, IDC_ENTER_PROXY_USER,
         "The proxy user name cannot contain '@'."},
        {{nullptr, nullptr, "h", nullptr, "me", "p;w"}, IDC_ENTER_PROXY_PASSWORD,
         "The proxy password cannot contain ';'."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_message);
        CProxyDlg dialog;
        const size_t boxes = driver.Boxes().size();
        driver.SetDialogScript([&](QDialog&) {
            // Fill clicks OK, and each bad field keeps the dialog open with its box and moves the
            // focus to that field. The modal ends as IDCANCEL once the script returns.
            Fill(dialog, c.m_input);
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
            EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(c.m_field));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_EQ(driver.Boxes().size(), boxes + 1);
        EXPECT_EQ(driver.Boxes().back().m_text, c.m_message);
    }

    // Good values pass; an IPv6 server loses its brackets as a parsed host
    // does, and shows them again when the dialog opens on it.
    CProxyDlg dialog;
    // Server and user are trimmed and "[::1]" is stored without brackets. '@' is refused in a user
    // name (see the cases above) but allowed in a password.
    driver.SetDialogScript([&](QDialog&) { Fill(dialog, {nullptr, nullptr, " [::1] ", "3128", " me ", "p@ss"}); });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_server, "::1");
    EXPECT_EQ(dialog.m_user, "me");
    EXPECT_EQ(dialog.m_password, "p@ss");
    CProxyDlg again;
    // Reopening on the bare "::1" shows the brackets again, and OK with nothing changed stores
    // "::1" once more.
    again.m_server = dialog.m_server;
    driver.SetDialogScript([&](QDialog&) {
        EXPECT_EQ(qobject_cast<QLineEdit*>(again.GetDlgItem(IDC_ENTER_PROXY_SERVER))->text(), "[::1]");
        QTest::mouseClick(again.GetDlgItem(IDOK), Qt::LeftButton);
    });
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(again.m_server, "::1");
}

TEST_F(ProxyPageTest, ProxyColumnsShareTheListWidthThirtySeventy)
{
    // The host and list are resized, and processEvents lets the resize reach the header before the
    // widths are read.
    m_host.resize(700, 400);
    List().resize(600, 200);
    QApplication::processEvents();
    const int width = List().ReportView()->viewport()->width();
    ASSERT_GT(width, 300);
    const QHeaderView* header = List().ReportView()->header();
    // Column 0 takes 30% of the viewport within one pixel of rounding, and column 1 takes exactly
    // the rest.
    EXPECT_NEAR(header->sectionSize(0), width * 0.3, 1.0);
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), width);
}

// Through the Settings dialog: OK stores the list, the active proxy and its
// password, and the next opening shows them again; Cancel stores nothing.
TEST(ProxySettings, RoundTripThroughTheSettingsDialog)
{
    TestApplication();
    CRecordingModalDriver driver;
    CPropertySet live(true);
    CPasswordStore store;
    CSettingsContext context;
    context.m_settings = &live;
    context.m_passwords = &store;
    int announcements = 0;
    context.m_saveSettings = [] { return true; };
    // Counts announcements: only an accepted dialog that changed something should announce.
    context.m_settingsChanged = [&] { ++announcements; };
    // The password file, written when the dialog is confirmed, not at exit.
    CTempFolder folder;
    const std::string passwordFile = folder / "Passwords.bf";
    int passwordSaves = 0;
    // Counts password saves and writes the store to the temporary file, which the test reloads to
    // see what reached the disk.
    context.m_savePasswords = [&]
    {
        ++passwordSaves;
        return store.Save(passwordFile, "");
    };
    // Makes the Settings dialog open on the proxy page, which the script relies on when it casts
    // the current page.
    live.SetString(SETTING_LAYOUT_LAST_SETTINGS_PATH, "Connections\\Proxy");

    // Opens the Settings dialog once. An Enter Proxy dialog gets SOCKS5 and then HTTPS,
    // socks.example, carol and hush, and is accepted. Any other modal dialog is taken to be the
    // Settings dialog: onPage runs on its proxy page, then OK or Cancel is clicked.
    const auto run = [&](bool ok, const std::function<void(CProxyPage&)>& onPage) {
        driver.SetDialogScript([&](QDialog& shown) {
            if (auto* proxy = dynamic_cast<CProxyDlg*>(&shown))
            {
                // The type is chosen before Fill, which picks the protocol and types the server;
                // the SOCKS type still gives the default port 1080.
                Choose(proxy->GetDlgItem(IDC_ENTER_PROXY_TYPE), "SOCKS5");
                Fill(*proxy, {"HTTPS", nullptr, "socks.example", nullptr, "carol", "hush"});
                return;
            }
            auto& dialog = static_cast<CSettingsDlg&>(shown);
            auto* page = dynamic_cast<CProxyPage*>(dialog.GetCurrentPage());
            ASSERT_NE(page, nullptr);
            onPage(*page);
            QTest::mouseClick(dialog.GetDlgItem(ok ? IDOK : IDCANCEL), Qt::LeftButton);
        });
        ShowSettingsDialog(context);
    };

    // The add happens on the page, but Cancel must leave the live settings, the store, the
    // announcements and the password file untouched.
    run(false, [](CProxyPage& page) { QTest::mouseClick(page.GetDlgItem(IDC_PROXY_ADD), Qt::LeftButton); });
    std::string password;
    EXPECT_FALSE(store.Get("socks5://carol@socks.example", password)) << "Cancel leaves the store alone";
    EXPECT_EQ(GetStringOf(live, SETTING_PROXY_ALL), "");
    EXPECT_EQ(announcements, 0);
    EXPECT_EQ(passwordSaves, 0);

    // OK stores the list, makes the entry the active HTTPS proxy, puts its password into the
    // store, announces once and saves the password file once.
    run(true, [](CProxyPage& page) { QTest::mouseClick(page.GetDlgItem(IDC_PROXY_ADD), Qt::LeftButton); });
    EXPECT_EQ(GetStringOf(live, SETTING_PROXY_ALL), "HTTPS->socks5://carol@socks.example;");
    EXPECT_EQ(GetStringOf(live, SETTING_PROXY_HTTPS), "socks5://carol@socks.example");
    EXPECT_EQ(GetIntOr(live, SETTING_PROXY_HTTPS_ENABLED, 0), 1);
    EXPECT_TRUE(store.Get("socks5://carol@socks.example", password));
    EXPECT_EQ(password, "hush");
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(passwordSaves, 1);
    CPasswordStore onDisk;
    ASSERT_TRUE(onDisk.Load(passwordFile, ""));
    EXPECT_TRUE(onDisk.Get("socks5://carol@socks.example", password));
    EXPECT_EQ(password, "hush");

    // Reopening shows the saved entry checked with its password. Cancelling an unchanged page
    // saves no passwords again.
    run(false, [](CProxyPage& page) {
        ASSERT_EQ(page.GetList()->GetItemCount(), 1);
        EXPECT_EQ(page.GetList()->GetItemText(0, 1), "SOCKS5: carol@socks.example:1080");
        EXPECT_TRUE(page.IsRowChecked(0));
        EXPECT_EQ(page.GetPrivatePassword("socks5://carol@socks.example"), "hush");
    });
    EXPECT_EQ(passwordSaves, 1) << "nothing changed, nothing saved";
}

} // namespace
