// Drawing and hit testing of each kind of control, in the owner window's port with its clip.
// Nothing is drawn while the port's pen is hidden.
#include "platform/controls/controls_internal.h"
#include "platform/fonts/fonts.h"

#include <algorithm>

namespace qb::controls {
namespace {

// Draws controls into their window's port and works out which part of a control a point falls in.
// DrawControl is the way in for painting: it checks the control and window, saves the port's
// settings, then hands over to one routine per kind. For scroll bars, drawing, hit testing and
// thumb dragging share the measurements of Geometry, and PartRect turns these into rectangles, so
// what is seen and what can be clicked stay in step. TestControl and the two Find calls put the
// visibility and activity rules on top of HitPart, which knows only shapes.
constexpr short kRing = 3; // the default button's ring, outside the bounds
constexpr short kBox = 12; // check box and radio button
// Both the shortest thumb and the shortest track that gets one: Geometry gives no thumb when less
// than 12 pixels lie between the arrows.
constexpr short kMinThumb = 12;
constexpr short kPopupArrows = 20;

const qb::chrome::Palette& P() { return qb::chrome::CurrentPalette(); }

void Fore(const RGBColor& c) { RGBForeColor(&c); }

// Makes a port current for one scope and puts back its pen, colours and text settings at the end.
// Drawing routines and colour procedures can therefore change these freely without the window's
// own drawing noticing.
struct SavedPort {
    GrafPtr saved = nullptr;
    GrafPtr port = nullptr;
    PenState pen;
    RGBColor fore, back;
    short font = 0, size = 0, mode = 0;
    Style face = 0;

    explicit SavedPort(GrafPtr p)
        : port(p)
    {
        GetPort(&saved);
        SetPort(p);
        GetPenState(&pen);
        GetForeColor(&fore);
        GetBackColor(&back);
        font = GetPortTextFont(p);
        size = GetPortTextSize(p);
        face = GetPortTextFace(p);
        mode = GetPortTextMode(p);
    }
    ~SavedPort()
    {
        // These calls act on the current port, so they must run before SetPort(saved); after it
        // they would change the caller's port instead.
        SetPenState(&pen);
        RGBForeColor(&fore);
        RGBBackColor(&back);
        TextFont(font);
        TextSize(size);
        TextFace(face);
        TextMode(mode);
        SetPort(saved);
    }
};

bool Inactive(ControlRef c) { return (*c)->contrlHilite == kControlInactivePart; }

// The text is drawn in the font the port has now, so UseTitleFont has to run first. srcOr adds
// only the letters' own pixels and leaves the face or background between them.
void Title(ControlRef c, short h, short v, const RGBColor& color)
{
    Fore(color);
    TextMode(srcOr);
    MoveTo(h, v);
    DrawString((*c)->contrlTitle);
}

// Centres a line of text in the height of `r` by the current font. With top 0, bottom 20, ascent
// 12 and descent 3 it gives 29 / 2 = 14: the text covers 2 to 17. Measuring before the font is set
// would give a baseline for the wrong size.
short BaselineIn(const Rect& r)
{
    FontInfo fi;
    GetFontInfo(&fi);
    return short((r.top + r.bottom + fi.ascent - fi.descent) / 2);
}

void Background(ControlRef c, const Rect& r)
{
    // The colour procedure may set the port's background colour, which EraseRect then fills with,
    // so it must be called first. SavedPort undoes that colour when drawing ends.
    ControlState* s = (*c)->qbState;
    if (s->colorProc)
        s->colorProc(c, kControlMsgSetUpBackground, 32, true);
    EraseRect(&r);
}

void DrawPushButton(ControlRef c)
{
    ControlState* s = (*c)->qbState;
    Rect r = (*c)->contrlRect;
    bool off = Inactive(c);
    bool pressed = (*c)->contrlHilite == kControlButtonPart;
    Background(c, r);
    if (s->isDefault) {
        // The ring's outer edge is 3 pixels outside the bounds and the pen draws 2 pixels inward
        // from there, which leaves a gap of 1 pixel between ring and button. PenNormal must
        // follow, or the button's border would also be 2 pixels thick.
        Rect ring = r;
        InsetRect(&ring, -kRing, -kRing);
        Fore(off ? P().disabledBorder : P().defaultRing);
        PenSize(2, 2);
        FrameRoundRect(&ring, 12, 12);
        PenNormal();
    }
    Fore(pressed ? P().buttonPressed : P().buttonFace);
    PaintRoundRect(&r, 8, 8);
    Fore(off ? P().disabledBorder : P().buttonBorder);
    FrameRoundRect(&r, 8, 8);
    UseTitleFont(c);
    short w = StringWidth((*c)->contrlTitle);
    Title(c, short((r.left + r.right - w) / 2), BaselineIn(r), off ? P().disabledText : P().buttonText);
}

void DrawCheckOrRadio(ControlRef c, bool radio)
{
    ControlState* s = (*c)->qbState;
    Rect r = (*c)->contrlRect;
    bool off = Inactive(c);
    bool pressed = (*c)->contrlHilite == kControlCheckBoxPart;
    Background(c, r);
    // The box is centred in the height only: in a control 18 pixels high it starts 3 below the
    // top. Values other than checked and mixed leave it without a mark.
    short top = short((r.top + r.bottom - kBox) / 2);
    Rect box { top, short(r.left + 1), short(top + kBox), short(r.left + 1 + kBox) };
    Fore(pressed ? P().buttonPressed : P().boxFace);
    radio ? PaintOval(&box) : PaintRect(&box);
    Fore(off ? P().disabledBorder : P().buttonBorder);
    radio ? FrameOval(&box) : FrameRect(&box);
    RGBColor mark = off ? P().disabledText : P().buttonText;
    if (s->value == kControlCheckBoxCheckedValue) {
        Fore(mark);
        if (radio) {
            Rect dot = box;
            InsetRect(&dot, 3, 3);
            PaintOval(&dot);
        } else {
            PenSize(2, 2);
            MoveTo(short(box.left + 2), short(box.top + 5));
            LineTo(short(box.left + 4), short(box.top + 8));
            LineTo(short(box.left + 9), short(box.top + 2));
            PenNormal();
        }
    } else if (s->value == kControlCheckBoxMixedValue) {
        Fore(mark);
        Rect dash { short(box.top + 5), short(box.left + 3), short(box.top + 7), short(box.right - 3) };
        PaintRect(&dash);
    }
    UseTitleFont(c);
    Title(c, short(r.left + kBox + 6), BaselineIn(r), off ? P().disabledText : P().buttonText);
}

// A small filled arrow in `r` pointing up, down, left or right.
void Arrow(const Rect& r, int dir, const RGBColor& color)
{
    Fore(color);
    short cx = short((r.left + r.right) / 2), cy = short((r.top + r.bottom) / 2);
    const short n = 4;
    // Four lines, each 2 pixels longer than the last (1, 3, 5, 7), build the triangle from its
    // tip. Each direction starts the tip 2 pixels from the centre on the side it points to.
    for (short i = 0; i < n; ++i) {
        switch (dir) {
        case 0: // up: row i from the tip
            MoveTo(short(cx - i), short(cy - 2 + i));
            LineTo(short(cx + i), short(cy - 2 + i));
            break;
        case 1:
            MoveTo(short(cx - i), short(cy + 2 - i));
            LineTo(short(cx + i), short(cy + 2 - i));
            break;
        case 2:
            MoveTo(short(cx - 2 + i), short(cy - i));
            LineTo(short(cx - 2 + i), short(cy + i));
            break;
        default:
            MoveTo(short(cx + 2 - i), short(cy - i));
            LineTo(short(cx + 2 - i), short(cy + i));
            break;
        }
    }
}

void DrawScrollBar(ControlRef c)
{
    ControlState* s = (*c)->qbState;
    Rect r = (*c)->contrlRect;
    BarGeometry g = Geometry(c);
    // An empty range looks the same as an inactive bar: grey arrows and no thumb. HitPart refuses
    // clicks on the same condition.
    bool off = Inactive(c) || s->maximum <= s->minimum;
    UInt8 hot = (*c)->contrlHilite;
    Fore(P().scrollTrack);
    PaintRect(&r);
    Fore(P().disabledBorder);
    FrameRect(&r);
    for (ControlPartCode part : { kControlUpButtonPart, kControlDownButtonPart }) {
        Rect a = PartRect(c, part);
        if (EmptyRect(&a))
            continue;
        if (hot == part && !off) {
            Rect in = a;
            InsetRect(&in, 1, 1);
            Fore(P().buttonPressed);
            PaintRect(&in);
        }
        Fore(P().disabledBorder);
        FrameRect(&a);
        int dir
            = g.vertical ? (part == kControlUpButtonPart ? 0 : 1) : (part == kControlUpButtonPart ? 2 : 3);
        Arrow(a, dir, off ? P().disabledText : P().scrollArrow);
    }
    if (off || g.thumbLength == 0)
        return;
    Rect t = PartRect(c, kControlIndicatorPart);
    // Narrows the thumb by 3 pixels on each side across the bar but only 1 at each end. This
    // affects the drawing alone; the part that takes clicks is the whole PartRect.
    InsetRect(&t, g.vertical ? 3 : 1, g.vertical ? 1 : 3);
    Fore(hot == kControlIndicatorPart ? P().scrollThumbPressed : P().scrollThumb);
    PaintRoundRect(&t, 6, 6);
}

void DrawPopupButton(ControlRef c)
{
    ControlState* s = (*c)->qbState;
    Rect r = (*c)->contrlRect;
    bool off = Inactive(c) || !s->menu;
    Background(c, r);
    UseTitleFont(c);
    RGBColor text = off ? P().disabledText : P().buttonText;
    Rect box = r;
    if (s->titleWidth > 0) {
        Rect label = r;
        label.right = short(r.left + s->titleWidth);
        Title(c, label.left, BaselineIn(label), text);
        // The button begins 4 pixels after the title's width. TrackPopup places the menu with the
        // same sum, so a change here has to be made there too.
        box.left = short(label.right + 4);
    }
    bool pressed = (*c)->contrlHilite == kControlMenuPart;
    Fore(pressed ? P().buttonPressed : P().buttonFace);
    PaintRoundRect(&box, 8, 8);
    Fore(off ? P().disabledBorder : P().buttonBorder);
    FrameRoundRect(&box, 8, 8);
    // Menu items count from 1, so a value of 0 leaves the button blank.
    if (s->menu && s->value >= 1) {
        Str255 item;
        GetMenuItemText(s->menu, short(s->value), item);
        Rect clip = box;
        clip.right = short(box.right - kPopupArrows);
        Fore(text);
        MoveTo(short(box.left + 8), BaselineIn(box));
        // The text starts 8 pixels in and must end 2 before the arrows. A box 100 wide has 80 left
        // of the arrows, so room is 70 and the text ends at 78 at the latest. TruncString shortens
        // the local copy, not the menu's item.
        short room = short(clip.right - clip.left - 10);
        TruncString(room, item, truncEnd);
        DrawString(item);
    }
    Rect arrows { box.top, short(box.right - kPopupArrows), box.bottom, box.right };
    Rect up = arrows, down = arrows;
    up.bottom = short((arrows.top + arrows.bottom) / 2);
    down.top = up.bottom;
    // Each arrow is centred in its half, then moved 1 pixel towards the middle so that the two
    // read as a pair.
    OffsetRect(&up, 0, 1);
    OffsetRect(&down, 0, -1);
    Arrow(up, 0, text);
    Arrow(down, 1, text);
}

// Unlike the other kinds with a background, this erases only the strip behind the title and never
// the whole bounds, so controls standing inside the box are not wiped out when it is redrawn.
void DrawGroupBox(ControlRef c)
{
    ControlState* s = (*c)->qbState;
    Rect r = (*c)->contrlRect;
    UseTitleFont(c);
    FontInfo fi;
    GetFontInfo(&fi);
    bool hasTitle = (*c)->contrlTitle[0] > 0;
    Rect frame = r;
    if (hasTitle)
        frame.top = short(r.top + (fi.ascent + fi.descent) / 2);
    Fore(s->secondary ? P().disabledBorder : P().buttonBorder);
    FrameRect(&frame);
    if (hasTitle) {
        short w = StringWidth((*c)->contrlTitle);
        // Erased after the frame is drawn, to break its top line, and before the title, which
        // would otherwise be wiped. The strip leaves 4 pixels on either side of the text: it
        // starts at 6, the title at 10, and it ends at 14 plus the width.
        Rect gap { r.top, short(r.left + 6), short(r.top + fi.ascent + fi.descent), short(r.left + 14 + w) };
        Background(c, gap);
        Title(
            c, short(r.left + 10), short(r.top + fi.ascent), Inactive(c) ? P().disabledText : P().buttonText);
    }
}

void DrawSizeBox(ControlRef c)
{
    Rect r = (*c)->contrlRect;
    Background(c, r);
    // The background is already erased here, so turning inactive removes the grip lines drawn
    // earlier.
    if (Inactive(c))
        return;
    Fore(P().buttonBorder);
    for (short k = 4; k <= 12; k += 4) {
        MoveTo(short(r.right - k), short(r.bottom - 2));
        LineTo(short(r.right - 2), short(r.bottom - k));
    }
}

} // namespace

// One pixel more than the ring reaches, so an area grown by this amount takes in the whole ring.
short DefaultRingOutset() { return kRing + 1; }

// Sets the font of the current port, so the control's window must be current. Controls made to use
// the window's font keep whatever the port has. Nothing is restored here; that is left to the
// caller.
void UseTitleFont(ControlRef c)
{
    if ((*c)->qbState->windowFont)
        return;
    TextFont(qb::chrome::kFont);
    TextSize(qb::chrome::kFontSize);
    TextFace(normal);
}

// Measures a scroll bar in pixels from its top or left end. A vertical bar 16 by 200 has arrows of
// 16 and a track from 16 to 184. With range 0 to 100 and a view size of 25, the thumb is 168 * 25
// / 125 = 33 long; at value 50 it starts at 16 + (50 * 135 + 50) / 100 = 84.
BarGeometry Geometry(ControlRef c)
{
    BarGeometry g;
    ControlState* s = (*c)->qbState;
    Rect r = (*c)->contrlRect;
    short w = short(r.right - r.left), h = short(r.bottom - r.top);
    g.vertical = h >= w;
    g.length = g.vertical ? h : w;
    g.thickness = g.vertical ? w : h;
    // Half the length at most, so the arrows of a very short bar meet in the middle but never
    // overlap.
    g.arrow = std::min<short>(g.thickness, short(g.length / 2));
    g.trackStart = g.arrow;
    g.trackEnd = short(g.length - g.arrow);
    int track = g.trackEnd - g.trackStart;
    // Taken in 64 bits because the distance between two 32-bit limits, and its product with a
    // pixel count, can overflow 32 bits.
    SInt64 range = SInt64(s->maximum) - s->minimum;
    if (range <= 0 || track < kMinThumb)
        return g;
    int thumb = g.thickness;
    if (s->viewSize > 0)
        thumb = int(SInt64(track) * s->viewSize / (range + s->viewSize));
    // The thumb can fill the track: a bar 16 thick and 46 long has a track of 14, so the square
    // thumb of 16 is cut to 14 and has no room to move.
    thumb = std::clamp(thumb, std::min<int>(kMinThumb, track), track);
    g.thumbLength = short(thumb);
    // While a bar that isn't live is dragged, TrackThumb keeps the thumb's place in dragThumb and
    // the value stays unchanged; -1 means the place follows from the value. Adding half the range
    // rounds to the nearest pixel.
    int position = s->dragThumb >= 0
        ? s->dragThumb
        : g.trackStart + int(((SInt64(s->value) - s->minimum) * (track - thumb) + range / 2) / range);
    g.thumbStart = short(std::clamp(position, int(g.trackStart), g.trackEnd - thumb));
    return g;
}

// The reverse of the position sum in Geometry, also rounded to nearest. With the bar there, a
// thumb at 84 is 68 into a room of 135, and (68 * 100 + 67) / 135 gives back 50. When the range is
// larger than the room, dragging can't reach every value.
SInt32 ValueForThumb(ControlRef c, const BarGeometry& g, int thumbStart)
{
    ControlState* s = (*c)->qbState;
    int room = g.trackEnd - g.trackStart - g.thumbLength;
    // Without room to move, the value stays as it is; this also guards the division below.
    if (room <= 0 || g.thumbLength == 0)
        return s->value;
    SInt64 range = SInt64(s->maximum) - s->minimum;
    SInt64 offset = std::clamp(thumbStart - g.trackStart, 0, room);
    return SInt32(s->minimum + (offset * range + room / 2) / room);
}

// Answers an empty rectangle for a part the control doesn't have, which no point can hit. In a
// scroll bar the parts follow each other without overlap: arrow, page up, thumb, page down, arrow.
// With no thumb, only the arrows remain.
Rect PartRect(ControlRef c, ControlPartCode part)
{
    ControlState* s = (*c)->qbState;
    Rect r = (*c)->contrlRect;
    if (s->kind != Kind::ScrollBar) {
        switch (part) {
        case kControlButtonPart:
            return s->kind == Kind::PushButton ? r : Rect {};
        case kControlCheckBoxPart:
            return s->kind == Kind::CheckBox || s->kind == Kind::RadioButton ? r : Rect {};
        case kControlMenuPart:
            return s->kind == Kind::PopupButton ? r : Rect {};
        default:
            return Rect {};
        }
    }
    BarGeometry g = Geometry(c);
    auto span = [&](int from, int to) {
        if (to <= from)
            return Rect {};
        return g.vertical ? Rect { short(r.top + from), r.left, short(r.top + to), r.right }
                          : Rect { r.top, short(r.left + from), r.bottom, short(r.left + to) };
    };
    switch (part) {
    case kControlUpButtonPart:
        return span(0, g.arrow);
    case kControlDownButtonPart:
        return span(g.length - g.arrow, g.length);
    case kControlIndicatorPart:
        return g.thumbLength ? span(g.thumbStart, g.thumbStart + g.thumbLength) : Rect {};
    case kControlPageUpPart:
        return g.thumbLength ? span(g.trackStart, g.thumbStart) : Rect {};
    case kControlPageDownPart:
        return g.thumbLength ? span(g.thumbStart + g.thumbLength, g.trackEnd) : Rect {};
    default:
        return Rect {};
    }
}

// Looks at shape and kind only, not at visibility or highlighting. TrackPart relies on this: it
// calls here on every turn while its own highlighting changes.
ControlPartCode HitPart(ControlRef c, Point p)
{
    ControlState* s = (*c)->qbState;
    Rect r = (*c)->contrlRect;
    if (!PtInRect(p, &r))
        return kControlNoPart;
    switch (s->kind) {
    case Kind::PushButton:
        return kControlButtonPart;
    case Kind::CheckBox:
    case Kind::RadioButton:
        return kControlCheckBoxPart;
    case Kind::PopupButton:
        return s->menu ? kControlMenuPart : kControlNoPart;
    case Kind::GroupBox:
    case Kind::SizeBox:
        return kControlNoPart;
    case Kind::ScrollBar:
        if (s->maximum <= s->minimum)
            return kControlNoPart;
        for (ControlPartCode part : { kControlUpButtonPart, kControlDownButtonPart, kControlIndicatorPart,
                 kControlPageUpPart, kControlPageDownPart }) {
            Rect pr = PartRect(c, part);
            if (PtInRect(p, &pr))
                return part;
        }
        return kControlNoPart;
    }
    return kControlNoPart;
}

void DrawControl(ControlRef c)
{
    ControlState* s = StateOf(c);
    WindowRef w = s ? (*c)->contrlOwner : nullptr;
    if (!w || !(*c)->contrlVis || !IsValidWindowPtr(w))
        return;
    // A negative level means the pen is hidden. Leaving here also skips the colour procedure,
    // which the drawing routines would otherwise call.
    if (GetPortPenVisibility(w) < 0)
        return;
    SavedPort saved(w);
    // The window's own pen size, mode or pattern would otherwise show in the control's frames and
    // lines.
    PenNormal();
    switch (s->kind) {
    case Kind::PushButton:
        DrawPushButton(c);
        break;
    case Kind::CheckBox:
        DrawCheckOrRadio(c, false);
        break;
    case Kind::RadioButton:
        DrawCheckOrRadio(c, true);
        break;
    case Kind::ScrollBar:
        DrawScrollBar(c);
        break;
    case Kind::PopupButton:
        DrawPopupButton(c);
        break;
    case Kind::GroupBox:
        DrawGroupBox(c);
        break;
    case Kind::SizeBox:
        DrawSizeBox(c);
        break;
    }
}

// Clears the control's whole structure, not just its bounds, and marks the area for update, so
// whatever lies beneath it is drawn again. The control must still have its state, which is read
// here without a check.
void EraseControl(ControlRef c)
{
    WindowRef w = (*c)->contrlOwner;
    if (!IsValidWindowPtr(w))
        return;
    SavedPort saved(w);
    RgnHandle area = NewRgn();
    GetControlRegion(c, kControlStructureMetaPart, area);
    if ((*c)->qbState->colorProc)
        (*c)->qbState->colorProc(c, kControlMsgSetUpBackground, 32, true);
    EraseRgn(area);
    InvalWindowRgn(w, area);
    DisposeRgn(area);
}

} // namespace qb::controls

using namespace qb::controls;

ControlPartCode TestControl(ControlHandle theControl, Point testPoint)
{
    ControlState* s = StateOf(theControl);
    if (!s || !(*theControl)->contrlVis || (*theControl)->contrlHilite == kControlInactivePart)
        return kControlNoPart;
    return HitPart(theControl, testPoint);
}

ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlHandle* theControl)
{
    ControlPartCode part = kControlNoPart;
    ControlHandle found = FindControlUnderMouse(testPoint, theWindow, &part);
    // A control without a part under the point, such as an inactive one or a group box, is
    // reported as null here, while FindControlUnderMouse still returns it.
    if (theControl)
        *theControl = part ? found : nullptr;
    return part;
}

ControlHandle FindControlUnderMouse(Point inWhere, WindowRef inWindow, ControlPartCode* outPart)
{
    if (outPart)
        *outPart = kControlNoPart;
    // The list runs front first, and the first visible control whose bounds hold the point ends
    // the search even if its part is 0. Controls behind it are not reached.
    for (ControlRef c : ControlsOf(inWindow)) {
        if (!(*c)->contrlVis)
            continue;
        Rect r = (*c)->contrlRect;
        if (!PtInRect(inWhere, &r))
            continue;
        if (outPart)
            *outPart = TestControl(c, inWhere);
        return c;
    }
    return nullptr;
}
