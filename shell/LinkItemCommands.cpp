/*
 * Helpers the link views share. MessagesForUser turns engine log text into message-box lines.
 * AskLinkFindText and FindLinkItem run the Find prompt and a search that wraps around once.
 * EditableFile and EditLinkUnavailableReason decide whether the editor can open a link and which
 * file it gets. SaveLinksWithPrompt asks for a target and reports the engine's log.
 * TrackLinkItemMenu pops up the Link submenu of the task menu. The search text persists in the
 * settings, so Find Next reuses it across views.
 */
#include "shell/LinkItemCommands.h"

#include "checker/LinkChecker.h"
#include "checker/LinkNames.h"
#include "foundation/files/PathUtils.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "platform/core/RefPtr.h"
#include "platform/core/Text.h"
#include "platform/ui/CommandActions.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/View.h"
#include "platform/ui/WidgetWindow.h"
#include "foundation/desktop/FileBrowsing.h"
#include "res/Resources.h"
#include "transfer/base/TransferLog.h"
#include "widgets/TextPromptDlg.h"
#include "widgets/WindowHelpers.h"

#include <QMenu>
#include <QMenuBar>

namespace
{
// A log's lines as the user reads them in a message box: without the kind
// each line starts with in the log ("E:<tab>"), one a line.
std::string MessagesForUser(std::string_view log)
{
    std::string text;
    while (!log.empty())
    {
        // Lines are split on CRLF; for example, "E:\tbad\r\n\r\nW:\tslow" gives "bad\nslow", with
        // the empty line dropped.
        const size_t end = log.find("\r\n");
        std::string_view line = log.substr(0, end);
        // On the last line find gives npos, so the whole rest is consumed and the loop ends.
        log.remove_prefix(end == std::string_view::npos ? log.size() : end + 2);
        // Only a one-character kind followed by a colon and a tab is stripped; other lines stay
        // whole.
        if (line.size() >= 3 && line[1] == ':' && line[2] == '\t')
            line.remove_prefix(3);
        if (line.empty())
            continue;
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}
} // namespace

std::string AskLinkFindText(QWidget* parent, IPropertySet& settings, UINT caption, bool again)
{
    std::string text;
    (void)settings.GetString(SETTING_LAST_SEARCH_TEXT, text);
    // Find Next with a stored text skips the prompt; with none stored it asks just as Find does.
    if (again && !text.empty())
        return text;
    CTextPromptDlg dialog(parent);
    dialog.m_caption = LoadResourceString(caption);
    dialog.m_label = LoadResourceString(IDS_FIND_WHAT);
    dialog.m_text = text;
    // Cancel returns empty and leaves the stored text untouched.
    if (dialog.DoModal() != IDOK)
        return {};
    // Stored even when empty, so OK on an empty field clears the last search.
    settings.SetString(SETTING_LAST_SEARCH_TEXT, dialog.m_text.c_str());
    return dialog.m_text;
}

int FindLinkItem(IFindItemList& items, const std::string& text)
{
    if (text.empty())
        return -1;
    // Only a search that began after a selection can have missed items above it, so only then is a
    // second pass worth making.
    const bool fromSelection = items.GetSelectedItem() != kNoViewItem;
    int found = FindItemText(items, text, false, false);
    if (found < 0 && fromSelection)
    {
        // Round again from the top.
        items.DeselectItem(items.GetSelectedItem());
        found = FindItemText(items, text, false, false);
    }
    if (found < 0)
        AfxMessageBox(Format(LoadResourceString(IDS_STRING_NOT_FOUND), text.c_str()), MB_OK | MB_ICONINFORMATION);
    return found;
}

namespace
{
// The link's own file, or the copy's file of a page a copy task downloaded.
std::string EditableFile(const CLinkInfo& info, bool copyTask)
{
    // Local links are edited in place, whatever the task.
    if (IsLocalPath(info.m_url))
        return info.m_url.str();
    // A remote page has an editable file only once a copy task has downloaded it.
    if (copyTask && info.m_state == kStateDownloaded)
        return info.m_localCopy.str();
    return {};
}
} // namespace

std::string EditableLinkPath(const CLinkInfo& info, bool copyTask)
{
    // Goes through the reason check, so the path, CanEditLink and the prompt text agree.
    return EditLinkUnavailableReason(info, copyTask).empty() ? EditableFile(info, copyTask) : std::string();
}

bool CanEditLink(const CLinkInfo& info, bool copyTask)
{
    return EditLinkUnavailableReason(info, copyTask).empty();
}

std::string EditLinkUnavailableReason(const CLinkInfo& info, bool copyTask)
{
    // The file check comes first, so a remote HTML page without a copy reports the download reason
    // rather than its type.
    if (EditableFile(info, copyTask).empty())
        return "no local copy of this page: download it first";
    // Only URL lists, text and HTML pass; every other type is refused, even when its file is
    // local.
    if (info.m_linkType != kTypeUrlList && info.m_linkType != kTypeText && info.m_linkType != kTypeHtml)
        return "only HTML pages, text files and URL lists open in the editor";
    return {};
}

bool SaveLinksWithPrompt(QWidget* parent, CLinkChecker& engine, const std::vector<int>& ids, bool folder,
                         const std::string& proposed)
{
    // With no links there is no dialog, and the result is false as though cancelled.
    if (ids.empty())
        return false;
    const std::string target = BrowseForFile(folder, proposed, true, CWidgetWindow::HandleOf(parent),
                                             LoadResourceString(IDS_SELECT_FOLDER), std::string());
    if (target.empty())
        return false;
    CRefPtr<CTransferLog> messages = CRefPtr<CTransferLog>::Adopt(new CTransferLog());
    (void)engine.SaveLinksAs(ids.data(), static_cast<int>(ids.size()), target, messages.Get());
    std::string text;
    messages->GetText(text);
    text = MessagesForUser(text);
    if (!text.empty())
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return true;
}

void TrackLinkItemMenu(CView& view, UINT defaultCommand, const QPoint& globalPosition)
{
    const MenuDesc* menu = FindMenu(IDR_TASK);
    CFrameWnd* frame = view.GetParentFrame();
    if (!menu || !frame)
        return;
    // The "Link" menu of the task window's menu bar, built on the frame's
    // commands so that they take the route through the active view.
    QMenuBar bar;
    // The bar is a local; the menu taken from it is used only while exec below runs.
    frame->Commands().BuildMenuBar(&bar, menu->m_items);
    // Found by its visible text, so the resource's menu title must match "&Link".
    QMenu* links = FindMenuItemByText(&bar, "&Link");
    if (!links)
        return;
    for (QAction* action : links->actions())
    {
        // Marks the item of the default command as the menu's default action.
        if (CCommandActions::CommandId(action) == defaultCommand)
            links->setDefaultAction(action);
    }
    // Enabling and check marks come from the frame's update handlers before the menu shows.
    frame->Commands().UpdateActions(links->actions());
    const QPoint at = globalPosition.isNull() ? view.mapToGlobal(QPoint(5, 5)) : globalPosition;
    // exec blocks until the user picks an item or dismisses the menu; a picked item runs through
    // the frame's command actions.
    links->exec(at);
}
