// The standard bottleneck table, the text and comment procedures (forwarded to the fonts and
// pictures layers), buffered-port flushing and cairo contexts over a port.
#include <cairo.h>

#include "platform/quickdraw/qdinternal.h"

using namespace qb::qd;
using namespace qb::qd::detail;

// Gives the caller a complete table in which single entries can then be replaced. Assigning an
// empty CQDProcs first clears any entry not set below.
void SetStdCProcs(CQDProcs* procs)
{
    if (!procs)
        return;
    *procs = CQDProcs {};
    procs->textProc = StdText;
    procs->lineProc = StdLine;
    procs->rectProc = StdRect;
    procs->rRectProc = StdRRect;
    procs->ovalProc = StdOval;
    procs->arcProc = StdArc;
    procs->polyProc = StdPoly;
    procs->rgnProc = StdRgn;
    procs->bitsProc = StdBits;
    procs->commentProc = StdComment;
    procs->txMeasProc = StdTxMeas;
}

void SetStdProcs(QDProcs* procs) { SetStdCProcs(procs); }

void StdText(short byteCount, const void* textBuf, Point numer, Point denom)
{
    GrafPtr port = ThePort();
    if (!port || byteCount <= 0 || !textBuf)
        return;
    // While a picture is open in the port, the text goes to the recorder and is still passed to
    // the drawing hook afterwards.
    if (port->picSave && G().recorder)
        G().recorder->Text(port, byteCount, textBuf, numer, denom);
    if (G().text.drawText)
        G().text.drawText(port, byteCount, textBuf, numer, denom);
}

short StdTxMeas(short byteCount, const void* textAddr, Point* numer, Point* denom, FontInfo* info)
{
    GrafPtr port = ThePort();
    // Without a measuring hook the width is 0 and `numer`, `denom` and `info` stay as the caller
    // set them.
    if (!port || !G().text.measureText)
        return 0;
    return G().text.measureText(port, byteCount, textAddr, numer, denom, info);
}

// Comments leave no pixels; outside a recording they vanish.
void StdComment(short kind, short dataSize, Handle dataHandle)
{
    GrafPtr port = ThePort();
    if (port && port->picSave && G().recorder)
        G().recorder->Comment(port, kind, dataSize, dataHandle);
}

void PicComment(short kind, short dataSize, Handle dataHandle)
{
    GrafPtr port = ThePort();
    if (!port)
        return;
    // The port's own procedure comes first, so a replaced bottleneck sees the comment before, or
    // instead of, the recorder.
    if (port->grafProcs && port->grafProcs->commentProc)
        port->grafProcs->commentProc(kind, dataSize, dataHandle);
    else
        StdComment(kind, dataSize, dataHandle);
}

Boolean QDIsPortBuffered(CGrafPtr port) { return port && port->flushProc; }
Boolean QDIsPortBufferDirty(CGrafPtr port) { return port && port->bufferDirty; }

void QDFlushPortBuffer(CGrafPtr port, RgnHandle region)
{
    if (!port)
        return;
    if (port->flushProc)
        port->flushProc(port, region);
    // Cleared for ports without a flush procedure too.
    port->bufferDirty = false;
}

// The context draws straight into the port's pixels, with no copy, so it must be ended before
// those pixels are freed or moved.
OSStatus CreateCGContextForPort(CGrafPtr port, CGContextRef* context)
{
    if (!context)
        return paramErr;
    *context = nullptr;
    PixelBuffer pb;
    // Only 32-bit ports match cairo's RGB24 layout of four bytes a pixel.
    if (!PortBuffer(port, &pb) || pb.depth != 32)
        return paramErr;
    int w = pb.bounds.right - pb.bounds.left, h = pb.bounds.bottom - pb.bounds.top;
    cairo_surface_t* s = cairo_image_surface_create_for_data(pb.base, CAIRO_FORMAT_RGB24, w, h, pb.rowBytes);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return paramErr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_surface_destroy(s); // the context holds it
    // Lets callers draw in port coordinates: with a left bound of 100, x = 100 lands in the first
    // column.
    cairo_translate(cr, -pb.bounds.left, -pb.bounds.top);
    PixRgn clip;
    DrawingClip(port, clip.get());
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(clip.get(), &n);
    // The port's clip becomes one path of boxes. With no boxes the path is empty, and cairo_clip
    // then shuts out all drawing.
    for (int i = 0; i < n; ++i)
        cairo_rectangle(cr, boxes[i].x1, boxes[i].y1, boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1);
    cairo_clip(cr);
    *context = cr;
    return noErr;
}

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context)
{
    return CreateCGContextForPort(port, context);
}

OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context)
{
    if (!context || !*context)
        return paramErr;
    // Pending drawing must reach the pixels before the context goes and the port is marked as
    // changed.
    cairo_surface_flush(cairo_get_target(*context));
    cairo_destroy(*context);
    *context = nullptr;
    // Cairo does not report what it touched, so the whole drawing clip counts as damaged. With a
    // null port only the context is ended.
    if (port) {
        PixRgn clip;
        DrawingClip(port, clip.get());
        Damage(port, clip.get());
    }
    return noErr;
}

namespace qb::qd {

void SetTextHooks(const TextHooks& hooks) { G().text = hooks; }
const TextHooks& GetTextHooks() { return G().text; }
// Only the pointer is kept, so the recorder must outlive its use here; null turns recording off.
void SetPictureRecorder(PictureRecorder* recorder) { G().recorder = recorder; }
PictureRecorder* GetPictureRecorder() { return G().recorder; }

} // namespace qb::qd
