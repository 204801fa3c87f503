/*
 * Backs the proxy settings page. OnInitDialog splits the stored "Proxy/All" string into protocol
 * and URL pairs and rebuilds one list row per pair through AddProxy. It copies each URL's stored
 * password into the page's private store, then re-checks the rows that matched each protocol's
 * enabled proxy. m_urls runs parallel to the list rows, so every row insert or delete is paired
 * with the same change to m_urls. Add, edit, remove and toggle write the protocol's URL and
 * enabled flag into the source set at once, and add, edit and remove also rewrite the list string
 * through SaveList. ApplyBindings copies all of this to the target and pushes the private
 * passwords into the application store.
 */
#include "dialogs/ProxyPage.h"

#include "dialogs/ProxyDlg.h"
#include "foundation/links/UrlParts.h"
#include "foundation/properties/PropertySet.h"
#include "foundation/stores/SettingIds.h"
#include "foundation/text/StringSplit.h"
#include "platform/core/Text.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ModalDriver.h"
#include "res/Resources.h"
#include "widgets/ListColumns.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTreeView>

namespace
{
// Indices into the state image list, passed through INDEXTOSTATEIMAGEMASK. IsRowChecked compares
// only against kChecked, so any other state counts as unchecked.
constexpr UINT kUnchecked = 1;
constexpr UINT kChecked = 2;

// Fields taken from a parsed proxy URL. When parsing fails, these defaults are returned as they
// stand, and the entry still gets a row.
struct ProxyParts
{
    int m_type = 0;
    std::string m_server;
    int m_port = 0;
    std::string m_user;
};

// Keeps only scheme, host, port and user from the URL, so a password in the URL never reaches the
// row. Returns the zero defaults if ParseUrlToParts fails.
ProxyParts ParseProxyUrl(const std::string& url)
{
    CUrlParts parts;
    std::string path;
    ProxyParts result;
    if (!ParseUrlToParts(url.c_str(), parts, path, true))
        return result;
    result.m_type = parts.m_scheme;
    result.m_server = parts.m_host;
    result.m_port = parts.m_port;
    result.m_user = parts.m_user;
    return result;
}
} // namespace

// Only the skip-list controls are bound to settings here. The proxy list is kept by hand in the
// methods below. The button handlers are wired before the dialog exists and reach the list only
// through m_list, which each of them checks.
CProxyPage::CProxyPage(IPropertySet* source, IPropertySet* target, CPasswordStore& passwords,
                       std::string path, std::function<bool()> savePasswords)
    : CSettingsPage(IDD_SETTINGS_PROXY, source, target, std::move(path),
                    LoadResourceString(IDS_PROXY_CAPTION)),
      m_passwords(passwords), m_savePasswords(std::move(savePasswords))
{
    AddBinding(IDC_PROXY_SKIP_ENABLED, SETTING_PROXY_SKIP_LIST_ENABLED, CSettingBinding::kCheck);
    AddBinding(IDC_PROXY_SKIP_LIST, SETTING_PROXY_SKIP_LIST, CSettingBinding::kText);
    AddBinding(IDC_PROXY_SKIP_LOCAL, SETTING_PROXY_SKIP_LOCAL_ENABLED, CSettingBinding::kCheck);
    OnCommand(IDC_PROXY_ADD, [this] { OnAdd(); });
    OnCommand(IDC_PROXY_EDIT, [this] { OnEdit(); });
    OnCommand(IDC_PROXY_REMOVE, [this] { OnRemove(); });
}

CProxyPage::~CProxyPage() = default;

// Maps a scheme to the URL setting and enabled setting that hold its active proxy. Only HTTP,
// HTTPS and FTP have an entry, and any other scheme yields null, so callers must check. The table
// is function-local static, so the returned pointers stay valid.
const CProxyPage::ProtocolSettings* CProxyPage::FindProtocol(int scheme)
{
    static const ProtocolSettings kProtocols[] = {
        {URL_SCHEME_HTTP, SETTING_PROXY_HTTP, SETTING_PROXY_HTTP_ENABLED},
        {URL_SCHEME_HTTPS, SETTING_PROXY_HTTPS, SETTING_PROXY_HTTPS_ENABLED},
        {URL_SCHEME_FTP, SETTING_PROXY_FTP, SETTING_PROXY_FTP_ENABLED},
    };
    for (const ProtocolSettings& protocol : kProtocols)
    {
        if (protocol.m_scheme == scheme)
            return &protocol;
    }
    return nullptr;
}

const CProxyPage::ProtocolSettings* CProxyPage::FindProtocolByName(const std::string& name)
{
    // Only an exact protocol name: a row named otherwise is never active.
    for (int scheme : {URL_SCHEME_HTTP, URL_SCHEME_HTTPS, URL_SCHEME_FTP})
    {
        if (GetProtocolName(scheme) == name)
            return FindProtocol(scheme);
    }
    return nullptr;
}

// Passes empty path and password slots to ComposeUrl. The result is the key under which both
// password stores hold a proxy's password, so rows with the same type, server, port and user share
// one password.
std::string CProxyPage::ComposeProxyUrl(int type, const std::string& server, int port,
                                        const std::string& user)
{
    return ComposeUrl(type, server, "", port, user, "");
}

bool CProxyPage::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    m_list = qobject_cast<CListCtrl*>(GetDlgItem(IDC_PROXY_LIST));
    IPropertySet* source = GetSource();
    if (!m_list || !source)
        return true;
    m_list->ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    m_list->InsertColumn(0, "Protocol", LVCFMT_LEFT, 100);
    m_list->InsertColumn(1, "Proxy", LVCFMT_LEFT, 200);
    // Splits the header 30 % to 70 % between the two columns; eventFilter repeats this on each
    // viewport resize.
    AutoSizeListColumns(m_list->ReportView()->header(), {0.3, 0.7});
    // The strip supplies the images that kUnchecked and kChecked index.
    m_stateImages.AddStrip(LoadBitmapResource(IDB_PROXY_STATES));
    m_list->SetImageList(&m_stateImages, LVSIL_STATE);
    // The filter sees mouse presses on the viewport before the view does, which is how eventFilter
    // catches clicks on the check box.
    m_list->ReportView()->viewport()->installEventFilter(this);
    connect(m_list, &CListCtrl::itemChanged, this, [this] { UpdateButtons(); });

    struct Entry
    {
        std::string m_protocol;
        std::string m_url;
    };
    std::vector<Entry> entries;
    std::vector<std::string> pieces;
    // A string such as "P->u1;Q->u2;" yields the entries (P, u1) and (Q, u2). A piece with no
    // "->", including an empty one, is skipped.
    SplitString(GetStringOf(*source, SETTING_PROXY_ALL), pieces, ';');
    for (const std::string& piece : pieces)
    {
        // Only the first "->" splits, so everything after it belongs to the URL.
        const size_t arrow = piece.find("->");
        if (piece.empty() || arrow == std::string::npos)
            continue;
        entries.push_back({piece.substr(0, arrow), piece.substr(arrow + 2)});
    }

    // The active entry of each protocol: the last whose URL is the
    // protocol's enabled proxy.
    std::map<int, size_t> active;
    // Computed before any row is added, because AddProxy overwrites each protocol's URL setting
    // and enables it. A later index overwrites active[scheme], which makes the last match win. The
    // URL comparison here is exact, unlike the case-insensitive one used between rows.
    for (size_t index = 0; index < entries.size(); ++index)
    {
        for (int scheme : {URL_SCHEME_HTTP, URL_SCHEME_HTTPS, URL_SCHEME_FTP})
        {
            const ProtocolSettings* protocol = FindProtocol(scheme);
            if (GetStringOf(*source, protocol->m_urlSetting) == entries[index].m_url &&
                GetIntOr(*source, protocol->m_enabledSetting, 0) != 0 &&
                FindScheme(entries[index].m_protocol) == scheme)
                active[scheme] = index;
        }
    }

    std::vector<std::string> composed(entries.size());
    for (size_t index = 0; index < entries.size(); ++index)
    {
        const ProxyParts parts = ParseProxyUrl(entries[index].m_url);
        // check is false, yet AddProxy still points the protocol's settings at every added row;
        // the reset after this loop undoes that. The empty password leaves a row with a user
        // holding an empty private password until the stored one, if any, replaces it.
        AddProxy(FindScheme(entries[index].m_protocol), parts.m_type, parts.m_server, parts.m_port,
                 parts.m_user, std::string(), false);
        // Taken straight after the add, because a later duplicate deletes this row and its m_urls
        // slot. The re-composed form, not the stored text, is what the active rows are matched
        // against below.
        composed[index] = m_urls.back();
        std::string password;
        if (m_passwords.Get(m_urls.back(), password))
            m_privatePasswords.Set(m_urls.back(), password);
    }

    // Clears every protocol's URL and enabled flag, so that only the rows re-checked below are
    // active.
    for (int scheme : {URL_SCHEME_HTTP, URL_SCHEME_HTTPS, URL_SCHEME_FTP})
    {
        const ProtocolSettings* protocol = FindProtocol(scheme);
        source->SetString(protocol->m_urlSetting, "");
        source->SetInt(protocol->m_enabledSetting, 0);
    }
    for (const auto& [scheme, index] : active)
    {
        // A later duplicate may have replaced the entry's row.
        const std::string& url = composed[index];
        // Row indices no longer match entry indices, so the row is found again by URL and
        // protocol. SetRowCheck then writes that protocol's settings back from the row.
        for (int row = 0; row < m_list->GetItemCount(); ++row)
        {
            if (EqualsNoCase(m_urls[static_cast<size_t>(row)], url) &&
                FindScheme(m_list->GetItemText(row, 0)) == scheme)
            {
                SetRowCheck(row, 1);
                break;
            }
        }
    }
    UpdateButtons();
    return true;
}

// A row with the same URL (ignoring case) and protocol name is removed first, so re-adding a proxy
// moves it to the end instead of doubling it. The protocol's settings then point at the new URL
// and are enabled even when check is false. The row is inserted unchecked; with check, SetRowCheck
// also unchecks the protocol's other rows.
void CProxyPage::AddProxy(int protocol, int type, const std::string& server, int port,
                          const std::string& user, const std::string& password, bool check)
{
    if (!m_list || !GetSource())
        return;
    const std::string url = ComposeProxyUrl(type, server, port, user);
    const std::string protocolName = GetProtocolName(protocol);
    for (int row = 0; row < m_list->GetItemCount(); ++row)
    {
        if (EqualsNoCase(m_urls[static_cast<size_t>(row)], url) &&
            m_list->GetItemText(row, 0) == protocolName)
        {
            m_list->DeleteItem(row);
            m_urls.erase(m_urls.begin() + row);
            break;
        }
    }
    // A protocol without settings only gets a row.
    if (const ProtocolSettings* settings = FindProtocol(protocol))
    {
        GetSource()->SetString(settings->m_urlSetting, url.c_str());
        GetSource()->SetInt(settings->m_enabledSetting, 1);
    }
    // A proxy without a user drops any password held for its URL.
    StorePrivatePassword(url, user, password);
    const int row = m_list->InsertItem(m_list->GetItemCount(), protocolName);
    m_urls.push_back(url);
    SetRowTexts(row, protocol, type, server, port, user);
    m_list->SetItemState(row, INDEXTOSTATEIMAGEMASK(kUnchecked), LVIS_STATEIMAGEMASK);
    if (check)
        SetRowCheck(row, 1);
}

// Example: type name T, server h, port 8080 and user u give "T: u@h:8080", and without a user "T:
// h:8080". Column 0 must stay GetProtocolName's text, because SaveList, SetRowCheck and FindScheme
// read it back.
void CProxyPage::SetRowTexts(int row, int protocol, int type, const std::string& server, int port,
                             const std::string& user)
{
    const std::string typeName = GetProtocolName(type);
    m_list->SetItemText(row, 0, GetProtocolName(protocol));
    m_list->SetItemText(row, 1,
                        user.empty()
                            ? Format("%s: %s:%d", typeName.c_str(), server.c_str(), port)
                            : Format("%s: %s@%s:%d", typeName.c_str(), user.c_str(), server.c_str(), port));
}

void CProxyPage::StorePrivatePassword(const std::string& url, const std::string& user,
                                      const std::string& password)
{
    if (user.empty())
        m_privatePasswords.Remove(url);
    else
        m_privatePasswords.Set(url, password);
}

std::string CProxyPage::GetPrivatePassword(const std::string& url)
{
    std::string password;
    m_privatePasswords.Get(url, password);
    return password;
}

bool CProxyPage::IsRowChecked(int row) const
{
    return m_list && m_list->GetItemState(row, LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(kChecked);
}

// A toggle reads the state before other rows are touched, and rows of the same protocol are
// matched by their column-0 text. The protocol's URL setting is set to this row's URL whether
// checking or unchecking, and only the enabled flag follows the check. Example: mode -1 on a
// checked row leaves the URL set with enabled 0. An out-of-range row is ignored.
void CProxyPage::SetRowCheck(int row, int mode)
{
    if (!m_list || row < 0 || row >= m_list->GetItemCount())
        return;
    const std::string protocolName = m_list->GetItemText(row, 0);
    const bool checked = mode == 1 || (mode == -1 && !IsRowChecked(row));
    for (int other = 0; other < m_list->GetItemCount(); ++other)
    {
        if (other != row && m_list->GetItemText(other, 0) == protocolName)
            m_list->SetItemState(other, INDEXTOSTATEIMAGEMASK(kUnchecked), LVIS_STATEIMAGEMASK);
    }
    m_list->SetItemState(row, INDEXTOSTATEIMAGEMASK(checked ? kChecked : kUnchecked), LVIS_STATEIMAGEMASK);
    if (const ProtocolSettings* settings = FindProtocolByName(protocolName); settings && GetSource())
    {
        GetSource()->SetString(settings->m_urlSetting, m_urls[static_cast<size_t>(row)].c_str());
        GetSource()->SetInt(settings->m_enabledSetting, checked ? 1 : 0);
    }
}

// Writes the rows in display order as "name->url;", the form OnInitDialog parses. Check state is
// not part of it, since it lives in the protocol settings. Only the source set changes here;
// ApplyBindings copies it to the target.
void CProxyPage::SaveList()
{
    if (!m_list || !GetSource())
        return;
    std::string all;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        all +=
            Format("%s->%s;", m_list->GetItemText(row, 0).c_str(), m_urls[static_cast<size_t>(row)].c_str());
    GetSource()->SetString(SETTING_PROXY_ALL, all.c_str());
}

// Edit and Remove act on the selected row, so they are enabled only while a row is selected.
void CProxyPage::UpdateButtons()
{
    const bool selected = m_list && m_list->GetSelectedCount() > 0;
    for (int id : {IDC_PROXY_EDIT, IDC_PROXY_REMOVE})
    {
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(selected);
    }
}

// The new row is checked, so the added proxy becomes its protocol's active one at once.
void CProxyPage::OnAdd()
{
    CProxyDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    AddProxy(dialog.m_protocol, dialog.m_type, dialog.m_server, dialog.m_port, dialog.m_user,
             dialog.m_password, true);
    SaveList();
    SetModified(true);
    UpdateButtons();
}

// The dialog is filled from the row's URL, its protocol name and the private password. After OK,
// the row keeps its position: its m_urls slot and texts are replaced in place.
void CProxyPage::OnEdit()
{
    const int row = m_list ? m_list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row < 0 || !GetSource())
        return;
    const std::string oldUrl = m_urls[static_cast<size_t>(row)];
    const int oldProtocol = FindScheme(m_list->GetItemText(row, 0));
    const ProxyParts parts = ParseProxyUrl(oldUrl);
    CProxyDlg dialog(this);
    dialog.m_protocol = oldProtocol;
    dialog.m_type = parts.m_type;
    dialog.m_server = parts.m_server;
    dialog.m_port = parts.m_port;
    dialog.m_user = parts.m_user;
    dialog.m_password = GetPrivatePassword(oldUrl);
    if (dialog.DoModal() != IDOK)
        return;
    // A proxy moved to another protocol stops serving the old one.
    if (const ProtocolSettings* old = FindProtocol(oldProtocol); old && old->m_scheme != dialog.m_protocol)
    {
        // Cleared only while the old protocol still points at this row's URL, so another active
        // row of that protocol is left alone.
        if (GetStringOf(*GetSource(), old->m_urlSetting) == oldUrl)
        {
            GetSource()->SetString(old->m_urlSetting, "");
            GetSource()->SetInt(old->m_enabledSetting, 0);
        }
    }
    const std::string url = ComposeProxyUrl(dialog.m_type, dialog.m_server, dialog.m_port, dialog.m_user);
    m_urls[static_cast<size_t>(row)] = url;
    if (const ProtocolSettings* settings = FindProtocol(dialog.m_protocol))
    {
        GetSource()->SetString(settings->m_urlSetting, url.c_str());
        GetSource()->SetInt(settings->m_enabledSetting, 1);
    }
    StorePrivatePassword(url, dialog.m_user, dialog.m_password);
    SetRowTexts(row, dialog.m_protocol, dialog.m_type, dialog.m_server, dialog.m_port, dialog.m_user);
    SaveList();
    // Must follow SetRowTexts, because SetRowCheck reads the protocol from the row's new text. It
    // unchecks the protocol's other rows and writes its settings for this row.
    SetRowCheck(row, 1);
    SetModified(true);
    UpdateButtons();
}

// The protocol's settings are cleared only when they point at this row's URL. The row and its
// m_urls slot are removed together to keep them aligned.
void CProxyPage::OnRemove()
{
    const int row = m_list ? m_list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (row < 0 || !GetSource())
        return;
    const std::string url = m_urls[static_cast<size_t>(row)];
    if (const ProtocolSettings* settings = FindProtocolByName(m_list->GetItemText(row, 0));
        settings && GetStringOf(*GetSource(), settings->m_urlSetting) == url)
    {
        GetSource()->SetString(settings->m_urlSetting, "");
        GetSource()->SetInt(settings->m_enabledSetting, 0);
    }
    m_list->DeleteItem(row);
    m_urls.erase(m_urls.begin() + row);
    SaveList();
    SetModified(true);
    UpdateButtons();
}

bool CProxyPage::eventFilter(QObject* watched, QEvent* event)
{
    // The columns keep their shares of the list as it is laid out and resized.
    if (m_list && watched == m_list->ReportView()->viewport() && event->type() == QEvent::Resize)
        AutoSizeListColumns(m_list->ReportView()->header(), {0.3, 0.7},
                            m_list->ReportView()->viewport()->width());
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    // Only left-button presses and double clicks are handled. On the state icon, each one toggles
    // the row, so a double click on the box toggles twice: once on its press and once on the
    // double-click event. A double click elsewhere edits the selected row and is consumed. A plain
    // press elsewhere passes on, so selection still works.
    if (m_list && watched == m_list->ReportView()->viewport() && (press || doubleClick))
    {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
        {
            UINT flags = 0;
            // Only a hit reported exactly as the state icon counts; any other flag combination
            // falls through.
            const int row = m_list->HitTest(mouse->position().toPoint(), &flags);
            if (row >= 0 && flags == LVHT_ONITEMSTATEICON)
            {
                SetRowCheck(row, -1);
                SetModified(true);
                UpdateButtons();
            }
            else if (doubleClick)
            {
                OnEdit();
                return true;
            }
        }
    }
    return CSettingsPage::eventFilter(watched, event);
}

// Without source or target, nothing is written and the apply succeeds. Each protocol's settings
// are copied first and the list string last, before the base class's result is returned. A failed
// password save shows an error but does not stop the apply.
bool CProxyPage::ApplyBindings()
{
    IPropertySet* source = GetSource();
    IPropertySet* target = GetTarget();
    if (!source || !target)
        return true;
    for (int scheme : {URL_SCHEME_HTTP, URL_SCHEME_HTTPS, URL_SCHEME_FTP})
    {
        const ProtocolSettings* protocol = FindProtocol(scheme);
        target->SetString(protocol->m_urlSetting, GetStringOf(*source, protocol->m_urlSetting).c_str());
        target->SetInt(protocol->m_enabledSetting, GetIntOr(*source, protocol->m_enabledSetting, 0));
    }
    // Every listed proxy keeps its password, checked or not: the list is
    // rebuilt from the store the next time the page opens.
    bool changed = false;
    for (const std::string& url : m_urls)
    {
        std::string password;
        std::string stored;
        // A URL with no private password, such as a row without a user, is skipped, and its stored
        // password stays. Set runs before the || so every differing password is written.
        if (m_privatePasswords.Get(url, password) && !(m_passwords.Get(url, stored) && stored == password))
            changed = m_passwords.Set(url, password) || changed;
    }
    // Saved now, not at exit, so that a crash does not lose it.
    if (changed && m_savePasswords && !m_savePasswords())
        AfxMessageBox(LoadResourceString(IDS_CANNOT_SAVE_PASSWORDS), MB_OK | MB_ICONERROR);
    target->SetString(SETTING_PROXY_ALL, GetStringOf(*source, SETTING_PROXY_ALL).c_str());
    return CSettingsPage::ApplyBindings();
}
