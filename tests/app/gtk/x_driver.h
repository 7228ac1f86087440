// What a user does to a program on the X server, for the test that starts the program as
// `make run` does: find its window by title, look at it, type and quit. Plain Xlib and XTest,
// kept apart from the toolkit headers (the X11 headers declare names the toolkit layer uses too).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xdriver {

bool Open(); // the display named by DISPLAY, with the test extension
void Close();
// A mapped top-level window whose title contains `title`, or 0.
unsigned long FindWindow(const std::string& title);
// The window's pixels (0xRRGGBB, row by row); empty when it cannot be read.
std::vector<uint32_t> Capture(unsigned long window, int& width, int& height);
bool WritePNG(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path);
void Focus(unsigned long window);
void Type(const std::string& lowercaseLetters); // letters and spaces
void PressControl(char letter);

} // namespace xdriver
