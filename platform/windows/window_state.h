// Internal to platform/windows: the state each window keeps beside its record, the window
// list and the helpers its files share.
#pragma once

#include "platform/backend/backend.h"
#include "platform/base/intlimits.h"
#include "platform/events/event_hooks.h"
#include "platform/windows/windows.h"

#include <vector>

namespace qb::windows {

struct WindowState {
    bool ownsStorage = false;
    backend::NativeWindow* native = nullptr;
    EventTargetRef target = nullptr;
    // The back buffer: the strip rows, then the content rows; the port sits over the latter.
    std::vector<uint32_t> pixels;
    int bufWidth = 0;
    int bufHeight = 0;
    Rect content; // global
    short strip = 0;
    bool floating = false;
    WindowModality modality = kWindowModalityNone;
    bool modalitySet = false; // else the class decides
    bool isSheet = false;
    WindowRef sheetParent = nullptr;
    WindowRef shownSheet = nullptr;
    RgnHandle savedVisRgn = nullptr; // between BeginUpdate and EndUpdate
    Point savedVisOrigin; // the port's origin when savedVisRgn was taken
    RGBColor contentColor { 0xFFFF, 0xFFFF, 0xFFFF };
    HISize minSize { 1, 1 };
    HISize maxSize { kMaxSInt16, kMaxSInt16 };
    bool hasUserState = false;
    Rect userState;
    // A click we made up for a window-manager button (close, zoom), and where.
    WindowPartCode pendingPart = 0;
    Point pendingPoint;
    bool suspendHidden = false; // a hide-on-suspend floater while the application is suspended
};

inline WindowState& S(WindowRef w) { return *w->qbState; }

void ReadScreens(); // the backend's screens to the drawing layer
// Ensures Init ran; every entry point that can make or find windows calls it.
void EnsureInit();
bool Valid(WindowRef w);

// The list, front to back, floaters first.
std::vector<WindowRef>& List();
WindowRef ActiveWindow();
bool IsModal(WindowRef w); // blocks the other regular windows while in front
bool ShownOnScreen(WindowRef w); // visible and not hidden for suspend
void InsertNew(WindowRef w, WindowPtr behind);
void RemoveFromList(WindowRef w);
WindowRef UserFocus(); // the window that gets the keys
// Keeps "active = frontmost visible regular window", queues the activate events and pushes the
// order to the backend.
void OrderChanged();
// Pushes the order and the focus to the backend when they changed since the last push (always
// with `force`).
void PushOrder(bool force);

// Geometry.
backend::FrameExtents FrameOf(WindowRef w);
Rect ClientRect(WindowRef w); // strip + content
Rect StructureRect(WindowRef w);
Rect StripRect(WindowRef w);
Rect TitleBarRect(WindowRef w);
Rect CloseBoxRect(WindowRef w);
Rect ZoomBoxRect(WindowRef w);
Rect GrowBoxRect(WindowRef w);
bool HasGrowBox(WindowRef w);
bool HasZoomBox(WindowRef w);
void UpdateRegions(WindowRef w); // strucRgn and contRgn from the geometry
// Moves and resizes the content; with `toNative` asks the backend too. Sends the bounds-changed
// event with `attributes` plus what changed.
void ApplyContentBounds(
    WindowRef w, const Rect& content, UInt32 attributes, bool toNative, bool invalidateNewArea);
// Reallocates the buffer for the current content size and strip, keeping what fits.
void Reallocate(WindowRef w, int width, int contentHeight, short strip);
// Lets the menu code draw the strip of a (re)made buffer.
void PaintStrip(WindowRef w);
// A point in the menu code's own bar window.
bool InMenuCodeBar(Point p);

// Local <-> global for a window's port (follows SetOrigin).
Point LocalOriginGlobal(WindowRef w); // the global position of local (0, 0)

} // namespace qb::windows
