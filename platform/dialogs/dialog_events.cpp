// Dialog events: the modal loop, modeless dialog events, the standard filter and the headless
// answers.
#include "platform/dialogs/dialog_internal.h"

#include "platform/backend/backend.h"
#include "platform/backend/headless.h"
#include "platform/icons/cursors.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace qb::dialogs {

namespace {

// Turns events into dialog item hits. RunModal loops over WaitNextEvent, offers each event to the
// filter, then to HandleEvent, and returns once either reports a hit; DialogSelect sends a single
// event through the same HandleEvent for modeless dialogs. When headless and idle, RunModal takes
// its answer from the state here instead: queued answers first, then the responder, then the
// unexpected handler. Item numbers passed to callers start at 1, while indexes into the item list
// start at 0.
std::deque<DialogItemIndex> gAnswers;
Responder gResponder;
UnexpectedHandler gUnexpected;

bool IsControl(const Item& item) { return item.kind() >= ctrlItem && item.kind() <= ctrlItem + resCtrl; }

// An item that a key can press: shown, enabled and, for controls, active.
bool Pressable(DialogRef d, DialogItemIndex itemNo)
{
    Item* it = ItemAt(d, itemNo);
    if (!it || it->hidden || !it->enabled())
        return false;
    // A control item whose control was not made has no handle and cannot be pressed.
    return !IsControl(*it) || (it->handle && ButtonActive(it->handle));
}

void Flash(DialogRef d, DialogItemIndex itemNo)
{
    Item* it = ItemAt(d, itemNo);
    if (it && IsControl(*it) && it->handle)
        FlashButton(it->handle);
}

const char* KindName(ModalKind kind)
{
    switch (kind) {
    case ModalKind::Alert:
        return "alert";
    case ModalKind::StandardAlert:
        return "standard alert";
    default:
        return "dialog";
    }
}

// The answer for a headless wait: the queue, then the responder, then the unexpected handler.
DialogItemIndex HeadlessAnswer(DialogRef d, ModalKind kind)
{
    if (!gAnswers.empty()) {
        DialogItemIndex item = gAnswers.front();
        gAnswers.pop_front();
        return item;
    }
    // An answer of 0 from the responder means it declines, and the wait goes on to the unexpected
    // handler.
    if (gResponder)
        if (DialogItemIndex item = gResponder(d, kind))
            return item;
    std::string text = DialogText(d);
    if (gUnexpected)
        return gUnexpected(d, kind, text);
    std::fprintf(stderr, "Unexpected %s waits for an answer: \"%s\"\n", KindName(kind), text.c_str());
    std::abort();
}

// An event for the dialog, after the filter passed it on. True with the item when an enabled
// item was hit.
bool HandleEvent(DialogRef d, const EventRecord& ev, DialogItemIndex* itemHit, bool modal)
{
    switch (ev.what) {
    case updateEvt: {
        auto w = reinterpret_cast<WindowRef>(ev.message);
        BeginUpdate(w);
        if (IsDialog(w))
            DrawDialog(static_cast<DialogRef>(w));
        EndUpdate(w); // other windows behind a modal dialog wait for their owner's filter
        return false;
    }
    case activateEvt: {
        auto w = reinterpret_cast<WindowRef>(ev.message);
        if (w == d && d->textH) {
            if (ev.modifiers & activeFlag)
                TEActivate(d->textH);
            else
                TEDeactivate(d->textH);
        }
        return false;
    }
    case mouseDown: {
        WindowRef w = nullptr;
        WindowPartCode part = FindWindow(ev.where, &w);
        // A click outside a modal dialog only beeps; for a modeless one it is ignored without a
        // sound.
        if (w != d) {
            if (modal)
                qb::backend::Current().Beep();
            return false;
        }
        if (part == inDrag) {
            Rect limit { -32000, -32000, 32000, 32000 };
            DragWindow(d, ev.where, &limit);
            return false;
        }
        if (part != inContent)
            return false;
        GrafPtr old = nullptr;
        GetPort(&old);
        // GlobalToLocal, tracking and text clicks work in the current port, so it must be the
        // dialog's; the old port is put back after them.
        SetPort(GetWindowPort(d));
        Point local = ev.where;
        GlobalToLocal(&local);
        DialogItemIndexZeroBased idx = FindDialogItem(d, local);
        bool hit = false;
        if (idx >= 0) {
            Item& item = D(d).items[size_t(idx)];
            if (IsControl(item)) {
                hit = item.handle && TrackButton(item.handle, local);
            } else if (item.kind() == editText) {
                // The clicked field becomes the edit field first, so that TEClick then places the
                // caret in its text and not in the field left.
                if (d->editField != idx)
                    SetEditField(d, idx, 0, 0);
                if (d->textH)
                    TEClick(local, (ev.modifiers & shiftKey) != 0, d->textH);
                hit = true;
            } else {
                hit = true;
            }
            // A disabled item still tracks the mouse or takes the caret, but its hit is not
            // reported.
            hit = hit && item.enabled();
        }
        SetPort(old);
        if (hit)
            *itemHit = DialogItemIndex(idx + 1);
        return hit;
    }
    case keyDown:
    case autoKey: {
        if ((ev.modifiers & cmdKey) || !d->textH)
            return false;
        uint8_t ch = uint8_t(ev.message & charCodeMask);
        if (ch == '\t') {
            TabToNextField(d, (ev.modifiers & shiftKey) != 0);
            return false;
        }
        TEKey(ch, d->textH);
        // Typing counts as a hit on the edit field, so a caller sees each keystroke; a disabled
        // field takes the key without reporting it.
        DialogItemIndex field = DialogItemIndex(d->editField + 1);
        Item* it = ItemAt(d, field);
        if (it && it->enabled()) {
            *itemHit = field;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// The I-beam over edit items of a dialog that tracks the cursor, the arrow elsewhere.
void TrackCursor(DialogRef d)
{
    if (!D(d).tracksCursor)
        return;
    GrafPtr old = nullptr;
    GetPort(&old);
    // GetMouse answers in the current port's coordinates, and FindDialogItem needs the dialog's.
    SetPort(GetWindowPort(d));
    Point p;
    GetMouse(&p);
    SetPort(old);
    DialogItemIndexZeroBased idx = FindDialogItem(d, p);
    bool edit = idx >= 0 && D(d).items[size_t(idx)].kind() == editText;
    SetThemeCursor(edit ? kThemeIBeamCursor : kThemeArrowCursor);
}

} // namespace

DialogItemIndex RunModal(DialogRef d, ModalFilterUPP filter, ModalKind kind)
{
    if (!d || !d->qbDialog)
        return 0;
    if (!IsWindowVisible(d))
        ShowWindow(d);
    SelectWindow(d);
    int idle = 0;
    for (;;) {
        EventRecord ev;
        // A timeout still goes to the filter, as a null event, so a filter can do idle work.
        if (!WaitNextEvent(everyEvent, &ev, GetCaretTime(), nullptr))
            ev.what = nullEvent;
        DialogItemIndex item = 0;
        // A caller's filter replaces the standard one entirely: Return, Escape and Command-period
        // then press buttons only if that filter sees to it, for example through GetStdFilterProc.
        bool handled = filter ? filter(d, &ev, &item) : StdFilterProc(d, &ev, &item);
        if (handled)
            return item;
        if (ev.what != nullEvent) {
            idle = 0;
            if (HandleEvent(d, ev, &item, true))
                return item;
            continue;
        }
        if (d->textH)
            TEIdle(d->textH);
        TrackCursor(d);
        EventRecord peek;
        // The answer comes only on the second quiet pass since the last event, once pending input
        // and events are used up, so update events can draw the dialog first. Any event sets the
        // count back to 0.
        if (qb::backend::IsHeadless() && qb::headless::PendingInput() == 0 && !EventAvail(everyEvent, &peek)
            && ++idle >= 2) {
            item = HeadlessAnswer(d, kind);
            Flash(d, item);
            return item;
        }
    }
}

void SetResponder(Responder responder) { gResponder = std::move(responder); }

void QueueAnswers(std::initializer_list<DialogItemIndex> items)
{
    gAnswers.insert(gAnswers.end(), items.begin(), items.end());
}

size_t PendingAnswers() { return gAnswers.size(); }

void SetUnexpectedHandler(UnexpectedHandler handler) { gUnexpected = std::move(handler); }

} // namespace qb::dialogs

using namespace qb::dialogs;

void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit)
{
    // The front window may be a floating one that is no dialog; the front non-floating window is
    // then tried. With neither, the item is 0.
    DialogRef d = GetDialogFromWindow(FrontWindow());
    if (!d)
        d = GetDialogFromWindow(FrontNonFloatingWindow());
    DialogItemIndex item = RunModal(d, modalFilter, ModalKind::Dialog);
    if (itemHit)
        *itemHit = item;
}

Boolean IsDialogEvent(const EventRecord* theEvent)
{
    if (!theEvent)
        return false;
    switch (theEvent->what) {
    case updateEvt:
    case activateEvt:
        return IsDialog(reinterpret_cast<WindowRef>(theEvent->message));
    case mouseDown: {
        WindowRef w = nullptr;
        WindowPartCode part = FindWindow(theEvent->where, &w);
        // Only clicks in the content count here, though DialogSelect also handles a drag by the
        // title bar.
        return part == inContent && IsDialog(w);
    }
    default:
        // Keys, null events and the rest go by the front non-floating window, so they are a
        // dialog's when one is there.
        return IsDialog(FrontNonFloatingWindow());
    }
}

Boolean DialogSelect(const EventRecord* theEvent, DialogRef* theDialog, DialogItemIndex* itemHit)
{
    if (!theEvent)
        return false;
    WindowRef w = nullptr;
    switch (theEvent->what) {
    case updateEvt:
    case activateEvt:
        w = reinterpret_cast<WindowRef>(theEvent->message);
        break;
    case mouseDown:
        FindWindow(theEvent->where, &w);
        break;
    default:
        w = FrontNonFloatingWindow();
        break;
    }
    DialogRef d = GetDialogFromWindow(w);
    if (!d)
        return false;
    if (theDialog)
        *theDialog = d;
    // Null events only keep the caret blinking; `itemHit` is left as it was.
    if (theEvent->what == nullEvent) {
        if (d->textH)
            TEIdle(d->textH);
        return false;
    }
    DialogItemIndex item = 0;
    bool hit = HandleEvent(d, *theEvent, &item, false);
    if (itemHit)
        *itemHit = hit ? item : 0;
    return hit;
}

Boolean StdFilterProc(DialogRef theDialog, EventRecord* event, DialogItemIndex* itemHit)
{
    if (!theDialog || !theDialog->qbDialog || !event)
        return false;
    if (event->what != keyDown && event->what != autoKey)
        return false;
    uint8_t ch = uint8_t(event->message & charCodeMask);
    uint8_t code = uint8_t((event->message & keyCodeMask) >> 8);
    DialogItemIndex item = 0;
    // Return and Enter (character 3) press the default item. Escape is checked by key code as
    // well, since the Clear key sends character 27 too.
    if (ch == '\r' || ch == 3)
        item = theDialog->aDefItem;
    else if ((ch == 27 && code == kVK_Escape) || ((event->modifiers & cmdKey) && ch == '.'))
        item = D(theDialog).cancelItem;
    // A key whose button is missing, hidden, disabled or inactive is passed on, and HandleEvent
    // may then type it into the edit field.
    if (item <= 0 || !Pressable(theDialog, item))
        return false;
    Flash(theDialog, item);
    if (itemHit)
        *itemHit = item;
    return true;
}

OSErr GetStdFilterProc(ModalFilterUPP* theProc)
{
    if (!theProc)
        return paramErr;
    *theProc = StdFilterProc;
    return noErr;
}
