/*
 * Holds the shape, pen, shadow, corners and margins of a border, and turns a pane rectangle into
 * an outer rectangle and the QuickDraw calls that draw it. DrawBorder starts from CalcBorderRect,
 * so the area a pane invalidates for its border and the area drawn come from the same arithmetic.
 * The setters affect one another, because choosing a shadow or round corners also replaces the
 * edge flags. LoadTemplate feeds a resource through those setters, so their order there decides
 * which kind of border results.
 */
#include "views/PaneBorder.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"

#include <cstring>

namespace {

Pattern Black()
{
    Pattern p;
    std::memset(p.pat, 0xFF, sizeof p.pat);
    return p;
}

} // namespace

CPaneBorder::CPaneBorder()
    : pattern(Black())
{
}

CPaneBorder::CPaneBorder(int32_t edgeFlags)
    : pattern(Black())
{
    SetEdges(edgeFlags);
}

void CPaneBorder::SetBorderPattern(const Pattern& pat) { pattern = pat; }
void CPaneBorder::GetBorderPattern(Pattern& pat) { pat = pattern; }

// Only the exact box value keeps a shadow. Its offset and size stay stored after other flags are
// set, but going back to the box does not turn it on again; that takes SetShadow.
void CPaneBorder::SetEdges(int32_t flags)
{
    edges = flags;
    if (flags != kBorderBox)
        hasShadow = false;
}

int32_t CPaneBorder::GetEdges() { return edges; }

// Point is built vertical first, hence height before width.
void CPaneBorder::SetPenSize(short width, short height) { penSize = Point { height, width }; }

void CPaneBorder::GetPenSize(short& width, short& height)
{
    width = penSize.h;
    height = penSize.v;
}

// Makes the border a box even when a zero width or height leaves it without a shadow.
void CPaneBorder::SetShadow(short hOffset, short vOffset, short width, short height)
{
    edges = kBorderBox;
    hasShadow = width != 0 && height != 0;
    shadowOffset = Point { vOffset, hOffset };
    shadowSize = Point { height, width };
}

void CPaneBorder::GetShadow(short& hOffset, short& vOffset, short& width, short& height)
{
    hOffset = shadowOffset.h;
    vOffset = shadowOffset.v;
    width = shadowSize.h;
    height = shadowSize.v;
}

void CPaneBorder::SetRoundCorners(short width, short height)
{
    SetEdges(kBorderRoundRect);
    cornerSize = Point { height, width };
}

void CPaneBorder::GetRoundCorners(short& width, short& height)
{
    width = cornerSize.h;
    height = cornerSize.v;
}

void CPaneBorder::SetMargins(const Rect& m) { margins = m; }
void CPaneBorder::GetMargins(Rect& m) { m = margins; }

// Margins are added to every edge, so a gap around the pane needs negative top and left values.
// With top 10, bottom 50, margins -2 and 2, pen 1 and a 3-pixel shadow, top becomes 10-2-1 = 7 and
// bottom 50+2+1+3 = 56.
void CPaneBorder::CalcBorderRect(Rect& r)
{
    r.top = short(r.top + margins.top);
    r.left = short(r.left + margins.left);
    r.bottom = short(r.bottom + margins.bottom);
    r.right = short(r.right + margins.right);
    if (edges == kBorderBox || edges == kBorderOval || edges == kBorderRoundRect) {
        r.top = short(r.top - penSize.v);
        r.left = short(r.left - penSize.h);
        r.bottom = short(r.bottom + penSize.v);
        r.right = short(r.right + penSize.h);
        if (hasShadow) {
            r.bottom = short(r.bottom + shadowSize.v);
            r.right = short(r.right + shadowSize.h);
        }
        return;
    }
    // Separate edges grow only the sides that are drawn; the others stop at the margins.
    if (edges & kBorderLeft)
        r.left = short(r.left - penSize.h);
    if (edges & kBorderTop)
        r.top = short(r.top - penSize.v);
    if (edges & kBorderRight)
        r.right = short(r.right + penSize.h);
    if (edges & kBorderBottom)
        r.bottom = short(r.bottom + penSize.v);
}

void CPaneBorder::DrawBorder(const Rect& paneRect)
{
    Rect r = paneRect;
    CalcBorderRect(r);
    PenPat(&pattern);
    PenSize(penSize.h, penSize.v);
    PenMode(patCopy);
    ForeColor(blackColor);
    if (edges == kBorderBox) {
        if (hasShadow) {
            // Takes the shadow off again to get the box itself. The pen hangs down and to the
            // right of its point, so lines along r.bottom and r.right fall just outside the box,
            // and both end at the corner to fill it.
            r.right = short(r.right - shadowSize.h);
            r.bottom = short(r.bottom - shadowSize.v);
            FrameRect(&r);
            PenSize(shadowSize.h, shadowSize.v);
            MoveTo(short(r.left + shadowOffset.h), r.bottom);
            LineTo(r.right, r.bottom);
            MoveTo(r.right, short(r.top + shadowOffset.v));
            LineTo(r.right, r.bottom);
        } else {
            FrameRect(&r);
        }
    } else if (edges & kBorderRoundRect) {
        FrameRoundRect(&r, cornerSize.h, cornerSize.v);
    } else if (edges & kBorderOval) {
        FrameOval(&r);
    } else {
        // Moved in by the pen size so that the bottom and right lines stay inside the outer
        // rectangle: with bottom 54 and pen 1, the line is drawn at 53.
        r.bottom = short(r.bottom - penSize.v);
        r.right = short(r.right - penSize.h);
        if (edges & kBorderTop) {
            MoveTo(r.left, r.top);
            LineTo(r.right, r.top);
        }
        if (edges & kBorderLeft) {
            MoveTo(r.left, r.top);
            LineTo(r.left, r.bottom);
        }
        if (edges & kBorderRight) {
            MoveTo(r.right, r.top);
            LineTo(r.right, r.bottom);
        }
        if (edges & kBorderBottom) {
            MoveTo(r.left, r.bottom);
            LineTo(r.right, r.bottom);
        }
    }
    PenNormal();
}

void CPaneBorder::LoadTemplate(short templateID)
{
    // SetEdges leaves the shadow alone for a box, so an earlier one would survive a box template
    // that has none.
    hasShadow = false;
    Handle tmpl = nullptr;
    Handle pat = nullptr;
    try {
        int16_t patternID = 0;
        {
            CanFailScope canFail;
            tmpl = GetResource(FourCC("PBrd"), templateID);
            // The pattern ID lies at offset 20, after the 4-byte flags and eight 2-byte values, so
            // 22 bytes are enough to read it.
            if (tmpl && *tmpl && GetHandleSize(tmpl) >= 22) {
                qb::ByteReader r(*tmpl, size_t(GetHandleSize(tmpl)));
                r.seek(20);
                patternID = r.s16();
                if (patternID != 0)
                    pat = GetResource(FourCC("PAT "), patternID);
            }
        }
        RaiseOnNilResource(tmpl);
        qb::ByteReader r(*tmpl, size_t(GetHandleSize(tmpl)));
        int32_t edgeFlags = r.s32();
        int16_t penHeight = r.s16(), penWidth = r.s16();
        int16_t shadowV = r.s16(), shadowH = r.s16();
        int16_t shadowHeight = r.s16(), shadowWidth = r.s16();
        int16_t cornerHeight = r.s16(), cornerWidth = r.s16();
        r.s16(); // the pattern ID, read above
        Rect m;
        m.top = r.s16();
        m.left = r.s16();
        m.bottom = r.s16();
        m.right = r.s16();
        // Checked before the first setter, so a short template changes nothing but the shadow
        // flag.
        if (!r.ok())
            RaiseException(eofErr, 0); // a template shorter than its 30 bytes
        // A zero or negative ID may come without a pattern; the border is then black.
        if (patternID > 0)
            RaiseOnNilResource(pat);
        if (pat && *pat && GetHandleSize(pat) >= 8) {
            Pattern p;
            std::memcpy(p.pat, *pat, 8);
            SetBorderPattern(p);
            HPurge(pat);
        } else {
            SetBorderPattern(Black());
        }
        SetEdges(edgeFlags);
        SetPenSize(penWidth, penHeight);
        // After SetEdges, which could clear the shadow. A shadow turns the template's edges into a
        // box, so the next test reads the member: flags 32 with a shadow become 15, and the
        // corners are skipped.
        if (shadowWidth > 0 && shadowHeight > 0)
            SetShadow(shadowH, shadowV, shadowWidth, shadowHeight);
        if (edges & kBorderRoundRect)
            SetRoundCorners(cornerWidth, cornerHeight);
        SetMargins(m);
    } catch (...) {
        if (pat)
            ReleaseResource(pat);
        if (tmpl)
            ReleaseResource(tmpl);
        throw;
    }
}
