/*
 * Keeps each importer and exporter as a heap record listed in a live set, and entry points look
 * the instance up there before reading its fields. An importer holds a source, either file bytes
 * or a borrowed handle; pictures are replayed from those bytes on each use, while other formats
 * are decoded once into a cached raster that is dropped when the source changes. Drawing sends
 * that raster through cairo for scaling and then to the port's bits procedure. An exporter holds
 * one input and one output, and nothing is read or written until the export call, which copies,
 * wraps or re-encodes depending on the input and the target kind.
 */
#include "platform/images/graphics.h"

#include "platform/base/intlimits.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/pictures/pictwriter.h"
#include "platform/quickdraw/qdhooks.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <set>

// One record type serves both roles, and the exporter flag, set at opening, tells which group of
// fields has meaning. Handles, ports, worlds and pictures given by the caller are borrowed; the
// clip region is the record's own and is disposed at closing.
struct ComponentInstanceRecord {
    bool exporter = false;
    // For an importer this chooses between playing a picture and decoding pixels; for an exporter
    // it is the output format.
    qb::images::Kind kind = qb::images::Kind::Unknown;

    // Importers: the data (a file's bytes, or a handle read when needed) and the drawing setup.
    bool haveFile = false;
    FSSpec file;
    // Read in full when the file is set, so later changes to the file on disk do not show up here.
    std::vector<uint8_t> fileData;
    // Takes precedence over the file data in DataOf. The two data setters each clear the other
    // source, so at most one is active.
    Handle dataHandle = nullptr;
    // While false, the importer uses whatever port is current at the time of the call.
    bool portSet = false;
    CGrafPtr port = nullptr;
    bool boundsSet = false;
    Rect bounds;
    RgnHandle clip = nullptr;
    // Means that decoding was attempted, not that it succeeded: a failure is kept in decodeError
    // and returned again without another try.
    bool decoded = false;
    OSErr decodeError = noErr;
    qb::images::Raster raster;

    // Exporters.
    PicHandle inPicture = nullptr;
    // The three inputs exclude each other, since each setter clears the other two. This importer
    // may be closed before the export, so it is looked up with Importer again before use.
    ComponentInstance inImporter = nullptr;
    GWorldPtr inWorld = nullptr;
    bool haveOutFile = false;
    FSSpec outFile;
    Handle outHandle = nullptr;
    // On a 0 to 100 scale, as GraphicsExportSetCompressionQuality computes it.
    int quality = 75;
};

namespace qb::images {

namespace {

// The instances opened and not yet closed. The set is allocated once and not deleted, so it can
// still be used while other static objects are being destroyed at exit.
std::set<ComponentInstance>& Live()
{
    static auto* live = new std::set<ComponentInstance>();
    return *live;
}

// Gives the instance back if it is live and an importer, otherwise null. Membership is tested by
// pointer value before the record is dereferenced, so a closed instance is refused without reading
// its freed memory.
ComponentInstance Importer(ComponentInstance ci)
{
    return ci && Live().count(ci) && !ci->exporter ? ci : nullptr;
}

ComponentInstance Exporter(ComponentInstance ci)
{
    return ci && Live().count(ci) && ci->exporter ? ci : nullptr;
}

// Wider than Writable: GIF, BMP and TGA can be opened by an importer but not by an exporter. An
// unknown kind is in neither list.
bool Readable(Kind k)
{
    return k == Kind::PICT || k == Kind::PNG || k == Kind::JPEG || k == Kind::GIF || k == Kind::TIFF
        || k == Kind::BMP || k == Kind::TGA;
}

bool Writable(Kind k) { return k == Kind::PICT || k == Kind::PNG || k == Kind::JPEG || k == Kind::TIFF; }

// The importer's bytes (a view of its file data or of its handle).
bool DataOf(ComponentInstance ci, const uint8_t** data, size_t* size)
{
    // The result points straight into the handle's block, so it holds only until that block is
    // moved, resized or disposed.
    if (ci->dataHandle) {
        // A handle whose block is gone counts as having no data.
        if (!*ci->dataHandle)
            return false;
        *data = reinterpret_cast<const uint8_t*>(*ci->dataHandle);
        *size = size_t(GetHandleSize(ci->dataHandle));
        return true;
    }
    if (ci->haveFile) {
        *data = ci->fileData.data();
        *size = ci->fileData.size();
        return true;
    }
    // An importer opened by type alone ends up here until one of the data setters is called.
    return false;
}

// The picture inside an importer's PICT data (after a file header when there is one).
bool PictureBytes(ComponentInstance ci, const uint8_t** data, size_t* size)
{
    const uint8_t* p = nullptr;
    size_t n = 0;
    if (!DataOf(ci, &p, &n))
        return false;
    // The offset skips a file header when there is one, so the same code takes a picture file's
    // bytes and bare picture data.
    size_t offset = pict::PictureDataOffset(p, n);
    pict::PictHeader h;
    // Parsing the header is the validity test; the outputs are set only when it succeeds.
    if (!pict::ReadPictHeader(p + offset, n - offset, h))
        return false;
    *data = p + offset;
    *size = n - offset;
    return true;
}

// Keeps the size and drops the position: top 10, left 20, bottom 110, right 220 becomes 0, 0, 100,
// 200.
Rect FrameAtOrigin(const Rect& frame)
{
    return { 0, 0, int16_t(frame.bottom - frame.top), int16_t(frame.right - frame.left) };
}

// Decodes at most once per source. Missing data gives paramErr and is not cached, so the next call
// looks for the data again.
OSErr Decode(ComponentInstance ci)
{
    if (ci->decoded)
        return ci->decodeError;
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!DataOf(ci, &data, &size))
        return paramErr;
    // Set before the result is known, so that bad data is not decoded again on each call.
    ci->decoded = true;
    ci->decodeError = DecodeImage(data, size, ci->raster);
    // Keeps paramErr for missing data, so callers can tell that from data which cannot be decoded.
    if (ci->decodeError == paramErr)
        ci->decodeError = codecBadDataErr;
    return ci->decodeError;
}

// Must run whenever the source changes; otherwise Decode would go on returning the previous image
// or error.
void Invalidate(ComponentInstance ci)
{
    ci->decoded = false;
    ci->decodeError = noErr;
    ci->raster = {};
}

// Draws a picture at its natural size on white into a 32-bit world and reads the pixels.
OSErr RenderPicture(const uint8_t* data, size_t size, Raster& out)
{
    pict::PictHeader h;
    if (!pict::ReadPictHeader(data, size, h))
        return codecBadDataErr;
    Rect bounds = FrameAtOrigin(h.frame);
    // Refuses empty frames and also extents over 32767, which turn negative when FrameAtOrigin
    // narrows them: 40000 becomes -25536.
    if (bounds.right <= 0 || bounds.bottom <= 0)
        return codecBadDataErr;
    // Checked before the world is created, so a huge frame in the header cannot cause an equally
    // huge allocation.
    if (size_t(bounds.right) * bounds.bottom > kMaxRasterPixels)
        return memFullErr;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // The caller's port and device are put back after drawing. The early return for a failed
    // NewGWorld needs no restore because the switch has not happened yet.
    GetGWorld(&savedPort, &savedDevice);
    GWorldPtr world = nullptr;
    OSErr err = NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
    if (err != noErr)
        return err;
    SetGWorld(world, nullptr);
    // A picture may leave parts of its frame undrawn, so the background has to be filled before it
    // plays.
    EraseRect(&bounds);
    qb::pictures::PlayPicture(data, size, bounds);
    qd::PixelBuffer buf;
    out = {};
    if (qd::GetPortPixels(world, &buf)) {
        out.width = bounds.right;
        out.height = bounds.bottom;
        out.argb.resize(size_t(out.width) * out.height);
        // Alpha is forced to 255, because a picture drawn on white has no transparent pixels.
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.argb[size_t(y) * out.width + x] = qd::ReadPixelARGB(buf, x, y) | 0xFF000000u;
    } else {
        err = memFullErr;
    }
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    return err;
}

// Copies a pixel map's pixels as opaque ones. Its bounds need not start at zero, so reading is
// offset by them: with left at -5, output column 0 comes from x = -5.
OSErr PixMapRaster(PixMapHandle pm, Raster& out)
{
    if (!pm || !*pm)
        return paramErr;
    qd::PixelBuffer buf;
    if (!qd::GetPixMapPixels(*pm, &buf))
        return paramErr;
    const Rect& b = (*pm)->bounds;
    out = {};
    out.width = b.right - b.left;
    out.height = b.bottom - b.top;
    if (out.width <= 0 || out.height <= 0)
        return paramErr;
    out.argb.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.argb[size_t(y) * out.width + x] = qd::ReadPixelARGB(buf, b.left + x, b.top + y) | 0xFF000000u;
    return noErr;
}

// Writes to the handle if one is set, else to the file, and gives paramErr when the exporter has
// no output. The count in written is the full size stored.
OSErr WriteBytes(ComponentInstance ci, const std::vector<uint8_t>& bytes, unsigned long* written)
{
    if (ci->outHandle) {
        // The handle becomes exactly as long as the data. MemError is read right after the resize,
        // and the handle is dereferenced only then because resizing may move its block.
        SetHandleSize(ci->outHandle, Size(bytes.size()));
        if (MemError() != noErr)
            return MemError();
        std::memcpy(*ci->outHandle, bytes.data(), bytes.size());
    } else if (ci->haveOutFile) {
        std::string path;
        OSErr err = qb::files::PathOf(ci->outFile, path);
        // A missing file is accepted here because the output may be about to be created.
        if (err != noErr && err != fnfErr)
            return err;
        std::vector<uint8_t> file;
        // The header goes into files only: a 1000-byte picture is stored and reported as 1512
        // bytes in a file, but as 1000 in a handle.
        if (ci->kind == Kind::PICT)
            file.assign(512, 0); // a picture file's application header
        file.insert(file.end(), bytes.begin(), bytes.end());
        err = qb::forks::WriteDataFork(path, file);
        if (err != noErr)
            return err;
        if (written)
            *written = static_cast<unsigned long>(file.size());
        return noErr;
    } else {
        return paramErr;
    }
    if (written)
        *written = static_cast<unsigned long>(bytes.size());
    return noErr;
}

} // namespace

OSErr PictureToRaster(const uint8_t* data, size_t size, Raster& out)
{
    // Cleared first, so a failed call does not leave an earlier image in out.
    out = {};
    if (!data)
        return paramErr;
    size_t offset = pict::PictureDataOffset(data, size);
    return RenderPicture(data + offset, size - offset, out);
}

std::vector<uint8_t> RasterToPicture(const Raster& image)
{
    // The pixel count must match the dimensions, since PictureFromPixels gets a bare pointer and
    // would otherwise read past the vector. A mismatch or an empty image gives an empty result.
    if (image.empty() || image.argb.size() != size_t(image.width) * image.height)
        return {};
    // Flattening changes pixels in place, so it works on a copy.
    Raster flat = image;
    FlattenOnWhite(flat);
    return pict::PictureFromPixels(flat.argb.data(), flat.width, flat.height, size_t(flat.width));
}

OSErr ImporterRaster(GraphicsImportComponent ci, Raster& out)
{
    ci = Importer(ci);
    if (!ci)
        return paramErr;
    // Pictures are rendered anew on each call; the other kinds are copied from the cached raster.
    if (ci->kind == Kind::PICT) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!PictureBytes(ci, &data, &size))
            return codecBadDataErr;
        return RenderPicture(data, size, out);
    }
    OSErr err = Decode(ci);
    if (err == noErr)
        out = ci->raster;
    return err;
}

// Scales the image into an offscreen surface the size of the visible part, blends alpha against
// the port's pixels itself, and hands the bits procedure a finished, opaque, unscaled block.
OSErr DrawRaster(const Raster& image, const Rect& dst)
{
    GrafPtr port = nullptr;
    GetPort(&port);
    if (!port || image.empty())
        return paramErr;
    int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    // An empty destination means there is nothing to draw and is not an error; the same holds
    // below when dst lies outside the clip.
    if (dw <= 0 || dh <= 0)
        return noErr;
    // Only the part of dst the port can show is rendered.
    RgnHandle area = NewRgn();
    if (!area)
        return memFullErr;
    // Only the bounding box of this region is used, to limit how much is rendered.
    qd::GetDrawingClip(port, area);
    Rect visible, part;
    GetRegionBounds(area, &visible);
    DisposeRgn(area);
    if (!SectRect(&dst, &visible, &part))
        return noErr;
    int pw = part.right - part.left, ph = part.bottom - part.top;
    // The limit applies to the visible part, not to dst: an image stretched to 20000 by 20000 with
    // 800 by 600 showing needs only 480000 pixels.
    if (size_t(pw) * ph > kMaxRasterPixels)
        return memFullErr;

    cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    OSErr err = noErr;
    // cairo reports a failed creation through the surface's status, not by a null pointer, so both
    // can be tested here and destroyed at the end in either case.
    if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS
        || cairo_surface_status(out) != CAIRO_STATUS_SUCCESS)
        err = memFullErr;
    if (err == noErr) {
        // Premultiplied source pixels, as cairo keeps them.
        uint8_t* base = cairo_image_surface_get_data(src);
        int stride = cairo_image_surface_get_stride(src);
        for (int y = 0; y < image.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(base + size_t(y) * stride);
            for (int x = 0; x < image.width; ++x) {
                uint32_t p = image.at(x, y), a = p >> 24;
                // Adding 127 before dividing rounds to nearest: channel 200 at alpha 128 gives
                // (25600 + 127) / 255 = 100.
                auto pre = [&](int shift) { return ((((p >> shift) & 0xFF) * a + 127) / 255) << shift; };
                row[x] = (a << 24) | pre(16) | pre(8) | pre(0);
            }
        }
        // The pixels were written behind cairo's back, so it must be told before it uses the
        // surface as a source.
        cairo_surface_mark_dirty(src);
        cairo_t* cr = cairo_create(out);
        // Translating before scaling keeps the shift in destination pixels. With dst.left 10,
        // part.left 50 and an image of width 100 drawn 200 wide, the shift is -40 and the scale 2,
        // so output column 0 starts at source column 20.
        cairo_translate(cr, dst.left - part.left, dst.top - part.top);
        // At natural size the nearest filter carries pixels over unchanged; the smoother filter is
        // for real scaling.
        bool exact = dw == image.width && dh == image.height;
        cairo_scale(cr, double(dw) / image.width, double(dh) / image.height);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        // Makes the filter repeat edge pixels. Sampling transparent ones outside the image would
        // fade its borders.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        // Replaces the surface's contents, alpha included, because the blending is done below
        // against the port.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        // Finishes pending drawing before the memory is read directly.
        cairo_surface_flush(out);

        // Alpha composites over the port's pixels; the result is copied in as opaque pixels.
        std::vector<uint32_t> pixels(size_t(pw) * ph);
        qd::PixelBuffer dstBuf;
        // The port is read only for images with alpha. If its pixels cannot be had, the blend
        // below uses white.
        bool haveDst = image.hasAlpha && qd::GetPortPixels(port, &dstBuf);
        uint8_t* obase = cairo_image_surface_get_data(out);
        int ostride = cairo_image_surface_get_stride(out);
        for (int y = 0; y < ph; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(obase + size_t(y) * ostride);
            for (int x = 0; x < pw; ++x) {
                uint32_t s = row[x], a = s >> 24;
                uint32_t d = haveDst ? qd::ReadPixelARGB(dstBuf, part.left + x, part.top + y) : 0xFFFFFFFFu;
                // The source is already premultiplied, so only the destination is weighted: source
                // 100 at alpha 128 over 200 gives 100 + (200 * 127 + 127) / 255 = 200. The cap at
                // 255 keeps a sum from spilling into the next channel.
                auto over = [&](int shift) {
                    uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                    return std::min<uint32_t>(255, sc + (dc * (255 - a) + 127) / 255) << shift;
                };
                pixels[size_t(y) * pw + x]
                    = image.hasAlpha ? (0xFF000000u | over(16) | over(8) | over(0)) : (s | 0xFF000000u);
            }
        }
        PixMap pm;
        // Rows over 0x3FFF bytes need the long field: 4095 pixels make 16380 bytes and fit, 4096
        // make 16384 and do not.
        int32_t rb = pw * 4;
        pm.baseAddr = reinterpret_cast<Ptr>(pixels.data());
        pm.rowBytes = PixMapRowBytesField(rb);
        pm.longRowBytes = rb > 0x3FFF ? rb : 0;
        // Bounds, source and destination are the same rectangle, so the bits procedure has no
        // scaling left to do.
        pm.bounds = part;
        pm.pixelType = RGBDirect;
        pm.pixelSize = 32;
        pm.cmpCount = 3;
        pm.cmpSize = 8;
        // Calling a replaced procedure instead of StdBits is what lets a port that intercepts
        // drawing see the image.
        CQDProcsPtr procs = port->grafProcs;
        if (procs && procs->bitsProc)
            procs->bitsProc(&pm, &part, &part, srcCopy, nullptr);
        else
            StdBits(&pm, &part, &part, srcCopy, nullptr);
    }
    cairo_surface_destroy(src);
    cairo_surface_destroy(out);
    return err;
}

} // namespace qb::images

using namespace qb::images;

// Creates an empty instance; data or inputs are attached by later calls. On failure *ci is null,
// provided ci itself is not.
OSErr OpenADefaultComponent(OSType componentType, OSType componentSubType, ComponentInstance* ci)
{
    if (!ci)
        return paramErr;
    *ci = nullptr;
    Kind kind = KindOfFileType(componentSubType);
    bool exporter = componentType == GraphicsExporterComponentType;
    // An unknown component type, an unknown subtype and a kind the role does not support all give
    // the same error.
    if ((componentType != GraphicsImporterComponentType && !exporter)
        || !(exporter ? Writable(kind) : Readable(kind)))
        return cantFindHandler;
    auto* rec = new (std::nothrow) ComponentInstanceRecord();
    if (!rec)
        return memFullErr;
    rec->exporter = exporter;
    rec->kind = kind;
    // Registration makes the instance usable, since Importer and Exporter refuse records outside
    // the set.
    Live().insert(rec);
    *ci = rec;
    return noErr;
}

OSErr CloseComponent(ComponentInstance ci)
{
    // Erasing by pointer value both checks and unregisters the instance, so closing it twice gives
    // paramErr instead of a second delete.
    if (!ci || !Live().erase(ci))
        return paramErr;
    if (ci->clip)
        DisposeRgn(ci->clip);
    delete ci;
    return noErr;
}

// Answers 1 or 0 from a list for the instance's own role; an exporter selector asked of an
// importer gives 0, as does a closed instance. A newly added call has to be entered in its list to
// be reported.
long ComponentFunctionImplemented(ComponentInstance ci, short ftnNumber)
{
    static const short kImport[] = { kGraphicsImportSetDataFileSelect, kGraphicsImportGetDataFileSelect,
        kGraphicsImportSetDataHandleSelect, kGraphicsImportGetDataHandleSelect, kGraphicsImportSetClipSelect,
        kGraphicsImportGetClipSelect, kGraphicsImportGetNaturalBoundsSelect, kGraphicsImportDrawSelect,
        kGraphicsImportSetGWorldSelect, kGraphicsImportGetGWorldSelect, kGraphicsImportSetBoundsRectSelect,
        kGraphicsImportGetBoundsRectSelect, kGraphicsImportGetAsPictureSelect };
    static const short kExport[]
        = { kGraphicsExportDoExportSelect, kGraphicsExportSetCompressionQualitySelect,
              kGraphicsExportSetInputGraphicsImporterSelect, kGraphicsExportSetInputPictureSelect,
              kGraphicsExportSetInputGWorldSelect, kGraphicsExportGetInputImageDimensionsSelect,
              kGraphicsExportSetOutputFileSelect, kGraphicsExportSetOutputHandleSelect };
    if (Importer(ci))
        return std::find(std::begin(kImport), std::end(kImport), ftnNumber) != std::end(kImport);
    if (Exporter(ci))
        return std::find(std::begin(kExport), std::end(kExport), ftnNumber) != std::end(kExport);
    return 0;
}

// ---- Importers

OSErr GetGraphicsImporterForFile(const FSSpec* theFile, ComponentInstance* gi)
{
    if (!gi)
        return paramErr;
    *gi = nullptr;
    if (!theFile)
        return paramErr;
    std::string path;
    OSErr err = qb::files::PathOf(*theFile, path);
    if (err != noErr)
        return err;
    // The whole file is read before an instance is opened, so a read error leaves nothing to clean
    // up and *gi null.
    std::vector<uint8_t> data;
    err = qb::forks::ReadDataFork(path, data);
    if (err != noErr)
        return err;
    // The content decides; without a signature, the file type, then the extension.
    Kind kind = SniffKind(data.data(), data.size());
    if (kind == Kind::Unknown) {
        std::array<uint8_t, 32> info {};
        bool found = false;
        // The first four bytes of the Finder info are the file type, high byte first: the bytes of
        // PNGf combine to 0x504E4766.
        if (qb::forks::ReadFinderInfo(path, info, found) == noErr && found)
            kind = KindOfFileType(
                OSType(info[0]) << 24 | OSType(info[1]) << 16 | OSType(info[2]) << 8 | info[3]);
    }
    if (kind == Kind::Unknown) {
        size_t dot = path.find_last_of('.');
        size_t slash = path.find_last_of('/');
        // A dot counts only after the last slash, so in /a.png/photo the folder's dot is not taken
        // for an extension.
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            kind = KindOfExtension(path.substr(dot + 1));
    }
    if (!Readable(kind))
        return cantFindHandler;
    err = OpenADefaultComponent(GraphicsImporterComponentType, FileTypeOf(kind), gi);
    if (err != noErr)
        return err;
    (*gi)->haveFile = true;
    (*gi)->file = *theFile;
    (*gi)->fileData = std::move(data);
    return noErr;
}

// Switches the importer to another file. The kind stays as chosen at opening and is not sniffed
// again.
ComponentResult GraphicsImportSetDataFile(GraphicsImportComponent ci, const FSSpec* theFile)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (!theFile)
        return paramErr;
    std::string path;
    OSErr err = qb::files::PathOf(*theFile, path);
    std::vector<uint8_t> data;
    if (err == noErr)
        err = qb::forks::ReadDataFork(path, data);
    // Returning before any field changes keeps the previous source usable when the new file cannot
    // be read.
    if (err != noErr)
        return err;
    Invalidate(ci);
    ci->dataHandle = nullptr;
    ci->haveFile = true;
    ci->file = *theFile;
    ci->fileData = std::move(data);
    return noErr;
}

ComponentResult GraphicsImportGetDataFile(GraphicsImportComponent ci, FSSpec* theFile)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (!theFile || !ci->haveFile)
        return paramErr;
    *theFile = ci->file;
    return noErr;
}

ComponentResult GraphicsImportSetDataHandle(GraphicsImportComponent ci, Handle h)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (!h)
        return paramErr;
    // The decoded image is kept until a setter is called, so after changing the contents of a
    // handle that was already decoded, set the handle again.
    Invalidate(ci);
    // Also makes GraphicsImportGetDataFile fail from now on, although the old file record is still
    // stored.
    ci->haveFile = false;
    ci->fileData.clear();
    ci->dataHandle = h;
    return noErr;
}

ComponentResult GraphicsImportGetDataHandle(GraphicsImportComponent ci, Handle* h)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (!h)
        return paramErr;
    *h = ci->dataHandle;
    // Null when the source is a file.
    return noErr;
}

ComponentResult GraphicsImportGetNaturalBounds(GraphicsImportComponent ci, Rect* naturalBounds)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (!naturalBounds)
        return paramErr;
    *naturalBounds = Rect {};
    // A picture's size comes from its header alone, without rendering.
    if (ci->kind == Kind::PICT) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        qb::pict::PictHeader h;
        if (!PictureBytes(ci, &data, &size) || !qb::pict::ReadPictHeader(data, size, h))
            return codecBadDataErr;
        *naturalBounds = FrameAtOrigin(h.frame);
        return noErr;
    }
    // Other kinds are decoded in full, and a later draw reuses the result. The sizes are then
    // capped to fit a Rect: a width of 40000 is reported as 32767.
    OSErr err = Decode(ci);
    if (err != noErr)
        return err;
    *naturalBounds = Rect { 0, 0, int16_t(std::min<int>(ci->raster.height, kMaxSInt16)),
        int16_t(std::min<int>(ci->raster.width, kMaxSInt16)) };
    return noErr;
}

// The device argument is ignored; only the port is remembered, and null returns to using the
// current one.
ComponentResult GraphicsImportSetGWorld(GraphicsImportComponent ci, CGrafPtr port, GDHandle)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    ci->portSet = port != nullptr;
    ci->port = port;
    return noErr;
}

ComponentResult GraphicsImportGetGWorld(GraphicsImportComponent ci, CGrafPtr* port, GDHandle* gd)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (port) {
        *port = ci->port;
        if (!ci->portSet)
            GetPort(port);
    }
    // This is the current device, since the importer stores none of its own.
    if (gd)
        *gd = GetGDevice();
    return noErr;
}

ComponentResult GraphicsImportSetBoundsRect(GraphicsImportComponent ci, const Rect* bounds)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (!bounds)
        return paramErr;
    ci->boundsSet = true;
    ci->bounds = *bounds;
    return noErr;
}

ComponentResult GraphicsImportGetBoundsRect(GraphicsImportComponent ci, Rect* bounds)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (!bounds)
        return paramErr;
    // An explicit rectangle wins; otherwise the natural bounds are worked out, which may decode
    // the image and return its error.
    if (ci->boundsSet) {
        *bounds = ci->bounds;
        return noErr;
    }
    return GraphicsImportGetNaturalBounds(ci, bounds);
}

ComponentResult GraphicsImportSetClip(GraphicsImportComponent ci, RgnHandle clipRgn)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    // Null removes the clip and disposes the copy. Later regions are copied into the same
    // record-owned region, so the caller keeps its own.
    if (!clipRgn) {
        if (ci->clip)
            DisposeRgn(ci->clip);
        ci->clip = nullptr;
        return noErr;
    }
    if (!ci->clip)
        ci->clip = NewRgn();
    if (!ci->clip)
        return memFullErr;
    CopyRgn(clipRgn, ci->clip);
    return noErr;
}

// Gives the caller a new region of its own, so disposing or editing it does not affect the
// importer; null when no clip is set.
ComponentResult GraphicsImportGetClip(GraphicsImportComponent ci, RgnHandle* clipRgn)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (!clipRgn)
        return paramErr;
    *clipRgn = nullptr;
    if (ci->clip) {
        *clipRgn = NewRgn();
        if (*clipRgn)
            CopyRgn(ci->clip, *clipRgn);
    }
    return noErr;
}

ComponentResult GraphicsImportDraw(GraphicsImportComponent ci)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    Rect dst;
    // Done before the port changes, so an error here returns with nothing to restore.
    OSErr err = OSErr(GraphicsImportGetBoundsRect(ci, &dst));
    if (err != noErr)
        return err;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    GrafPtr port = ci->portSet ? ci->port : saved;
    if (!port)
        return paramErr;
    SetPort(port);
    RgnHandle savedClip = nullptr;
    if (ci->clip) {
        savedClip = NewRgn();
        RgnHandle both = NewRgn();
        if (savedClip && both) {
            GetClip(savedClip);
            // Intersecting with the port's own clip means the importer's clip can narrow the
            // drawing area but not widen it.
            SectRgn(savedClip, ci->clip, both);
            SetClip(both);
        }
        if (both)
            DisposeRgn(both);
    }
    if (ci->kind == Kind::PICT) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (PictureBytes(ci, &data, &size))
            qb::pictures::PlayPicture(data, size, dst);
        else
            err = codecBadDataErr;
    } else {
        err = Decode(ci);
        if (err == noErr)
            err = DrawRaster(ci->raster, dst);
    }
    // The clip goes back before SetPort, because SetClip acts on the current port and that must
    // still be the one drawn into.
    if (savedClip) {
        SetClip(savedClip);
        DisposeRgn(savedClip);
    }
    SetPort(saved);
    return err;
}

ComponentResult GraphicsImportGetAsPicture(GraphicsImportComponent ci, PicHandle* picture)
{
    ci = Importer(ci);
    if (!ci)
        return badComponentInstance;
    if (!picture)
        return paramErr;
    *picture = nullptr;
    std::vector<uint8_t> bytes;
    if (ci->kind == Kind::PICT) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!PictureBytes(ci, &data, &size))
            return codecBadDataErr;
        bytes.assign(data, data + size);
    } else {
        OSErr err = Decode(ci);
        if (err != noErr)
            return err;
        const uint8_t* data = nullptr;
        size_t size = 0;
        DataOf(ci, &data, &size);
        // Goes by the data's signature, not the importer's kind. JPEG bytes are wrapped as they
        // are, with the decoded size, so they are not compressed a second time; other formats
        // become a picture of pixels on white.
        if (SniffKind(data, size) == Kind::JPEG) {
            bytes = qb::pict::PictureFromJpeg(data, size, ci->raster.width, ci->raster.height);
        } else {
            bytes = RasterToPicture(ci->raster);
        }
    }
    *picture = qb::pictures::NewPictureFromBytes(bytes.data(), bytes.size());
    return *picture ? noErr : memFullErr;
}

// ---- Exporters

ComponentResult GraphicsExportSetInputPicture(GraphicsExportComponent ci, PicHandle picture)
{
    ci = Exporter(ci);
    if (!ci)
        return badComponentInstance;
    ci->inPicture = picture;
    ci->inImporter = nullptr;
    ci->inWorld = nullptr;
    return noErr;
}

ComponentResult GraphicsExportSetInputGraphicsImporter(GraphicsExportComponent ci, GraphicsImportComponent gi)
{
    ci = Exporter(ci);
    if (!ci)
        return badComponentInstance;
    // Only a live importer is accepted. It stays the caller's, and its data is read at export
    // time, not now.
    if (!Importer(gi))
        return paramErr;
    ci->inPicture = nullptr;
    ci->inImporter = gi;
    ci->inWorld = nullptr;
    return noErr;
}

ComponentResult GraphicsExportSetInputGWorld(GraphicsExportComponent ci, GWorldPtr gworld)
{
    ci = Exporter(ci);
    if (!ci)
        return badComponentInstance;
    ci->inPicture = nullptr;
    ci->inImporter = nullptr;
    ci->inWorld = gworld;
    return noErr;
}

ComponentResult GraphicsExportGetInputImageDimensions(GraphicsExportComponent ci, Rect* dimensions)
{
    ci = Exporter(ci);
    if (!ci)
        return badComponentInstance;
    if (!dimensions)
        return paramErr;
    *dimensions = Rect {};
    // Takes the inputs in the same order as the export: picture, live importer, world. With none
    // of them the result is an empty rectangle and paramErr.
    if (ci->inPicture) {
        Rect frame;
        QDGetPictureBounds(ci->inPicture, &frame);
        *dimensions = FrameAtOrigin(frame);
        return noErr;
    }
    if (Importer(ci->inImporter))
        return GraphicsImportGetNaturalBounds(ci->inImporter, dimensions);
    if (ci->inWorld) {
        Rect b;
        GetPortBounds(ci->inWorld, &b);
        *dimensions = FrameAtOrigin(b);
        return noErr;
    }
    return paramErr;
}

ComponentResult GraphicsExportSetCompressionQuality(GraphicsExportComponent ci, CodecQ quality)
{
    ci = Exporter(ci);
    if (!ci)
        return badComponentInstance;
    // Scales to 0 to 100: 0x200 gives 51200 / 1023 = 50. Capping first makes the lossless value
    // 0x400 count as 100 and keeps the product small.
    ci->quality = int(std::min<CodecQ>(quality, codecMaxQuality) * 100 / codecMaxQuality);
    return noErr;
}

ComponentResult GraphicsExportSetOutputFile(GraphicsExportComponent ci, const FSSpec* theFile)
{
    ci = Exporter(ci);
    if (!ci)
        return badComponentInstance;
    if (!theFile)
        return paramErr;
    // A file and a handle replace each other as output; the last one set is used.
    ci->haveOutFile = true;
    ci->outFile = *theFile;
    ci->outHandle = nullptr;
    return noErr;
}

ComponentResult GraphicsExportSetOutputHandle(GraphicsExportComponent ci, Handle h)
{
    ci = Exporter(ci);
    if (!ci)
        return badComponentInstance;
    if (!h)
        return paramErr;
    ci->outHandle = h;
    ci->haveOutFile = false;
    return noErr;
}

// Builds the complete output in memory and passes it to WriteBytes, so errors in reading,
// rendering or encoding occur before the output is touched.
ComponentResult GraphicsExportDoExport(GraphicsExportComponent ci, unsigned long* actualSizeWritten)
{
    ci = Exporter(ci);
    if (!ci)
        return badComponentInstance;
    // Zeroed first, so a failed export reports no bytes.
    if (actualSizeWritten)
        *actualSizeWritten = 0;
    std::vector<uint8_t> bytes;
    OSErr err = noErr;
    // Null if the importer was closed since it was set, which then counts as having no input.
    ComponentInstance gi = Importer(ci->inImporter);
    if (ci->kind == Kind::PICT) {
        if (ci->inPicture) {
            Handle h = reinterpret_cast<Handle>(ci->inPicture);
            if (!*h)
                return nilHandleErr;
            // A picture's bytes go out unchanged, without being replayed.
            bytes.assign(reinterpret_cast<const uint8_t*>(*h),
                reinterpret_cast<const uint8_t*>(*h) + GetHandleSize(h));
        } else if (gi) {
            PicHandle pic = nullptr;
            // This picture is a temporary owned here, so its bytes are copied out before
            // KillPicture frees it.
            err = OSErr(GraphicsImportGetAsPicture(gi, &pic));
            if (err != noErr)
                return err;
            Handle h = reinterpret_cast<Handle>(pic);
            bytes.assign(reinterpret_cast<const uint8_t*>(*h),
                reinterpret_cast<const uint8_t*>(*h) + GetHandleSize(h));
            KillPicture(pic);
        } else if (ci->inWorld) {
            PicHandle pic = qb::pictures::PictureFromPixMap(*GetGWorldPixMap(ci->inWorld));
            if (!pic)
                return memFullErr;
            Handle h = reinterpret_cast<Handle>(pic);
            bytes.assign(reinterpret_cast<const uint8_t*>(*h),
                reinterpret_cast<const uint8_t*>(*h) + GetHandleSize(h));
            KillPicture(pic);
        } else {
            return paramErr;
        }
        return WriteBytes(ci, bytes, actualSizeWritten);
    }
    // Raster output: an importer's file of the same kind is copied as it is.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Both the kinds and the actual signature must match, because an importer's data can differ
    // from the kind it was opened with. The quality setting has no effect on this path.
    if (gi && gi->kind == ci->kind && DataOf(gi, &data, &size) && SniffKind(data, size) == ci->kind)
        return WriteBytes(ci, std::vector<uint8_t>(data, data + size), actualSizeWritten);
    Raster raster;
    if (ci->inPicture) {
        Handle h = reinterpret_cast<Handle>(ci->inPicture);
        if (!*h)
            return nilHandleErr;
        // A picture handle holds bare picture data, so no file header is skipped here.
        err = RenderPicture(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), raster);
    } else if (gi) {
        err = ImporterRaster(gi, raster);
    } else if (ci->inWorld) {
        err = PixMapRaster(GetGWorldPixMap(ci->inWorld), raster);
    } else {
        err = paramErr;
    }
    // Encoding runs only on a raster that was obtained, so an earlier error is returned as it is.
    if (err == noErr)
        err = EncodeImage(raster, ci->kind, bytes, ci->quality);
    if (err != noErr)
        return err;
    return WriteBytes(ci, bytes, actualSizeWritten);
}
