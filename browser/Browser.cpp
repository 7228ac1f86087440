/*
 * Shows a database's topics and pages as an indented tree of rows inside a scrolling view. The
 * tree itself stays in the database: the browser keeps only the current topic as topNode and works
 * out heights and origins from it on demand, by recursion through the expanded topics. Row sizes
 * come from the font and the cached icons, so both must be ready before the layout is calculated,
 * and the scroll bounds follow from the row heights. The scroll position is saved in the database
 * and read back when the browser switches to another one.
 */
#include "browser/Browser.h"

#include "browser/BrowserHead.h"
#include "database/DataBase.h"
#include "database/Page.h"
#include "framework/Exceptions.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/ColourIcon.h"
#include "views/ScrollBar.h"
#include "views/ScrollPane.h"

#include <algorithm>

namespace {

// Whether the database's current topic is among the entry's ancestors.
bool IsInBrowser(CDBEntry* entry, CDBTopic* top)
{
    // The walk starts at the parent, so an entry is not its own ancestor and the top topic itself
    // gives false. A null top also gives false.
    for (CDBEntry* e = entry->GetParent(); e; e = e->GetParent())
        if (e == top)
            return true;
    return false;
}

Rect OffsetIconRect(CEIcon* icon, short h, short v)
{
    // A missing icon gives an empty rectangle at the offset, so the layout still works without it.
    Rect r = icon ? icon->GetIconRect() : Rect {};
    OffsetRect(&r, h, v);
    return r;
}

} // namespace

CBrowser::CBrowser() = default;

CBrowser::~CBrowser()
{
    ReleaseDragState();
    if (theDataBase)
        CancelDependency(theDataBase);
    for (CEIcon* icon : topicIcons)
        CEIcon::ReleaseCachedIcon(icon);
    for (CEIcon* icon : pageIcons)
        CEIcon::ReleaseCachedIcon(icon);
    for (CEIcon* icon : triangles)
        CEIcon::ReleaseCachedIcon(icon);
    CEIcon::ReleaseCachedIcon(badgeIcon);
    CEIcon::ReleaseCachedIcon(shownMarker);
    CEIcon::ReleaseCachedIcon(currentMarker);
    // The head keeps a pointer to this browser, set in Init, and must drop it before the browser
    // goes.
    if (theHead)
        theHead->SetBrowser(nullptr);
}

void CBrowser::AcquireIcons()
{
    // The order matters: GetTopicIcon picks from topicIcons by fixed index, and CalcLayout
    // measures the first one.
    static const short topicIDs[6] = { kTopicIcon, kTopicLockedIcon, kTopicEncryptedIcon,
        kTopicLockedEncryptedIcon, kHelpTopicIcon, kSearchTopicIcon };
    for (int i = 0; i < 6; ++i)
        topicIcons[i] = CEIcon::AcquireCachedIcon(topicIDs[i], topicIDs[i]);
    // The page icons have 12 consecutive resource IDs, so GetPageIcon can use an ID less kPageIcon
    // as the index.
    for (int i = 0; i < 12; ++i)
        pageIcons[i] = CEIcon::AcquireCachedIcon(short(kPageIcon + i), short(kPageIcon + i));
    badgeIcon = CEIcon::AcquireCachedIcon(kAliasBadgeIcon, kAliasBadgeIcon);
    shownMarker = CEIcon::AcquireCachedIcon(kShownPageMarker, kShownPageMarker);
    currentMarker = CEIcon::AcquireCachedIcon(kCurrentEntryMarker, kCurrentEntryMarker);
    // Each pair is the normal and the pressed icon. The flash icons have no pressed form and
    // repeat their ID.
    static const short triangleIDs[6][2] = { { kTriangleClosed, kTriangleClosedPressed },
        { kTriangleClosedShown, kTriangleClosedShownPressed }, { kTriangleOpen, kTriangleOpenPressed },
        { kTriangleOpenShown, kTriangleOpenShownPressed }, { kTriangleFlash, kTriangleFlash },
        { kTriangleFlashShown, kTriangleFlashShown } };
    for (int i = 0; i < 6; ++i)
        triangles[i] = CEIcon::AcquireCachedIcon(triangleIDs[i][0], triangleIDs[i][1]);
}

void CBrowser::Init(CView* enclosure, CBureaucrat* supervisor, CBrowserDocument* document, CBrowserHead* head)
{
    theOwner = this;
    theDocument = document;
    theDataBase = nullptr;
    acceptsDrags = true; // what it takes depends on the database (CanAcceptDrag)
    topNode = nullptr;
    SetUpPanorama(enclosure, supervisor, 0, 0, 0, 0, sizELASTIC, sizELASTIC);
    SetLongCoordinates(true);
    theHead = head;
    if (theHead)
        theHead->SetBrowser(this);
    AcquireIcons();
    marqueeActive = false;
    // The font sets the line height and the icons give the rectangles, so CalcLayout has to come
    // after both.
    SetFont();
    CalcLayout();
    SetWantsClicks(true);
}

// ---- The database ----

void CBrowser::SetDatabase(CDataBase* database)
{
    const bool hadDataBase = theDataBase != nullptr;
    if (gDragSourceView == this && database != theDataBase)
        gDragSourceChanged = true; // a drag from here no longer shows its source
    if (theDataBase) {
        // Must run while theDataBase still points to the old database, which is where the position
        // is stored.
        SaveScrollPosition();
        CancelDependency(theDataBase);
    }
    theDataBase = database;
    topNode = nullptr;
    if (!theDataBase)
        return;
    DependUpon(theDataBase);
    topNode = theDataBase->GetCurrentTopic();
    // When there was no database before, only the dependency and the top topic are set; scrolling
    // and bounds are left to later calls.
    if (!hadDataBase)
        return;
    Point32 p = position;
    p.v = int32_t(theDataBase->GetBrowserScroll());
    ScrollToPosition(p, false);
    if (IsReallyVisible()) {
        UpdateScrollBounds(false);
        InvalidateFrame();
        UpdateScrollBounds(true);
    } else {
        UpdateScrollBounds(false);
    }
}

void CBrowser::SaveScrollPosition()
{
    if (!theDataBase)
        return;
    // The database stores the position unsigned, so a negative one is saved as 0 instead of
    // wrapping to a huge value.
    theDataBase->SetBrowserScroll(uint32_t(std::max<int32_t>(position.v, 0)));
    theDataBase->MarkChanged(kViewChanged);
}

void CBrowser::RestoreScrollPosition()
{
    if (!theDataBase)
        return;
    Point32 p = position;
    p.v = int32_t(theDataBase->GetBrowserScroll());
    ScrollToPosition(p, true);
    // Stores the position the scroll actually ended at, which also marks the database's view as
    // changed.
    SaveScrollPosition();
}

void CBrowser::SetFontFromDocument()
{
    SetFont();
    CalcLayout();
    UpdateScrollBounds(true);
    InvalidateFrame();
}

// ---- Layout ----

void CBrowser::CalcLayout()
{
    // A line height under 12 counts as 12, giving page rows of 16 and topic rows of 18. The icon
    // offsets centre on these: a topic icon starts at (18 - 14) / 2 = 2, a page icon at (16 - 12)
    // / 2 = 2.
    const short h = std::max<short>(12, theLineHeight);
    pageRowHeight = short(h + 4);
    topicRowHeight = short(h + 6);
    const short w = width;
    topicIconRect = OffsetIconRect(topicIcons[0], 33, short((topicRowHeight - 14) / 2));
    pageIconRect = OffsetIconRect(pageIcons[0], 17, short((pageRowHeight - 12) / 2));
    markerRect = OffsetIconRect(shownMarker, 9, short(pageRowHeight / 2 - 3));
    triangleRect = OffsetIconRect(triangles[2], 17, short(pageRowHeight / 2 - 4));
    topicRowRect = Rect { 0, 16, topicRowHeight, w };
    pageRowRect = Rect { 0, 16, pageRowHeight, w };
    topicLabelRect = Rect { 3, 52, short(topicRowHeight - 3), w };
    pageLabelRect = Rect { 2, 32, short(pageRowHeight - 2), w };
}

void CBrowser::ResizeFrame(const Rect& delta)
{
    CPanorama::ResizeFrame(delta);
    // The row and label rectangles reach to the view's width, so they are recalculated once the
    // base class has resized the frame.
    CalcLayout();
    UpdateScrollBounds(false);
}

void CBrowser::GetScrollSteps(short& h, short& v)
{
    h = 1;
    v = pageRowHeight;
}

void CBrowser::ScrollByUnits(int32_t h, int32_t v, bool redraw) { CPanorama::ScrollByUnits(h, v, redraw); }

void CBrowser::CalcTreeBounds(Rect32& b)
{
    // The extra 1 keeps the bounds from being empty when there is no top topic or it shows no
    // entries.
    b = Rect32 { 0, 0, topNode ? GetEntryHeight(topNode) + 1 : 1, width };
}

// Brings the bounds and the position into line after the tree or the frame changed size. With 100
// of content in a frame of 60, a position of 70 becomes 40.
void CBrowser::UpdateScrollBounds(bool redrawBar)
{
    Rect32 b;
    CalcTreeBounds(b);
    // A position past the new end is pulled back first, without redrawing, before the bounds
    // shrink.
    if (position.v > b.bottom)
        ScrollToPosition(Point32 { b.bottom, position.h }, false);
    int32_t wanted = position.v;
    if (wanted > b.bottom - height)
        wanted = b.bottom - height;
    // Content shorter than the frame makes bottom - height negative; this test comes last so that
    // the top wins.
    if (wanted < b.top)
        wanted = b.top;
    SetBounds(b);
    if (wanted != position.v) {
        ScrollToPosition(Point32 { wanted, position.h }, redrawBar);
    } else if (itsScrollPane) {
        // Nothing scrolls in this case, but the bounds may have changed, so the bars and thumbs
        // are updated directly.
        itsScrollPane->AdjustScrollBars();
        itsScrollPane->UpdateThumbs();
    }
    if (redrawBar && itsScrollPane)
        if (CScrollBar* bar = itsScrollPane->GetVBar()) {
            Rect32 f;
            bar->GetFrameRect(f);
            Rect w;
            bar->FrameToWindowRect(f, w);
            bar->DrawAreaNow(&w);
            // The scroll bar has just drawn itself, so this view is made the prepared one again
            // for the caller's drawing.
            SetPreparedView();
        }
}

// ---- Geometry ----

int32_t CBrowser::GetEntryHeight(CDBEntry* entry)
{
    if (!entry->IsTopic())
        return pageRowHeight;
    auto* topic = static_cast<CDBTopic*>(entry);
    // The top topic has no row of its own, so it counts 0. With rows of 18 and 16, an expanded
    // topic holding two pages is 18 + 16 + 16 = 50 high, and a collapsed one 18.
    int32_t h = topic == topNode ? 0 : topicRowHeight;
    if (topic->IsExpanded())
        h += GetChildrenHeight(topic);
    return h;
}

int32_t CBrowser::GetChildrenHeight(CDBTopic* topic)
{
    int32_t sum = 0;
    // Entries count from 1. Together with GetEntryHeight this recurses down through expanded
    // topics only.
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i)
        sum += GetEntryHeight(topic->GetEntry(i));
    return sum;
}

// Finds where the n-th child's row begins: the parent's origin, one topic row down and 16 to the
// right, plus the heights of the earlier children. If the first entry is a topic at v 0, h -7, its
// first page is at v 18, h 9 and its second at v 34. An n past the last child gives the place
// below it.
Point32 CBrowser::GetChildOrigin(CDBTopic* topic, int32_t n)
{
    Point32 p { 0, -7 };
    if (topic != topNode) {
        p = GetEntryOrigin(topic);
        p.v += topicRowHeight;
        p.h += 16;
    }
    for (int16_t i = 1; i < n && i <= topic->GetNumEntries(); ++i)
        p.v += GetEntryHeight(topic->GetEntry(i));
    return p;
}

Point32 CBrowser::GetEntryOrigin(CDBEntry* entry)
{
    // This check also ends the recursion with GetChildOrigin: climbing from an entry below topNode
    // is sure to reach it. The top topic itself has no origin and must not be passed.
    if (!IsInBrowser(entry, topNode)) {
        ReportAssertionFailure("entry.IsInBrowser()", "CBrowser", 542);
        return Point32 {};
    }
    return GetChildOrigin(entry->GetParent(), entry->GetIndexInParent());
}

// ---- Icons ----

CEIcon* CBrowser::GetTopicIcon(CDBTopic* topic)
{
    // The kind of database decides first; a topic's lock and encryption flags do not show in help
    // or search results.
    if (theDataBase && theDataBase->IsHelpDataBase())
        return topicIcons[4];
    if (theDataBase && theDataBase->IsSearchResults())
        return topicIcons[5];
    const uint16_t f = topic->GetFlags();
    const bool locked = (f & kTopicLocked) != 0, encrypted = (f & kTopicEncrypted) != 0;
    if (locked && encrypted)
        return topicIcons[3];
    if (locked)
        return topicIcons[1];
    if (encrypted)
        return topicIcons[2];
    return topicIcons[0];
}

CEIcon* CBrowser::GetPageIcon(CDBPage* page)
{
    CEIcon* icon = nullptr;
    const short kind = page->GetKindTag();
    const bool external = kind == kKindFilePage || kind == kKindMediaPage;
    // A broken alias is tested before the page's kind, so a broken alias to a file shows as broken
    // and not by its file kind.
    if (page->IsAlias() && page->IsBroken()) {
        icon = pageIcons[(kind == kKindFilePage ? kBrokenFileAliasIcon : kBrokenAliasIcon) - kPageIcon];
    } else if (external) {
        switch (page->GetFileKind()) {
        case 2:
        case 7:
            icon = pageIcons[kExternalTextIcon - kPageIcon];
            break;
        case 3:
            icon = pageIcons[kExternalKind3Icon - kPageIcon];
            break;
        case 4:
            icon = pageIcons[kExternalKind4Icon - kPageIcon];
            break;
        case 5:
            icon = pageIcons[kExternalKind5Icon - kPageIcon];
            break;
        default:
            icon = pageIcons[kExternalOtherIcon - kPageIcon];
            break;
        }
    } else {
        const uint16_t f = page->GetFlags();
        const bool locked = (f & kPageLocked) != 0, encrypted = (f & kPageEncrypted) != 0;
        if (locked && encrypted)
            icon = pageIcons[kPageLockedEncryptedIcon - kPageIcon];
        else if (locked)
            icon = pageIcons[kPageLockedIcon - kPageIcon];
        else if (encrypted)
            icon = pageIcons[kPageEncryptedIcon - kPageIcon];
        else if ((f & kPageShown) && !page->GetLocked())
            icon = pageIcons[kPageShownIcon - kPageIcon];
        else
            icon = pageIcons[0];
    }
    // The badge belongs to the shared icon: it is set each time the icon is chosen.
    const bool alias = page->IsAlias();
    // Pages share these icons, so the badge must be cleared for a page that is not an alias. Draw
    // the returned icon before asking for another page's, which may change its badge.
    icon->linkedIcon = alias ? badgeIcon : nullptr;
    icon->linkedHOffset = 0;
    icon->linkedVOffset = alias ? 7 : 0;
    return icon;
}
