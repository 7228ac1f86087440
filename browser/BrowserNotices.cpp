// How the outline follows its database's notices: for each code, only the affected columns or
// rows are drawn again; rows below an added, removed, expanded or collapsed block are moved by
// scrolling their pixels (with the window's pending update region), and only the uncovered
// band is drawn.
#include "browser/Browser.h"

#include "database/DataBase.h"
#include "database/Page.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/Control.h"
#include "views/Window.h"

#include <algorithm>

namespace dn = dbnotice;

namespace {

// Controls do not draw while it lives.
struct ControlDrawHold {
    // A count rather than a flag lets holds nest.
    ControlDrawHold() { ++gControlDrawHold; }
    ~ControlDrawHold() { --gControlDrawHold; }
    // A copy would release the hold twice.
    ControlDrawHold(const ControlDrawHold&) = delete;
    ControlDrawHold& operator=(const ControlDrawHold&) = delete;
};

} // namespace

// Null, or having no top node, gives false, so a notice's entry can be passed unchecked. The top
// node passes at once although it has no row here; callers that need a row's origin must treat it
// separately.
bool CBrowser::IsDisplayed(CDBEntry* entry)
{
    if (!entry || !topNode)
        return false;
    if (entry == topNode)
        return true;
    return entry->GetDataBase() == theDataBase && entry->IsVisibleFromCurrentTopic()
        && entry->IsWithinCurrentTopic();
}

// Empty and inverted rectangles are dropped, which lets callers use an all-zero rectangle for
// nothing to redraw.
void CBrowser::InvalidateFrameRect(const Rect32& r)
{
    if (r.bottom > r.top && r.right > r.left)
        InvalidateLongRect(r);
}

// Moves the pixels from top to the bottom of the visible area by dv, downwards when positive, and
// invalidates the band this uncovers. With the visible area at 40 to 300, top 100 and dv 18, the
// rows from 100 move down and 100 to 118 is left to draw.
void CBrowser::ScrollRows(int32_t top, int32_t dv, bool moveUpdate)
{
    if (dv == 0)
        return;
    Rect32 rows { std::max(top, visibleRect.top), visibleRect.left, visibleRect.bottom, visibleRect.right };
    if (rows.bottom <= rows.top)
        return;
    CWindow* window = GetWindow();
    if (!window)
        return;
    WindowRef mac = window->GetMacWindow();
    SetPreparedView();
    Rect r;
    if (!VisiblePortRect(rows, r))
        return;
    // A shift as tall as the area leaves no pixels to reuse, so all of it is redrawn. Returning
    // here also bounds dv before it is narrowed to short, and the 64-bit value keeps abs defined
    // for the smallest int32_t.
    if (std::abs(int64_t(dv)) >= r.bottom - r.top) {
        InvalWindowRect(mac, &r);
        return;
    }
    const short shift = short(dv);
    if (moveUpdate) {
        // What was waiting to be drawn in the rows moves with them.
        RgnHandle pending = NewRgn();
        RgnHandle area = NewRgn();
        RaiseOnNil(pending);
        RaiseOnNil(area);
        GetWindowRegion(mac, kWindowUpdateRgn, pending);
        // The window's update region comes in global coordinates, while the calls that validate
        // and invalidate take local ones; the port origin's global position is the difference.
        Point origin { 0, 0 };
        LocalToGlobal(&origin);
        OffsetRgn(pending, short(-origin.h), short(-origin.v));
        RectRgn(area, &r);
        SectRgn(pending, area, pending);
        if (!EmptyRgn(pending)) {
            // The old place is validated first, or it would stay pending beside the shifted copy.
            // Clipping again after the shift keeps the copy from reaching outside the scrolled
            // rows.
            ValidWindowRgn(mac, pending);
            OffsetRgn(pending, 0, shift);
            SectRgn(pending, area, pending);
            InvalWindowRgn(mac, pending);
        }
        DisposeRgn(area);
        DisposeRgn(pending);
    }
    RgnHandle uncovered = NewRgn();
    RaiseOnNil(uncovered);
    ScrollRect(&r, 0, shift, uncovered);
    // ScrollRect only moves pixels and reports the uncovered part, so that part has to be added to
    // the update region here.
    InvalWindowRgn(mac, uncovered);
    DisposeRgn(uncovered);
}

// Each case describes its work in three variables: area is the part to invalidate, update asks for
// drawing at once, and scrollToSelection brings the selection into view. The code after the switch
// applies them in that order and then corrects the scroll bounds. Cases whose changes do not fit
// one rectangle scroll rows or invalidate pieces themselves and set area to none. Without a change
// by the case, area is the whole frame.
void CBrowser::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    const uint32_t code = uint32_t(reason);
    if (provider != theDataBase || !dn::IsDataBaseNotice(code)) {
        CPanorama::OnProviderChange(provider, reason, info);
        return;
    }
    if (marqueeActive)
        return;
    // A notice without info is read as a default DBChangeInfo, so the cases need no null test on
    // ci itself.
    DBChangeInfo empty;
    const DBChangeInfo& ci = info ? *static_cast<DBChangeInfo*>(info) : empty;
    // A hidden outline has nothing to draw, but its top node and bounds still have to follow the
    // database for the time it is shown again.
    if (!IsReallyVisible()) {
        topNode = theDataBase->GetCurrentTopic();
        UpdateScrollBounds(false);
        return;
    }
    SetPreparedView();
    const Rect32 none {};
    Rect32 area = frame;
    bool update = false, scrollToSelection = false;
    CDBEntry* entry = ci.entry1;
    const int32_t right = frame.right;
    auto rowTop = [&](CDBEntry* e) { return e == topNode ? 0 : GetEntryOrigin(e).v; };
    // Top of the place with this index, counted from 1, or the frame's bottom if the place does
    // not show. As one end of a span, the bottom stretches the redraw over all rows below the
    // other end.
    auto placeTop = [&](CDBTopic* topic, int32_t index) {
        if (!topic || !IsDisplayed(topic) || !topic->IsExpanded())
            return frame.bottom;
        return GetChildOrigin(topic, index).v;
    };

    switch (code) {
    case dn::kDataBaseChanged:
        topNode = theDataBase->GetCurrentTopic();
        UpdateScrollBounds(false);
        update = true;
        break;
    case dn::kCurrentTopic:
        // entry2 carries the new current topic; anything else falls back to the database, which is
        // the root topic.
        topNode = ci.entry2 && ci.entry2->IsTopic() ? static_cast<CDBTopic*>(ci.entry2) : theDataBase;
        UpdateScrollBounds(false);
        update = true;
        scrollToSelection = true;
        break;
    case dn::kKeyLoaded:
        update = true;
        break;
    case dn::kTopicRemoved:
    case dn::kPageRemoved: {
        area = none;
        update = true;
        CDBTopic* topic = ci.topic1;
        if (!topic || !IsDisplayed(topic))
            break;
        // The rows were already closed up by the leaving notice. What remains is the 16-pixel
        // column at the children's left, from the first child to the one now at the removed place.
        // With 3 entries left, index1 2 ends it at child 2, and index1 4 is limited to child 3.
        const int16_t count = topic->GetNumEntries();
        if (count > 0) {
            const Point32 first = GetChildOrigin(topic, 1);
            const Point32 last = GetChildOrigin(topic, std::min<int32_t>(count, ci.index1));
            area = Rect32 { first.v, first.h, last.v + pageRowHeight, first.h + 16 };
            update = false;
        } else if (topic != topNode) {
            // The topic has become empty, so its triangle's cell is redrawn down to the row's
            // bottom.
            const Point32 o = GetEntryOrigin(topic);
            area = Rect32 { o.v + triangleRect.top, o.h + triangleRect.left, o.v + topicRowHeight,
                o.h + triangleRect.right };
        }
        break;
    }
    case dn::kTopicMoved:
    case dn::kPageMoved: {
        update = true;
        if (ci.topic1 == ci.topic2) {
            CDBTopic* topic = ci.topic1;
            if (!topic || !IsDisplayed(topic) || !topic->IsExpanded()) {
                area = none;
                break;
            }
            // Only the rows between the two places change order: a move from 2 to 5 redraws from
            // the top of child 2 to the top of child 6.
            const int32_t lo = std::min(ci.index1, ci.index2), hi = std::max(ci.index1, ci.index2);
            area = Rect32 { GetChildOrigin(topic, lo).v, 0, GetChildOrigin(topic, hi + 1).v, right };
            break;
        }
        // Between two topics, the tops of all affected places are collected, and everything from
        // the highest to the lowest is redrawn.
        std::vector<int32_t> tops;
        if (CDBTopic* from = ci.topic1) {
            // An emptied source has to redraw its own row too, so the span starts there rather
            // than at the child's old place.
            if (from->GetNumEntries() == 0 && IsDisplayed(from) && from->IsExpanded()) {
                tops.push_back(rowTop(from));
                tops.push_back(GetChildOrigin(from, 1).v);
            } else {
                tops.push_back(placeTop(from, ci.index1));
                // The entry was taken from the end, so the sibling before it is now last and must
                // be included: index1 4 with 3 entries left adds the place of child 3.
                if (ci.index1 > from->GetNumEntries())
                    tops.push_back(placeTop(from, ci.index1 - 1));
            }
        }
        if (CDBTopic* to = ci.topic2) {
            // An entry landing at the end takes the last place from the sibling before it, which
            // is then redrawn as well: index2 5 gives the tops of places 6 and 4 instead of 6 and
            // 5.
            const bool nowLast = entry && entry->GetParent() == to && entry->IsLastInParent();
            tops.push_back(placeTop(to, ci.index2 + 1));
            tops.push_back(placeTop(to, nowLast ? ci.index2 - 1 : ci.index2));
        }
        if (tops.empty()) {
            area = none;
            break;
        }
        const auto [lo, hi] = std::minmax_element(tops.begin(), tops.end());
        area = Rect32 { *lo, 0, std::max(*hi, *lo), right };
        break;
    }
    case dn::kCurrentPage:
        area = none;
        update = true;
        // The two entries may be far apart, so each marker is invalidated by itself; a single area
        // would cover the rows between them.
        for (CDBEntry* e : { ci.entry1, ci.entry2 })
            if (e && e != topNode && IsDisplayed(e)) {
                const Point32 o = GetEntryOrigin(e);
                InvalidateFrameRect(Rect32 { o.v + markerRect.top, o.h + markerRect.left,
                    o.v + markerRect.bottom, o.h + markerRect.right });
            }
        break;
    default:
        // The codes below concern entry1 alone, so one test serves them. Returning also skips the
        // drawing and the scroll bounds at the end.
        if (!IsDisplayed(entry))
            return; // nothing of it shows
        switch (code) {
        case dn::kTopicContentsChanged:
            if (entry != topNode)
                area = Rect32 { rowTop(entry), 0, frame.bottom, right };
            update = true;
            break;
        case dn::kTopicLeaving:
        case dn::kPageLeaving: {
            area = none;
            if (entry == topNode)
                break;
            // The entry must still be in the tree, as its origin and height tell which rows close
            // up. An entry at 90 that is 54 high brings the row at 144 up to 90.
            const int32_t top = rowTop(entry);
            ScrollRows(top, -GetEntryHeight(entry), true);
            break;
        }
        case dn::kTopicAdded:
        case dn::kPageAdded: {
            if (entry == topNode) {
                update = true;
                break;
            }
            // Here the entry is already in its place, so its origin is where the gap opens and its
            // height is how far the rows below move.
            const Point32 o = GetEntryOrigin(entry);
            const int32_t h = GetEntryHeight(entry);
            ScrollRows(o.v, h, true);
            int32_t bottom = o.v + h;
            // Near the frame's top the band is extended past the first 11 pixels: with frame.top
            // 0, o.v 2 and h 18, bottom becomes 29 instead of 20.
            if (o.v <= frame.top + 11)
                bottom = std::max(bottom, frame.top + 11 + h);
            area = Rect32 { o.v, 0, bottom, right };
            // The entry before a new last one is no longer last, so its left 16 pixels are
            // redrawn. For a first child the parent takes that part, unless it is the top node,
            // which has no row.
            if (entry->IsLastInParent()) {
                CDBTopic* parent = entry->GetParent();
                const int16_t index = entry->GetIndexInParent();
                CDBEntry* before = index > 1 ? parent->GetEntry(int16_t(index - 1)) : parent;
                if (before != topNode) {
                    const Point32 b = GetEntryOrigin(before);
                    InvalidateFrameRect(Rect32 { b.v, b.h, b.v + GetEntryHeight(before), b.h + 16 });
                }
            }
            update = true;
            break;
        }
        case dn::kTopicRenamed:
        case dn::kPageRenamed: {
            update = true;
            if (entry == topNode) {
                area = none;
                break;
            }
            const Point32 o = GetEntryOrigin(entry);
            const bool topic = code == dn::kTopicRenamed;
            const Rect& icon = topic ? topicIconRect : pageIconRect;
            // The new name may be shorter or longer than the old one, so everything right of the
            // icon is redrawn, while the icon stays.
            area = Rect32 { o.v, o.h + icon.right, o.v + RowHeightOf(entry), right };
            break;
        }
        case dn::kTopicSelected:
        case dn::kPageSelected:
            area = none;
            if (entry == topNode)
                update = true;
            else
                RedrawEntryRow(entry, GetEntryOrigin(entry));
            break;
        case dn::kTopicExpanded: {
            update = true;
            if (entry == topNode)
                break;
            auto* topic = static_cast<CDBTopic*>(entry);
            const Point32 o = GetEntryOrigin(topic);
            InvalidateFrameRect(Rect32 { o.v + triangleRect.top, o.h + triangleRect.left,
                o.v + triangleRect.bottom, o.h + triangleRect.right });
            // With rows taller than 18 pixels the start of the children's level line shows in
            // the topic's row below its icon; it comes and goes with the children.
            InvalidateFrameRect(Rect32 { o.v + 18, o.h + 22, o.v + topicRowHeight, o.h + 23 });
            // The children's block starts right under the topic's row. For a topic at 90 with a
            // row of 18 and children 54 high, expanding moves the rows from 108 down by 54 and
            // draws 108 to 162; collapsing moves 162 back to 108, and ScrollRows invalidates what
            // that uncovers.
            const int32_t below = o.v + topicRowHeight;
            const int32_t h = GetChildrenHeight(topic);
            if (ci.newState) {
                ScrollRows(below, h, true);
                area = Rect32 { below, 0, below + h, right };
                scrollToSelection = topic->IsShown();
            } else {
                ScrollRows(below, -h, true);
                area = none;
            }
            break;
        }
        case dn::kTopicShown: {
            area = none;
            if (entry == topNode) {
                update = true;
                break;
            }
            auto* topic = static_cast<CDBTopic*>(entry);
            const Point32 o = GetEntryOrigin(topic);
            InvalidateFrameRect(
                Rect32 { o.v, o.h + triangleRect.left, o.v + topicRowHeight, o.h + triangleRect.right });
            // The column at the left is redrawn from the parent's first child down to this row, so
            // it covers the siblings above as well.
            const int32_t first = GetChildOrigin(topic->GetParent(), 1).v;
            InvalidateFrameRect(Rect32 { first, o.h, o.v + topicRowHeight, o.h + 16 });
            // When newState is 0, the pieces are only invalidated and wait for a later update.
            update = ci.newState != 0;
            scrollToSelection = !topic->IsExpanded() && ci.newState;
            break;
        }
        case dn::kPageShown: {
            area = none;
            const Point32 o = GetEntryOrigin(entry);
            InvalidateFrameRect(
                Rect32 { o.v, o.h + pageIconRect.left, o.v + pageRowHeight, o.h + pageIconRect.right });
            CDBTopic* parent = entry->GetParent();
            // A parent with a row of its own has the column start right under its triangle; the
            // top node has none, so it starts at the first child.
            const int32_t first = parent == topNode ? GetChildOrigin(parent, 1).v
                                                    : GetEntryOrigin(parent).v + triangleRect.bottom;
            InvalidateFrameRect(Rect32 { first, o.h, o.v + pageRowHeight, o.h + 16 });
            update = scrollToSelection = ci.newState != 0;
            break;
        }
        case dn::kTopicLocked:
        case dn::kTopicEncrypted:
        case dn::kTopicLabel: {
            area = none;
            if (entry == topNode) {
                update = true;
                break;
            }
            const Point32 o = GetEntryOrigin(entry);
            area = Rect32 { o.v, o.h + topicIconRect.left, o.v + topicRowHeight, o.h + topicIconRect.right };
            break;
        }
        case dn::kPageLocked:
        case dn::kPageEncrypted:
        case dn::kPageLabel: {
            const Point32 o = GetEntryOrigin(entry);
            area = Rect32 { o.v, o.h + markerRect.right, o.v + pageRowHeight, o.h + pageIconRect.right };
            update = true;
            break;
        }
        case dn::kPageStates: {
            const Point32 o = GetEntryOrigin(entry);
            area = Rect32 { o.v, o.h, o.v + pageRowHeight, right };
            update = true;
            break;
        }
        default: // 'DABI', 'DABM', 'DABN', 'DABO', 'DAB0'
            area = none;
            update = true;
            break;
        }
    }

    InvalidateFrameRect(area);
    if (update)
        if (CWindow* window = GetWindow())
            window->ProcessUpdate();
    if (scrollToSelection) {
        // The hold ends with this block, so the scroll bounds are updated with controls drawing
        // again.
        ControlDrawHold hold;
        ScrollToSelection();
    }
    UpdateScrollBounds(true);
}

void CBrowser::ScrollToSelection()
{
    if (!topNode)
        return;
    // If the current page is not displayed, the nearest displayed ancestor stands in for it, for
    // example the collapsed topic that holds it.
    CDBEntry* e = topNode->GetCurrentPage();
    while (e && e != topNode && !IsDisplayed(e))
        e = e->GetParent();
    if (!e || e == topNode)
        return;
    const int32_t top = GetEntryOrigin(e).v, rowHeight = RowHeightOf(e);
    // Scrolls no further than needed to show the whole row. With 100 to 300 visible, a row of 18
    // at 290 gives 8, and one at 82 gives -18.
    int32_t delta = 0;
    if (top < visibleRect.top)
        delta = top - visibleRect.top;
    else if (top + rowHeight > visibleRect.bottom)
        delta = top + rowHeight - visibleRect.bottom;
    if (delta)
        ScrollToPosition(Point32 { position.v + delta, position.h }, true);
}
