/*
 * Builds a URL from separate fields. ComposeUrlFromText seeds the dialog's members from a parsed
 * address, or from an HTTP default, and OnInitDialog loads them into the controls through
 * DoDataExchange. OnOK validates host, port and credentials before ending the dialog, and the
 * caller then percent-encodes the path and composes the text. UpdateControls reads the controls
 * live to enable OK and the login fields, and m_credentialsMode forces login on and the path off.
 */
#include "dialogs/ComposeUrlDlg.h"

#include "dialogs/AddressFields.h"
#include "foundation/files/PathUtils.h"
#include "foundation/links/UrlParts.h"
#include "foundation/links/UrlReference.h"
#include "platform/core/Text.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "res/Resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace
{
int DefaultPort(int scheme)
{
    // Gives -1 for a scheme without an entry, a value no port from 1 to 65535 can equal.
    const UrlScheme* entry = GetUrlSchemeEntry(scheme);
    return entry ? entry->defaultPort : -1;
}
} // namespace

CComposeUrlDlg::CComposeUrlDlg(QWidget* parent)
    : CDialog(IDD_COMPOSE_URL, parent), m_protocols{URL_SCHEME_HTTP, URL_SCHEME_HTTPS, URL_SCHEME_FTP}
{
    if (const DialogDesc* description = FindDialog(IDD_COMPOSE_URL))
        BuildDialogFromDescription(*this, *description);
    for (int id : {IDC_COMPOSE_HOST, IDC_COMPOSE_USER, IDC_COMPOSE_AUTH})
        OnChange(id, [this] { UpdateControls(); });
    OnChange(IDC_COMPOSE_PROTOCOL, [this] { OnProtocolChanged(); });
}

bool CComposeUrlDlg::OnInitDialog()
{
    if (auto* protocols = qobject_cast<QComboBox*>(GetDlgItem(IDC_COMPOSE_PROTOCOL)))
    {
        protocols->clear();
        int selected = 0;
        for (int protocol : m_protocols)
        {
            // The entry matching m_protocol is selected; a protocol not in the list leaves the
            // first entry selected.
            if (protocol == m_protocol)
                selected = protocols->count();
            protocols->addItem(QString::fromStdString(GetProtocolName(protocol)));
        }
        protocols->setCurrentIndex(protocols->count() > 0 ? selected : -1);
    }
    UpdateData(false);
    UpdateControls();
    if (auto* host = qobject_cast<QLineEdit*>(GetDlgItem(IDC_COMPOSE_HOST)))
    {
        host->setFocus();
        host->selectAll();
    }
    // Returning false keeps the focus just placed on the host field.
    return false;
}

void CComposeUrlDlg::DoDataExchange(CDataExchange& dx)
{
    // The check box exchanges an int, so the bool passes through one in both directions.
    int authentication = m_authentication ? 1 : 0;
    DDX_Check(dx, IDC_COMPOSE_AUTH, authentication);
    m_authentication = authentication != 0;
    // The host is only carried here without checks; OnOK runs the strict host check.
    DDX_HostField(dx, IDC_COMPOSE_HOST, m_host);
    DDX_Text(dx, IDC_COMPOSE_PATH, m_path);
    DDX_Text(dx, IDC_COMPOSE_PASSWORD, m_password);
    DDX_Text(dx, IDC_COMPOSE_USER, m_user);
    DDX_Text(dx, IDC_COMPOSE_PORT, m_port);
}

void CComposeUrlDlg::UpdateControls()
{
    // Read straight from the controls: a half-typed port must not raise a
    // message at every key stroke in the host field.
    const auto text = [this](int id) {
        const auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id));
        return edit ? Trim(edit->text().toStdString()) : std::string();
    };
    const auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_COMPOSE_AUTH));
    // Credentials mode turns the login fields on whatever the box says.
    const bool authentication = (box && box->isChecked()) || m_credentialsMode;
    // For example, with host "example.com", the box checked and the user empty, OK stays off until
    // a user name is typed.
    const bool ready = !text(IDC_COMPOSE_HOST).empty() && (!authentication || !text(IDC_COMPOSE_USER).empty());
    const auto enable = [this](int id, bool on) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(on);
    };
    enable(IDOK, ready);
    for (int id : {IDC_COMPOSE_USER, IDC_COMPOSE_USER_LABEL, IDC_COMPOSE_PASSWORD, IDC_COMPOSE_PASSWORD_LABEL})
        enable(id, authentication);
    for (int id : {IDC_COMPOSE_PATH, IDC_COMPOSE_PATH_LABEL, IDC_COMPOSE_AUTH})
        enable(id, !m_credentialsMode);
}

std::string CComposeUrlDlg::ChosenProtocolText() const
{
    const auto* protocols = qobject_cast<QComboBox*>(GetDlgItem(IDC_COMPOSE_PROTOCOL));
    return protocols ? protocols->currentText().toStdString() : std::string();
}

void CComposeUrlDlg::OnProtocolChanged()
{
    // A field the exchange rejects stops the switch and leaves the controls as they are.
    if (!UpdateData(true))
        return;
    // The port follows the protocol only while it is the old protocol's default, 8000 or 8080; any
    // other port, such as 2121, makes the switch return before anything changes.
    if (m_port != DefaultPort(m_protocol) && m_port != 8000 && m_port != 8080)
        return;
    m_protocol = FindScheme(ChosenProtocolText());
    m_port = DefaultPort(m_protocol);
    UpdateData(false);
}

void CComposeUrlDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    // What goes into the address is checked field by field, in the order
    // the dialog shows them.
    const bool login = m_authentication || m_credentialsMode;
    // A second saving exchange runs the stricter checks. DDX_HostText and DDV_NoneOf do nothing
    // once dx has failed, so only the first problem is shown.
    CDataExchange dx(this, true);
    DDX_HostText(dx, IDC_COMPOSE_HOST, m_host, "The host");
    DDX_PortText(dx, IDC_COMPOSE_PORT, m_port);
    if (login)
    {
        DDX_Text(dx, IDC_COMPOSE_USER, m_user);
        // The user name is trimmed before checking, while the password is checked exactly as
        // typed, blanks included.
        m_user = Trim(m_user);
        DDV_NoneOf(dx, m_user, kUserSeparators, "The user name");
        DDX_Text(dx, IDC_COMPOSE_PASSWORD, m_password);
        DDV_NoneOf(dx, m_password, kPasswordSeparators, "The password");
    }
    if (dx.Failed())
        return;
    m_protocol = FindScheme(ChosenProtocolText());
    // Host names are stored lower-cased; for example, "Example.COM" becomes "example.com".
    m_host = MakeLower(m_host);
    if (!login)
    {
        m_user.clear();
        m_password.clear();
    }
    // Enter is not the OK button: it must not end the dialog without what
    // OK needs.
    if (login && m_user.empty())
        return;
    EndDialog(IDOK);
}

bool ComposeUrlFromText(std::string& url, QWidget* parent)
{
    CComposeUrlDlg dialog(parent);
    int scheme = URL_SCHEME_UNKNOWN;
    std::string host;
    int port = -1;
    std::string user;
    std::string password;
    std::string path;
    // Local paths and text that does not parse as a URL start from an empty HTTP form on port 80.
    if (!IsLocalPath(url) && ParseUrl(url.c_str(), scheme, host, port, &user, &password, &path, false))
    {
        dialog.m_protocol = scheme;
        dialog.m_host = host;
        dialog.m_port = port;
        dialog.m_user = user;
        dialog.m_password = password;
        dialog.m_path = path;
        // The login box starts checked only when the address held a user name.
        dialog.m_authentication = !user.empty();
    }
    else
    {
        dialog.m_protocol = URL_SCHEME_HTTP;
        dialog.m_port = 80;
        dialog.m_authentication = false;
    }
    if (dialog.DoModal() != IDOK)
        return false;
    // The address as it will be requested: blanks and other bytes a request
    // cannot carry are percent-encoded, as a browser sends them.
    const std::string requested = PercentEncodeBytes(dialog.m_path, "");
    // Without the login box the address is composed with no user or password.
    url = dialog.m_authentication ? ComposeUrl(dialog.m_protocol, dialog.m_host, requested, dialog.m_port,
                                               dialog.m_user, dialog.m_password)
                                  : ComposeUrl(dialog.m_protocol, dialog.m_host, requested, dialog.m_port, {}, {});
    return true;
}
