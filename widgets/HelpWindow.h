#pragma once
// The program's own help viewer: one window that shows the help's HTML pages
// and follows the links between them, so that help works on a desktop
// without a web browser. Links that leave the help (web addresses, mail) go
// to the desktop.
//
// UI thread only.

#include <QUrl>
#include <QWidget>

#include <string>

class QTextBrowser;
class QToolButton;

class CHelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit CHelpWindow(QWidget* parent = nullptr);

    // Shows page (a local HTML file) and brings the window to the front.
    void ShowPage(const std::string& page);
    // The local file shown; empty before the first page.
    std::string GetPage() const;
    QTextBrowser* GetBrowser() const { return m_browser; }

    // The one help window of the program, made on first use, belonging to
    // mainWindow; while a modal dialog runs it belongs to the dialog, or it
    // could not be used.
    static CHelpWindow& Shared(QWidget* mainWindow);
    // That window; null before the first use and after it went.
    static CHelpWindow* Current();

private:
    void Follow(const QUrl& link);
    void UpdateButtons();

    QTextBrowser* m_browser;
    QToolButton* m_back;
    QToolButton* m_forward;
    QToolButton* m_contents;
    QUrl m_home;
};
