/*
 * Splits a text resource into pages and draws the current one. Init loads the resource and counts
 * its pages once; a press steps the page number and invalidates the pane's inside, and the next
 * drawing parses that page again, so no parsed lines are kept between draws.
 */
#include "views/PTextPages.h"

#include "framework/Exceptions.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"

namespace {

constexpr char kCR = 13;

// The offset just after the n-th pair of carriage returns (from 1), or -1.
long AfterPair(const char* text, long length, long n)
{
    long i = 0;
    for (long found = 0; i + 1 < length;) {
        if (text[i] == kCR && text[i + 1] == kCR) {
            // Both returns are used up, so pairs never overlap: three returns in a row hold one
            // pair.
            i += 2;
            if (++found == n)
                return i;
        } else {
            ++i;
        }
    }
    return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::vector<CPTextPages::Line> CPTextPages::PageLines(const char* text, long length, short page)
{
    std::vector<Line> lines;
    if (page < 0)
        return lines;
    // Page 0 follows the first pair, so the text before that pair is never part of a page.
    long at = AfterPair(text, length, long(page) + 1);
    if (at < 0)
        return lines;
    // The last line's own return is stepped over below, so the second return of the closing pair
    // stops the loop here.
    while (at < length && text[at] != kCR) {
        long end = at;
        while (end < length && text[end] != kCR)
            ++end;
        Line line;
        long n = end - at;
        // "07" gives 7. Without two digits the spacing stays 0, yet the first two characters are
        // still left out of the text.
        if (n >= 2 && IsDigit(text[at]) && IsDigit(text[at + 1]))
            line.spacing = short((text[at] - '0') * 10 + (text[at + 1] - '0'));
        if (n >= 3) {
            line.marker = text[at + 2];
            line.text.assign(text + at + 3, size_t(n - 3));
        }
        lines.push_back(line);
        at = end + 1; // past the line's carriage return
    }
    return lines;
}

short CPTextPages::CountPages(const char* text, long length)
{
    // The first page without lines ends the count, even if later ones have some.
    short existing = 0;
    while (existing < 99 && !PageLines(text, length, existing).empty())
        ++existing;
    short stated = 0;
    if (length >= 2 && IsDigit(text[0]) && IsDigit(text[1]))
        stated = short((text[0] - '0') * 10 + (text[1] - '0'));
    return stated > 0 && stated <= existing ? stated : existing;
}

CPTextPages::~CPTextPages()
{
    if (itsText)
        ReleaseResource(itsText);
}

void CPTextPages::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, short textID)
{
    SetUpPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    itsText = GetResource(FourCC("TEXT"), textID);
    // ResError can be zero although the resource is missing, so resNotFound stands in for it.
    if (!itsText) {
        OSErr error = ResError();
        RaiseException(error ? error : OSErr(resNotFound), 0);
    }
    itsPage = 0;
    itsPageCount = CountPages(*itsText, GetHandleSize(itsText));
}

void CPTextPages::OnPress(Point, int16_t, uint32_t)
{
    if (itsPageCount <= 0)
        return;
    itsPage = short((itsPage + 1) % itsPageCount);
    Rect32 r { frame.top + 2, frame.left + 2, frame.bottom - 2, frame.right - 2 };
    InvalidateLongRect(r);
}

void CPTextPages::DrawIfVisible(const Rect*)
{
    Rect r;
    FrameToPortRect(frame, r);
    PenNormal();
    if (GetMaxDepthForRect(r) > 2 && gBackgroundPixPat)
        DrawBevelBox(r, false, 0);
    else
        FrameRect(&r);
    if (!itsText || !*itsText)
        return;
    TextFont(1);
    TextSize(9);
    TextFace(normal);
    TextMode(9);
    // PageLines copies the text into strings, so the lock is needed only during the call.
    HLock(itsText);
    std::vector<Line> lines = PageLines(*itsText, GetHandleSize(itsText), itsPage);
    HUnlock(itsText);
    short y = 0;
    // The face carries over from line to line until another marker changes it.
    Style face = normal;
    for (const Line& line : lines) {
        y = short(y + line.spacing);
        if (line.marker == '>')
            face = bold;
        else if (line.marker == ':')
            face = normal;
        TextFace(face);
        // A first line with spacing 4 has its baseline at r.top + 16, and the next line starts
        // from y = 16.
        MoveTo(short(r.left + 5), short(r.top + y + 12));
        DrawText(line.text.data(), 0, short(line.text.size()));
        y = short(y + 12);
    }
    TextFace(normal);
    TextFont(0);
    TextSize(0);
    TextMode(srcOr);
}
