#include "widgets/PromptQueueDlg.h"

CPromptQueueDlg::CPromptQueueDlg(UINT templateId, int kind, CPromptRequestQueue& queue, QWidget* parent)
    : CDialog(templateId, parent), m_queue(queue), m_kind(kind)
{
}

int CPromptQueueDlg::DoModalNext()
{
    if (!m_queue.GetPending(m_request, m_kind))
        return IDCANCEL;
    TakeRequest();
    // A dialog run before is not initialised again: show the new request.
    if (m_initialised)
        ShowRequest();
    return DoModal();
}

bool CPromptQueueDlg::OnInitDialog()
{
    m_initialised = true;
    ShowRequest();
    return false;
}

void CPromptQueueDlg::Settle(bool cancelled, int code)
{
    m_request.m_cancelled = cancelled ? 1 : 0;
    (void)m_queue.Answer(m_request);
    EndDialog(code);
}

void CPromptQueueDlg::OnWorkerNotify()
{
    CPromptRequest next;
    if (!m_queue.GetPending(next, m_kind))
    {
        EndDialog(IDCANCEL);
        return;
    }
    if (next.m_id == m_request.m_id)
        return;
    m_request = next;
    TakeRequest();
    ShowRequest();
}
