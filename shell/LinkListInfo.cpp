// The info pane of the link list: the link view frame's editor view shows
// one page about the link chosen by the list (the one selected row, else the
// tree's selected page; several rows give a note instead). The page is the
// list's info mode.

#include "shell/LinkListView.h"

#include "checker/FormData.h"
#include "checker/LinkNames.h"
#include "editor/SyntaxColorizer.h"
#include "editor/ui/HTMLEditView.h"
#include "foundation/files/PathUtils.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "platform/core/RefPtr.h"
#include "platform/core/Text.h"
#include "platform/ui/FrameWnd.h"
#include "shell/LinkTreeFrame.h"
#include "shell/LinkTreeView.h"
#include "shell/LinkViewFrame.h"
#include "transfer/base/LogRegistry.h"
#include "transfer/base/TransferLog.h"

namespace
{
// Colouriser modes of the pane's texts.
constexpr int kColorNone = -2;
constexpr int kColorDetect = -1;
constexpr int kColorHtml = 1;
constexpr int kColorSource = 3;
constexpr int kColorLog = 4;
constexpr int kColorHeaders = 6;

// The tab size the log is laid out for.
constexpr int kLogTabSize = 6;

// What LoadHtmlFile writes for the three HTML pages: every node, the tags,
// the text alone.
int HtmlPageNodes(int mode)
{
    // kInfoHtmlElements gives -1, kInfoHtmlTags 124 and any other mode 2; the value goes to
    // LoadHtmlFile as its node selection.
    return mode == CLinkListView::kInfoHtmlElements ? -1 : mode == CLinkListView::kInfoHtmlTags ? 124 : 2;
}

void ShowPaneText(CHTMLEditView& view, const std::string& text, int colorMode)
{
    // kColorNone removes the colouriser (null) and turns colouring off; any other mode gets a
    // fresh colouriser of that mode.
    view.SetColorizer(colorMode == kColorNone ? nullptr : new CSyntaxColorizer(colorMode), colorMode != kColorNone,
                      false);
    // ShowError is the route by which a plain message text fills the pane.
    view.ShowError(text);
}

bool IsSourceFile(const std::string& url)
{
    // Only a dot after the last slash or backslash starts an extension: "dir.v2/readme" has none,
    // while "a/b.CPP" gives ".cpp" and counts as source.
    const size_t dot = url.find_last_of("./\\");
    if (dot == std::string::npos || url[dot] != '.')
        return false;
    const std::string extension = MakeLower(url.substr(dot));
    return extension == ".h" || extension == ".hpp" || extension == ".c" || extension == ".cpp";
}
} // namespace

void CLinkListView::SetLinkViewFrame(CLinkViewFrame* frame)
{
    // Switching frames first unhooks the old one, so it no longer points at this list or sends
    // forms here.
    if (m_linkViewFrame != frame)
        DetachLinkViewFrame();
    m_linkViewFrame = frame;
    if (!frame)
        return;
    frame->SetListPane(this);
    if (CHTMLEditView* view = frame->GetEditView())
        view->SetFormTarget([this](const CFormData& form) { SubmitForm(form); });
}

void CLinkListView::DetachLinkViewFrame()
{
    if (!m_linkViewFrame)
        return;
    m_linkViewFrame->SetListPane(nullptr);
    if (CHTMLEditView* view = m_linkViewFrame->GetEditView())
        view->SetFormTarget({});
    m_linkViewFrame = nullptr;
}

CLinkViewFrame* CLinkListView::GetLinkViewFrame() const
{
    // A frame set explicitly takes precedence; otherwise the nearest task window ancestor supplies
    // its link view frame.
    if (m_linkViewFrame)
        return m_linkViewFrame;
    // In a task window the frame is the fourth pane.
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget())
        if (auto* window = qobject_cast<CLinkTreeFrame*>(parent))
            return window->GetLinkViewFrame();
    return nullptr;
}

int CLinkListView::InfoLinkId() const
{
    // While locked, the pane keeps the link it shows, whatever the selection does.
    if (m_locked && m_shownLinkId != 0)
        return m_shownLinkId;
    const std::vector<int> rows = SelectedRows();
    // With no row selected, the tree's selected page is shown.
    if (rows.empty())
        return m_tree.GetSelectedLinkId();
    // Several rows give the kSeveralLinks marker instead of an id.
    if (rows.size() > 1)
        return kSeveralLinks;
    const CLinkInfo* info = RowInfo(rows.front());
    // 0 when the row has no info, which empties the pane.
    return info ? info->m_linkId : 0;
}

void CLinkListView::ShowSelectionInfo()
{
    ShowLinkInfo(InfoLinkId());
}

void CLinkListView::ShowLinkInfo(int linkId)
{
    CLinkViewFrame* frame = GetLinkViewFrame();
    CHTMLEditView* view = frame ? frame->GetEditView() : nullptr;
    if (!view)
        return;
    // The lock button stays usable while locked, so it can be released, and otherwise whenever a
    // link is chosen.
    frame->EnableLockButton(m_locked || linkId != 0);
    if (linkId == kSeveralLinks)
    {
        // The note is written once; further calls while several rows stay selected leave the pane
        // alone.
        if (m_shownLinkId != kSeveralLinks)
        {
            ShowPaneText(*view, "\tMultiple items selected.", kColorNone);
            frame->SetBarText({});
            frame->ShowingPage();
        }
        m_shownLinkId = kSeveralLinks;
        return;
    }
    const CLinkChecker& engine = m_tree.GetEngine();
    CLinkInfo info;
    info.m_linkId = linkId;
    // Link ids start at 100 and index the engine's links as id - 100, so with 5 links only ids 100
    // to 104 pass; 0 and out-of-range ids empty the pane.
    if (linkId < 100 || linkId - 100 >= engine.GetLinkCount())
    {
        if (m_shownLinkId != 0)
        {
            view->ShowEmpty();
            frame->SetBarText({});
            frame->ShowingPage();
        }
        m_shownLinkId = 0;
        return;
    }
    (void)engine.QueryLinkInfo(info);

    // The mode is adjusted only when the link changes, so a mode the user picks for the same link
    // stays.
    if (linkId != m_shownLinkId)
    {
        // A form is best read as the form; leaving it goes back to content.
        if (info.m_linkType == kTypeForm)
            m_infoMode = kInfoForm;
        else if (m_infoMode == kInfoForm)
            m_infoMode = kInfoContent;
        frame->ShowPageForKind();
    }
    // The log follows its source by itself; every other page is redone only
    // when it would show something else.
    if (linkId == m_shownLinkId && m_infoMode == m_shownMode && info.m_contentStamp == m_shownStamp &&
        m_infoMode != kInfoLog)
        return;
    // The shown state is recorded before ShowPage, so a page that failed is not tried again until
    // the link, mode or stamp changes.
    frame->SetBarText(info.m_url.str());
    m_shownLinkId = linkId;
    m_shownMode = m_infoMode;
    m_shownStamp = info.m_contentStamp;
    if (!ShowPage(*view, info))
        ShowPaneText(*view, "\tNot available.", kColorNone);
    frame->ShowingPage();
}

std::string CLinkListView::FetchedCopy(const CLinkInfo& info)
{
    const bool local = GetLinkProtocol(info.m_url) == kProtocolLocal;
    // A downloaded copy is used first; a local link without one is read from its own path.
    const std::string copy = !info.m_localCopy.empty() ? info.m_localCopy.str() : local ? info.m_url.str() : std::string();
    // A broken link has nothing to show even when a copy is named; a remote link counts only once
    // it is downloaded.
    const bool fetched = info.m_state != kStateBroken && (local || info.m_state == kStateDownloaded);
    return fetched ? copy : std::string();
}

bool CLinkListView::ShowPage(CHTMLEditView& view, const CLinkInfo& info)
{
    const bool local = GetLinkProtocol(info.m_url) == kProtocolLocal;
    const std::string copy = FetchedCopy(info);
    const bool fetched = !copy.empty();
    const int tabSize = GetIntOr(m_settings, SETTING_MISC_DEFAULT_TAB_SIZE, 4);
    // The log page sets its own tab size and hides line numbers, so this common layout is skipped
    // for it.
    if (m_infoMode != kInfoLog)
    {
        view.SetTabSize(tabSize, false);
        view.ShowLineNumbers(true, false);
    }

    switch (m_infoMode)
    {
    case kInfoContent:
        // A form shows the HTML source of its form data and needs no fetched copy.
        if (info.m_linkType == kTypeForm)
        {
            if (!info.m_form)
                return false;
            ShowPaneText(view, info.m_form.Get()->GetSource(), kColorHtml);
            return true;
        }
        if (!fetched)
            return false;
        switch (info.m_linkType)
        {
        case kTypeText:
        case kTypeFtpList:
        case kTypeHttpRedirect:
        case kTypeUrlList: {
            // Plain-text kinds load as text; a text link with a C or C++ extension gets
            // kColorSource, and the rest get kColorDetect.
            if (!view.LoadLocalFile(copy, true))
                return false;
            const bool source = info.m_linkType == kTypeText && IsSourceFile(info.m_url.str());
            view.SetColorizer(new CSyntaxColorizer(source ? kColorSource : kColorDetect), true, true);
            return true;
        }
        case kTypeHtml: return view.LoadPageFile(copy, true, &m_tree.GetEngine(), info.m_linkId, false);
        case kTypeImage: return view.SetImage(copy);
        default: return false;
        }
    case kInfoLog: {
        int logId = 0;
        CLogRegistry* logs = m_tree.GetServices().m_logs;
        // Local links give Not available here, as do a missing registry or a log id of 0 or less.
        if (local || !logs || !m_tree.GetEngine().GetLinkLogId(info.m_linkId, logId) || logId <= 0)
            return false;
        CRefPtr<ITransferLog> log = CRefPtr<ITransferLog>::Adopt(logs->GetLog(logId));
        if (!log)
            return false;
        // When this log is already shown in source mode it is kept as it is, since the view
        // follows the log.
        if (view.GetMode() == CHTMLEditView::kModeSource && view.GetAttached() == log.Get())
            return true;
        view.SetTabSize(kLogTabSize, false);
        view.ShowLineNumbers(false, false);
        view.ShowText(log.Get());
        view.SetColorizer(new CSyntaxColorizer(kColorLog), true, true);
        return true;
    }
    case kInfoForm:
        // Form mode needs a form link with its form data; the first field then gets the focus.
        if (info.m_linkType != kTypeForm || !info.m_form)
            return false;
        view.ShowFromView(*info.m_form.Get());
        view.FocusFormField(true);
        return true;
    case kInfoHtmlElements:
    case kInfoHtmlTags:
    case kInfoHtmlText:
        // The three HTML pages need a fetched HTML page; HtmlPageNodes picks what LoadHtmlFile
        // writes.
        return info.m_linkType == kTypeHtml && fetched &&
               view.LoadHtmlFile(copy, true, &m_tree.GetEngine(), info.m_linkId, HtmlPageNodes(m_infoMode));
    // Any other mode shows the link's tooltip text, its lines joined by CRLF, with header
    // colouring.
    default:
        ShowPaneText(view, CLinkInfo::FormatTooltip(info, "\r\n"), kColorHeaders);
        return true;
    }
}
