/*
 * Copies a pixel map into a cairo image surface and lets cairo write the PNG; the port and
 * screenshot functions only find the pixel map or the path and pass them down to that one routine.
 */
#include "support/png_dump.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "platform/quickdraw/qdhooks.h"

namespace qb::test {

bool WritePixMapPNG(PixMapHandle pm, const std::string& path)
{
    qb::qd::PixelBuffer buf;
    if (!pm || !*pm || !qb::qd::GetPixMapPixels(*pm, &buf))
        return false;
    int w = buf.bounds.right - buf.bounds.left, h = buf.bounds.bottom - buf.bounds.top;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Rows advance by cairo's stride, which may exceed w * 4 bytes, and left and top are added
    // because the bounds need not start at 0. ARGB32 holds premultiplied colour, so forcing alpha
    // to FF lets the colour bytes go in unscaled.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | qb::qd::ReadPixelARGB(buf, buf.bounds.left + x, buf.bounds.top + y);
    }
    cairo_surface_mark_dirty(s);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

bool WritePortPNG(CGrafPtr port, const std::string& path)
{
    return port && WritePixMapPNG(port->portPixMap, path);
}

std::string ScreenshotPath(const std::string& name)
{
    const char* dir = std::getenv("QUILLBOX_SCREENSHOT_DIR");
    if (!dir || !*dir)
        return {};
    // With an error code, a folder that cannot be made does not throw here; writing the PNG fails
    // instead.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return (std::filesystem::path(dir) / (name + ".png")).string();
}

bool SaveScreenshot(CGrafPtr port, const std::string& name)
{
    std::string path = ScreenshotPath(name);
    return path.empty() || WritePortPNG(port, path);
}

} // namespace qb::test
