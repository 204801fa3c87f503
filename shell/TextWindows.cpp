/*
 * Builds the frames of the three text kinds (transfer log, link report and text editor) and hooks
 * link colouring onto their editor views. RegisterTextWindows gives each kind's document template
 * a factory that calls MakeTextWindow. That function makes the frame, puts an HTML edit view in
 * it, joins the view to the document and adds the frame to the main window. The colouring pair
 * attaches or removes a link colorizer on each HTML edit view of a document; the remove side acts
 * only where the colorizer belongs to the given engine.
 */
#include "shell/TextWindows.h"

#include "editor/ui/HTMLEditView.h"
#include "editor/ui/LinkColorizer.h"
#include "foundation/properties/PropertySet.h"
#include "platform/ui/Document.h"
#include "shell/MainFrame.h"
#include "shell/TanglewardenDocManager.h"
#include "shell/TanglewardenFrame.h"
#include "shell/TanglewardenTemplate.h"

#include <memory>

namespace
{
// The document names its window by setting the frame's caption
// (CDocument::SetTitle); the frame takes that text as its title, which
// composes the prefixed caption and the tab. The composed caption changes
// the caption again and is recognised, so this does not run in circles.
void FollowDocumentTitle(CMainFrame& main, CTanglewardenFrame& frame)
{
    QObject::connect(&frame, &QWidget::windowTitleChanged, &frame, [&main, &frame](const QString& caption) {
        const std::string text = caption.toStdString();
        // The frame's own composed caption comes back through this signal; matching it against the
        // composition of the current title ends the loop.
        if (text == ComposeChildCaption(frame.GetFrameTitle(), &frame))
            return;
        // The second argument is 1 only when this frame is the active MDI child.
        frame.SetFrameTitle(text, main.MDIGetActive() == &frame ? 1 : 0);
    });
}

bool IsTextKind(int kind)
{
    return kind == kKindTransferLog || kind == kKindLinkReport || kind == kKindTextEditor;
}
} // namespace

CFrameWnd* MakeTextWindow(CMainFrame* main, CDocument& document, int kind, CPropertySet& settings)
{
    // A missing main window, or a kind outside the three, gives no frame.
    if (!main || !IsTextKind(kind))
        return nullptr;
    CTanglewardenFrame* frame = CTanglewardenFrame::MakeForKind(kind, &settings);
    if (!frame)
        return nullptr;
    auto* view = new CHTMLEditView(frame);
    view->SetSettings(&settings);
    frame->setCentralWidget(view);
    document.AddView(view);
    frame->SetActiveView(view, false);
    // Only the text editor's view takes over saving its document; the log and the report views do
    // not.
    if (kind == kKindTextEditor)
        view->TakeDocumentSaves();
    // Undo, Find, Save and the others reach the view from the keyboard.
    frame->InstallWindowKeys(GetKindResourceId(kind));
    main->AddChild(frame);
    frame->OnCreate();
    FollowDocumentTitle(*main, *frame);
    return frame;
}

void RegisterTextWindows(CTanglewardenDocManager& manager, std::function<CMainFrame*()> mainFrame,
                         CPropertySet& settings, CLogRegistry& logs)
{
    manager.SetLogRegistry(&logs);
    for (int kind : {kKindTransferLog, kKindLinkReport, kKindTextEditor})
    {
        if (CTanglewardenTemplate* docTemplate = manager.FindTemplateOfKind(kind))
        {
            // The factory copies the getter and the kind but holds settings by reference, so
            // settings must outlive the templates. A null getter makes MakeTextWindow return null.
            docTemplate->SetFrameFactory([mainFrame, &settings, kind](CDocument& document) {
                return MakeTextWindow(mainFrame ? mainFrame() : nullptr, document, kind, settings);
            });
        }
    }
}

void ColorEditorLinksByEngine(CDocument& document, const CLinkChecker* engine, int linkContext)
{
    for (CView* view : document.GetViews())
    {
        if (auto* edit = dynamic_cast<CHTMLEditView*>(view))
            edit->AttachLinkColorizer(engine, linkContext);
    }
}

void StopColoringEditorLinksByEngine(CDocument& document, const CLinkChecker* engine)
{
    for (CView* view : document.GetViews())
    {
        auto* edit = dynamic_cast<CHTMLEditView*>(view);
        // Only a view whose colorizer is a CLinkColorizer for this engine loses it; other views,
        // and views of other classes, keep theirs.
        const auto* colorizer = edit ? dynamic_cast<const CLinkColorizer*>(edit->GetColorizer()) : nullptr;
        if (colorizer && colorizer->GetEngine() == engine)
            edit->AttachLinkColorizer(nullptr, 0);
    }
}
