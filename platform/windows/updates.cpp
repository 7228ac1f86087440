// Update regions: invalidating, validating and the update pass.
#include "platform/windows/window_state.h"

namespace qb::windows {
namespace {

// Local (port) coordinates -> global, in place.
void ToGlobal(WindowRef w, RgnHandle rgn)
{
    Point o = LocalOriginGlobal(w);
    OffsetRgn(rgn, o.h, o.v);
}

void ToLocal(WindowRef w, RgnHandle rgn)
{
    Point o = LocalOriginGlobal(w);
    OffsetRgn(rgn, short(-o.h), short(-o.v));
}

WindowRef CurrentWindow()
{
    GrafPtr port = nullptr;
    GetPort(&port);
    return GetWindowFromPort(port);
}

OSStatus Change(WindowRef w, RgnHandle localRgn, bool invalidate)
{
    if (!Valid(w))
        return errInvalidWindowRef;
    RgnHandle g = NewRgn();
    CopyRgn(localRgn, g);
    ToGlobal(w, g);
    if (invalidate) {
        SectRgn(g, w->contRgn, g);
        UnionRgn(w->updateRgn, g, w->updateRgn);
    } else {
        DiffRgn(w->updateRgn, g, w->updateRgn);
    }
    DisposeRgn(g);
    return noErr;
}

OSStatus ChangeRect(WindowRef w, const Rect* r, bool invalidate)
{
    if (!r)
        return paramErr;
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, r);
    OSStatus status = Change(w, rgn, invalidate);
    DisposeRgn(rgn);
    return status;
}

} // namespace
} // namespace qb::windows

using namespace qb::windows;

void BeginUpdate(WindowPtr w)
{
    if (!Valid(w))
        return;
    auto& s = S(w);
    if (!s.savedVisRgn) {
        s.savedVisRgn = NewRgn();
        CopyRgn(w->visRgn, s.savedVisRgn);
        s.savedVisOrigin = Point { w->portRect.top, w->portRect.left };
    }
    RgnHandle local = NewRgn();
    CopyRgn(w->updateRgn, local);
    ToLocal(w, local);
    SectRgn(w->visRgn, local, w->visRgn);
    DisposeRgn(local);
    SetEmptyRgn(w->updateRgn);
}

void EndUpdate(WindowPtr w)
{
    if (!Valid(w))
        return;
    auto& s = S(w);
    if (s.savedVisRgn) {
        // The visible region is in local coordinates: drawing between the two calls may have
        // moved the origin, and the region comes back where the port's origin is now.
        CopyRgn(s.savedVisRgn, w->visRgn);
        OffsetRgn(w->visRgn, short(w->portRect.left - s.savedVisOrigin.h),
            short(w->portRect.top - s.savedVisOrigin.v));
        DisposeRgn(s.savedVisRgn);
        s.savedVisRgn = nullptr;
    }
}

OSStatus InvalWindowRect(WindowRef w, const Rect* r) { return ChangeRect(w, r, true); }
OSStatus InvalWindowRgn(WindowRef w, RgnHandle rgn) { return rgn ? Change(w, rgn, true) : paramErr; }
OSStatus ValidWindowRect(WindowRef w, const Rect* r) { return ChangeRect(w, r, false); }
OSStatus ValidWindowRgn(WindowRef w, RgnHandle rgn) { return rgn ? Change(w, rgn, false) : paramErr; }

void InvalRect(const Rect* r) { InvalWindowRect(CurrentWindow(), r); }
void InvalRgn(RgnHandle rgn) { InvalWindowRgn(CurrentWindow(), rgn); }
void ValidRect(const Rect* r) { ValidWindowRect(CurrentWindow(), r); }
void ValidRgn(RgnHandle rgn) { ValidWindowRgn(CurrentWindow(), rgn); }

void PaintOne(WindowPtr w, RgnHandle clobbered)
{
    if (!Valid(w) || !clobbered || !w->visible)
        return;
    RgnHandle g = NewRgn();
    SectRgn(clobbered, w->contRgn, g);
    if (!EmptyRgn(g)) {
        UnionRgn(w->updateRgn, g, w->updateRgn);
        // Erase what was clobbered to the content colour.
        GrafPtr saved = nullptr;
        GetPort(&saved);
        SetPort(w);
        RgnHandle local = NewRgn();
        CopyRgn(g, local);
        ToLocal(w, local);
        RGBColor back;
        GetBackColor(&back);
        RGBColor content;
        GetWindowContentColor(w, &content);
        RGBBackColor(&content);
        EraseRgn(local);
        RGBBackColor(&back);
        DisposeRgn(local);
        SetPort(saved);
    }
    DisposeRgn(g);
}

void PaintBehind(WindowPtr start, RgnHandle clobbered)
{
    bool on = !start;
    for (WindowRef w : AllWindows()) {
        if (w == start)
            on = true;
        if (on)
            PaintOne(w, clobbered);
    }
}

// Each window has its own buffer: windows in front never cover another's pixels, so the
// visible region is the whole port and there is nothing to recompute.
void CalcVis(WindowPtr) { }
void CalcVisBehind(WindowPtr, RgnHandle) { }
