#include "framework/Switchboard.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/ViewLink.h"
#include "platform/events/carbon_events.h"
#include "platform/menus/menus.h"
#include "platform/process/processes.h"
#include "platform/quickdraw/quickdraw.h"

EventRecord gLastEvent;
UInt32 gLastCommandID = 0;

namespace {

// Function keys F1 to F4 stand for Undo, Cut, Copy and Paste.
struct FunctionKey {
    uint8_t keyCode;
    long command;
};
constexpr FunctionKey kFunctionKeys[] = {{122, cmdUndo}, {120, cmdCut}, {99, cmdCopy}, {118, cmdPaste}};

const ViewServices& Views() { return GetViewServices(); }

void ForgetPreparedView()
{
    if (Views().forgetPreparedView)
        Views().forgetPreparedView();
}

// Suspends or resumes the application when the front process changed behind our back.
void SyncForegroundState()
{
    if (!gApplication)
        return;
    ProcessSerialNumber front, current;
    if (GetFrontProcess(&front) != noErr || GetCurrentProcess(&current) != noErr)
        return;
    Boolean same = false;
    if (SameProcess(&front, &current, &same) != noErr)
        return;
    if (same && gInBackground)
        gApplication->ResumeDirectors();
    else if (!same && !gInBackground)
        gApplication->SuspendDirectors();
}

// The first enabled menu of the list (ended by -1) whose key equivalents, with their item
// modifiers, match the key: (menu ID << 16) | item, or 0.
long FindInMenuKeyMenus(const short* menus, const EventRecord* event)
{
    EventRef keyEvent = nullptr;
    if (CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, TicksToEventTime(event->when), 0, &keyEvent) != noErr)
        return 0;
    UInt32 keyCode = UInt32((event->message & keyCodeMask) >> 8);
    char character = char(event->message & charCodeMask);
    UInt32 modifiers = event->modifiers;
    SetEventParameter(keyEvent, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode);
    SetEventParameter(keyEvent, kEventParamKeyMacCharCodes, typeChar, 1, &character);
    SetEventParameter(keyEvent, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers);
    long choice = 0;
    for (const short* id = menus; *id != -1; ++id) {
        MenuRef menu = ::GetMenuRef(*id);
        if (!menu || !IsMenuItemEnabled(menu, 0))
            continue;
        MenuRef found = nullptr;
        MenuItemIndex item = 0;
        if (IsMenuKeyEvent(menu, keyEvent, 0, &found, &item) && found && item) {
            choice = (long(GetMenuID(found)) << 16) | item;
            break;
        }
    }
    ReleaseEvent(keyEvent);
    return choice;
}

} // namespace

CSwitchboard::CSwitchboard()
{
    itsMouseRgn = NewRgn();
    if (!itsMouseRgn)
        RaiseException(memFullErr, 0);
}

CSwitchboard::~CSwitchboard()
{
    if (itsMouseRgn)
        DisposeRgn(itsMouseRgn);
}

void CSwitchboard::InitAppleEvents()
{
    if (!gEnvFlags.HasAppleEvents())
        return;
    AESetInteractionAllowed(kAEInteractWithAll);
    InstallAppleEventHandlers();
    InstallObjectAccessors();
    InstallObjectCallbacks();
    InstallMoreHandlers();
}

// The handlers and object callbacks themselves come with the framework's Apple event dispatch.
void CSwitchboard::InstallAppleEventHandlers() {}
void CSwitchboard::InstallObjectAccessors() {}
void CSwitchboard::InstallObjectCallbacks() {}

void CSwitchboard::InstallEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler)
{
    RaiseOnOSErr(AEInstallEventHandler(eventClass, eventID, handler, 0, false));
}

void CSwitchboard::InstallObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP accessor)
{
    RaiseOnOSErr(AEInstallObjectAccessor(desiredClass, containerType, accessor, 0, false));
}

// ---- One step of the loop ----

void CSwitchboard::RunEventStep()
{
    Point mouse;
    GetGlobalMouse(&mouse);
    if (Views().prepareForEvent)
        Views().prepareForEvent(mouse, itsMouseRgn);
    else
        SetRectRgn(itsMouseRgn, -32767, -32767, 32767, 32767);   // no cursor regions: never "moved"
    EventRecord event;
    bool got = WaitForEvent(&event);
    gLastEvent = event;
    if (got)
        DispatchEvent(&event);
    else
        HandleNullEvent(&event);
    SyncForegroundState();
    ForgetPreparedView();
}

bool CSwitchboard::WaitForEvent(EventRecord* event)
{
    CanFailScope canFail;
    try {
        return WaitNextEvent(everyEvent, event, UInt32(gIdleSleepTicks < 0 ? 0 : gIdleSleepTicks), itsMouseRgn);
    } catch (...) {
        EndProcess();   // the event source is gone: nothing can go on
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
        if (event->modifiers & activeFlag)
            HandleActivate(event);
        else
            HandleDeactivate(event);
        break;
    case osEvt: {
        uint8_t kind = uint8_t((event->message >> 24) & 0xFF);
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
    if (event->what == keyUp) {
        gTarget->HandleKeyUp(character, keyCode, event);
        return;
    }
    if (event->what == autoKey) {
        gTarget->HandleAutoKey(character, keyCode, event);
        return;
    }
    if (event->modifiers & cmdKey) {
        if (gMenuBar)
            gMenuBar->UpdateAllMenus();
        long choice = itsMenuKeyMenus ? FindInMenuKeyMenus(itsMenuKeyMenus, event) : 0;
        if (!choice)
            choice = long(MenuEvent(event));
        short menuID = short(choice >> 16), item = short(choice & 0xFFFF);
        if (menuID == 0 || item == 0 || !gMenuBar)
            gTarget->HandleKeyDown(character, keyCode, event);
        else
            gTarget->HandleCommand(gMenuBar->CommandForItem(menuID, item));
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
        if (menu && item > 0 && IsMenuItemEnabled(menu, 0) && IsMenuItemEnabled(menu, MenuItemIndex(item))) {
            HiliteMenu(menuID);
            gTarget->HandleCommand(f.command);
            HiliteMenu(0);
        }
        return;
    }
    gTarget->HandleKeyDown(character, keyCode, event);
}
