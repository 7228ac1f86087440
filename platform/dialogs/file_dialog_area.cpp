/*
 * Lets the navigation layer show and use a dialog item list through four callbacks that
 * HostFileDialogAreas hands over. Opening builds an invisible dialog and returns its window, from
 * which the other callbacks find the dialog again. Painting and hit testing work on that hidden
 * window, and closing disposes it together with its item list.
 */
#include "platform/dialogs/file_dialog_area.h"

#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/navigation/navigation.h"
#include "platform/quickdraw/qdhooks.h"

#include <cairo.h>

namespace qb::dialogs {
namespace {

WindowRef OpenArea(Handle itemList, const Rect& area)
{
    Handle copy = itemList; // the dialog owns its list; the caller releases its own
    if (HandToHand(&copy) != noErr)
        return nullptr;
    DialogRef d = NewDialog(nullptr, &area, nullptr, false, plainDBox, nullptr, false, 0, copy);
    return d ? GetDialogWindow(d) : nullptr;
}

void CloseArea(WindowRef window)
{
    if (DialogRef d = GetDialogFromWindow(window))
        DisposeDialog(d);
}

SInt16 ItemAt(WindowRef window, Point local)
{
    DialogRef d = GetDialogFromWindow(window);
    if (!d)
        return 0;
    const DialogItemIndexZeroBased found = FindDialogItem(d, local);
    // FindDialogItem counts from 0 with -1 for none, the host from 1 with 0 for none: 2 becomes 3
    // and -1 becomes 0.
    return found >= 0 ? SInt16(found + 1) : 0;
}

// Draws the items into the dialog's own pixels and copies them onto the file dialog's area.
void PaintArea(WindowRef window, cairo_t* cr)
{
    DialogRef d = GetDialogFromWindow(window);
    if (!d)
        return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortWindowPort(window);
    DrawDialog(d);
    SetPort(saved);
    qb::qd::PixelBuffer buf;
    if (!qb::qd::GetPortPixels(GetWindowPort(window), &buf) || !buf.base)
        return;
    const int width = buf.bounds.right - buf.bounds.left, height = buf.bounds.bottom - buf.bounds.top;
    if (width <= 0 || height <= 0)
        return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(s);
    unsigned char* out = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int v = 0; v < height; ++v) {
        auto* row = reinterpret_cast<uint32_t*>(out + size_t(v) * size_t(stride));
        // The port's bounds need not begin at 0, so their left and top are added for reading,
        // while the surface is written from 0.
        for (int h = 0; h < width; ++h)
            row[h] = qb::qd::ReadPixelARGB(buf, buf.bounds.left + h, buf.bounds.top + v);
    }
    // Cairo must be told that the pixels were written directly before it uses the surface as a
    // source.
    cairo_surface_mark_dirty(s);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(s);
}

} // namespace

void HostFileDialogAreas()
{
    qb::nav::CustomAreaHost host;
    host.open = OpenArea;
    host.close = CloseArea;
    host.itemAt = ItemAt;
    host.paint = PaintArea;
    qb::nav::SetCustomAreaHost(host);
}

} // namespace qb::dialogs
