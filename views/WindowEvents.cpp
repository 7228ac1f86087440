// The callback handlers each window installs: content clicks and the wheel, update and
// draw-content requests, size changes, click activation, the refusal to collapse behind a modal
// window, and typed Return and Tab as key-down events.
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/events/events.h"
#include "platform/text/utf.h"
#include "views/Desktop.h"
#include "views/MLText.h"
#include "views/Pane.h"
#include "views/Window.h"

namespace {

// An exception in a handler's work: reported unless silent, then the screen is refreshed.
void ReportHandlerError(OSErr error, long message)
{
    // Reporting can itself raise. That second exception is dropped here, so it does not replace
    // the answer the calling handler is about to return.
    try {
        if (gApplication) {
            // A silent error skips only the report; the screen is refreshed in both cases.
            if (error != kSilentErr)
                gApplication->ReportError(error, message);
            gApplication->RefreshScreen();
        }
    } catch (...) {
    }
}

template <class T> bool Param(EventRef event, EventParamName name, EventParamType type, T* out)
{
    // False means the parameter is absent or cannot be given as this type. Callers that ignore the
    // result set a default beforehand, such as one click of the primary button.
    return GetEventParameter(event, name, type, nullptr, sizeof(T), nullptr, out) == noErr;
}

// Event times are in seconds and ticks are sixtieths of a second; adding 0.5 rounds to the
// nearest, so 10.01 s gives 600.6 and then 601.
UInt32 EventTicks(EventRef event) { return UInt32(GetEventTime(event) * 60 + 0.5); }

CWindow* TopRegular() { return gDesktop ? gDesktop->GetTopWindow() : nullptr; }

} // namespace

// ---- Installation ----

OSStatus CWindow::RemoveEventHandlers()
{
    OSStatus first = noErr;
    for (EventHandlerRef* h : { &windowHandler, &textHandler, &keyboardHandler, &mouseHandler }) {
        // Each pointer is cleared whether or not its removal succeeds, so a second call finds
        // nothing to do and no handler is removed twice.
        if (*h) {
            OSStatus err = RemoveEventHandler(*h);
            *h = nullptr;
            if (first == noErr)
                first = err;
        }
    }
    return first;
}

void CWindow::InstallEventHandlers()
{
    // Taking off the earlier set first keeps a repeated call from leaving two handlers for the
    // same event.
    RaiseOnOSErr(OSErr(RemoveEventHandlers()));
    EventTargetRef target = GetWindowEventTarget(macWindow);
    static const EventTypeSpec windowEvents[] = { { kEventClassWindow, kEventWindowDrawContent },
        { kEventClassWindow, kEventWindowBoundsChanged }, { kEventClassWindow, kEventWindowUpdate },
        { kEventClassWindow, kEventWindowCollapse }, { kEventClassWindow, kEventWindowGetClickActivation },
        { kEventClassWindow, kEventWindowClickContentRgn },
        { kEventClassWindow, kEventWindowHandleContentClick } };
    static const EventTypeSpec textEvents[] = { { kEventClassTextInput, kEventTextInputUnicodeForKeyEvent } };
    static const EventTypeSpec keyEvents[] = { { kEventClassKeyboard, kEventRawKeyDown },
        { kEventClassKeyboard, kEventRawKeyUp }, { kEventClassKeyboard, kEventRawKeyRepeat } };
    static const EventTypeSpec mouseEvents[] = { { kEventClassMouse, kEventMouseWheelMoved },
        { kEventClassMouse, kEventMouseDown }, { kEventClassMouse, kEventMouseUp } };
    // Every handler gets this object as its user data, so the handlers have to be removed before
    // the object goes. Each reference is stored in its field at once; if a later installation
    // raises, RemoveEventHandlers can still find the ones already made.
    RaiseOnOSErr(OSErr(InstallEventHandler(target, NewEventHandlerUPP(WindowEventProc),
        ItemCount(std::size(windowEvents)), windowEvents, this, &windowHandler)));
    RaiseOnOSErr(OSErr(InstallEventHandler(target, NewEventHandlerUPP(TextInputEventProc),
        ItemCount(std::size(textEvents)), textEvents, this, &textHandler)));
    RaiseOnOSErr(OSErr(InstallEventHandler(target, NewEventHandlerUPP(RawKeyEventProc),
        ItemCount(std::size(keyEvents)), keyEvents, this, &keyboardHandler)));
    RaiseOnOSErr(OSErr(InstallEventHandler(target, NewEventHandlerUPP(MouseEventProc),
        ItemCount(std::size(mouseEvents)), mouseEvents, this, &mouseHandler)));
    // With live resizing the toolkit sends bounds changes while the user is still dragging, and
    // HandleWindowEvent lays out the panes at each of them.
    ChangeWindowAttributes(macWindow, kWindowLiveResizeAttribute, 0);
}

// ---- The window handler ----

OSStatus CWindow::WindowEventProc(EventHandlerCallRef call, EventRef event, void* window)
{
    // The toolkit calls this procedure, and a C++ exception must not unwind through its frames. A
    // failure therefore becomes "not handled", which leaves the event to the next handler.
    try {
        return static_cast<CWindow*>(window)->HandleWindowEvent(call, event);
    } catch (...) {
        return eventNotHandledErr;
    }
}

void CWindow::DrawForEvent(bool withUpdate)
{
    // BeginUpdate limits drawing to the area that needs it and empties the update region. Only
    // update events want this; a draw-content request draws without the bracket.
    if (withUpdate)
        BeginUpdate(macWindow);
    GrafPtr saved = nullptr;
    // The port is saved before the view is prepared, so that the one restored at the end is the
    // caller's.
    GetPort(&saved);
    SetPreparedView();
    bool wasVisible = visible;
    visible = true; // a window being shown draws
    try {
        DrawOnEachDevice(static_cast<DrawMethod>(&CWindow::DrawWindowContents), nullptr);
    } catch (...) {
        // The failure path undoes the same four things as the normal one below. Without EndUpdate
        // the window would stay clipped to the old update area, and without the reset a hidden
        // window would go on counting as visible.
        visible = wasVisible;
        if (withUpdate)
            EndUpdate(macWindow);
        SetPort(saved);
        ForgetPreparedView();
        throw;
    }
    visible = wasVisible;
    if (withUpdate)
        EndUpdate(macWindow);
    SetPort(saved);
    ForgetPreparedView();
}

OSStatus CWindow::HandleWindowEvent(EventHandlerCallRef call, EventRef event)
{
    // Returning noErr ends the event here; eventNotHandledErr lets it go on to the next handler,
    // in the end the toolkit's own.
    switch (GetEventKind(event)) {
    case kEventWindowUpdate:
        DrawForEvent(true);
        return noErr;
    case kEventWindowDrawContent:
        // The remaining handlers run first, so that whatever they paint lies beneath the window's
        // own drawing. Returning noErr afterwards keeps them from running a second time.
        CallNextEventHandler(call, event);
        DrawForEvent(false);
        return noErr;
    case kEventWindowBoundsChanged: {
        Rect previous, current;
        if (!Param(event, kEventParamPreviousBounds, typeQDRectangle, &previous)
            || !Param(event, kEventParamCurrentBounds, typeQDRectangle, &current))
            return eventNotHandledErr;
        // Growing from 300 by 200 to 340 by 200 gives dw 40 and dh 0. The differences go into the
        // bottom and right of delta, with top and left zero.
        short dh = short((current.bottom - current.top) - (previous.bottom - previous.top));
        short dw = short((current.right - current.left) - (previous.right - previous.left));
        if (!dh && !dw)
            return eventNotHandledErr; // a move: nothing to lay out
        Rect delta { 0, 0, dh, dw };
        if (itsSubviews) {
            CPtrArrayIterator<CView> it(itsSubviews);
            CView* sub = nullptr;
            // Only direct subviews that are panes are told; passing the change further down is
            // left to them.
            while (it.Next(&sub))
                if (auto* pane = dynamic_cast<CPane*>(sub))
                    pane->FollowEnclosureResize(delta);
        }
        SetPreparedView();
        RgnHandle fresh = NewRgn(), old = NewRgn();
        // Only newly uncovered content is invalidated: in the example above, a strip 40 wide and
        // 200 high. Shrinking leaves an empty region. If either region could not be allocated this
        // step is skipped, and the one that exists is still disposed of.
        if (fresh && old) {
            SetRectRgn(fresh, 0, 0, short(current.right - current.left), short(current.bottom - current.top));
            SetRectRgn(
                old, 0, 0, short(previous.right - previous.left), short(previous.bottom - previous.top));
            DiffRgn(fresh, old, fresh);
            InvalWindowRgn(macWindow, fresh);
        }
        if (fresh)
            DisposeRgn(fresh);
        if (old)
            DisposeRgn(old);
        // The other handlers see the new bounds before the update is processed. The event is still
        // answered as not handled.
        CallNextEventHandler(call, event);
        ProcessUpdate();
        return eventNotHandledErr;
    }
    case kEventWindowCollapse: {
        CWindow* top = TopRegular();
        // Claiming the event with noErr stops the toolkit from collapsing the window. The test
        // looks at the top window, so it holds for whichever window was asked to collapse.
        return top && top->IsModal() ? OSStatus(noErr) : OSStatus(eventNotHandledErr);
    }
    case kEventWindowGetClickActivation: {
        CWindow* top = TopRegular();
        ClickActivationResult result = kDoNotActivateAndHandleClick;
        // Another window is modal and on top: this one is not activated, and no view is asked
        // about the click.
        if (top && top != this && top->IsModal()) {
            SetEventParameter(
                event, kEventParamClickActivation, typeClickActivationResult, sizeof result, &result);
            return noErr;
        }
        Point where {};
        UInt32 modifiers = 0;
        Param(event, kEventParamMouseLocation, typeQDPoint, &where);
        Param(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
        UInt32 ticks = EventTicks(event);
        // The globals are filled in before any view is asked, so that code consulting them sees
        // this click and not the previous one. The press is entered as a single click of button 1.
        gLastEvent.what = mouseDown;
        gLastEvent.message = 0;
        gLastEvent.when = ticks;
        gLastEvent.where = where;
        gLastEvent.modifiers = EventModifiers(modifiers);
        gLastMouseDown = MouseInfo { where, 1, 1, int32_t(modifiers), ticks, false };
        if (IsBlockedByModal())
            return eventNotHandledErr;
        try {
            // The view gets a copy, so changes it makes to the record do not reach gLastMouseDown.
            MouseInfo info = gLastMouseDown;
            // The answer decides who deals with the click. True leaves activation to the toolkit;
            // false means a view has already acted on it.
            if (AskSubviewAtPoint(&info))
                return eventNotHandledErr; // the usual activation
        } catch (const CException& e) {
            ReportHandlerError(e.error, e.message);
            return eventNotHandledErr;
        }
        // The view dealt with the click itself: the window stays behind, the click is consumed.
        SetEventParameter(
            event, kEventParamClickActivation, typeClickActivationResult, sizeof result, &result);
        gSwallowContentClick = true;
        return noErr;
    }
    case kEventWindowClickContentRgn:
    case kEventWindowHandleContentClick:
        // The flag serves for one event: the first content click clears it, and later clicks go
        // through as usual.
        if (gSwallowContentClick) {
            gSwallowContentClick = false;
            return noErr;
        }
        return eventNotHandledErr;
    default:
        return eventNotHandledErr;
    }
}

// ---- Text input and raw keys ----

OSStatus CWindow::TextInputEventProc(EventHandlerCallRef, EventRef event, void*)
{
    try {
        UInt32 size = 0;
        // The call without a buffer only asks for the length in bytes. Text shorter than one
        // character is left to the next handler.
        if (GetEventParameter(
                event, kEventParamTextInputSendText, typeUnicodeText, nullptr, 0, &size, nullptr)
                != noErr
            || size < sizeof(UniChar))
            return eventNotHandledErr;
        // The length is in bytes and the string counts 16-bit units, so 4 bytes make a string of
        // 2.
        std::u16string text(size / sizeof(UniChar), u'\0');
        GetEventParameter(
            event, kEventParamTextInputSendText, typeUnicodeText, nullptr, size, nullptr, text.data());
        // Text for a system text pane is typed into it as keys (so dialog fields see their
        // keys); elsewhere only Return and Tab are keys, other text goes to the system.
        bool toTextPane = dynamic_cast<CMLText*>(gTarget) != nullptr;
        // 13 is Return and 9 is Tab. They count only when they are the whole text; a longer run
        // containing one of them goes to the system.
        if (!toTextPane && (text.size() != 1 || (text[0] != 13 && text[0] != 9)))
            return eventNotHandledErr;
        UInt32 keyCode = 0, modifiers = 0;
        char character = 0;
        EventRef raw = nullptr;
        // Text need not come from a key press, as with an input method. The key code and modifiers
        // then stay 0.
        bool fromKey = Param(event, kEventParamTextInputSendKeyboardEvent, typeEventRef, &raw) && raw;
        if (fromKey) {
            Param(raw, kEventParamKeyCode, typeUInt32, &keyCode);
            Param(raw, kEventParamKeyMacCharCodes, typeChar, &character);
            Param(raw, kEventParamKeyModifiers, typeUInt32, &modifiers);
        } else if (!toTextPane) {
            // Return or Tab outside a text pane needs the keyboard event behind it, since the key
            // code is taken from there.
            return eventNotHandledErr;
        }
        // A single typed character uses the Mac character code of the key itself. Longer text, or
        // text without a key, is converted from UTF-16 to Mac Roman and sent one byte at a time.
        std::string roman
            = fromKey && text.size() == 1 ? std::string(1, character) : qb::text::UTF16ToRoman(text);
        for (char c : roman) {
            EventRecord key;
            key.what = keyDown;
            // The character is in the low byte and the key code in the byte above: key 36 with
            // character 13 gives 36 * 256 + 13 = 9229. The cast to uint8_t keeps characters above
            // 127 from turning negative and spoiling the key code.
            key.message = uintptr_t((keyCode & 0xFF) * 256 + uint8_t(c));
            key.when = EventTicks(event);
            GetGlobalMouse(&key.where);
            key.modifiers = EventModifiers(modifiers);
            // Each character has its own try, so an error reported for one does not stop the rest
            // of the text.
            try {
                if (gApplication && gApplication->GetSwitchboard())
                    gApplication->GetSwitchboard()->HandleKeyEvent(&key);
            } catch (const CException& e) {
                ReportHandlerError(e.error, e.message);
            }
        }
        // The text counts as handled even after a reported error; otherwise the system would go on
        // to enter it as well.
        return noErr;
    } catch (...) {
        return eventNotHandledErr;
    }
}

// Raw keys are declined so that the toolkit goes on to turn them into text input, which is where
// TextInputEventProc picks up the ones it wants.
OSStatus CWindow::RawKeyEventProc(EventHandlerCallRef, EventRef, void*) { return eventNotHandledErr; }

// ---- The mouse handler ----

OSStatus CWindow::MouseEventProc(EventHandlerCallRef, EventRef event, void* window)
{
    try {
        return static_cast<CWindow*>(window)->HandleMouseEvent(event);
    } catch (...) {
        return eventNotHandledErr;
    }
}

OSStatus CWindow::HandleMouseEvent(EventRef event)
{
    UInt32 kind = GetEventKind(event);
    UInt32 modifiers = 0;
    Point where {};
    Param(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
    // Without a location there is no view to send the event to. Missing modifiers simply count as
    // none.
    if (!Param(event, kEventParamMouseLocation, typeQDPoint, &where))
        return eventNotHandledErr;
    if (kind == kEventMouseWheelMoved) {
        EventMouseWheelAxis axis = kEventMouseWheelAxisY;
        SInt32 delta = 0;
        Param(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, &axis);
        Param(event, kEventParamMouseWheelDelta, typeSInt32, &delta);
        // A wheel delta of 3 gives an amount of 120, or 1200 with the Option key down.
        long amount = long(delta) * ((modifiers & optionKey) ? 400 : 40);
        try {
            ForwardToSubviewAtPoint(where, axis == kEventMouseWheelAxisY, amount, int32_t(modifiers));
        } catch (const CException& e) {
            ReportHandlerError(e.error, e.message);
        }
        return noErr;
    }
    if (kind != kEventMouseDown && kind != kEventMouseUp)
        return eventNotHandledErr;
    // While the application is in the background, clicks are left to the toolkit. The wheel is
    // dealt with above this test and works there too.
    if (gInBackground)
        return eventNotHandledErr;
    WindowRef hit = nullptr;
    if (FindWindow(where, &hit) != inContent)
        return eventNotHandledErr; // title bar and the rest come through the event queue
    EventMouseButton button = kEventMouseButtonPrimary;
    UInt32 clicks = 1;
    Param(event, kEventParamMouseButton, typeMouseButton, &button);
    Param(event, kEventParamClickCount, typeUInt32, &clicks);
    UInt32 ticks = EventTicks(event);
    bool up = kind == kEventMouseUp;
    MouseInfo info { where, int16_t(button), int32_t(clicks), int32_t(modifiers), ticks, up };
    // Only the primary button is entered as a mouse event; the others leave a null event in
    // gLastEvent. The views still learn the button from info.
    gLastEvent.what = button == kEventMouseButtonPrimary ? (up ? mouseUp : mouseDown) : nullEvent;
    gLastEvent.message = 0;
    gLastEvent.when = ticks;
    gLastEvent.where = where;
    gLastEvent.modifiers = EventModifiers(modifiers);
    try {
        if (up) {
            // The release goes to the view that was last clicked, not to the one now under the
            // pointer, so a drag that ends elsewhere is still completed.
            if (gLastClickedView)
                gLastClickedView->HandleMouseUp(&info);
            gLastMouseUp = info;
        } else if (gDesktop) {
            // The desktop tracks the cursor at the click point before it routes the click. The
            // region is only needed for that call, and the holder disposes of it even when routing
            // raises.
            RgnHandle region = NewRgn();
            if (!region)
                RaiseException(memFullErr, 0);
            RegionHolder holder(region);
            gDesktop->TrackCursorRegion(where, region);
            gDesktop->RouteClick(&info);
            // Stored after routing, so that the views can still compare this press with what was
            // recorded before. If routing raises, the old record stays.
            gLastMouseDown = info;
        }
    } catch (const CException& e) {
        ReportHandlerError(e.error, e.message);
    }
    // This makes RunApplicationEventLoop return to its caller; it does not quit the application.
    // It is reached after a reported error as well.
    QuitApplicationEventLoop();
    return noErr;
}
