/*
 * Plays a user at an X server: it sends keys, pointer motions and button presses through the XTest
 * extension, finds windows by title and reads their pixels back. Open must succeed first, since
 * the work goes over the one connection in gDisplay, until Close ends it. Keys reach the window
 * with the input focus and buttons the one under the pointer. The input calls sync before they
 * return, so the server has the events by then, though the program may still be handling them.
 */
#include "x_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <cstdio>
#include <unistd.h>

namespace xdriver {
namespace {

Display* gDisplay = nullptr;
Window gOwner = 0; // the driver's own window for the selections it claims; goes with the connection

std::string TitleOf(unsigned long w)
{
    Atom utf8 = XInternAtom(gDisplay, "UTF8_STRING", False);
    Atom netName = XInternAtom(gDisplay, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(gDisplay, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success
        && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    // Also reached when the UTF-8 name exists but is empty or of another type; the older WM_NAME
    // then serves.
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(gDisplay, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

// A window the driver looks at can go at any moment (a menu closing, a dialog ending): the
// request about it fails with BadWindow, BadDrawable or BadMatch, and the driver goes on as if
// the window were not there. Xlib's own handler would end the whole test.
int OnXError(Display*, XErrorEvent* e)
{
    if (e->error_code != BadWindow && e->error_code != BadDrawable && e->error_code != BadMatch)
        fprintf(stderr, "X error %d (request %d)\n", e->error_code, e->request_code);
    return 0;
}

// Only queues the event, so callers must sync. A keycode carries no Shift: 'P' and 'p' press the
// same key, and the modifier is the caller's to hold.
void Key(KeySym sym, bool down)
{
    XTestFakeKeyEvent(gDisplay, XKeysymToKeycode(gDisplay, sym), down ? True : False, 0);
}

} // namespace

bool Open() { return Open(""); }

bool Open(const std::string& display)
{
    // A null name makes Xlib take the display from the DISPLAY variable.
    gDisplay = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    XSetErrorHandler(OnXError);
    int event, error, major, minor;
    // Without XTest this is false with the connection still open; Close ends it.
    return gDisplay && XTestQueryExtension(gDisplay, &event, &error, &major, &minor);
}

void Close()
{
    if (gDisplay)
        XCloseDisplay(gDisplay);
    gDisplay = nullptr;
    // The id died with the connection; kept, it would make ClaimSelection use a dead window after
    // another Open.
    gOwner = 0;
}

// Matches any part of a title among the root's viewable direct children. XQueryTree lists them
// bottom to top, so the lowest match wins; 0 means none.
unsigned long FindWindow(const std::string& title)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(gDisplay, DefaultRootWindow(gDisplay), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(gDisplay, children[i], &a) && a.map_state == IsViewable
            && TitleOf(children[i]).find(title) != std::string::npos)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<uint32_t> Capture(unsigned long window, int& width, int& height)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(gDisplay, window, &a))
        return {};
    // Fails for a window that is unmapped or partly off the screen, which gives an empty result
    // and leaves width and height untouched.
    XImage* image
        = XGetImage(gDisplay, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    width = a.width;
    height = a.height;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    // Pixel (x, y) lands at y * width + x, so (5, 2) in a width of 100 is entry 205. The mask
    // drops bits above the 24 of colour, which could otherwise make equal pictures compare
    // unequal.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixels;
}

bool WritePNG(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // The stride counts bytes, so the row is found on the byte pointer before x counts 32-bit
    // pixels. Cairo needs the flush before such direct writes and the dirty mark after them.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = pixels[size_t(y) * size_t(width) + size_t(x)];
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

void Focus(unsigned long window)
{
    XRaiseWindow(gDisplay, window);
    XSetInputFocus(gDisplay, window, RevertToParent, CurrentTime);
    XSync(gDisplay, False);
}

// Takes only a to z and space, as the key is an offset from XK_a: 'c' gives XK_a + 2. TypeText
// handles the rest.
void Type(const std::string& letters)
{
    for (char c : letters) {
        const KeySym sym = c == ' ' ? XK_space : KeySym(XK_a + (c - 'a'));
        Key(sym, true);
        Key(sym, false);
    }
    XSync(gDisplay, False);
}

void PressControl(char letter)
{
    const KeySym sym = KeySym(XK_a + (letter - 'a'));
    Key(XK_Control_L, true);
    Key(sym, true);
    Key(sym, false);
    Key(XK_Control_L, false);
    XSync(gDisplay, False);
}

void TypeText(const std::string& text)
{
    for (char c : text) {
        // Latin-1 keysyms equal their character codes, so a byte serves as its own keysym.
        KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : KeySym(static_cast<unsigned char>(c));
        const KeyCode code = XKeysymToKeycode(gDisplay, sym);
        // A character with no key in the server's map is left out silently.
        if (!code)
            continue;
        // A character on the key's second level needs Shift.
        const bool shift = XkbKeycodeToKeysym(gDisplay, code, 0, 0) != sym;
        if (shift)
            Key(XK_Shift_L, true);
        Key(sym, true);
        Key(sym, false);
        if (shift)
            Key(XK_Shift_L, false);
    }
    XSync(gDisplay, False);
}

void Keys(const std::string& chord)
{
    std::vector<KeySym> held;
    std::string rest = chord;
    // A plus at the front is the key itself: "ctrl++" holds Control, leaves "+" and stops. Any
    // modifier name but ctrl and shift counts as Alt. Shift is not added for a character that
    // needs it; the chord must name it.
    for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus > 0;) {
        const std::string name = rest.substr(0, plus);
        rest = rest.substr(plus + 1);
        held.push_back(name == "ctrl" ? XK_Control_L : name == "shift" ? XK_Shift_L : XK_Alt_L);
    }
    KeySym sym
        = rest.size() == 1 ? KeySym(static_cast<unsigned char>(rest[0])) : XStringToKeysym(rest.c_str());
    if (sym >= 'A' && sym <= 'Z')
        sym += 'a' - 'A'; // the key, not the shifted character
    for (KeySym m : held)
        Key(m, true);
    Key(sym, true);
    Key(sym, false);
    for (auto m = held.rbegin(); m != held.rend(); ++m)
        Key(*m, false);
    XSync(gDisplay, False);
}

std::string Title(unsigned long window) { return TitleOf(window); }

// Passing true picks windows that bypass the window manager, such as menus; false picks ordinary
// ones. Those one pixel wide or high are left out.
std::vector<unsigned long> TopWindows(bool overrideRedirect)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::vector<unsigned long> found;
    if (!XQueryTree(gDisplay, DefaultRootWindow(gDisplay), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(gDisplay, children[i], &a) && a.map_state == IsViewable
            && bool(a.override_redirect) == overrideRedirect && a.width > 1 && a.height > 1)
            found.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return found;
}

bool Geometry(unsigned long window, int& x, int& y, int& width, int& height)
{
    XWindowAttributes a;
    Window child;
    // The attributes give a position relative to the parent, so the window's corner is translated
    // to root coordinates, which MovePointer needs.
    if (!XGetWindowAttributes(gDisplay, window, &a)
        || !XTranslateCoordinates(gDisplay, window, DefaultRootWindow(gDisplay), 0, 0, &x, &y, &child))
        return false;
    width = a.width;
    height = a.height;
    return true;
}

unsigned long SelectionOwner(const std::string& selection)
{
    return XGetSelectionOwner(gDisplay, XInternAtom(gDisplay, selection.c_str(), False));
}

unsigned long ClaimSelection(const std::string& selection)
{
    // One unmapped window owns every selection claimed, and is made on first use.
    if (!gOwner)
        gOwner = XCreateWindow(
            gDisplay, DefaultRootWindow(gDisplay), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XSetSelectionOwner(gDisplay, XInternAtom(gDisplay, selection.c_str(), False), gOwner, CurrentTime);
    XSync(gDisplay, False);
    return gOwner;
}

bool MoveWindow(unsigned long window, int x, int y)
{
    int ox, oy, w, h;
    // Serves only to tell whether the window still exists.
    if (!Geometry(window, ox, oy, w, h))
        return false;
    XMoveWindow(gDisplay, window, x, y);
    XSync(gDisplay, False);
    return true;
}

bool PaintOver(unsigned long window, uint32_t rgb)
{
    int x, y, width, height;
    if (!Geometry(window, x, y, width, height))
        return false;
    GC gc = XCreateGC(gDisplay, window, 0, nullptr);
    XSetForeground(gDisplay, gc, rgb); // the server's 24-bit true colour visual
    XFillRectangle(gDisplay, window, gc, 0, 0, unsigned(width), unsigned(height));
    XFreeGC(gDisplay, gc);
    // The zeroed fields make this one exposure of the whole window from its corner. It follows the
    // fill, so the program's repaint lands on top, and whatever it fails to repaint stays in the
    // fill colour.
    XEvent e {};
    e.xexpose.type = Expose;
    e.xexpose.display = gDisplay;
    e.xexpose.window = window;
    e.xexpose.width = width;
    e.xexpose.height = height;
    XSendEvent(gDisplay, window, False, ExposureMask, &e);
    XSync(gDisplay, False);
    return true;
}

void MovePointer(int x, int y)
{
    XTestFakeMotionEvent(gDisplay, -1, x, y, 0);
    XSync(gDisplay, False);
}

void Button(int button, bool down)
{
    XTestFakeButtonEvent(gDisplay, unsigned(button), down ? True : False, 0);
    XSync(gDisplay, False);
}

// The press goes to whatever window lies on top at that point, which need not be this one.
void Click(unsigned long window, int x, int y, int button)
{
    int wx = 0, wy = 0, w = 0, h = 0;
    if (!Geometry(window, wx, wy, w, h))
        return;
    MovePointer(wx + x, wy + y);
    Button(button, true);
    Button(button, false);
}

void Drag(unsigned long window, int x0, int y0, int x1, int y1, int steps)
{
    int wx = 0, wy = 0, w = 0, h = 0;
    if (!Geometry(window, wx, wy, w, h))
        return;
    MovePointer(wx + x0, wy + y0);
    Button(1, true);
    // The motions come paced, as a hand's do, so that the program sees the drag begin.
    for (int i = 1; i <= steps; ++i) {
        usleep(20000);
        // Each point is worked out from the start and multiplied before dividing, so rounding
        // never adds up and the last lands on the end: 10 to 20 in 4 steps gives 12, 15, 17, 20.
        MovePointer(wx + x0 + (x1 - x0) * i / steps, wy + y0 + (y1 - y0) * i / steps);
    }
    usleep(50000);
    Button(1, false);
}

} // namespace xdriver
