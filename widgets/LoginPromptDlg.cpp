#include "widgets/LoginPromptDlg.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "res/Resources.h"

CLoginPromptDlg::CLoginPromptDlg(CPromptRequestQueue& queue, QWidget* parent)
    : CPromptQueueDlg(IDD_LOGIN_PROMPT, kPromptLogin, queue, parent)
{
    if (const DialogDesc* description = FindDialog(IDD_LOGIN_PROMPT))
        BuildDialogFromDescription(*this, *description);
}

void CLoginPromptDlg::TakeRequest()
{
    m_user = m_request.m_user;
    m_password = m_request.m_password;
}

void CLoginPromptDlg::ShowRequest()
{
    setWindowTitle(QString::fromStdString(m_request.m_prompt));
    UpdateData(false);
    // With the user known only the password is missing.
    QWidget* focus = GetDlgItem(m_user.empty() ? IDC_LOGIN_USER : IDC_LOGIN_PASSWORD);
    if (focus)
        focus->setFocus();
}

void CLoginPromptDlg::DoDataExchange(CDataExchange& dx)
{
    DDX_Text(dx, IDC_LOGIN_USER, m_user);
    DDX_Text(dx, IDC_LOGIN_PASSWORD, m_password);
}

void CLoginPromptDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    m_request.m_user = m_user;
    m_request.m_password = m_password;
    Settle(false, IDOK);
}

void CLoginPromptDlg::OnCancel()
{
    Settle(true, IDCANCEL);
}
