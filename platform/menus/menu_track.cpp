// Choosing from menus with the mouse: MenuSelect from a press in a menu bar strip and
// PopUpMenuSelect, both a nested loop over the mouse tracking of the event layer. Each open
// menu is a popup window of the backend over a buffer we draw. Submenus open beside their
// items; a menu taller than its screen scrolls when the pointer rests near its ends.
//
// A press that is released on a menu title, or a pop-up opened by a quick click, leaves the
// menu open: the next click chooses (or, outside every menu, closes it).
#include "platform/backend/headless.h"
#include "platform/menus/menus_internal.h"
#include "platform/quickdraw/qdhooks.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace qb::menus {
namespace {

// A submenu's rectangle shares a 2-pixel strip with its parent's; LevelAt gives that strip to the
// submenu.
constexpr short kSubmenuOverlap = 2;
constexpr short kScrollZone = 8;
// Applied once per Hover call. With the pointer at rest Run turns about 60 times a second, so
// scrolling goes at up to about 240 pixels a second.
constexpr short kScrollStep = 4;
// Counts every open menu, the outermost included.
constexpr int kMaxDepth = 8;
constexpr UInt32 kModifierBits = cmdKey | shiftKey | optionKey | controlKey;

// One menu on screen. The port and the native window both point into `pixels`, so the buffer must
// not be resized between Present and Close. The window is given the object's address as its owner,
// which is why the tracker holds these through unique_ptr: the address survives growth of the
// vector.
struct OpenMenu {
    MenuRef menu = nullptr;
    Layout layout;
    Rect bounds; // global: the popup window
    // Pixels of the layout hidden above the window's top edge, from 0 to layout height minus
    // window height.
    int scroll = 0;
    // Item number from 1, or 0 for no highlight.
    int hilited = 0;
    std::vector<uint32_t> pixels;
    std::unique_ptr<GrafPort> port;
    qb::backend::NativeWindow* native = nullptr;
    // Starts true so that the first Redraw draws the menu and shows its window.
    bool dirty = true;

    short Width() const { return short(bounds.right - bounds.left); }
    short Height() const { return short(bounds.bottom - bounds.top); }
};

// The state of one MenuSelect or PopUpMenuSelect call. `open` is a chain: entry 0 is the
// pulled-down or popped-up menu, and each later entry is a submenu of the one before it. Hover
// changes the chain, Run drives Hover and closes what is left at the end.
struct Tracker {
    bool bar = false;
    Rect strip; // global: the bar the press was in
    MenuRef title = nullptr; // the bar menu pulled down
    std::vector<std::unique_ptr<OpenMenu>> open;
    UInt16 modifiers = 0;
    // Set by EndTracking; Run reads it once per turn and then returns `endChoice`.
    bool ended = false;
    long endChoice = 0;
};

// The innermost running tracker. Run saves the previous value and puts it back, so tracking can
// nest.
Tracker* gTracker = nullptr;
TrackingObserver gObserver = nullptr;
void* gObserverData = nullptr;
long gScripted = 0;
bool gHasScripted = false;

// Item 3 of menu 129 gives 129 * 65536 + 3 = 8454147. The ID passes through UInt16 so that the
// sign of a negative ID does not spread into the higher bits. The menu is dereferenced, so it must
// be a valid handle.
long Choice(MenuRef menu, int item) { return long(UInt32(UInt16((*menu)->menuID)) << 16 | UInt16(item)); }

// Moves a rectangle onto the screen, keeping its width; only the height may be cut, when it
// exceeds the screen's. Callers detect the cut by comparing the result with the layout height.
// With a screen 800 wide, a menu from 700 to 900 moves to 600 to 800.
Rect Constrain(Rect r, const Rect& screen)
{
    short w = short(r.right - r.left), h = short(r.bottom - r.top);
    if (r.right > screen.right)
        OffsetRect(&r, short(screen.right - r.right), 0);
    // Tested after the right edge, so a menu wider than the screen keeps its left side visible.
    if (r.left < screen.left)
        OffsetRect(&r, short(screen.left - r.left), 0);
    if (h > screen.bottom - screen.top) {
        r.top = screen.top;
        r.bottom = screen.bottom;
    } else if (r.bottom > screen.bottom) {
        OffsetRect(&r, 0, short(screen.bottom - r.bottom));
    } else if (r.top < screen.top) {
        OffsetRect(&r, 0, short(screen.top - r.top));
    }
    r.right = short(r.left + w);
    return r;
}

// Where a menu opens: its top-left at `at` unless the screen says otherwise.
Rect PlaceAt(const Layout& l, Point at)
{
    Rect r { at.v, at.h, short(at.v + l.height), short(at.h + l.width) };
    return Constrain(r, ScreenAround(at));
}

// Hangs the menu from the bottom-left corner of its title in this particular strip.
Rect PulldownBounds(const Rect& strip, MenuRef menu, const Layout& l)
{
    Rect title = TitleRectIn(strip, GetMenuID(menu));
    return PlaceAt(l, Point { title.bottom, title.left });
}

// Shifts the menu up by the item's offset so that the item, not the menu, lands at `top`. An item
// number out of range uses the position just inside the frame and padding instead.
Rect PopUpBounds(const Layout& l, short top, short left, short popUpItem, int* scroll)
{
    short itemTop = 0;
    if (popUpItem >= 1 && size_t(popUpItem) <= l.items.size())
        itemTop = short(ItemRectLocal(l, popUpItem, 0).top);
    else
        itemTop = kFrame + kPadding;
    Rect wanted { short(top - itemTop), left, short(top - itemTop + l.height), short(left + l.width) };
    Rect screen = ScreenAround(Point { top, left });
    Rect c = Constrain(wanted, screen);
    *scroll = 0;
    // For example, with a 1000-pixel layout on a screen from 0 to 800, `top` 100 and an item
    // offset of 160, the wanted top is -60. The menu is cut to 0 to 800 and scrolled by 60, which
    // puts the item back at 100. The limit here is 1000 - 800 = 200.
    if (c.bottom - c.top < l.height) {
        // Cut to the screen: scroll so that the item stays at `top` where it can.
        *scroll = std::clamp(c.top - wanted.top, 0, l.height - (c.bottom - c.top));
    }
    return c;
}

// Needs `bounds` set. The buffer is allocated first because the port and the window are handed its
// address. The window is not shown yet; Redraw does that once there is something drawn. If no
// window can be made, the port and pixels still exist, so drawing and OpenMenus keep working.
void Present(OpenMenu& m)
{
    auto& b = qb::backend::Current();
    short w = m.Width(), h = m.Height();
    m.pixels.assign(size_t(w) * size_t(std::max<short>(h, 1)), 0xFFFFFFFFu);
    m.port = std::make_unique<GrafPort>();
    qb::qd::OpenPortOverBuffer(m.port.get(), m.pixels.data(), w * 4, w, h);
    qb::qd::SetPortGlobalOffset(m.port.get(), Point { m.bounds.top, m.bounds.left });
    qb::backend::WindowSpec spec;
    spec.role = qb::backend::WindowRole::Plain;
    spec.owner = &m;
    spec.client = m.bounds;
    spec.resizable = false;
    spec.closable = false;
    m.native = b.CreateWindow(spec);
    if (!m.native)
        return;
    b.SetBuffer(m.native, qb::backend::PixelBuffer { m.pixels.data(), w, h, w * 4 });
}

// Draws only when something has changed. The buffer is filled before the window is made visible,
// so a new menu does not appear blank.
void Redraw(OpenMenu& m)
{
    if (!m.dirty || !m.port)
        return;
    m.dirty = false;
    DrawMenu(m.port.get(), m.menu, m.layout, Rect { 0, 0, m.Height(), m.Width() }, m.hilited, m.scroll);
    if (m.native) {
        auto& b = qb::backend::Current();
        b.Damage(m.native, Rect { 0, 0, m.Height(), m.Width() });
        b.SetVisible(m.native, true);
        b.Flush(m.native);
    }
}

// The window goes before the port, and the pixels last with the object, since the window refers to
// the buffer. A second call does nothing.
void Close(OpenMenu& m)
{
    if (m.native)
        qb::backend::Current().DestroyWindow(m.native);
    m.native = nullptr;
    if (m.port)
        CloseCPort(m.port.get());
    m.port.reset();
}

// Keeps the first `level` menus and closes the rest, deepest first; 0 closes them all. References
// to closed entries dangle afterwards.
void CloseFrom(Tracker& t, size_t level)
{
    while (t.open.size() > level) {
        Close(*t.open.back());
        t.open.pop_back();
    }
}

// The returned reference holds until CloseFrom removes the entry; opening further menus does not
// disturb it.
OpenMenu& Open(Tracker& t, MenuRef menu, const Rect& bounds, int scroll, const Layout& layout)
{
    auto m = std::make_unique<OpenMenu>();
    m->menu = menu;
    m->layout = layout;
    m->bounds = bounds;
    m->scroll = scroll;
    Present(*m);
    t.open.push_back(std::move(m));
    return *t.open.back();
}

// Replaces the whole chain. A null menu closes everything and clears the title highlight. The
// title is recorded even when the menu cannot open, so Hover does not try again on every turn.
void OpenPulldown(Tracker& t, MenuRef menu)
{
    CloseFrom(t, 0);
    t.title = menu;
    HiliteMenu(menu ? GetMenuID(menu) : 0);
    if (!menu || !StateOf(menu))
        return;
    Layout l = LayoutMenu(menu, t.modifiers);
    Open(t, menu, PulldownBounds(t.strip, menu, l), 0, l);
}

// Opens the submenu of `item` with its first row level with that item, to the right of the parent
// if there is room. Does nothing for an item that cannot be chosen, at the depth limit, or when
// the submenu has no state.
void OpenSubmenu(Tracker& t, size_t level, int item)
{
    OpenMenu& parent = *t.open[level];
    Item* it = ItemOf(parent.menu, item);
    if (!it || t.open.size() >= kMaxDepth || !CanChoose(parent.menu, item))
        return;
    MenuRef sub = GetMenuHandle(SubmenuOf(*it));
    if (!StateOf(sub))
        return;
    for (auto& o : t.open)
        if (o->menu == sub)
            return; // a loop of submenus
    Layout l = LayoutMenu(sub, t.modifiers);
    Rect itemRect = ItemRectLocal(parent.layout, item, parent.scroll);
    // Taking off the frame and padding lines up the first row, rather than the window's edge, with
    // the parent item.
    Point at { short(parent.bounds.top + itemRect.top - kFrame - kPadding),
        short(parent.bounds.right - kSubmenuOverlap) };
    Rect screen = ScreenAround(at);
    Rect r { at.v, at.h, short(at.v + l.height), short(at.h + l.width) };
    // With a parent from 700 to 790, a submenu 100 wide and a screen ending at 800, the right side
    // would be 788 to 888, so the submenu goes to 602 to 702.
    if (r.right > screen.right) // no room on the right: open to the left
        OffsetRect(&r, short(parent.bounds.left + kSubmenuOverlap - l.width - r.left), 0);
    r = Constrain(r, screen);
    Open(t, sub, r, 0, l);
}

// Null also for the blank parts of the strip. The layout's own rectangles are ignored because
// titles must be placed relative to the strip being tracked.
MenuRef TitleAt(const Rect& strip, Point global)
{
    if (!PtInRect(global, &strip))
        return nullptr;
    for (auto& [menu, r] : TitleLayout()) {
        (void)r;
        Rect g = TitleRectIn(strip, GetMenuID(menu));
        if (PtInRect(global, &g))
            return menu;
    }
    return nullptr;
}

// The deepest open menu under the point, or -1.
int LevelAt(const Tracker& t, Point p)
{
    // Searched from the deepest because submenus overlap their parents.
    for (int i = int(t.open.size()) - 1; i >= 0; --i)
        if (PtInRect(p, &t.open[size_t(i)]->bounds))
            return i;
    return -1;
}

// Brings the open menus in line with the pointer. Over a menu it scrolls, then moves the
// highlight, then opens a submenu; over the strip it switches titles. Run calls it every turn,
// even when the pointer rests, which is what keeps scrolling going.
void Hover(Tracker& t, Point p)
{
    int level = LevelAt(t, p);
    if (level >= 0) {
        OpenMenu& m = *t.open[size_t(level)];
        Point local { short(p.v - m.bounds.top), short(p.h - m.bounds.left) };
        int overflow = m.layout.height - m.Height();
        if (overflow > 0) {
            int before = m.scroll;
            if (local.v < kScrollZone)
                m.scroll = std::max(0, m.scroll - kScrollStep);
            else if (local.v >= m.Height() - kScrollZone)
                m.scroll = std::min(overflow, m.scroll + kScrollStep);
            if (m.scroll != before) {
                m.dirty = true;
                // Submenus were placed beside the item's old position, so scrolling closes them.
                CloseFrom(t, size_t(level) + 1);
            }
        }
        // Looked up after scrolling, since the item under a resting pointer may have changed.
        int item = ItemAt(m.layout, local, m.scroll);
        bool submenuOpen = t.open.size() > size_t(level) + 1;
        if (item != m.hilited) {
            m.hilited = item;
            m.dirty = true;
            // Moving to another item drops the submenus of the old one; returning to the item that
            // leads to the open submenu leaves it open.
            CloseFrom(t, size_t(level) + 1);
            submenuOpen = false;
        }
        if (item && !submenuOpen) {
            Item* it = ItemOf(m.menu, item);
            if (it && SubmenuOf(*it))
                OpenSubmenu(t, size_t(level), item);
        }
        return;
    }
    if (t.bar) {
        if (PtInRect(p, &t.strip)) {
            MenuRef title = TitleAt(t.strip, p);
            // Resting on the same title changes nothing; a blank part of the strip gives null and
            // closes the pulled-down menu.
            if (title != t.title)
                OpenPulldown(t, title);
            return;
        }
    }
    // Outside every menu: the deepest one shows no choice, unless its item leads to an open submenu.
    if (!t.open.empty()) {
        OpenMenu& deepest = *t.open.back();
        if (deepest.hilited) {
            deepest.hilited = 0;
            deepest.dirty = true;
        }
    }
}

// The choice at a release: the enabled item under the pointer (a submenu's parent only when it
// is choosable).
long ChoiceAt(Tracker& t, Point p)
{
    int level = LevelAt(t, p);
    if (level < 0)
        return 0;
    OpenMenu& m = *t.open[size_t(level)];
    int item = ItemAt(m.layout, Point { short(p.v - m.bounds.top), short(p.h - m.bounds.left) }, m.scroll);
    if (!item || !CanChoose(m.menu, item))
        return 0;
    Item* it = ItemOf(m.menu, item);
    if (SubmenuOf(*it) && !(it->attributes & kMenuItemAttrSubmenuParentChoosable))
        return 0;
    return Choice(m.menu, item);
}

// Decides whether a new press continues the tracking or closes the menus. Blank parts of the strip
// count as outside.
bool OverSomething(Tracker& t, Point p)
{
    if (LevelAt(t, p) >= 0)
        return true;
    if (t.bar)
        return TitleAt(t.strip, p) != nullptr;
    return false;
}

// Created on first use and kept. The mouse tracking call reports points local to a port, and Run
// converts them back through this same one.
GrafPtr TrackingPort()
{
    static GrafPtr port = CreateNewPort();
    return port;
}

// LocalToGlobal works on the current port, so the port is switched for the call and then restored.
Point LocalToGlobalOf(GrafPtr port, Point p)
{
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPort(port);
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// The tracking loop. A pop-up must already be open; for a bar, the first Hover pulls down the menu
// under `start`. Each turn draws, lets the observer look, waits briefly for the mouse, then
// applies Hover and any press or release. Every way out breaks to the cleanup at the end, with
// choice 0 unless a release or EndTracking gave one.
long Run(Tracker& t, Point start)
{
    Tracker* outer = gTracker;
    gTracker = &t;
    t.modifiers = UInt16(GetCurrentKeyModifiers() & kModifierBits);
    Hover(t, start);
    UInt32 openedAt = TickCount();
    bool moved = false;
    bool sticky = false;
    bool mayStick = true;
    long choice = 0;
    qb::backend::NativeWindow* grabbed = nullptr;
    for (;;) {
        for (auto& m : t.open)
            Redraw(*m);
        // The outermost menu holds the pointer (once it is on screen), so that clicks anywhere
        // come to us while a menu is open.
        if (!t.open.empty() && t.open[0]->native && t.open[0]->native != grabbed) {
            grabbed = t.open[0]->native;
            qb::backend::Current().GrabPointer(grabbed);
        }
        // Called after drawing and before `ended` is tested, so an EndTracking from the observer
        // takes effect in the same turn.
        if (gObserver)
            gObserver(gObserverData);
        if (t.ended) {
            choice = t.endChoice;
            break;
        }
        Point local {};
        UInt32 mods = 0;
        MouseTrackingResult result = kMouseTrackingTimedOut;
        // The timeout of 1/60 second keeps the loop turning without mouse events, for scrolling
        // and modifier changes.
        if (TrackMouseLocationWithOptions(TrackingPort(), 0, 1.0 / 60, &local, &mods, &result) != noErr)
            break;
        Point p = LocalToGlobalOf(TrackingPort(), local);
        if (result == kMouseTrackingUserCancelled)
            break;
        mods &= kModifierBits;
        // Held modifiers can change what a menu shows, so the open menus are laid out again.
        // Presses and releases are left out so that a choice is made from the layout that was on
        // screen.
        if (UInt16(mods) != t.modifiers && result != kMouseTrackingMouseUp
            && result != kMouseTrackingMouseDown) {
            t.modifiers = UInt16(mods);
            for (auto& m : t.open) {
                m->layout = LayoutMenu(m->menu, t.modifiers);
                m->dirty = true;
            }
        }
        // Stays true once set. The limit is on the sum of both distances: 2 across and 1 down
        // already counts as movement.
        moved = moved || std::abs(p.h - start.h) + std::abs(p.v - start.v) > 2;
        Hover(t, p);
        if (result == kMouseTrackingMouseUp) {
            if (!sticky && mayStick) {
                bool quick = TickCount() - openedAt <= GetDblTime();
                bool onTitle = t.bar && TitleAt(t.strip, p) && LevelAt(t, p) < 0;
                // On a bar, a release on a title sticks if the pointer has not moved or the click
                // was quick; a pop-up needs both.
                if ((onTitle && (!moved || quick)) || (!t.bar && !moved && quick)) {
                    sticky = true; // a click: the menu stays open
                    continue;
                }
            }
            choice = ChoiceAt(t, p);
            break;
        }
        if (result == kMouseTrackingMouseDown) {
            if (!OverSomething(t, p))
                break; // a click outside closes
            // Pressed again: the release chooses (on a title, it closes the menu).
            sticky = false;
            // Without this, a second click on the title would stick again instead of closing the
            // menu.
            mayStick = false;
            continue;
        }
        if (result == kMouseTrackingTimedOut && qb::backend::IsHeadless()
            && qb::headless::PendingInput() == 0)
            break; // nothing more can ever arrive
    }
    // The pointer is released before the window that holds it is destroyed.
    qb::backend::Current().UngrabPointer();
    CloseFrom(t, 0);
    gTracker = outer;
    return choice;
}

} // namespace

bool Tracking() { return gTracker != nullptr; }

// Lays the changed menu out again, with the modifiers now held, wherever it is open. The window
// keeps its size, and a highlight past the last item is dropped. The new look appears at the next
// Redraw.
void NoteOpenMenuChanged(MenuRef menu)
{
    if (!gTracker)
        return;
    for (auto& m : gTracker->open)
        if (m->menu == menu) {
            m->layout = LayoutMenu(menu, gTracker->modifiers);
            if (m->hilited > int(m->layout.items.size()))
                m->hilited = 0;
            m->dirty = true;
        }
}

// The screen containing the point, else the main screen, else a fixed area 1280 wide and 1024
// high.
Rect ScreenAround(Point global)
{
    GDHandle best = GetMainDevice();
    for (GDHandle d = GetDeviceList(); d; d = GetNextDevice(d))
        if (PtInRect(global, &(*d)->gdRect)) {
            best = d;
            break;
        }
    Rect r = best ? (*best)->gdRect : Rect { 0, 0, 1024, 1280 };
    return r;
}

Rect TitleRect(WindowRef window, MenuID menuID)
{
    return TitleRectIn(window ? StripRectGlobal(window) : ApplicationBarRect(), menuID);
}

// Uses the same placement as a real pull-down, with no modifiers held and no scrolling. Empty when
// the menu is not in the bar.
Rect PulledDownItemRect(WindowRef window, MenuID menuID, MenuItemIndex item)
{
    MenuRef menu = GetMenuHandle(menuID);
    if (!StateOf(menu) || !IsMenuInBar(menu))
        return Rect {};
    Layout l = LayoutMenu(menu, 0);
    Rect b = PulldownBounds(window ? StripRectGlobal(window) : ApplicationBarRect(), menu, l);
    Rect r = ItemRectLocal(l, item, 0);
    OffsetRect(&r, b.left, b.top);
    return r;
}

// Repeats the placement of PopUpMenuSelect, including the initial scroll, for no modifiers held.
Rect PopUpItemRect(MenuRef menu, short top, short left, short popUpItem, MenuItemIndex item)
{
    if (!StateOf(menu))
        return Rect {};
    Layout l = LayoutMenu(menu, 0);
    int scroll = 0;
    Rect b = PopUpBounds(l, top, left, popUpItem, &scroll);
    Rect r = ItemRectLocal(l, item, scroll);
    OffsetRect(&r, b.left, b.top);
    return r;
}

// Redraws first so that the pixels are current. The views borrow each menu's buffer and must not
// be used once that menu closes.
std::vector<OpenMenuView> OpenMenus()
{
    std::vector<OpenMenuView> out;
    if (!gTracker)
        return out;
    for (auto& m : gTracker->open) {
        Redraw(*m);
        OpenMenuView v;
        v.menu = m->menu;
        v.bounds = m->bounds;
        v.hilitedItem = MenuItemIndex(m->hilited);
        v.pixels = qb::backend::PixelBuffer { m->pixels.data(), m->Width(), m->Height(), m->Width() * 4 };
        out.push_back(v);
    }
    return out;
}

void SetTrackingObserver(TrackingObserver observer, void* data)
{
    gObserver = observer;
    gObserverData = data;
}

// Only records the request for the innermost tracking; Run acts on it at its next check. Ignored
// when nothing is being tracked.
void EndTracking(long choice)
{
    if (!gTracker)
        return;
    gTracker->ended = true;
    gTracker->endChoice = choice;
}

// Good for one call, whichever of the two selectors comes first. A choice of 0 withdraws a pending
// one.
void ScriptNextChoice(long choice)
{
    gScripted = choice;
    gHasScripted = choice != 0;
}

} // namespace qb::menus

using namespace qb::menus;

long MenuSelect(Point startPt)
{
    Init();
    Bar& b = TheBar();
    if (gHasScripted) {
        gHasScripted = false;
        b.lastChoice = gScripted;
        // The high half of the choice is the menu ID: 8454147 >> 16 is 129.
        HiliteMenu(MenuID(b.lastChoice >> 16));
        return b.lastChoice;
    }
    Tracker t;
    t.bar = true;
    if (!BarAt(startPt, &t.strip)) {
        // Not over a bar (a synthetic press): the frontmost window's strip, else the
        // application's bar.
        for (WindowRef w : qb::windows::AllWindows())
            if (IsWindowVisible(w) && qb::windows::StripHeight(w) > 0) {
                t.strip = StripRectGlobal(w);
                break;
            }
        if (EmptyRect(&t.strip))
            t.strip = ApplicationBarRect();
    }
    long choice = EmptyRect(&t.strip) ? 0 : Run(t, startPt);
    // The chosen menu's title stays highlighted until the caller is done (HiliteMenu(0)).
    MenuID top = 0;
    if (choice) {
        MenuRef chosen = GetMenuHandle(MenuID(choice >> 16));
        // A choice from a submenu has no title of its own in the bar, so the title that was pulled
        // down is highlighted instead.
        top = IsMenuInBar(chosen) ? GetMenuID(chosen) : t.title ? GetMenuID(t.title) : 0;
    }
    HiliteMenu(top);
    b.lastChoice = choice;
    return choice;
}

// Opens the menu before tracking starts, with `bar` left false so that Hover ignores menu titles.
// An invalid menu returns 0 and leaves the last choice as it was.
long PopUpMenuSelect(MenuRef menu, short top, short left, short popUpItem)
{
    Init();
    Bar& b = TheBar();
    if (gHasScripted) {
        gHasScripted = false;
        b.lastChoice = gScripted;
        return b.lastChoice;
    }
    if (!StateOf(menu))
        return 0;
    Tracker t;
    Layout l = LayoutMenu(menu, UInt16(GetCurrentKeyModifiers() & kModifierBits));
    int scroll = 0;
    Rect bounds = PopUpBounds(l, top, left, popUpItem, &scroll);
    Open(t, menu, bounds, scroll, l);
    // Movement is measured from the real pointer position, not from (top, left), so a quick click
    // is recognised wherever the menu was placed.
    Point start {};
    GetGlobalMouse(&start);
    long choice = Run(t, start);
    b.lastChoice = choice;
    return choice;
}
