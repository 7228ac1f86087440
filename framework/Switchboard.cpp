/*
 * Fetches events and passes each to the code that handles it. RunEventStep takes one event,
 * DispatchEvent sorts it by kind, and the Handle methods forward it to the view services, the
 * application or gTarget; a step without an event, or with one that a hook has taken, becomes idle
 * time. The Carbon handlers installed by the constructor and DispatchExternalEvent enter from
 * outside that loop and share itsMouseRgn with it. Callbacks that run application code catch
 * exceptions themselves, since none may unwind through the system code that called them.
 */
#include "framework/Switchboard.h"

#include "framework/AppleEventHandlers.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/ViewLink.h"
#include "platform/base/intlimits.h"
#include "platform/events/carbon_events.h"
#include "platform/menus/menus.h"
#include "platform/process/processes.h"
#include "platform/quickdraw/quickdraw.h"

EventRecord gLastEvent;
// The ID of the last command event that did not come from a menu, stored by CommandProcessProc.
UInt32 gLastCommandID = 0;

namespace {

// Function keys F1 to F4 stand for Undo, Cut, Copy and Paste.
struct FunctionKey {
    uint8_t keyCode;
    long command;
};
constexpr FunctionKey kFunctionKeys[]
    = { { 122, cmdUndo }, { 120, cmdCut }, { 99, cmdCopy }, { 118, cmdPaste } };

const ViewServices& Views() { return GetViewServices(); }

void ForgetPreparedView()
{
    if (Views().forgetPreparedView)
        Views().forgetPreparedView();
}

// The first enabled menu of the list (ended by -1) whose key equivalents, with their item
// modifiers, match the key: (menu ID << 16) | item, or 0.
long FindInMenuKeyMenus(const short* menus, const EventRecord* event)
{
    EventRef keyEvent = nullptr;
    // IsMenuKeyEvent wants a Carbon event, so a raw key-down is rebuilt from the classic record's
    // time, key code, character and modifiers.
    if (CreateEvent(
            nullptr, kEventClassKeyboard, kEventRawKeyDown, TicksToEventTime(event->when), 0, &keyEvent)
        != noErr)
        return 0;
    // The message holds the character in its lowest byte and the key code in the next: 0x0863 is
    // key code 8 with the character 0x63, a small c.
    UInt32 keyCode = UInt32((event->message & keyCodeMask) >> 8);
    char character = char(event->message & charCodeMask);
    UInt32 modifiers = event->modifiers;
    SetEventParameter(keyEvent, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode);
    SetEventParameter(keyEvent, kEventParamKeyMacCharCodes, typeChar, 1, &character);
    SetEventParameter(keyEvent, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    long choice = 0;
    for (const short* id = menus; *id != -1; ++id) {
        MenuRef menu = ::GetMenuRef(*id);
        // Item 0 stands for the menu as a whole, so a disabled menu is passed over with everything
        // in it.
        if (!menu || !IsMenuItemEnabled(menu, 0))
            continue;
        MenuRef found = nullptr;
        MenuItemIndex item = 0;
        if (IsMenuKeyEvent(menu, keyEvent, 0, &found, &item) && found && item) {
            // The ID is taken from the menu that matched, which need not be the one listed. Menu
            // 130, item 3 packs to 0x00820003, the layout that MenuEvent also returns, so
            // HandleKeyEvent unpacks both the same way.
            choice = (long(GetMenuID(found)) << 16) | item;
            break;
        }
    }
    // The event was created here and has to be released here, which is why the loop ends with a
    // break and not a return.
    ReleaseEvent(keyEvent);
    return choice;
}

SwitchboardHooks gHooks;

Boolean IsCancelEvent(EventRef event, void*) { return IsUserCancelEventRef(event); }

// A cancel read from the raw keyboard events queued but not yet taken.
bool UserCancelPending()
{
    // The search only looks: a cancel event that is found stays in the queue.
    return FindSpecificEventInQueue(GetMainEventQueue(), NewEventComparatorUPP(IsCancelEvent), nullptr)
        != nullptr;
}

// Reports an error from inside a system callback. A failure of the report itself is swallowed,
// because the callers have nowhere to pass it on to.
void ReportCallbackError(const CException& e)
{
    try {
        if (gApplication && e.error != kSilentErr)
            gApplication->ReportError(e.error, e.message);
    } catch (...) {
    }
}

} // namespace

void SetSwitchboardHooks(const SwitchboardHooks& hooks) { gHooks = hooks; }
const SwitchboardHooks& GetSwitchboardHooks() { return gHooks; }

// Suspends or resumes the application when the front process changed behind our back.
void SyncForegroundState()
{
    if (!gApplication)
        return;
    ProcessSerialNumber front, current;
    // If the system cannot name either process, the current state is kept.
    if (GetFrontProcess(&front) != noErr || GetCurrentProcess(&current) != noErr)
        return;
    Boolean same = false;
    if (SameProcess(&front, &current, &same) != noErr)
        return;
    // Acts only where the system and gInBackground disagree.
    if (same && gInBackground)
        gApplication->ResumeDirectors();
    else if (!same && !gInBackground)
        gApplication->SuspendDirectors();
}

// Called while an Apple event waits for its reply, so that updates and idle time go on meanwhile.
// Returning true gives up the wait; an error is reported and the wait continues.
Boolean AppleEventIdleProc(EventRecord* event, long* sleepTime, RgnHandle* mouseRgn)
{
    try {
        CSwitchboard* switchboard = gApplication ? gApplication->GetSwitchboard() : nullptr;
        return switchboard && switchboard->DispatchExternalEvent(event, sleepTime, mouseRgn);
    } catch (const CException& e) {
        ReportCallbackError(e);
        return false;
    } catch (...) {
        return false;
    }
}

CSwitchboard::CSwitchboard()
{
    itsMouseRgn = NewRgn();
    if (!itsMouseRgn)
        RaiseException(memFullErr, 0);
    EventTargetRef app = GetApplicationEventTarget();
    // Each handler is installed with this object as its data, so the references are kept for the
    // destructor to remove.
    static const EventTypeSpec modifiers[] = { { kEventClassKeyboard, kEventRawKeyModifiersChanged } };
    static const EventTypeSpec commands[] = { { kEventClassCommand, kEventCommandProcess } };
    static const EventTypeSpec activation[] = { { kEventClassApplication, kEventAppActivated },
        { kEventClassApplication, kEventAppDeactivated } };
    ::InstallEventHandler(app, NewEventHandlerUPP(ModifiersChangedProc), 1, modifiers, this, &itsHandlers[0]);
    ::InstallEventHandler(app, NewEventHandlerUPP(CommandProcessProc), 1, commands, this, &itsHandlers[1]);
    ::InstallEventHandler(
        app, NewEventHandlerUPP(ApplicationActivationProc), 2, activation, this, &itsHandlers[2]);
}

CSwitchboard::~CSwitchboard()
{
    // The handlers go before the region, since they carry a pointer to this object and
    // ModifiersChangedProc uses itsMouseRgn.
    for (EventHandlerRef& h : itsHandlers) {
        if (h)
            RemoveEventHandler(h);
        h = nullptr;
    }
    if (itsMouseRgn)
        DisposeRgn(itsMouseRgn);
}

// ---- Callback handlers ----

OSStatus CSwitchboard::ModifiersChangedProc(EventHandlerCallRef, EventRef event, void* data)
{
    auto* self = static_cast<CSwitchboard*>(data);
    try {
        UInt32 modifiers = 0;
        if (GetEventParameter(
                event, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers)
            != noErr)
            return eventNotHandledErr;
        Point mouse;
        GetGlobalMouse(&mouse);
        // A change of modifiers has no classic event of its own, so a null event is made up with
        // the current mouse position and modifiers.
        gLastEvent = EventRecord {};
        gLastEvent.what = nullEvent;
        // Converts seconds to ticks of a sixtieth, rounded to the nearest: 2.51 seconds is 150.6
        // ticks and becomes 151.
        gLastEvent.when = UInt32(GetEventTime(event) * 60 + 0.5);
        gLastEvent.where = mouse;
        gLastEvent.modifiers = EventModifiers(modifiers);
        // The cursor follows the modifiers (the contextual-menu cursor and the Control key).
        if (Views().prepareForEvent)
            Views().prepareForEvent(mouse, self->itsMouseRgn);
        // Idle handling gets a copy, so nothing it does to the record reaches gLastEvent.
        EventRecord idle = gLastEvent;
        self->HandleNullEvent(&idle);
        ForgetPreparedView();
    } catch (const CException& e) {
        ReportCallbackError(e);
    } catch (...) {
    }
    // Returned even after the work is done, so that other handlers still see the change.
    return eventNotHandledErr;
}

OSStatus CSwitchboard::CommandProcessProc(EventHandlerCallRef, EventRef event, void*)
{
    HICommand command {};
    if (GetEventParameter(
            event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command)
        != noErr)
        return eventNotHandledErr;
    if (command.attributes & kHICommandFromMenu)
        return eventNotHandledErr; // menus reach the target by the key and mouse paths
    // Returning noErr afterwards marks the command as handled, so it goes no further.
    gLastCommandID = command.commandID;
    return noErr;
}

OSStatus CSwitchboard::ApplicationActivationProc(EventHandlerCallRef, EventRef event, void*)
{
    try {
        if (GetEventKind(event) == kEventAppDeactivated) {
            if (gApplication)
                gApplication->SuspendDirectors();
            return eventNotHandledErr;
        }
        WindowRecord* named = nullptr;
        // The event may come without a window. That is no error: the hook is then asked with null
        // and may still choose one.
        if (GetEventParameter(
                event, kEventParamWindowRef, typeWindowRef, nullptr, sizeof named, nullptr, &named)
            != noErr)
            named = nullptr;
        WindowRecord* chosen = gHooks.chooseActivatedWindow ? gHooks.chooseActivatedWindow(named) : named;
        // The choice is written back into the event because the handler returns
        // eventNotHandledErr, and whoever handles the event next then finds the chosen window.
        if (chosen != named)
            SetEventParameter(event, kEventParamWindowRef, typeWindowRef, sizeof chosen, &chosen);
        // The application resumes before the window is brought forward, so the hook works with
        // directors that are already active.
        if (gApplication)
            gApplication->ResumeDirectors();
        if (chosen && gHooks.bringActivatedWindowForward)
            gHooks.bringActivatedWindowForward(chosen);
    } catch (const CException& e) {
        ReportCallbackError(e);
    } catch (...) {
    }
    return eventNotHandledErr;
}

void CSwitchboard::InitAppleEvents()
{
    if (!gEnvFlags.HasAppleEvents())
        return;
    // The object support library has to be initialised before accessors and object callbacks can
    // be installed.
    RaiseOnOSErr(AEObjectInit());
    AESetInteractionAllowed(kAEInteractWithAll);
    InstallAppleEventHandlers();
    InstallObjectAccessors();
    InstallObjectCallbacks();
    InstallMoreHandlers();
}

void CSwitchboard::InstallAppleEventHandlers() { InstallFrameworkAppleEventHandlers(); }
void CSwitchboard::InstallObjectAccessors() { InstallFrameworkObjectAccessors(); }
void CSwitchboard::InstallObjectCallbacks() { InstallFrameworkObjectCallbacks(); }

void CSwitchboard::InstallEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler)
{
    // The 0 is the handler's reference value, and false puts the handler in the application's own
    // table, not the system's. A failed installation raises.
    RaiseOnOSErr(AEInstallEventHandler(eventClass, eventID, handler, 0, false));
}

void CSwitchboard::InstallObjectAccessor(
    DescType desiredClass, DescType containerType, OSLAccessorUPP accessor)
{
    RaiseOnOSErr(AEInstallObjectAccessor(desiredClass, containerType, accessor, 0, false));
}

// ---- One step of the loop ----

void CSwitchboard::RunEventStep()
{
    Point mouse;
    GetGlobalMouse(&mouse);
    // The region is prepared before the wait because WaitNextEvent reports a mouse-moved event
    // once the mouse lies outside it.
    if (Views().prepareForEvent)
        Views().prepareForEvent(mouse, itsMouseRgn);
    else
        SetRectRgn(itsMouseRgn, -kMaxSInt16, -kMaxSInt16, kMaxSInt16,
            kMaxSInt16); // no cursor regions: never "moved"
    EventRecord event;
    bool got = WaitForEvent(&event);
    // The hook is asked only about real events. One that it takes is not dispatched, but the step
    // still gives idle time.
    bool taken = got && gHooks.mediaPanesWant && gHooks.mediaPanesWant(&event);
    // Stored before dispatching, so handlers that read gLastEvent see the event they are handling.
    gLastEvent = event;
    if (got && !taken)
        DispatchEvent(&event);
    else
        HandleNullEvent(&event);
    // Compared after dispatching, so that a suspend or resume event of this step has already been
    // handled.
    SyncForegroundState();
    ForgetPreparedView();
}

bool CSwitchboard::DispatchExternalEvent(EventRecord* event, long* sleepTime, RgnHandle* mouseRgn)
{
    // Null events bypass DispatchEvent, which has no case for them and would send them to
    // HandleOtherEvent instead of to idle time.
    if (event->what != nullEvent) {
        DispatchEvent(event);
    } else {
        if (Views().prepareForEvent)
            Views().prepareForEvent(event->where, itsMouseRgn);
        HandleNullEvent(event);
    }
    // The caller receives the switchboard's own region, which stays owned here and must not be
    // disposed of.
    if (mouseRgn)
        *mouseRgn = itsMouseRgn;
    // Read after the event is handled, so a sleep newly computed by Idle is the one passed on.
    if (sleepTime)
        *sleepTime = gIdleSleepTicks;
    return UserCancelPending();
}

bool CSwitchboard::WaitForEvent(EventRecord* event)
{
    CanFailScope canFail;
    try {
        // A negative sleep counts as 0. Cast directly, -1 would become 4294967295 ticks.
        return WaitNextEvent(
            everyEvent, event, UInt32(gIdleSleepTicks < 0 ? 0 : gIdleSleepTicks), itsMouseRgn);
    } catch (...) {
        EndProcess(); // the event source is gone: nothing can go on
    }
}

void CSwitchboard::DispatchEvent(EventRecord* event)
{
    switch (event->what) {
    case mouseDown:
        HandleMouseDown(event);
        break;
    case mouseUp:
        HandleMouseUp(event);
        break;
    case keyDown:
    case keyUp:
    case autoKey:
        HandleKeyEvent(event);
        break;
    case updateEvt:
        HandleUpdate(event);
        break;
    case diskEvt:
        HandleDiskEvent(event);
        break;
    case activateEvt:
        // Activation and deactivation share one event kind; the flag in the modifiers tells them
        // apart.
        if (event->modifiers & activeFlag)
            HandleActivate(event);
        else
            HandleDeactivate(event);
        break;
    case osEvt: {
        // The top byte of the message tells which kind of system event this is, and for suspend
        // and resume a low bit gives the direction: 0x01000001 is a resume, 0x01000000 a suspend.
        uint8_t kind = uint8_t((event->message >> 24) & 0xFF);
        // The mouse has left the region given to the wait. Idle time is enough, since the next
        // step prepares a new region.
        if (kind == mouseMovedMessage)
            HandleNullEvent(event);
        else if (kind == suspendResumeMessage) {
            if (event->message & resumeFlag)
                HandleResume(event);
            else
                HandleSuspend(event);
        }
        break;
    }
    case kHighLevelEvent:
        HandleHighLevelEvent(event);
        break;
    default:
        HandleOtherEvent(event);
        break;
    }
}

// ---- Events of windows and views ----

void CSwitchboard::HandleMouseDown(EventRecord* event)
{
    if (Views().mouseDown)
        Views().mouseDown(event, itsMouseRgn);
}

void CSwitchboard::HandleMouseUp(EventRecord* event)
{
    if (Views().mouseUp)
        Views().mouseUp(event);
}

void CSwitchboard::HandleUpdate(EventRecord* event)
{
    if (Views().update)
        Views().update(event);
}

void CSwitchboard::HandleActivate(EventRecord* event)
{
    // A window activated while the application counts as in the background is taken as a resume,
    // and the event itself is not passed to the views.
    if (gInBackground) {
        if (gApplication)
            gApplication->ResumeDirectors();
        return;
    }
    if (Views().activate)
        Views().activate(event);
}

void CSwitchboard::HandleDeactivate(EventRecord* event)
{
    // With a desk accessory in front, losing the active window means the whole application steps
    // back, so this is treated as a suspend.
    if (Views().deskAccessoryInFront && Views().deskAccessoryInFront()) {
        if (gApplication)
            gApplication->SuspendDirectors();
        return;
    }
    if (Views().deactivate)
        Views().deactivate(event);
}

void CSwitchboard::HandleSuspend(EventRecord*)
{
    if (gApplication)
        gApplication->SuspendDirectors();
}

void CSwitchboard::HandleResume(EventRecord*)
{
    if (gApplication)
        gApplication->ResumeDirectors();
}

void CSwitchboard::HandleNullEvent(EventRecord*)
{
    if (gApplication)
        gApplication->Idle();
}

void CSwitchboard::HandleHighLevelEvent(EventRecord* event)
{
    // Leads to the handlers that InitAppleEvents installed, under the same condition as there.
    if (gEnvFlags.HasAppleEvents())
        AEProcessAppleEvent(event);
}

// ---- Keys ----

void CSwitchboard::HandleKeyEvent(EventRecord* event)
{
    if (!gTarget)
        return;
    char character = char(event->message & charCodeMask);
    uint8_t keyCode = uint8_t((event->message & keyCodeMask) >> 8);
    // Releases and repeats are sent on before the Command test, so only a first press can choose a
    // menu item.
    if (event->what == keyUp) {
        gTarget->HandleKeyUp(character, keyCode, event);
        return;
    }
    if (event->what == autoKey) {
        gTarget->HandleAutoKey(character, keyCode, event);
        return;
    }
    if (event->modifiers & cmdKey) {
        // Brings the menus up to date first, because the search for a key equivalent depends on
        // which items are enabled now.
        if (gMenuBar)
            gMenuBar->UpdateAllMenus();
        // The listed menus are tried first; the menu bar's own search runs only if none of them
        // matches.
        long choice = itsMenuKeyMenus ? FindInMenuKeyMenus(itsMenuKeyMenus, event) : 0;
        if (!choice)
            choice = long(MenuEvent(event));
        short menuID = short(choice >> 16), item = short(choice & 0xFFFF);
        // A Command key that matches no menu item still reaches the target as an ordinary key
        // press.
        if (menuID == 0 || item == 0 || !gMenuBar)
            gTarget->HandleKeyDown(character, keyCode, event);
        else
            gTarget->HandleCommand(gMenuBar->CommandForItem(menuID, item));
        // MenuEvent leaves the title of the chosen menu highlighted; this clears it after the
        // command has run.
        HiliteMenu(0);
        return;
    }
    for (const FunctionKey& f : kFunctionKeys) {
        if (f.keyCode != keyCode)
            continue;
        if (!gMenuBar)
            return;
        gMenuBar->UpdateAllMenus();
        short menuID = 0, item = 0;
        MenuRef menu = nullptr;
        gMenuBar->ItemForCommand(f.command, &menuID, &menu, &item);
        // A command without a menu item gives no menu or item here, and the menu as a whole (item
        // 0) and the item itself both have to be enabled.
        if (menu && item > 0 && IsMenuItemEnabled(menu, 0) && IsMenuItemEnabled(menu, MenuItemIndex(item))) {
            HiliteMenu(menuID);
            gTarget->HandleCommand(f.command);
            HiliteMenu(0);
        }
        // The key is used up even when its command is disabled, so these four keys never arrive at
        // HandleKeyDown from here.
        return;
    }
    gTarget->HandleKeyDown(character, keyCode, event);
}
