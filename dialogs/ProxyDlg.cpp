/*
 * Asks for one proxy: the protocol it serves, its type from a fixed list, the server, port, user
 * and password. Changing the type or protocol resets the port to the type's default. OK is enabled
 * by a non-blank server alone, and OnOK adds checks that keep separators out of the user name and
 * password before accepting.
 */
#include "dialogs/ProxyDlg.h"

#include "dialogs/AddressFields.h"
#include "foundation/links/UrlParts.h"
#include "platform/core/Text.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "res/Resources.h"

#include <QComboBox>
#include <algorithm>
#include <QLineEdit>

CProxyDlg::CProxyDlg(QWidget* parent)
    : CDialog(IDD_ENTER_PROXY, parent), m_protocols{URL_SCHEME_HTTP, URL_SCHEME_HTTPS, URL_SCHEME_FTP}
{
    if (const DialogDesc* description = FindDialog(IDD_ENTER_PROXY))
        BuildDialogFromDescription(*this, *description);
    OnChange(IDC_ENTER_PROXY_TYPE, [this] { OnTypeChanged(); });
    OnChange(IDC_ENTER_PROXY_PROTOCOL, [this] { OnProtocolChanged(); });
    OnChange(IDC_ENTER_PROXY_SERVER, [this] { UpdateOk(); });
}

const std::vector<int>& CProxyDlg::GetProxyTypes()
{
    static const std::vector<int> types = {URL_SCHEME_HTTP, URL_SCHEME_HTTPS, URL_SCHEME_SOCKS4, URL_SCHEME_SOCKS5};
    return types;
}

bool CProxyDlg::OnInitDialog()
{
    // Protocol 0 means none has been chosen, so it takes the first listed protocol.
    if (m_protocol == 0 && !m_protocols.empty())
        m_protocol = m_protocols.front();
    if (auto* protocols = qobject_cast<QComboBox*>(GetDlgItem(IDC_ENTER_PROXY_PROTOCOL)))
    {
        protocols->clear();
        for (int protocol : m_protocols)
        {
            protocols->addItem(QString::fromStdString(GetProtocolName(protocol)));
            if (protocol == m_protocol)
                protocols->setCurrentIndex(protocols->count() - 1);
        }
    }
    FillTypes();
    // A port of 0 or less takes the chosen type's default.
    if (m_port <= 0)
        m_port = GetProxyDefaultPort(m_type);
    UpdateData(false);
    UpdateOk();
    if (QWidget* server = GetDlgItem(IDC_ENTER_PROXY_SERVER))
        server->setFocus();
    return false;
}

void CProxyDlg::FillTypes()
{
    auto* types = qobject_cast<QComboBox*>(GetDlgItem(IDC_ENTER_PROXY_TYPE));
    // Type 0 becomes HTTP, and a type missing from the fixed list leaves the combo with no
    // selection (-1).
    if (m_type == 0)
        m_type = URL_SCHEME_HTTP;
    if (!types)
        return;
    types->clear();
    for (int type : GetProxyTypes())
        types->addItem(QString::fromStdString(GetProtocolName(type)));
    const auto& all = GetProxyTypes();
    const auto found = std::find(all.begin(), all.end(), m_type);
    types->setCurrentIndex(found == all.end() ? -1 : static_cast<int>(found - all.begin()));
}

void CProxyDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_ENTER_PROXY_PASSWORD, m_password);
    DDX_Text(dx, IDC_ENTER_PROXY_PORT, m_port);
    // Ports outside 1 to 65535 fail the exchange, for example 0 or 70000.
    DDV_MinMaxInt(dx, m_port, 1, 65535);
    DDX_Text(dx, IDC_ENTER_PROXY_USER, m_user);
    DDX_HostField(dx, IDC_ENTER_PROXY_SERVER, m_server);
}

void CProxyDlg::OnTypeChanged()
{
    // Typed values are read first, so the write-back below keeps them. Only the port is replaced,
    // by the new type's default; a type name FindScheme does not know leaves the port as it was.
    if (!UpdateData(true))
        return;
    auto* types = qobject_cast<QComboBox*>(GetDlgItem(IDC_ENTER_PROXY_TYPE));
    m_type = types ? FindScheme(types->currentText().toStdString()) : 0;
    if (m_type == 0)
        return;
    m_port = GetProxyDefaultPort(m_type);
    UpdateData(false);
}

void CProxyDlg::OnProtocolChanged()
{
    auto* protocols = qobject_cast<QComboBox*>(GetDlgItem(IDC_ENTER_PROXY_PROTOCOL));
    // The protocol is taken from the combo before the fields are read. The type list is then
    // rebuilt around m_type, and the port is reset to that type's default.
    m_protocol = protocols ? FindScheme(protocols->currentText().toStdString()) : 0;
    if (!UpdateData(true))
        return;
    FillTypes();
    if (m_type != 0)
        m_port = GetProxyDefaultPort(m_type);
    UpdateData(false);
}

void CProxyDlg::UpdateOk()
{
    // Only the server decides; reading the port here would complain about
    // a half-typed port at every key stroke in the server field.
    const auto* server = qobject_cast<QLineEdit*>(GetDlgItem(IDC_ENTER_PROXY_SERVER));
    // A server made only of spaces keeps OK disabled.
    const bool ready = server && !Trim(server->text().toStdString()).empty();
    if (QWidget* ok = GetDlgItem(IDOK))
        ok->setEnabled(ready);
}

void CProxyDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    // The entry becomes "protocol->type://user@server:port;" in the proxy
    // list, and the password is filed under that address: a separator in
    // any field would split or bend the entry.
    CDataExchange dx(this, true);
    DDX_HostText(dx, IDC_ENTER_PROXY_SERVER, m_server, "The proxy server");
    DDX_Text(dx, IDC_ENTER_PROXY_USER, m_user);
    m_user = Trim(m_user);
    DDV_NoneOf(dx, m_user, kUserSeparators, "The proxy user name");
    DDX_Text(dx, IDC_ENTER_PROXY_PASSWORD, m_password);
    DDV_NoneOf(dx, m_password, ";", "The proxy password");
    if (dx.Failed())
        return;
    EndDialog(IDOK);
}
