/*
 * Builds the transfer queue window. The frame's constructor adds a fixed top toolbar whose buttons
 * take their text from the queue menu. RegisterTransferQueueWindow gives the queue's document
 * template a factory that makes the frame around a CTransferQueueView. That view opens a job's log
 * through the document manager's OpenLogDocument with the log registry.
 */
#include "shell/TransferQueueFrame.h"

#include "foundation/properties/PropertySet.h"
#include "foundation/stores/Settings.h"
#include "platform/ui/Document.h"
#include "res/Resources.h"
#include "shell/MainFrame.h"
#include "shell/TanglewardenApp.h"
#include "shell/TanglewardenDocManager.h"
#include "shell/TanglewardenTemplate.h"
#include "shell/ToolbarResources.h"
#include "shell/TransferQueueView.h"
#include "transfer/base/LogRegistry.h"

#include <QAction>
#include <QToolBar>

CTransferQueueFrame::CTransferQueueFrame(int classIndex, int placementId, unsigned titleId, CPropertySet* settings,
                                         QWidget* parent)
    : CTanglewardenFrame(classIndex, placementId, titleId, settings, parent)
{
    const ToolbarDesc* desc = FindToolbar(IDR_QUEUE_TOOLBAR);
    // Without the toolbar description the constructor returns early, so the frame has no toolbar
    // and the window keys below are not installed either.
    if (!desc)
        return;
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName("QueueToolBar");
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    Commands().BuildToolBar(m_toolBar, *desc, LoadToolbarIcons(*desc));
    const MenuDesc* menu = FindMenu(IDR_QUEUE);
    for (UINT id : desc->m_buttons)
    {
        // A zero id is a separator, which has no action.
        if (id == 0)
            continue;
        QAction* action = Commands().Action(id);
        // The text, tool tip and status tip all take the menu's label; with no queue menu, or no
        // row for the id, they are set empty.
        const QString text = menu ? MenuLabelOf(*menu, id) : QString();
        action->setText(text);
        action->setToolTip(text);
        action->setStatusTip(text);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // F5 (refresh) works wherever the focus is in the window.
    InstallWindowKeys(IDR_QUEUE);
}

void RegisterTransferQueueWindow(CTanglewardenApp& app, ITransferManager& manager)
{
    CTanglewardenTemplate* docTemplate = app.GetDocManager()->FindTemplateOfKind(kKindTransferQueue);
    // Without a template for the queue kind, no factory is set.
    if (!docTemplate)
        return;
    // The factory holds app and manager by reference, so both must outlive every use of the
    // template.
    docTemplate->SetFrameFactory([&app, &manager](CDocument& document) -> CFrameWnd* {
        CMainFrame* main = app.GetMainWindow();
        // Without a main window the factory makes no frame and returns null.
        if (!main)
            return nullptr;
        CTanglewardenFrame* frame = CTanglewardenFrame::MakeForKind(kKindTransferQueue, &GetSettings());
        CTanglewardenDocManager* documents = app.GetDocManager();
        auto* view = new CTransferQueueView(
            manager, GetSettings(), GetLogManager(),
            [documents](int logId) { (void)documents->OpenLogDocument(logId, GetLogManager()); },
            &app.GetSmallImages(), frame);
        frame->setCentralWidget(view);
        document.AddView(view);
        frame->SetActiveView(view, false);
        main->AddChild(frame);
        // OnCreate runs only after the frame is a child of the main window, the same order
        // MakeTextWindow keeps.
        frame->OnCreate();
        return frame;
    });
}
