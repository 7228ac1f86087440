// The application's event source and dispatcher: each cycle of the run loop prepares the
// cursor and its mouse region, waits for the next event and sends it by kind: clicks to the
// desktop and its windows, keys and menu keys to the command target, updates and activations
// to the windows, suspend and resume to the application, high-level events to the Apple Event
// Manager, and idle time to the application.
#pragma once

#include "platform/appleevents/aeevents.h"
#include "platform/appleevents/aeobjects.h"
#include "platform/events/carbon_events.h"
#include "platform/events/events.h"

struct WindowRecord;

// The last event taken from the queue or built by a callback handler.
extern EventRecord gLastEvent;
// The command ID of the last command event that did not come from a menu.
extern UInt32 gLastCommandID;

// What the switchboard asks of the layers above it beyond the view services. Each may be null.
struct SwitchboardHooks {
    // Offers the event to the media panes; true when one of them handled it.
    bool (*mediaPanesWant)(EventRecord* event) = nullptr;
    // The application came to the front, naming `window` (may be null): the window to bring
    // forward, or null for none.
    WindowRecord* (*chooseActivatedWindow)(WindowRecord* window) = nullptr;
    // Brings the chosen window forward, once the application has resumed.
    void (*bringActivatedWindowForward)(WindowRecord* window) = nullptr;
};
void SetSwitchboardHooks(const SwitchboardHooks& hooks);
const SwitchboardHooks& GetSwitchboardHooks();

// Suspends or resumes the application when the front process changed behind our back.
void SyncForegroundState();

// The idle procedure given to the Apple Event Manager while it waits: the application's
// switchboard dispatches the event; true (stop waiting) when a user cancel is pending.
Boolean AppleEventIdleProc(EventRecord* event, long* sleepTime, RgnHandle* mouseRgn);

class CSwitchboard {
public:
    CSwitchboard();
    CSwitchboard(const CSwitchboard&) = delete;
    CSwitchboard& operator=(const CSwitchboard&) = delete;

    virtual ~CSwitchboard();
    virtual void InitAppleEvents();
    virtual void InstallAppleEventHandlers();
    virtual void InstallObjectAccessors();
    virtual void InstallObjectCallbacks();
    virtual void InstallMoreHandlers() { }
    virtual void InstallEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler);
    virtual void InstallObjectAccessor(
        DescType desiredClass, DescType containerType, OSLAccessorUPP accessor);
    virtual void HandleMouseDown(EventRecord* event);
    virtual void HandleMouseUp(EventRecord* event);
    virtual void HandleKeyEvent(EventRecord* event);
    virtual void HandleDiskEvent(EventRecord*) { }
    virtual void HandleUpdate(EventRecord* event);
    virtual void HandleActivate(EventRecord* event);
    virtual void HandleDeactivate(EventRecord* event);
    virtual void HandleSuspend(EventRecord* event);
    virtual void HandleResume(EventRecord* event);
    virtual void HandleOtherEvent(EventRecord*) { }
    virtual void HandleNullEvent(EventRecord* event);
    virtual void RunEventStep();
    virtual bool WaitForEvent(EventRecord* event);
    virtual void DispatchEvent(EventRecord* event);
    virtual void HandleHighLevelEvent(EventRecord* event);

    // Dispatches an event obtained elsewhere (a modal dialog's filter, a file dialog, an
    // Apple event wait); gives back the mouse region and the sleep, and whether a user cancel
    // (command-period or escape) waits in the queue.
    bool DispatchExternalEvent(EventRecord* event, long* sleepTime, RgnHandle* mouseRgn);

    RgnHandle GetMouseRgn() const { return itsMouseRgn; }
    // Menus (IDs ended by -1) whose command keys are looked up first, with their item modifiers.
    void SetMenuKeyMenus(const short* menus) { itsMenuKeyMenus = menus; }

protected:
    // The callback handlers installed on the application: modifier keys changed, commands
    // that do not come from menus, application activated and deactivated.
    static OSStatus ModifiersChangedProc(EventHandlerCallRef call, EventRef event, void* switchboard);
    static OSStatus CommandProcessProc(EventHandlerCallRef call, EventRef event, void* switchboard);
    static OSStatus ApplicationActivationProc(EventHandlerCallRef call, EventRef event, void* switchboard);

    RgnHandle itsMouseRgn = nullptr;
    const short* itsMenuKeyMenus = nullptr;
    EventHandlerRef itsHandlers[3] = {};
};
