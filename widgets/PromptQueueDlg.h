#pragma once
// CPromptQueueDlg: what the dialogs that answer the prompt queue share. A
// transfer thread waits in the queue (CPromptRequestQueue) for a question
// of one kind; the dialog works on its own copy of the first such request
// and hands it back, answered or dismissed; the worker thread never touches
// the dialog.
//
// The main frame makes one when a question is announced, runs it with
// DoModalNext and passes later announcements to OnWorkerNotify while it is
// open, so only one question is on screen at a time. The queue is handed in
// and must outlive the dialog.
//
// UI thread only.

#include "platform/ui/Dialog.h"

#include "transfer/auth/PromptRequestQueue.h"

class CPromptQueueDlg : public CDialog
{
    Q_OBJECT

public:
    // kind: the PromptKind this dialog answers.
    CPromptQueueDlg(UINT templateId, int kind, CPromptRequestQueue& queue, QWidget* parent);

    // Takes the first waiting request of its kind and asks it; IDCANCEL
    // without showing anything when none waits.
    int DoModalNext();

    // Another request was announced while the dialog is open: the first
    // waiting one of its kind replaces the shown one when their ids differ;
    // none left ends the dialog with IDCANCEL (the shown one was settled
    // elsewhere: the worker stopped or gave up).
    void OnWorkerNotify();

    const CPromptRequest& Request() const { return m_request; }

protected:
    bool OnInitDialog() override;
    // A request was taken: the dialog's fields from m_request.
    virtual void TakeRequest() {}
    // Caption, controls and focus from the fields.
    virtual void ShowRequest() = 0;
    // Hands m_request back to its worker (dismissed when cancelled) and ends
    // the dialog with code. The worker may have stopped waiting meanwhile;
    // the answer then has nobody to go to, and the dialog ends all the same.
    void Settle(bool cancelled, int code);

    CPromptRequest m_request;

private:
    CPromptRequestQueue& m_queue;
    const int m_kind;
    bool m_initialised = false;
};
