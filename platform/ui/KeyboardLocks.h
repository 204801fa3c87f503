#pragma once
// The state of the Caps Lock, Num Lock and Scroll Lock keys, for the status
// bar's indicators. Qt does not say; on X11 the keyboard extension of the
// display Qt already uses does (libX11 is loaded at run time, so the program
// runs the same without it). On any other platform (offscreen, Wayland) the
// state is unknown and reads as off. UI thread.

struct CKeyboardLocks
{
    bool m_known = false; // false: the platform cannot tell; all read off
    bool m_caps = false;
    bool m_num = false;
    bool m_scroll = false;
};

CKeyboardLocks ReadKeyboardLocks();
