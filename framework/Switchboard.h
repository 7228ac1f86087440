// The application's event source and dispatcher: each cycle of the run loop prepares the
// cursor and its mouse region, waits for the next event and sends it by kind: clicks to the
// desktop and its windows, keys and menu keys to the command target, updates and activations
// to the windows, suspend and resume to the application, high-level events to the Apple Event
// Manager, and idle time to the application.
#pragma once

#include "platform/appleevents/aeevents.h"
#include "platform/appleevents/aeobjects.h"
#include "platform/events/events.h"

// The last event taken from the queue or built by a callback handler.
extern EventRecord gLastEvent;
// The command ID of the last command event that did not come from a menu.
extern UInt32 gLastCommandID;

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
    virtual void InstallMoreHandlers() {}
    virtual void InstallEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler);
    virtual void InstallObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP accessor);
    virtual void HandleMouseDown(EventRecord* event);
    virtual void HandleMouseUp(EventRecord* event);
    virtual void HandleKeyEvent(EventRecord* event);
    virtual void HandleDiskEvent(EventRecord*) {}
    virtual void HandleUpdate(EventRecord* event);
    virtual void HandleActivate(EventRecord* event);
    virtual void HandleDeactivate(EventRecord* event);
    virtual void HandleSuspend(EventRecord* event);
    virtual void HandleResume(EventRecord* event);
    virtual void HandleOtherEvent(EventRecord*) {}
    virtual void HandleNullEvent(EventRecord* event);
    virtual void RunEventStep();
    virtual bool WaitForEvent(EventRecord* event);
    virtual void DispatchEvent(EventRecord* event);
    virtual void HandleHighLevelEvent(EventRecord* event);

    RgnHandle GetMouseRgn() const { return itsMouseRgn; }
    // Menus (IDs ended by -1) whose command keys are looked up first, with their item modifiers.
    void SetMenuKeyMenus(const short* menus) { itsMenuKeyMenus = menus; }

protected:
    RgnHandle itsMouseRgn = nullptr;
    const short* itsMenuKeyMenus = nullptr;
};
