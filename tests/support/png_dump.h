// Writes ports, offscreen worlds and pixel maps to PNG files for golden comparisons and for
// looking at what a test drew.
#pragma once

#include <string>

#include "platform/quickdraw/quickdraw.h"

namespace qb::test {

// Writes every pixel of the port's pixel map (any depth) as an opaque PNG. False on failure.
bool WritePortPNG(CGrafPtr port, const std::string& path);
bool WritePixMapPNG(PixMapHandle pm, const std::string& path);

// $QUILLBOX_SCREENSHOT_DIR/<name>.png (the folder is made when missing), or "" when unset.
std::string ScreenshotPath(const std::string& name);

// Writes the port to ScreenshotPath(name) when the screenshot folder is set; true otherwise too.
bool SaveScreenshot(CGrafPtr port, const std::string& name);

} // namespace qb::test
