// Command routing through a small MDI window: an application target, the
// main frame, an MDI child holding a nested frame with a view and its
// document; update handlers, actions built from menu tables, and keys a
// view claims from the window's accelerators.

#include "platform/ui/CommandActions.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/View.h"

#include "tests/support/QtApplication.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// Each target of the test registers handlers for the ids it is given and
// logs its name when one runs.
template <class Base>
class CLogging : public Base
{
public:
    // Extra arguments, such as a parent widget, go to the base constructor. Then one OnCommand
    // handler is registered per id, and each handler logs the target's name.
    template <class... Args>
    CLogging(Log& log, std::string name, std::vector<UINT> ids, Args&&... args)
        : Base(std::forward<Args>(args)...), m_log(log), m_name(std::move(name))
    {
        for (UINT id : ids)
            this->OnCommand(id, [this] { m_log.push_back(m_name); });
    }
    // Exposes OnUpdateCommand so that tests can attach update handlers from outside the target.
    void Update(UINT id, std::function<void(CCmdUI&)> update) { this->OnUpdateCommand(id, std::move(update)); }

private:
    // Refers to the fixture's log, which must outlive the target.
    Log& m_log;
    std::string m_name;
};

class CKeyView : public CLogging<CView>
{
public:
    using CLogging<CView>::CLogging;
    int m_keysSeen = 0;

protected:
    // Claiming Copy stops the window's accelerator for that key from running its command. The key
    // then reaches keyPressEvent, which counts it.
    bool ClaimsKey(const QKeyEvent& key) const override { return key.matches(QKeySequence::Copy); }
    void keyPressEvent(QKeyEvent* key) override
    {
        if (key->matches(QKeySequence::Copy))
            ++m_keysSeen;
    }
};

class CQuickFirstFrame : public CLogging<CMDIFrameWnd>
{
public:
    using CLogging<CMDIFrameWnd>::CLogging;
    CLogging<CCmdTarget>* m_bar = nullptr;

    bool OnCmdMsg(UINT id, CommandRequest request, CCmdUI* ui) override
    {
        // The bar is asked first, ahead of the normal route, so a command it handles never reaches
        // the view.
        if (m_bar && m_bar->OnCmdMsg(id, request, ui))
            return true;
        return CMDIFrameWnd::OnCmdMsg(id, request, ui);
    }
};

class CommandRoutingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        // The ids are spread so that each of 100 to 107 has a different first handler along the
        // route view, document, inner, child, main, app. 101 is handled by document and child, 102
        // by inner and child, 103 by child and main, 104 by main and app, 107 by view and main,
        // and 106 by nobody.
        m_frame = new CQuickFirstFrame(m_log, "main", std::vector<UINT>{100, 103, 104, 107});
        m_frame->SetApplicationTarget(&m_app);
        m_child = new CLogging<CMDIChildWnd>(m_log, "child", std::vector<UINT>{100, 101, 102, 103});
        m_inner = new CLogging<CFrameWnd>(m_log, "inner", std::vector<UINT>{100, 102}, m_child);
        m_view = new CKeyView(m_log, "view", std::vector<UINT>{100, 107}, m_inner);
        // A strong focus policy lets the view take focus, which is what makes it the active view.
        m_view->setFocusPolicy(Qt::StrongFocus);
        m_inner->setCentralWidget(m_view);
        m_child->setCentralWidget(m_inner);
        m_document.AddView(m_view);
        m_frame->AddChild(m_child);
        m_frame->resize(600, 400);
        m_frame->show();
        m_frame->activateWindow();
        // An assertion in SetUp aborts the test if the window never becomes active, since the
        // focus checks depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
        m_view->setFocus();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The view leaves the document first. The document is a fixture member that lives on,
        // while deleting the frame also deletes the widgets under it.
        m_document.RemoveView(m_view);
        delete m_frame;
    }

    Log m_log;
    // These targets are declared after m_log, and members are built in declaration order, so the
    // log exists when they store a reference to it.
    CLogging<CCmdTarget> m_app{m_log, "app", std::vector<UINT>{100, 104, 105}};
    CLogging<CDocument> m_document{m_log, "document", std::vector<UINT>{100, 101}};
    CQuickFirstFrame* m_frame = nullptr;
    CLogging<CMDIChildWnd>* m_child = nullptr;
    CLogging<CFrameWnd>* m_inner = nullptr;
    CKeyView* m_view = nullptr;
};

TEST_F(CommandRoutingTest, FocusedViewBecomesActiveInEveryFrameAroundIt)
{
    EXPECT_EQ(m_inner->GetActiveView(), m_view);
    EXPECT_EQ(m_child->GetActiveView(), m_view);
    EXPECT_EQ(m_frame->GetActiveView(), m_view);
    EXPECT_EQ(m_frame->GetActiveDocument(), &m_document);
}

TEST_F(CommandRoutingTest, FirstTargetOnTheRouteRunsTheCommand)
{
    const struct
    {
        UINT m_id;
        const char* m_expected; // null: nobody, and the command is disabled
    } cases[] = {
        {100, "view"}, {101, "document"}, {102, "inner"}, {103, "child"},
        {104, "main"}, {105, "app"},      {106, nullptr},
    };
    for (const auto& c : cases)
    {
        m_log.clear();
        const bool ran = m_frame->ExecuteCommand(c.m_id);
        EXPECT_EQ(ran, c.m_expected != nullptr) << c.m_id;
        // A command counts as enabled exactly when some target on the route handles it, so 106 is
        // both not run and disabled.
        EXPECT_EQ(m_frame->QueryCommandState(c.m_id).IsEnabled(), c.m_expected != nullptr) << c.m_id;
        if (c.m_expected)
            EXPECT_EQ(m_log, Log{c.m_expected}) << c.m_id;
        else
            EXPECT_TRUE(m_log.empty()) << c.m_id;
    }
}

TEST_F(CommandRoutingTest, FrameOverrideSeesCommandsBeforeTheView)
{
    CLogging<CCmdTarget> bar(m_log, "bar", std::vector<UINT>{100});
    m_frame->m_bar = &bar;
    EXPECT_TRUE(m_frame->ExecuteCommand(100));
    EXPECT_EQ(m_log, Log{"bar"});
    // Cleared because bar is a local that is gone once the test ends.
    m_frame->m_bar = nullptr;
}

TEST_F(CommandRoutingTest, UpdateHandlerOnTheRouteCanDisableAHandledCommand)
{
    m_frame->Update(107, [](CCmdUI& ui) { ui.Enable(false); });
    // The frame's update handler disables 107 even though the view, earlier on the route, handles
    // it. A disabled command is not executed.
    EXPECT_FALSE(m_frame->ExecuteCommand(107));
    EXPECT_TRUE(m_log.empty()) << "a disabled command must not run";

    // Without a view the child's own update still applies; commands the
    // view handled are then no longer available.
    m_child->Update(103, [](CCmdUI& ui) {
        ui.SetCheck(1);
        ui.SetText("Checked");
    });
    // 103 is handled by the child, whose update handler sets the check and the text. Nothing
    // disables it, so it stays enabled.
    const CCmdUI state = m_frame->QueryCommandState(103);
    EXPECT_TRUE(state.IsEnabled());
    ASSERT_TRUE(state.GetCheck());
    EXPECT_EQ(*state.GetCheck(), 1);
    EXPECT_EQ(state.GetText().value_or(""), "Checked");
}

TEST_F(CommandRoutingTest, MenuOpeningRunsUpdateHandlersIntoItsActions)
{
    bool enabled = false;
    m_frame->Update(104, [&](CCmdUI& ui) { ui.Enable(enabled); });
    m_child->Update(103, [](CCmdUI& ui) { ui.SetCheck(1); });
    // The first field nests entries. The level-0 entry becomes the single top-level action, the
    // four level-1 entries become its submenu's actions, and the entry with id 0 and no text
    // becomes the separator at index 1.
    static const MenuItemDesc items[] = {
        {0, 0, "&File"}, {1, 104, "&Open\tCtrl+O"}, {1, 0, nullptr}, {1, 103, "&Tick"}, {1, 106, "&Nobody"},
    };
    QMenu menu;
    m_frame->Commands().BuildMenu(&menu, items);
    ASSERT_EQ(menu.actions().size(), 1);
    QMenu* file = menu.actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 4);
    EXPECT_TRUE(file->actions()[1]->isSeparator());

    // Emitting aboutToShow runs the update handlers for the submenu's actions, as opening the menu
    // would.
    emit file->aboutToShow();
    // Action returns the action built for the id, so the menu's own action can be checked here.
    QAction* open = m_frame->Commands().Action(104);
    EXPECT_FALSE(open->isEnabled());
    // The text, with its tab and shortcut part, is kept exactly as given in the table.
    EXPECT_EQ(open->text().toStdString(), "&Open\tCtrl+O");
    EXPECT_TRUE(m_frame->Commands().Action(103)->isChecked());
    EXPECT_FALSE(m_frame->Commands().Action(106)->isEnabled());

    enabled = true;
    emit file->aboutToShow();
    EXPECT_TRUE(open->isEnabled());
    // Triggering the action routes the command, and main is the first handler of 104.
    open->trigger();
    EXPECT_EQ(m_log, Log{"main"});
}

TEST_F(CommandRoutingTest, APromptOfTheMomentStandsInForTheUsualOneWhileTheUpdateGivesIt)
{
    bool unavailable = true;
    m_frame->Update(104, [&](CCmdUI& ui) {
        ui.Enable(!unavailable);
        if (unavailable)
            ui.SetPrompt("no local copy of this page: download it first");
    });
    QAction* action = m_frame->Commands().Action(104);
    action->setStatusTip("Opens the page in the editor");
    // The prompt replaces the status tip while the update keeps setting it, and it stays after a
    // second update. Once the update stops setting it, the tip set before returns.
    m_frame->Commands().UpdateActions({action});
    EXPECT_EQ(action->statusTip(), "no local copy of this page: download it first");
    m_frame->Commands().UpdateActions({action});
    EXPECT_EQ(action->statusTip(), "no local copy of this page: download it first");
    unavailable = false;
    m_frame->Commands().UpdateActions({action});
    EXPECT_EQ(action->statusTip(), "Opens the page in the editor");
    EXPECT_TRUE(action->isEnabled());
}

TEST_F(CommandRoutingTest, ToolbarActionsFollowTheIdleTick)
{
    bool enabled = true;
    m_frame->Update(104, [&](CCmdUI& ui) { ui.Enable(enabled); });
    QAction* action = m_frame->Commands().Action(104);
    m_frame->Commands().StartIdleUpdates(10);
    enabled = false;
    // After idle updates start, each tick reruns the update handler. Flipping the flag therefore
    // shows up within the 2000 ms wait, in both directions.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !action->isEnabled(); }, 2000));
    enabled = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return action->isEnabled(); }, 2000));
}

TEST_F(CommandRoutingTest, AcceleratorRunsCommandUnlessTheFocusedViewClaimsTheKey)
{
    static const AcceleratorDesc keys[] = {{"Ctrl+C", 105}, {"Ctrl+Alt+O", 104}};
    m_frame->Commands().InstallAccelerators(keys);
    // Action states are refreshed before any key is sent, as a disabled QAction does not fire its
    // shortcut.
    m_frame->Commands().UpdateAllActions();
    ASSERT_TRUE(m_view->hasFocus());

    QTest::keyClick(m_view, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    // The view does not claim Ctrl+Alt+O, so its command 104 runs in main.
    EXPECT_EQ(m_log, Log{"main"});

    m_log.clear();
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(m_log.empty()) << "the view claimed Ctrl+C";
    EXPECT_EQ(m_view->m_keysSeen, 1);
}
} // namespace
