#pragma once
// The Qt platform the program runs on when nobody chose one. On a machine
// reached over a terminal there is no display to connect to, and Qt's own
// choice (xcb) would abort the program before its first line; the program
// goes on offscreen instead, showing nothing, and says so. Called before the
// QApplication is made.

#include <string>

// True when neither DISPLAY nor WAYLAND_DISPLAY names a display and no
// platform was chosen by QT_QPA_PLATFORM or a "-platform" argument (the
// values are those of the environment, null when unset; argv as main gets
// it).
bool NeedsOffscreenPlatform(const char* display, const char* waylandDisplay, const char* qpaPlatform, int argc,
                            const char* const* argv);

// The one line said on standard error when the program goes offscreen.
std::string OffscreenNotice();

// Chooses the offscreen platform when NeedsOffscreenPlatform says so for
// this process, saying so on standard error; whether it did.
bool ChooseOffscreenWithoutDisplay(int argc, const char* const* argv);

// Drops the warning Qt's offscreen platform gives each time a window's size
// limits change ("This plugin does not support propagateSizeHints()"): it
// has no window manager to pass them to, and nothing is wrong. Every other
// message goes on to the handler installed before.
void QuietOffscreenSizeHintWarnings();
