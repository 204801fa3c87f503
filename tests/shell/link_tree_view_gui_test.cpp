// The link tree view with the real crawl engine, offscreen: a check of a
// local folder started through the view runs to its end and the tree shows
// what the engine found; starting refuses bad addresses and keeps passwords
// out of the task; a burst of progress messages refreshes once; closing the
// view during a check stops the engine and drops later progress. Also the
// link view frame's pages and keys.

#include "../checker/EngineFixture.h"
#include "../checker/FakeCrawlTransport.h"
#include "../checker/RealCrawl.h"

#include "checker/DownloadFolderAnswers.h"
#include "checker/LinkNames.h"
#include "checker/PostFileAnswers.h"
#include "checker/TaskSettings.h"
#include "checker/ui/TanglewardenDoc.h"
#include "editor/ui/HTMLEditView.h"
#include "foundation/markup/XmlNode.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/PasswordStore.h"
#include "foundation/stores/SettingIds.h"
#include "platform/core/RecordingDesktop.h"
#include "platform/core/Text.h"
#include "platform/core/WindowHandle.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/RecordingModalDriver.h"
#include "platform/ui/ViewMessages.h"
#include "platform/ui/WidgetWindow.h"
#include "platform/ui/WindowTimers.h"
#include "res/Resources.h"
#include "shell/LinkListPane.h"
#include "shell/LinkTreeView.h"
#include "shell/LinkViewFrame.h"
#include "shell/TaskProgress.h"
#include "transfer/base/LogRegistry.h"
#include "transfer/base/ResultCodes.h"
#include "transfer/base/TransferLog.h"
#include "widgets/TabbedBar.h"
#include "widgets/WaitDlg.h"

#include "tests/support/FileContents.h"
#include "tests/support/LinkSite.h"
#include "tests/support/ProjectFileTask.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TaskWindowServices.h"
#include "tests/support/TempFolder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// The link list of a task window as the tree view sees it: it records the
// fills asked of it and keeps an info mode for the link view frame.
class CFakeListPane : public ILinkListPane
{
public:
    void FillList(int delayMs, bool) override { m_fills.push_back(delayMs); }
    bool GetSingleSelectedUrl(std::string& url) const override
    {
        url = m_selectedUrl;
        return !url.empty();
    }
    int GetInfoMode() const override { return m_mode; }
    void SetInfoMode(int mode) override
    {
        m_mode = mode;
        if (m_frame)
            m_frame->ShowPageForKind();
    }
    bool IsLocked() const override { return m_locked; }
    void SetLocked(bool locked) override { m_locked = locked; }

    std::vector<int> m_fills;
    std::string m_selectedUrl;
    int m_mode = 1;
    bool m_locked = false;
    CLinkViewFrame* m_frame = nullptr;
};

// A task window reduced to the tree view: a frame, the task's document and
// the view on it.
class CTreeWindow
{
public:
    CTreeWindow(const CLinkTreeViewServices& services, const CPropertySet& settings, const std::string& url,
                int recursion)
        : m_document(settings)
    {
        CTaskSettings task(url);
        task.SetInt(TASK_RECURSION, recursion);
        m_document.SetTask(&task);
        m_frame = new CFrameWnd;
        m_frame->resize(420, 520);
        m_view = new CLinkTreeView(services, m_frame);
        m_frame->setCentralWidget(m_view);
        m_document.AddView(m_view);
        m_view->SetListPane(&m_list);
        m_frame->InitialUpdateFrame(true);
    }
    ~CTreeWindow() { delete m_frame.data(); }

    CLinkTreeView& View() { return *m_view; }
    CTanglewardenDoc& Document() { return m_document; }
    CFakeListPane& List() { return m_list; }
    QPointer<CFrameWnd>& Frame() { return m_frame; }

private:
    CFakeListPane m_list;
    CTanglewardenDoc m_document;
    QPointer<CFrameWnd> m_frame;
    CLinkTreeView* m_view = nullptr;
};

// Opens every item until no level waits behind its placeholder.
void ExpandAll(CTreeCtrl& tree)
{
    for (int round = 0; round < 50; ++round)
    {
        bool opened = false;
        std::vector<HTREEITEM> stack;
        for (HTREEITEM top = tree.GetRootItem(); top; top = tree.GetNextSiblingItem(top))
            stack.push_back(top);
        while (!stack.empty())
        {
            HTREEITEM item = stack.back();
            stack.pop_back();
            if (tree.GetChildItem(item) && !item->isExpanded())
            {
                tree.Expand(item, TVE_EXPAND);
                opened = true;
            }
            for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
                stack.push_back(child);
        }
        QCoreApplication::processEvents();
        if (!opened)
            return;
    }
}

// Every item of the tree: its link copy by link id, and the placeholders.
struct TreeRows
{
    std::map<int, const CLinkInfo*> m_links;
    int m_duplicates = 0;
    int m_placeholders = 0;
};
TreeRows CollectRows(CTreeCtrl& tree)
{
    TreeRows rows;
    std::vector<HTREEITEM> stack;
    for (HTREEITEM top = tree.GetRootItem(); top; top = tree.GetNextSiblingItem(top))
        stack.push_back(top);
    while (!stack.empty())
    {
        HTREEITEM item = stack.back();
        stack.pop_back();
        const auto* info = reinterpret_cast<const CLinkInfo*>(tree.GetItemData(item));
        if (!info)
            ++rows.m_placeholders;
        else if (!rows.m_links.emplace(info->m_linkId, info).second)
            ++rows.m_duplicates;
        for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
            stack.push_back(child);
    }
    return rows;
}


class LinkTreeViewTest : public ::testing::Test
{
protected:
    CLinkTreeViewServices Services(ICrawlTransport& transport, CPropertySet& settings)
    {
        CLinkTreeViewServices services = TaskWindowServices(transport, settings, &m_passwords, &m_logs);
        services.m_addToHistory = [this](const std::string& url) { m_history.push_back(url); };
        return services;
    }

    // Services whose project copy tasks ask, as the program's do, before
    // copying into their folder; yes answers are kept in answers.
    CLinkTreeViewServices AskingBeforeCopies(ICrawlTransport& transport, CPropertySet& settings, CXmlNode& answers)
    {
        CLinkTreeViewServices services = Services(transport, settings);
        services.m_mayCopyIntoFolder = [store = &answers, given = &settings](CTaskSettings& task,
                                                                              const std::string& projectPath) {
            return CDownloadFolderAnswers(*store).Decide(task, projectPath, DefaultTaskDownloadFolder(given), AskYesNo);
        };
        return services;
    }

    bool m_application = (TestApplication(), true);
    CRecordingModalDriver m_driver;
    CPasswordStore m_passwords;
    CLogRegistry m_logs;
    std::vector<std::string> m_history;
};

TEST_F(LinkTreeViewTest, ACheckOfALocalFolderRunsToItsEndAndTheTreeShowsWhatTheEngineFound)
{
    CTempFolder folder;
    MakeLinkSite(folder);
    const std::string start = folder / "site/index.html";
    CRealCrawl reference; // an engine of its own checks the same task
    CTaskSettings task(start, &reference.Settings());
    task.SetInt(TASK_RECURSION, 5);
    reference.Check(task);
    ASSERT_GT(reference.Engine().GetLinkCount(), 5);

    CTreeWindow window(Services(reference.Transport(), reference.Settings()), reference.Settings(), start, 5);
    CLinkTreeView& view = window.View();
    ASSERT_TRUE(view.StartTask(false));
    EXPECT_EQ(m_history, std::vector<std::string>{start});
    CLinkChecker& engine = view.GetEngine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.IsRunning(); }, 60000)) << "the check did not end";
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_driver.Boxes().empty());
    EXPECT_EQ(window.Document().GetTitle(), start + " [maxrec: 5]");

    // With the defaults only pages show: the two reached pages and the root.
    ExpandAll(view.GetTreeCtrl());
    TreeRows pages = CollectRows(view.GetTreeCtrl());
    EXPECT_EQ(pages.m_placeholders, 0);
    for (const auto& [id, info] : pages.m_links)
        EXPECT_TRUE(info->m_linkType == kTypeHtml || info->m_linkType == kTypeUnknown) << info->m_url;

    ASSERT_TRUE(view.ExecuteCommand(ID_VIEW_ALL_TREE_ITEMS));
    EXPECT_EQ(view.QueryCommandState(ID_VIEW_ALL_TREE_ITEMS).GetCheck(), 1);
    ExpandAll(view.GetTreeCtrl());
    const TreeRows rows = CollectRows(view.GetTreeCtrl());
    EXPECT_EQ(rows.m_duplicates, 0);
    EXPECT_EQ(rows.m_placeholders, 0);
    ASSERT_EQ(int(rows.m_links.size()), engine.GetLinkCount()) << "every link has its row";
    ASSERT_EQ(engine.GetLinkCount(), reference.Engine().GetLinkCount());
    EXPECT_GT(rows.m_links.size(), pages.m_links.size());

    std::map<std::string, int> states; // by URL, for the spot checks below
    for (int i = 0; i < engine.GetLinkCount(); ++i)
    {
        const CLinkNode* node = engine.GetNodeAt(i);
        SCOPED_TRACE(node->m_url + " from " + node->GetReferrer());
        const auto row = rows.m_links.find(node->m_linkId);
        ASSERT_NE(row, rows.m_links.end());
        EXPECT_EQ(row->second->m_state, node->m_state);
        EXPECT_EQ(row->second->m_linkType, node->m_linkType);
        EXPECT_EQ(row->second->m_url, node->m_url);
        const CLinkNode* same =
            reference.Find(node->m_url.str(), node->GetReferrer().str(), std::string(node->GetFragment()));
        ASSERT_NE(same, nullptr) << "the reference check found this link too";
        EXPECT_EQ(same->m_state, node->m_state);
        states[node->m_url.str()] = node->m_state;
    }
    EXPECT_EQ(states[start], kStateDownloaded);
    EXPECT_EQ(states[folder / "site/missing.html"], kStateBroken);
    EXPECT_EQ(states[folder / "site/sub/none.html"], kStateBroken);
    EXPECT_EQ(states[folder / "site/sub/c.html"], kStateDownloaded);

    // A picture of the finished check, for a person to look at.
    view.GetTreeCtrl().SelectItem(view.GetTreeCtrl().GetRootItem());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Frame()->grab().save(QCoreApplication::applicationDirPath() + "/link_tree_view.png"));
}

// A check of the local site through the view, run to its end.
class FinishedCheckTest : public LinkTreeViewTest
{
protected:
    void Check(int autoExpand = 1)
    {
        MakeLinkSite(m_folder);
        m_crawl.Settings().SetInt(SETTING_MISC_AUTO_EXPAND, autoExpand);
        CLinkTreeViewServices services = Services(m_crawl.Transport(), m_crawl.Settings());
        services.m_reportPrompt = [this](bool showDialog, CReportRequest& request) {
            m_reportDialogs += showDialog ? 1 : 0;
            request = m_report;
            return true;
        };
        services.m_shiftHeld = [] { return true; };
        services.m_openReport = [this](int logId, int format, const std::string& title) {
            m_reportWindows.push_back({logId, format, title});
        };
        services.m_reportFileWritten = [this](const std::string& path) { m_reportFiles.push_back(path); };
        m_window = std::make_unique<CTreeWindow>(services, m_crawl.Settings(), Start(), 5);
        ASSERT_TRUE(View().StartTask(false));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !View().GetEngine().IsRunning(); }, 60000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    std::string Start() const { return m_folder / "site/index.html"; }
    CLinkTreeView& View() { return m_window->View(); }
    CTreeCtrl& Tree() { return View().GetTreeCtrl(); }
    // The first link of the engine with that URL.
    int IdOf(const std::string& url, int repetition = 1)
    {
        for (int i = 0; i < View().GetEngine().GetLinkCount(); ++i)
        {
            const CLinkNode* node = View().GetEngine().GetNodeAt(i);
            if (node->m_url == url && node->m_repetition == repetition)
                return node->m_linkId;
        }
        return 0;
    }

    struct ReportWindow
    {
        int m_logId;
        int m_format;
        std::string m_title;
    };
    CTempFolder m_folder;
    CRealCrawl m_crawl;
    std::unique_ptr<CTreeWindow> m_window;
    CReportRequest m_report;
    int m_reportDialogs = 0;
    std::vector<ReportWindow> m_reportWindows;
    std::vector<std::string> m_reportFiles;
};

TEST_F(FinishedCheckTest, OnlyTheLevelsUpToAutoExpandOpenByThemselves)
{
    for (int autoExpand : {0, 1})
    {
        SCOPED_TRACE(autoExpand);
        m_window.reset();
        Check(autoExpand);
        HTREEITEM root = Tree().GetRootItem();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->isExpanded(), autoExpand == 1);
        for (HTREEITEM child = Tree().GetChildItem(root); child; child = Tree().GetNextSiblingItem(child))
            EXPECT_FALSE(child->isExpanded()) << Tree().GetItemText(child);
    }
}

TEST_F(FinishedCheckTest, SelectingALinkNotLoadedYetOpensTheLevelsAboveIt)
{
    Check(0);
    // "../a.html" on sub/c.html: two levels below the root, none loaded.
    const int target = IdOf(m_folder / "site/a.html", 2);
    ASSERT_NE(target, 0);
    ASSERT_TRUE(View().SelectLink(target));
    EXPECT_EQ(View().GetSelectedLinkId(), target);
    EXPECT_EQ(Tree().GetItemText(Tree().GetSelectedItem()), "../a.html (2)");
    EXPECT_TRUE(Tree().GetParentItem(Tree().GetSelectedItem())->isExpanded());

    // Find First Link goes to its first occurrence; it is the default of the
    // context menu for a repeated link that was checked.
    ASSERT_TRUE(View().ExecuteCommand(ID_LINK_FIND_FIRST));
    EXPECT_EQ(View().GetSelectedLinkId(), IdOf(m_folder / "site/a.html"));
    EXPECT_FALSE(View().QueryCommandState(ID_LINK_FIND_FIRST).IsEnabled());
    EXPECT_FALSE(View().SelectLink(99999));
}

TEST_F(FinishedCheckTest, TheDisplayCommandsAndTheGroupFilterChooseTheRows)
{
    Check();
    ASSERT_TRUE(View().ExecuteCommand(ID_VIEW_ALL_TREE_ITEMS));
    ExpandAll(Tree());
    const size_t everything = CollectRows(Tree()).m_links.size();

    ASSERT_TRUE(View().ExecuteCommand(ID_VIEW_HIDE_REPEATING));
    EXPECT_EQ(View().QueryCommandState(ID_VIEW_HIDE_REPEATING).GetCheck(), 1);
    EXPECT_EQ(m_window->List().m_fills.back(), 0) << "the list follows at once";
    ExpandAll(Tree());
    TreeRows rows = CollectRows(Tree());
    EXPECT_LT(rows.m_links.size(), everything);
    for (const auto& [id, info] : rows.m_links)
        EXPECT_LE(info->m_repetition, 1) << info->m_name;
    ASSERT_TRUE(View().ExecuteCommand(ID_VIEW_HIDE_REPEATING));

    // Broken links only, as the link-group list would ask: pages stay.
    CLinkViewFilter broken;
    broken.m_stateMask = 1 << kStateBroken;
    broken.m_containsBroken = 0;
    View().SetViewFilter(broken);
    EXPECT_EQ(View().GetViewFilter().m_fileMode, CLinkViewFilter::kByMasks) << "Show all Tree Items is kept";
    EXPECT_EQ(View().GetViewFilter().m_pageMode, CLinkViewFilter::kAlwaysShown);
    ExpandAll(Tree());
    rows = CollectRows(Tree());
    int brokenRows = 0;
    for (const auto& [id, info] : rows.m_links)
    {
        const bool page = info->m_linkType == kTypeHtml;
        EXPECT_TRUE(page || info->m_state == kStateBroken) << info->m_name;
        brokenRows += info->m_state == kStateBroken ? 1 : 0;
    }
    EXPECT_EQ(brokenRows, 2);

    CRecordingClipboard clipboard;
    Tree().SelectItem(Tree().GetRootItem());
    ASSERT_TRUE(View().ExecuteCommand(ID_EDIT_COPY));
    EXPECT_EQ(clipboard.m_text, Start());
    EXPECT_FALSE(View().QueryCommandState(ID_EDIT_PASTE).IsEnabled());
}

TEST_F(FinishedCheckTest, RestartChecksTheTaskAgainFromAnEmptyTree)
{
    Check();
    const int links = View().GetEngine().GetLinkCount();
    ASSERT_TRUE(View().QueryCommandState(ID_TASK_RESTART).IsEnabled());
    ASSERT_TRUE(View().ExecuteCommand(ID_TASK_RESTART));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !View().GetEngine().IsRunning(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(View().GetEngine().GetLinkCount(), links);
    ASSERT_NE(Tree().GetRootItem(), nullptr);
    EXPECT_EQ(reinterpret_cast<const CLinkInfo*>(Tree().GetItemData(Tree().GetRootItem()))->m_state, kStateDownloaded);
}

TEST_F(FinishedCheckTest, EditorDocumentsLetGoOfTheViewAndTheViewOfThem)
{
    Check();
    CPropertySet settings;
    auto first = std::make_unique<CTanglewardenDoc>(settings);
    CTanglewardenDoc second(settings);
    View().AttachDocument(first.get());
    View().AttachDocument(&second);
    View().AttachDocument(&second);
    EXPECT_EQ(View().GetAttachedDocumentCount(), 2u);
    first.reset(); // a document that goes detaches itself
    EXPECT_EQ(View().GetAttachedDocumentCount(), 1u);
    m_window.reset(); // a view that goes lets go of the rest
    EXPECT_EQ(second.GetTaskView(), nullptr);
}

TEST_F(FinishedCheckTest, FindSearchesTheItemsFromTheSelectionRoundToTheTop)
{
    Check();
    m_crawl.Settings().SetString(SETTING_LAST_SEARCH_TEXT, "C.HTML");
    Tree().SelectItem(Tree().GetRootItem());
    ASSERT_TRUE(View().ExecuteCommand(ID_EDIT_FIND_NEXT));
    const HTREEITEM first = Tree().GetSelectedItem();
    EXPECT_EQ(Tree().GetItemText(first), "sub/c.html");
    ASSERT_TRUE(View().ExecuteCommand(ID_EDIT_FIND_NEXT));
    EXPECT_EQ(Tree().GetItemText(Tree().GetSelectedItem()), "sub/c.html") << "round to the top: the only match";
    EXPECT_TRUE(m_driver.Boxes().empty());

    m_crawl.Settings().SetString(SETTING_LAST_SEARCH_TEXT, "nowhere");
    ASSERT_TRUE(View().ExecuteCommand(ID_EDIT_FIND_NEXT));
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].m_text, "Cannot find the string 'nowhere'.");
    EXPECT_EQ(Tree().GetSelectedItem(), Tree().GetRootItem());
}

// A closed level shows its placeholder "???" until it opens; finding that
// text opens a level (which may have been filled while the check ran, so
// which one depends on the run) and selects a link of the site, never the
// placeholder, which opening the level deletes.
TEST_F(FinishedCheckTest, FindingAPlaceholderOpensItsLevelAndSelectsALink)
{
    Check(0);
    const HTREEITEM root = Tree().GetRootItem();
    ASSERT_FALSE(root->isExpanded());
    bool placeholder = false;
    for (QTreeWidgetItemIterator it(&Tree()); *it && !placeholder; ++it)
        placeholder = Tree().GetItemText(*it) == CLinkTreeView::kPlaceholderText;
    ASSERT_TRUE(placeholder);
    m_crawl.Settings().SetString(SETTING_LAST_SEARCH_TEXT, CLinkTreeView::kPlaceholderText);
    Tree().SelectItem(root);
    ASSERT_TRUE(View().ExecuteCommand(ID_EDIT_FIND_NEXT));
    const HTREEITEM selected = Tree().GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_NE(Tree().GetItemText(selected), CLinkTreeView::kPlaceholderText);
    EXPECT_NE(View().GetSelectedLinkId(), 0) << "a link, not a placeholder";
    for (HTREEITEM above = selected->parent(); above; above = above->parent())
        EXPECT_TRUE(above->isExpanded()) << "the selection is in view";
    EXPECT_TRUE(m_driver.Boxes().empty());
}

TEST_F(FinishedCheckTest, TheReportGoesToAFileOpenedWithTheDesktopOrToAWindowWhenTheFileCannotBeMade)
{
    CRecordingLauncher launcher;
    Check();
    m_report.m_output = 1;
    m_report.m_options.m_format = 2;
    const std::string reports = m_folder / "reports/new";
    m_crawl.Settings().SetString(SETTING_MISC_REPORT_FOLDER, reports.c_str());
    // A slow report shows the Wait dialog, which the job's end closes.
    m_driver.SetDialogScript([](QDialog& wait) { EXPECT_TRUE(QTest::qWaitFor([&] { return !wait.isVisible(); }, 20000)); });
    ASSERT_TRUE(View().QueryCommandState(ID_TASK_REPORT).IsEnabled());
    ASSERT_TRUE(View().ExecuteCommand(ID_TASK_REPORT));
    EXPECT_EQ(m_reportDialogs, 0) << "with Shift held the stored choices are used";

    // The file holds what the engine writes for the same choices.
    CRefPtr<CTransferLog> expected = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
    View().GetEngine().WriteReport(*expected.Get(), m_report.m_options);
    std::string expectedText;
    expected->GetText(expectedText);
    const std::string file = reports + "/default_report.txt";
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string written = ReadWhole(file);
    ASSERT_FALSE(written.empty());
    // Alike but for the time of writing in the first line.
    EXPECT_EQ(written.substr(written.find('\n')), expectedText.substr(expectedText.find('\n')));
    EXPECT_NE(written.find(m_folder / "site/missing.html"), std::string::npos);
    EXPECT_EQ(launcher.m_opened, std::vector<std::string>{file});
    EXPECT_EQ(m_reportFiles, std::vector<std::string>{file}) << "a report's Save As starts there";
    EXPECT_TRUE(m_driver.Boxes().empty());

    // A folder that cannot be made: the message, then a report window.
    WriteWhole(m_folder / "blocked", "a file where the folder should be");
    m_crawl.Settings().SetString(SETTING_MISC_REPORT_FOLDER, (m_folder / "blocked/sub").c_str());
    m_report.m_options.m_format = 3;
    ASSERT_TRUE(View().ExecuteCommand(ID_TASK_REPORT));
    ASSERT_EQ(m_driver.Boxes().size(), 1u);
    EXPECT_EQ(m_driver.Boxes()[0].m_text, "Cannot create report file!");
    ASSERT_EQ(m_reportWindows.size(), 1u);
    EXPECT_EQ(m_reportWindows[0].m_logId, View().GetReportLogId());
    EXPECT_EQ(m_reportWindows[0].m_format, 3);
    EXPECT_EQ(m_reportWindows[0].m_title, Start());
    EXPECT_EQ(launcher.m_opened.size(), 1u);
    EXPECT_EQ(m_reportFiles.size(), 1u);
}

// Holds a report job at its first line until Open, as a report of a site
// too big to be written in the 200 ms pause does, however fast or loaded
// the machine: the report log calls it after each change (the view's own
// Clear on the UI thread passes). Open after a bound all the same, so that
// a window that never shows the Wait dialog fails the test instead of
// hanging it.
class CReportGate
{
public:
    CReportGate(CLogRegistry& logs, int logId) : m_log(logs.GetLog(logId))
    {
        m_log->AddObserver(&CReportGate::OnChange, this);
    }
    ~CReportGate()
    {
        Open();
        m_log->RemoveObserver(&CReportGate::OnChange, this);
        m_log->Release();
    }
    CReportGate(const CReportGate&) = delete;
    CReportGate& operator=(const CReportGate&) = delete;

    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    static void OnChange(void* self)
    {
        auto* gate = static_cast<CReportGate*>(self);
        if (std::this_thread::get_id() == gate->m_uiThread)
            return;
        std::unique_lock<std::mutex> lock(gate->m_mutex);
        gate->m_opened.wait_for(lock, 60s, [gate] { return gate->m_open; });
    }

    ITransferLog* m_log;
    const std::thread::id m_uiThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// The report of a checked site whose job is held until the window closes,
// past the first event loop round and, with the Wait dialog, the 200 ms
// pause.
class LargeSiteReportTest : public LinkTreeViewTest
{
protected:
    static constexpr int kPages = 200;

    void CheckLargeSite()
    {
        std::string index = "<html><body>\n";
        for (int page = 0; page < kPages; ++page)
        {
            const std::string name = "p" + std::to_string(page) + ".html";
            index += "<a href=\"" + name + "\">" + name + "</a> <a href=\"gone" + std::to_string(page) + ".html\">x</a>\n";
            WriteWhole(m_folder / name, "<html><body><a href=\"index.html\">home</a></body></html>\n");
        }
        WriteWhole(m_folder / "index.html", index + "</body></html>\n");
        CLinkTreeViewServices services = Services(m_crawl.Transport(), m_crawl.Settings());
        services.m_reportPrompt = [](bool, CReportRequest& request) {
            request.m_output = 0; // a report window
            request.m_options.m_format = 2;
            return true;
        };
        services.m_shiftHeld = [] { return true; };
        services.m_openReport = [this](int, int, const std::string&) { ++m_reportWindows; };
        m_window = std::make_unique<CTreeWindow>(services, m_crawl.Settings(), m_folder / "index.html", 2);
        ASSERT_TRUE(m_window->View().StartTask(false));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window->View().GetEngine().IsRunning(); }, 120000));
        ASSERT_GT(m_window->View().GetEngine().GetLinkCount(), 2 * kPages);
        QCoreApplication::processEvents();
        m_gate = std::make_unique<CReportGate>(m_logs, m_window->View().GetReportLogId());
    }
    void TearDown() override
    {
        // A job still held would keep the window's engine from stopping.
        if (m_gate)
            m_gate->Open();
        m_window.reset();
        m_gate.reset();
    }

    CTempFolder m_folder;
    CRealCrawl m_crawl;
    std::unique_ptr<CTreeWindow> m_window;
    std::unique_ptr<CReportGate> m_gate;
    int m_reportWindows = 0;
};

TEST_F(LargeSiteReportTest, ClosingTheWindowDuringTheReportsPauseEndsTheCommandQuietly)
{
    CheckLargeSite();
    // The first round of the pause's event loop closes the window.
    bool closedInside = false;
    bool returned = false;
    QTimer::singleShot(0, [&] {
        closedInside = !returned;
        m_gate->Open();
        m_window.reset();
    });
    CLinkTreeView& view = m_window->View();
    ASSERT_TRUE(view.ExecuteCommand(ID_TASK_REPORT));
    returned = true;
    ASSERT_TRUE(closedInside) << "the report ended before its pause";
    EXPECT_EQ(m_window, nullptr);
    EXPECT_EQ(m_reportWindows, 0) << "a closed window writes no report";
    QCoreApplication::processEvents();
}

TEST_F(LargeSiteReportTest, ClosingTheWindowFromTheWaitDialogEndsTheCommandQuietly)
{
    CheckLargeSite();
    // The real dialog loop: the recording driver would touch the dialog
    // after the window took it along.
    IModalDriver* recording = InstallModalDriver(nullptr);
    bool closedFromWait = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (m_window && m_window->Frame() && m_window->Frame()->findChild<CWaitDlg*>() &&
            m_window->Frame()->findChild<CWaitDlg*>()->isVisible())
        {
            closedFromWait = true;
            m_gate->Open();
            m_window.reset();
        }
    });
    watch.start();
    CLinkTreeView& view = m_window->View();
    ASSERT_TRUE(view.ExecuteCommand(ID_TASK_REPORT));
    watch.stop();
    InstallModalDriver(recording);
    ASSERT_TRUE(closedFromWait) << "the report ended before the Wait dialog showed";
    EXPECT_EQ(m_window, nullptr);
    EXPECT_EQ(m_reportWindows, 0);
    QCoreApplication::processEvents();
}

// While a report is written, which holds the engine's lock all along, the
// window's status line says how far it is, read without that lock.
TEST_F(FinishedCheckTest, WhileAReportIsWrittenTheStatusLineSaysHowFarItIs)
{
    Check();
    std::vector<CTaskProgress> received;
    View().SetProgressSink([&](const CTaskProgress& progress) { received.push_back(progress); });
    CLinkChecker& engine = View().GetEngine();
    CRefPtr<CTransferLog> log = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
    {
        // The job waits for the lock held here, as it would stand in the
        // middle of a long report.
        CEngineLock lock(engine.GetLock());
        ASSERT_TRUE(engine.StartReportJob(log.Get(), m_report.m_options));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !received.empty() && received.back().m_state == CTaskProgress::kReporting; }, 10000));
    }
    EXPECT_EQ(TaskProgressMessage(received.back()), "Writing report: 0%");
    EXPECT_EQ(TaskProgressTabStatus(received.back()), "[writing report]");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.IsReportJob(); }, 10000));
    engine.Stop();
    EXPECT_EQ(engine.GetReportPercent(), 100);
}

// A report of many links takes a second or two: read once a second, its
// progress would show one figure and be gone, and a command state that
// waited for the report's lock froze the window until the end. While the
// Report command writes, its progress is read ten times a second and no
// command state waits; afterwards the statistics go back to once a second
// and the status line says how the check stands.
TEST_F(FinishedCheckTest, WhileTheReportCommandWritesItsProgressIsReadTenTimesASecond)
{
    Check();
    std::vector<CTaskProgress> received;
    View().SetProgressSink([&](const CTaskProgress& progress) { received.push_back(progress); });
    const auto* timers = View().findChild<CWindowTimers*>();
    ASSERT_NE(timers, nullptr);
    EXPECT_EQ(timers->GetPeriod(CLinkTreeView::kStatisticsTimer), UINT(CLinkTreeView::kStatisticsPeriodMs));
    const int page = IdOf(Start());
    ASSERT_TRUE(View().GetEngine().CanSaveLink(page));
    // The job waits for the lock held here until the Wait dialog lets go of
    // it, as it would stand in the middle of a long report.
    std::optional<CEngineLock> hold(std::in_place, View().GetEngine().GetLock());
    UINT periodWhileWriting = 0;
    m_driver.SetDialogScript([&](QDialog& shown) {
        ASSERT_NE(dynamic_cast<CWaitDlg*>(&shown), nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !received.empty() && received.back().m_state == CTaskProgress::kReporting; }, 10000));
        periodWhileWriting = timers->GetPeriod(CLinkTreeView::kStatisticsTimer);
        // The window asks its command states all the while; whether links
        // can be saved waits for no report (asked from another thread: the
        // lock held here is this thread's).
        auto asked = std::async(std::launch::async, [&] { return View().GetEngine().CanSaveLink(page); });
        EXPECT_EQ(asked.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "it waited for the report's lock";
        hold.reset();
        EXPECT_FALSE(asked.get());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !View().GetEngine().IsReportJob(); }, 10000));
    });
    ASSERT_TRUE(View().ExecuteCommand(ID_TASK_REPORT));
    EXPECT_EQ(m_driver.DialogRuns(), 1);
    EXPECT_EQ(periodWhileWriting, UINT(CLinkTreeView::kReportProgressPeriodMs));
    EXPECT_EQ(timers->GetPeriod(CLinkTreeView::kStatisticsTimer), UINT(CLinkTreeView::kStatisticsPeriodMs));
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(TaskProgressMessage(received.back()).rfind("Check finished: ", 0), 0u)
        << TaskProgressMessage(received.back());
    EXPECT_EQ(m_reportWindows.size(), 1u);
    // The last figure shown is the writing's end, never where the last
    // reading found it: it stands while the report's window opens.
    const auto lastReport = std::find_if(received.rbegin(), received.rend(), [](const CTaskProgress& progress) {
        return progress.m_state == CTaskProgress::kReporting;
    });
    ASSERT_NE(lastReport, received.rend());
    EXPECT_EQ(TaskProgressMessage(*lastReport), "Writing report: 100%");
}

TEST_F(FinishedCheckTest, EverySecondTheStatisticsGoToTheirSink)
{
    Check();
    std::vector<CLinkStats> received;
    View().SetStatisticsSink([&](const CLinkStats& stats) { received.push_back(stats); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
    const CLinkStats engine = View().GetEngine().GetStats();
    EXPECT_EQ(received.back().SumStates(CLinkStats::kAll), engine.SumStates(CLinkStats::kAll));
    EXPECT_EQ(received.back().m_states[CLinkStats::kAll][kStateBroken], engine.m_states[CLinkStats::kAll][kStateBroken]);
    EXPECT_GT(received.back().m_states[CLinkStats::kAll][kStateBroken], 0);
}

TEST_F(LinkTreeViewTest, StartingRefusesBadAddressesAndKeepsPasswordsOutOfTheTask)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    CFakeCrawlTransport transport;
    transport.m_site["ftp://ftp.site.test/pub/"].hold = true; // jobs are known without their login

    {
        CTreeWindow window(Services(transport, settings), settings, "", 1);
        EXPECT_FALSE(window.View().StartTask(true));
        ASSERT_EQ(m_driver.Boxes().size(), 1u);
        EXPECT_EQ(m_driver.Boxes()[0].m_text, "Invalid url: <Empty>.");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Frame()->isVisible(); }, 5000)) << "the window closes";
        EXPECT_FALSE(window.View().GetEngine().IsRunning());
    }
    {
        // With the New Task dialog: cancelled, the window closes quietly;
        // with OK its task is started and the document counts as changed.
        CLinkTreeViewServices services = Services(transport, settings);
        bool answer = false;
        services.m_newTaskPrompt = [&](CTaskSettings& task) {
            task.SetString(TASK_URI, "ftp://ftp.site.test/pub/");
            task.SetInt(TASK_RECURSION, 2);
            return answer;
        };
        CTreeWindow cancelled(services, settings, "", 1);
        EXPECT_FALSE(cancelled.View().StartTask(true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cancelled.Frame()->isVisible(); }, 5000));
        answer = true;
        CTreeWindow chosen(services, settings, "", 1);
        ASSERT_TRUE(chosen.View().StartTask(true));
        EXPECT_EQ(chosen.Document().GetTask()->GetUrl(), "ftp://ftp.site.test/pub/");
        EXPECT_TRUE(chosen.Document().IsModified());
        EXPECT_EQ(chosen.View().GetEngine().GetRecursion(), 2);
        EXPECT_TRUE(transport.WaitForHeldJobs(1, 20s));
        EXPECT_EQ(m_driver.Boxes().size(), 1u);
    }
    {
        CTreeWindow window(Services(transport, settings), settings, "http://", 1);
        EXPECT_FALSE(window.View().StartTask(false));
        ASSERT_EQ(m_driver.Boxes().size(), 2u);
        EXPECT_EQ(m_driver.Boxes()[1].m_text, "Invalid url: http://.");
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.Frame()->isVisible()) << "without close-on-failure the window stays";
    }
    {
        CTreeWindow window(Services(transport, settings), settings, "ftp://ann:secret@ftp.site.test/pub/", 2);
        ASSERT_TRUE(window.View().StartTask(true));
        EXPECT_EQ(window.Document().GetTask()->GetUrl(), "ftp://ann@ftp.site.test/pub/");
        std::string password;
        EXPECT_TRUE(m_passwords.Get("ftp://ann@ftp.site.test", password));
        EXPECT_EQ(password, "secret");
        EXPECT_EQ(m_history.back(), "ftp://ann@ftp.site.test/pub/");
        EXPECT_TRUE(transport.WaitForHeldJobs(1, 20s)) << "the engine checks the start URL";
        EXPECT_EQ(window.View().QueryCommandState(ID_TASK_STOP).IsEnabled(), true);
        ASSERT_TRUE(window.View().ExecuteCommand(ID_TASK_STOP));
        EXPECT_FALSE(window.View().GetEngine().IsRunning());
    }
    EXPECT_EQ(m_driver.Boxes().size(), 2u);
}

// A task read from a project file asks before the engine gets it, and
// sends its local POST file only on a yes (a box closed without an answer
// sends nothing); a restart asks no more.
TEST_F(LinkTreeViewTest, AProjectTaskAsksBeforeItsPostFileIsSent)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    CFakeCrawlTransport transport;
    transport.m_site["http://site.test/form"] = CFakeReply{};
    const std::unique_ptr<CXmlNode> answers = CXmlNode::Create();
    CLinkTreeViewServices services = Services(transport, settings);
    services.m_decidePostFile = [&](CTaskSettings& task, const std::string& projectPath) {
        CPostFileAnswers(*answers).Decide(task, projectPath, AskYesNo);
    };
    const auto posts = [&] {
        int count = 0;
        for (const CFakeCrawlTransport::Request& request : transport.Requests())
            count += request.post == "file:/home/ann/notes.txt";
        return count;
    };

    for (int answer : {IDNO, IDYES, IDCANCEL})
    {
        SCOPED_TRACE(answer);
        CTreeWindow window(services, settings, "http://site.test/form", 1);
        CTaskSettings task(*window.Document().GetTask());
        task.SetInt(TASK_ENABLE_POST, 1);
        task.SetInt(TASK_USE_POST_FILE, 1);
        task.SetString(TASK_POST_FILE_PATH, "/home/ann/notes.txt");
        task.SetPostFileLeave(PostFileLeave::kAsk); // as read from a project file
        window.Document().SetTask(&task);
        window.Document().SetPathName(cache / Format("answer%d.vbb", answer), false);
        const size_t boxes = m_driver.Boxes().size();
        const int before = posts();
        m_driver.QueueAnswer(answer);

        ASSERT_TRUE(window.View().StartTask(false));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.View().GetEngine().IsRunning(); }, 20000));
        ASSERT_EQ(m_driver.Boxes().size(), boxes + 1);
        EXPECT_EQ(m_driver.Boxes().back().m_text, "This task sends the file /home/ann/notes.txt to site.test. Send it?");
        EXPECT_EQ(posts(), before + (answer == IDYES ? 1 : 0));

        // Checked again: the answer stands without a question.
        ASSERT_TRUE(window.View().ExecuteCommand(ID_TASK_RESTART));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.View().GetEngine().IsRunning(); }, 20000));
        EXPECT_EQ(m_driver.Boxes().size(), boxes + 1);
        EXPECT_EQ(posts(), before + (answer == IDYES ? 2 : 0));
    }
}

// A copy task read from a project file asks before anything is copied into
// the folder the file names: a no, or the box closed without an answer,
// leaves the task in its window (also where a failed start would close it),
// not run, and says so; the next start asks again, and after a yes a
// restart asks no more.
TEST_F(LinkTreeViewTest, AProjectCopyTaskAsksBeforeItCopiesIntoItsFolder)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    CFakeCrawlTransport transport;
    transport.m_site["http://site.test/"] = CFakeReply{};
    const std::unique_ptr<CXmlNode> answers = CXmlNode::Create();
    CLinkTreeViewServices services = AskingBeforeCopies(transport, settings, *answers);
    CTreeWindow window(services, settings, "http://site.test/", 1);
    std::vector<CTaskProgress> shown;
    window.View().SetProgressSink([&](const CTaskProgress& progress) { shown.push_back(progress); });
    const std::string folder = cache / "copy";
    CTaskSettings made(*window.Document().GetTask());
    made.SetInt(TASK_ACTION, kActionDownload);
    made.SetString(TASK_DOWNLOAD_FOLDER, folder.c_str());
    CTaskSettings read = ThroughProjectFile(made);
    window.Document().SetTask(&read);
    window.Document().SetPathName(cache / "site.vbb", false);
    const std::string question = "This task copies http://site.test/ into the folder " + folder + ". Copy into it?";
    // The command that asks again, as the task window's menu names it.
    std::string again;
    for (const MenuItemDesc& item : FindMenu(IDR_TASK)->m_items)
    {
        if (item.m_id == ID_TASK_RESTART && item.m_text)
            again = std::string(item.m_text);
    }
    ASSERT_EQ(again.find('\t'), std::string("Restart Task").size()) << again;
    again = again.replace(again.find('\t'), 1, " (") + ")";

    for (const int answer : {IDNO, IDCANCEL})
    {
        SCOPED_TRACE(answer);
        const size_t boxes = m_driver.Boxes().size();
        m_driver.QueueAnswer(answer);
        EXPECT_FALSE(window.View().StartTask(true));
        QCoreApplication::processEvents();
        ASSERT_EQ(m_driver.Boxes().size(), boxes + 1);
        EXPECT_EQ(m_driver.Boxes().back().m_text, question);
        EXPECT_EQ(m_driver.Boxes().back().m_type, UINT(MB_YESNO | MB_ICONQUESTION));
        EXPECT_TRUE(window.Frame()->isVisible()) << "the task stays in its window";
        EXPECT_FALSE(window.View().GetEngine().IsRunning());
        EXPECT_TRUE(transport.Requests().empty()) << "nothing was fetched";
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(TaskProgressTabStatus(shown.back()), "[not started]");
        EXPECT_EQ(TaskProgressMessage(shown.back()),
                  "Not started: copying into the folder " + folder + " was not allowed. " + again + " asks again.");
    }

    // Restart asks again; a yes runs the copy, and later runs ask no more.
    m_driver.QueueAnswer(IDYES);
    ASSERT_TRUE(window.View().ExecuteCommand(ID_TASK_RESTART));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.View().GetEngine().IsRunning(); }, 20000));
    EXPECT_EQ(m_driver.Boxes().size(), 3u);
    const size_t fetched = transport.Requests().size();
    EXPECT_GE(fetched, 1u);
    ASSERT_TRUE(window.View().ExecuteCommand(ID_TASK_RESTART));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.View().GetEngine().IsRunning(); }, 20000));
    EXPECT_EQ(m_driver.Boxes().size(), 3u);
    EXPECT_GT(transport.Requests().size(), fetched);
}

// A copy whose folder cannot be made (a file stands where it, or a folder
// above it, should be) is not run: the task window says which folder and
// why, where a run would only end with its start address broken; Restart
// Task checks again. Once the file is out of the way, Restart Task copies.
TEST_F(LinkTreeViewTest, ACopyWhoseFolderCannotBeMadeSaysWhichAndWhyAndDoesNotRun)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    CFakeCrawlTransport transport;
    transport.m_site["http://site.test/"] = CFakeReply{};
    const std::string file = cache / "copy";
    const struct
    {
        const char* name;
        std::string folder;
    } cases[] = {{"the folder", file}, {"a folder above it", file + "/site"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteWhole(file, "a file in the way");
        CTreeWindow window(TaskWindowServices(transport, settings, nullptr, nullptr), settings, "http://site.test/", 1);
        std::vector<CTaskProgress> shown;
        window.View().SetProgressSink([&](const CTaskProgress& progress) { shown.push_back(progress); });
        CTaskSettings task(*window.Document().GetTask());
        task.SetInt(TASK_ACTION, kActionDownload);
        task.SetString(TASK_DOWNLOAD_FOLDER, c.folder.c_str());
        window.Document().SetTask(&task);
        const size_t requests = transport.Requests().size();

        EXPECT_FALSE(window.View().StartTask(true));
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.Frame()->isVisible()) << "the task stays in its window";
        EXPECT_FALSE(window.View().GetEngine().IsRunning());
        EXPECT_EQ(transport.Requests().size(), requests) << "nothing was fetched";
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(TaskProgressTabStatus(shown.back()), "[not started]");
        EXPECT_EQ(TaskProgressMessage(shown.back()), "Not started: Cannot create local directory \"" + c.folder +
                                                         "\". \"" + file +
                                                         "\" is not a folder. Restart Task (Ctrl+F5) tries again.");
        EXPECT_EQ(ReadWhole(file), "a file in the way");

        // Restart Task is a start: while the file is still in the way it
        // does not run either, and says so again.
        const size_t said = shown.size();
        (void)window.View().ExecuteCommand(ID_TASK_RESTART);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.View().GetEngine().IsRunning());
        EXPECT_EQ(transport.Requests().size(), requests) << "the restart fetched";
        ASSERT_GT(shown.size(), said);
        EXPECT_EQ(TaskProgressTabStatus(shown.back()), "[not started]");
        EXPECT_EQ(TaskProgressMessage(shown.back()).rfind("Not started: Cannot create local directory", 0), 0u)
            << TaskProgressMessage(shown.back());

        ASSERT_EQ(::unlink(file.c_str()), 0);
        ASSERT_TRUE(window.View().ExecuteCommand(ID_TASK_RESTART));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.View().GetEngine().IsRunning(); }, 20000));
        EXPECT_GT(transport.Requests().size(), requests);
        std::filesystem::remove_all(file);
    }
}

// A copy task whose project file names no folder, or a relative one, asks
// about the folder it will really write (the program's download folder, or
// one below the project file's folder) and, allowed, copies there.
TEST_F(LinkTreeViewTest, AProjectCopyTaskAsksAboutTheFolderItWillReallyWrite)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    settings.SetString(SETTING_MISC_DOWNLOAD_FOLDER, (cache / "downloads").c_str());
    const struct
    {
        const char* m_given;
        std::string m_written;
    } cases[] = {
        {"", cache / "downloads"},
        {"copy", cache / "projects/copy"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_given);
        CFakeCrawlTransport transport;
        transport.m_site["http://site.test/"] = CFakeReply{};
        const std::unique_ptr<CXmlNode> answers = CXmlNode::Create();
        CLinkTreeViewServices services = AskingBeforeCopies(transport, settings, *answers);
        CTreeWindow window(services, settings, "http://site.test/", 1);
        CTaskSettings made(*window.Document().GetTask());
        made.SetInt(TASK_ACTION, kActionDownload);
        made.SetString(TASK_DOWNLOAD_FOLDER, c.m_given);
        CTaskSettings read = ThroughProjectFile(made);
        window.Document().SetTask(&read);
        window.Document().SetPathName(cache / "projects/site.vbb", false);

        const size_t boxes = m_driver.Boxes().size();
        m_driver.QueueAnswer(IDYES);
        ASSERT_TRUE(window.View().StartTask(true));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.View().GetEngine().IsRunning(); }, 20000));
        ASSERT_EQ(m_driver.Boxes().size(), boxes + 1);
        EXPECT_EQ(m_driver.Boxes().back().m_text,
                  "This task copies http://site.test/ into the folder " + c.m_written + ". Copy into it?");
        EXPECT_EQ(window.Document().GetTask()->GetStringValue(TASK_DOWNLOAD_FOLDER), c.m_written);
        ASSERT_FALSE(transport.Requests().empty());
        EXPECT_EQ(transport.Requests().front().localFile, c.m_written + "/index.html");
    }
}

// One page opened for editing from two task windows: the editor window
// going tells both, and neither touches it afterwards.
TEST_F(LinkTreeViewTest, AnEditorSharedByTwoTaskWindowsTellsBothWhenItGoes)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    CFakeCrawlTransport transport;
    auto first = std::make_unique<CTreeWindow>(Services(transport, settings), settings, "http://site.test/", 1);
    auto second = std::make_unique<CTreeWindow>(Services(transport, settings), settings, "http://site.test/", 1);
    auto editor = std::make_unique<CTanglewardenDoc>(settings);
    first->View().AttachDocument(editor.get());
    second->View().AttachDocument(editor.get());
    editor.reset();
    EXPECT_EQ(first->View().GetAttachedDocumentCount(), 0u);
    EXPECT_EQ(second->View().GetAttachedDocumentCount(), 0u);
    // Closing the windows afterwards reaches no document that has gone.
    first.reset();
    second.reset();
}

TEST_F(LinkTreeViewTest, FiftyQueuedProgressMessagesRefreshOnce)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    CFakeCrawlTransport transport;
    CTreeWindow window(Services(transport, settings), settings, "http://site.test/", 1);
    CLinkTreeView& view = window.View();
    ASSERT_TRUE(view.GetEngine().SetTaskSettings(*window.Document().GetTask()));
    view.RefreshTree(false);
    ASSERT_NE(view.GetTreeCtrl().GetRootItem(), nullptr);
    QCoreApplication::processEvents();
    window.List().m_fills.clear();

    const WindowHandle handle = CWidgetWindow::HandleOf(&view);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(PostMessage(handle, WM_ENGINE_PROGRESS, 0, 0));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.List().m_fills, std::vector<int>{0}) << "one end-of-run refresh fills the list once, at once";
}

// A Stop and a Continue in quick turns, each run over before the view's
// timer looked: the summary the view hands on after every run is that of
// the table, and a file the Continue took up that fails shows Broken there.
TEST_F(LinkTreeViewTest, EveryRunsEndIsShownAlsoWhenTheTimerNeverSawItRun)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    CFakeCrawlTransport transport;
    transport.m_site["http://site.test/big.bin"].resourceType = 4;
    transport.m_site["http://site.test/big.bin"].hold = true;
    CTreeWindow window(Services(transport, settings), settings, "http://site.test/big.bin", 3);
    CLinkTreeView& view = window.View();
    std::vector<CTaskProgress> shown;
    view.SetProgressSink([&](const CTaskProgress& progress) { shown.push_back(progress); });
    CLinkChecker& engine = view.GetEngine();
    const auto expectShownAsTheTable = [&](CTaskProgress::State state, int checked, int broken) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.IsRunning(); }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty() && shown.back().m_state == state; }, 5000))
            << (shown.empty() ? -1 : int(shown.back().m_state));
        EXPECT_EQ(shown.back().m_summary.m_links, 1);
        EXPECT_EQ(shown.back().m_summary.m_done, checked);
        EXPECT_EQ(shown.back().m_summary.m_broken, broken);
    };

    ASSERT_TRUE(view.StartTask(false));
    ASSERT_TRUE(transport.WaitForHeldJobs(1, 20s));
    engine.Stop();
    expectShownAsTheTable(CTaskProgress::kStopped, 0, 0);

    transport.m_site["http://site.test/big.bin"].hold = false;
    transport.m_site["http://site.test/big.bin"].result = kResultBadResumeOffset;
    shown.clear();
    ASSERT_EQ(engine.ContinueTask(0), 1);
    expectShownAsTheTable(CTaskProgress::kFinished, 1, 1);
}

// A running check shows what it has found so far: while one link is still
// out, the tree holds the pages found and the list is refilled, not only
// once the run ends.
TEST_F(LinkTreeViewTest, ARunningCheckShowsWhatItFoundSoFar)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    CFakeCrawlTransport transport;
    g_site = &transport; // the fake parser reads the pages' links from it
    transport.m_site["http://site/"].links = {"http://site/a.html", "http://site/b.html", "http://site/slow.html"};
    transport.m_site["http://site/a.html"].links = {"http://site/c.html"};
    transport.m_site["http://site/b.html"] = CFakeReply{};
    transport.m_site["http://site/c.html"] = CFakeReply{};
    transport.m_site["http://site/slow.html"].hold = true; // the run cannot end
    CLinkTreeViewServices services = Services(transport, settings);
    services.m_engine.m_parsePage = &FakeParsePage;
    CTreeWindow window(services, settings, "http://site/", 3);
    CLinkTreeView& view = window.View();
    ASSERT_TRUE(view.StartTask(false));
    ASSERT_TRUE(transport.WaitForHeldJobs(1, 20s));
    const size_t fillsBefore = window.List().m_fills.size();

    // The user opens what the tree offers, as the check goes on.
    const auto shown = [&] {
        ExpandAll(view.GetTreeCtrl());
        return CollectRows(view.GetTreeCtrl()).m_links.size();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == 5; }, 10000)) << shown() << " items in the tree";
    EXPECT_GT(window.List().m_fills.size(), fillsBefore);
    EXPECT_TRUE(view.GetEngine().IsRunning());

    view.GetEngine().Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.GetEngine().IsRunning(); }, 20000));
    g_site = nullptr;
}

TEST_F(LinkTreeViewTest, ClosingTheViewDuringACheckStopsTheEngineAndDropsLaterProgress)
{
    CTempFolder cache;
    CPropertySet settings;
    settings.SetString(SETTING_MISC_CACHE_FOLDER, cache.Path().c_str());
    CFakeCrawlTransport transport;
    transport.m_site["http://site.test/"].hold = true; // never ends by itself
    auto window = std::make_unique<CTreeWindow>(Services(transport, settings), settings, "http://site.test/", 2);
    ASSERT_TRUE(window->View().StartTask(false));
    ASSERT_TRUE(transport.WaitForHeldJobs(1, 20s));
    ASSERT_TRUE(window->View().GetEngine().IsRunning());
    const WindowHandle handle = CWidgetWindow::HandleOf(&window->View());
    ASSERT_TRUE(IsWindow(handle));

    window.reset(); // the frame and its view go
    EXPECT_EQ(transport.Running(), 0) << "the engine stopped its job and its thread ended";
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(CLinkTreeView::PostEngineProgress(reinterpret_cast<std::intptr_t>(handle)), 0)
        << "a progress message for the closed view is dropped";
    QCoreApplication::processEvents();
}

TEST_F(LinkTreeViewTest, TheLinkViewFramesTabsAndKeysSwitchTheListsInfoMode)
{
    CFakeListPane list;
    CFrameWnd host;
    auto* frame = new CLinkViewFrame(&host);
    frame->Create(nullptr);
    frame->SetListPane(&list);
    list.m_frame = frame;
    host.setCentralWidget(frame);
    host.InitialUpdateFrame(true);

    CTabStripWnd& strip = frame->GetTabbedBar().Strip();
    ASSERT_EQ(strip.GetTabCount(), 7);
    EXPECT_EQ(strip.GetTabText(2), "Log");
    strip.SelectTab(2, true, false); // as a click on "Log"
    EXPECT_EQ(list.m_mode, 2) << "the third tab is page 2";
    EXPECT_EQ(frame->GetCurrentPage(), 2);

    list.m_mode = 7;
    frame->ShowPageForKind();
    EXPECT_EQ(strip.GetActiveIndex(), 6);
    ASSERT_TRUE(frame->ExecuteCommand(ID_TAB_NEXT));
    EXPECT_EQ(list.m_mode, 1) << "after HTML text comes Content";
    ASSERT_TRUE(frame->ExecuteCommand(ID_TAB_PREVIOUS));
    EXPECT_EQ(list.m_mode, 7);

    // The keys, from the editor view.
    frame->GetEditView()->setFocus();
    QTest::keyClick(frame->GetEditView(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(list.m_mode, 1);
    QTest::keyClick(frame->GetEditView(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(list.m_mode, 7);

    list.m_mode = 9; // no page: nothing changes
    frame->ShowPageForKind();
    EXPECT_EQ(strip.GetActiveIndex(), 6);

    frame->SetBarText("http://site.test/page.html");
    EXPECT_EQ(frame->GetBarText(), "http://site.test/page.html");
    ASSERT_TRUE(frame->ExecuteCommand(ID_LOCK_BUTTON));
    EXPECT_TRUE(list.m_locked);
}
} // namespace
