// What a user does to a program on the X server, for the test that starts the program as
// `make run` does: find its window by title, look at it, type and quit. Plain Xlib and XTest,
// kept apart from the toolkit headers (the X11 headers declare names the toolkit layer uses too).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xdriver {

bool Open(); // the display named by DISPLAY, with the test extension
bool Open(const std::string& display); // ":N"
void Close();
// A mapped top-level window whose title contains `title`, or 0.
unsigned long FindWindow(const std::string& title);
// The window's pixels (0xRRGGBB, row by row); empty when it cannot be read.
std::vector<uint32_t> Capture(unsigned long window, int& width, int& height);
bool WritePNG(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path);
void Focus(unsigned long window);
void Type(const std::string& lowercaseLetters); // letters and spaces
void PressControl(char letter);

// Printable ASCII with Shift where a character needs it; '\n' is Return and '\t' Tab.
void TypeText(const std::string& text);
// One chord by name: modifiers "ctrl", "shift" and "alt" joined by '+' to a key, which is a
// character or an X key name ("Return", "Tab", "Escape", "Down", "BackSpace", "F2"...).
void Keys(const std::string& chord);

std::string Title(unsigned long window);
// The viewable top-level windows, bottom to top; `overrideRedirect` picks the menus and pop-ups
// (true) or the windows a window manager would manage (false).
std::vector<unsigned long> TopWindows(bool overrideRedirect);
// The window's top-left corner on the screen and its size; false when it is gone.
bool Geometry(unsigned long window, int& x, int& y, int& width, int& height);
// Moves the top-level window's top-left corner to (x, y) on the screen, as a window manager
// moves it for a user (the server has none); false when it is gone.
bool MoveWindow(unsigned long window, int x, int y);
// Paints the whole window in `rgb` (0xRRGGBB) and tells its program that all of it needs painting
// again, as when a window above it goes away; false when it is gone.
bool PaintOver(unsigned long window, uint32_t rgb);
// The window that owns the selection ("CLIPBOARD", "PRIMARY"), or 0 when none does.
unsigned long SelectionOwner(const std::string& selection);
// Makes the driver the selection's owner, through a window of its own that nobody sees; returns
// that window.
unsigned long ClaimSelection(const std::string& selection);

// The pointer, in screen coordinates; buttons 1 (primary) to 3.
void MovePointer(int x, int y);
void Button(int button, bool down);
// A press and release at (x, y) in the window's coordinates.
void Click(unsigned long window, int x, int y, int button = 1);
// Presses at the first point, moves there in `steps` motions to the second, and releases.
void Drag(unsigned long window, int x0, int y0, int x1, int y1, int steps = 12);

} // namespace xdriver
