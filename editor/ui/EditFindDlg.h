#pragma once
// CEditFindDlg: the editor's Find prompt: the text to find, offered from
// the selection or the word at the caret, and whether the search matches
// case and whole words only.
//
// UI thread only.

#include "widgets/TextPromptDlg.h"

class CEditFindDlg : public CTextPromptDlg
{
    Q_OBJECT

public:
    explicit CEditFindDlg(QWidget* parent = nullptr);

    int m_matchCase = 0;
    int m_wholeWord = 0;

protected:
    void DoDataExchange(CDataExchange& dx) override;
};
