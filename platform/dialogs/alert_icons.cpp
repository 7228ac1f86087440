// The alert icons (our artwork): stop, note and caution, 32 x 32.
#include "platform/dialogs/dialog_internal.h"

#include <initializer_list>

namespace qb::dialogs {

namespace {

// Paints one of three 32 x 32 alert pictures with QuickDraw polygons, ovals and rectangles, at a
// place the caller gives. The port's fore colour and pen are saved first and put back at the end,
// so the drawing leaves both as it found them. An icon number that is not one of the three draws
// nothing.
const RGBColor kInk { 0x1E1E, 0x1E1E, 0x1E1E };

} // namespace

void DrawAlertIcon(SInt16 icon, const Rect& at)
{
    // Takes only the top-left corner from `at`; the size is fixed, so a larger or smaller
    // rectangle does not scale the picture.
    Rect r { at.top, at.left, short(at.top + 32), short(at.left + 32) };
    RGBColor saved;
    GetForeColor(&saved);
    PenState pen;
    GetPenState(&pen);
    PenNormal();
    auto poly = [](std::initializer_list<Point> pts) {
        PolyHandle p = OpenPoly();
        bool first = true;
        for (Point q : pts) {
            if (first)
                MoveTo(q.h, q.v);
            else
                LineTo(q.h, q.v);
            first = false;
        }
        // Draws the closing edge back to the first point. The list must hold at least one point,
        // since its first element is read here.
        const Point& q0 = *pts.begin();
        LineTo(q0.h, q0.v);
        ClosePoly();
        return p;
    };
    // Takes h before v, while Point stores v first: pt(9, 0) is 9 pixels right of the left edge,
    // on the top edge.
    auto pt = [&](int h, int v) { return Point { short(r.top + v), short(r.left + h) }; };
    switch (icon) {
    case kStopIcon: {
        RGBColor red { 0xD7D7, 0x2222, 0x2222 };
        PolyHandle p = poly(
            { pt(9, 0), pt(23, 0), pt(32, 9), pt(32, 23), pt(23, 32), pt(9, 32), pt(0, 23), pt(0, 9) });
        RGBForeColor(&red);
        PaintPoly(p);
        KillPoly(p);
        Rect bar { short(r.top + 13), short(r.left + 7), short(r.top + 19), short(r.left + 25) };
        RGBForeColor(&kRGBWhite);
        PaintRect(&bar);
        break;
    }
    case kNoteIcon: {
        RGBColor blue { 0x2F2F, 0x6B6B, 0xC9C9 };
        RGBForeColor(&blue);
        PaintOval(&r);
        RGBForeColor(&kRGBWhite);
        Rect dot { short(r.top + 6), short(r.left + 14), short(r.top + 10), short(r.left + 18) };
        PaintOval(&dot);
        Rect stem { short(r.top + 13), short(r.left + 14), short(r.top + 26), short(r.left + 18) };
        PaintRect(&stem);
        break;
    }
    case kCautionIcon: {
        RGBColor yellow { 0xF5F5, 0xC2C2, 0x1F1F };
        PolyHandle p = poly({ pt(16, 0), pt(32, 30), pt(0, 30) });
        RGBForeColor(&yellow);
        PaintPoly(p);
        RGBForeColor(&kInk);
        FramePoly(p);
        KillPoly(p);
        Rect stem { short(r.top + 9), short(r.left + 14), short(r.top + 21), short(r.left + 18) };
        PaintRect(&stem);
        Rect dot { short(r.top + 23), short(r.left + 14), short(r.top + 27), short(r.left + 18) };
        PaintRect(&dot);
        break;
    }
    default:
        break;
    }
    SetPenState(&pen);
    RGBForeColor(&saved);
}

} // namespace qb::dialogs
