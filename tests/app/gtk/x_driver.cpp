#include "x_driver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>

namespace xdriver {
namespace {

Display* gDisplay = nullptr;

std::string TitleOf(Window w)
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
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(gDisplay, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

void Key(KeySym sym, bool down)
{
    XTestFakeKeyEvent(gDisplay, XKeysymToKeycode(gDisplay, sym), down ? True : False, 0);
}

} // namespace

bool Open()
{
    gDisplay = XOpenDisplay(nullptr);
    int event, error, major, minor;
    return gDisplay && XTestQueryExtension(gDisplay, &event, &error, &major, &minor);
}

void Close()
{
    if (gDisplay)
        XCloseDisplay(gDisplay);
    gDisplay = nullptr;
}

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
    XImage* image
        = XGetImage(gDisplay, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    width = a.width;
    height = a.height;
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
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

} // namespace xdriver
