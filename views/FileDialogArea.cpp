/*
 * Backs a file dialog's extra area with an invisible dialog built from the program's item list.
 * The four callbacks are registered together as one host; OpenArea returns a window, and the
 * others take a window and look up its dialog. Painting draws the items off screen and copies the
 * pixels across with cairo.
 */
#include "views/FileDialogArea.h"

#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/navigation/navigation.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/windows/windows.h"

#include <cairo.h>

#include <vector>

namespace {

WindowRef OpenArea(Handle items, const Rect& area)
{
    // HandToHand swaps in a duplicate, because the new dialog takes over the list it is given
    // while the caller keeps its own.
    Handle copy = items;
    if (HandToHand(&copy) != noErr)
        return nullptr;
    DialogRef dialog = NewDialog(nullptr, &area, nullptr, false, plainDBox, nullptr, false, 0, copy);
    return dialog ? GetDialogWindow(dialog) : nullptr;
}

void CloseArea(WindowRef window)
{
    if (DialogRef dialog = GetDialogFromWindow(window))
        DisposeDialog(dialog);
}

SInt16 ItemAt(WindowRef window, Point local)
{
    DialogRef dialog = GetDialogFromWindow(window);
    // FindDialogItem counts from 0 and gives -1 for a miss, so adding 1 yields item numbers from
    // 1, and 0 for none.
    return dialog ? SInt16(FindDialogItem(dialog, local) + 1) : SInt16(0);
}

// The items drawn into the dialog's own pixels, then copied onto the file dialog's area.
void PaintArea(WindowRef window, cairo_t* cr)
{
    DialogRef dialog = GetDialogFromWindow(window);
    if (!dialog)
        return;
    DrawDialog(dialog);
    qb::qd::PixelBuffer pixels;
    if (!qb::qd::GetPortPixels(GetWindowPort(window), &pixels))
        return;
    const int width = pixels.bounds.right - pixels.bounds.left;
    const int height = pixels.bounds.bottom - pixels.bounds.top;
    if (width <= 0 || height <= 0)
        return;
    // cairo sets the row length in bytes; at four bytes a pixel, stride / 4 is the step between
    // rows of argb.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    std::vector<uint32_t> argb(size_t(stride / 4) * size_t(height));
    for (int v = 0; v < height; ++v)
        for (int h = 0; h < width; ++h)
            argb[size_t(v) * size_t(stride / 4) + size_t(h)]
                = qb::qd::ReadPixelARGB(pixels, pixels.bounds.left + h, pixels.bounds.top + v);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(argb.data()), CAIRO_FORMAT_RGB24, width, height, stride);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
}

} // namespace

void InstallFileDialogAreaHost()
{
    qb::nav::CustomAreaHost host;
    host.open = OpenArea;
    host.close = CloseArea;
    host.itemAt = ItemAt;
    host.paint = PaintArea;
    qb::nav::SetCustomAreaHost(host);
}
