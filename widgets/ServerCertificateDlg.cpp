#include "widgets/ServerCertificateDlg.h"

#include "platform/core/Text.h"
#include "platform/ui/DialogBuilder.h"
#include "res/Resources.h"

#include <QLineEdit>

CServerCertificateDlg::CServerCertificateDlg(CPromptRequestQueue& queue, QWidget* parent)
    : CPromptQueueDlg(IDD_SERVER_CERTIFICATE, kPromptServerCertificate, queue, parent)
{
    if (const DialogDesc* description = FindDialog(IDD_SERVER_CERTIFICATE))
        BuildDialogFromDescription(*this, *description);
    OnCommand(IDC_CERT_ACCEPT_ONCE, [this] { Choose(SslCertAnswer::AcceptOnce, IDC_CERT_ACCEPT_ONCE); });
    OnCommand(IDC_CERT_ACCEPT_ALWAYS, [this] { Choose(SslCertAnswer::AcceptAlways, IDC_CERT_ACCEPT_ALWAYS); });
}

void CServerCertificateDlg::ShowRequest()
{
    const SslCertQuestion& question = m_request.m_certificate;
    const struct
    {
        int m_id;
        std::string m_text;
    } fields[] = {
        {IDC_CERT_HOST, Format("%s:%d", question.m_host.c_str(), question.m_port)},
        {IDC_CERT_REASON, question.m_errorText},
        {IDC_CERT_SUBJECT, question.m_subject},
        {IDC_CERT_ISSUER, question.m_issuer},
        {IDC_CERT_VALID_FROM, question.m_validFrom},
        {IDC_CERT_VALID_TO, question.m_validTo},
        {IDC_CERT_FINGERPRINT, question.m_fingerprint},
    };
    for (const auto& field : fields)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(field.m_id)))
        {
            edit->setText(QString::fromStdString(field.m_text));
            // Long names show their start, where they differ most.
            edit->setCursorPosition(0);
        }
    }
    if (QWidget* deny = GetDlgItem(IDCANCEL))
        deny->setFocus();
}

void CServerCertificateDlg::Choose(SslCertAnswer answer, int code)
{
    m_request.m_certificateAnswer = answer;
    Settle(false, code);
}

void CServerCertificateDlg::OnOK()
{
    // There is no OK here; whatever asks for one gets the safe answer.
    OnCancel();
}

void CServerCertificateDlg::OnCancel()
{
    m_request.m_certificateAnswer = SslCertAnswer::Refuse;
    Settle(true, IDCANCEL);
}
