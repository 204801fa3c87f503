#pragma once
// Opening a file, folder or address with the desktop on the user's behalf:
// where that fails (no program opens it, as without xdg-open, or the file
// is gone) the user is told why in a message, instead of nothing happening.
//
// UI thread only.

#include <string>

// ShellOpen of target; false, after the message, when it was not opened.
bool OpenWithDesktop(const std::string& target);
