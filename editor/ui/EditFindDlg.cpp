#include "EditFindDlg.h"

#include "platform/ui/DataExchange.h"
#include "res/Resources.h"

CEditFindDlg::CEditFindDlg(QWidget* parent) : CTextPromptDlg(IDD_EDIT_FIND, parent)
{
    m_caption = LoadResourceString(IDS_FIND_IN_TEXT);
    m_label = LoadResourceString(IDS_FIND_WHAT);
}

void CEditFindDlg::DoDataExchange(CDataExchange& dx)
{
    CTextPromptDlg::DoDataExchange(dx);
    DDX_Check(dx, IDC_FIND_MATCH_CASE, m_matchCase);
    DDX_Check(dx, IDC_FIND_WHOLE_WORD, m_wholeWord);
}
