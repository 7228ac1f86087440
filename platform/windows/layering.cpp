// Window order, visibility, activation and sheets.
#include "platform/windows/window_state.h"

#include <algorithm>

namespace qb::windows {
namespace {

// Keeps the windows in one list from front to back, floating windows ahead of all others, and
// works out from it which window is active. Calls that show, hide or reorder windows change the
// flags or the list first and then call OrderChanged, which picks the active window, posts the
// activate events and has PushOrder pass focus and stacking to the backend. A shown sheet is kept
// directly in front of its parent. The list does not own its windows; RemoveFromList has to take
// one out before it goes away.
std::vector<WindowRef> gList;
WindowRef gActive = nullptr;
// An explicit choice of focus; null means that focus follows the active window.
WindowRef gUserFocus = nullptr;

// Gives the list's size for a window that is not in it, which InsertAt takes as the back.
size_t IndexOf(WindowRef w)
{
    auto it = std::find(gList.begin(), gList.end(), w);
    return size_t(it - gList.begin());
}

// Index of the first regular window (= number of floaters).
size_t RegularStart()
{
    // Counts only up to the first regular window, so it depends on floating windows staying
    // together at the front. The insertions here keep to that.
    size_t i = 0;
    while (i < gList.size() && S(gList[i]).floating)
        ++i;
    return i;
}

void Remove(WindowRef w) { gList.erase(std::remove(gList.begin(), gList.end(), w), gList.end()); }

void InsertAt(WindowRef w, size_t index)
{
    gList.insert(gList.begin() + long(std::min(index, gList.size())), w);
}

// Puts a regular window at the front of the regular layer; a non-modal one stays behind the
// visible modal windows in front.
void RegularToFront(WindowRef w)
{
    Remove(w);
    // Counted after the removal, since taking the window out shifts those behind it.
    size_t at = RegularStart();
    if (!IsModal(w)) {
        // With a visible modal A, a hidden B, a visible modal C and a document D, the window goes
        // in after C. Hidden windows neither stop the search nor move the place.
        for (size_t i = at; i < gList.size(); ++i) {
            WindowRef o = gList[i];
            if (!o->visible)
                continue;
            if (!IsModal(o))
                break;
            at = i + 1;
        }
    }
    InsertAt(w, at);
}

// Keeps a shown sheet right in front of its parent.
void SheetBeforeParent(WindowRef parent)
{
    WindowRef sheet = S(parent).shownSheet;
    if (!sheet || !Valid(sheet))
        return;
    Remove(sheet);
    // The parent's index is looked up after the sheet is out, as its removal may have moved the
    // parent forward by one.
    InsertAt(sheet, IndexOf(parent));
}

} // namespace

std::vector<WindowRef>& List() { return gList; }
WindowRef ActiveWindow() { return gActive; }

bool IsModal(WindowRef w)
{
    auto& s = S(w);
    if (s.floating || s.isSheet)
        return false;
    // A modality set explicitly overrides the class, so an alert set to none is no longer modal.
    if (s.modalitySet)
        return s.modality == kWindowModalityAppModal || s.modality == kWindowModalitySystemModal;
    switch (w->windowClass) {
    case kAlertWindowClass:
    case kMovableAlertWindowClass:
    case kModalWindowClass:
    case kMovableModalWindowClass:
        return true;
    default:
        return false;
    }
}

// suspendHidden takes a window off the screen while its visible flag stays true.
bool ShownOnScreen(WindowRef w) { return w->visible && !S(w).suspendHidden; }

void OrderChanged()
{
    WindowRef want = nullptr;
    // Finds the frontmost regular window that may be active. Floating windows and those marked as
    // not activating are passed over, so the active window need not be the front one.
    for (WindowRef w : gList)
        if (!S(w).floating && w->visible && !(w->attributes & kWindowNoActivatesAttribute)) {
            want = w;
            break;
        }
    if (want != gActive) {
        // While the application is suspended the change is recorded without activate events;
        // the application sorts out activation itself when it resumes.
        bool notify = events::ApplicationIsActive();
        // The old window is deactivated before the new one is activated, and the events are posted
        // in that order.
        if (gActive) {
            gActive->hilited = false;
            if (notify)
                events::PostActivate(gActive, false);
        }
        gActive = want;
        if (want) {
            want->hilited = true;
            if (notify)
                events::PostActivate(want, true);
        }
    }
    // Floating windows are highlighted whenever visible, independent of which window is active.
    for (WindowRef w : gList)
        if (S(w).floating)
            w->hilited = w->visible;
    PushOrder(false);
}

void PushOrder(bool force)
{
    // What the backend was last told. Comparing with it avoids repeated focus and restack calls
    // when nothing changed; `force` sends them anyway.
    static std::vector<backend::NativeWindow*> pushed;
    static backend::NativeWindow* focused = nullptr;
    std::vector<backend::NativeWindow*> order;
    for (WindowRef w : gList)
        if (ShownOnScreen(w))
            order.push_back(S(w).native);
    auto& b = backend::Current();
    backend::NativeWindow* want = gActive ? S(gActive).native : nullptr;
    const bool focus = want && (force || want != focused || order != pushed);
    // Focus first: with no window manager, focusing a window raises it over every other, so the
    // order (floating windows in front) is laid down after it.
    if (focus)
        b.Focus(want, TickCount());
    // Restacks after each focus call even if the order is the same, because focusing may have
    // disturbed it.
    if (focus || force || order != pushed)
        b.Restack(order.data(), order.size());
    pushed = order;
    focused = want;
}

// Called by creation: places a new window by `behind`.
void InsertNew(WindowRef w, WindowPtr behind)
{
    // The range of places in the window's own layer: up to the first regular window for a floating
    // one, from there to the end for a regular one.
    size_t start = S(w).floating ? 0 : RegularStart();
    size_t end = S(w).floating ? RegularStart() : gList.size();
    size_t at;
    // Tested before Valid because this value is a marker, not a window. Null or an invalid window
    // means the back of the layer; otherwise the place right after `behind`, held within the
    // layer. With two floaters, a regular window behind the first would get 1 and is moved to 2.
    if (behind == kFirstWindowOfClass)
        at = start;
    else if (!behind || !Valid(behind))
        at = end;
    else
        at = std::clamp(IndexOf(behind) + 1, start, end);
    InsertAt(w, at);
}

void RemoveFromList(WindowRef w)
{
    // Clears the sheet links in both directions, so neither a parent nor a sheet is left pointing
    // at the removed window.
    for (WindowRef o : gList)
        if (S(o).shownSheet == w)
            S(o).shownSheet = nullptr;
    if (S(w).shownSheet && Valid(S(w).shownSheet))
        S(S(w).shownSheet).sheetParent = nullptr;
    Remove(w);
    if (gUserFocus == w)
        gUserFocus = nullptr;
    if (gActive == w) {
        gActive = nullptr; // no deactivate event for a window that is gone
        OrderChanged();
    }
}

WindowRef UserFocus()
{
    // If the chosen window is hidden or gone, the active one takes its place. The choice itself is
    // kept, so it counts again once the window is shown.
    return gUserFocus && Valid(gUserFocus) && gUserFocus->visible ? gUserFocus : gActive;
}

} // namespace qb::windows

using namespace qb::windows;

void ShowWindow(WindowPtr w)
{
    if (!Valid(w) || w->visible)
        return;
    w->visible = true;
    // While hidden by suspension, the window is only marked visible and the backend is not told to
    // show it.
    if (!S(w).suspendHidden)
        qb::backend::Current().SetVisible(S(w).native, true);
    // Everything the window shows now needs drawing.
    UnionRgn(w->updateRgn, w->contRgn, w->updateRgn);
    OrderChanged();
}

void HideWindow(WindowPtr w)
{
    if (!Valid(w) || !w->visible)
        return;
    w->visible = false;
    qb::backend::Current().SetVisible(S(w).native, false);
    // Frees the parent's place for another sheet. sheetParent stays set, so the sheet still knows
    // its parent.
    if (S(w).isSheet && S(w).sheetParent && Valid(S(w).sheetParent) && S(S(w).sheetParent).shownSheet == w)
        S(S(w).sheetParent).shownSheet = nullptr;
    OrderChanged();
}

void ShowHide(WindowPtr w, Boolean show)
{
    if (show)
        ShowWindow(w);
    else
        HideWindow(w);
}

Boolean IsWindowVisible(WindowRef w) { return Valid(w) && w->visible; }

void SelectWindow(WindowPtr w)
{
    if (!Valid(w))
        return;
    auto& s = S(w);
    // A floating window goes to the very front of the list. Selecting a shown sheet moves its
    // parent and then puts the sheet before it, so the pair stays together.
    if (s.floating) {
        auto& list = List();
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        list.insert(list.begin(), w);
    } else if (s.isSheet && s.sheetParent && Valid(s.sheetParent) && S(s.sheetParent).shownSheet == w) {
        RegularToFront(s.sheetParent);
        SheetBeforeParent(s.sheetParent);
    } else {
        RegularToFront(w);
        SheetBeforeParent(w);
    }
    OrderChanged();
}

void BringToFront(WindowPtr w) { SelectWindow(w); }

void SendBehind(WindowPtr w, WindowPtr behind)
{
    if (!Valid(w) || w == behind)
        return;
    auto& list = List();
    bool floating = S(w).floating;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    // Worked out after the removal. With A, B, C, sending A behind B leaves B, C, puts A at index
    // 1 and gives B, A, C. Without a valid `behind`, the window goes to the back of its layer.
    size_t start = floating ? 0 : RegularStart();
    size_t end = floating ? RegularStart() : list.size();
    size_t at = end;
    if (behind && Valid(behind))
        at = std::clamp(IndexOf(behind) + 1, start, end);
    InsertAt(w, at);
    SheetBeforeParent(w);
    OrderChanged();
}

void HiliteWindow(WindowPtr w, Boolean fHilite)
{
    // Sets only the flag: no event is posted and the active window stays the same.
    if (Valid(w))
        w->hilited = fHilite;
}

Boolean IsWindowHilited(WindowRef w) { return Valid(w) && w->hilited; }
Boolean IsWindowActive(WindowRef w) { return Valid(w) && w->visible && w->hilited; }

WindowPtr FrontWindow()
{
    EnsureInit();
    // Floating windows count here, and those hidden by suspension do not; FrontNonFloatingWindow
    // goes by the visible flag alone.
    for (WindowRef w : List())
        if (ShownOnScreen(w))
            return w;
    return nullptr;
}

WindowPtr FrontNonFloatingWindow()
{
    EnsureInit();
    for (WindowRef w : List())
        if (!S(w).floating && w->visible)
            return w;
    return nullptr;
}

WindowPtr ActiveNonFloatingWindow() { return ActiveWindow(); }

static bool ClassMatches(WindowRef w, WindowClass c) { return c == kAllWindowClasses || w->windowClass == c; }

WindowRef GetFrontWindowOfClass(WindowClass c, Boolean mustBeVisible)
{
    EnsureInit();
    for (WindowRef w : List())
        if (ClassMatches(w, c) && (!mustBeVisible || w->visible))
            return w;
    return nullptr;
}

WindowRef GetNextWindowOfClass(WindowRef after, WindowClass c, Boolean mustBeVisible)
{
    auto& list = List();
    // A window that is not in the list, null included, ends the walk with null.
    auto it = std::find(list.begin(), list.end(), after);
    if (it == list.end())
        return nullptr;
    for (++it; it != list.end(); ++it)
        if (ClassMatches(*it, c) && (!mustBeVisible || (*it)->visible))
            return *it;
    return nullptr;
}

WindowRef GetWindowList()
{
    EnsureInit();
    return List().empty() ? nullptr : List().front();
}

// Includes hidden windows, so starting at GetWindowList this walks the whole list.
WindowRef GetNextWindow(WindowRef w) { return GetNextWindowOfClass(w, kAllWindowClasses, false); }

OSStatus SetUserFocusWindow(WindowRef w)
{
    // Null is accepted and returns focus to the active window.
    if (w && !Valid(w))
        return errInvalidWindowRef;
    gUserFocus = w;
    return noErr;
}

WindowRef GetUserFocusWindow() { return UserFocus(); }

OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parent)
{
    if (!Valid(sheet) || !Valid(parent) || sheet == parent)
        return errInvalidWindowRef;
    auto& s = S(sheet);
    // Showing the same sheet again is allowed and places it anew.
    if (S(parent).shownSheet && S(parent).shownSheet != sheet)
        return paramErr; // one sheet at a time
    s.isSheet = true;
    s.sheetParent = parent;
    S(parent).shownSheet = sheet;
    qb::backend::Current().SetTransientFor(s.native, S(parent).native);
    // Centred on the parent, right under its strip.
    const Rect& pc = S(parent).content;
    const Rect& sc = s.content;
    short width = short(sc.right - sc.left), height = short(sc.bottom - sc.top);
    // A parent from 100 to 500 and a sheet 200 wide give 100 + (400 - 200) / 2 = 200. A sheet
    // wider than its parent sticks out equally on both sides.
    short left = short(pc.left + ((pc.right - pc.left) - width) / 2);
    Rect placed { pc.top, left, short(pc.top + height), short(left + width) };
    ApplyContentBounds(sheet, placed, 0, true, false);
    auto& list = List();
    list.erase(std::remove(list.begin(), list.end(), sheet), list.end());
    InsertAt(sheet, IndexOf(parent));
    // A sheet already on show keeps its update region; only one that now appears needs drawing in
    // full.
    if (!sheet->visible) {
        sheet->visible = true;
        qb::backend::Current().SetVisible(s.native, true);
        UnionRgn(sheet->updateRgn, sheet->contRgn, sheet->updateRgn);
    }
    OrderChanged();
    return noErr;
}

OSStatus HideSheetWindow(WindowRef sheet)
{
    if (!Valid(sheet) || !S(sheet).isSheet)
        return errInvalidWindowRef;
    // HideWindow also clears the parent's shownSheet. The window remains marked as a sheet, so
    // GetSheetWindowParent still gives its parent afterwards.
    HideWindow(sheet);
    return noErr;
}

OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParent)
{
    if (!Valid(sheet) || !outParent)
        return errInvalidWindowRef;
    *outParent = S(sheet).isSheet ? S(sheet).sheetParent : nullptr;
    return noErr;
}

OSStatus SetWindowModality(WindowRef w, WindowModality modality, WindowRef)
{
    if (!Valid(w))
        return errInvalidWindowRef;
    S(w).modality = modality;
    // Makes IsModal go by the stored value, even none, instead of the class. The window keeps its
    // place in the list; modality matters when a window is next brought to the front.
    S(w).modalitySet = true;
    OrderChanged();
    return noErr;
}

OSStatus GetWindowModality(WindowRef w, WindowModality* outModality, WindowRef* outUnavailable)
{
    if (!Valid(w))
        return errInvalidWindowRef;
    // Goes by IsModal, so system modality is reported as application modality, and class-based
    // modality shows up even if none was set.
    if (outModality)
        *outModality = IsModal(w) ? kWindowModalityAppModal
            : S(w).isSheet        ? kWindowModalityWindowModal
                                  : kWindowModalityNone;
    if (outUnavailable)
        *outUnavailable = S(w).isSheet ? S(w).sheetParent : nullptr;
    return noErr;
}
