// The control items of dialogs (push buttons, check boxes, radio buttons) and the alert icons,
// drawn by us in the toolkit's flat grey look.
#include "platform/dialogs/dialog_internal.h"

#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"

#include <new>

namespace qb::dialogs {

namespace {

const RGBColor kFace{0xF2F2, 0xF2F2, 0xF2F2};
const RGBColor kPressed{0xCDCD, 0xCDCD, 0xCDCD};
const RGBColor kBorder{0x8888, 0x8888, 0x8888};
const RGBColor kText{0x1E1E, 0x1E1E, 0x1E1E};
const RGBColor kDisabled{0x9A9A, 0x9A9A, 0x9A9A};
const RGBColor kRing{0x3535, 0x8484, 0xE4E4};
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};

class DrawState {
public:
    explicit DrawState(WindowRef w)
    {
        GetPort(&old_);
        SetPort(GetWindowPort(w));
        GetForeColor(&fg_);
        GetPenState(&pen_);
    }
    ~DrawState()
    {
        RGBForeColor(&fg_);
        SetPenState(&pen_);
        SetPort(old_);
    }

private:
    GrafPtr old_ = nullptr;
    RGBColor fg_;
    PenState pen_;
};

void DrawTitle(const ButtonRecord& b, short left, short right, bool centred)
{
    FontInfo fi;
    GetFontInfo(&fi);
    short width = TextWidth(b.title.data(), 0, short(b.title.size()));
    short h = centred ? short(left + (right - left - width) / 2) : left;
    short v = short((b.rect.top + b.rect.bottom + fi.ascent - fi.descent) / 2);
    RGBForeColor(b.hilite == 255 ? &kDisabled : &kText);
    MoveTo(h, v);
    DrawText(b.title.data(), 0, short(b.title.size()));
}

} // namespace

Handle NewButton(DialogRef d, const Rect& r, SInt16 kind, const std::string& title)
{
    Handle h = NewHandleClear(Size(sizeof(ButtonRecord)));
    if (!h)
        return nullptr;
    auto* b = new (*h) ButtonRecord();
    b->owner = d;
    b->rect = r;
    b->kind = kind;
    b->title = title;
    return h;
}

void DisposeButton(Handle h)
{
    if (!h)
        return;
    B(h).~ButtonRecord();
    DisposeHandle(h);
}

void DrawButton(Handle h)
{
    ButtonRecord& b = B(h);
    if (!b.visible || !b.owner)
        return;
    DrawState state(b.owner);
    PenNormal();
    Rect r = b.rect;
    switch (b.kind) {
    case chkCtrl:
    case radCtrl: {
        short mid = short((r.top + r.bottom) / 2);
        Rect box{short(mid - 6), short(r.left + 1), short(mid + 6), short(r.left + 13)};
        RGBForeColor(b.hilite == 1 ? &kPressed : &kWhite);
        if (b.kind == chkCtrl)
            PaintRect(&box);
        else
            PaintOval(&box);
        RGBForeColor(b.hilite == 255 ? &kDisabled : &kBorder);
        if (b.kind == chkCtrl)
            FrameRect(&box);
        else
            FrameOval(&box);
        if (b.value) {
            RGBForeColor(b.hilite == 255 ? &kDisabled : &kText);
            if (b.kind == chkCtrl) {
                PenSize(2, 2);
                MoveTo(short(box.left + 3), short(mid));
                LineTo(short(box.left + 5), short(box.bottom - 4));
                LineTo(short(box.right - 4), short(box.top + 2));
                PenNormal();
            } else {
                Rect dot = box;
                InsetRect(&dot, 3, 3);
                PaintOval(&dot);
            }
        }
        DrawTitle(b, short(r.left + 18), r.right, false);
        break;
    }
    default: {
        RGBForeColor(b.hilite == 1 ? &kPressed : &kFace);
        PaintRoundRect(&r, 8, 8);
        RGBForeColor(b.hilite == 255 ? &kDisabled : &kBorder);
        FrameRoundRect(&r, 8, 8);
        if (b.isDefault) {
            Rect ring = r;
            InsetRect(&ring, -4, -4);
            PenSize(3, 3);
            RGBForeColor(b.hilite == 255 ? &kDisabled : &kRing);
            FrameRoundRect(&ring, 16, 16);
            PenNormal();
        }
        DrawTitle(b, r.left, r.right, true);
        break;
    }
    }
}

bool TrackButton(Handle h, Point local)
{
    ButtonRecord& b = B(h);
    if (b.hilite == 255 || !b.visible)
        return false;
    bool inside = PtInRect(local, &b.rect);
    b.hilite = inside ? 1 : 0;
    DrawButton(h);
    GrafPtr old = nullptr;
    GetPort(&old);
    SetPort(GetWindowPort(b.owner));
    while (StillDown()) {
        Point p;
        GetMouse(&p);
        bool in = PtInRect(p, &b.rect);
        if (in != inside) {
            inside = in;
            b.hilite = inside ? 1 : 0;
            DrawButton(h);
        }
    }
    Point p;
    GetMouse(&p);
    inside = PtInRect(p, &b.rect);
    SetPort(old);
    b.hilite = 0;
    DrawButton(h);
    return inside;
}

void FlashButton(Handle h)
{
    ButtonRecord& b = B(h);
    if (b.hilite == 255)
        return;
    b.hilite = 1;
    DrawButton(h);
    UInt32 end = 0;
    Delay(8, &end);
    b.hilite = 0;
    DrawButton(h);
}

void DrawAlertIcon(SInt16 icon, const Rect& at)
{
    Rect r{at.top, at.left, short(at.top + 32), short(at.left + 32)};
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
        const Point& q0 = *pts.begin();
        LineTo(q0.h, q0.v);
        ClosePoly();
        return p;
    };
    auto pt = [&](int h, int v) { return Point{short(r.top + v), short(r.left + h)}; };
    switch (icon) {
    case kStopIcon: {
        RGBColor red{0xD7D7, 0x2222, 0x2222};
        PolyHandle p = poly({pt(9, 0), pt(23, 0), pt(32, 9), pt(32, 23), pt(23, 32), pt(9, 32), pt(0, 23), pt(0, 9)});
        RGBForeColor(&red);
        PaintPoly(p);
        KillPoly(p);
        Rect bar{short(r.top + 13), short(r.left + 7), short(r.top + 19), short(r.left + 25)};
        RGBForeColor(&kWhite);
        PaintRect(&bar);
        break;
    }
    case kNoteIcon: {
        RGBColor blue{0x2F2F, 0x6B6B, 0xC9C9};
        RGBForeColor(&blue);
        PaintOval(&r);
        RGBForeColor(&kWhite);
        Rect dot{short(r.top + 6), short(r.left + 14), short(r.top + 10), short(r.left + 18)};
        PaintOval(&dot);
        Rect stem{short(r.top + 13), short(r.left + 14), short(r.top + 26), short(r.left + 18)};
        PaintRect(&stem);
        break;
    }
    case kCautionIcon: {
        RGBColor yellow{0xF5F5, 0xC2C2, 0x1F1F};
        PolyHandle p = poly({pt(16, 0), pt(32, 30), pt(0, 30)});
        RGBForeColor(&yellow);
        PaintPoly(p);
        RGBForeColor(&kText);
        FramePoly(p);
        KillPoly(p);
        Rect stem{short(r.top + 9), short(r.left + 14), short(r.top + 21), short(r.left + 18)};
        PaintRect(&stem);
        Rect dot{short(r.top + 23), short(r.left + 14), short(r.top + 27), short(r.left + 18)};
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
