#include "shell/TanglewardenFrame.h"

#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "platform/ui/CommandActions.h"
#include "res/Resources.h"
#include "shell/LinkTreeFrame.h"
#include "shell/MainFrame.h"
#include "shell/TanglewardenDocManager.h"
#include "shell/TransferQueueFrame.h"
#include "widgets/WindowPlacement.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>
#include <array>

namespace
{
int g_totalFrames = 0;
std::array<int, CTanglewardenFrame::kClassCount + 1> g_frameCounts{};

// One row per frame class, in the order of the template kinds.
constexpr CFrameClass kFrameClasses[] = {
    {kKindTransferQueue, 1, SETTING_LAYOUT_TRANSFER_QUEUE, 106},
    {kKindTransferLog, 2, SETTING_LAYOUT_TRANSFER_LOG, 201},
    {kKindLinkReport, 3, SETTING_LAYOUT_REPORT, 207},
    {kKindTask, 4, SETTING_LAYOUT_LINK_TREE, 0},
    {kKindTextEditor, 5, SETTING_LAYOUT_EDIT, 250},
};

// The room an MDI area gives its windows. While the main window has not been
// shown its layout has not run and the area still has a widget's first,
// tiny size: the layout is run for it, so a window placed then is not made
// a title strip of that size.
QSize RoomOf(QMdiArea* area)
{
    if (!area)
        return {};
    QWidget* window = area->window();
    if (!window->isVisible() && window->layout())
        window->layout()->activate();
    return area->viewport()->size();
}

QMdiArea* AreaOf(QWidget* sub)
{
    for (QWidget* up = sub ? sub->parentWidget() : nullptr; up; up = up->parentWidget())
    {
        if (auto* area = qobject_cast<QMdiArea*>(up))
            return area;
    }
    return nullptr;
}
} // namespace

QRect DefaultChildRect(QSize room, int step, int others)
{
    step = std::max(1, step);
    const QSize size = (room - QSize(kDefaultCascadeSteps * step, kDefaultCascadeSteps * step))
                           .expandedTo(room * 2 / 3);
    const int fits = std::max(1, std::min(room.width() - size.width(), room.height() - size.height()) / step + 1);
    const int offset = (std::max(0, others) % fits) * step;
    return QRect(QPoint(offset, offset), size);
}

CTanglewardenFrame::CTanglewardenFrame(int classIndex, int placementId, unsigned titleId, CPropertySet* settings,
                                       QWidget* parent)
    : CMDIChildWnd(parent), m_classIndex(classIndex), m_placementId(placementId),
      m_title(titleId ? LoadResourceString(titleId) : ""), m_settings(settings)
{
    if (m_classIndex > 0 && m_classIndex <= kClassCount)
    {
        ++g_totalFrames;
        ++g_frameCounts[size_t(m_classIndex)];
    }
    OnCommand(ID_WINDOW_CLOSE_LOGS, [this] { CloseAllOfClass(kKindTransferLog); });
    OnUpdateCommand(ID_WINDOW_CLOSE_LOGS, [](CCmdUI& ui) { ui.Enable(GetOpenFrameCount(2) > 0); });
    OnCommand(ID_WINDOW_CLOSE_REPORTS, [this] { CloseAllOfClass(kKindLinkReport); });
    OnUpdateCommand(ID_WINDOW_CLOSE_REPORTS, [](CCmdUI& ui) { ui.Enable(GetOpenFrameCount(3) > 0); });
}

CTanglewardenFrame::CTanglewardenFrame(const CFrameClass& frameClass, CPropertySet* settings, QWidget* parent)
    : CTanglewardenFrame(frameClass.m_classIndex, frameClass.m_placementId, frameClass.m_titleId, settings, parent)
{
}

CTanglewardenFrame::~CTanglewardenFrame()
{
    if (auto* main = dynamic_cast<CMainFrame*>(GetMDIFrame()))
        main->RemoveChildTab(this);
    if (m_classIndex > 0 && m_classIndex <= kClassCount)
    {
        --g_totalFrames;
        --g_frameCounts[size_t(m_classIndex)];
    }
}

const CFrameClass* CTanglewardenFrame::FindFrameClass(int kind)
{
    for (const CFrameClass& row : kFrameClasses)
    {
        if (row.m_kind == kind)
            return &row;
    }
    return nullptr;
}

CTanglewardenFrame* CTanglewardenFrame::MakeForKind(int kind, CPropertySet* settings,
                                                    const CLinkTreeViewServices* taskServices)
{
    const CFrameClass* row = FindFrameClass(kind);
    if (!row)
        return nullptr;
    if (kind == kKindTransferQueue)
        return new CTransferQueueFrame(row->m_classIndex, row->m_placementId, row->m_titleId, settings);
    if (kind == kKindTask && taskServices)
        return new CLinkTreeFrame(settings, *taskServices);
    return new CTanglewardenFrame(*row, settings);
}

void CTanglewardenFrame::InstallWindowKeys(unsigned tableId)
{
    const AcceleratorTableDesc* keys = FindAcceleratorTable(tableId);
    if (!keys)
        return;
    Commands().InstallAccelerators(keys->m_keys);
    for (const AcceleratorDesc& key : keys->m_keys)
        Commands().Action(key.m_id)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Commands().StartIdleUpdates();
}

int CTanglewardenFrame::GetOpenFrameCount(int classIndex)
{
    return classIndex > 0 && classIndex <= kClassCount ? g_frameCounts[size_t(classIndex)] : 0;
}

int CTanglewardenFrame::GetTotalFrameCount()
{
    return g_totalFrames;
}

void CTanglewardenFrame::CloseAllOfClass(int kind)
{
    if (auto* main = dynamic_cast<CMainFrame*>(GetMDIFrame()))
        main->CloseAllOfKind(kind);
}

void CTanglewardenFrame::SetFrameTitle(const std::string& text, intptr_t data)
{
    m_title = text;
    ShowTitle(data);
}

std::string CTanglewardenFrame::GetTabTitle() const
{
    return m_status.empty() ? m_title : m_status + " " + m_title;
}

void CTanglewardenFrame::SetFrameStatus(const std::string& status)
{
    if (status == m_status)
        return;
    // The caption keeps what its document says, with the state before it.
    QString caption = windowTitle();
    const QString old = QString::fromStdString(m_status + " ");
    if (!m_status.empty() && caption.startsWith(old))
        caption = caption.mid(old.size());
    m_status = status;
    if (!m_title.empty())
        ShowTitle(0);
    else
        setWindowTitle(m_status.empty() ? caption : QString::fromStdString(m_status + " ") + caption);
}

void CTanglewardenFrame::changeEvent(QEvent* event)
{
    CMDIChildWnd::changeEvent(event);
    // A caption set from elsewhere (the document's title) gets the state too.
    if (event->type() == QEvent::WindowTitleChange && !m_status.empty())
    {
        const QString prefix = QString::fromStdString(m_status + " ");
        if (!windowTitle().startsWith(prefix))
            setWindowTitle(prefix + windowTitle());
    }
}

void CTanglewardenFrame::ShowTitle(intptr_t data)
{
    if (auto* main = dynamic_cast<CMainFrame*>(GetMDIFrame()))
        main->SetChildTitle(GetTabTitle(), this, data);
}

void CTanglewardenFrame::SetMessageText(const std::string& text, const std::string& openPath)
{
    m_message = text;
    m_messagePath = openPath;
    if (auto* main = dynamic_cast<CMainFrame*>(GetMDIFrame()))
        main->RefreshMessagePane();
}

QWidget* CTanglewardenFrame::SubWindow()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    return sub ? static_cast<QWidget*>(sub) : this;
}

void CTanglewardenFrame::PreCreateWindow(CCreateStruct& cs)
{
    if (!m_placementId || !m_settings)
        return;
    // The rectangle is kept in the coordinates of the MDI area.
    const QSize room = RoomOf(AreaOf(SubWindow()));
    const std::string stored = CheckedPlacement(m_settings->GetStringValue(m_placementId), room.width(), room.height());
    if (stored.empty())
        return;
    PlacementToCreateStruct(stored, cs, room.width(), room.height());
}

void CTanglewardenFrame::OnCreate()
{
    QWidget* sub = SubWindow();
    CCreateStruct cs;
    PreCreateWindow(cs);
    // Only the rectangle is taken: whether the frame opens maximised is
    // ActivateFrame's rule.
    if (cs.cx > 0 && cs.cy > 0)
    {
        sub->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    }
    else if (m_placementId && m_settings)
    {
        // Nothing stored yet: a usable size, not the widget's minimum.
        if (QMdiArea* area = AreaOf(sub))
        {
            const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
            sub->setGeometry(DefaultChildRect(RoomOf(area), step, int(area->subWindowList().size()) - 1));
        }
    }
    m_normalGeometry = sub->geometry();
    sub->installEventFilter(this);
    if (!m_title.empty())
        ShowTitle(0);
    ActivateFrame(kShowNormal);
}

bool CTanglewardenFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
    {
        const auto* sub = static_cast<const QWidget*>(watched);
        if (!sub->isMaximized() && !sub->isMinimized())
            m_normalGeometry = sub->geometry();
    }
    return CMDIChildWnd::eventFilter(watched, event);
}

void CTanglewardenFrame::ActivateFrame(int showCommand)
{
    QWidget* sub = SubWindow();
    QMdiArea* area = AreaOf(sub);
    const QSize room = RoomOf(area);
    // Only a usable placement says anything, its state included.
    const bool storedMaximised =
        m_placementId && m_settings && g_totalFrames == 1 &&
        IsPlacementMaximized(CheckedPlacement(m_settings->GetStringValue(m_placementId), room.width(), room.height())) > 0;
    // A new window joins maximised ones maximised: maximised is one state
    // of all the area's windows, which must not be undone here.
    bool joinsMaximised = sub->isMaximized();
    if (area)
    {
        for (const QMdiSubWindow* other : area->subWindowList())
            joinsMaximised = joinsMaximised || other->isMaximized();
    }
    if (storedMaximised || joinsMaximised || showCommand == kShowMaximized)
        sub->showMaximized();
    else if (showCommand == kShowMinimized)
        sub->showMinimized();
    else if (showCommand == kShowNormal)
        sub->showNormal(); // the MDI area would otherwise copy a maximised sibling
    else if (showCommand != kShowHidden)
        sub->show();
}

void CTanglewardenFrame::SavePlacement()
{
    if (m_placementSaved || !m_placementId || !m_settings)
        return;
    QWidget* sub = SubWindow();
    QMdiArea* area = AreaOf(sub);
    if (!area)
        return;
    m_placementSaved = true;
    const QRect normal = sub->isMaximized() || sub->isMinimized() ? m_normalGeometry : sub->geometry();
    const QSize room = RoomOf(area);
    const int state = sub->isMaximized() ? 1 : 0;
    // A collapsed window is not passed on: the next one opens at the default.
    const std::string text = FormatPlacement(normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1,
                                             room.width(), room.height(), state);
    m_settings->SetString(m_placementId, CheckedPlacement(text, room.width(), room.height()).c_str());
}

void CTanglewardenFrame::closeEvent(QCloseEvent* event)
{
    CMDIChildWnd::closeEvent(event);
    if (event->isAccepted())
        SavePlacement();
}

void CTanglewardenFrame::OnMDIActivate(bool activate, CMDIChildWnd* activated, CMDIChildWnd* deactivated)
{
    CMDIChildWnd::OnMDIActivate(activate, activated, deactivated);
    // Activation makes the frame's tab the current one.
    if (m_title.empty())
        return;
    ShowTitle(activate ? 1 : 0);
}
