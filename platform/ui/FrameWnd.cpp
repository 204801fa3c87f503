#include "platform/ui/FrameWnd.h"

#include "platform/ui/Document.h"
#include "platform/ui/View.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProxyStyle>

#include <algorithm>

CFrameWnd::CFrameWnd(QWidget* parent)
    : QMainWindow(parent), m_commandActions(new CCommandActions(this, *this))
{
    // A frame inside another is a plain child widget, not a window.
    if (parent)
        setWindowFlags(Qt::Widget);
}

CView* CFrameWnd::GetActiveView() const
{
    return m_activeView.data();
}

void CFrameWnd::SetActiveView(CView* view, bool notify)
{
    CView* old = m_activeView.data();
    if (old == view)
        return;
    m_activeView = view;
    if (!notify)
        return;
    if (old)
        old->OnActivateView(false, view, old);
    if (view)
        view->OnActivateView(true, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetParentFrame() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
    {
        if (auto* frame = dynamic_cast<CFrameWnd*>(widget))
            return frame;
    }
    return nullptr;
}

void CFrameWnd::SetMessageText(const std::string& text, const std::string& openPath)
{
    if (CFrameWnd* parent = GetParentFrame())
        parent->SetMessageText(text, openPath);
}

CCmdTarget* CFrameWnd::ApplicationTarget() const
{
    const CFrameWnd* frame = this;
    while (CFrameWnd* outer = frame->GetParentFrame())
        frame = outer;
    return frame->m_application;
}

void CFrameWnd::InitialUpdateFrame(bool visible)
{
    for (CView* view : findChildren<CView*>())
        view->OnInitialUpdate();
    if (visible)
        show();
}

void CFrameWnd::RecalcLayout()
{
    if (layout())
        layout()->invalidate();
    updateGeometry();
}

bool CFrameWnd::OnCmdMsg(UINT id, CommandRequest request, CCmdUI* ui)
{
    if (CView* view = GetActiveView())
    {
        if (view->OnCmdMsg(id, request, ui))
            return true;
        for (QWidget* widget = view->parentWidget(); widget && widget != this; widget = widget->parentWidget())
        {
            auto* inner = dynamic_cast<CFrameWnd*>(widget);
            if (inner && inner->DispatchOwnCommand(id, request, ui))
                return true;
        }
    }
    if (DispatchOwnCommand(id, request, ui))
        return true;
    if (GetParentFrame())
        return false;
    CCmdTarget* application = ApplicationTarget();
    return application && application->OnCmdMsg(id, request, ui);
}

void CFrameWnd::closeEvent(QCloseEvent* event)
{
    std::vector<CDocument*> documents;
    for (CView* view : findChildren<CView*>())
    {
        CDocument* document = view->GetDocument();
        if (document && std::find(documents.begin(), documents.end(), document) == documents.end())
            documents.push_back(document);
    }
    for (CDocument* document : documents)
    {
        if (!document->CanCloseFrame(this))
        {
            event->ignore();
            return;
        }
    }
    event->accept();
    for (CDocument* document : documents)
    {
        // This frame's views leave the document first, so that closing it
        // does not close this frame a second time.
        for (CView* view : std::vector<CView*>(document->GetViews()))
        {
            if (isAncestorOf(view))
                document->RemoveView(view);
        }
        if (document->GetViews().empty())
            document->OnCloseDocument();
    }
}

CMDIFrameWnd::CMDIFrameWnd(QWidget* parent) : CFrameWnd(parent), m_mdiArea(new QMdiArea(this))
{
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* sub) { OnSubWindowActivated(sub); });
    // Maximised is one state of all children (OnChildStateChanged); the
    // area's own rule would restore the maximised one whenever another is
    // activated, leaving it restored behind.
    m_mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    AddWindowKeys();
}

void CMDIFrameWnd::OnChildStateChanged(QMdiSubWindow* sub, Qt::WindowStates before, Qt::WindowStates now)
{
    if (m_syncingStates)
        return;
    const bool wasMaximised = before.testFlag(Qt::WindowMaximized);
    const bool isMaximised = now.testFlag(Qt::WindowMaximized);
    const QList<QMdiSubWindow*> subs = m_mdiArea->subWindowList();
    const bool othersMaximised = std::any_of(subs.begin(), subs.end(), [sub](const QMdiSubWindow* other) {
        return other != sub && other->isMaximized();
    });
    QMdiSubWindow* active = m_mdiArea->activeSubWindow();
    m_syncingStates = true;
    if (isMaximised != wasMaximised && !now.testFlag(Qt::WindowMinimized))
    {
        // Maximised or restored: every other window that is not put away
        // follows, each keeping the rectangle it returns to.
        for (QMdiSubWindow* other : subs)
        {
            if (other == sub || other->isMinimized() || other->isMaximized() == isMaximised)
                continue;
            if (isMaximised)
                other->showMaximized();
            else
                other->showNormal();
        }
    }
    else if (before.testFlag(Qt::WindowMinimized) && !isMaximised && othersMaximised)
    {
        // Brought back from the shelf while the others are maximised.
        sub->showMaximized();
    }
    // Changing another's state may activate it: the window that was active
    // stays active and in front.
    if (active && m_mdiArea->activeSubWindow() != active)
        m_mdiArea->setActiveSubWindow(active);
    if (active)
        active->raise();
    m_syncingStates = false;
}

void CMDIFrameWnd::AddWindowKeys()
{
    // The area brings up the most recent of the others when the active
    // child closes; the keys step through the order the windows were opened
    // in (that of the tabs and the Window menu), not the area's own, which
    // would step back and forth between the two most recent.
    m_mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    const auto add = [this](const QList<QKeySequence>& keys, auto handler) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    add({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_F6)},
        [this] { StepChild(true); });
    add({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6)},
        [this] { StepChild(false); });
    // As the child's close box: its documents may ask first.
    add({QKeySequence(Qt::CTRL | Qt::Key_F4)}, [this] {
        if (QMdiSubWindow* sub = m_mdiArea->currentSubWindow())
            sub->close();
    });
}

void CMDIFrameWnd::StepChild(bool forward)
{
    QList<QMdiSubWindow*> shown = m_mdiArea->subWindowList(QMdiArea::CreationOrder);
    shown.removeIf([](const QMdiSubWindow* sub) { return sub->isHidden(); });
    if (shown.isEmpty())
        return;
    const qsizetype count = shown.size();
    const qsizetype current = shown.indexOf(m_mdiArea->currentSubWindow());
    const qsizetype next = current < 0 ? 0 : (current + (forward ? 1 : count - 1)) % count;
    m_mdiArea->setActiveSubWindow(shown[next]);
}

CMDIFrameWnd::~CMDIFrameWnd()
{
    // The area outlives this part of the frame while Qt deletes the
    // children; its activations are no longer this frame's business.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    // Closed children may wait for deletion outside the area's list.
    for (QMdiSubWindow* sub : m_mdiArea->findChildren<QMdiSubWindow*>())
        disconnect(sub, nullptr, this, nullptr);
}

void CMDIFrameWnd::ForgetChild(const CMDIChildWnd* child)
{
    if (m_lastActive == child)
        m_lastActive = nullptr;
}

void CMDIFrameWnd::OnUpdateFrameMenu(CMDIChildWnd*)
{
}

void CMDIFrameWnd::AddWindowList(QMenu* menu)
{
    static const char* const kListProperty = "twWindowList";
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions())
        {
            if (action->property(kListProperty).toBool())
                delete action;
        }
        const std::vector<CMDIChildWnd*> children = GetChildren();
        if (children.empty())
            return;
        CMDIChildWnd* active = MDIGetActive();
        QAction* separator = menu->addSeparator();
        separator->setProperty(kListProperty, true);
        int number = 0;
        for (CMDIChildWnd* child : children)
        {
            ++number;
            // Only the first nine get a key: "&10" would make the key '1'
            // ambiguous.
            const QString prefix = number <= 9 ? QStringLiteral("&%1 ").arg(number) : QStringLiteral("%1 ").arg(number);
            QAction* item = menu->addAction(prefix + child->windowTitle());
            item->setProperty(kListProperty, true);
            item->setCheckable(true);
            item->setChecked(child == active);
            QPointer<CMDIChildWnd> target(child);
            connect(item, &QAction::triggered, this, [this, target] {
                if (target)
                    MDIActivate(target);
            });
        }
    });
}

void CMDIFrameWnd::OnSubWindowActivated(QWidget* subWindow)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(subWindow);
    CMDIChildWnd* activated = sub ? dynamic_cast<CMDIChildWnd*>(sub->widget()) : nullptr;
    if (!activated && m_mdiArea->subWindowList().isEmpty())
        OnUpdateFrameMenu(nullptr);
    if (!activated || activated == m_lastActive)
        return;
    OnUpdateFrameMenu(activated);
    CMDIChildWnd* deactivated = m_lastActive.data();
    m_lastActive = activated;
    if (deactivated)
        deactivated->OnMDIActivate(false, activated, deactivated);
    activated->OnMDIActivate(true, activated, deactivated);
    QWidget* focus = focusWidget();
    if (!focus || !activated->isAncestorOf(focus))
        activated->FocusInside();
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const
{
    QMdiSubWindow* sub = m_mdiArea->currentSubWindow();
    return sub ? dynamic_cast<CMDIChildWnd*>(sub->widget()) : nullptr;
}

CView* CMDIFrameWnd::GetActiveView() const
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveView() : nullptr;
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* child)
{
    auto* sub = child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
    if (!sub)
        return;
    // Activation alone leaves a minimised window on its shelf, and the area
    // does nothing for the child it already counts as active, even when
    // another window covers it: it is brought up here in every case.
    if (sub->isMinimized())
        sub->showNormal();
    sub->show();
    sub->raise();
    m_mdiArea->setActiveSubWindow(sub);
}

namespace
{
// A maximised child keeps its own title bar and buttons inside the area.
// Otherwise Qt moves them into the menu bar and rewrites the main window's
// title as "title - [child]", which would fight the program's own title.
class CSubWindowStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Workspace_FillSpaceOnMaximize)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void CMDIFrameWnd::AddChild(CMDIChildWnd* child)
{
    if (!m_subWindowStyle)
    {
        m_subWindowStyle = new CSubWindowStyle;
        m_subWindowStyle->setParent(this);
    }
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(child);
    sub->setStyle(m_subWindowStyle);
    // The window menu of each child would claim Ctrl+F4 (and Ctrl+W) for
    // itself, and keys claimed twice do nothing: the main window's keys
    // (AddWindowKeys) close the active child.
    if (QMenu* system = sub->systemMenu())
    {
        for (QAction* action : system->actions())
            action->setShortcuts({});
    }
    connect(sub, &QMdiSubWindow::windowStateChanged, this,
            [this, sub](Qt::WindowStates before, Qt::WindowStates now) { OnChildStateChanged(sub, before, now); });
    sub->setAttribute(Qt::WA_DeleteOnClose);
    child->setAttribute(Qt::WA_DeleteOnClose);
    // When the last child goes the area names no active one, so the frame's
    // menu has to be put back here; while another is left, the area
    // activates it and says so.
    connect(sub, &QObject::destroyed, this, [this](QObject* gone) {
        const QList<QMdiSubWindow*> subs = m_mdiArea->subWindowList();
        if (std::all_of(subs.begin(), subs.end(), [gone](const QMdiSubWindow* each) { return each == gone; }))
            OnUpdateFrameMenu(nullptr);
    });
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetChildren() const
{
    std::vector<CMDIChildWnd*> children;
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
    {
        if (auto* child = dynamic_cast<CMDIChildWnd*>(sub->widget()))
            children.push_back(child);
    }
    return children;
}

bool CMDIFrameWnd::OnCmdMsg(UINT id, CommandRequest request, CCmdUI* ui)
{
    if (CMDIChildWnd* child = MDIGetActive())
    {
        if (child->OnCmdMsg(id, request, ui))
            return true;
    }
    if (DispatchOwnCommand(id, request, ui))
        return true;
    CCmdTarget* application = ApplicationTarget();
    return application && application->OnCmdMsg(id, request, ui);
}

std::vector<CDocument*> CMDIFrameWnd::GetChildDocuments() const
{
    std::vector<CDocument*> documents;
    for (CMDIChildWnd* child : GetChildren())
    {
        for (CView* view : child->findChildren<CView*>())
        {
            CDocument* document = view->GetDocument();
            if (document && std::find(documents.begin(), documents.end(), document) == documents.end())
                documents.push_back(document);
        }
    }
    return documents;
}

bool CMDIFrameWnd::CloseAllChildren()
{
    // One question per document, all of them before anything closes: closing
    // window by window would have lost the documents answered before a
    // Cancel.
    for (CDocument* document : GetChildDocuments())
    {
        if (!document->SaveModified()) // brings its window forward to ask
            return false;
    }
    // Closing a document closes its windows, which then have no document
    // left to ask about. The list is read again after each close: a document
    // may take others along.
    const size_t count = GetChildDocuments().size();
    for (size_t i = 0; i < count; ++i)
    {
        const std::vector<CDocument*> left = GetChildDocuments();
        if (left.empty())
            break;
        left.front()->OnCloseDocument();
    }
    m_mdiArea->closeAllSubWindows();
    return m_mdiArea->subWindowList().isEmpty();
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event)
{
    if (!CloseAllChildren())
    {
        event->ignore();
        return;
    }
    event->accept();
}

CMDIChildWnd::CMDIChildWnd(QWidget* parent) : CFrameWnd(parent)
{
    setWindowFlags(Qt::Widget);
}

CMDIChildWnd::~CMDIChildWnd()
{
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->ForgetChild(this);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return dynamic_cast<CMDIFrameWnd*>(GetParentFrame());
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->MDIActivate(this);
}

void CMDIChildWnd::FocusInside()
{
    CView* view = GetActiveView();
    QWidget* target = view ? static_cast<QWidget*>(view) : this;
    target->setFocus(Qt::OtherFocusReason);
}

void CMDIChildWnd::OnMDIActivate(bool, CMDIChildWnd*, CMDIChildWnd*)
{
}

void CMDIChildWnd::MDIDestroy()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}
