// Callback events: event references with typed parameters, targets with chains of handlers,
// the event loop, timers, the queue of not yet dispatched events and mouse tracking.
//
// Each input event is first offered to the handlers on its target (keys: the user-focus target,
// then the focus window, then the application; mouse: the window under it, then the
// application). Handlers are called most recently installed first; CallNextEventHandler goes on
// down the chain. When every handler answers eventNotHandledErr, the standard handling runs:
// mouse and key events become event records for WaitNextEvent.
#pragma once

#include "platform/appleevents/aecodes.h"
#include "platform/events/events.h"

struct OpaqueEventRef;
struct OpaqueEventHandlerRef;
struct OpaqueEventHandlerCallRef;
struct OpaqueEventTargetRef;
struct OpaqueEventLoopRef;
struct OpaqueEventLoopTimerRef;
struct OpaqueEventQueueRef;

using EventRef = OpaqueEventRef*;
using EventHandlerRef = OpaqueEventHandlerRef*;
using EventHandlerCallRef = OpaqueEventHandlerCallRef*;
using EventTargetRef = OpaqueEventTargetRef*;
using EventLoopRef = OpaqueEventLoopRef*;
using EventLoopTimerRef = OpaqueEventLoopTimerRef*;
using EventQueueRef = OpaqueEventQueueRef*;

using EventTime = double; // seconds on the tick clock
using EventTimeout = EventTime;
using EventTimerInterval = EventTime;
using EventParamName = OSType;
using EventParamType = OSType;
using EventAttributes = UInt32;
using OptionBits = UInt32;
using MouseTrackingResult = UInt16;
using EventMouseButton = UInt16;
using EventMouseWheelAxis = UInt16;
using ClickActivationResult = UInt32;

constexpr EventTime kEventDurationSecond = 1.0;
constexpr EventTime kEventDurationMillisecond = kEventDurationSecond / 1000;
constexpr EventTime kEventDurationMicrosecond = kEventDurationSecond / 1000000;
constexpr EventTime kEventDurationNoWait = 0.0;
constexpr EventTime kEventDurationForever = -1.0;
inline EventTime TicksToEventTime(UInt32 ticks) { return ticks / 60.0; }
inline UInt32 EventTimeToTicks(EventTime t) { return UInt32(t * 60 + 0.5); }

enum : OSStatus {
    eventAlreadyPostedErr = -9860,
    eventTargetBusyErr = -9861,
    eventClassInvalidErr = -9862,
    eventClassIncorrectErr = -9864,
    eventHandlerAlreadyInstalledErr = -9866,
    eventInternalErr = -9868,
    eventKindIncorrectErr = -9869,
    eventParameterNotFoundErr = -9870,
    eventLoopTimedOutErr = -9875,
    eventLoopQuitErr = -9876,
    eventNotInQueueErr = -9877,
};

struct EventTypeSpec {
    UInt32 eventClass;
    UInt32 eventKind;
};

// Command description carried by "cmds" events.
struct HICommand {
    UInt32 attributes; // kHICommandFromMenu
    UInt32 commandID;
    struct {
        void* menuRef;
        UInt16 menuItemIndex;
    } menu;
};
enum : UInt32 { kHICommandFromMenu = 1 };
enum : UInt32 {
    kHICommandOK = FourCC("ok  "),
    kHICommandCancel = FourCC("not!"),
    kHICommandOther = FourCC("othr"),
    kHICommandQuit = FourCC("quit"),
    kHICommandPreferences = FourCC("pref"),
};

// Classes and kinds.
enum : UInt32 {
    kEventClassMouse = FourCC("mous"),
    kEventClassKeyboard = FourCC("keyb"),
    kEventClassTextInput = FourCC("text"),
    kEventClassApplication = FourCC("appl"),
    kEventClassMenu = FourCC("menu"),
    kEventClassWindow = FourCC("wind"),
    kEventClassControl = FourCC("cntl"),
    kEventClassCommand = FourCC("cmds"),
};
enum : UInt32 {
    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventMouseMoved = 5,
    kEventMouseDragged = 6,
    kEventMouseWheelMoved = 10,
};
enum : UInt32 {
    kEventRawKeyDown = 1,
    kEventRawKeyRepeat = 2,
    kEventRawKeyUp = 3,
    kEventRawKeyModifiersChanged = 4,
};
enum : UInt32 { kEventTextInputUpdateActiveInputArea = 1, kEventTextInputUnicodeForKeyEvent = 2 };
enum : UInt32 { kEventAppActivated = 1, kEventAppDeactivated = 2, kEventAppQuit = 3 };
enum : UInt32 { kEventCommandProcess = 1, kEventCommandUpdateStatus = 2 };
enum : UInt32 {
    kEventWindowUpdate = 1,
    kEventWindowDrawContent = 2,
    kEventWindowActivated = 5,
    kEventWindowDeactivated = 6,
    kEventWindowGetClickActivation = 7,
    kEventWindowBoundsChanging = 26,
    kEventWindowBoundsChanged = 27,
    kEventWindowClickContentRgn = 37,
    kEventWindowCollapse = 66,
    kEventWindowClose = 72,
    kEventWindowHandleContentClick = 85,
};

// Attributes of kEventWindowBoundsChanged.
enum : UInt32 {
    kWindowBoundsChangeUserDrag = 1 << 0,
    kWindowBoundsChangeUserResize = 1 << 1,
    kWindowBoundsChangeSizeChanged = 1 << 2,
    kWindowBoundsChangeOriginChanged = 1 << 3,
    kWindowBoundsChangeZoom = 1 << 4,
};

// Click activation answers.
enum : ClickActivationResult {
    kDoNotActivateAndIgnoreClick = 0,
    kDoNotActivateAndHandleClick = 1,
    kActivateAndIgnoreClick = 2,
    kActivateAndHandleClick = 3,
};

enum : EventMouseButton {
    kEventMouseButtonPrimary = 1,
    kEventMouseButtonSecondary = 2,
    kEventMouseButtonTertiary = 3
};
enum : EventMouseWheelAxis { kEventMouseWheelAxisX = 0, kEventMouseWheelAxisY = 1 };

// Parameter names.
enum : EventParamName {
    kEventParamDirectObject = FourCC("----"),
    kEventParamWindowRef = FourCC("wind"),
    kEventParamGrafPort = FourCC("graf"),
    kEventParamMouseLocation = FourCC("mloc"),
    kEventParamWindowMouseLocation = FourCC("wmou"),
    kEventParamMouseButton = FourCC("mbtn"),
    kEventParamClickCount = FourCC("ccnt"),
    kEventParamMouseWheelAxis = FourCC("mwax"),
    kEventParamMouseWheelDelta = FourCC("mwdl"),
    kEventParamMouseChord = FourCC("chor"),
    kEventParamKeyModifiers = FourCC("kmod"),
    kEventParamKeyCode = FourCC("kcod"),
    kEventParamKeyMacCharCodes = FourCC("kchr"),
    kEventParamKeyUnicodes = FourCC("kuni"),
    kEventParamTextInputSendText = FourCC("tstx"),
    kEventParamTextInputSendKeyboardEvent = FourCC("tske"),
    kEventParamCurrentBounds = FourCC("crct"),
    kEventParamPreviousBounds = FourCC("prct"),
    kEventParamOriginalBounds = FourCC("orct"),
    kEventParamAttributes = FourCC("attr"),
    kEventParamClickActivation = FourCC("clac"),
    kEventParamWindowPartCode = FourCC("wpar"),
    kEventParamRgnHandle = FourCC("rgnh"),
    kEventParamMenuRef = FourCC("menu"),
    kEventParamEventRef = FourCC("evnt"),
    kEventParamControlRef = FourCC("ctrl"),
};

// Parameter types beyond the descriptor types of aecodes.h.
enum : EventParamType {
    typeWindowRef = FourCC("wind"),
    typeGrafPtr = FourCC("graf"),
    typeMouseButton = FourCC("mbtn"),
    typeMouseWheelAxis = FourCC("mwax"),
    typeEventRef = FourCC("evrf"),
    typeHICommand = FourCC("hcmd"),
    typeClickActivationResult = FourCC("clac"),
    typeWindowPartCode = FourCC("wpar"),
    typeQDRgnHandle = FourCC("rgnh"),
    typeMenuRef = FourCC("menu"),
    typeControlRef = FourCC("ctrl"),
    typeUInt16 = FourCC("ushr"),
    typeVoidPtr = FourCC("void"),
};

// ---- Handlers and targets ----
using EventHandlerProcPtr
    = OSStatus (*)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData);
using EventHandlerUPP = EventHandlerProcPtr;
inline EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr p) { return p; }
inline void DisposeEventHandlerUPP(EventHandlerUPP) { }

EventTargetRef GetApplicationEventTarget();
EventTargetRef GetUserFocusEventTarget(); // the focus window's target (GetWindowEventTarget: windows.h)

OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
    const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus AddEventTypesToHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list);
OSStatus RemoveEventTypesFromHandler(EventHandlerRef handler, ItemCount numTypes, const EventTypeSpec* list);
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

// ---- Events ----
OSStatus CreateEvent(void* allocator, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes flags,
    EventRef* outEvent);
EventRef CopyEvent(EventRef event);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
EventTime GetEventTime(EventRef event);
OSStatus SetEventTime(EventRef event, EventTime when);
OSStatus SetEventParameter(
    EventRef event, EventParamName name, EventParamType type, UInt32 size, const void* data);
// Coerces between the integer types where the value fits; a buffer shorter than the value gets
// its first bytes and noErr (outActualSize tells the full size).
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType,
    EventParamType* outActualType, UInt32 bufferSize, UInt32* outActualSize, void* outData);
EventTime GetCurrentEventTime();

UInt32 GetCurrentKeyModifiers(); // held now
UInt32 GetCurrentEventKeyModifiers(); // as of the event being handled
UInt32 GetCurrentButtonState(); // bit 0 = primary, bit 1 = secondary

// ---- The queue ----
using EventComparatorProcPtr = Boolean (*)(EventRef inEvent, void* inCompareData);
using EventComparatorUPP = EventComparatorProcPtr;
inline EventComparatorUPP NewEventComparatorUPP(EventComparatorProcPtr p) { return p; }
inline void DisposeEventComparatorUPP(EventComparatorUPP) { }

EventQueueRef GetMainEventQueue();
EventQueueRef GetCurrentEventQueue();
// The first queued event the comparator accepts (not retained; it stays in the queue).
EventRef FindSpecificEventInQueue(EventQueueRef queue, EventComparatorUPP comparator, void* data);
ItemCount GetNumEventsInQueue(EventQueueRef queue);
OSStatus RemoveEventFromQueue(EventQueueRef queue, EventRef event);
Boolean IsUserCancelEventRef(EventRef event); // command-period or escape
// Looks at the input that arrived (without dispatching it) for a user cancel, and removes it.
Boolean CheckEventQueueForUserCancel();

// ---- The event loop ----
EventLoopRef GetMainEventLoop();
EventLoopRef GetCurrentEventLoop();
// Dispatches events for up to `inTimeout` (forever: until QuitEventLoop).
OSStatus RunCurrentEventLoop(EventTimeout inTimeout);
OSStatus QuitEventLoop(EventLoopRef loop);
void RunApplicationEventLoop();
// Ends RunApplicationEventLoop; outside it, makes the event wait in progress return.
void QuitApplicationEventLoop();

// ---- Timers ----
using EventLoopTimerProcPtr = void (*)(EventLoopTimerRef inTimer, void* inUserData);
using EventLoopTimerUPP = EventLoopTimerProcPtr;
inline EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr p) { return p; }
inline void DisposeEventLoopTimerUPP(EventLoopTimerUPP) { }

// Fires first after `fireDelay`, then every `interval` (0: once). Timers fire inside event waits,
// tracking loops and Delay.
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
    EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);
// kEventDurationForever: no more firing until set again.
OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire);

// ---- Mouse tracking ----
enum : MouseTrackingResult {
    kMouseTrackingMouseDown = 1,
    kMouseTrackingMouseUp = 2,
    kMouseTrackingMouseExited = 3,
    kMouseTrackingMouseEntered = 4,
    kMouseTrackingMouseDragged = 5,
    kMouseTrackingKeyModifiersChanged = 6,
    kMouseTrackingUserCancelled = 7,
    kMouseTrackingTimedOut = 8,
    kMouseTrackingMouseMoved = 9,
};
enum : OptionBits { kTrackMouseLocationOptionDontConsumeMouseUp = 1 };

// Waits for the pointer to move, the button to change, the modifiers to change, a user cancel
// or the time-out (0 or forever: none). The point is local to `inPort` (null: current port).
OSStatus TrackMouseLocationWithOptions(GrafPtr inPort, OptionBits inOptions, EventTimeout inTimeout,
    Point* outPt, UInt32* outModifiers, MouseTrackingResult* outResult);
OSStatus TrackMouseLocation(GrafPtr inPort, Point* outPt, MouseTrackingResult* outResult);
