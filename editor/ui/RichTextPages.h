#pragma once
// CRichTextPages: an HTML text shown rendered and read-only (the report
// window's page). A long text is shown a part at a time (CHtmlParts), with a
// bar above it that says so, which part is shown, and moves to the first,
// previous, next or last part (also Ctrl+Page Up and Ctrl+Page Down): a
// page rendered whole costs some thirty times its text and seconds for each
// megabyte, a part a fraction of a second whatever the whole.
//
// UI thread only.

#include "editor/HtmlParts.h"

#include <QWidget>

#include <cstddef>
#include <string>

class QSpinBox;
class QUrl;
class QTextBrowser;
class QToolButton;

class CRichTextPages : public QWidget
{
    Q_OBJECT

public:
    explicit CRichTextPages(QWidget* parent = nullptr);

    // Shows the HTML from its top: whole, with no bar, when it is at most
    // partBytes long, else its first part.
    void SetHtml(std::string html, size_t partBytes);
    void Clear();

    // The whole text shown.
    const std::string& GetHtml() const { return m_parts.GetText(); }
    int GetPartCount() const { return static_cast<int>(m_parts.GetCount()); }
    int GetPart() const { return m_part; }
    // Shows a part (the index is kept within the parts) from its top, or
    // with atEnd from its end.
    void ShowPart(int index, bool atEnd = false);

    QTextBrowser* GetBrowser() const { return m_browser; }
    QWidget* GetPartBar() const { return m_bar; }
    // "Page 2 of 17" while there are parts.
    std::string GetPartText() const;

private:
    void UpdateBar();
    // A link to a place in the text ("#doc_top", the report's "Back to the
    // Top") shows that place, in whichever part it is; other links are text
    // to read here.
    void FollowAnchor(const QUrl& link);

    CHtmlParts m_parts;
    int m_part = 0;
    QWidget* m_bar = nullptr;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    QSpinBox* m_where = nullptr;
    QTextBrowser* m_browser = nullptr;
};
