/*
 * Draws a bevelled frame broken wherever another item crosses its edge. ComputeFrameRegion
 * collects the crossing pieces from the pane's own subviews and its siblings, through
 * AddToFrameRegion, and stores them in frame coordinates. Drawing cuts that region out of the
 * clip, and hit testing refuses points in it, so both depend on the last computation. It must be
 * run again after items move, change size or get another title.
 */
#include "views/PFramePane.h"

#include "framework/Exceptions.h"
#include "platform/backend/keycodes.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/Buttons.h"
#include "views/DrawingHelpers.h"
#include "views/PDialogText.h"
#include "views/PaneBorder.h"

CPFramePane::~CPFramePane()
{
    if (itsFrameRegion)
        DisposeRgn(itsFrameRegion);
}

void CPFramePane::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    SetUpPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    SetWantsClicks(true);
    // Starts out empty, which means no gaps until ComputeFrameRegion has run.
    itsFrameRegion = NewRgn();
    if (!itsFrameRegion)
        RaiseException(memFullErr, 0);
    itsCommand = 0;
}

void CPFramePane::AddToFrameRegion(CView* view, const Rect& f)
{
    auto* pane = dynamic_cast<CPane*>(view);
    if (!pane || pane == this)
        return;
    Rect32 frame32;
    pane->GetFrameRect(frame32);
    Rect r;
    pane->FrameToWindowRect(frame32, r);
    Rect common, inner = f;
    // The frame line is taken as a band two pixels wide. For a frame from 0 to 100, an item lying
    // within 2 to 98 does not touch it and needs no gap.
    InsetRect(&inner, 2, 2);
    if (!SectRect(&r, &f, &common))
        return;
    if (r.left <= f.left && r.top <= f.top && r.right >= f.right && r.bottom >= f.bottom)
        return; // covers the frame
    if (r.left >= inner.left && r.top >= inner.top && r.right <= inner.right && r.bottom <= inner.bottom)
        return; // wholly inside
    Rect e { 0, 0, 0, 0 };
    // A label's frame can be much wider than its words, so the gap runs from the first character
    // to the last with two pixels to spare on each side.
    if (auto* text = dynamic_cast<CPDialogText*>(pane); text && !text->WantsClicks()) {
        Point32 first, last;
        text->PointAtOffset(0, first);
        text->PointAtOffset(text->GetTextLength(), last);
        Point a, b;
        text->FrameToWindowPoint16(first, a);
        text->FrameToWindowPoint16(last, b);
        r.left = short(a.h - 2);
        r.right = short(b.h + 2);
    } else if (auto* button = dynamic_cast<CButton*>(pane)) {
        // The right edge must be worked out before the left one moves, because it is measured from
        // the old left.
        r.right = short(r.left + button->GetTitleWidthForBox() + 2);
        r.left = short(r.left - 1);
    } else if (dynamic_cast<CPFramePane*>(pane)) {
        // Two touching frames share an edge, so the gap is made of two stepped rectangles that
        // follow the bevel. If the other frame starts higher and ends at 50, the first piece stops
        // at 48 and the second, set in on the left, at 49.
        if (r.top < f.top) {
            e = r;
            e.left = short(f.left + 2);
            e.bottom = short(r.bottom - 1);
            r.bottom = short(r.bottom - 2);
        } else {
            e = r;
            e.top = short(f.bottom - 1);
            r.top = short(f.bottom - 2);
            r.right = short(r.right - 2);
        }
    } else if (CPaneBorder* border = pane->GetBorder()) {
        border->CalcBorderRect(r);
    }
    RgnHandle piece = NewRgn();
    if (!piece)
        RaiseException(memFullErr, 0);
    RectRgn(piece, &r);
    UnionRgn(itsFrameRegion, piece, itsFrameRegion);
    if (!EmptyRect(&e)) {
        RectRgn(piece, &e);
        UnionRgn(itsFrameRegion, piece, itsFrameRegion);
    }
    DisposeRgn(piece);
}

void CPFramePane::ComputeFrameRegion()
{
    if (!itsFrameRegion)
        return;
    // Emptied first so that repeated calls do not pile up old gaps.
    SetEmptyRgn(itsFrameRegion);
    Rect f;
    FrameToWindowRect(frame, f);
    for (CView* owner : { static_cast<CView*>(this), itsEnclosure }) {
        if (!owner || !owner->GetSubviews())
            continue;
        CList<CView>* list = owner->GetSubviews();
        for (long i = 1; i <= list->GetNumItems(); ++i)
            AddToFrameRegion(list->ItemAt(i), f);
    }
    // Into the pane's own frame coordinates.
    Point32 origin;
    // The window's origin seen from the frame is the shift needed. With the frame at 30 across, it
    // is -30, and a piece at 35 lands at 5.
    WindowToFramePoint(Point { 0, 0 }, origin);
    OffsetRgn(itsFrameRegion, short(origin.h), short(origin.v));
}

void CPFramePane::DrawIfVisible(const Rect*)
{
    Rect r;
    FrameToPortRect(frame, r);
    RgnHandle savedClip = nullptr;
    if (CountSubviews() > 0 && itsFrameRegion) {
        savedClip = NewRgn();
        RgnHandle skip = NewRgn();
        if (savedClip && skip) {
            GetClip(savedClip);
            // The region is in frame coordinates; the port is the frame's.
            RgnHandle clip = NewRgn();
            if (clip) {
                GetClip(clip);
                // Works on a copy, because the stored region must stay in frame coordinates while
                // this one is moved to the port's.
                CopyRgn(itsFrameRegion, skip);
                Point32 zero { 0, 0 };
                Point portZero;
                FrameToPortPoint(zero, portZero);
                OffsetRgn(skip, portZero.h, portZero.v);
                // Subtracting from the current clip, not replacing it, keeps the drawing within
                // the limits already set.
                DiffRgn(clip, skip, clip);
                SetClip(clip);
                DisposeRgn(clip);
            }
        }
        if (skip)
            DisposeRgn(skip);
    }
    DrawBevelBox(r, false, 0);
    if (savedClip) {
        SetClip(savedClip);
        DisposeRgn(savedClip);
    }
    ForgetPreparedView();
}

void CPFramePane::RouteClick(MouseInfo* info)
{
    bool alternate = info->button == 3 || (info->button == 1 && (info->modifiers & (optionKey | cmdKey)));
    // Without a command or a supervisor, the alternate click is handled like an ordinary one.
    if (alternate && itsCommand && itsSupervisor) {
        itsSupervisor->HandleCommand(itsCommand);
        return;
    }
    CPane::RouteClick(info);
}

bool CPFramePane::ContainsWindowPoint(Point where)
{
    if (!CPane::ContainsWindowPoint(where))
        return false;
    Point32 local;
    WindowToFramePoint(where, local);
    // A point in a gap belongs to the item that crosses there, so the frame does not claim it.
    return !itsFrameRegion || !PtInRgn(Point { short(local.v), short(local.h) }, itsFrameRegion);
}
