/*
 * Turns mouse input over the outline into selection, context menus, drags, opened or closed topics
 * and page changes. HitTest maps a frame point to a row part and that row's origin, and
 * HandleClickEvent passes the result to ClickRow, TrackTriangle, StartDrag or TrackMarquee. Both
 * hit tests and the marquee judge rows by the region from GetRowLabelRgn, so they agree on what a
 * row covers. Positions stay in 32-bit frame pixels until they are made relative to a row's
 * origin, where 16-bit rectangles and regions can hold them. dragKind is set before StartDrag is
 * called.
 */
#include "browser/Browser.h"
#include "browser/BrowserDocument.h"
#include "database/DataBase.h"
#include "database/FilePage.h"
#include "database/PageAlias.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/drag/drag.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/ColourIcon.h"
#include "views/FileUtilities.h"
#include "views/MouseTracking.h"

#include "platform/base/intlimits.h"

#include <algorithm>

namespace {

// A frame rectangle relative to a row's origin, in 16 bits.
Rect RowLocal(const Rect32& r, const Point32& origin)
{
    // Subtracts in 64 bits and clamps afterwards, so an edge far from the row stays on its own
    // side instead of wrapping round to the other.
    return Rect { Clamp16(int64_t(r.top) - origin.v), Clamp16(int64_t(r.left) - origin.h),
        Clamp16(int64_t(r.bottom) - origin.v), Clamp16(int64_t(r.right) - origin.h) };
}

} // namespace

// ---- Hit tests ----

void CBrowser::GetRowLabelRgn(CDBEntry* entry, RgnHandle region, bool labelOnly)
{
    const bool isTopic = entry->IsTopic();
    // Bold is added for topics, while italic is toggled for aliases: with an italic base font an
    // alias stands out by being upright.
    StyleParameter face = theFontFace;
    if (isTopic)
        face |= bold;
    else if (entry->IsAlias())
        face ^= italic;
    // StringWidth measures with the current port's font, so the port and the row's own face must
    // be set before the name is measured.
    SetPreparedView();
    TextFont(theFontNum);
    TextSize(theFontSize);
    TextFace(face);
    Str255 name;
    entry->GetName(name);
    const Rect& iconRect = isTopic ? topicIconRect : pageIconRect;
    Rect label = isTopic ? topicLabelRect : pageLabelRect;
    // The name's width plus 3 pixels, cut at the label's right edge. With a left edge of 40 and a
    // name 50 wide, the region ends at 93 unless the label ends sooner.
    label.right = short(std::min<int>(label.right, label.left + StringWidth(name) + 3));
    TextFace(theFontFace);
    // Starting at the icon's left edge makes the gap between icon and name part of the region, so
    // a click there still hits the row.
    if (!labelOnly)
        label.left = iconRect.left;
    if (name[0] > 0)
        RectRgn(region, &label);
    else
        SetEmptyRgn(region);
    CEIcon* icon
        = isTopic ? GetTopicIcon(static_cast<CDBTopic*>(entry)) : GetPageIcon(static_cast<CDBPage*>(entry));
    RegionHolder mask(NewRgn());
    icon->GetRegion(mask.Get());
    OffsetRgn(mask.Get(), iconRect.left, iconRect.top);
    UnionRgn(region, mask.Get(), region);
}

// Walks down without recursion: entries wholly above the point are skipped by their full height,
// and a topic whose children hold the point becomes the new level. With rows of 18 and 16 pixels
// and an open first topic holding two pages, v = 30 is past the topic's row, so the walk restarts
// at v = 18, h = 9 and finds the first page, which spans 18 to 34.
CBrowser::Hit CBrowser::HitTest(const Point32& p)
{
    Hit none;
    none.entry = topNode;
    if (!topNode)
        return none;
    CDBTopic* topic = topNode;
    Point32 o { 0, -7 };
    for (int16_t i = 1; i <= topic->GetNumEntries();) {
        // Each level starts 16 pixels further right, so a point in the indentation left of the
        // level reached hits nothing.
        if (p.h < o.h || p.v < o.v)
            return none;
        CDBEntry* child = topic->GetEntry(i);
        const int32_t height = GetEntryHeight(child);
        if (p.v >= o.v + height) {
            o.v += height;
            ++i;
            continue;
        }
        const Point q { Clamp16(int64_t(p.v) - o.v), Clamp16(int64_t(p.h) - o.h) };
        RegionHolder label(NewRgn());
        if (child->IsTopic()) {
            auto* t = static_cast<CDBTopic*>(child);
            // Must come before the tests of the topic's own row, since the height compared above
            // also covers the open children.
            if (p.v >= o.v + topicRowHeight) { // among its children
                topic = t;
                o = Point32 { o.v + topicRowHeight, o.h + 16 };
                i = 1;
                continue;
            }
            // A topic without entries has no triangle to hit, and the click falls through to the
            // label test.
            if (t->GetNumEntries() > 0 && PtInRect(q, &triangleRect))
                return Hit { kHitTriangle, t, o };
            Rect row = topicRowRect;
            // The origin is taken off the right edge so that it stays at the same frame position
            // at every depth, although q is relative to the row.
            row.right = Clamp16(int64_t(row.right) - o.h);
            GetRowLabelRgn(t, label.Get(), false);
            if (PtInRect(q, &row) && PtInRgn(q, label.Get()))
                return Hit { kHitTopic, t, o };
            return none;
        }
        GetRowLabelRgn(child, label.Get(), false);
        if (PtInRect(q, &pageRowRect) && PtInRgn(q, label.Get()))
            return Hit { kHitPage, child, o };
        // The marker area counts just for the shown page and the database's current entry. On
        // other pages a click there is a click on empty space.
        const bool marked = child == topNode->GetCurrentPage()
            || child == static_cast<CDBEntry*>(theDataBase->GetCurrentEntry());
        if (marked && PtInRect(q, &markerRect))
            return Hit { kHitMarker, child, o };
        return none;
    }
    return none;
}

// Visits a topic before its children and stops a level at the first row starting at or below
// bottom.
void CBrowser::ForEachRowIn(
    int32_t top, int32_t bottom, const std::function<void(CDBEntry*, const Point32&)>& fn)
{
    if (!topNode)
        return;
    std::function<void(CDBTopic*, Point32)> walk = [&](CDBTopic* topic, Point32 o) {
        for (int16_t i = 1; i <= topic->GetNumEntries() && o.v < bottom; ++i) {
            CDBEntry* child = topic->GetEntry(i);
            const int32_t height = GetEntryHeight(child);
            // The height includes open children, so a topic whose own row lies above top is still
            // passed to fn when its subtree reaches into the range. Callers that need the row
            // itself inside must test for it, as the marquee does with its regions.
            if (o.v + height > top) {
                fn(child, o);
                if (child->IsTopic() && static_cast<CDBTopic*>(child)->IsExpanded())
                    walk(static_cast<CDBTopic*>(child), Point32 { o.v + topicRowHeight, o.h + 16 });
            }
            o.v += height;
        }
    };
    walk(topNode, Point32 { 0, -7 });
}

// ---- Clicks ----

void CBrowser::HandleClickEvent(MouseInfo* info)
{
    Point32 p;
    PortToFramePoint(info->where, p); // clicks arrive in the prepared port's coordinates
    const int32_t m = info->modifiers;
    const bool extend = (m & (cmdKey | shiftKey)) != 0;
    // Control and Option stand in for the second and third buttons on a one-button mouse, and
    // count just with button 1.
    const bool context = info->button == 2 || (info->button == 1 && (m & controlKey));
    const bool option = info->button == 3 || (info->button == 1 && (m & optionKey));
    const Hit hit = HitTest(p);
    SetPreparedView();
    dragKind = kDragEntries;
    switch (hit.part) {
    case kHitTopic:
    case kHitPage:
        ClickRow(info, hit, extend, context, option);
        return;
    case kHitMarker:
        if (context) {
            ClickRow(info, hit, extend, context, option);
            return;
        }
        // An entry that is both shown and current drags the shown marker, because that test comes
        // first.
        dragKind = hit.entry->IsShown() ? kDragShownMarker : kDragCurrentMarker;
        StartDrag();
        return;
    case kHitTriangle:
        TrackTriangle(static_cast<CDBTopic*>(hit.entry), hit.origin, option);
        return;
    default:
        break;
    }
    // Points outside the frame are left to the base class and do not touch the selection.
    if (p.v < frame.top || p.v >= frame.bottom || p.h < frame.left || p.h >= frame.right) {
        CPanorama::HandleClickEvent(info);
        return;
    }
    // With Shift or Command the selection is kept, so the marquee that follows toggles rows within
    // it.
    if (!extend || context)
        topNode->ClearSelected();
    // A menu asked for on empty space applies to the top node, which is selected first because the
    // menu is built from the selected entries.
    if (context || WaitForMouseHold(true)) {
        topNode->SetSelected(true);
        DoContextMenu(p, topNode);
        return;
    }
    TrackMarquee(p);
}

// The order matters: the selection is settled first, since menu and drag act on it, then the menu,
// then the drag, and the entry is opened when neither took the click.
void CBrowser::ClickRow(MouseInfo* info, const Hit& hit, bool extend, bool context, bool option)
{
    CDBEntry* entry = hit.entry;
    if (extend && !context) {
        entry->SetSelected(!entry->IsSelected());
    } else if (!entry->IsSelected()) {
        // An entry already selected keeps the whole selection, so several entries can be dragged
        // or given a command by clicking one of them.
        topNode->ClearSelected();
        entry->SetSelected(true);
    }
    // A toggle that has just deselected the entry ends the click, leaving nothing to drag or open.
    if (!entry->IsSelected())
        return;
    Point32 p;
    PortToFramePoint(info->where, p);
    if (context || WaitForMouseHold(true)) {
        DoContextMenu(p, entry);
        return;
    }
    if (StartDrag())
        return;
    const bool twice = info->clickCount >= 2;
    if (entry->IsTopic()) {
        auto* topic = static_cast<CDBTopic*>(entry);
        // A single click on the topic already shown does nothing more; a double click opens it and
        // makes it the database's current topic, which changes the top of the outline.
        if (topic->IsShown()) {
            if (!twice || extend)
                return;
            Rect32 row { hit.origin.v, hit.origin.h + 16, hit.origin.v + topicRowHeight, frame.right };
            Rect from, to;
            FrameToGlobalRect(row, from);
            FrameToGlobalRect(frame, to);
            ZoomRects(&from, &to, 15, kZoomDecelerate);
            topNode->ClearSelected();
            DeferBracket bracket(theDataBase);
            topic->SetFlags(uint16_t(topic->GetFlags() | kTopicExpanded));
            theDataBase->SetCurrentTopic(topic);
            return;
        }
    } else if (entry->IsShown()) {
        // The page is already on display, so the second click goes one step further: to an alias's
        // target, or to the file of a file page.
        if (!twice)
            return;
        if (entry->GetKindTag() == kKindPageAlias) {
            CDBPage* target = static_cast<CDBPageAlias*>(entry)->ResolveTarget(true);
            if (target && theDocument)
                theDocument->GoToEntry(target, true, false, true);
        } else if (entry->GetKindTag() == kKindFilePage) {
            CFileRef file;
            static_cast<CDBPageFileAlias*>(entry)->GetFileRef(file, false);
            if (info->modifiers & cmdKey)
                RevealFileInFinder(file);
            else
                OpenFileInFinder(file, false);
        }
        return;
    }
    // Extending clicks change the selection without moving to another page.
    if (extend)
        return;
    // Must run before GoToEntry, because it finds the branch to close from the page that is shown
    // now.
    if (option)
        CollapseShownBranch(entry);
    if (theDocument)
        theDocument->GoToEntry(entry, false, false, true);
}

// Climbs from the shown topic to the child of the common topic and closes that. With the shown
// page in A/B/C and the clicked one in A/D, the common topic is A, the climb stops at B, and B
// closes while A stays open.
void CBrowser::CollapseShownBranch(CDBEntry* entry)
{
    CDBEntry* shown = topNode->GetCurrentPage();
    if (!shown)
        return;
    CDBTopic* shownTopic = shown->IsTopic() ? static_cast<CDBTopic*>(shown) : shown->GetParent();
    CDBTopic* clicked = entry->IsTopic() ? static_cast<CDBTopic*>(entry) : entry->GetParent();
    if (!shownTopic || !clicked)
        return;
    CDBTopic* common = FindCommonTopic(shownTopic, clicked);
    // The clicked entry lies in or below the shown page's topic, so there is no separate branch to
    // close.
    if (common == shownTopic)
        return;
    CDBTopic* t = shownTopic;
    while (t->GetParent() && t->GetParent() != common)
        t = t->GetParent();
    if (t->GetParent() == common)
        t->SetFlags(uint16_t(t->GetFlags() & ~kTopicExpanded));
}

// ---- Triangles ----

void CBrowser::DrawTriangleNow(const Point32& origin, CEIcon* icon, bool pressed)
{
    SetPreparedView();
    Rect32 r { origin.v + triangleRect.top, origin.h + triangleRect.left, origin.v + triangleRect.bottom,
        origin.h + triangleRect.right };
    Rect pr;
    FrameToPortRect(r, pr);
    // Clears the box first, so that nothing of the former icon shows through where the new one is
    // transparent.
    EraseRect(&pr);
    icon->Draw(pr.left, pr.top, pressed ? kIconSelected : kIconNormal, 0);
}

void CBrowser::TrackTriangle(CDBTopic* topic, const Point32& origin, bool option)
{
    const bool expanded = topic->IsExpanded();
    const int shown = topic->IsShown() ? 1 : 0;
    // The icons lie in pairs, plain then shown, for closed, open and flash. An open, shown topic
    // uses index 3, flashes with 5 and ends on 1.
    CEIcon* now = triangles[(expanded ? 2 : 0) + shown];
    bool inside = true;
    DrawTriangleNow(origin, now, true);
    auto within = [&](Point where) {
        Point32 f;
        PortToFramePoint(where, f);
        const Point q { Clamp16(int64_t(f.v) - origin.v), Clamp16(int64_t(f.h) - origin.h) };
        return bool(PtInRect(q, &triangleRect));
    };
    Point where {};
    while (TrackMouseOnce(where, 3600)) {
        SetPreparedView();
        const bool in = within(where);
        // Redraws when the mouse crosses the triangle's edge, not on every pass of the loop.
        if (in != inside) {
            inside = in;
            DrawTriangleNow(origin, now, inside);
        }
    }
    SetPreparedView();
    EventRecord up;
    // The release point decides, as the mouse may have moved since the last tracked position.
    // EventAvail leaves the event in the queue.
    if (EventAvail(mUpMask, &up)) {
        Point at = up.where;
        GlobalToLocal(&at);
        inside = within(at);
    }
    if (!inside) {
        DrawTriangleNow(origin, now, false);
        return;
    }
    if (topic->IsEncrypted() && !topic->IsKeyAvailable()) {
        DrawTriangleNow(origin, now, false);
        topic->RequireKey();
    }
    // The flash lasts 5 ticks, about a twelfth of a second, before the triangle shows the new
    // state.
    DrawTriangleNow(origin, triangles[4 + shown], false);
    UInt32 final = 0;
    Delay(5, &final);
    DrawTriangleNow(origin, triangles[(expanded ? 0 : 2) + shown], false);
    const uint16_t bit = expanded ? 0 : kTopicExpanded;
    auto set = [&](CDBTopic* t) { t->SetFlags(uint16_t((t->GetFlags() & ~kTopicExpanded) | bit)); };
    CDBTopic* parent = topic->GetParent();
    // With Option every topic under the same parent gets the clicked topic's new state. They are
    // set, not toggled, so siblings that differed end up alike.
    if (option && parent) {
        DeferBracket bracket(theDataBase);
        for (int16_t i = 1; i <= parent->GetNumEntries(); ++i)
            if (parent->GetEntry(i)->IsTopic())
                set(static_cast<CDBTopic*>(parent->GetEntry(i)));
    } else {
        set(topic);
    }
}

// ---- The first click into an inactive window ----

bool CBrowser::AskSubviewAtPoint(MouseInfo* info)
{
    const bool context = info->button == 2 || (info->button == 1 && (info->modifiers & controlKey));
    if (info->button != 1 && !(info->button == 2 && !gInBackground))
        return false;
    Point32 p;
    // The point is in window coordinates here, unlike in HandleClickEvent, so it needs a different
    // conversion.
    WindowToFramePoint(info->where, p);
    const Hit hit = HitTest(p);
    dragKind = kDragEntries;
    if (hit.part != kHitTopic && hit.part != kHitPage)
        return true;
    if (!hit.entry->IsSelected()) {
        topNode->ClearSelected();
        hit.entry->SetSelected(true);
    }
    if (!gInBackground && (context || WaitForMouseHold(true))) {
        DoContextMenu(p, hit.entry);
        return false;
    }
    return !StartDrag();
}

// ---- The marquee ----

void CBrowser::FrameMarquee()
{
    // Draws in exclusive-or mode, so a second call with the same marqueeRect removes the outline.
    // Neither the rectangle nor the pixels under it may change between the two calls.
    SetPreparedView();
    PenNormal();
    PenMode(patXor);
    PenPat(GetQDGlobalsGray(&penPattern));
    FrameRect(&marqueeRect);
    PenNormal();
}

// Each pass compares the previous rectangle with the new one and toggles the rows that entered or
// left it. A row that is swept over and released again therefore gets back the selection it had.
void CBrowser::TrackMarquee(const Point32& start)
{
    DeferBracket bracket(theDataBase);
    // The destructor resets the state on any way out of the loop, exceptions included.
    struct Active {
        CBrowser* b;
        explicit Active(CBrowser* b)
            : b(b)
        {
            b->marqueeActive = true;
            b->marqueeRect = Rect {};
        }
        ~Active()
        {
            b->marqueeActive = false;
            b->marqueeRect = Rect {};
        }
    } active(this);
    PenNormal();
    Rect32 old { start.v, start.h, start.v, start.h };
    bool drawn = false;
    Point32 last { INT32_MIN, INT32_MIN };
    RegionHolder label(NewRgn());
    while (StillDown()) {
        SetPreparedView();
        Point mouse;
        GetMouse(&mouse);
        Point32 cur;
        PortToFramePoint(mouse, cur);
        if (cur.v < frame.top || cur.v >= frame.bottom || cur.h < frame.left || cur.h >= frame.right) {
            if (drawn)
                FrameMarquee(); // off before the pixels move
            drawn = false;
            marqueeRect = Rect {};
            AutoScrollToPoint(cur);
            SetPreparedView();
        }
        // Done after the scrolling, so the limits are those of the frame as it is now and the
        // marquee grows along with it.
        cur.v = std::clamp(cur.v, frame.top, frame.bottom - 1);
        cur.h = std::clamp(cur.h, frame.left, frame.right - 1);
        // While the outline is off after a scroll the pass goes on even for an unmoved mouse, so
        // that it is drawn again.
        if (drawn && cur.v == last.v && cur.h == last.h)
            continue;
        last = cur;
        // The extra pixel keeps the rectangle from being empty and covers the pixel under the
        // mouse. From (10, 10) to v = 4, h = 20 it becomes top 4, left 10, bottom 11, right 21.
        const Rect32 next { std::min(start.v, cur.v), std::min(start.h, cur.h), std::max(start.v, cur.v) + 1,
            std::max(start.h, cur.h) + 1 };
        if (drawn)
            FrameMarquee();
        std::vector<std::pair<CDBEntry*, Point32>> toggled;
        // Covers both rectangles, since rows that the shrinking marquee leaves have to be toggled
        // back as well.
        ForEachRowIn(std::min(old.top, next.top), std::max(old.bottom, next.bottom),
            [&](CDBEntry* e, const Point32& o) {
                GetRowLabelRgn(e, label.Get(), false);
                const Rect was = RowLocal(old, o), is = RowLocal(next, o);
                // The rectangle before the first pass is empty and counts as touching no row.
                const bool inOld = !EmptyRect(&was) && RectInRgn(&was, label.Get());
                const bool inNew = RectInRgn(&is, label.Get());
                if (inOld != inNew) {
                    e->SetSelected(!e->IsSelected());
                    toggled.emplace_back(e, o);
                }
            });
        // Redrawn while the outline is off; drawing rows over it would spoil the later
        // exclusive-or erase.
        for (auto& [e, o] : toggled)
            RedrawEntryRow(e, o);
        old = next;
        SetPreparedView();
        FrameToPortRect(next, marqueeRect);
        FrameMarquee();
        drawn = true;
        // The loop does not return to the event loop between passes, so the buffered drawing is
        // pushed to the screen here.
        QDFlushPortBuffer(GetMacPort(), nullptr);
    }
    if (drawn)
        FrameMarquee();
}
