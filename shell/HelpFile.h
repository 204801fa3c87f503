#pragma once
// The help: HTML pages the build makes from the README (scripts/make-help)
// into the "Help" folder beside the program, installed below
// share/tanglewarden: "Tanglewarden.html", the contents with the first
// steps, and a page for each window. The pages show in the program's own
// help window, which needs no web browser.

#include <string>

// Help contexts are a dialog's template id (its help button and F1), or
// this base plus a content window's frame class (CTanglewardenFrame: 1
// transfer queue ... 5 editor; 0 the main window itself) for F1 in the main
// window.
inline constexpr unsigned kWindowHelpContext = 0x10000;

// The contents page: the path of setting 20488 when a file is there; else
// "Tanglewarden.html" in the program's "Help" folder, else in
// "../share/tanglewarden/Help" from the program's folder; else empty.
std::string FindHelpFilePath();

// The page of a help context beside the contents page: the page of its
// window's topic when there is one, else the contents page itself.
std::string HelpPagePath(const std::string& contents, unsigned context);

class QWidget;

// Shows the page of the context (0: the contents) in the help window, which
// belongs to mainWindow; without help, the message "Help file not found!"
// (an error box). True when the page was shown.
bool OpenHelpFile(unsigned context, QWidget* mainWindow);
