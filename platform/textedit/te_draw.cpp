// TextEdit drawing: lines, the selection highlight, the caret and its blinking, scrolling,
// and the one-shot text box.
#include "platform/events/events.h"
#include "platform/fonts/fonts.h"
#include "platform/textedit/te_internal.h"

#include <algorithm>

namespace qb::textedit {

namespace {

// Saves and restores the port and the text and colour state a draw changes.
class PortState {
public:
    explicit PortState(GrafPtr port)
    {
        // The old port is noted before the switch; the pen and clip calls below then read the
        // state of the new one.
        GetPort(&old_);
        SetPort(port);
        port_ = port;
        font_ = port->txFont;
        face_ = port->txFace;
        size_ = port->txSize;
        mode_ = port->txMode;
        fg_ = port->rgbFgColor;
        GetPenState(&pen_);
        clip_ = NewRgn();
        GetClip(clip_);
    }
    ~PortState()
    {
        // The setters act on the current port, so the old port comes back last. Restoring it
        // earlier would put the saved font, pen and clip into the wrong port.
        SetClip(clip_);
        DisposeRgn(clip_);
        SetPenState(&pen_);
        TextFont(font_);
        TextFace(face_);
        TextSize(size_);
        TextMode(mode_);
        RGBForeColor(&fg_);
        SetPort(old_);
    }
    RgnHandle savedClip() const { return clip_; }

private:
    GrafPtr old_ = nullptr;
    GrafPtr port_ = nullptr;
    SInt16 font_, size_, mode_;
    Style face_;
    RGBColor fg_;
    PenState pen_;
    RgnHandle clip_;
};

void Hilite(const Rect& r)
{
    // With this bit cleared, QuickDraw inverts with the highlight colour instead of plain
    // inversion. The bit is set again after a drawing call, so it is cleared for each rectangle.
    LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~kHiliteBitMask));
    InvertRect(&r);
}

// The selection's areas, one per line touched.
template <typename F> void ForEachSelectionRect(TERec& te, F f)
{
    int a = te.selStart, b = te.selEnd;
    int la = LineOfOffset(te, a), lb = LineOfOffset(te, b);
    for (int line = la; line <= lb; ++line) {
        int top = te.destRect.top + line * te.lineHeight;
        // Lines after the first start at the destination's left edge and lines before the last run
        // to its right edge, so a selection over several lines forms a solid block.
        int left = line == la ? OffsetToH(te, a) : te.destRect.left;
        int right = line == lb ? OffsetToH(te, b) : te.destRect.right;
        if (line == la && line != lb)
            right = te.destRect.right;
        if (right > left)
            f(Rect { SInt16(top), SInt16(left), SInt16(top + te.lineHeight), SInt16(right) });
    }
}

} // namespace

// Starts a new blink period in the lit phase, so the caret shows right after a click, key or
// activation.
void ShowCaretNow(TERec& te)
{
    te.caretState = 0xFF;
    te.caretTime = TickCount();
}

// Repaints the part of area that lies in the view: background, text, then highlight or caret.
// Erasing first is essential, since the highlight and the caret are inversions and a second one
// over old pixels would remove them.
void Draw(TERec& te, const Rect& area)
{
    if (!te.inPort)
        return;
    Rect r;
    if (!SectRect(&area, &te.viewRect, &r))
        return;
    PortState saved(te.inPort);
    RgnHandle clip = NewRgn();
    RectRgn(clip, &r);
    // Intersecting with the saved clip keeps a caller's narrower clip in force.
    SectRgn(clip, saved.savedClip(), clip);
    SetClip(clip);
    DisposeRgn(clip);

    EraseRect(&r);
    TextFont(te.txFont);
    TextFace(te.txFace);
    TextSize(te.txSize);
    TextMode(te.txMode);
    RGBForeColor(&S(te).color);
    const uint8_t* text = Shown(te);
    for (int line = 0; line < te.nLines; ++line) {
        int top = te.destRect.top + line * te.lineHeight;
        if (top >= r.bottom)
            break;
        if (top + te.lineHeight <= r.top)
            continue;
        int start = te.lineStarts[line];
        int end = te.lineStarts[line + 1];
        // A closing return counts in the offsets but is not drawn.
        if (end > start && !S(te).echo && text[end - 1] == '\r')
            --end;
        MoveTo(SInt16(LineLeft(te, line)), SInt16(top + te.fontAscent));
        DrawText(text, SInt16(start), SInt16(end - start));
    }
    // Outlines are framed in black with a normal pen, whatever the text colour or the port's pen.
    RGBColor black { 0, 0, 0 };
    RGBForeColor(&black);
    PenNormal();
    bool outline = (S(te).features & (1u << teFOutlineHilite)) != 0;
    if (te.selStart != te.selEnd) {
        if (te.active)
            ForEachSelectionRect(te, [](const Rect& s) { Hilite(s); });
        else if (outline)
            ForEachSelectionRect(te, [](const Rect& s) { FrameRect(&s); });
    } else {
        UpdateSelRect(te);
        Rect caret = te.selRect;
        if (te.active && te.caretState) {
            InvertRect(&caret);
        } else if (!te.active && outline) {
            Pattern gray;
            GetQDGlobalsGray(&gray);
            PenPat(&gray);
            FrameRect(&caret);
            PenNormal();
        }
    }
}

} // namespace qb::textedit

using namespace qb::textedit;

void TEUpdate(const Rect* rUpdate, TEHandle hTE)
{
    if (hTE && rUpdate)
        Draw(**hTE, *rUpdate);
}

void TEIdle(TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    if (!te.active || te.selStart != te.selEnd)
        return;
    UInt32 now = TickCount();
    // Unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32
    // ticks.
    if (now - te.caretTime < GetCaretTime())
        return;
    te.caretState = te.caretState ? 0 : 0xFF;
    te.caretTime = now;
    UpdateSelRect(te);
    // Draw erases this small rectangle and inverts it again only in the lit phase, which makes the
    // blink.
    Draw(te, te.selRect);
}

void TEActivate(TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    te.active = 1;
    ShowCaretNow(te);
    Redraw(te);
}

void TEDeactivate(TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    te.active = 0;
    te.caretState = 0;
    Redraw(te);
}

void TEScroll(short dh, short dv, TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    // Only the destination moves and the view stays, so the caret's rectangle must be computed
    // again before the redraw.
    OffsetRect(&te.destRect, dh, dv);
    UpdateSelRect(te);
    Redraw(te);
}

void TEPinScroll(short dh, short dv, TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    // A closing return opens an empty line that nLines leaves out.
    int lines = te.nLines + (EndsWithCR(te) ? 1 : 0);
    // With the text's bottom at 130 and the view's at 100, a dv of -50 is cut to -30. If the text
    // already ends above the view's bottom, the limit is 0.
    int textBottom = te.destRect.top + lines * te.lineHeight;
    if (dv < 0) // text moves up: stop when its bottom reaches the view's bottom
        dv = short(std::max<int>(dv, std::min(0, te.viewRect.bottom - textBottom)));
    else if (dv > 0) // down: stop when its top reaches the view's top
        dv = short(std::min<int>(dv, std::max(0, te.viewRect.top - te.destRect.top)));
    if (dh < 0)
        dh = short(std::max<int>(dh, std::min(0, te.viewRect.right - te.destRect.right)));
    else if (dh > 0)
        dh = short(std::min<int>(dh, std::max(0, te.viewRect.left - te.destRect.left)));
    if (dh || dv)
        TEScroll(dh, dv, hTE);
}

void TESelView(TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    if (!S(te).autoView)
        return;
    int line = LineOfOffset(te, te.selStart);
    int top = te.destRect.top + line * te.lineHeight;
    // Scrolls just far enough: a line from 96 to 112 in a view ending at 100 gives -12. The start
    // of the selection decides, even when its end is out of view.
    int dv = 0;
    if (top < te.viewRect.top)
        dv = te.viewRect.top - top;
    else if (top + te.lineHeight > te.viewRect.bottom)
        dv = te.viewRect.bottom - (top + te.lineHeight);
    if (dv)
        TEScroll(0, short(dv), hTE);
}

void TETextBox(const void* text, long length, const Rect* box, short just)
{
    if (!box)
        return;
    // A temporary record does the layout and drawing, with box as both destination and view, and
    // is disposed of before returning.
    TEHandle te = TENew(box, box);
    if (!te)
        return;
    TESetAlignment(just, te);
    TESetText(text, length, te);
    TEUpdate(box, te);
    TEDispose(te);
}
