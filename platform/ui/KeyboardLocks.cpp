#include "platform/ui/KeyboardLocks.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

namespace
{
// The few libX11 calls needed, declared as libX11 defines them, with the
// display and the indicator map left opaque.
using Atom = unsigned long;
using InternAtomFn = Atom (*)(void* display, const char* name, int onlyIfExists);
using GetNamedIndicatorFn = int (*)(void* display, Atom name, int* index, int* state, void* map, int* real);

struct CXlib
{
    InternAtomFn m_internAtom = nullptr;
    GetNamedIndicatorFn m_getNamedIndicator = nullptr;
    Atom m_names[3] = {};
    void* m_display = nullptr;
};

// Looked up once per display; null when there is no X11 display or no libX11.
const CXlib* Xlib()
{
    static CXlib xlib;
    static bool tried = false;
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    void* display = x11 ? static_cast<void*>(x11->display()) : nullptr;
#else
    void* display = nullptr;
#endif
    if (!display)
        return nullptr;
    if (tried)
        return xlib.m_display == display ? &xlib : nullptr;
    tried = true;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return nullptr;
    xlib.m_internAtom = reinterpret_cast<InternAtomFn>(dlsym(library, "XInternAtom"));
    xlib.m_getNamedIndicator = reinterpret_cast<GetNamedIndicatorFn>(dlsym(library, "XkbGetNamedIndicator"));
    if (!xlib.m_internAtom || !xlib.m_getNamedIndicator)
        return nullptr;
    const char* names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (int i = 0; i < 3; ++i)
        xlib.m_names[i] = xlib.m_internAtom(display, names[i], 0);
    xlib.m_display = display;
    return &xlib;
}
} // namespace

CKeyboardLocks ReadKeyboardLocks()
{
    CKeyboardLocks locks;
    const CXlib* xlib = Xlib();
    if (!xlib)
        return locks;
    bool* states[3] = {&locks.m_caps, &locks.m_num, &locks.m_scroll};
    for (int i = 0; i < 3; ++i)
    {
        int on = 0;
        if (xlib->m_getNamedIndicator(xlib->m_display, xlib->m_names[i], nullptr, &on, nullptr, nullptr))
        {
            *states[i] = on != 0;
            locks.m_known = true;
        }
    }
    return locks;
}
