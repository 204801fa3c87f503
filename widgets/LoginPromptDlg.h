#pragma once
// CLoginPromptDlg: asks for the user name and password that a transfer
// thread waits for in the prompt queue (CPromptQueueDlg says how the
// question comes and goes). The caption is the request's URL.
//
// UI thread only.

#include "widgets/PromptQueueDlg.h"

#include <string>

class CLoginPromptDlg : public CPromptQueueDlg
{
    Q_OBJECT

public:
    explicit CLoginPromptDlg(CPromptRequestQueue& queue, QWidget* parent = nullptr);

    std::string m_user;
    std::string m_password;

protected:
    void DoDataExchange(CDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    void TakeRequest() override;
    void ShowRequest() override;
};
