// The Window Manager. A window is a colour port over its own 32-bit back buffer plus the
// window fields; our list (floating layer in front of the regular layer) is the truth for
// order, activation and hiliting, and is pushed to the backend after every change.
//
// Geometry, in global coordinates: the content (the port, whose (0, 0) is its top-left), above
// it the menu bar strip of regular windows (a per-window inset the menu code sets), around both
// the frame (the window manager's with gtk, a fixed virtual one headless). Structure = frame +
// strip + content. FindWindow answers inMenuBar for the strip.
//
// The active window is the frontmost visible regular window; whenever it changes, a deactivate
// event for the old one and an activate event for the new one are queued. Update events come
// from non-empty update regions (kept in global coordinates, like the classic ones).
#pragma once

#include "platform/backend/backend.h"
#include "platform/events/carbon_events.h"
#include "platform/quickdraw/quickdraw.h"

#include <vector>

using WindowClass = UInt32;
using WindowAttributes = UInt32;
using WindowPartCode = SInt16;
using WindowRegionCode = UInt16;
using WindowModality = UInt32;
using WindowTransitionEffect = UInt32;
using WindowTransitionAction = UInt32;

namespace qb::windows {
struct WindowState;
}

struct WindowRecord : GrafPort {
    SInt16 windowKind = 8; // userKind
    Boolean visible = false;
    Boolean hilited = false;
    Boolean goAwayFlag = false;
    Boolean spareFlag = false; // has a zoom box
    RgnHandle strucRgn = nullptr; // global
    RgnHandle contRgn = nullptr; // global
    RgnHandle updateRgn = nullptr; // global
    Str255 titleText = {};
    void* controlList = nullptr; // kept by platform/controls
    PicHandle windowPic = nullptr;
    uintptr_t refCon = 0;
    SInt16 procID = 0;
    WindowClass windowClass = 0;
    WindowAttributes attributes = 0;
    qb::windows::WindowState* qbState = nullptr; // the window layer's own state
};
using WindowPtr = WindowRecord*;
using WindowRef = WindowRecord*;
using WindowPeek = WindowRecord*;
using CWindowPtr = WindowRecord*;

// Window kinds.
enum : SInt16 { dialogKind = 2, userKind = 8, kDialogWindowKind = 2, kApplicationWindowKind = 8 };

// Definition IDs.
enum : SInt16 {
    documentProc = 0,
    dBoxProc = 1,
    plainDBox = 2,
    altDBoxProc = 3,
    noGrowDocProc = 4,
    movableDBoxProc = 5,
    zoomDocProc = 8,
    zoomNoGrow = 12,
    kWindowSheetProc = 1088,
    floatProc = 1985,
    floatGrowProc = 1987,
    floatZoomProc = 1989,
    floatZoomGrowProc = 1991,
};

// Classes.
enum : WindowClass {
    kAlertWindowClass = 1,
    kMovableAlertWindowClass = 2,
    kModalWindowClass = 3,
    kMovableModalWindowClass = 4,
    kFloatingWindowClass = 5,
    kDocumentWindowClass = 6,
    kUtilityWindowClass = 8,
    kHelpWindowClass = 10,
    kSheetWindowClass = 11,
    kToolbarWindowClass = 12,
    kPlainWindowClass = 13,
    kOverlayWindowClass = 14,
    kSheetAlertWindowClass = 15,
    kAltPlainWindowClass = 16,
    kSimpleWindowClass = 18,
    kAllWindowClasses = 0xFFFFFFFF,
};

// Attributes.
enum : WindowAttributes {
    kWindowNoAttributes = 0,
    kWindowCloseBoxAttribute = 1u << 0,
    kWindowHorizontalZoomAttribute = 1u << 1,
    kWindowVerticalZoomAttribute = 1u << 2,
    kWindowFullZoomAttribute = kWindowHorizontalZoomAttribute | kWindowVerticalZoomAttribute,
    kWindowCollapseBoxAttribute = 1u << 3,
    kWindowResizableAttribute = 1u << 4,
    kWindowSideTitlebarAttribute = 1u << 5,
    kWindowNoUpdatesAttribute = 1u << 16,
    kWindowNoActivatesAttribute = 1u << 17,
    kWindowHideOnSuspendAttribute = 1u << 24,
    kWindowStandardHandlerAttribute = 1u << 25,
    kWindowLiveResizeAttribute = 1u << 28,
    kWindowStandardDocumentAttributes = kWindowCloseBoxAttribute | kWindowFullZoomAttribute
        | kWindowCollapseBoxAttribute | kWindowResizableAttribute,
    kWindowStandardFloatingAttributes = kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute,
};

// FindWindow parts.
enum : WindowPartCode {
    inDesk = 0,
    inNoWindow = 0,
    inMenuBar = 1,
    inSysWindow = 2,
    inContent = 3,
    inDrag = 4,
    inGrow = 5,
    inGoAway = 6,
    inZoomIn = 7,
    inZoomOut = 8,
    inCollapseBox = 11,
    inStructure = 15,
};

// Region codes.
enum : WindowRegionCode {
    kWindowTitleBarRgn = 0,
    kWindowTitleTextRgn = 1,
    kWindowCloseBoxRgn = 2,
    kWindowZoomBoxRgn = 3,
    kWindowDragRgn = 5,
    kWindowGrowRgn = 6,
    kWindowCollapseBoxRgn = 7,
    kWindowStructureRgn = 32,
    kWindowContentRgn = 33,
    kWindowUpdateRgn = 34,
    kWindowOpaqueRgn = 35,
    kWindowGlobalPortRgn = 40,
};

// Modality.
enum : WindowModality {
    kWindowModalityNone = 0,
    kWindowModalitySystemModal = 1,
    kWindowModalityAppModal = 2,
    kWindowModalityWindowModal = 3,
};

// Transitions (done at once: no animation).
enum : WindowTransitionEffect {
    kWindowZoomTransitionEffect = 1,
    kWindowSheetTransitionEffect = 2,
    kWindowSlideTransitionEffect = 3
};
enum : WindowTransitionAction {
    kWindowShowTransitionAction = 1,
    kWindowHideTransitionAction = 2,
    kWindowMoveTransitionAction = 3,
    kWindowResizeTransitionAction = 4,
};

enum : OSStatus {
    errInvalidWindowRef = -5600,
    errUnsupportedWindowAttributesForClass = -5603,
    errWindowRegionCodeInvalid = -5604,
    errWindowNotFound = -5610,
};

struct HISize {
    float width = 0;
    float height = 0;
};

// The front of the floating layer when passed as `behind`.
inline WindowPtr const kFirstWindowOfClass = reinterpret_cast<WindowPtr>(-1);

// ---- Making and disposing ----
// `storage`: null, or a WindowRecord (or derived) object the caller made and keeps; the window
// layer fills it in. `behind`: kFirstWindowOfClass (-1) for the front of the window's layer,
// null for its back, or the window to go right behind. Windows start hidden unless `visible`.
WindowPtr NewCWindow(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
    short procID, WindowPtr behind, Boolean goAwayFlag, long refCon);
WindowPtr NewWindow(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
    short procID, WindowPtr behind, Boolean goAwayFlag, long refCon);
// From a "WIND" resource (bounds, procID, visible, close box, refCon, title); null with
// ResError when it is missing or damaged.
WindowPtr GetNewCWindow(short windowID, void* storage, WindowPtr behind);
WindowPtr GetNewWindow(short windowID, void* storage, WindowPtr behind);
OSStatus CreateNewWindow(
    WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds, WindowRef* outWindow);
void DisposeWindow(WindowPtr window); // frees storage the window layer allocated
void CloseWindow(WindowPtr window); // the same, for caller-owned storage
Boolean IsValidWindowPtr(WindowPtr window);

// ---- Identity ----
short GetWindowKind(WindowRef window);
void SetWindowKind(WindowRef window, short kind);
void SetWRefCon(WindowRef window, uintptr_t data);
uintptr_t GetWRefCon(WindowRef window);
void SetWTitle(WindowRef window, ConstStr255Param title);
void GetWTitle(WindowRef window, Str255 title);
CGrafPtr GetWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);
void SetPortWindowPort(WindowRef window);
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);
EventTargetRef GetWindowEventTarget(WindowRef window);
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);
OSStatus HIWindowChangeClass(WindowRef window, WindowClass newClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setThese, WindowAttributes clearThese);
OSStatus SetWindowContentColor(WindowRef window, const RGBColor* color);
OSStatus GetWindowContentColor(WindowRef window, RGBColor* color);
OSStatus SetWindowModality(WindowRef window, WindowModality modality, WindowRef unavailableWindow);
OSStatus GetWindowModality(WindowRef window, WindowModality* outModality, WindowRef* outUnavailableWindow);

// ---- Order and visibility ----
void ShowWindow(WindowPtr window);
void HideWindow(WindowPtr window);
void ShowHide(WindowPtr window, Boolean showFlag);
Boolean IsWindowVisible(WindowRef window);
// Brings the window to the front of its layer (a regular window no further than right behind
// the visible modal windows at the front) and lets it become active.
void SelectWindow(WindowPtr window);
void BringToFront(WindowPtr window);
void SendBehind(WindowPtr window, WindowPtr behindWindow); // null: to the back of its layer
void HiliteWindow(WindowPtr window, Boolean fHilite);
Boolean IsWindowHilited(WindowRef window);
Boolean IsWindowActive(WindowRef window);
WindowPtr FrontWindow(); // the frontmost visible window, floaters included
WindowPtr FrontNonFloatingWindow(); // the frontmost visible regular window
WindowPtr ActiveNonFloatingWindow();
WindowRef GetFrontWindowOfClass(WindowClass inWindowClass, Boolean mustBeVisible);
WindowRef GetNextWindowOfClass(WindowRef inWindow, WindowClass inWindowClass, Boolean mustBeVisible);
WindowRef GetWindowList(); // the frontmost window, visible or not
WindowRef GetNextWindow(WindowRef window);
OSStatus SetUserFocusWindow(WindowRef window); // null: back to the active window
WindowRef GetUserFocusWindow();

// Sheets are separate windows kept right in front of their parent, which they block.
OSStatus ShowSheetWindow(WindowRef sheet, WindowRef parentWindow);
OSStatus HideSheetWindow(WindowRef sheet);
OSStatus GetSheetWindowParent(WindowRef sheet, WindowRef* outParentWindow);

// ---- Position and size (global coordinates) ----
void MoveWindow(WindowPtr window, short hGlobal, short vGlobal, Boolean front); // content's top-left
void SizeWindow(WindowPtr window, short w, short h, Boolean fUpdate);
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds);
OSStatus GetWindowRegion(WindowRef window, WindowRegionCode inRegionCode, RgnHandle ioWinRgn);
OSStatus TransitionWindow(
    WindowRef window, WindowTransitionEffect effect, WindowTransitionAction action, const Rect* bounds);
OSStatus GetAvailableWindowPositioningBounds(GDHandle inDevice, Rect* outAvailableRect);

// The user's moves and resizes from a mouse-down. With a window manager they are handed to it
// (the result arrives as a bounds change, GrowWindow returns 0); headless they track the mouse.
void DragWindow(WindowPtr window, Point startPt, const Rect* boundsRect);
long GrowWindow(WindowPtr window, Point startPt, const Rect* sizeRect); // (height << 16) | width, or 0
Boolean ResizeWindow(WindowRef window, Point startPoint, const Rect* sizeConstraints, Rect* newContentRect);
OSStatus SetWindowResizeLimits(WindowRef window, const HISize* inMinLimits, const HISize* inMaxLimits);
OSStatus GetWindowResizeLimits(WindowRef window, HISize* outMinLimits, HISize* outMaxLimits);

// Zooming between the user state and the standard state (the ideal size fitted to the screen).
void ZoomWindow(WindowPtr window, WindowPartCode partCode, Boolean front);
OSStatus ZoomWindowIdeal(WindowRef window, WindowPartCode partCode, Point* ioIdealSize);
Boolean IsWindowInStandardState(WindowRef window, Point* inIdealSize, Rect* outIdealStandardState);
OSStatus GetWindowIdealUserState(WindowRef window, Rect* outUserState);
OSStatus SetWindowIdealUserState(WindowRef window, const Rect* inUserState);

// ---- Clicks ----
WindowPartCode FindWindow(Point thePoint, WindowPtr* theWindow);
Boolean TrackGoAway(WindowPtr window, Point thePt);
Boolean TrackBox(WindowPtr window, Point thePt, WindowPartCode partCode);
void DrawGrowIcon(WindowPtr window);

// ---- Updates (rectangles and regions in the window port's local coordinates) ----
void BeginUpdate(WindowPtr window); // visible region = visible region ∩ update region, which empties
void EndUpdate(WindowPtr window);
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds);
OSStatus InvalWindowRgn(WindowRef window, RgnHandle region);
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds);
OSStatus ValidWindowRgn(WindowRef window, RgnHandle region);
void InvalRect(const Rect* badRect); // the current port's window
void InvalRgn(RgnHandle badRgn);
void ValidRect(const Rect* goodRect);
void ValidRgn(RgnHandle goodRgn);
// Erases the part of `clobberedRgn` (global) in the window's content and adds it to the update
// region (window null: nothing to paint, there is no desktop to draw).
void PaintOne(WindowPtr window, RgnHandle clobberedRgn);
void PaintBehind(WindowPtr startWindow, RgnHandle clobberedRgn);
void CalcVis(WindowPtr window);
void CalcVisBehind(WindowPtr startWindow, RgnHandle clobberedRgn);

namespace qb::windows {

// Starts the window layer (made on first use too): registers with the event layer, gives the
// drawing layer the backend's screens.
void Init();

// The menu bar strip above the content of a window (menu code), and the default for regular
// document windows made from now on.
void SetStripHeight(WindowRef window, short height);
short StripHeight(WindowRef window);
void SetDefaultStripHeight(short height);
// The strip's pixels (rows 0 .. height - 1 of the window's buffer); tell the backend after
// drawing into them.
qb::backend::PixelBuffer StripPixels(WindowRef window);
void StripDamaged(WindowRef window, const Rect& stripRect);
// Called whenever a window's buffer is made or remade with a strip (the menu code draws it;
// the backend is given the new buffer right after).
void SetStripPainter(void (*painter)(WindowRef window));
// The menu code's own bar window (shown while no regular window is open): FindWindow answers
// inMenuBar, with no window, for the points this test accepts.
void SetMenuBarHitTest(bool (*hit)(Point global));

// Every window, front to back (floaters first), visible or not.
std::vector<WindowRef> AllWindows();

// The backend's window behind a toolkit window (null for a stale reference).
backend::NativeWindow* NativeWindowOf(WindowRef window);

} // namespace qb::windows
