// TextEdit editing: selection, keys, clicks, the scrap and the record's one style.
#include "platform/backend/backend.h"
#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/scrap/scrap.h"
#include "platform/textedit/te_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

using namespace qb::textedit;

namespace {

// TextEdit's own scrap, plain bytes made on first use by Scrap. TEScrapHandle hands out this very
// handle, so callers must not dispose of it.
Handle gScrap = nullptr;
// The link to the scrap shared with other programs. Either hook may be null, and its transfer is
// then skipped.
ScrapHooks gHooks { qb::scrap::PutPlainText, qb::scrap::GetPlainText };

Handle Scrap()
{
    if (!gScrap)
        gScrap = NewHandle(0);
    return gScrap;
}

// Common end of the edits that change text. Scrolling comes last, because it measures the line of
// the new selection and redraws by itself if it has to move.
void AfterEdit(TERec& te, TEHandle h)
{
    ShowCaretNow(te);
    UpdateSelRect(te);
    Redraw(te);
    TESelView(h);
}

// Replaces the selection; the caret ends after the new bytes.
bool ReplaceSelection(TERec& te, TEHandle h, const void* bytes, long length)
{
    int from = te.selStart;
    if (!Replace(te, te.selStart, te.selEnd, bytes, length))
        return false;
    // Replacing 3..7 with two bytes leaves the caret at 5.
    te.selStart = te.selEnd = SInt16(from + length);
    AfterEdit(te, h);
    return true;
}

// Bytes from 0x80 up count as word characters, accented letters included, so isalnum is left to
// judge ASCII.
bool IsWordChar(uint8_t c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

void WordAround(TERec& te, int offset, int* start, int* end)
{
    const uint8_t* t = Text(te);
    int len = te.teLength;
    if (S(te).echo) { // a password is one word
        *start = 0;
        *end = len;
        return;
    }
    // In "ab cd", offset 1 gives 0..2. Offset 5, the end, has no character after it and takes the
    // word before, 3..5. Between two characters that are not in words, the single one after the
    // offset is taken; empty text gives 0..0.
    int a = std::clamp(offset, 0, len), b = a;
    if (a < len && IsWordChar(t[a])) {
        while (a > 0 && IsWordChar(t[a - 1]))
            --a;
        while (b < len && IsWordChar(t[b]))
            ++b;
    } else if (a > 0 && IsWordChar(t[a - 1])) {
        while (a > 0 && IsWordChar(t[a - 1]))
            --a;
    } else if (a < len) {
        b = a + 1;
    }
    *start = a;
    *end = b;
}

void CopySelectionToScrap(TERec& te)
{
    Handle s = Scrap();
    int n = te.selEnd - te.selStart;
    // If the resize fails, the hook is not called and the shared scrap keeps its contents. The
    // text pointer is fetched only afterwards, since resizing a handle can move memory.
    SetHandleSize(s, n);
    if (MemError() != noErr)
        return;
    if (n)
        std::memcpy(*s, Text(te) + te.selStart, size_t(n));
    if (gHooks.putText)
        gHooks.putText(*s, n);
}

} // namespace

void TESetSelect(long selStart, long selEnd, TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    // Offsets outside the text are pulled to its ends and a reversed pair is swapped, so selStart
    // <= selEnd holds for the code that relies on it: in a text of 10, (20, 4) selects 4..10.
    long a = std::clamp(selStart, 0L, long(te.teLength));
    long b = std::clamp(selEnd, 0L, long(te.teLength));
    if (a > b)
        std::swap(a, b);
    te.selStart = SInt16(a);
    te.selEnd = SInt16(b);
    ShowCaretNow(te);
    UpdateSelRect(te);
    Redraw(te);
}

void TEKey(SInt16 key, TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    uint8_t c = uint8_t(key);
    switch (c) {
    case 8: // backspace
        // With a bare caret, the selection is first widened by one byte so that the common
        // replacement can remove it. At the start of the text there is nothing to remove.
        if (te.selStart == te.selEnd) {
            if (te.selStart == 0)
                return;
            te.selStart -= 1;
        }
        ReplaceSelection(te, hTE, nullptr, 0);
        return;
    case 0x7F: // forward delete
        if (te.selStart == te.selEnd) {
            if (te.selEnd >= te.teLength)
                return;
            te.selEnd += 1;
        }
        ReplaceSelection(te, hTE, nullptr, 0);
        return;
    case 28: // left
    case 29: // right
    {
        // A selection collapses to its left or right end, and only a bare caret moves by one: from
        // 3..7, left gives 3 and right gives 7.
        int o = c == 28 ? te.selStart : te.selEnd;
        if (te.selStart == te.selEnd)
            o = std::clamp(o + (c == 28 ? -1 : 1), 0, int(te.teLength));
        TESetSelect(o, o, hTE);
        return;
    }
    case 30: // up
    case 31: // down
    {
        int line = LineOfOffset(te, c == 30 ? te.selStart : te.selEnd);
        int target = line + (c == 30 ? -1 : 1);
        int o;
        // Up from the first line goes to the start of the text, down from the last to its end.
        if (target < 0)
            o = 0;
        else if (target >= te.nLines + (EndsWithCR(te) ? 1 : 0))
            o = te.teLength;
        else {
            Point p;
            // Finds the offset as a click would, at the caret's horizontal position and half-way
            // down the target line.
            p.h = SInt16(OffsetToH(te, c == 30 ? te.selStart : te.selEnd));
            p.v = SInt16(te.destRect.top + target * te.lineHeight + te.lineHeight / 2);
            o = OffsetAt(te, p);
        }
        TESetSelect(o, o, hTE);
        return;
    }
    default:
        break;
    }
    // Other control characters (escape, home, end, page keys, function keys) are not text.
    if (c < 0x20 && c != '\r' && c != '\t')
        return;
    ReplaceSelection(te, hTE, &c, 1);
}

void TEClick(Point pt, Boolean fExtend, TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    int offset = OffsetAt(te, pt);
    UInt32 now = TickCount();
    // This test must come before the fields below are overwritten, as they still describe the
    // previous click. The two clicks may lie up to 4 pixels apart on each axis. A third quick
    // click counts as double again.
    bool dbl = !fExtend && te.clickLoc >= 0 && now - te.clickTime <= GetDblTime()
        && std::abs(pt.h - te.selPoint.h) < 5 && std::abs(pt.v - te.selPoint.v) < 5;
    te.selPoint = pt;
    te.clickTime = now;
    te.clickLoc = SInt16(offset);
    te.clikStuff = dbl ? 1 : 0;

    // The anchors bound the part that stays selected during the whole drag: a single offset, or
    // the word that was double-clicked.
    int anchorA = offset, anchorB = offset;
    if (fExtend) {
        // Keep the end of the selection farther from the click.
        int keep = offset <= (te.selStart + te.selEnd) / 2 ? te.selEnd : te.selStart;
        // With 4..10 selected, a click at 5 lies before the middle, 7, so 10 is kept and the
        // selection becomes 5..10.
        anchorA = anchorB = keep;
    } else if (dbl) {
        WordAround(te, offset, &anchorA, &anchorB);
    }
    auto select = [&](int o) {
        // After a double click on the word 3..7, dragging into the word 10..14 selects 3..14, and
        // dragging back into 0..2 selects 0..7.
        int a = std::min(anchorA, o), b = std::max(anchorB, o);
        if (dbl) { // whole words from the first one to the one under the pointer
            int ws, we;
            WordAround(te, o, &ws, &we);
            a = std::min(anchorA, ws);
            b = std::max(anchorB, we);
        }
        // An unchanged range is skipped, which spares a redraw for every turn of the loop while
        // the pointer rests.
        if (a != te.selStart || b != te.selEnd)
            TESetSelect(a, b, hTE);
    };
    select(offset);

    GrafPtr old = nullptr;
    GetPort(&old);
    // GetMouse answers in the current port's coordinates, so the record's port has to be current
    // while tracking.
    SetPort(te.inPort);
    // Follow the pointer while the button is down; the last position counts too.
    for (bool down = StillDown(); down;) {
        // The callback runs before the pointer is read, so a scroll it makes is already counted
        // when the offset is computed. Returning false ends the tracking.
        if (te.clickLoop && !te.clickLoop(&te))
            break;
        down = StillDown();
        Point p;
        GetMouse(&p);
        select(OffsetAt(te, p));
    }
    SetPort(old);
}

void TECut(TEHandle hTE)
{
    // An echoing record holds a password, so its text must not reach the scrap.
    if (!hTE || S(**hTE).echo)
        return;
    TERec& te = **hTE;
    CopySelectionToScrap(te);
    ReplaceSelection(te, hTE, nullptr, 0);
}

void TECopy(TEHandle hTE)
{
    if (!hTE || S(**hTE).echo)
        return;
    CopySelectionToScrap(**hTE);
}

void TEPaste(TEHandle hTE)
{
    if (!hTE)
        return;
    // Refreshes the private scrap from the shared one. The result is not checked: whatever the
    // private scrap then holds is pasted.
    TEFromScrap();
    Handle s = Scrap();
    long n = GetHandleSize(s);
    // Replace gets a raw pointer into the scrap, so the block must not move if memory is allocated
    // meanwhile.
    HLock(s);
    ReplaceSelection(**hTE, hTE, *s, n);
    HUnlock(s);
}

void TEStylePaste(TEHandle hTE) { TEPaste(hTE); }

void TEDelete(TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    if (te.selStart != te.selEnd)
        ReplaceSelection(te, hTE, nullptr, 0);
}

void TEInsert(const void* text, long length, TEHandle hTE)
{
    if (!hTE || length <= 0)
        return;
    TERec& te = **hTE;
    int a = te.selStart, b = te.selEnd;
    if (!Replace(te, a, a, text, length))
        return;
    // The text goes in before the selection, which moves along and keeps the same characters: 3..6
    // becomes 5..8 after two bytes.
    te.selStart = SInt16(a + length);
    te.selEnd = SInt16(b + length);
    AfterEdit(te, hTE);
}

void TEStyleInsert(const void* text, long length, StScrpHandle, TEHandle hTE)
{
    // The record keeps its one style, so the runs are not needed.
    TEInsert(text, length, hTE);
}

// ---- Styles ----

void TESetStyle(short mode, const TextStyle* newStyle, Boolean fRedraw, TEHandle hTE)
{
    if (!hTE || !newStyle || !S(**hTE).styled)
        return;
    TERec& te = **hTE;
    if (mode & doFont)
        te.txFont = newStyle->tsFont;
    if (mode & doFace) {
        if (mode & doToggle) {
            // Toggling removes the requested faces only if all are already set; otherwise it adds
            // them. Bold and italic applied to bold text first give both, and a second time remove
            // both.
            if (newStyle->tsFace && (te.txFace & newStyle->tsFace) == newStyle->tsFace)
                te.txFace = Style(te.txFace & ~newStyle->tsFace);
            else
                te.txFace = Style(te.txFace | newStyle->tsFace);
        } else {
            te.txFace = newStyle->tsFace;
        }
    }
    if (mode & addSize) {
        // Here tsSize is a difference, and a size of 0 counts as 12, so adding 2 gives 14. addSize
        // takes precedence over doSize.
        int base = te.txSize > 0 ? te.txSize : 12;
        te.txSize = SInt16(std::clamp<int>(base + newStyle->tsSize, 1, kMaxSInt16));
    } else if (mode & doSize) {
        te.txSize = newStyle->tsSize;
    }
    if (mode & doColor)
        S(te).color = newStyle->tsColor;
    // Line height and ascent come first, then the line breaks, then the caret's rectangle, as each
    // builds on the one before. This runs without fRedraw too, so the geometry matches the new
    // style.
    SetMetrics(te);
    Layout(te);
    UpdateSelRect(te);
    if (fRedraw)
        Redraw(te);
}

void TEGetStyle(short, TextStyle* theStyle, short* lineHeight, short* fontAscent, TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    if (theStyle) {
        theStyle->tsFont = te.txFont;
        theStyle->tsFace = te.txFace;
        theStyle->tsSize = te.txSize;
        theStyle->tsColor = S(te).color;
    }
    if (lineHeight)
        *lineHeight = te.lineHeight;
    if (fontAscent)
        *fontAscent = te.fontAscent;
}

Boolean TEContinuousStyle(short* mode, TextStyle* aStyle, TEHandle hTE)
{
    if (!hTE || !mode)
        return false;
    TextStyle s;
    // The record has one style, so it is continuous over any selection: mode stays as passed and
    // just selects which fields are filled.
    TEGetStyle(0, &s, nullptr, nullptr, hTE);
    if (aStyle) {
        if (*mode & doFont)
            aStyle->tsFont = s.tsFont;
        if (*mode & doFace)
            aStyle->tsFace = s.tsFace;
        if (*mode & doSize)
            aStyle->tsSize = s.tsSize;
        if (*mode & doColor)
            aStyle->tsColor = s.tsColor;
    }
    return true;
}

StScrpHandle GetStylScrap(TEHandle hTE)
{
    if (!hTE || !S(**hTE).styled)
        return nullptr;
    TERec& te = **hTE;
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    // Writes 22 bytes: a run count of 1, then one run of start offset, line height, ascent, font,
    // face, a padding byte, size and colour. SetStylScrap reads the same order, so both must
    // change together.
    w.s16(1);
    w.s32(0);
    w.s16(te.lineHeight);
    w.s16(te.fontAscent);
    w.s16(te.txFont);
    w.u8(te.txFace);
    w.u8(0);
    w.s16(te.txSize);
    w.u16(S(te).color.red);
    w.u16(S(te).color.green);
    w.u16(S(te).color.blue);
    // PtrToHand makes a new handle, which passes to the caller.
    Handle h = nullptr;
    if (PtrToHand(bytes.data(), &h, long(bytes.size())) != noErr)
        return nullptr;
    return h;
}

void SetStylScrap(long, long, StScrpHandle newStyles, Boolean fRedraw, TEHandle hTE)
{
    if (!hTE || !newStyles || !*newStyles)
        return;
    qb::ByteReader r(*newStyles, size_t(GetHandleSize(newStyles)));
    SInt16 count = r.s16();
    // One run takes 20 bytes after the count. Further runs are accepted but not read, since the
    // record can hold just one style.
    if (!r.ok() || count < 1 || !r.has(20))
        return;
    // Start offset, line height and ascent are passed over; TESetStyle works out the metrics from
    // the font.
    r.skip(4 + 2 + 2);
    TextStyle s;
    s.tsFont = r.s16();
    s.tsFace = r.u8();
    r.skip(1);
    s.tsSize = r.s16();
    s.tsColor.red = r.u16();
    s.tsColor.green = r.u16();
    s.tsColor.blue = r.u16();
    if (r.ok())
        TESetStyle(doAll, &s, fRedraw, hTE);
}

// ---- Scrap ----

Handle TEScrapHandle() { return Scrap(); }

long TEGetScrapLength() { return GetHandleSize(Scrap()); }

void TESetScrapLength(long length) { SetHandleSize(Scrap(), Size(std::clamp(length, 0L, kMaxLength))); }

OSErr TEFromScrap()
{
    // Without a hook this counts as success and the private scrap stays as it is.
    if (!gHooks.getText)
        return noErr;
    Handle s = Scrap();
    return gHooks.getText(s) ? noErr : noTypeErr;
}

OSErr TEToScrap()
{
    if (gHooks.putText) {
        Handle s = Scrap();
        HLock(s);
        gHooks.putText(*s, GetHandleSize(s));
        HUnlock(s);
    }
    return noErr;
}

namespace qb::textedit {

// Replaces both hooks at once, so a member left null switches that direction off.
void SetScrapHooks(const ScrapHooks& hooks) { gHooks = hooks; }

} // namespace qb::textedit
