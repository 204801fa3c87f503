// The main window: titles of child tabs, the quick-connect bar and its
// start rule, every command of its menus and toolbar routed or disabled,
// child windows in the tabbed bar with their counters, child and main-window
// placement through the settings, the login prompt for worker threads, the
// history broadcast and the focus kept across deactivation.

#include "checker/TaskSettings.h"
#include "foundation/desktop/InitInstanceBroadcast.h"
#include "foundation/desktop/ShellHooks.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/stores/UrlHistory.h"
#include "platform/core/RecordingDesktop.h"
#include "platform/core/Text.h"
#include "platform/ui/CommandActions.h"
#include "platform/ui/RecordingModalDriver.h"
#include "platform/ui/WidgetWindow.h"
#include "res/ResourceIds.h"
#include "shell/AppGlobals.h"
#include "shell/HelpFile.h"
#include "shell/MainFrame.h"
#include "shell/QuickConnectBar.h"
#include "shell/TanglewardenDocManager.h"
#include "shell/TanglewardenFrame.h"
#include "transfer/auth/PromptRequestQueue.h"
#include "widgets/LoginPromptDlg.h"
#include "widgets/ServerCertificateDlg.h"
#include "widgets/TabbedBar.h"
#include "widgets/WindowPlacement.h"

#include "tests/support/FileContents.h"
#include "tests/support/QtApplication.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ShownMainFrame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryDataFolder.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QAbstractItemView>
#include <QCompleter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <thread>

TEST(ShortenPathForTitle, KeepsTheLastSeparatorWithTwentyCharactersAfterIt)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // The rule, traced on these cases, is that the path is cut at the rightmost separator that
    // still has at least 20 characters after it. When that cut drops something in front, "..." is
    // put in its place. For "x/a/1234567890123456789", the last separator has 19 characters after
    // it and the first has 21, so only "x" goes. For "/tmp/saved-copy-1.txt", the separator at
    // index 0 has exactly 20 after it, so nothing is dropped and no "..." is added.
    const Case cases[] = {
        {"", ""},
        {"short/name.txt", "short/name.txt"},
        {"C:\\Data\\Site\\pages\\index.html", "...\\Site\\pages\\index.html"},
        {"/home/user/Site/pages/index.html", ".../Site/pages/index.html"},
        {"/a/12345678901234567890", ".../12345678901234567890"},   // exactly 20 after the separator
        {"/a/1234567890123456789", "/a/1234567890123456789"},      // 19 after the last; the first leaves nothing out
        {"/tmp/saved-copy-1.txt", "/tmp/saved-copy-1.txt"},        // a whole path gets no "..."
        {"x/a/1234567890123456789", ".../a/1234567890123456789"}, // 21 after the first, 1 left out
        {"a/1234567890123456789", "a/1234567890123456789"},        // only 19 after the one separator
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"}, // no separator
    };
    // The streamed input names the failing case in the test output, since the table has no other
    // label.
    for (const Case& c : cases)
        EXPECT_EQ(ShortenPathForTitle(c.text), c.expected) << c.text;
}

// A window with nothing stored opens over most of the main window's area,
// each next one a title bar lower and further right, round again before it
// would leave the area; a small area still gives two thirds of itself.
TEST(DefaultChildRect, MostOfTheAreaCascadedByTitleBars)
{
    struct Case
    {
        QSize room;
        int step;
        int others;
        QRect expected;
    };
    // Traced on the first rows: the size is the area less three steps each way (1360 - 60 = 1300,
    // 560 - 60 = 500). The corner is the count of other windows times the step (3 × 20 = 60). Four
    // others would put the corner at 80, and 80 + 1300 passes 1360, so the corner goes back to 0.
    // With step 0, the last row works with one pixel: 600 - 3 = 597, and the corner is 2.
    const Case cases[] = {
        {QSize(1360, 560), 20, 0, QRect(0, 0, 1300, 500)},
        {QSize(1360, 560), 20, 1, QRect(20, 20, 1300, 500)},
        {QSize(1360, 560), 20, 3, QRect(60, 60, 1300, 500)},
        {QSize(1360, 560), 20, 4, QRect(0, 0, 1300, 500)}, // a fifth step would leave the area
        {QSize(150, 90), 20, 0, QRect(0, 0, 100, 60)},      // two thirds: three steps do not fit
        {QSize(150, 90), 20, 1, QRect(20, 20, 100, 60)},
        {QSize(600, 400), 0, 2, QRect(2, 2, 597, 397)},     // no title bar: a step of one pixel
    };
    // The room, step and count are printed because a failing QRect alone does not say which row
    // produced it.
    for (const Case& c : cases)
        EXPECT_EQ(DefaultChildRect(c.room, c.step, c.others), c.expected)
            << c.room.width() << "x" << c.room.height() << " step " << c.step << " others " << c.others;
}

TEST(QuickConnect, StartRuleTrimsTheUrlAndTakesDepthOneForNothingAboveZero)
{
    struct Case
    {
        const char* url;
        const char* depth;
        const char* expectedUrl;
        int expectedDepth;
    };
    // A depth that is not wholly a number greater than zero becomes 1: "7x", "-4" and "" all give
    // 1. Surrounding blanks are trimmed from the URL even when nothing is left. The depth is still
    // read in that case, as the last two rows show, so the request carries depth 5 or 1000 with an
    // empty URL.
    const Case cases[] = {
        {"  http://example.org/  ", "3", "http://example.org/", 3},
        {"http://example.org/", "0", "http://example.org/", 1},
        {"http://example.org/", "", "http://example.org/", 1},
        {"http://example.org/", "-4", "http://example.org/", 1},
        {"http://example.org/", "7x", "http://example.org/", 1},
        {" \t ", "5", "", 5},
        {"", "1000", "", 1000},
    };
    for (const Case& c : cases)
    {
        // The URL and the depth are each checked separately so that one failure does not hide the
        // other.
        const CQuickConnectRequest request = MakeQuickConnectRequest(c.url, c.depth);
        EXPECT_EQ(request.m_url, c.expectedUrl) << c.url << " / " << c.depth;
        EXPECT_EQ(request.m_depth, c.expectedDepth) << c.url << " / " << c.depth;
    }
}

namespace
{
// The step a new child window is put below and right of the one before.
int TitleBarHeight()
{
    // A throwaway subwindow is built only to ask its style for the title bar height. The tests
    // below pass that same step to DefaultChildRect to predict the size a child opens with.
    QMdiSubWindow sub;
    return sub.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &sub);
}

// The main window with its popup menus answered: each tracked menu's command
// ids are recorded, and the menu is not shown.
class CTestMainFrame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;

    // There is one entry per tracked menu, in call order, so a test can count how often a popup
    // was requested and check each menu's command ids in order.
    std::vector<std::vector<UINT>> m_trackedMenus;

protected:
    // QMenu::exec would run a nested event loop and block the test. Recording the ids instead lets
    // a command that pops up a menu return at once.
    void TrackPopupMenu(QMenu& menu, QPoint) override
    {
        std::vector<UINT> ids;
        for (const QAction* action : menu.actions())
            ids.push_back(CCommandActions::CommandId(action));
        m_trackedMenus.push_back(ids);
    }
};

// Every action adds one entry, so the result matches the menu's order and length and can be
// compared whole against an expected list.
std::vector<UINT> CommandIds(const QList<QAction*>& actions)
{
    std::vector<UINT> ids;
    for (const QAction* action : actions)
        ids.push_back(CCommandActions::CommandId(action));
    return ids;
}

class MainFrameTest : public ::testing::Test
{
protected:
    // The temporary user folders are set up before the frame exists, so nothing it reads or writes
    // touches the real user's settings. The depth setting of 1 is what the depth box starts from,
    // as DepthStartsFromTheSetting... checks. All four bars are switched on so that the widgets
    // the tests look up are present and shown.
    void SetUp() override
    {
        TestApplication();
        UseTemporaryUserFolders(m_env, m_temp);
        m_settings.SetInt(SETTING_MISC_MAX_RECURSION, 1);
        for (int id : {SETTING_LAYOUT_TOOLBAR_VISIBLE, SETTING_LAYOUT_STATUSBAR_VISIBLE, SETTING_LAYOUT_QC_VISIBLE,
                       SETTING_LAYOUT_TABBEDBAR_VISIBLE})
            m_settings.SetInt(id, 1);
        // The settings are filled before the frame is constructed, because a frame reads them when
        // it is created; BarVisibilityIsSavedOnClose restarts a frame to show this. An ASSERT here
        // ends the test before its body runs.
        m_frame = std::make_unique<CTestMainFrame>(m_settings, Hooks());
        ASSERT_TRUE(CreateAndShowMainFrame(*m_frame));
    }

    // The history list is shared program state, assigned to directly by several tests. Clearing it
    // here keeps one test's entries out of the next.
    void TearDown() override { GetHistoryList().clear(); }

    // Each hook only records into a member, so tests can observe what the frame asked for without
    // opening real task windows or help.
    CMainFrame::CHooks Hooks()
    {
        CMainFrame::CHooks hooks;
        // Each opened task is recorded as its URI with its recursion depth; m_opened is compared
        // against these pairs.
        hooks.m_openTask = [this](const CPropertySet& task) {
            m_opened.emplace_back(task.GetStringValue(TASK_URI), GetIntOr(task, TASK_RECURSION));
        };
        hooks.m_closeAllOfKind = [this](int kind) { m_closedKinds.push_back(kind); };
        // With no m_editProperties set for the test, the hook answers false, the same as a
        // cancelled dialog.
        hooks.m_editTaskProperties = [this](CTaskSettings& task) {
            return m_editProperties ? m_editProperties(task) : false;
        };
        hooks.m_winHelp = [this](unsigned data, unsigned) { m_help.push_back(data); };
        hooks.m_prompts = &m_prompts;
        return hooks;
    }

    // The child is added to the frame before OnCreate runs. A title is set only when one is given,
    // because some kinds, such as a task window, get no tab until they have a title.
    CTanglewardenFrame* Open(int kind, const std::string& title = {})
    {
        CTanglewardenFrame* child = CTanglewardenFrame::MakeForKind(kind, &m_settings);
        m_frame->AddChild(child);
        child->OnCreate();
        if (!title.empty())
            child->SetFrameTitle(title, 1);
        return child;
    }

    CTabStripWnd& Tabs() { return m_frame->GetTabbedBar()->Strip(); }
    CQuickConnectBar& Bar() { return *m_frame->GetQuickConnectBar(); }

    CTempFolder m_temp;
    ScopedEnvironment m_env;
    CPropertySet m_settings;
    // The queue is declared before m_frame, so it is destroyed after the frame, which holds a
    // pointer to it through the hooks.
    CPromptRequestQueue m_prompts{std::chrono::seconds(30), std::chrono::milliseconds(100)};
    std::vector<std::pair<std::string, int>> m_opened;
    std::vector<int> m_closedKinds;
    std::vector<unsigned> m_help;
    std::function<bool(CTaskSettings&)> m_editProperties;
    // Declared last, the frame is destroyed first, while the settings and the recording members it
    // writes to still exist.
    std::unique_ptr<CTestMainFrame> m_frame;
};
} // namespace

TEST_F(MainFrameTest, EveryCommandOfMenusAndToolbarIsRoutedOrDisabled)
{
    ASSERT_FALSE(m_frame->menuBar()->actions().isEmpty());
    ASSERT_FALSE(m_frame->GetToolBar()->actions().isEmpty());
    QList<QAction*> actions = m_frame->GetToolBar()->actions();
    // findChildren searches recursively, so submenus' actions are included along with each
    // top-level menu's actions.
    for (const QMenu* menu : m_frame->menuBar()->findChildren<QMenu*>())
        actions += menu->actions();
    int walked = 0;
    for (QAction* action : actions)
    {
        const UINT id = CCommandActions::CommandId(action);
        // Actions without a command id, such as separators, are skipped.
        if (id == 0)
            continue;
        ++walked;
        const CCmdUI state = m_frame->QueryCommandState(id);
        if (state.IsEnabled())
        {
            // A Probe request asks only whether a handler exists, without running it. Every
            // command the frame reports as enabled must therefore reach a handler.
            EXPECT_TRUE(m_frame->OnCmdMsg(id, CommandRequest::Probe, nullptr)) << "enabled without a handler: " << id;
        }
    }
    // This guards against a toolbar or menu that lost its commands, which would make the loop
    // above pass without checking anything.
    EXPECT_GT(walked, 20);
    // Windows not built yet stay disabled even though the menu shows them.
    for (UINT id : {ID_TOOLS_PASSWORDS, ID_TOOLS_COOKIES, ID_TOOLS_CACHE})
        EXPECT_FALSE(m_frame->QueryCommandState(id).IsEnabled()) << id;
}

// Starting depends only on the trimmed address. Three blanks leave the keyboard command, the start
// path and the button all disabled, and the first non-blank edit enables the button.
TEST_F(MainFrameTest, QuickConnectStartsOnlyWithAUrlAndWithItsDepth)
{
    m_frame->GetUrlCombo()->setEditText("   ");
    EXPECT_FALSE(m_frame->QueryCommandState(ID_QC_START_KEY).IsEnabled());
    EXPECT_FALSE(m_frame->ExecuteCommand(1));
    EXPECT_FALSE(Bar().StartButton()->isEnabled());
    m_frame->GetUrlCombo()->setEditText("  http://example.org/a  ");
    EXPECT_TRUE(Bar().StartButton()->isEnabled()) << "every edit of the address updates the start button";
    m_frame->GetDepthEdit()->setText("4");
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_START_KEY));
    // The start button, and an empty depth field that starts at depth 1.
    m_frame->GetDepthEdit()->setText("");
    QTest::mouseClick(Bar().StartButton(), Qt::LeftButton);
    // Both starts carry the trimmed address: the first with the typed depth 4, the second with
    // depth 1 because the depth field was emptied.
    const std::vector<std::pair<std::string, int>> expected = {{"http://example.org/a", 4},
                                                                {"http://example.org/a", 1}};
    EXPECT_EQ(m_opened, expected);
    // The quick-connect task keeps the last address started, trimmed.
    EXPECT_EQ(m_frame->GetQuickConnectTask().GetUrl(), "http://example.org/a");
}

TEST_F(MainFrameTest, EnterInTheAddressOrDepthStartsAsOpenDoes)
{
    QLineEdit* address = m_frame->GetUrlCombo()->lineEdit();
    ASSERT_NE(address, nullptr);
    // Keys only reach a focused widget in the active window, so the window is activated before
    // focus is set and keys are typed.
    m_frame->activateWindow();
    address->setFocus();
    QTest::keyClicks(address, "http://example.org/enter");
    QTest::keyClick(address, Qt::Key_Return);
    // The start button pressed with the mouse takes the focus and gives it
    // back: Enter still starts.
    QTest::mouseClick(Bar().StartButton(), Qt::LeftButton);
    m_frame->GetDepthEdit()->setFocus();
    m_frame->GetDepthEdit()->setText("3");
    QTest::keyClick(m_frame->GetDepthEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    // Return in the address gives depth 1, the depth set up in SetUp. The button click gives the
    // same. Keypad Enter in the depth field, after typing 3, gives the third start with depth 3.
    const std::vector<std::pair<std::string, int>> expected = {
        {"http://example.org/enter", 1}, {"http://example.org/enter", 1}, {"http://example.org/enter", 3}};
    EXPECT_EQ(m_opened, expected);
}

TEST_F(MainFrameTest, AnUnknownSchemeIsNamedAndNoTaskOpens)
{
    // The driver records message boxes instead of showing them, so the test can read the text and
    // is not blocked by a modal loop.
    CRecordingModalDriver driver;
    m_frame->GetUrlCombo()->setEditText("htp:/x y");
    // The command counts as handled even though it ends in an error box and opens nothing.
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_START_KEY));
    EXPECT_TRUE(m_opened.empty());
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].m_text, "Unknown protocol 'htp'");
}

TEST_F(MainFrameTest, AltUPutsTheFocusIntoTheAddressBox)
{
    m_frame->activateWindow();
    // Until the window is active, QApplication::focusWidget may not report the focus the shortcut
    // moves.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    m_frame->GetDepthEdit()->setFocus();
    QTest::keyClick(m_frame->GetDepthEdit(), Qt::Key_U, Qt::AltModifier);
    const QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The focus may land on the combo's own line edit, so a descendant of the combo is accepted
    // too.
    EXPECT_TRUE(focus == m_frame->GetUrlCombo() || m_frame->GetUrlCombo()->isAncestorOf(focus))
        << focus->metaObject()->className();
}

TEST_F(MainFrameTest, ChildrenKeepTabsAndCountersUpToDate)
{
    // Before any child exists, Close All Logs is disabled.
    EXPECT_FALSE(m_frame->QueryCommandState(ID_WINDOW_CLOSE_LOGS).IsEnabled());
    CTanglewardenFrame* report = Open(kKindLinkReport);
    CTanglewardenFrame* tree = Open(kKindTask);
    EXPECT_EQ(Tabs().GetTabCount(), 1) << "a link tree frame has no tab until it has a title";
    // The report window gets its tab as it opens, with no title given; its text is the kind's
    // prefix followed by "Report".
    EXPECT_EQ(Tabs().GetTabText(0), "Report: Report");
    // Close All Logs follows the log windows only.
    EXPECT_FALSE(m_frame->QueryCommandState(ID_WINDOW_CLOSE_LOGS).IsEnabled());
    EXPECT_TRUE(m_frame->QueryCommandState(ID_WINDOW_CLOSE_REPORTS).IsEnabled());

    CTanglewardenFrame* log = Open(kKindTransferLog, "/home/user/downloads/Site/pages/index.html");
    EXPECT_EQ(Tabs().GetTabCount(), 2);
    // The log's tab text is the kind's prefix followed by the shortened path, cut at "/Site" per
    // ShortenPathForTitle's 20-character rule.
    EXPECT_EQ(Tabs().GetTabText(1), "Log: .../Site/pages/index.html");
    EXPECT_EQ(CTanglewardenFrame::GetOpenFrameCount(2), 1);
    EXPECT_TRUE(m_frame->QueryCommandState(ID_WINDOW_CLOSE_LOGS).IsEnabled());
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_WINDOW_CLOSE_LOGS));
    // The close hook only records the kind, so the log window stays open and keeps its tab below.
    EXPECT_EQ(m_closedKinds, std::vector<int>{kKindTransferLog});

    tree->SetFrameTitle("http://example.org/", 1);
    // Giving the task window its first title adds its tab; tiling then moves windows without
    // adding or removing tabs.
    EXPECT_EQ(Tabs().GetTabCount(), 3);
    m_frame->MdiArea()->tileSubWindows();
    EXPECT_EQ(Tabs().GetTabCount(), 3);

    m_frame->SetChildTabColor(log, 255);
    // The integer colour 255 is expected to come out as pure red on the tab's text.
    EXPECT_EQ(Tabs().GetTabTextColor(1), QColor(255, 0, 0));

    // A tab's close event closes its window, which takes the tab away.
    log->parentWidget()->close();
    // Closing a subwindow finishes through posted events, so a zero wait lets them run before tabs
    // and counters are read.
    QTest::qWait(0);
    EXPECT_EQ(Tabs().GetTabCount(), 2);
    EXPECT_EQ(CTanglewardenFrame::GetOpenFrameCount(2), 0);
    EXPECT_FALSE(m_frame->QueryCommandState(ID_WINDOW_CLOSE_LOGS).IsEnabled());
    report->parentWidget()->close();
    tree->parentWidget()->close();
    QTest::qWait(0);
    EXPECT_EQ(Tabs().GetTabCount(), 0);
    // The total counter reaching 0 shows that every kind's count falls as its windows close, not
    // only the log's.
    EXPECT_EQ(CTanglewardenFrame::GetTotalFrameCount(), 0);
}

TEST_F(MainFrameTest, ChildPlacementRoundTripAndTheFirstFrameMaximised)
{
    CTanglewardenFrame* editor = Open(kKindTextEditor);
    QWidget* sub = editor->parentWidget();
    sub->showNormal();
    sub->setGeometry(30, 40, 420, 310);
    sub->close();
    QTest::qWait(0);
    // The stored placement is "left:top:width:height:maximised", written when the subwindow
    // closes.
    const std::string stored = m_settings.GetStringValue(SETTING_LAYOUT_EDIT);
    EXPECT_EQ(stored, "30:40:420:310:0");

    CTanglewardenFrame* again = Open(kKindTextEditor);
    EXPECT_EQ(again->parentWidget()->geometry(), QRect(30, 40, 420, 310));
    // Maximised, it keeps the rectangle it returns to.
    again->parentWidget()->showMaximized();
    again->parentWidget()->close();
    QTest::qWait(0);
    // A window closed while maximised stores its normal rectangle with the flag set to 1, so a
    // restore later returns it to 30, 40, 420 × 310.
    EXPECT_EQ(m_settings.GetStringValue(SETTING_LAYOUT_EDIT), "30:40:420:310:1");

    // A stored maximised placement maximises the only editor; a second one
    // opens with its normal show command once the first is no longer
    // maximised.
    CTanglewardenFrame* first = Open(kKindTextEditor);
    // The stored flag of 1 maximises the first editor opened afterwards.
    EXPECT_TRUE(first->parentWidget()->isMaximized());
    first->parentWidget()->showNormal();
    CTanglewardenFrame* second = Open(kKindTextEditor);
    EXPECT_FALSE(second->parentWidget()->isMaximized());
}

TEST_F(MainFrameTest, ACollapsedChildPlacementIsNeitherUsedNorStored)
{
    // The area the children share; a default window takes most of it.
    const QSize room = m_frame->MdiArea()->viewport()->size();
    ASSERT_GE(room.width(), 600);
    ASSERT_GE(room.height(), 400);
    // This is the size a window with no usable stored placement takes: the default for the first
    // window, with no others counted.
    const QSize usual = DefaultChildRect(room, TitleBarHeight(), 0).size();
    const struct
    {
        const char* stored;
        bool used;
    } cases[] = {
        {"10:20:120:28:0", false},   // a title bar and nothing under it
        {"10:20:399:300:0", false},  // one pixel short of the minimum width
        {"10:20:400:299:0", false},
        {"10:20:0:0:1", false},
        {"garbage", false},
        {"10:20:400:300:0", true},   // exactly the minimum
        {"10:20:500:350:0", true},
    };
    // A stored rectangle is used only when it parses and is at least 400 × 300. A zero size with
    // the maximised flag set is rejected as well. A rejected one falls back to the default size,
    // and either way the shown window meets the minimum.
    for (const auto& c : cases)
    {
        m_settings.SetString(SETTING_LAYOUT_REPORT, c.stored);
        CTanglewardenFrame* report = Open(kKindLinkReport);
        const QRect shown = report->parentWidget()->geometry();
        if (c.used)
        {
            EXPECT_EQ(shown.topLeft(), QPoint(10, 20)) << c.stored;
        }
        else
        {
            EXPECT_EQ(shown.size(), usual) << c.stored;
        }
        EXPECT_GE(shown.width(), 400) << c.stored;
        EXPECT_GE(shown.height(), 300) << c.stored;
        // Each case's window is closed and its close events run before the next case writes the
        // setting again.
        report->parentWidget()->close();
        QTest::qWait(0);
    }

    // A window squeezed by hand is not passed on: the next one opens usable.
    CTanglewardenFrame* squeezed = Open(kKindLinkReport);
    squeezed->parentWidget()->setGeometry(5, 5, 120, 28);
    squeezed->parentWidget()->close();
    QTest::qWait(0);
    // Closing the squeezed window leaves the setting empty rather than storing the 120 × 28
    // rectangle.
    EXPECT_EQ(m_settings.GetStringValue(SETTING_LAYOUT_REPORT), "");
    CTanglewardenFrame* next = Open(kKindLinkReport);
    EXPECT_EQ(next->parentWidget()->geometry().size(), usual);
}

// Each window opened finds its tab current and in view, whether its first
// title comes as it opens (an editor, renamed by its document at once) or
// once it is in front (a task window, named by its view); fully scrolled,
// the last tab shows whole; a tab that shows only part of its text gives
// the whole text as its tool tip.
TEST_F(MainFrameTest, ANewWindowsTabIsInViewAndACutTabShowsItsWholeTextInATip)
{
    CTabStripWnd& strip = Tabs();
    // A tab's span on screen is the sum of the widths of the tabs before it, shifted left by the
    // strip's scroll offset.
    const auto tabSpan = [&strip](int index) {
        int left = -strip.GetScrollOffset();
        for (int i = 0; i < index; ++i)
            left += strip.GetTabWidth(i);
        return std::make_pair(left, left + strip.GetTabWidth(index));
    };
    const auto inView = [&](int index) {
        const auto [left, right] = tabSpan(index);
        return left >= 0 && right <= strip.width();
    };
    // Eight long titles are more than the strip can show, so later tabs need the strip to scroll
    // to bring them into view.
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        CTanglewardenFrame* task = Open(kKindTask);
        ASSERT_EQ(strip.FindTab(task), -1) << "a task window has no tab until its view names it";
        // The port is formatted with three digits, so each title is distinct and all have the same
        // length.
        task->SetFrameTitle(Format("[finished, 4 not checked] http://127.0.0.1:8%03d/ [maxrec: 2]", i), 0);
        EXPECT_EQ(strip.GetActiveIndex(), strip.FindTab(task));
        EXPECT_TRUE(inView(strip.FindTab(task))) << strip.GetScrollOffset();
    }
    CTanglewardenFrame* editor = Open(kKindTextEditor);
    editor->SetFrameTitle("[Untitled]", 1);
    const int editorTab = strip.FindTab(editor);
    EXPECT_EQ(strip.GetTabText(editorTab), "Edit: [Untitled]");
    EXPECT_EQ(strip.GetActiveIndex(), editorTab);
    EXPECT_TRUE(inView(editorTab)) << strip.GetScrollOffset();
    // The tip is asked for at the middle of the editor's tab.
    EXPECT_EQ(strip.GetToolTipAt(QPoint((tabSpan(editorTab).first + tabSpan(editorTab).second) / 2, 5)), "")
        << "a tab showing its whole text needs no tip";

    // Scrolling back to the start puts the first tab at x = 0. Its text is long enough to be cut,
    // so a point 20 pixels in lies on a shortened label.
    strip.SetScrollOffset(0);
    const int first = 0;
    const QPoint inFirst(tabSpan(first).first + 20, 5);
    EXPECT_EQ(strip.GetToolTipAt(inFirst), strip.GetTabText(first)) << "a long text cut short";
    // A real ToolTip event is sent so that the strip's event handling, and not only GetToolTipAt,
    // is checked.
    QHelpEvent hover(QEvent::ToolTip, inFirst, strip.mapToGlobal(inFirst));
    QCoreApplication::sendEvent(&strip, &hover);
    EXPECT_EQ(QToolTip::text().toStdString(), strip.GetTabText(first)) << "the pointer resting on it shows the tip";
    QToolTip::hideText();
    const int last = strip.GetTabCount() - 1;
    // The last tab must reach past the strip's right edge, or the partial-tab check below would
    // test nothing.
    ASSERT_GT(tabSpan(last).second, strip.width());
    const QPoint edge(strip.width() - 3, 5);
    EXPECT_EQ(strip.GetToolTipAt(edge), strip.GetTabText(strip.HitTest(edge))) << "a tab partly out of the strip";
    // 200 single steps are more than enough to reach the end; any further steps must leave the
    // offset clamped there.
    for (int i = 0; i < 200; ++i)
        m_frame->GetTabbedBar()->OnHScroll(QAbstractSlider::SliderSingleStepAdd);
    // The last tab ends exactly at the strip's end, neither past it nor short of it.
    EXPECT_EQ(tabSpan(last).second, strip.width()) << "fully scrolled, the last tab ends at the strip's end";
    EXPECT_TRUE(m_frame->GetTabbedBar()->rect().contains(strip.geometry())) << "the strip lies inside its bar";
    QWidget* holder = m_frame->GetTabbedBar()->parentWidget();
    EXPECT_TRUE(holder->rect().contains(m_frame->GetTabbedBar()->geometry())) << "the bar lies inside its holder";
}

TEST_F(MainFrameTest, ANewWindowJoinsAMaximisedOneMaximisedAndTabsBringTheirWindowUp)
{
    CTanglewardenFrame* first = Open(kKindTextEditor, "/home/user/a.txt");
    first->parentWidget()->showMaximized();
    CTanglewardenFrame* second = Open(kKindTransferLog, "/home/user/b.log");
    // A window opened while another is maximised opens maximised too, and becomes the active one.
    EXPECT_TRUE(second->parentWidget()->isMaximized()) << "the area keeps its maximised look";
    EXPECT_EQ(m_frame->MDIGetActive(), second);

    // A click on a tab activates and raises its window, also when the tab
    // is the current one while its window lies minimised.
    const auto click = [this](int index) {
        int left = 0;
        for (int i = 0; i < index; ++i)
            left += Tabs().GetTabWidth(i);
        QTest::mouseClick(&Tabs(), Qt::LeftButton, {}, QPoint(left + Tabs().GetTabWidth(index) / 2, 5));
        QCoreApplication::processEvents();
    };
    click(0);
    EXPECT_EQ(m_frame->MDIGetActive(), first);
    EXPECT_TRUE(first->parentWidget()->isMaximized());
    first->parentWidget()->showMinimized();
    ASSERT_TRUE(first->parentWidget()->isMinimized());
    ASSERT_EQ(Tabs().GetActiveIndex(), 0);
    // A click on a tab that is already current still acts, bringing its minimised window back.
    click(0);
    EXPECT_FALSE(first->parentWidget()->isMinimized()) << "the current tab's click brings its window back";
    EXPECT_EQ(m_frame->MDIGetActive(), first);
    click(1);
    EXPECT_EQ(m_frame->MDIGetActive(), second);
    // In StackingOrder, the last subwindow in the list is the topmost.
    const QList<QMdiSubWindow*> stack = m_frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_FALSE(stack.isEmpty());
    EXPECT_EQ(stack.last(), second->parentWidget()) << "the clicked tab's window is on top";
}

// Maximised is one state for all children: opening, switching or closing windows keeps it, and
// restoring one restores every window to its own rectangle.
TEST_F(MainFrameTest, MaximisedIsOneStateOfAllWindowsAndEachRestoresToItsOwnSize)
{
    CTanglewardenFrame* editor = Open(kKindTextEditor, "/home/user/a.txt");
    QWidget* editorSub = editor->parentWidget();
    editorSub->setGeometry(30, 40, 420, 310);
    editorSub->showMaximized();
    // Every child's subwindow is checked, not just the active one's.
    const auto allMaximised = [this] {
        for (CMDIChildWnd* child : m_frame->GetChildren())
        {
            if (!child->parentWidget()->isMaximized())
                return false;
        }
        return true;
    };
    // Opening others (a task, the transfer queue, a report) keeps it.
    CTanglewardenFrame* task = Open(kKindTask, "http://example.test/");
    CTanglewardenFrame* queue = Open(kKindTransferQueue);
    CTanglewardenFrame* report = Open(kKindLinkReport, "report");
    EXPECT_TRUE(allMaximised()) << "opening";
    // Switching, with the keys and through the tabs.
    QTest::keyClick(m_frame->MDIGetActive(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(allMaximised()) << "Ctrl+Tab";
    m_frame->MDIActivate(task);
    EXPECT_TRUE(allMaximised()) << "activation";
    // Closing the active one.
    queue->MDIActivate();
    // Closing the active window activates another one; the checks need it to be non-null before
    // checking that all are still maximised.
    queue->MDIDestroy();
    QTest::qWait(0);
    ASSERT_NE(m_frame->MDIGetActive(), nullptr);
    EXPECT_TRUE(allMaximised()) << "closing";

    // Restoring one restores all, each to the rectangle it had, never to
    // a strip: the editor where it was put, the others at the default size.
    const QSize usual = DefaultChildRect(m_frame->MdiArea()->viewport()->size(), TitleBarHeight(), 0).size();
    editor->MDIActivate();
    // The editor was set to 30, 40, 420 × 310 before it was maximised, so that is where it
    // returns.
    editorSub->showNormal();
    EXPECT_EQ(editorSub->geometry(), QRect(30, 40, 420, 310));
    for (CTanglewardenFrame* other : {task, report})
    {
        EXPECT_FALSE(other->parentWidget()->isMaximized());
        EXPECT_EQ(other->parentWidget()->size(), usual);
    }
    EXPECT_EQ(m_frame->MDIGetActive(), editor) << "the window acted on stays in front";
}

TEST_F(MainFrameTest, TheTitleNamesTheActiveWindowAndTheMessagePaneItsLine)
{
    // With no child, the title is the program name alone; with one, a dash and the active window's
    // tab text follow.
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Tanglewarden");
    CTanglewardenFrame* log = Open(kKindTransferLog, "/home/user/b.log");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Tanglewarden - Log: /home/user/b.log");
    CTanglewardenFrame* task = Open(kKindTask, "http://example.org/");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Tanglewarden - http://example.org/");

    // A running check shows on the tab, in the title and in the pane.
    task->SetFrameStatus("[checking 3/9]");
    task->SetMessageText("Checking: 3 of 9 links, 0 broken");
    // The status is put in front of the window's title on its tab; the same text then follows the
    // dash in the main title.
    EXPECT_EQ(Tabs().GetTabText(1), "[checking 3/9] http://example.org/");
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Tanglewarden - [checking 3/9] http://example.org/");
    EXPECT_EQ(m_frame->GetMessagePane()->text().toStdString(), "Checking: 3 of 9 links, 0 broken");
    // Maximised, the window's name is not repeated in the title.
    task->parentWidget()->showMaximized();
    QCoreApplication::processEvents();
    // When maximised, the window's name appears once after the dash, not a second time.
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Tanglewarden - [checking 3/9] http://example.org/");
    task->parentWidget()->showNormal();
    QCoreApplication::processEvents();

    // Another window's pane line is its own; "Ready" when it has none.
    log->MDIActivate();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Tanglewarden - Log: /home/user/b.log");
    // The log window never set a message line, so the pane shows "Ready" when it is active.
    EXPECT_EQ(m_frame->GetMessagePane()->text().toStdString(), "Ready");
    task->MDIActivate();
    QCoreApplication::processEvents();
    // Each window keeps its own message line, and switching back shows the task's line again.
    EXPECT_EQ(m_frame->GetMessagePane()->text().toStdString(), "Checking: 3 of 9 links, 0 broken");

    // A line about a written file links to it; the link opens it.
    CRecordingLauncher launcher;
    // The second argument is the file the line names; the pane wraps the line in a link to that
    // file.
    task->SetMessageText("Report written to /tmp/r/default_report.html", "/tmp/r/default_report.html");
    EXPECT_NE(m_frame->GetMessagePane()->text().indexOf(QStringLiteral("<a href")), -1);
    // The link text is ignored: activating any link opens the file that was given with the line.
    emit m_frame->GetMessagePane()->linkActivated(QStringLiteral("open"));
    EXPECT_EQ(launcher.m_opened, std::vector<std::string>{"/tmp/r/default_report.html"});

    task->parentWidget()->close();
    log->parentWidget()->close();
    QTest::qWait(0);
    // With no children left, the title and the pane fall back to the program name and "Ready".
    EXPECT_EQ(m_frame->windowTitle().toStdString(), "Tanglewarden");
    EXPECT_EQ(m_frame->GetMessagePane()->text().toStdString(), "Ready");
}

// A check's summary longer than the status line at 1366 pixels beside the
// CAP, NUM and SCRL boxes: the pane shows a shorter form that fits, and the
// whole line in its tooltip; where the whole line fits it is shown as it is.
TEST_F(MainFrameTest, AStatusLineTooLongForItsPaneIsShortenedWithTheWholeLineInItsTooltip)
{
    const std::string summary = "Check finished: 4137 links, 12 broken, 120 not checked (depth limit: Task > "
                                "Continue Task checks them), 4137 external not checked (Task > Check External "
                                "Links checks them)";
    CTanglewardenFrame* task = Open(kKindTask, "http://example.org/");
    task->SetMessageText(summary);
    QLabel* pane = m_frame->GetMessagePane();
    // A desktop's font, larger than the offscreen platform's.
    QFont font = pane->font();
    // A 16-pixel font is set so the summary overflows at both widths.
    font.setPixelSize(16);
    pane->setFont(font);
    for (const int width : {1366, 1000})
    {
        SCOPED_TRACE(width);
        m_frame->resize(width, 768);
        QCoreApplication::processEvents();
        // The frame may not grow to fit the long line.
        EXPECT_LE(m_frame->width(), width) << "the line does not widen the window";
        // The pane may hold rich text with a link, so its width is measured on the plain text.
        const QString shown = QTextDocumentFragment::fromHtml(pane->text()).toPlainText();
        EXPECT_LE(pane->fontMetrics().horizontalAdvance(shown), pane->contentsRect().width()) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Check finished: 4137 links"))) << shown.toStdString();
        EXPECT_EQ(pane->toolTip().toStdString(), summary);
        // The message pane must end left of each of the three indicator panes and never overlap
        // them.
        for (int i = 0; i < 3; ++i)
            EXPECT_LE(pane->geometry().right(), m_frame->GetIndicatorPane(i)->geometry().left());
    }
    // At 1366 pixels the short form drops only the explanations.
    m_frame->resize(1366, 768);
    QCoreApplication::processEvents();
    // The short form at 1366 pixels is the summary with its two bracketed explanations removed,
    // and nothing else changed.
    EXPECT_EQ(pane->text().toStdString(), "Check finished: 4137 links, 12 broken, 120 not checked, 4137 external not checked");

    task->SetMessageText("Check finished: 4 links, 1 broken");
    EXPECT_EQ(pane->text().toStdString(), "Check finished: 4 links, 1 broken");
    // A line that fits needs no tip, and an earlier tooltip must not stay behind.
    EXPECT_TRUE(pane->toolTip().isEmpty());
}

TEST_F(MainFrameTest, IndicatorsShowTheLockKeysAndCommandsTheirPromptWhileHighlighted)
{
    const char* names[] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i)
    {
        QLabel* pane = m_frame->GetIndicatorPane(i);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->text().toStdString(), names[i]);
        EXPECT_TRUE(pane->isVisible());
        // Each indicator is at least as wide as its own label, so the label is never clipped.
        EXPECT_GE(pane->width(), pane->fontMetrics().horizontalAdvance(pane->text()));
        // Offscreen the keyboard cannot be read: every indicator reads off.
        EXPECT_FALSE(pane->isEnabled()) << names[i];
    }

    // Every toolbar button and menu item carries its prompt, and a
    // highlighted one shows it in the message pane's place.
    for (QAction* action : m_frame->GetToolBar()->actions())
    {
        const UINT id = CCommandActions::CommandId(action);
        if (id != 0)
        {
            // Only toolbar actions with a command id are checked; separators have none.
            EXPECT_FALSE(action->statusTip().isEmpty()) << id;
        }
    }
    for (QAction* title : m_frame->menuBar()->actions())
    {
        // Every top-level menubar entry is expected to open a menu; a plain action there would
        // fail here.
        ASSERT_NE(title->menu(), nullptr);
        for (QAction* item : title->menu()->actions())
        {
            if (const UINT id = CCommandActions::CommandId(item))
            {
                EXPECT_FALSE(item->statusTip().isEmpty()) << id;
            }
        }
    }
    QAction* report = m_frame->Commands().Action(ID_TASK_REPORT);
    EXPECT_EQ(report->statusTip().toStdString(), "Write a report of the links");
    QToolButton* button = qobject_cast<QToolButton*>(m_frame->GetToolBar()->widgetForAction(report));
    ASSERT_NE(button, nullptr);
    QStatusTipEvent tip(report->statusTip());
    // A QStatusTipEvent travels up to the parent widgets until the main window shows it in its
    // status bar, which is how a highlighted button's prompt appears there.
    QCoreApplication::sendEvent(button, &tip);
    EXPECT_EQ(m_frame->statusBar()->currentMessage().toStdString(), "Write a report of the links");
}

TEST_F(MainFrameTest, BarVisibilityIsSavedOnClose)
{
    QWidget* holder = m_frame->findChild<QWidget*>("ToolRebarHolder");
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->isVisible());
    // The toggle hides the holder widget of the toolbar, and the command's check mark follows it.
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(holder->isVisible());
    EXPECT_EQ(m_frame->QueryCommandState(ID_VIEW_TOOLBAR).GetCheck(), 0);
    // Closing the frame writes the bars' visibility and the main-window placement into the
    // settings.
    m_frame->close();
    EXPECT_EQ(GetIntOr(m_settings, SETTING_LAYOUT_TOOLBAR_VISIBLE, -1), 0);
    EXPECT_EQ(GetIntOr(m_settings, SETTING_LAYOUT_TABBEDBAR_VISIBLE, -1), 1);
    EXPECT_FALSE(m_settings.GetStringValue(SETTING_LAYOUT_MAIN_FRAME).empty());

    // The next start keeps the toolbar hidden and the others shown.
    CMainFrame restarted(m_settings, {});
    ASSERT_TRUE(restarted.OnCreate());
    EXPECT_TRUE(restarted.findChild<QWidget*>("ToolRebarHolder")->isHidden());
    EXPECT_FALSE(restarted.findChild<QWidget*>("TabbedBarHolder")->isHidden());
}

TEST_F(MainFrameTest, EveryOpenChildHasItsTabInView)
{
    Open(kKindTextEditor, "/home/user/notes.txt");
    Open(kKindLinkReport);
    Open(kKindTransferLog, "/home/user/downloads/Site/pages/index.html");
    // The area and the bar take their sizes from posted layout requests.
    const QRect area = m_frame->MdiArea()->viewport()->rect();
    // The MDI area and the bar are sized by posted layout requests, so the test polls for up to
    // five seconds until both the children and the tabs fit.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (CMDIChildWnd* child : m_frame->GetChildren())
                if (!area.contains(child->parentWidget()->geometry()))
                    return false;
            return m_frame->GetTabbedBar()->width() > m_frame->width() * 3 / 4 &&
                   Tabs().GetTotalWidth() <= Tabs().width();
        },
        5000));
    // Windows without a stored placement cascade inside the area.
    std::vector<QPoint> corners;
    for (CMDIChildWnd* child : m_frame->GetChildren())
    {
        EXPECT_TRUE(area.contains(child->parentWidget()->geometry())) << child->windowTitle().toStdString();
        corners.push_back(child->parentWidget()->geometry().topLeft());
    }
    ASSERT_EQ(corners.size(), 3u);
    // Each window is placed one title bar lower and further right than the one before, so x grows
    // from the first to the second and y from the second to the third.
    EXPECT_LT(corners[0].x(), corners[1].x());
    EXPECT_LT(corners[1].y(), corners[2].y());
    // The bar spans the window and the strip shows every tab whole.
    ASSERT_EQ(Tabs().GetTabCount(), 3);
    EXPECT_GT(m_frame->GetTabbedBar()->width(), m_frame->width() * 3 / 4);
    EXPECT_LE(Tabs().GetTotalWidth(), Tabs().width());
    EXPECT_EQ(Tabs().GetScrollOffset(), 0);
    int left = 0;
    for (int i = 0; i < 3; ++i)
    {
        // With no scroll, a hit at the middle of each tab's summed span returns that tab's index.
        EXPECT_EQ(Tabs().HitTest(QPoint(left + Tabs().GetTabWidth(i) / 2, 5)), i);
        left += Tabs().GetTabWidth(i);
    }
    // The last window opened, the log, is the current tab.
    EXPECT_EQ(Tabs().GetActiveIndex(), 2);
    const QPixmap shot = m_frame->grab();
    ASSERT_FALSE(shot.isNull());
    // The screenshot is written into the working directory to be looked at by hand; only the
    // success of the save is checked.
    EXPECT_TRUE(shot.save(QStringLiteral("main_frame.png")));
}

TEST_F(MainFrameTest, QuickConnectBarComesFromItsTemplateAndItsAddressBoxStretches)
{
    // Each control from the bar's template, including the depth spin and the three buttons, is
    // found by its id.
    for (int id : {int(IDC_QC_URL), int(IDC_QC_DEPTH), int(IDC_QC_DEPTH_SPIN), int(ID_QC_START), int(ID_QC_BROWSE),
                   int(ID_QC_PROPERTIES)})
        EXPECT_NE(Bar().GetDlgItem(id), nullptr) << id;
    QWidget* combo = m_frame->GetUrlCombo();
    QPushButton* properties = Bar().PropertiesButton();
    const int comboWidth = combo->width();
    // The gap is measured from the Properties button's right edge to the bar's end, before and
    // after the resize.
    const int rightGap = Bar().width() - properties->geometry().right();
    m_frame->resize(1200, 600);
    // Growing the window to 1200 pixels gives the address box at least 250 more pixels; layout
    // runs through events, so this is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return combo->width() >= comboWidth + 250; }, 5000))
        << "the address box takes the new width";
    // The buttons move with the right edge while keeping their distance to it; the address box
    // takes the whole gain.
    EXPECT_EQ(Bar().width() - properties->geometry().right(), rightGap) << "the buttons keep to the right edge";
}

TEST_F(MainFrameTest, DepthStartsFromTheSettingAndIsWrittenBackWhenTheBarGoes)
{
    // The depth field starts from the depth setting, which SetUp sets to 1.
    EXPECT_EQ(m_frame->GetDepthEdit()->text(), "1");
    Bar().DepthSpin()->stepUp();
    EXPECT_EQ(m_frame->GetDepthEdit()->text(), "2") << "the arrows step the depth";
    m_frame->GetDepthEdit()->setText("7");
    // Destroying the frame writes the depth field back into the setting.
    m_frame.reset();
    EXPECT_EQ(GetIntOr(m_settings, SETTING_MISC_MAX_RECURSION), 7);

    // A depth field left at 0 is stored as 1; a stored depth out of range
    // shows clamped.
    m_settings.SetInt(SETTING_MISC_MAX_RECURSION, 5000);
    {
        // The stored 5000 is above the largest depth, so the field shows 1000.
        CMainFrame frame(m_settings, {});
        ASSERT_TRUE(frame.OnCreate());
        EXPECT_EQ(frame.GetDepthEdit()->text(), "1000");
        frame.GetDepthEdit()->setText("0");
    }
    EXPECT_EQ(GetIntOr(m_settings, SETTING_MISC_MAX_RECURSION), 1);
}

TEST_F(MainFrameTest, EditCommandsActOnTheQuickConnectBoxThatHasTheFocus)
{
    m_frame->activateWindow();
    QComboBox* combo = m_frame->GetUrlCombo();
    QLineEdit* url = combo->lineEdit();
    QLineEdit* depth = m_frame->GetDepthEdit();
    url->setText("http://example.org/");
    combo->setFocus();
    url->selectAll();
    // The focus may sit on the combo itself or on its line edit.
    const auto inAddress = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == combo || combo->isAncestorOf(focus));
    };
    // Focus only settles once the window is active, so the check waits for up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor(inAddress, 2000));
    EXPECT_TRUE(m_frame->QueryCommandState(ID_EDIT_COPY).IsEnabled());
    EXPECT_FALSE(m_frame->QueryCommandState(ID_EDIT_UNDO).IsEnabled()) << "Undo only for the depth box";
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_EDIT_CUT));
    // Everything was selected, so Cut leaves the address empty.
    EXPECT_EQ(url->text(), "");

    depth->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == depth; }, 2000));
    // Selecting all and typing "9" replaces the "1", which gives Undo something to restore.
    depth->selectAll();
    QTest::keyClicks(depth, "9");
    EXPECT_TRUE(m_frame->QueryCommandState(ID_EDIT_UNDO).IsEnabled());
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_EDIT_UNDO));
    EXPECT_EQ(depth->text(), "1");

    // On a button the editing commands show disabled.
    Bar().PropertiesButton()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Bar().PropertiesButton(); }, 2000));
    // When a button has the focus, none of the four edit commands has a box to act on.
    for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO})
        EXPECT_FALSE(m_frame->QueryCommandState(id).IsEnabled()) << id;
    // Tab goes round the bar: from the last button back to the address box.
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_NEXT_CONTROL));
    EXPECT_TRUE(inAddress());
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_PREV_CONTROL));
    EXPECT_EQ(QApplication::focusWidget(), Bar().PropertiesButton());
}

TEST_F(MainFrameTest, BrowseOffersItsMenuAndPutsTheChosenPathIntoTheAddress)
{
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_BROWSE));
    // The override recorded one menu instead of showing it, in this order: file, folder,
    // favourites.
    ASSERT_EQ(m_frame->m_trackedMenus.size(), 1u);
    const std::vector<UINT> browse = {ID_QC_BROWSE_FILE, ID_QC_BROWSE_FOLDER, ID_QC_BROWSE_FAVORITES};
    EXPECT_EQ(m_frame->m_trackedMenus[0], browse);
    EXPECT_FALSE(m_frame->QueryCommandState(ID_QC_BROWSE_FAVORITES).IsEnabled());

    CScriptedFilePicker picker;
    // The picker answers the requests in order; the empty answer acts as a cancelled dialog.
    picker.m_answers = {"/srv/site/index.html", "", "/srv/site"};
    m_frame->GetDepthEdit()->setText("2");
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_BROWSE_FILE));
    EXPECT_EQ(m_frame->GetUrlCombo()->currentText(), "/srv/site/index.html");
    // The cancelled pick still counts as a handled command, but leaves the address as it was and
    // starts nothing.
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_BROWSE_FOLDER)); // cancelled: nothing changes
    EXPECT_EQ(m_frame->GetUrlCombo()->currentText(), "/srv/site/index.html");
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_BROWSE_FOLDER));
    // There was one file request and two folder requests, one per command, including the cancelled
    // one.
    EXPECT_EQ(picker.m_fileRequests.size(), 1u);
    ASSERT_EQ(picker.m_folderRequests.size(), 2u);
    EXPECT_EQ(picker.m_folderRequests[0].m_title, "Select folder");
    // Each chosen path starts at once with the depth typed earlier, 2, and the cancel adds
    // nothing.
    const std::vector<std::pair<std::string, int>> expected = {{"/srv/site/index.html", 2}, {"/srv/site", 2}};
    EXPECT_EQ(m_opened, expected) << "a chosen path starts the task at once";
}

TEST_F(MainFrameTest, PropertiesEditACopyOfTheQuickConnectTask)
{
    m_frame->GetUrlCombo()->setEditText(" http://example.org/ ");
    m_frame->GetDepthEdit()->setText("3");
    std::string seenUrl;
    int seenDepth = 0;
    // The hook sees the trimmed URL and the depth 3, changes its copy, and then reports a cancel.
    m_editProperties = [&](CTaskSettings& task) {
        seenUrl = task.GetUrl();
        seenDepth = GetIntOr(task, TASK_RECURSION);
        task.SetString(TASK_URI, "http://example.org/other/");
        task.SetInt(TASK_RECURSION, 5);
        return false; // cancelled
    };
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_PROPERTIES));
    EXPECT_EQ(seenUrl, "http://example.org/");
    EXPECT_EQ(seenDepth, 3);
    // After a cancel, the frame's task, the address and the depth all keep their earlier values.
    EXPECT_EQ(m_frame->GetQuickConnectTask().GetUrl(), "http://example.org/") << "a cancelled copy is dropped";
    EXPECT_EQ(m_frame->GetDepthEdit()->text(), "3");

    m_editProperties = [](CTaskSettings& task) {
        task.SetString(TASK_URI, "http://example.org/other/");
        task.SetInt(TASK_RECURSION, 5);
        return true;
    };
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_PROPERTIES));
    EXPECT_EQ(m_frame->GetQuickConnectTask().GetUrl(), "http://example.org/other/");
    // After an accept, the edited address and depth are written back into the task, the combo and
    // the depth field.
    EXPECT_EQ(m_frame->GetUrlCombo()->currentText(), "http://example.org/other/");
    EXPECT_EQ(m_frame->GetDepthEdit()->text(), "5");

    // Without the dialog the command stays disabled, as do help and the
    // login prompt's work.
    CMainFrame bare(m_settings, {});
    ASSERT_TRUE(bare.OnCreate());
    EXPECT_FALSE(bare.QueryCommandState(ID_QC_PROPERTIES).IsEnabled());
    EXPECT_FALSE(bare.QueryCommandState(ID_HELP_CONTENTS).IsEnabled());
}

TEST_F(MainFrameTest, HelpUpdateCheckAndBase64ReachTheirServices)
{
    CRecordingLauncher launcher;
    CRecordingModalDriver driver;
    // The update check opens the site named in this setting.
    m_settings.SetString(SETTING_IDENTITY_WEB_SITE, "https://tanglewarden.example/");
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_HELP_CONTENTS));
    // With no active child, help asks for the main window's own context.
    EXPECT_EQ(m_help, std::vector<unsigned>{kWindowHelpContext}) << "the main window's own page without a child";
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_HELP_CHECK_UPDATE));
    EXPECT_EQ(launcher.m_opened, std::vector<std::string>{"https://tanglewarden.example/"});
    // A successful open shows no message box.
    EXPECT_TRUE(driver.Boxes().empty());

    // Without a program to open what they name, the update check and the
    // message pane's Open link say so.
    launcher.m_result = kOpenNoAssociation;
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_HELP_CHECK_UPDATE));
    ASSERT_EQ(driver.Boxes().size(), 1u);
    // Only the start of the box text is compared: rfind at position 0 checks for a prefix, and the
    // rest may vary.
    EXPECT_EQ(driver.Boxes()[0].m_text.rfind("No program on this desktop opened \"https://tanglewarden.example/\".", 0),
              0u)
        << driver.Boxes()[0].m_text;
    CTempFolder folder;
    // The report path is inside a fresh temporary folder, so the file does not exist until
    // WriteWhole creates it.
    const std::string report = folder / "report.html";
    m_frame->SetMessageText("Report written to " + report, report);
    // An empty link argument is enough, because the link opens the file given with the line.
    emit m_frame->GetMessagePane()->linkActivated(QString());
    ASSERT_EQ(driver.Boxes().size(), 2u);
    EXPECT_EQ(driver.Boxes()[1].m_text, "Cannot open \"" + report + "\": the file does not exist.");
    WriteWhole(report, "<html></html>");
    emit m_frame->GetMessagePane()->linkActivated(QString());
    ASSERT_EQ(driver.Boxes().size(), 3u);
    // Once the file exists, the launcher's failure is reported instead of the missing file.
    EXPECT_EQ(driver.Boxes()[2].m_text.rfind("No program on this desktop opened \"" + report + "\".", 0), 0u);
    std::string shown;
    // The script runs in place of the dialog's modal loop and only notes its title.
    driver.SetDialogScript([&](QDialog& dialog) { shown = dialog.windowTitle().toStdString(); });
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_TOOLS_BASE64));
    EXPECT_EQ(driver.DialogRuns(), 1);
    EXPECT_EQ(shown, "Base64 conversion");
}

TEST_F(MainFrameTest, TheViewsButtonDropsDownTheViewTypes)
{
    auto* button = qobject_cast<QToolButton*>(
        m_frame->GetToolBar()->widgetForAction(m_frame->Commands().Action(ID_VIEW_VIEWS)));
    ASSERT_NE(button, nullptr);
    // MenuButtonPopup gives the button both a command of its own and an arrow that opens the view
    // list.
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    ASSERT_NE(button->menu(), nullptr);
    const std::vector<UINT> views = {ID_VIEW_MODE_LARGE_ICONS, ID_VIEW_MODE_SMALL_ICONS, ID_VIEW_MODE_LIST,
                                     ID_VIEW_MODE_DETAILS, ID_VIEW_MODE_THUMBNAILS};
    // The dropdown lists the five view modes in menu order.
    EXPECT_EQ(CommandIds(button->menu()->actions()), views);
}

TEST_F(MainFrameTest, EveryToolbarButtonHasATooltip)
{
    // Only these four buttons have their exact tooltip text checked; every other button just needs
    // a non-empty one.
    const std::map<UINT, std::string> expected = {
        {ID_FILE_NEW, "New"}, {ID_TOOLS_SETTINGS, "Settings"}, {ID_VIEW_VIEWS, "Views"}, {ID_HELP_CONTENTS, "Contents"}};
    for (const QAction* action : m_frame->GetToolBar()->actions())
    {
        const UINT id = CCommandActions::CommandId(action);
        if (id == 0)
            continue;
        EXPECT_FALSE(action->toolTip().isEmpty()) << id;
        if (auto found = expected.find(id); found != expected.end())
        {
            EXPECT_EQ(action->toolTip().toStdString(), found->second) << id;
        }
    }
}

TEST_F(MainFrameTest, TheTabMenuClosesOrBringsUpTheTabUnderIt)
{
    CTanglewardenFrame* first = Open(kKindTextEditor, "/home/user/a.txt");
    CTanglewardenFrame* second = Open(kKindTextEditor, "/home/user/b.txt");
    ASSERT_EQ(Tabs().GetActiveIndex(), 1);
    // The first tab's middle; the strip is not scrolled with two tabs.
    const QPoint onFirst(Tabs().GetTabWidth(0) / 2, 5);

    // The menu under the first tab: both commands there, Bring to top
    // enabled as that tab is not the active one; choosing it activates it.
    std::vector<UINT> shown;
    std::vector<bool> enabled;
    // The context event opens the menu in a nested loop and does not return until it closes. This
    // zero-delay timer runs inside that loop, reads the menu, triggers Bring to top, and closes
    // it.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // If no popup is up, the lambda returns and the empty records fail the checks below.
        if (!menu)
            return;
        shown = CommandIds(menu->actions());
        for (const QAction* action : menu->actions())
            enabled.push_back(action->isEnabled());
        for (QAction* action : menu->actions())
            if (CCommandActions::CommandId(action) == ID_TAB_BRING_TO_TOP)
                action->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, onFirst, Tabs().mapToGlobal(onFirst));
    QApplication::sendEvent(&Tabs(), &event);
    const std::vector<UINT> tabMenu = {ID_TAB_CLOSE, ID_TAB_BRING_TO_TOP};
    EXPECT_EQ(shown, tabMenu);
    EXPECT_EQ(enabled, (std::vector<bool>{true, true}));
    EXPECT_EQ(Tabs().GetActiveIndex(), 0);
    EXPECT_EQ(m_frame->MDIGetActive(), first);
    // The command is now disabled, because the first tab is the active one.
    EXPECT_FALSE(m_frame->QueryCommandState(ID_TAB_BRING_TO_TOP).IsEnabled()) << "now the active one";

    // Close on the menu point's tab closes that window.
    Tabs().SetMenuPoint(QPoint(Tabs().GetTabWidth(0) + Tabs().GetTabWidth(1) / 2, 5));
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_TAB_CLOSE));
    // The window's close completes through posted events.
    QTest::qWait(0);
    EXPECT_EQ(Tabs().GetTabCount(), 1);
    EXPECT_EQ(m_frame->GetChildren(), std::vector<CMDIChildWnd*>{first});
    (void)second;
}

TEST_F(MainFrameTest, MainWindowPlacementIsAppliedBeforeItIsShown)
{
    struct Case
    {
        const char* stored;
        QRect geometry;
        bool maximised;
    };
    const Case cases[] = {
        {"40:50:500:300:0", QRect(40, 50, 500, 300), false},
        {"10:20:400:300:1", QRect(10, 20, 400, 300), true},
    };
    for (const Case& c : cases)
    {
        m_settings.SetString(SETTING_LAYOUT_MAIN_FRAME, c.stored);
        CMainFrame frame(m_settings, {});
        ASSERT_TRUE(frame.OnCreate());
        // The stored rectangle is the frame's; a maximised window's frame is
        // drawn by the platform around the window it restores to.
        EXPECT_EQ(c.maximised ? frame.geometry() : frame.frameGeometry(), c.geometry) << c.stored;
        EXPECT_EQ(frame.windowState().testFlag(Qt::WindowMaximized), c.maximised) << c.stored;
    }
}

TEST_F(MainFrameTest, TheMainWindowsFrameOpensOnAVisibleScreen)
{
    // The stored rectangles below are built from the available area, so the cases work on any
    // screen size.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        std::string stored;
        QRect frame;
    } cases[] = {
        // Off the top left: moved in, title bar and all.
        {"-50:-40:500:350:0", QRect(screen.left(), screen.top(), 500, 350)},
        // Beyond the bottom right: moved back.
        {Format("%d:%d:500:350:0", screen.right() + 100, screen.bottom() + 100),
         QRect(screen.right() + 1 - 500, screen.bottom() + 1 - 350, 500, 350)},
        // Collapsed, unreadable or nothing yet (a first start): the whole
        // work area.
        {"0:0:120:28:0", screen},
        {"", screen},
    };
    for (const auto& c : cases)
    {
        m_settings.SetString(SETTING_LAYOUT_MAIN_FRAME, c.stored.c_str());
        CMainFrame frame(m_settings, {});
        ASSERT_TRUE(frame.OnCreate());
        // The window is placed before it is shown, so the frame geometry can be read right after
        // OnCreate.
        EXPECT_EQ(frame.frameGeometry(), c.frame) << c.stored;
        EXPECT_TRUE(screen.contains(frame.frameGeometry())) << c.stored;
    }

    // What is stored is the frame, and only a usable one.
    CMainFrame frame(m_settings, {});
    ASSERT_TRUE(frame.OnCreate());
    frame.move(screen.left() + 30, screen.top() + 20);
    frame.resize(600, 400);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QRect shown = frame.frameGeometry();
    frame.close();
    // The stored rectangle is the frame as it was shown, including the platform's border, in the
    // same field order as before.
    EXPECT_EQ(m_settings.GetStringValue(SETTING_LAYOUT_MAIN_FRAME),
              Format("%d:%d:%d:%d:0", shown.left(), shown.top(), shown.width(), shown.height()));
}

TEST_F(MainFrameTest, TheHistoryBroadcastRefillsTheAddressBox)
{
    // This object keeps the broadcast message registered for the length of the test.
    InitInstanceBroadcast lifetime;
    const WindowHandle window = CWidgetWindow::Attach(m_frame.get());
    GetHistoryList() = {"http://second.example/", "http://first.example/"};
    // Another broadcast code leaves the box alone.
    ASSERT_TRUE(PostMessage(window, GetInstanceBroadcastMessage(), kBroadcastSettingsSaved, 0));
    QTest::qWait(0);
    EXPECT_EQ(m_frame->GetUrlCombo()->count(), 0);
    ASSERT_TRUE(PostMessage(window, GetInstanceBroadcastMessage(), kBroadcastHistorySaved, 0));
    QTest::qWait(0);
    ASSERT_EQ(m_frame->GetUrlCombo()->count(), 2);
    EXPECT_EQ(m_frame->GetUrlCombo()->itemText(0), "http://second.example/");
    // Refilling puts the history in order and shows the first entry.
    EXPECT_EQ(m_frame->GetUrlCombo()->currentText(), "http://second.example/");
}

// Keys go where the keyboard sends them: to the completion list while it is
// open. One Enter checks what the box holds, the typed text or the entry
// moved to with the arrow keys, and closes the list.
TEST_F(MainFrameTest, TheAddressBoxOffersTheHistoryAndEnterChecksWhatTheUserTyped)
{
    GetHistoryList() = {"http://127.0.0.1:29410/index.html", "http://127.0.0.1:29410/other/"};
    // The combo and its completer are filled from the shared history.
    m_frame->FillAddressHistory();
    QLineEdit* address = m_frame->GetUrlCombo()->lineEdit();
    ASSERT_NE(address, nullptr);
    QAbstractItemView* list = m_frame->GetUrlCombo()->completer()->popup();
    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    struct Case
    {
        const char* m_typed;
        int m_downs;           // Down presses in the open list
        bool m_listOpen;       // the typed text begins an entry
        const char* m_checked; // the address checked, or the error shown
        bool m_error;
    };
    const Case cases[] = {
        {"http://127.0.0.1:29410/", 0, true, "http://127.0.0.1:29410/", false},
        {"http://127.0.0.1:29410/o", 0, true, "http://127.0.0.1:29410/o", false},
        {"http://127.0.0.1:29410/", 1, true, "http://127.0.0.1:29410/index.html", false},
        {"http://127.0.0.1:29410/", 2, true, "http://127.0.0.1:29410/other/", false},
        {"htp://127.0.0.1:29410/", 0, false, "Unknown protocol 'htp'", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.m_typed) + " " + std::to_string(c.m_downs));
        CRecordingModalDriver driver;
        m_opened.clear();
        address->clear();
        address->setFocus();
        QTest::keyClicks(address, c.m_typed);
        // The completer only lists matches; it never fills text into the box.
        EXPECT_EQ(address->text(), c.m_typed) << "nothing filled in";
        EXPECT_EQ(list->isVisible(), c.m_listOpen);
        // While the list is open it has the keyboard, so Down and Return go to it; otherwise they
        // go to the address box.
        QWidget* keys = list->isVisible() ? static_cast<QWidget*>(list) : address;
        // Down steps through the matches in history order: one press reaches the first entry, two
        // the second.
        for (int i = 0; i < c.m_downs; ++i)
            QTest::keyClick(keys, Qt::Key_Down);
        QTest::keyClick(keys, Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
        if (c.m_error)
        {
            EXPECT_TRUE(m_opened.empty());
            ASSERT_EQ(driver.Boxes().size(), 1u);
            EXPECT_EQ(driver.Boxes()[0].m_text, c.m_checked);
        }
        else
        {
            EXPECT_EQ(m_opened, (std::vector<std::pair<std::string, int>>{{c.m_checked, 1}}));
        }
        QTest::qWait(0);
        // After an error the box keeps the typed text; otherwise it keeps the address that was
        // checked.
        EXPECT_EQ(m_frame->GetUrlCombo()->currentText().toStdString(), c.m_error ? c.m_typed : c.m_checked)
            << "the box keeps what was checked";
    }
}

TEST_F(MainFrameTest, AHistorySavedByAnotherCopyNeverChangesWhatIsBeingTyped)
{
    InitInstanceBroadcast lifetime;
    const WindowHandle window = CWidgetWindow::Attach(m_frame.get());
    GetHistoryList() = {"http://mine.example/"};
    m_frame->FillAddressHistory();
    QLineEdit* address = m_frame->GetUrlCombo()->lineEdit();
    address->setText("http://typ");
    // The cursor is put in the middle of the text, so a refill that moved it would be seen.
    address->setCursorPosition(4);

    GetHistoryList() = {"http://theirs.example/", "http://mine.example/"};
    ASSERT_TRUE(PostMessage(window, GetInstanceBroadcastMessage(), kBroadcastHistorySaved, 0));
    QTest::qWait(0);
    // The broadcast refills the list with the entries saved by the other copy.
    ASSERT_EQ(m_frame->GetUrlCombo()->count(), 2) << "the list is the merged one";
    EXPECT_EQ(address->text(), "http://typ");
    EXPECT_EQ(address->cursorPosition(), 4);
    EXPECT_TRUE(m_frame->ExecuteCommand(ID_QC_START_KEY));
    // The start uses the text being typed, not the new first history entry.
    EXPECT_EQ(m_opened, (std::vector<std::pair<std::string, int>>{{"http://typ", 1}}));
}

TEST_F(MainFrameTest, TheFocusComesBackAfterTheWindowWasInactive)
{
    m_frame->activateWindow();
    QLineEdit* depth = m_frame->GetDepthEdit();
    depth->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == depth; }, 2000));
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(m_frame.get(), &deactivate);
    // Deactivation saves the control that had the focus.
    EXPECT_EQ(m_frame->GetRememberedFocus(), depth);
    m_frame->GetUrlCombo()->setFocus();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(m_frame.get(), &activate);
    // Reactivation moves the focus back to the saved control, overriding the focus change made
    // while the window was inactive.
    EXPECT_EQ(QApplication::focusWidget(), depth);

    // A remembered control that became disabled is left alone.
    QApplication::sendEvent(m_frame.get(), &deactivate);
    m_frame->GetUrlCombo()->setFocus();
    depth->setEnabled(false);
    QApplication::sendEvent(m_frame.get(), &activate);
    QWidget* focus = QApplication::focusWidget();
    // A disabled control cannot take focus, so the focus stays where it was put.
    EXPECT_TRUE(focus == m_frame->GetUrlCombo() || m_frame->GetUrlCombo()->isAncestorOf(focus));

    // A window that opened while the frame was inactive (the task window of
    // the wizard's Finish) takes the focus instead, so its keys work at once.
    depth->setEnabled(true);
    QApplication::sendEvent(m_frame.get(), &deactivate);
    CTanglewardenFrame* child = Open(kKindTransferLog, "/tmp/site.log");
    QApplication::sendEvent(m_frame.get(), &activate);
    focus = QApplication::focusWidget();
    // The new child, or a control inside it, has the focus rather than the saved depth field.
    EXPECT_TRUE(focus == child || child->isAncestorOf(focus));
}

namespace
{
// A transfer thread that asks for credentials and waits for the answer.
struct CWaitingWorker
{
    // The thread starts in the member initialiser. m_thread is declared last, so the id, the user,
    // the password and the result are all constructed before the thread writes to them.
    CWaitingWorker(CPromptRequestQueue& queue, std::string prompt)
        : m_thread([this, &queue, prompt] { m_result = queue.PostAndWait(m_id, m_user, m_password, prompt); })
    {
    }
    // Joining blocks until the request is answered or cancelled, so each test must settle its
    // workers before they go out of scope.
    ~CWaitingWorker() { m_thread.join(); }

    // The queue sets this id when the request is posted; the tests poll it as proof that the
    // request exists.
    std::atomic<int> m_id{0};
    std::string m_user;
    std::string m_password;
    // The result stays at -1 while the worker waits; the tests expect 1 for an answered request
    // and 0 for a cancelled one.
    std::atomic<int> m_result{-1};
    std::thread m_thread;
};

bool WaitForPending(CPromptRequestQueue& queue, const std::string& prompt)
{
    // The queue is polled while Qt events keep running, for up to ten seconds, until a pending
    // request with this prompt is found.
    return QTest::qWaitFor(
        [&] {
            CPromptRequest request;
            return queue.GetPending(request) && request.m_prompt == prompt;
        },
        10000);
}

void Answer(QDialog& dialog, const char* user, const char* password)
{
    // The cast assumes the dialog the script receives is the login prompt.
    auto& prompt = static_cast<CLoginPromptDlg&>(dialog);
    qobject_cast<QLineEdit*>(prompt.GetDlgItem(IDC_LOGIN_USER))->setText(user);
    qobject_cast<QLineEdit*>(prompt.GetDlgItem(IDC_LOGIN_PASSWORD))->setText(password);
    // The dialog is accepted only after both fields are filled, so the worker receives both.
    static_cast<QDialog&>(prompt).accept();
}
} // namespace

TEST_F(MainFrameTest, ASecondCredentialRequestWaitsForTheFirstPromptToBeAnswered)
{
    CRecordingModalDriver driver;
    m_prompts.SetRunning(true);
    CWaitingWorker first(m_prompts, "first.example");
    // The first request is pending before the second worker starts, so the queue's order is fixed.
    ASSERT_TRUE(WaitForPending(m_prompts, "first.example"));
    CWaitingWorker second(m_prompts, "second.example");

    std::vector<std::string> captions;
    driver.SetDialogScript([&](QDialog& dialog) {
        captions.push_back(dialog.windowTitle().toStdString());
        if (captions.size() == 1)
        {
            // The second request is announced while the first is shown: no
            // second prompt, the first stays.
            QDeadlineTimer bound(10000);
            // The notice is sent only once the second worker has posted, and the wait is bounded
            // at ten seconds.
            while (second.m_id.load() == 0 && !bound.hasExpired())
                QTest::qWait(5);
            // A notice that arrives while a prompt is open leaves that prompt in place and opens
            // no second dialog.
            m_frame->OnWorkerNotify(kWorkerCredentialRequest);
            EXPECT_EQ(dialog.windowTitle().toStdString(), "first.example");
            Answer(dialog, "ann", "secret");
        }
        else
        {
            Answer(dialog, "bob", "hidden");
        }
    });
    const WindowHandle window = CWidgetWindow::Attach(m_frame.get());
    ASSERT_TRUE(PostMessage(window, WM_WORKER_NOTIFY, kWorkerCredentialRequest, 0));
    QTest::qWait(0);
    // One notice produced one dialog, and once it was answered no prompt remains open.
    EXPECT_EQ(driver.DialogRuns(), 1);
    EXPECT_EQ(m_frame->GetOpenPrompt(), nullptr);
    // The repeated notice of the waiting worker brings the second up.
    ASSERT_TRUE(PostMessage(window, WM_WORKER_NOTIFY, kWorkerCredentialRequest, 0));
    QTest::qWait(0);
    EXPECT_EQ(driver.DialogRuns(), 2);
    EXPECT_EQ(captions, (std::vector<std::string>{"first.example", "second.example"}));
    // Both workers return once they have been answered; the wait is bounded so a stuck worker
    // fails instead of hanging.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.m_result >= 0 && second.m_result >= 0; }, 10000));
    EXPECT_EQ(first.m_result, 1);
    EXPECT_EQ(first.m_user, "ann");
    EXPECT_EQ(first.m_password, "secret");
    EXPECT_EQ(second.m_result, 1);
    EXPECT_EQ(second.m_user, "bob");
}

TEST_F(MainFrameTest, ACertificateQuestionComesUpInItsOwnDialogOneQuestionAtATime)
{
    CRecordingModalDriver driver;
    m_prompts.SetRunning(true);
    SslCertQuestion question;
    question.m_host = "staging.example";
    question.m_port = 8443;
    question.m_errorText = "self-signed certificate";
    std::atomic<int> certificateId{0};
    // The certificate question waits on its own thread, because the call blocks until it is
    // answered.
    auto certificate = std::async(std::launch::async,
                                  [&] { return m_prompts.AskServerCertificate(certificateId, question); });
    // The question is posted before the login worker starts, so it is the first in line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return certificateId.load() != 0; }, 10000));
    CWaitingWorker login(m_prompts, "login.example");
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.m_id.load() != 0; }, 10000));

    std::vector<std::string> shown;
    driver.SetDialogScript([&](QDialog& dialog) {
        if (auto* asked = dynamic_cast<CServerCertificateDlg*>(&dialog))
        {
            shown.push_back("certificate");
            EXPECT_EQ(qobject_cast<QLineEdit*>(asked->GetDlgItem(IDC_CERT_HOST))->text(), "staging.example:8443");
            // The login announced meanwhile waits for this question.
            m_frame->OnWorkerNotify(kWorkerCredentialRequest);
            EXPECT_EQ(m_frame->GetOpenPrompt(), asked);
            // Accept once is chosen by clicking its button, as a user would.
            qobject_cast<QPushButton*>(asked->GetDlgItem(IDC_CERT_ACCEPT_ONCE))->click();
        }
        else
        {
            shown.push_back(dialog.windowTitle().toStdString());
            Answer(dialog, "ann", "secret");
        }
    });
    // The first notice shows the certificate dialog; the second then shows the login prompt that
    // waited behind it.
    m_frame->OnWorkerNotify(kWorkerCredentialRequest);
    m_frame->OnWorkerNotify(kWorkerCredentialRequest);
    EXPECT_EQ(shown, (std::vector<std::string>{"certificate", "login.example"}));
    ASSERT_EQ(certificate.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(certificate.get(), SslCertAnswer::AcceptOnce);
    ASSERT_TRUE(QTest::qWaitFor([&] { return login.m_result >= 0; }, 10000));
    EXPECT_EQ(login.m_result, 1);
}

TEST_F(MainFrameTest, ClosingWhileThePromptIsOpenCancelsItAndStillCloses)
{
    CRecordingModalDriver driver;
    m_prompts.SetRunning(true);
    CWaitingWorker worker(m_prompts, "site.example");
    ASSERT_TRUE(WaitForPending(m_prompts, "site.example"));
    bool stayedOpen = false;
    // The close is requested while the prompt's modal loop is running.
    driver.SetDialogScript([&](QDialog&) {
        m_frame->close();
        stayedOpen = m_frame->isVisible();
    });
    m_frame->OnWorkerNotify(kWorkerCredentialRequest);
    // The frame is still visible while the prompt is open, and closes only after the prompt has
    // gone.
    EXPECT_TRUE(stayedOpen) << "the frame waits for the prompt to go";
    EXPECT_EQ(driver.DialogRuns(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_frame->isVisible(); }, 5000)) << "then it closes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.m_result >= 0; }, 10000));
    // The closing frame cancels the pending request, so the worker returns 0 instead of waiting.
    EXPECT_EQ(worker.m_result, 0) << "the request was cancelled";
}
