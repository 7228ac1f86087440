// The document and page brackets: each page's drawing is recorded from its printing port and,
// when the document ends, drawn again at up to four times the resolution and painted onto the
// paper.
#include "platform/printing/printinternal.h"

#include "platform/backend/backend.h"

#include <cstdint>

#include <algorithm>
#include <cmath>
#include <cstring>

// Owns its copies of setup and settings and the pictures in `pages`, all released by
// PMEndDocument. `port` doubles as the open-page flag: PMBeginPage refuses when it is set and
// PMEndPage when it is null.
struct OpaquePMPrintContext {
    OpaquePMPageFormat format; // copies of what the document began with
    OpaquePMPrintSettings settings;
    std::vector<qb::printing::Page> pages;
    GWorldPtr port = nullptr; // the page's port, while a page is open
    PicHandle recording = nullptr;
    Rect bounds;
    int pageNumber = 0;
    bool cancelled = false; // the user cancelled: nothing is sent
};

namespace qb::printing {

namespace {

// At four bytes a pixel this is about 160 MB for one page's world.
constexpr double kMaxPixels = 40e6; // the oversampled page is kept below this

// A GWorld of the size of `r`, made current while `draw` runs (the port and device before are
// restored). Null when memory runs out.
template <typename F> GWorldPtr DrawOffscreen(const Rect& r, F&& draw)
{
    // The caller owns the returned world and must hand it to Dispose. `draw` runs after the erase,
    // so whatever it leaves untouched stays in the background colour.
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &r, nullptr, nullptr, 0) != noErr || !world)
        return nullptr;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    LockPixels(GetGWorldPixMap(world));
    EraseRect(&r);
    draw();
    SetGWorld(savedPort, savedDevice);
    return world;
}

void Dispose(GWorldPtr world)
{
    if (!world)
        return;
    // If the world's device is still current, the main device takes its place first; otherwise the
    // current device would point at freed memory.
    if (GetGDevice() == GetGWorldDevice(world))
        SetGDevice(GetMainDevice());
    DisposeGWorld(world);
}

// The world's pixels as a cairo surface (a copy when the row length does not suit cairo).
cairo_surface_t* SurfaceOf(GWorldPtr world, int width, int height, std::vector<uint8_t>& copy)
{
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    long rowBytes = GetPixRowBytes(pm);
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    // Neither surface takes over its pixels: the direct one reads the world's memory and the other
    // reads `copy`, so the caller keeps both alive until the surface is destroyed.
    if (rowBytes == stride)
        return cairo_image_surface_create_for_data(base, CAIRO_FORMAT_RGB24, width, height, stride);
    copy.resize(size_t(stride) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(
            copy.data() + size_t(y) * size_t(stride), base + size_t(y) * size_t(rowBytes), size_t(width) * 4);
    return cairo_image_surface_create_for_data(copy.data(), CAIRO_FORMAT_RGB24, width, height, stride);
}

} // namespace

// Draws the recorded picture into a larger world, then shrinks it onto `cr`, so text and curves
// keep more detail than at 72 dpi. When no world can be made the page is left unpainted and no
// error is reported.
void PaintPage(cairo_t* cr, const Page& page, const Geometry& g)
{
    int w = page.bounds.right - page.bounds.left, h = page.bounds.bottom - page.bounds.top;
    int factor = 4;
    // A 576 by 720 page stays at 4 (about 6.6 million pixels). A 3000 by 3000 page gives 144
    // million at 4, 81 million at 3 and 36 million at 2, so it uses 2. At 1 the loop stops
    // whatever the size.
    while (factor > 1 && double(w) * factor * double(h) * factor > kMaxPixels)
        --factor;
    // Rect coordinates are 16-bit, so the sides are limited before they are narrowed.
    Rect big { 0, 0, int16_t(std::min(h * factor, 32000)), int16_t(std::min(w * factor, 32000)) };
    GWorldPtr world = DrawOffscreen(big, [&] { DrawPicture(page.picture, &big); });
    // The page at its own size needs far less memory (a sixteenth of that at factor 4), so a
    // coarser page is tried before giving up.
    if (!world && factor > 1) {
        factor = 1;
        big = Rect { 0, 0, int16_t(h), int16_t(w) };
        world = DrawOffscreen(big, [&] { DrawPicture(page.picture, &big); });
    }
    if (!world)
        return;
    std::vector<uint8_t> copy;
    cairo_surface_t* image = SurfaceOf(world, big.right, big.bottom, copy);
    cairo_save(cr);
    // Undoes the oversampling and applies the page format's percentage together: at 100% and
    // factor 4 this is 0.25, so 2304 pixels cover 576 points; at 50% it is 0.125.
    double s = (g.scale / 100.0) / factor;
    cairo_scale(cr, s, s);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, big.right, big.bottom);
    cairo_fill(cr);
    cairo_restore(cr);
    // The surface may read the world's pixels directly, so it has to go before the world does.
    cairo_surface_destroy(image);
    Dispose(world);
}

std::vector<uint32_t> PaperImage(const Page& page, const Geometry& g, int& width, int& height)
{
    // One pixel per point, so 612 by 792 points gives an image of that size. The clamp keeps a
    // zero or huge paper size from producing an empty or enormous buffer.
    width = std::clamp(int(std::lround(g.paperWidth)), 1, 8000);
    height = std::clamp(int(std::lround(g.paperHeight)), 1, 8000);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFF);
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width, height, width * 4);
    cairo_t* cr = cairo_create(s);
    // PaintPage draws from the printable page's corner, so the origin moves in by the left and top
    // margins.
    cairo_translate(cr, g.left, g.top);
    PaintPage(cr, page, g);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    // Cairo leaves the top byte of RGB24 pixels undefined, so the alpha is set to opaque here,
    // after the surface is finished.
    for (uint32_t& p : pixels)
        p |= 0xFF000000;
    return pixels;
}

OSStatus RunPageSetupDialog(PMPageFormat format, bool& accepted)
{
    return qb::backend::IsHeadless() ? headless::RunPageSetupDialog(format, accepted)
                                     : gtk::RunPageSetupDialog(format, accepted);
}

OSStatus RunPrintDialog(PMPrintSettings settings, PMPageFormat format, bool& accepted)
{
    return qb::backend::IsHeadless() ? headless::RunPrintDialog(settings, accepted)
                                     : gtk::RunPrintDialog(settings, format, accepted);
}

OSStatus SendJob(const std::vector<Page>& pages, PMPrintSettings settings, PMPageFormat format)
{
    // The headless backend gets only the computed geometry, while gtk needs the page format with
    // its setup.
    return qb::backend::IsHeadless() ? headless::SendJob(pages, settings, GeometryOf(format))
                                     : gtk::SendJob(pages, settings, format);
}

} // namespace qb::printing

using namespace qb::printing;

namespace {

void DisposePages(PMPrintContext c)
{
    for (Page& p : c->pages)
        KillPicture(p.picture);
    c->pages.clear();
}

// Ends the recording and frees the page's port. With `keep` the picture passes to `pages`;
// otherwise it is killed. Without an open page it does nothing, which lets PMEndDocument call it
// unconditionally.
void ClosePage(PMPrintContext c, bool keep)
{
    if (!c->port)
        return;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    // ClosePicture acts on the current port, so the page's port must be current whatever the
    // caller has selected since.
    SetPort(c->port);
    ClosePicture();
    // A caller still drawing in the page's port gets only its device back, since that port is
    // about to be disposed.
    if (savedPort != c->port)
        SetGWorld(savedPort, savedDevice);
    else
        SetGDevice(savedDevice);
    if (keep && c->recording)
        c->pages.push_back(Page { c->recording, c->bounds });
    else if (c->recording)
        KillPicture(c->recording);
    c->recording = nullptr;
    if (GetGDevice() == GetGWorldDevice(c->port))
        SetGDevice(GetMainDevice());
    DisposeGWorld(c->port); // the current port is left null when it was this one
    c->port = nullptr;
}

} // namespace

OSStatus PMBeginDocument(PMPrintSettings printSettings, PMPageFormat pageFormat, PMPrintContext* printContext)
{
    if (!printContext)
        return Result(paramErr);
    *printContext = nullptr;
    if (!printSettings || !printSettings->settings)
        return Result(kPMInvalidPrintSettings);
    if (!pageFormat || !pageFormat->setup)
        return Result(kPMInvalidPageFormat);
    if (!IsOpen())
        return Result(kPMOutOfScope);
    auto* c = new OpaquePMPrintContext;
    // The job works on copies, so later changes to the caller's format or settings do not reach
    // it.
    c->format.setup = gtk_page_setup_copy(pageFormat->setup);
    c->format.scale = pageFormat->scale;
    c->settings.settings = gtk_print_settings_copy(printSettings->settings);
    c->settings.first = printSettings->first;
    c->settings.last = printSettings->last;
    c->settings.copies = printSettings->copies;
    // Worked out once, so all pages of the document share the same bounds.
    c->bounds = PortBounds(GeometryOf(&c->format));
    if (qb::backend::IsHeadless())
        headless::JobStarted();
    *printContext = c;
    return Result(noErr);
}

OSStatus PMBeginPage(PMPrintContext c, const PMRect*)
{
    if (!c || c->port)
        return Result(paramErr);
    // Counted before the cancel check, so the first page asks about page 1.
    ++c->pageNumber;
    if (qb::backend::IsHeadless() && headless::CancelsAt(c->pageNumber)) {
        c->cancelled = true;
        return Result(kPMCancel);
    }
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &c->bounds, nullptr, nullptr, 0) != noErr || !world)
        return Result(kPMGeneralError);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    // The port is current only while it is erased and the picture opened. The caller's port then
    // comes back, so the caller must fetch this one with PMGetGrafPtr and select it before
    // drawing.
    SetGWorld(world, nullptr);
    LockPixels(GetGWorldPixMap(world));
    EraseRect(&c->bounds);
    c->recording = OpenPicture(&c->bounds);
    SetGWorld(savedPort, savedDevice);
    // Stored before the recording is checked, because ClosePage frees only a port it finds here.
    c->port = world;
    if (!c->recording) {
        ClosePage(c, false);
        return Result(kPMGeneralError);
    }
    return Result(noErr);
}

OSStatus PMGetGrafPtr(PMPrintContext c, GrafPtr* grafPort)
{
    if (!c || !grafPort)
        return Result(paramErr);
    *grafPort = c->port;
    // Between pages the caller receives a null port together with kPMOutOfScope.
    return Result(c->port ? OSStatus(noErr) : OSStatus(kPMOutOfScope));
}

OSStatus PMEndPage(PMPrintContext c)
{
    if (!c || !c->port)
        return Result(paramErr);
    ClosePage(c, true);
    return Result(noErr);
}

OSStatus PMEndDocument(PMPrintContext c)
{
    if (!c)
        return Result(paramErr);
    // A page left open is closed and kept, so it still prints.
    ClosePage(c, true);
    OSStatus err = noErr;
    if (!c->pages.empty() && !c->cancelled)
        err = SendJob(c->pages, &c->settings, &c->format);
    // Cleanup runs whether the job was sent, failed, cancelled or empty; the context is invalid
    // after this call.
    DisposePages(c);
    g_object_unref(c->format.setup);
    g_object_unref(c->settings.settings);
    delete c;
    return Result(err);
}
