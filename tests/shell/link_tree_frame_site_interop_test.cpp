// The fixture site on nginx (and vsftpd for its FTP links) checked in the
// program's own task window, started the way a user starts a check: a
// project file named on the command line, and an address typed into the New
// Task dialog. Each check runs to its end; then every tree item, every list
// row, the counts of the link-group list and the report written by the
// window's Report command are what the window's own engine holds. A picture
// of the finished window is saved in the build folder.

#include "../checker/FixtureSite.h"
#include "../editor/BufferText.h"

#include "checker/CheckSummary.h"
#include "checker/LinkNode.h"
#include "checker/ReportWriter.h"
#include "checker/TaskSettings.h"
#include "checker/ui/LinkGroupTree.h"
#include "checker/ui/TanglewardenDoc.h"
#include "editor/EditLine.h"
#include "editor/EditTextBuffer.h"
#include "editor/ui/HTMLEditView.h"
#include "dialogs/NewTaskDlg.h"
#include "dialogs/ReportOptionsDlg.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/Settings.h"
#include "platform/core/RecordingDesktop.h"
#include "platform/core/RefPtr.h"
#include "platform/ui/RecordingModalDriver.h"
#include "platform/core/Text.h"
#include "res/Resources.h"
#include "shell/LinkGeneralView.h"
#include "shell/LinkListRows.h"
#include "shell/LinkListView.h"
#include "shell/LinkTreeFrame.h"
#include "shell/MainFrame.h"
#include "shell/TanglewardenApp.h"
#include "shell/TanglewardenDocManager.h"
#include "transfer/base/TransferLog.h"
#include "widgets/OwnerDrawListCtrl.h"

#include "tests/support/DialogInput.h"
#include "tests/support/ProgramHome.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMdiSubWindow>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{
// A report as text alike but for the time of writing.
std::string Timeless(const std::string& text)
{
    static const std::regex stamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
    return std::regex_replace(text, stamp, "<time>");
}

class TaskWindowSiteCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnterProgramHome(m_env, m_temp);
        m_site.Start();
        // A previous run left: no start-up action, new tasks ten levels deep,
        // a few connections without delays, reports written to a file in HTML.
        ASSERT_TRUE(StorePreviousRunSettings([this](CPropertySet& settings) {
            settings.SetInt(SETTING_MISC_FIRST_LAUNCH, 1);
            settings.SetInt(SETTING_LAYOUT_PROGRAM_START_EVENT, 0);
            settings.SetInt(SETTING_MISC_MAX_RECURSION, 10);
            settings.SetInt(SETTING_CONNECTIONS_MAX_CONNECTS, 4);
            settings.SetInt(SETTING_CONNECTIONS_MAX_CONNECTS_PER_SITE, 4);
            settings.SetInt(SETTING_CONNECTIONS_CONNECTION_DELAY, 0);
            settings.SetInt(SETTING_CONNECTIONS_CONNECTION_TIMEOUT, 20);
            settings.SetInt(SETTING_REPORT_OUTPUT, 1);
            settings.SetInt(SETTING_REPORT_STYLE, 1);
            settings.SetString(SETTING_MISC_REPORT_FOLDER, (m_temp / "reports").c_str());
        }));
        m_app = std::make_unique<CTanglewardenApp>();
        m_app->AddWindowRegistration(CLinkTreeFrame::RegisterTaskWindow);
    }
    void TearDown() override
    {
        m_app.reset();
        LeaveProgramHome();
    }

    // The task of both checks: the site from its first page, ten levels deep.
    CTaskSettings SiteTask() const
    {
        CTaskSettings task(m_site.Fill("@WEB@/"));
        task.SetInt(TASK_RECURSION, 10);
        return task;
    }

    // Saves SiteTask as a project file and starts the program with it on
    // the command line, which opens the task and checks it.
    bool StartWithSiteProject()
    {
        const std::string project = m_temp / "site.vbb";
        {
            CPropertySet settings;
            CTaskSettings task = SiteTask();
            CTanglewardenDoc document(settings);
            document.SetTask(&task);
            if (!document.OnSaveDocument(project))
                return false;
        }
        return m_app->InitInstance({project});
    }

    // The one task window, once its check ended.
    CLinkTreeFrame* FinishedWindow()
    {
        const std::vector<CTanglewardenDoc*> tasks = m_app->GetDocManager()->GetDocumentsOfKind(kKindTask);
        EXPECT_EQ(tasks.size(), 1u);
        if (tasks.size() != 1)
            return nullptr;
        CLinkTreeView* tree = CLinkTreeFrame::FindTreeView(*tasks[0]);
        EXPECT_NE(tree, nullptr);
        if (!tree)
            return nullptr;
        CLinkChecker& engine = tree->GetEngine();
        EXPECT_TRUE(QTest::qWaitFor([&] { return engine.GetLinkCount() > 1 && !engine.IsRunning(); }, 120000))
            << "the check did not end";
        // The end of the run reaches the window as a posted message.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return dynamic_cast<CLinkTreeFrame*>(tree->GetParentFrame());
    }

    // Every link of the engine is an item of the tree (with all items shown
    // and every level opened), under the item of its parent, with the
    // engine's URL and state.
    static void ExpectTreeIsTheEngines(CLinkTreeFrame& frame)
    {
        CLinkTreeView& view = *frame.GetTreeView();
        CLinkChecker& engine = view.GetEngine();
        ASSERT_TRUE(frame.ExecuteCommand(ID_VIEW_ALL_TREE_ITEMS));
        ASSERT_EQ(frame.QueryCommandState(ID_VIEW_ALL_TREE_ITEMS).GetCheck(), 1);
        CTreeCtrl& tree = view.GetTreeCtrl();
        std::map<int, int> parentOf; // link id -> the link id of its parent item (0 at the top)
        std::vector<std::pair<HTREEITEM, int>> open{{tree.GetRootItem(), 0}};
        for (size_t next = 0; next < open.size() && next < 10000; ++next)
        {
            for (HTREEITEM item = open[next].first; item; item = tree.GetNextSiblingItem(item))
            {
                const auto* info = reinterpret_cast<const CLinkInfo*>(tree.GetItemData(item));
                ASSERT_NE(info, nullptr) << tree.GetItemText(item);
                const CLinkNode* node = engine.GetNodeAt(info->m_linkId - 100);
                ASSERT_NE(node, nullptr) << info->m_url;
                EXPECT_EQ(info->m_url, node->m_url);
                EXPECT_EQ(info->m_state, node->m_state) << node->m_url;
                EXPECT_TRUE(parentOf.emplace(info->m_linkId, open[next].second).second) << "twice: " << node->m_url;
                (void)tree.Expand(item, TVE_EXPAND);
                if (HTREEITEM child = tree.GetChildItem(item))
                    open.emplace_back(child, info->m_linkId);
            }
        }
        ASSERT_EQ(int(parentOf.size()), engine.GetLinkCount());
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const CLinkNode* node = engine.GetNodeAt(i);
            const int parent = node->GetParent() ? node->GetParent()->m_linkId : 0;
            EXPECT_EQ(parentOf[node->m_linkId], parent) << node->m_url;
        }
    }

    // With the first page selected the list holds its links, each cell as
    // the engine's record of the link gives it.
    static void ExpectListIsTheEngines(CLinkTreeFrame& frame)
    {
        CLinkTreeView& tree = *frame.GetTreeView();
        CLinkChecker& engine = tree.GetEngine();
        const CLinkNode* root = engine.GetNodeAt(0);
        ASSERT_TRUE(tree.SelectLink(root->m_linkId));
        CLinkListView& list = *frame.GetListView();
        list.FillList(0, true);
        const COwnerDrawListCtrl& rows = list.GetListCtrl();
        std::set<int> listed;
        for (int row = 0; row < rows.GetItemCount(); ++row)
        {
            CLinkInfo expected;
            expected.m_linkId = list.RowInfo(row)->m_linkId;
            (void)engine.QueryLinkInfo(expected);
            listed.insert(expected.m_linkId);
            for (int column = 0; column < kLinkListColumnCount; ++column)
                EXPECT_EQ(rows.GetItemText(row, column), LinkListCellText(expected, column))
                    << expected.m_url << " column " << column;
        }
        std::set<int> children;
        for (const CLinkNode* child : root->GetChildren())
            children.insert(child->m_linkId);
        EXPECT_EQ(listed, children);
        EXPECT_GE(listed.size(), 5u);
    }

    // The link-group list shows the engine's counts, over all links and
    // over unique links.
    static void ExpectGroupCountsAreTheEngines(CLinkTreeFrame& frame)
    {
        CLinkGroupTree& groups = *frame.GetGeneralView()->GetGroupTree();
        const CLinkStats stats = frame.GetTreeView()->GetEngine().GetStats();
        // The one-second timer brings the last counts: wait until every row
        // shows them (the total can be final while links still move from
        // one state to another).
        const auto allRowsShowTheEngines = [&] {
            for (int row = 0; row < groups.GetItemCount(); ++row)
            {
                const int code = groups.GetRowCode(row);
                for (int half = 0; half < 2; ++half)
                {
                    const int count = CLinkGroupTree::GetRowCount(code, stats, half);
                    if (count >= 0 && groups.GetItemText(row, 1 + half) != CLinkGroupTree::FormatRowCount(count))
                        return false;
                }
            }
            return true;
        };
        EXPECT_TRUE(QTest::qWaitFor(allRowsShowTheEngines, 5000));
        int numbers = 0;
        for (int row = 0; row < groups.GetItemCount(); ++row)
        {
            const int code = groups.GetRowCode(row);
            for (int half = 0; half < 2; ++half)
            {
                const int count = CLinkGroupTree::GetRowCount(code, stats, half);
                if (count < 0)
                    continue;
                EXPECT_EQ(groups.GetItemText(row, 1 + half), CLinkGroupTree::FormatRowCount(count))
                    << CLinkGroupTree::RowText(code) << " half " << half;
                numbers += count > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(numbers, 4);
    }

    // The window's Report command (through the Report options dialog,
    // ended with OK) writes the engine's report to "default_report.html".
    void ExpectReportIsTheEngines(CLinkTreeFrame& frame)
    {
        m_driver.SetDialogScript([&](QDialog& shown) {
            if (auto* options = dynamic_cast<CReportOptionsDlg*>(&shown))
                QTest::mouseClick(options->GetDlgItem(IDOK), Qt::LeftButton);
            else
                EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isVisible(); }, 20000)); // the Wait dialog
        });
        ASSERT_TRUE(frame.ExecuteCommand(ID_TASK_REPORT));
        const std::string file = m_temp / "reports/default_report.html";
        ASSERT_TRUE(std::filesystem::exists(file));
        const CReportOptionsDlg stored(GetSettings(), nullptr);
        CRefPtr<CTransferLog> expected = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
        frame.GetTreeView()->GetEngine().WriteReport(*expected.Get(), stored.GetReportOptions());
        std::string expectedText;
        expected->GetText(expectedText);
        const std::string written = ReadWhole(file);
        EXPECT_EQ(Timeless(written), Timeless(expectedText));
        // It names the links the fixture lists as broken on the site itself
        // (its FTP links and the link to another port are other sites,
        // external here and not checked).
        std::istringstream broken(ReadWhole(kSiteFolder + "/broken-web.txt"));
        int named = 0;
        for (std::string line; std::getline(broken, line);)
        {
            if (line.empty() || line[0] == '#' || !line.starts_with("http://127.0.0.1:@PORT@/"))
                continue;
            const std::string url = m_site.Fill(line.substr(0, line.find(' ')));
            EXPECT_NE(written.find("href=\"" + url + "\""), std::string::npos) << url;
            ++named;
        }
        EXPECT_EQ(named, 4);
        EXPECT_EQ(m_launcher.m_opened, std::vector<std::string>{file});
    }

    // The broken links of the site's own pages, as the fixture lists them:
    // the links to other sites are not checked with a new task's defaults.
    std::set<std::string> KnownBrokenUrls() const
    {
        std::istringstream broken(ReadWhole(kSiteFolder + "/broken-web.txt"));
        std::set<std::string> urls;
        for (std::string line; std::getline(broken, line);)
        {
            if (!line.empty() && line[0] != '#' && line.starts_with("http://127.0.0.1:@PORT@/"))
                urls.insert(m_site.Fill(line.substr(0, line.find(' '))));
        }
        return urls;
    }

    // Every place that sums the check up gives the same counts: the message
    // pane, the tab, the link groups, and each report style's statistics,
    // header, group headers and listing. The site's broken links are known;
    // their occurrences and the pages they are on are counted here from the
    // engine's table. A redirect loop is one broken link, on its page: the
    // steps of its chain are no links of a page.
    void ExpectCountsAgree(CLinkTreeFrame& frame)
    {
        const CLinkChecker& engine = frame.GetTreeView()->GetEngine();
        const std::set<std::string> known = KnownBrokenUrls();
        ASSERT_EQ(known.size(), 4u);
        int occurrences = 0;
        int external = 0;
        std::set<std::string> brokenUrls;
        std::set<int> pages; // link ids of the pages with broken links on them
        for (int i = 0; i < engine.GetLinkCount(); ++i)
        {
            const CLinkNode* node = engine.GetNodeAt(i);
            external += node->m_state == kStateIsExternal && node->IsFirstOccurrence() ? 1 : 0;
            if (node->m_state != kStateBroken || node->m_redirectStep)
                continue;
            ++occurrences;
            brokenUrls.insert(node->m_url.str());
            pages.insert(node->GetParent()->GetFirstOccurrence()->m_linkId);
        }
        EXPECT_EQ(brokenUrls, known);
        EXPECT_GT(occurrences, 4) << "the fixture links a missing page from more than one page";
        EXPECT_GT(external, 0);
        const std::string occurrencesText = Format(" (%d occurrences)", occurrences);

        // The message pane and the tab.
        const std::string message = frame.GetMessageText();
        EXPECT_NE(message.find(", 4 broken" + occurrencesText + ", "), std::string::npos) << message;
        EXPECT_NE(message.find(Format("%d external not checked (Task > Check External Links checks them)", external)),
                  std::string::npos)
            << message;
        EXPECT_EQ(frame.GetFrameStatus(), Format("[finished, %d not checked]", external));

        // The link groups: every occurrence, and unique links.
        CLinkGroupTree& groups = *frame.GetGeneralView()->GetGroupTree();
        const int brokenRow = groups.FindRow(CLinkGroupTree::kCodeStateFirst + kStateBroken);
        const int pagesRow = groups.FindRow(CLinkGroupTree::kCodeContainBroken);
        ASSERT_GE(brokenRow, 0);
        ASSERT_GE(pagesRow, 0);
        EXPECT_EQ(groups.GetItemText(brokenRow, 1), std::to_string(occurrences));
        EXPECT_EQ(groups.GetItemText(brokenRow, 2), "4");
        EXPECT_EQ(groups.GetItemText(pagesRow, 2), std::to_string(pages.size()));

        // Each report style, with only Broken ticked: "#order#" names each
        // listed link, and its indentation tells a tree's children.
        for (int format = 0; format < 4; ++format)
        {
            SCOPED_TRACE(format);
            CReportOptions options;
            options.m_format = format;
            options.m_statistics = true;
            options.m_groupKind = 1;
            options.m_template = "#%order%#";
            options.m_selection.m_stateMask = 1 << kStateBroken;
            options.m_selection.m_hideRepeats = 1;
            CRefPtr<CTransferLog> log = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
            frame.GetTreeView()->GetEngine().WriteReport(*log.Get(), options);
            std::string report;
            log->GetText(report);
            const bool html = format == 1 || format == 3;
            const std::string breakText = html ? "</span><br>" : "";
            std::string summary = message;
            for (size_t at = summary.find('>'); html && at != std::string::npos; at = summary.find('>', at))
                summary.replace(at, 1, "&gt;");
            EXPECT_NE(report.find(summary + (html ? "</span>" : "\r\n")), std::string::npos)
                << "the header sums the check up as the window does\n" << report;
            EXPECT_NE(report.find("Broken links: 4" + occurrencesText + breakText + "\r\n"), std::string::npos)
                << report;
            EXPECT_NE(report.find(Format("Pages containing broken links: %d", int(pages.size())) + breakText + "\r\n"),
                      std::string::npos)
                << report;
            EXPECT_EQ(report.find("Link group: Downloaded"), std::string::npos) << report;

            std::set<std::string> listedBroken;
            std::set<int> listedPages;
            std::string group;
            int page = 0;
            std::istringstream lines(report);
            for (std::string line; std::getline(lines, line);)
            {
                if (const size_t at = line.find("Link group: "); at != std::string::npos)
                {
                    group = line.substr(at + 12, line.find(" (", at) - at - 12);
                    const std::string counts = line.substr(line.find(" (", at));
                    if (group == "Broken")
                        EXPECT_EQ(counts.substr(0, counts.find(')') + 1), Format(" (%d in all, 4 unique)", occurrences));
                    else if (group == "Pages containing broken links")
                        EXPECT_NE(counts.find(Format(", %d unique)", int(pages.size()))), std::string::npos) << line;
                    else
                        ADD_FAILURE() << "a group not asked for: " << line;
                    continue;
                }
                static const std::regex kOrder("#([0-9]+)#");
                std::smatch found;
                if (!std::regex_search(line, found, kOrder))
                    continue;
                const CLinkNode* node = engine.GetNodeAt(std::stoi(found[1].str()) - 1);
                ASSERT_NE(node, nullptr) << line;
                const bool child = line.starts_with("  ") || line.find("&nbsp;&nbsp;#") != std::string::npos;
                if (format >= 2 && !child)
                {
                    page = node->m_linkId;
                    continue;
                }
                if (node->m_state == kStateBroken)
                {
                    EXPECT_TRUE(listedBroken.insert(node->m_url.str()).second || format >= 2) << "listed twice: " << line;
                    if (format >= 2)
                        listedPages.insert(page);
                }
                else if (node->GetPageFields().m_brokenChildren > 0 && (format >= 2 || group == "Pages containing broken links"))
                {
                    // A page with broken links on it, asked for by the
                    // contains-broken flag.
                    if (format < 2)
                        listedPages.insert(node->m_linkId);
                }
                else
                {
                    ADD_FAILURE() << "not asked for: " << line;
                }
            }
            EXPECT_EQ(listedBroken, known);
            EXPECT_EQ(listedPages, pages);
        }
    }

    void ExpectWindowIsTheEngines(CLinkTreeFrame& frame)
    {
        EXPECT_EQ(frame.GetFrameTitle().find(m_site.Fill("@WEB@/")), 0u) << frame.GetFrameTitle();
        ExpectListIsTheEngines(frame);
        ExpectGroupCountsAreTheEngines(frame);
        ExpectCountsAgree(frame);
        ExpectReportIsTheEngines(frame);
        ExpectTreeIsTheEngines(frame);
        EXPECT_TRUE(m_driver.Boxes().empty());
    }

    CTempFolder m_temp;
    ScopedEnvironment m_env;
    CFixtureSite m_site;
    CRecordingModalDriver m_driver;
    CRecordingLauncher m_launcher;
    std::unique_ptr<CTanglewardenApp> m_app;
};

TEST_F(TaskWindowSiteCheck, AProjectOnTheCommandLineIsCheckedAndTheWindowShowsTheEnginesResults)
{
    ASSERT_TRUE(StartWithSiteProject());
    CMainFrame* main = m_app->GetMainWindow();
    main->resize(1280, 860);
    CLinkTreeFrame* frame = FinishedWindow();
    ASSERT_NE(frame, nullptr);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame->parentWidget()))
        sub->showMaximized();
    QCoreApplication::processEvents();
    ExpectWindowIsTheEngines(*frame);

    // The keys of the window: Tab from the tree reaches the list, Ctrl+K
    // locks the list.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    frame->GetTreeView()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetActivePane() == LinkTreePane::kTree; }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(frame->GetActivePane(), LinkTreePane::kList);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(frame->GetActivePane(), LinkTreePane::kTree);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->QueryCommandState(ID_LIST_LOCK).IsEnabled(); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(frame->GetListView()->IsLocked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(frame->GetListView()->IsLocked());

    // The finished check as a user sees it: the first page's links in the
    // list, its statistics in the link-group list.
    ASSERT_TRUE(frame->GetTreeView()->SelectLink(frame->GetTreeView()->GetEngine().GetNodeAt(0)->m_linkId));
    frame->GetListView()->FillList(0, true);
    QCoreApplication::processEvents();
    const QImage picture = main->grab().toImage();
    EXPECT_TRUE(picture.save("link_tree_frame_finished_check.png"));
}

// Every page of the tree whose link has links of its own, each level opened
// from the top: those that cannot be opened (no expander, or nothing but
// the placeholder after opening), by name.
std::vector<std::string> PagesThatDoNotOpen(CLinkTreeView& view)
{
    CTreeCtrl& tree = view.GetTreeCtrl();
    std::vector<std::string> closed;
    std::vector<HTREEITEM> work;
    for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item))
        work.push_back(item);
    for (size_t done = 0; !work.empty() && done < 10000; ++done)
    {
        HTREEITEM item = work.back();
        work.pop_back();
        const auto* shown = reinterpret_cast<const CLinkInfo*>(tree.GetItemData(item));
        if (!shown)
            continue;
        CLinkInfo link;
        link.m_linkId = shown->m_linkId;
        (void)view.GetEngine().QueryLinkInfo(link);
        if (link.m_sublinks == 0)
            continue;
        // The user opens it only through its expander.
        const bool expander = tree.ItemHasChildren(item);
        tree.Expand(item, TVE_EXPAND);
        QCoreApplication::processEvents();
        HTREEITEM child = tree.GetChildItem(item);
        if (!expander || !child || tree.GetItemData(child) == 0)
            closed.push_back(shown->m_name.str());
        for (; child; child = tree.GetNextSiblingItem(child))
            work.push_back(child);
    }
    return closed;
}

// A restart checks the task again over a new table while the tree loads its
// levels as the answers come in. An item made before its page was read gets
// its expander when a later refresh finds the page's links, also when that
// refresh reached it through its parent's level: after every restart, F5
// and opening the tree from the top, every page with links can be opened.
TEST_F(TaskWindowSiteCheck, AfterEveryRestartEveryPageWithLinksCanBeOpened)
{
    ASSERT_TRUE(StartWithSiteProject());
    CLinkTreeFrame* frame = FinishedWindow();
    ASSERT_NE(frame, nullptr);
    // Every link has its item, so every page with links has items below it.
    ASSERT_TRUE(frame->ExecuteCommand(ID_VIEW_ALL_TREE_ITEMS));
    CLinkTreeView& tree = *frame->GetTreeView();
    const int links = tree.GetEngine().GetLinkCount();
    for (int run = 0; run < 12; ++run)
    {
        ASSERT_TRUE(frame->ExecuteCommand(ID_TASK_RESTART));
        // F5 while it runs, as often as the loop turns: the tree is brought
        // in step at many points of the run, as the once-a-second refresh
        // of a longer check does at a few.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                (void)frame->ExecuteCommand(ID_TASK_REFRESH);
                return !tree.GetEngine().IsRunning();
            },
            120000))
            << "run " << run;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(tree.GetEngine().GetLinkCount(), links) << "run " << run;
        ASSERT_TRUE(frame->ExecuteCommand(ID_TASK_REFRESH));
        const std::vector<std::string> closed = PagesThatDoNotOpen(tree);
        ASSERT_TRUE(closed.empty()) << "run " << run << ": " << ::testing::PrintToString(closed);
    }
}

// The Time column of the first page's links, as the list shows them, by
// address.
std::map<std::string, std::string> ListedTimes(CLinkTreeFrame& frame)
{
    CLinkTreeView& tree = *frame.GetTreeView();
    EXPECT_TRUE(tree.SelectLink(tree.GetEngine().GetNodeAt(0)->m_linkId));
    CLinkListView& list = *frame.GetListView();
    list.FillList(0, true);
    constexpr int kTimeColumn = 5;
    EXPECT_EQ(LinkListColumns()[kTimeColumn].m_titleId, static_cast<UINT>(IDS_COLUMN_TIME));
    std::map<std::string, std::string> times;
    const COwnerDrawListCtrl& rows = list.GetListCtrl();
    for (int row = 0; row < rows.GetItemCount(); ++row)
        times[list.RowInfo(row)->m_url.str()] = rows.GetItemText(row, kTimeColumn);
    return times;
}

// A restart asks the site again for what it kept: the pages that did not
// change are answered "not modified" and still show the time they have.
TEST_F(TaskWindowSiteCheck, AfterARestartThePagesAnsweredNotModifiedKeepTheirTime)
{
    ASSERT_TRUE(StartWithSiteProject());
    CLinkTreeFrame* frame = FinishedWindow();
    ASSERT_NE(frame, nullptr);
    const std::map<std::string, std::string> first = ListedTimes(*frame);
    int dated = 0;
    for (const auto& [url, time] : first)
        dated += time.empty() ? 0 : 1;
    ASSERT_GE(dated, 3) << "the site's files have their dates";

    const std::string access = m_site.AccessLog();
    ASSERT_TRUE(frame->ExecuteCommand(ID_TASK_RESTART));
    frame = FinishedWindow();
    ASSERT_NE(frame, nullptr);
    const std::string again = m_site.AccessLog().substr(access.size());
    EXPECT_NE(again.find(" 304 "), std::string::npos) << "some answers were \"not modified\":\n" << again;
    EXPECT_EQ(ListedTimes(*frame), first);
}

// The check a new user starts first: the site's address in the quick-connect
// bar at its depth 1. The start page's links are checked without being
// followed, so its three broken links on the site are reported, and nothing
// is left unchecked at the depth limit.
TEST_F(TaskWindowSiteCheck, AQuickConnectCheckAtDepthOneReportsTheStartPagesBrokenLinks)
{
    ASSERT_TRUE(m_app->InitInstance({}));
    CMainFrame* main = m_app->GetMainWindow();
    main->GetUrlCombo()->setEditText(QString::fromStdString(m_site.Fill("@WEB@/")));
    main->GetDepthEdit()->setText("1");
    ASSERT_TRUE(main->ExecuteCommand(ID_QC_START_KEY));
    CLinkTreeFrame* frame = FinishedWindow();
    ASSERT_NE(frame, nullptr);
    const CLinkChecker& engine = frame->GetTreeView()->GetEngine();
    EXPECT_EQ(engine.GetRecursion(), 1);
    std::set<std::string> broken;
    for (int i = 0; i < engine.GetLinkCount(); ++i)
    {
        const CLinkNode* node = engine.GetNodeAt(i);
        EXPECT_NE(node->m_state, kStateMaxRecursion) << node->m_url;
        if (node->m_state == kStateBroken && !node->m_redirectStep)
            broken.insert(node->m_url.str());
    }
    // The redirect loop over the two hosts is judged too: its steps are
    // asked whatever the depth, as a redirect is the link's own answer.
    EXPECT_EQ(broken, (std::set<std::string>{m_site.Fill("@WEB@/missing.html"), m_site.Fill("@WEB@/fail/report.html"),
                                             m_site.Fill("@WEB@/loop-a.html")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->GetFrameStatus().rfind("[finished", 0) == 0; }, 5000))
        << frame->GetFrameStatus();
    const std::string message = frame->GetMessageText();
    EXPECT_NE(message.find(", 3 broken, "), std::string::npos) << message;
    EXPECT_EQ(message.find("depth limit"), std::string::npos) << message;
}

TEST_F(TaskWindowSiteCheck, AnAddressTypedIntoNewTaskIsCheckedAndTheWindowShowsTheEnginesResults)
{
    ASSERT_TRUE(m_app->InitInstance({}));
    const std::string start = m_site.Fill("@WEB@/");
    int newTaskDialogs = 0;
    m_driver.SetDialogScript([&](QDialog& shown) {
        auto* dialog = dynamic_cast<CNewTaskDlg*>(&shown);
        ASSERT_NE(dialog, nullptr) << shown.metaObject()->className();
        ++newTaskDialogs;
        TypeText(dialog->GetDlgItem(IDC_NEWTASK_URI), start);
        QTest::mouseClick(dialog->GetDlgItem(IDOK), Qt::LeftButton);
    });
    // A task without a start address, as File > New gives for a new page.
    CTaskSettings empty;
    ASSERT_NE(m_app->GetDocManager()->NewTaskDocument(&empty), nullptr);
    EXPECT_EQ(newTaskDialogs, 1);
    CLinkTreeFrame* frame = FinishedWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTreeView()->GetEngine().GetNodeAt(0)->m_url, start);
    auto& document = dynamic_cast<CTanglewardenDoc&>(*frame->GetTreeView()->GetDocument());
    EXPECT_EQ(GetIntOr(*document.GetTask(), TASK_RECURSION), 10);
    ExpectWindowIsTheEngines(*frame);

    // A report for a window opens a report window titled with the task's
    // name, showing the report the file held.
    GetSettings().SetInt(SETTING_REPORT_OUTPUT, 0);
    CTanglewardenDocManager& documents = *m_app->GetDocManager();
    ASSERT_TRUE(documents.GetDocumentsOfKind(kKindLinkReport).empty());
    ASSERT_TRUE(frame->ExecuteCommand(ID_TASK_REPORT));
    const std::vector<CTanglewardenDoc*> windows = documents.GetDocumentsOfKind(kKindLinkReport);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->GetTitle(), document.GetDisplayName());
    // The HTML report shows rendered: the window reads as the file does.
    CHTMLEditView* view = FindEditView(*windows[0]);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetRichTextChild(), nullptr);
    QTextDocument file;
    file.setHtml(QString::fromStdString(ReadWhole(m_temp / "reports/default_report.html")));
    const std::string shown = view->GetRichTextChild()->toPlainText().toStdString();
    EXPECT_NE(shown.find("Check finished:"), std::string::npos) << shown;
    EXPECT_EQ(Timeless(shown), Timeless(file.toPlainText().toStdString()));
    EXPECT_TRUE(documents.GetDocumentsOfKind(kKindTransferLog).empty());
    EXPECT_TRUE(m_driver.Boxes().empty());

    // Tab in the main window's address box stays among its own controls.
    CMainFrame* main = m_app->GetMainWindow();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    frame->MDIActivate();
    main->GetUrlCombo()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->GetUrlCombo()->isAncestorOf(QApplication::focusWidget()) ||
                                             QApplication::focusWidget() == main->GetUrlCombo(); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(frame->isAncestorOf(QApplication::focusWidget()));
}
} // namespace
