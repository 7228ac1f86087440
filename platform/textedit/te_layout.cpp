// TextEdit records: making and disposing, the text, line layout and measurement.
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/textedit/te_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qb::textedit {

// Holds a text record's bytes, splits them into lines and converts between byte offsets and pixel
// positions. Text changes go through Replace or TESetText, which resize the handle, store the
// bytes, count the change and call Layout. Layout rebuilds lineStarts, and the measuring functions
// read that table, so it has to be current before they are asked anything. Measurement works on
// the bytes as drawn, which in a password record are echo characters and not the stored text. Code
// that alters the destination rectangle or crOnly directly has to call TECalText afterwards.
qb::fonts::TextStyle StyleOf(const TERec& te)
{
    qb::fonts::TextStyle s;
    s.font = te.txFont;
    s.face = te.txFace;
    s.size = te.txSize;
    return s;
}

// An empty or missing text yields a pointer to a static zero byte, so callers get a readable
// address. Otherwise the pointer aims into the handle's block and goes stale once the handle is
// resized.
const uint8_t* Text(TERec& te)
{
    static const uint8_t empty = 0;
    return te.hText && *te.hText && te.teLength > 0 ? reinterpret_cast<const uint8_t*>(*te.hText) : &empty;
}

const uint8_t* Shown(TERec& te)
{
    TEState& s = S(te);
    if (!s.echo)
        return Text(te);
    // The extra byte keeps the buffer non-empty for a record without text. The buffer is shared by
    // later calls and refilled by them, so a pointer kept across an edit is stale.
    s.shown.assign(size_t(te.teLength) + 1, s.echo);
    return s.shown.data();
}

void SetMetrics(TERec& te)
{
    FontInfo fi = qb::fonts::GetFontInfo(StyleOf(te));
    te.fontAscent = fi.ascent;
    te.lineHeight = SInt16(fi.ascent + fi.descent + fi.leading);
    // OffsetAt divides by the line height, so a font with empty metrics still gets one pixel.
    if (te.lineHeight <= 0)
        te.lineHeight = 1;
}

// False for a password record: its CRs are drawn as echo characters and start no new line.
bool EndsWithCR(TERec& te) { return te.teLength > 0 && !S(te).echo && Text(te)[te.teLength - 1] == '\r'; }

namespace {

Fixed Width(TERec& te, const uint8_t* p, int n)
{
    return n > 0 ? qb::fonts::TextWidthFixed(StyleOf(te), p, size_t(n)) : 0;
}

// The most bytes from p that fit in `width` (pixels, 16.16). Characters are at least a pixel
// wide, so no more than width + 1 of them are measured.
int Fit(TERec& te, const uint8_t* p, int n, Fixed width)
{
    // Binary search in which lo bytes are known to fit and more than hi are known not to. With n =
    // 10 and a width of 3 pixels, hi starts at 4 and the first probe is 2 bytes.
    int lo = 0, hi = std::min(n, FixedTrunc(width) + 1);
    while (lo < hi) {
        // Rounding up matters: with lo = 2 and hi = 3, rounding down would probe 2 again and loop
        // forever.
        int mid = (lo + hi + 1) / 2;
        if (Width(te, p, mid) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Length of the line's visible text: without its CR and (for justification) trailing spaces.
int VisibleEnd(TERec& te, int line, bool dropSpaces)
{
    const uint8_t* t = Shown(te);
    int start = te.lineStarts[line];
    int end = te.lineStarts[line + 1];
    if (end > start && !S(te).echo && t[end - 1] == '\r')
        --end;
    if (dropSpaces)
        while (end > start && t[end - 1] == ' ')
            --end;
    return end;
}

} // namespace

// Cuts the text into paragraphs at CRs, then each paragraph into lines by measuring what fits. If
// 7 bytes of "Hello world" fit, the break falls inside "world", moves back to just after the
// space, and the starts become 0, 6 and finally 11. Each pass advances pos by at least one byte,
// which ends the loop. Empty text leaves nLines at 0 with the single entry 0.
void Layout(TERec& te)
{
    TEState& s = S(te);
    s.starts.clear();
    const uint8_t* t = Shown(te);
    const uint8_t* raw = Text(te);
    int len = te.teLength;
    int width = te.destRect.right - te.destRect.left;
    // A destination without positive width cannot hold a character, so such a record breaks at CRs
    // alone.
    bool wrap = te.crOnly >= 0 && width > 0;
    int pos = 0;
    while (pos < len) {
        s.starts.push_back(SInt16(pos));
        int para = pos;
        if (!s.echo)
            while (para < len && raw[para] != '\r')
                ++para;
        else
            para = len;
        // Without a CR the last paragraph simply ends at the text's end.
        int paraEnd = para < len ? para + 1 : para; // the CR belongs to its line
        if (!wrap) {
            pos = paraEnd;
            continue;
        }
        int fit = Fit(te, t + pos, para - pos, IntToFixed(width));
        int b = pos + fit;
        if (b >= para) {
            pos = paraEnd;
            continue;
        }
        if (t[b] == ' ') {
            // Spaces at the break hang past the edge; a CR right after them ends this line.
            while (b < para && t[b] == ' ')
                ++b;
            if (b == para)
                b = paraEnd;
        } else {
            // When the line has no space to go back to, j reaches pos and b stays where the fit
            // ended, splitting the word there.
            int j = b;
            while (j > pos && t[j - 1] != ' ')
                --j;
            if (j > pos)
                b = j; // after the last space that fits
            else if (b == pos)
                b = pos + 1; // one character wider than the line
        }
        pos = b;
    }
    // The closing entry lets line i be read as starts[i] to starts[i + 1], the last line included.
    s.starts.push_back(SInt16(len));
    te.nLines = SInt16(s.starts.size() - 1);
    // The vector may have moved its storage while growing, so the record's pointer is set again
    // after the last push.
    te.lineStarts = s.starts.data();
}

int LineOfOffset(TERec& te, int offset)
{
    if (te.nLines == 0)
        return 0;
    if (offset >= te.teLength && EndsWithCR(te))
        return te.nLines;
    int line = 0;
    while (line + 1 < te.nLines && te.lineStarts[line + 1] <= offset)
        ++line;
    return line;
}

int LineLeft(TERec& te, int line)
{
    int left = te.destRect.left;
    if (line >= te.nLines || te.just == teFlushLeft || te.just == teFlushDefault)
        return left;
    int start = te.lineStarts[line];
    int w = FixedRound(Width(te, Shown(te) + start, VisibleEnd(te, line, true) - start));
    // With a 100 pixel destination and 40 pixels of text, room is 60: centred text moves right by
    // 30, flush right text by 60. Text wider than the destination makes room negative and moves
    // left.
    int room = (te.destRect.right - te.destRect.left) - w;
    if (te.just == teCenter)
        return left + room / 2;
    return left + room; // flush right
}

int OffsetToH(TERec& te, int offset)
{
    int line = LineOfOffset(te, offset);
    int left = LineLeft(te, line);
    if (line >= te.nLines)
        return left;
    int start = te.lineStarts[line];
    // Stopping at the visible end keeps the CR's own width out of the caret position.
    int n = std::min(offset, VisibleEnd(te, line, false)) - start;
    return left + FixedRound(Width(te, Shown(te) + start, n));
}

int OffsetAt(TERec& te, Point pt)
{
    if (te.nLines == 0 || te.lineHeight <= 0)
        return 0;
    int line = (pt.v - te.destRect.top) / te.lineHeight;
    // Division truncates toward zero, so a point slightly above the text needs this separate test.
    if (pt.v < te.destRect.top)
        line = 0;
    if (line >= te.nLines)
        return te.teLength;
    int start = te.lineStarts[line];
    // The CR is left out, so a point far to the right of a paragraph's end lands before its CR and
    // not on the next line.
    int end = VisibleEnd(te, line, false);
    int h = pt.h - LineLeft(te, line);
    if (h <= 0)
        return start;
    Boolean leading = false;
    Fixed remaining = 0;
    int off = qb::fonts::PixelToChar(
        StyleOf(te), Shown(te) + start, end - start, 0, IntToFixed(h), &leading, &remaining);
    return start + std::clamp(off, 0, end - start);
}

// The range is clamped to the text first. The selection is not touched, so callers have to move it
// themselves. Replacing 1 to 3 of "hello" by 4 bytes gives 5 - 2 + 4 = 7 bytes, with the tail "lo"
// moving from 3 to 5.
bool Replace(TERec& te, int from, int to, const void* bytes, long length)
{
    from = std::clamp(from, 0, int(te.teLength));
    to = std::clamp(to, from, int(te.teLength));
    if (length < 0)
        return false;
    long newLength = long(te.teLength) - (to - from) + length;
    if (newLength > kMaxLength)
        return false;
    int oldLength = te.teLength;
    if (newLength > oldLength) {
        // Growing comes before any byte moves, so a failed allocation leaves the text as it was.
        SetHandleSize(te.hText, Size(newLength));
        if (MemError() != noErr)
            return false;
    }
    // Read after the resize, which may have moved the block.
    char* p = *te.hText;
    std::memmove(p + from + length, p + to, size_t(oldLength - to));
    if (length)
        std::memcpy(p + from, bytes, size_t(length));
    // Shrinking waits until the tail has moved down; earlier it would cut off bytes still needed.
    if (newLength < oldLength)
        SetHandleSize(te.hText, Size(newLength));
    te.teLength = SInt16(newLength);
    ++S(te).changes;
    Layout(te);
    return true;
}

// Gives a one pixel wide caret box at selStart. It relies on current line starts and metrics, so
// it runs after Layout.
void UpdateSelRect(TERec& te)
{
    int line = LineOfOffset(te, te.selStart);
    int top = te.destRect.top + line * te.lineHeight;
    int h = OffsetToH(te, te.selStart);
    te.selRect = Rect { SInt16(top), SInt16(h), SInt16(top + te.lineHeight), SInt16(h + 1) };
}

} // namespace qb::textedit

using namespace qb::textedit;

namespace {

TEHandle MakeRecord(const Rect* destRect, const Rect* viewRect, bool styled)
{
    Handle h = NewHandleClear(Size(sizeof(TERec)));
    if (!h)
        return nullptr;
    // Zeroed memory alone would miss the non-zero member defaults, such as clickLoc at -1.
    TERec* te = new (*h) TERec();
    te->qbState = new TEState();
    te->qbState->styled = styled;
    te->destRect = *destRect;
    te->viewRect = *viewRect;
    GrafPtr port = nullptr;
    GetPort(&port);
    te->inPort = port;
    if (port) {
        te->txFont = port->txFont;
        te->txFace = port->txFace;
        te->txSize = port->txSize;
        te->txMode = port->txMode;
        te->qbState->color = port->rgbFgColor;
    }
    te->hText = NewHandle(0);
    te->active = 0;
    te->caretTime = 0;
    te->qbState->features = 0;
    // Metrics need the font fields copied above, and the selection rectangle needs both metrics
    // and line starts, which fixes the order of these three calls.
    SetMetrics(*te);
    Layout(*te);
    UpdateSelRect(*te);
    return reinterpret_cast<TEHandle>(h);
}

} // namespace

TEHandle TENew(const Rect* destRect, const Rect* viewRect) { return MakeRecord(destRect, viewRect, false); }

TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect)
{
    return MakeRecord(destRect, viewRect, true);
}

void TEDispose(TEHandle hTE)
{
    if (!hTE || !*hTE)
        return;
    TERec& te = **hTE;
    if (te.hText)
        DisposeHandle(te.hText);
    // This also frees the storage behind lineStarts. The record lives inside its own handle, so
    // that handle goes last.
    delete te.qbState;
    te.qbState = nullptr;
    DisposeHandle(reinterpret_cast<Handle>(hTE));
}

void TESetText(const void* text, long length, TEHandle hTE)
{
    if (!hTE)
        return;
    TERec& te = **hTE;
    // Longer text is cut to the limit here, whereas Replace refuses it.
    length = std::clamp(length, 0L, kMaxLength);
    SetHandleSize(te.hText, Size(length));
    if (MemError() != noErr)
        return;
    if (length)
        std::memcpy(*te.hText, text, size_t(length));
    te.teLength = SInt16(length);
    ++S(te).changes;
    // The old selection might lie beyond the new text.
    te.selStart = te.selEnd = te.teLength;
    Layout(te);
    UpdateSelRect(te);
}

CharsHandle TEGetText(TEHandle hTE) { return hTE ? (**hTE).hText : nullptr; }

void TECalText(TEHandle hTE)
{
    if (!hTE)
        return;
    Layout(**hTE);
    UpdateSelRect(**hTE);
}

short TEGetOffset(Point pt, TEHandle hTE) { return hTE ? short(OffsetAt(**hTE, pt)) : 0; }

Point TEGetPoint(short offset, TEHandle hTE)
{
    Point p;
    if (!hTE)
        return p;
    TERec& te = **hTE;
    offset = short(std::clamp(int(offset), 0, int(te.teLength)));
    int line = LineOfOffset(te, offset);
    p.h = SInt16(OffsetToH(te, offset));
    p.v = SInt16(te.destRect.top + line * te.lineHeight + te.fontAscent);
    return p;
}

long TEGetHeight(long endLine, long startLine, TEHandle hTE)
{
    if (!hTE)
        return 0;
    TERec& te = **hTE;
    if (startLine > endLine)
        std::swap(startLine, endLine);
    startLine = std::max(startLine, 1L);
    endLine = std::min(endLine, long(std::max<SInt16>(te.nLines, 1)));
    if (endLine < startLine)
        return 0;
    return (endLine - startLine + 1) * te.lineHeight;
}

void TESetAlignment(short just, TEHandle hTE)
{
    if (!hTE)
        return;
    (**hTE).just = just;
    // Justification shifts lines sideways without changing where they break, so no new layout is
    // needed.
    UpdateSelRect(**hTE);
}

// Actions other than set and clear change nothing and just report the state. The flags sit in 16
// bits, hence the range of 0 to 15.
short TEFeatureFlag(short feature, short action, TEHandle hTE)
{
    if (!hTE || feature < 0 || feature > 15)
        return 0;
    TEState& s = S(**hTE);
    UInt16 bit = UInt16(1u << feature);
    short old = (s.features & bit) ? teBitSet : teBitClear;
    if (action == teBitSet)
        s.features |= bit;
    else if (action == teBitClear)
        s.features &= UInt16(~bit);
    // autoView mirrors this one bit, so both have to change together.
    if (feature == teFAutoScroll)
        s.autoView = (s.features & bit) != 0;
    return old;
}

void TEAutoView(Boolean fAuto, TEHandle hTE)
{
    TEFeatureFlag(teFAutoScroll, fAuto ? teBitSet : teBitClear, hTE);
}

void TESetClickLoop(TEClickLoopUPP clikProc, TEHandle hTE)
{
    if (hTE)
        (**hTE).clickLoop = clikProc;
}

void TESetWordBreak(WordBreakUPP wBrkProc, TEHandle hTE)
{
    if (hTE)
        (**hTE).wordBreak = wBrkProc;
}

namespace qb::textedit {

void SetEchoChar(TEHandle hTE, UInt8 echo)
{
    if (!hTE)
        return;
    S(**hTE).echo = echo;
    // The echo character changes the widths and stops CRs from breaking lines, so the old line
    // starts no longer hold.
    Layout(**hTE);
    UpdateSelRect(**hTE);
}

UInt8 EchoChar(TEHandle hTE) { return hTE ? S(**hTE).echo : 0; }

void SetTextColor(TEHandle hTE, const RGBColor& color)
{
    if (hTE)
        S(**hTE).color = color;
}

UInt32 ChangeCount(TEHandle hTE) { return hTE ? S(**hTE).changes : 0; }

} // namespace qb::textedit
