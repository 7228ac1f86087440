// Test API of the headless backend: scripted input, the virtual clock, what windows show.
// Input calls queue one native event each, due `afterTicks` after the one before it arrived.
// Every pump of the event layer delivers what is due; waits let the clock run to the next input,
// and a tracking loop's poll moves it by a tick. So a test can script a whole click, drag and
// release (with delays to see the steps) before calling code that tracks the mouse.
#pragma once

#include "platform/backend/backend.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qb::headless {

void MouseDown(Point global, UInt16 modifiers = 0, int button = 1, uint32_t afterTicks = 0);
void MouseUp(Point global, UInt16 modifiers = 0, int button = 1, uint32_t afterTicks = 0);
void MouseMove(Point global, UInt16 modifiers = 0, uint32_t afterTicks = 0);
void Click(Point global, UInt16 modifiers = 0, int button = 1); // down, then up
// A key press; the character comes from the US layout unless given.
void KeyDown(UInt16 keyCode, UInt16 modifiers = 0, uint32_t afterTicks = 0);
void KeyDownChar(UInt16 keyCode, UInt8 charCode, UInt16 modifiers = 0, uint32_t afterTicks = 0);
void KeyRepeat(UInt16 keyCode, UInt16 modifiers = 0, uint32_t afterTicks = 0);
void KeyUp(UInt16 keyCode, UInt16 modifiers = 0, uint32_t afterTicks = 0);
void Wheel(Point global, int axis, int delta, UInt16 modifiers = 0, uint32_t afterTicks = 0);

// Another application took the focus (false) or gave it back (true).
void SetApplicationActive(bool active, uint32_t afterTicks = 0);
// What the user does through a window manager.
void UserSetBounds(const void* owner, const Rect& client, uint32_t afterTicks = 0);
void UserClose(const void* owner, uint32_t afterTicks = 0);
void UserZoom(const void* owner, uint32_t afterTicks = 0);
void UserFocus(const void* owner, uint32_t afterTicks = 0); // gives the window the focus

// Runs `action` when the script reaches it (after the inputs queued before it).
void Call(std::function<void()> action, uint32_t afterTicks = 0);
// Holds the inputs queued after this until a document window is shown and has the focus.
void AwaitDocumentFocus();
// Holds the inputs queued after this until the program next looks for an event and finds
// nothing to handle, no window left to draw included.
void AwaitNothingToHandle();
// Called by the event queue when a look for events, updates included, found none.
void NoteNothingToHandle();

// Test-only: a whole program started by a test is driven by the script file named by the
// environment variable QUILLBOX_INPUT_SCRIPT, queued when the headless backend is made (see
// headless_script.cpp for its lines). False when the file cannot be read or a line is wrong.
bool LoadInputScript(const std::string& path);

size_t PendingInput();
void DeliverAll(); // deliver every scripted input now
void DiscardInput();

// The virtual clock.
void AdvanceTicks(uint32_t ticks);
void AdvanceMicros(int64_t micros);

// Native windows by owner (the toolkit window).
qb::backend::PixelBuffer WindowPixels(const void* owner);
bool WindowShown(const void* owner);
Rect WindowClientBounds(const void* owner);
std::string WindowTitle(const void* owner);
bool WindowFocused(const void* owner);
// The native stacking order last pushed by the toolkit, front to back.
std::vector<const void*> NativeStackingOrder();

// Screens of the virtual display (default: one 1280 × 1024 screen, work area the same).
void SetScreens(const std::vector<Rect>& bounds, const std::vector<Rect>& workAreas);
// Settings (defaults: double click 400 ms within 5 px, caret cycle 1200 ms, drag 4 px).
void SetSettings(int doubleClickMillis, int cursorBlinkMillis);
int BeepCount();
// What the pointer looks like (as last set through the backend).
bool CursorShown();
std::string CursorThemeName();

} // namespace qb::headless
