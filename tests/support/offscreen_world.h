// An offscreen world as the current port for as long as it lives: tests draw into it and read
// its pixels back.
#pragma once

#include "platform/quickdraw/quickdraw.h"

#include <cstdint>
#include <vector>

namespace qb::test {

class OffscreenWorld {
public:
    // A failure to make the world fails the test; the port and device current before it come
    // back when it goes.
    explicit OffscreenWorld(const Rect& bounds, short depth = 32);
    ~OffscreenWorld();
    OffscreenWorld(const OffscreenWorld&) = delete;
    OffscreenWorld& operator=(const OffscreenWorld&) = delete;

    GWorldPtr port() const { return world_; }
    void MakeCurrent() const;
    // Paints the whole world in the colour (the foreground colour is black again after).
    void Fill(const RGBColor& colour) const;
    // The pixel at (h, v) as 0xAARRGGBB, and as an opaque one; every pixel, row by row, opaque.
    uint32_t PixelARGB(int h, int v) const;
    uint32_t OpaquePixel(int h, int v) const { return PixelARGB(h, v) | 0xFF000000u; }
    std::vector<uint32_t> OpaquePixels() const;

private:
    Rect bounds_;
    GWorldPtr world_ = nullptr;
    CGrafPtr savedPort_ = nullptr;
    GDHandle savedDevice_ = nullptr;
};

} // namespace qb::test
