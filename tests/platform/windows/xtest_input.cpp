// Plays input through the X server's test extension. Kept apart from the toolkit headers:
// the X11 headers declare names (Cursor, Window...) the toolkit layer uses too.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

// Moves the pointer to (x, y) on the screen, clicks the primary button and types "a".
bool PlayClickAndKey(int x, int y)
{
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    int event, error, major, minor;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor))
        return false;
    XTestFakeMotionEvent(d, -1, x, y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    KeyCode a = XKeysymToKeycode(d, XK_a);
    XTestFakeKeyEvent(d, a, True, 0);
    XTestFakeKeyEvent(d, a, False, 0);
    XFlush(d);
    return true;
}
