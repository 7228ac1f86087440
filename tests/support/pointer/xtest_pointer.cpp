// Pointer input through the X server's test extension, kept apart from the toolkit headers
// (the X11 headers declare names the toolkit layer uses too).
#include "support/pointer/xtest_pointer.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

bool PointerTestAvailable()
{
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    int event, error, major, minor;
    return XTestQueryExtension(d, &event, &error, &major, &minor);
}

void PointerMove(int x, int y)
{
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XFlush(d);
}

void PointerButton(bool down)
{
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XTestFakeButtonEvent(d, 1, down ? True : False, 0);
    XFlush(d);
}

bool PlayClickAndKey(int x, int y)
{
    if (!PointerTestAvailable())
        return false;
    PointerMove(x, y);
    PointerButton(true);
    PointerButton(false);
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    KeyCode a = XKeysymToKeycode(d, XK_a);
    XTestFakeKeyEvent(d, a, True, 0);
    XTestFakeKeyEvent(d, a, False, 0);
    XFlush(d);
    return true;
}
