// Drawing the outline: the walk over the rows that meet the area, the tree lines that pass
// through bands of rows, the connector column left of each row and the rows themselves.
#include "browser/Browser.h"

#include "database/DataBase.h"
#include "database/Page.h"
#include "framework/Exceptions.h"
#include "platform/base/intlimits.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/ColourIcon.h"
#include "views/DrawingUtilities.h"

#include <algorithm>

namespace {

constexpr RGBColor kTreeLineColour { 0xBBBB, 0xBBBB, 0xBBBB };
// With colour the shown path is drawn in this colour and the other lines in the grey above.
// SetTreeLinePen falls back to black against a grey pattern when the depth is too low.
constexpr RGBColor kShownPathColour { 0x9C9C, 0x0000, 0x6363 };
constexpr int32_t kLeadInLength = 11;

// QuickDraw coordinates are 16 bits wide while the outline can be far taller, so the sum is made
// in 64 bits and pinned here. A row at 40000 lands at 32767, out of sight; a plain cast would wrap
// it to -25536.
short Port16(int64_t v) { return short(std::clamp<int64_t>(v, kMinSInt16, kMaxSInt16)); }

// Saves the clip on construction and puts it back when it goes.
class ClipSaver {
public:
    // The restore sits in the destructor so that it also happens when RaiseOnNil throws halfway
    // through drawing. Copying is deleted because two owners would dispose of the same region
    // twice.
    ClipSaver()
        : saved_(NewRgn())
    {
        if (saved_)
            GetClip(saved_);
    }
    ~ClipSaver()
    {
        if (saved_) {
            SetClip(saved_);
            DisposeRgn(saved_);
        }
    }
    ClipSaver(const ClipSaver&) = delete;
    ClipSaver& operator=(const ClipSaver&) = delete;
    RgnHandle Saved() const { return saved_; }

private:
    RgnHandle saved_;
};

} // namespace

// Turns frame coordinates into port coordinates by adding portDH and portDV. DrawIfVisible and
// RedrawEntryRow set those two first; with old offsets everything would land at the former scroll
// position.
Rect CBrowser::PortRect(const Rect32& r) const
{
    return Rect { Port16(int64_t(r.top) + portDV), Port16(int64_t(r.left) + portDH),
        Port16(int64_t(r.bottom) + portDV), Port16(int64_t(r.right) + portDH) };
}

// Tests against the bounding box of the clip, so true means only that the band may show. SectRect
// also answers false for an empty rectangle, so a band without width counts as not visible.
bool CBrowser::PortBandVisible(const Rect32& r) const
{
    Rect pr = PortRect(r), common;
    return SectRect(&pr, &drawBounds, &common);
}

// Needs more than 2 bits per pixel: a 4-colour screen still gets the black and patterned lines.
bool CBrowser::ColourAt(const Rect32& r) const { return GetMaxDepthForRect(PortRect(r)) > 2; }

// Both end points are painted, which is why callers end a band at its bottom minus 1: a band from
// 40 with height 18 runs from 40 to 57.
void CBrowser::Line(int32_t h1, int32_t v1, int32_t h2, int32_t v2)
{
    MoveTo(Port16(int64_t(h1) + portDH), Port16(int64_t(v1) + portDV));
    LineTo(Port16(int64_t(h2) + portDH), Port16(int64_t(v2) + portDV));
}

// Leaves the pen pattern and the fore colour changed. PenNormal resets only the pattern, so
// callers also set the fore colour back to black.
void CBrowser::SetTreeLinePen(bool onShownPath, bool colour)
{
    if (colour) {
        PenPat(GetQDGlobalsBlack(&penPattern));
        RGBForeColor(onShownPath ? &kShownPathColour : &kTreeLineColour);
    } else {
        ForeColor(blackColor);
        PenPat(onShownPath ? GetQDGlobalsBlack(&penPattern) : GetQDGlobalsGray(&penPattern));
    }
}

// True when the band meets the first 11 pixels below the frame's top. With frame.top at 4 that is
// 4 to 14, so a row at 0 with height 18 qualifies and one at 15 doesn't.
bool CBrowser::LeadInApplies(int32_t v, int32_t height) const
{
    return frame.top > 0 && v < frame.top + kLeadInLength && v + height > frame.top;
}

// Draws the shown path where it enters at the top of the outline: single dots down to the end of
// the lead-in, then a solid line for what is left of the band.
void CBrowser::DrawLeadInLine(int32_t h, int32_t v, int32_t height, bool colour)
{
    const int32_t dotsEnd = std::min(v + height, frame.top + kLeadInLength);
    int32_t y = v;
    // The dots take their shade from the fore colour, so the pattern must be solid; a grey one
    // would drop some of them.
    PenPat(GetQDGlobalsBlack(&penPattern));
    for (; y < dotsEnd; ++y) {
        if (y < frame.top)
            continue;
        // Counted from frame.top, not from the band, so the pattern runs on unbroken across rows.
        // Offsets 0, 4, 5, 9 and 10 are white; 1 to 3 and 6 to 8 are dark.
        const bool light = (y - frame.top + 1) % 5 < 2;
        if (colour)
            RGBForeColor(light ? &kRGBWhite : &kShownPathColour);
        else
            RGBForeColor(light ? &kRGBWhite : &kRGBBlack);
        Line(h, y, h, y);
    }
    y = std::max(y, v);
    if (y < v + height) {
        SetTreeLinePen(true, colour);
        Line(h, y, h, v + height - 1);
    }
}

// Takes the area in port coordinates. The offsets come first, then the clip and drawBounds, since
// the walk relies on them; after it come the space below the last row and the marquee.
void CBrowser::DrawIfVisible(const Rect* area)
{
    SetPreparedView();
    short h0 = 0, v0 = 0;
    GetPortOrigin(h0, v0);
    portDH = int32_t(h0) - hOrigin;
    portDV = int32_t(v0) - vOrigin;
    if (!theDataBase || !topNode) {
        EraseRect(area);
        return;
    }
    if (topNode != theDataBase->GetCurrentTopic()) {
        ReportAssertionFailure("topNode == theDataBase->GetTopNode()", "CBrowser", 700);
        topNode = theDataBase->GetCurrentTopic();
    }
    ClipSaver clip;
    {
        // The level line of the first level runs one pixel left of the frame, over the column
        // that the border of the outline's scroll pane draws; it may show there.
        RgnHandle drawClip = NewRgn();
        RgnHandle visible = NewRgn();
        RaiseOnNil(drawClip);
        RaiseOnNil(visible);
        CopyRgn(clip.Saved(), drawClip);
        Rect lead = PortRect(Rect32 { frame.top, -1, frame.bottom, 0 });
        Rect visiblePort = PortRect(visibleRect);
        // The extra column is added only if the area reaches the left edge of the visible part;
        // otherwise that pixel isn't due for drawing.
        if (visiblePort.left == area->left) {
            Rect column { area->top, short(lead.left), area->bottom, short(lead.right) };
            RgnHandle extra = NewRgn();
            RectRgn(extra, &column);
            UnionRgn(drawClip, extra, drawClip);
            DisposeRgn(extra);
        }
        // Cutting with the visible region also tightens drawBounds, which lets PortBandVisible
        // skip bands that are covered.
        GetPortVisibleRegion(qd.thePort, visible);
        SectRgn(drawClip, visible, drawClip);
        SetClip(drawClip);
        GetRegionBounds(drawClip, &drawBounds);
        DisposeRgn(visible);
        DisposeRgn(drawClip);
    }
    Rect32 a;
    PortToFrameRect(*area, a);
    // Starting at h = -7 puts a first-level connector, drawn at h + 6, on -1, the same column
    // DrawTreeLines uses for level 0. Each level adds 16 to both, so the next is at 15.
    Point32 p { 0, -7 };
    std::vector<bool> mask;
    DrawSubtree(topNode, a, p, 0, -1, mask);
    // The walk leaves p.v at the bottom of the last row it passed. Rows paint their own
    // background, so only the part below them is erased here.
    if (p.v < a.bottom) {
        Rect rest = PortRect(Rect32 { std::max(p.v, a.top), a.left, a.bottom, a.right });
        EraseRect(&rest);
    }
    // Drawn last and in XOR mode: the rows have just painted over the old marquee, and drawing the
    // same rectangle once more takes it away again.
    if (marqueeActive) {
        PenNormal();
        PenMode(patXor);
        PenPat(GetQDGlobalsGray(&penPattern));
        FrameRect(&marqueeRect);
        PenNormal();
    }
}

// Draws a topic and its open entries, moving p.v down past them and giving p.h back as it came.
// shownLevel is the level whose line leads to the shown page, or -1 for none; mask[i] tells
// whether the line of level i goes on beside the present rows.
void CBrowser::DrawSubtree(CDBTopic* topic, const Rect32& area, Point32& p, int32_t depth, int32_t shownLevel,
    std::vector<bool>& mask)
{
    // A topic that is its own current page ends the path, so no line below it is marked.
    if (topic->IsShown())
        shownLevel = topic->GetCurrentPage() == topic ? -1 : depth;
    // The column nearest a row belongs to its connector. A topic at depth 2 therefore gets only
    // level 0 here, at -1, and its connector draws the one at 15.
    const int32_t outerLevels = std::max<int32_t>(depth - 1, 0);
    if (!(p.h < area.right && p.v < area.bottom)) {
        const int32_t height = GetEntryHeight(topic);
        if (p.v < area.bottom)
            DrawTreeLines(p, height, mask, outerLevels, shownLevel);
        p.v += height;
        return;
    }
    if (topic != topNode) {
        // The topic's own row may lie above the area while its entries reach into it, so only the
        // row is skipped and the walk goes on.
        if (p.v + topicRowHeight > area.top) {
            DrawTreeLines(p, topicRowHeight, mask, outerLevels, shownLevel);
            if (area.left < p.h + 16)
                DrawRowConnector(topic, p, depth == shownLevel + 1);
            if (p.h + 16 < area.right)
                DrawTopicRow(topic, p);
        }
        p.h += 16;
        p.v += topicRowHeight;
    }
    if (topic->IsExpanded()) {
        CDBEntry* walk = topic->IsShown() ? topic->GetCurrentPage() : nullptr;
        // The top node has no row and no siblings in the outline, hence no line. For deeper topics
        // the line goes on beside their entries only if a sibling follows.
        if (depth > 0) {
            if (mask.size() < size_t(depth))
                mask.resize(size_t(depth));
            mask[size_t(depth - 1)] = !topic->IsLastInParent();
        }
        const int16_t count = topic->GetNumEntries();
        // Entries count from 1. Stopping at the area's bottom leaves p.v short of the true end,
        // which does no harm as callers only compare it with that bottom.
        for (int16_t i = 1; i <= count && p.v < area.bottom; ++i) {
            CDBEntry* child = topic->GetEntry(i);
            const int32_t height = GetEntryHeight(child);
            // An entry above the area, or wholly to its right, is passed in one step with its full
            // height instead of being walked. Its tree lines may still cross the area.
            if (p.h >= area.right || p.v + height <= area.top) {
                DrawTreeLines(p, height, mask, depth, shownLevel);
                p.v += height;
            } else if (child->IsTopic()) {
                DrawSubtree(static_cast<CDBTopic*>(child), area, p, depth + 1, shownLevel, mask);
            } else {
                if (area.left < p.h + 16)
                    DrawRowConnector(child, p, depth == shownLevel);
                if (p.h + 16 < area.right)
                    DrawPageRow(static_cast<CDBPage*>(child), p);
                DrawTreeLines(p, pageRowHeight, mask, depth, shownLevel);
                p.v += pageRowHeight;
            }
            // The path ends at the shown entry, so the lines beside later siblings are plain.
            if (child->IsShown() || child == walk)
                shownLevel = -1;
        }
    }
    if (topic != topNode)
        p.h -= 16;
}

// Erases the band left of the row and draws the lines that pass through it. It must run over the
// full height passed, or lines would show gaps between rows.
void CBrowser::DrawTreeLines(
    const Point32& p, int32_t height, const std::vector<bool>& mask, int32_t levels, int32_t shownLevel)
{
    const Rect32 band { p.v, 0, p.v + height, p.h };
    // The level 0 line lies at -1, outside the band. At the first level p.h is -7 and the band is
    // empty, so the test is widened to keep that one pixel.
    if (!PortBandVisible(Rect32 { band.top, -1, band.bottom, std::max(band.right, 0) }))
        return;
    const bool colour = ColourAt(band);
    if (band.right > band.left) {
        Rect r = PortRect(band);
        EraseRect(&r);
    }
    const int32_t n = std::min<int32_t>(levels, int32_t(mask.size()));
    for (int32_t i = 0; i < n; ++i) {
        if (!mask[size_t(i)])
            continue;
        const int32_t x = -1 + 16 * i;
        if (i == 0 && shownLevel == 0 && LeadInApplies(p.v, height)) {
            DrawLeadInLine(x, p.v, height, colour);
        } else {
            SetTreeLinePen(i == shownLevel, colour);
            Line(x, p.v, x, p.v + height - 1);
        }
    }
    PenNormal();
    ForeColor(blackColor);
}

// The height of the entry's own row, without the open entries that GetEntryHeight counts in for
// the walk.
int32_t CBrowser::RowHeightOf(CDBEntry* entry) const
{
    return entry->IsTopic() ? topicRowHeight : pageRowHeight;
}

// Draws the 16 pixels left of a row. onShownPath means that the path runs past this row to a later
// sibling; an entry that is itself shown gets the bend instead.
void CBrowser::DrawRowConnector(CDBEntry* entry, const Point32& p, bool onShownPath)
{
    const int32_t rowHeight = RowHeightOf(entry), half = rowHeight / 2, x = p.h;
    const int32_t top = p.v, bottom = p.v + rowHeight;
    const Rect32 column { top, x, bottom, x + 16 };
    if (!PortBandVisible(column))
        return;
    PenNormal();
    ForeColor(blackColor);
    BackColor(whiteColor);
    Rect r = PortRect(column);
    EraseRect(&r);
    const bool colour = ColourAt(column);
    const bool parentIsTop = entry->GetParent() == topNode;
    const bool last = entry->IsLastInParent();
    const bool currentEntry = !entry->IsTopic() && theDataBase->GetCurrentEntry() == entry;
    const short markerH = Port16(int64_t(x) + markerRect.left + portDH);
    const short markerV = Port16(int64_t(top) + markerRect.top + portDV);
    if (entry->IsShown() || last) {
        SetTreeLinePen(entry->IsShown(), colour);
        if (!parentIsTop) {
            // With a row height of 20 the line goes down to top + 8, bends through top + 9 and
            // meets the marker or the stub at top + 10.
            Line(x + 6, top, x + 6, top + half - 2);
            Line(x + 7, top + half - 1, x + 8, top + half - 1);
        }
        // The shown marker wins when a page is both shown and the current entry.
        if (!entry->IsTopic() && entry->IsShown())
            shownMarker->Draw(markerH, markerV, kIconNormal, 0);
        else if (currentEntry)
            currentMarker->Draw(markerH, markerV, kIconNormal, 0);
        else
            Line(x + 9, top + half, x + 15, top + half);
        // The marked path has turned off into this row, so the line to the siblings below starts
        // afresh in the plain pen.
        if (!last && !parentIsTop) {
            SetTreeLinePen(false, colour);
            Line(x + 8, top + half + 1, x + 7, top + half + 1);
            Line(x + 6, top + half + 2, x + 6, bottom - 1);
        }
    } else {
        if (onShownPath && parentIsTop && LeadInApplies(top, rowHeight)) {
            DrawLeadInLine(x + 6, top, rowHeight, colour);
        } else {
            SetTreeLinePen(onShownPath, colour);
            Line(x + 6, top, x + 6, bottom - 1);
        }
        if (currentEntry) {
            currentMarker->Draw(markerH, markerV, kIconNormal, 0);
        } else {
            // Only the vertical line belongs to the path; the stub to this row does not.
            SetTreeLinePen(false, colour);
            Line(x + 9, top + half, x + 15, top + half);
        }
    }
    PenNormal();
    ForeColor(blackColor);
}

void CBrowser::DrawTopicRow(CDBTopic* topic, const Point32& p) { DrawRow(topic, p, true); }

void CBrowser::DrawPageRow(CDBPage* page, const Point32& p) { DrawRow(page, p, false); }

// Draws icon, triangle and name inside a clip of the row's own. rowsDrawn counts only rows that
// pass the empty tests.
void CBrowser::DrawRow(CDBEntry* entry, const Point32& p, bool isTopic)
{
    const Rect& rowRect = isTopic ? topicRowRect : pageRowRect;
    const Rect32 row { p.v + rowRect.top, p.h + rowRect.left, p.v + rowRect.bottom, frame.right };
    if (row.left >= row.right)
        return;
    ClipSaver clip;
    RgnHandle rowClip = NewRgn();
    RaiseOnNil(rowClip);
    Rect pr = PortRect(row);
    RectRgn(rowClip, &pr);
    // Cut with the caller's clip, since SetClip replaces it and the row could otherwise paint
    // outside the area.
    SectRgn(rowClip, clip.Saved(), rowClip);
    if (EmptyRgn(rowClip)) {
        DisposeRgn(rowClip);
        return;
    }
    SetClip(rowClip);
    DisposeRgn(rowClip);
    ++rowsDrawn;

    const bool colour = ColourAt(row);
    auto* topic = isTopic ? static_cast<CDBTopic*>(entry) : nullptr;
    auto* page = isTopic ? nullptr : static_cast<CDBPage*>(entry);
    // Italic is toggled, not added, so an alias still stands out when the outline's font is italic
    // already: it is then upright.
    StyleParameter face = theFontFace;
    if (isTopic)
        face |= bold;
    else if (entry->IsAlias())
        face ^= italic;
    TextFont(theFontNum);
    TextSize(theFontSize);
    TextFace(face);
    TextMode(srcOr);
    ForeColor(blackColor);
    EraseRect(&pr);
    auto at = [&](int32_t h, int32_t v, short& ph, short& pv) {
        ph = Port16(int64_t(p.h) + h + portDH);
        pv = Port16(int64_t(p.v) + v + portDV);
    };
    if (topic && topic->IsExpanded() && topic->GetNumEntries() > 0) {
        // The start of the line to the topic's entries. They sit 16 further right and draw at + 6,
        // which gives the 22 here.
        SetTreeLinePen(topic->IsShown() && topic->GetCurrentPage() != topic, colour);
        Line(p.h + 22, p.v + 18, p.h + 22, p.v + topicRowHeight - 1);
        PenNormal();
        ForeColor(blackColor);
    }
    const Rect& iconRect = isTopic ? topicIconRect : pageIconRect;
    CEIcon* icon = isTopic ? GetTopicIcon(topic) : GetPageIcon(page);
    short ih, iv;
    at(iconRect.left, iconRect.top, ih, iv);
    icon->Draw(ih, iv, entry->IsSelected() ? kIconSelected : kIconNormal, entry->GetLabel());
    if (topic) {
        // Index 0 is closed, 1 closed and shown, 2 open, 3 open and shown.
        const int index = (topic->IsExpanded() ? 2 : 0) + (topic->IsShown() ? 1 : 0);
        short th, tv;
        at(triangleRect.left, triangleRect.top, th, tv);
        triangles[index]->Draw(
            th, tv, short(kIconNormal | (topic->GetNumEntries() == 0 ? kIconDisabled : 0)), 0);
    }
    Str255 name;
    entry->GetName(name);
    // Without colour a shown topic is told apart by its underline. The face has to be set before
    // StringWidth, which measures with it.
    if (topic && topic->IsShown() && !colour)
        face = bold | underline;
    TextFace(face);
    const Rect& labelRect = isTopic ? topicLabelRect : pageLabelRect;
    Rect32 label { p.v + labelRect.top, p.h + labelRect.left, p.v + labelRect.bottom, 0 };
    // The text starts 2 pixels in, so 3 extra leave 1 after it.
    label.right = std::min<int32_t>(label.left + StringWidth(name) + 3, frame.right);
    ForeColor(blackColor);
    if (entry->IsSelected() && name[0] > 0 && label.right > label.left) {
        Rect lr = PortRect(label);
        // Clearing the top bit makes the next InvertRect use the highlight colour. QuickDraw sets
        // it again after one use, so nothing may come between the two calls.
        LMSetHiliteMode(UInt8(LMGetHiliteMode() & 0x7F));
        InvertRect(&lr);
    }
    short nh, nv;
    at(labelRect.left + 2, labelRect.bottom - theDescent, nh, nv);
    MoveTo(nh, nv);
    DrawString(name);
    ForeColor(blackColor);
    BackColor(whiteColor);
    TextFace(theFontFace);
}

// Redraws one row without the walk. The origin is the value p would have at that row, before the
// indent; the connector and tree lines are left as they are.
void CBrowser::RedrawEntryRow(CDBEntry* entry, const Point32& origin)
{
    SetPreparedView();
    if (!IsReallyVisible())
        return;
    short h0 = 0, v0 = 0;
    GetPortOrigin(h0, v0);
    portDH = int32_t(h0) - hOrigin;
    portDV = int32_t(v0) - vOrigin;
    ClipSaver clip;
    Rect visiblePort = PortRect(visibleRect);
    RgnHandle rowClip = NewRgn();
    RaiseOnNil(rowClip);
    RectRgn(rowClip, &visiblePort);
    RgnHandle visible = NewRgn();
    RaiseOnNil(visible);
    GetPortVisibleRegion(qd.thePort, visible);
    SectRgn(rowClip, visible, rowClip);
    DisposeRgn(visible);
    SetClip(rowClip);
    // The same offsets and drawBounds as in DrawIfVisible are set up here, with the whole visible
    // part as the limit.
    GetRegionBounds(rowClip, &drawBounds);
    DisposeRgn(rowClip);
    if (entry->IsTopic())
        DrawTopicRow(static_cast<CDBTopic*>(entry), origin);
    else
        DrawPageRow(static_cast<CDBPage*>(entry), origin);
}
