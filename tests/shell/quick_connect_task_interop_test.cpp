// A task started from the quick-connect bar does what its Link properties
// say: the filter set in the dialog the bar's properties button opens
// reaches the task the bar opens, whole, and the check run against nginx
// requests nothing the filter excludes and the external links only when
// asked to.

#include "checker/TaskFilter.h"
#include "checker/TaskSettings.h"
#include "checker/ui/TanglewardenDoc.h"
#include "dialogs/LinkFilterPage.h"
#include "dialogs/LinkPropertiesDlg.h"
#include "foundation/links/UrlParts.h"
#include "foundation/markup/LinkWalk.h"
#include "foundation/stores/SettingIds.h"
#include "platform/ui/RecordingModalDriver.h"
#include "res/Resources.h"
#include "shell/LinkTreeFrame.h"
#include "shell/LinkTreeView.h"
#include "shell/MainFrame.h"
#include "shell/TanglewardenApp.h"
#include "shell/TanglewardenDocManager.h"

#include "tests/servers/NginxServer.h"
#include "tests/support/DialogInput.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// What the user does on the Filter page, and what the check must then
// request of the site and must leave alone.
struct FilterCase
{
    const char* m_name;
    std::function<void(CLinkFilterPage& page)> m_set;
    std::vector<std::string> m_requested;
    std::vector<std::string> m_notRequested;
};

void PrintTo(const FilterCase& filterCase, std::ostream* out)
{
    *out << filterCase.m_name;
}

void Click(CLinkFilterPage& page, int id)
{
    ClickControl(page.GetDlgItem(id));
}

const FilterCase kCases[] = {
    {"exclude a folder's name, with the other flags set",
     [](CLinkFilterPage& page) {
         Click(page, IDC_LINKFILTER_EXCLUDE_ON);
         TypeText(page.GetDlgItem(IDC_LINKFILTER_EXCLUDE), "/skip/");
         Click(page, IDC_LINKFILTER_IGNORE_EMPTY);
         Click(page, IDC_LINKFILTER_CONTAINERS);
     },
     {"/a.html", "/keep/b.html", "/pic.png"},
     {"/skip/a.html", "/x/skip/d.html", "/ext/other.html"}},
    {"exclude by a wildcard pattern",
     [](CLinkFilterPage& page) {
         Click(page, IDC_LINKFILTER_EXCLUDE_ON);
         TypeText(page.GetDlgItem(IDC_LINKFILTER_EXCLUDE), "*skip/*");
     },
     {"/a.html", "/keep/b.html"},
     {"/skip/a.html", "/x/skip/d.html"}},
    {"include only what names a folder",
     [](CLinkFilterPage& page) {
         Click(page, IDC_LINKFILTER_INCLUDE_ON);
         TypeText(page.GetDlgItem(IDC_LINKFILTER_INCLUDE), "/keep/");
     },
     {"/keep/b.html", "/keep/c.html"},
     {"/a.html", "/skip/a.html", "/x/skip/d.html", "/pic.png"}},
    {"include external links",
     [](CLinkFilterPage& page) { Click(page, IDC_LINKFILTER_EXTERNAL); },
     {"/a.html", "/skip/a.html", "/ext/other.html"},
     {}},
    {"no images",
     [](CLinkFilterPage& page) { page.ToggleRow(IDC_LINKFILTER_TAGS, kLinkImgSrc); },
     {"/a.html", "/skip/a.html"},
     {"/pic.png"}},
    {"external links, but no http",
     [](CLinkFilterPage& page) {
         Click(page, IDC_LINKFILTER_EXTERNAL);
         page.ToggleRow(IDC_LINKFILTER_PROTOCOLS, 0); // HTTP
     },
     {"/"},
     {"/a.html", "/pic.png", "/ext/other.html"}},
};

class QuickConnectTask : public ::testing::TestWithParam<FilterCase>
{
protected:
    void SetUp() override
    {
        EnterProgramHome(m_env, m_temp);
        CNginxServer::Options options;
        options.m_moreAddresses = {"127.0.0.2"};
        ASSERT_TRUE(m_web.Start(options)) << m_web.ErrorLog();
        const std::string other = "http://127.0.0.2:" + std::to_string(m_web.HttpPort());
        const std::pair<std::string, std::string> pages[] = {
            {"index.html", "<html><a href=\"a.html\">a</a> <a href=\"skip/a.html\">s</a>"
                           " <a href=\"x/skip/d.html\">d</a> <a href=\"keep/b.html\">b</a>"
                           " <img src=\"pic.png\"> <a href=\"" + other + "/ext/other.html\">elsewhere</a></html>"},
            {"a.html", "<html>a</html>"},
            {"skip/a.html", "<html>skipped</html>"},
            {"x/skip/d.html", "<html>skipped too</html>"},
            {"keep/b.html", "<html><a href=\"c.html\">c</a></html>"},
            {"keep/c.html", "<html>c</html>"},
            {"pic.png", "not really a picture"},
            {"ext/other.html", "<html>another host</html>"},
        };
        for (const auto& [path, content] : pages)
            ASSERT_TRUE(m_web.WriteDocument(path, content));
        ASSERT_TRUE(StorePreviousRunSettings([](CPropertySet& settings) {
            settings.SetInt(SETTING_MISC_FIRST_LAUNCH, 1);
            settings.SetInt(SETTING_LAYOUT_PROGRAM_START_EVENT, 0);
            settings.SetInt(SETTING_CONNECTIONS_CONNECTION_DELAY, 0);
            settings.SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 20);
        }));
        m_app = std::make_unique<CTanglewardenApp>();
        m_app->AddWindowRegistration(CLinkTreeFrame::RegisterTaskWindow);
    }

    void TearDown() override
    {
        m_app.reset();
        LeaveProgramHome();
    }

    CTempFolder m_temp;
    ScopedEnvironment m_env;
    CNginxServer m_web;
    CRecordingModalDriver m_driver;
    std::unique_ptr<CTanglewardenApp> m_app;
};

TEST_P(QuickConnectTask, TheTaskTheBarOpensRequestsWhatItsLinkPropertiesAllow)
{
    const FilterCase& filterCase = GetParam();
    ASSERT_TRUE(m_app->InitInstance({}));
    CMainFrame* main = m_app->GetMainWindow();
    const std::string start = "http://127.0.0.1:" + std::to_string(m_web.HttpPort()) + "/";
    main->GetUrlCombo()->setEditText(QString::fromStdString(start));
    main->GetDepthEdit()->setText("3");

    // The properties button, the Filter tab, the user's settings, OK.
    CTaskFilter chosen;
    int shown = 0;
    m_driver.SetDialogScript([&](QDialog& dialog) {
        auto* properties = dynamic_cast<CLinkPropertiesDlg*>(&dialog);
        ASSERT_NE(properties, nullptr) << dialog.metaObject()->className();
        ++shown;
        properties->SelectTab(1);
        filterCase.m_set(*properties->GetFilterPage());
        QTest::mouseClick(properties->GetDlgItem(IDOK), Qt::LeftButton);
        chosen = properties->m_task.GetFilter();
    });
    ASSERT_TRUE(main->ExecuteCommand(ID_QC_PROPERTIES));
    ASSERT_EQ(shown, 1);
    ASSERT_FALSE(chosen == CTaskSettings(start).GetFilter()) << "the dialog changed nothing";
    m_driver.SetDialogScript({});

    ASSERT_TRUE(main->ExecuteCommand(ID_QC_START_KEY));
    const std::vector<CTanglewardenDoc*> tasks = m_app->GetDocManager()->GetDocumentsOfKind(kKindTask);
    ASSERT_EQ(tasks.size(), 1u);
    // The task the window runs carries every field of the dialog.
    EXPECT_TRUE(tasks[0]->GetTask()->GetFilter() == chosen);
    CLinkTreeView* tree = CLinkTreeFrame::FindTreeView(*tasks[0]);
    ASSERT_NE(tree, nullptr);
    auto* frame = dynamic_cast<CLinkTreeFrame*>(tree->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetFrameStatus().rfind("[finished", 0) == 0; }, 120000))
        << frame->GetFrameStatus();

    // nginx logs a request once its answer went out: the last of them may
    // still be on its way when the check ends.
    for (const std::string& path : filterCase.m_requested)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return CountLoggedRequests(m_web.AccessLog(), path) > 0; }, 5000))
            << path << " was not requested\n"
            << m_web.AccessLog();
    }
    const std::string log = m_web.AccessLog();
    for (const std::string& path : filterCase.m_notRequested)
        EXPECT_EQ(CountLoggedRequests(log, path), 0u) << path << " was requested\n" << log;
}

INSTANTIATE_TEST_SUITE_P(FilterFields, QuickConnectTask, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) {
                             std::string name;
                             for (const char* c = info.param.m_name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });
} // namespace
