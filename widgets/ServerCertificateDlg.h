#pragma once
// CServerCertificateDlg: asks the user about a server certificate that
// failed its check, for the transfer thread that waits in the prompt queue
// (CPromptQueueDlg says how the question comes and goes). It shows the
// server (host and port), why the check failed (a host-name mismatch
// first), the subject, the issuer, the validity dates and the SHA-256
// fingerprint, all read-only, and ends with the user's answer:
// "Accept once" (IDC_CERT_ACCEPT_ONCE), "Accept always"
// (IDC_CERT_ACCEPT_ALWAYS) or "Deny" (IDCANCEL). Closing the dialog, Esc
// and Enter deny: nothing but a click on an accept button accepts.
//
// UI thread only.

#include "widgets/PromptQueueDlg.h"

class CServerCertificateDlg : public CPromptQueueDlg
{
    Q_OBJECT

public:
    explicit CServerCertificateDlg(CPromptRequestQueue& queue, QWidget* parent = nullptr);

protected:
    void OnOK() override;
    void OnCancel() override;
    void ShowRequest() override;

private:
    void Choose(SslCertAnswer answer, int code);
};
