// Region recording (OpenRgn/CloseRgn) and polygon recording (OpenPoly/ClosePoly).
//
// A recorded region is the parity of everything framed while it is open: framed rectangles and
// lines become edges filled with the even-odd rule at CloseRgn, framed ovals, round rectangles
// and regions are XORed in as areas. So a rectangle framed twice cancels, and a closed run of
// lines encloses its inside.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/intlimits.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"

namespace qb::qd::detail {

namespace {

// Collects what is drawn while a region or polygon is open and turns it into a region or polygon
// on closing. OpenRgn and OpenPoly allocate a recorder, keep its pointer in a save handle on the
// current port and hide the pen; the Record functions then append to whichever recorders they find
// there. A non-null save handle marks a recording as open, so the End helpers clear it while
// taking the recorder apart. CloseRgn and ClosePoly show the pen again, which balances the HidePen
// of a successful open.
struct RegionRecording {
    std::vector<Edge> edges;
    PixRgn areas;
};

struct PolyRecording {
    std::vector<Point> points;
    // The same handle OpenPoly gave the caller, so deleting the recorder must leave it alone.
    PolyHandle poly = nullptr;
};

// The recordings hang off the port's save handles: each handle's block holds one pointer.
template <typename T> T* RecordingOf(Handle h)
{
    if (!h || !*h)
        return nullptr;
    T* p = nullptr;
    // The block stores only an untyped address, so T must match the handle: RegionRecording for
    // rgnSave, PolyRecording for polySave.
    std::memcpy(&p, *h, sizeof(p));
    return p;
}

// On failure the caller still owns rec and has to delete it; on success, disposing the handle
// frees only the stored pointer, not the recorder.
template <typename T> Handle NewRecordingHandle(T* rec)
{
    Handle h = NewHandle(Size(sizeof(T*)));
    if (h)
        std::memcpy(*h, &rec, sizeof(rec));
    return h;
}

void XorInto(pixman_region32_t* acc, const pixman_region32_t* shape)
{
    // Both differences are taken before acc is overwritten, because the second still needs its old
    // value. Spans 0..10 and 5..15 leave 0..5 and 10..15.
    PixRgn a, b;
    pixman_region32_subtract(a.get(), acc, const_cast<pixman_region32_t*>(shape));
    pixman_region32_subtract(b.get(), const_cast<pixman_region32_t*>(shape), acc);
    pixman_region32_union(acc, a.get(), b.get());
}

void XorArea(GrafPtr port, const pixman_region32_t* shape)
{
    if (auto* rec = RecordingOf<RegionRecording>(port->rgnSave))
        XorInto(rec->areas.get(), shape);
}

void EndRegionRecording(GrafPtr port, RgnHandle dst)
{
    // The pointer has to be read out before the handle that holds it is disposed.
    auto* rec = RecordingOf<RegionRecording>(port->rgnSave);
    DisposeHandle(port->rgnSave);
    port->rgnSave = nullptr;
    if (!rec) {
        SetEmptyRgn(dst);
        return;
    }
    PixRgn result;
    EvenOddFill(result.get(), rec->edges);
    XorInto(result.get(), rec->areas.get());
    // A destination without a shape, such as a failed NewRgn, discards the result, but the
    // recorder is still freed.
    if (Shape(dst))
        SetRgnFromPix(dst, result.get());
    delete rec;
}

PolyHandle EndPolyRecording(GrafPtr port)
{
    auto* rec = RecordingOf<PolyRecording>(port->polySave);
    DisposeHandle(port->polySave);
    port->polySave = nullptr;
    if (!rec)
        return nullptr;
    PolyHandle poly = rec->poly;
    // polySize is a signed 16-bit byte count, which leaves room for (32767 - 10) / 4 = 8189
    // points, or 32766 bytes; later points are dropped.
    size_t n = std::min<size_t>(rec->points.size(), (kMaxSInt16 - 10) / 4);
    Size bytes = Size(std::max<size_t>(sizeof(MacPolygon), 10 + 4 * n));
    SetHandleSize(reinterpret_cast<Handle>(poly), bytes);
    // If the resize fails, the points and box stay unwritten and the handle is still returned.
    if (MemError() == noErr && *poly) {
        (*poly)->polySize = int16_t(10 + 4 * n);
        Rect bb {};
        for (size_t i = 0; i < n; ++i) {
            Point p = rec->points[i];
            (*poly)->polyPoints[i] = p;
            // The first point seeds the box; starting from zeros would stretch it to the origin.
            if (i == 0)
                bb = Rect { p.v, p.h, p.v, p.h };
            bb.top = std::min(bb.top, p.v);
            bb.left = std::min(bb.left, p.h);
            bb.bottom = std::max(bb.bottom, p.v);
            bb.right = std::max(bb.right, p.h);
        }
        (*poly)->polyBBox = bb;
    }
    delete rec;
    return poly;
}

} // namespace

void RecordLine(GrafPtr port, Point from, Point to)
{
    if (auto* rec = RecordingOf<RegionRecording>(port->rgnSave))
        rec->edges.push_back(Edge { from.h, from.v, to.h, to.v });
    if (auto* rec = RecordingOf<PolyRecording>(port->polySave)) {
        auto& pts = rec->points;
        // A line starting where the last one ended adds only its end, so (0,0)-(10,0) followed by
        // (10,0)-(10,10) stores three points. After a jump the new start is stored too.
        if (pts.empty() || pts.back().h != from.h || pts.back().v != from.v)
            pts.push_back(from);
        pts.push_back(to);
    }
}

void RecordFrameRect(GrafPtr port, const Rect& r)
{
    auto* rec = RecordingOf<RegionRecording>(port->rgnSave);
    if (!rec || r.right <= r.left || r.bottom <= r.top)
        return;
    // The two upright sides are enough for an even-odd fill: each row from top to bottom is
    // entered at left and left at right.
    rec->edges.push_back(Edge { r.left, r.top, r.left, r.bottom });
    rec->edges.push_back(Edge { r.right, r.top, r.right, r.bottom });
}

void RecordFrameRegion(GrafPtr port, const pixman_region32_t* shape) { XorArea(port, shape); }

// Drops both recordings without calling ShowPen, unlike the close calls.
void AbandonRecordings(GrafPtr port)
{
    if (port->rgnSave) {
        RgnHandle tmp = NewRgn();
        EndRegionRecording(port, tmp);
        DisposeRgn(tmp);
    }
    if (port->polySave)
        KillPoly(EndPolyRecording(port));
}

} // namespace qb::qd::detail

using namespace qb::qd;
using namespace qb::qd::detail;

void OpenRgn()
{
    GrafPtr port = ThePort();
    if (!port)
        return;
    if (port->rgnSave) {
        // A second OpenRgn starts over.
        RgnHandle tmp = NewRgn();
        EndRegionRecording(port, tmp);
        DisposeRgn(tmp);
        // Undoes the HidePen of the recording just dropped, so the one below does not add a second
        // level.
        ShowPen();
    }
    auto* rec = new (std::nothrow) RegionRecording();
    port->rgnSave = rec ? NewRecordingHandle(rec) : nullptr;
    // Covers failure of either allocation; rec may be null here, which delete accepts.
    if (!port->rgnSave) {
        delete rec;
        SetError(memFullErr);
        return;
    }
    HidePen();
}

void CloseRgn(RgnHandle dstRgn)
{
    GrafPtr port = ThePort();
    if (!port || !port->rgnSave) {
        SetEmptyRgn(dstRgn);
        return;
    }
    EndRegionRecording(port, dstRgn);
    ShowPen();
    SetError(noErr);
}

PolyHandle OpenPoly()
{
    GrafPtr port = ThePort();
    if (!port)
        return nullptr;
    if (port->polySave) {
        // This frees the polygon returned by the earlier OpenPoly, so that handle is dead
        // afterwards.
        KillPoly(EndPolyRecording(port));
        ShowPen();
    }
    auto poly = reinterpret_cast<PolyHandle>(NewHandleClear(Size(sizeof(MacPolygon))));
    auto* rec = poly ? new (std::nothrow) PolyRecording() : nullptr;
    if (rec) {
        rec->poly = poly;
        (*poly)->polySize = 10;
        port->polySave = NewRecordingHandle(rec);
    }
    // polySave is still null if the polygon, the recorder or its handle could not be allocated, so
    // one test covers the three cases.
    if (!port->polySave) {
        delete rec;
        DisposeHandle(reinterpret_cast<Handle>(poly));
        SetError(memFullErr);
        return nullptr;
    }
    HidePen();
    return poly;
}

void ClosePoly()
{
    GrafPtr port = ThePort();
    if (!port || !port->polySave)
        return;
    // The result can be ignored because the caller has held this handle since OpenPoly.
    EndPolyRecording(port);
    ShowPen();
}

void KillPoly(PolyHandle poly)
{
    if (poly)
        DisposeHandle(reinterpret_cast<Handle>(poly));
}

void OffsetPoly(PolyHandle poly, short dh, short dv)
{
    int n = PolyPointCount(poly);
    // A zero count alone does not stop the call: an existing polygon without points still gets its
    // box moved.
    if (!n && !(poly && *poly))
        return;
    for (int i = 0; i < n; ++i) {
        (*poly)->polyPoints[i].h = short((*poly)->polyPoints[i].h + dh);
        (*poly)->polyPoints[i].v = short((*poly)->polyPoints[i].v + dv);
    }
    OffsetRect(&(*poly)->polyBBox, dh, dv);
}
