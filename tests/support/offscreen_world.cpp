/*
 * Makes an offscreen world the drawing target for one object's lifetime: the constructor notes the
 * current port and device before switching, drawing goes through the current port, and the pixel
 * readers go straight to the world's own buffer.
 */
#include "support/offscreen_world.h"

#include "platform/quickdraw/qdhooks.h"

#include <gtest/gtest.h>

namespace qb::test {

OffscreenWorld::OffscreenWorld(const Rect& bounds, short depth)
    : bounds_(bounds)
{
    GetGWorld(&savedPort_, &savedDevice_);
    EXPECT_EQ(NewGWorld(&world_, depth, &bounds, nullptr, nullptr, 0), noErr) << "no offscreen world";
    SetGWorld(world_, nullptr);
}

OffscreenWorld::~OffscreenWorld()
{
    // Switching back comes first, so the world is no longer current when it is disposed.
    SetGWorld(savedPort_, savedDevice_);
    DisposeGWorld(world_);
}

void OffscreenWorld::MakeCurrent() const { SetGWorld(world_, nullptr); }

void OffscreenWorld::Fill(const RGBColor& colour) const
{
    // These calls draw into the current port; after another port was made current, MakeCurrent has
    // to come first.
    RGBForeColor(&colour);
    PaintRect(&bounds_);
    ForeColor(blackColor);
}

std::vector<uint32_t> OffscreenWorld::OpaquePixels() const
{
    qd::PixelBuffer buf;
    EXPECT_TRUE(qd::GetPortPixels(world_, &buf));
    std::vector<uint32_t> out;
    for (int v = buf.bounds.top; v < buf.bounds.bottom; ++v)
        for (int h = buf.bounds.left; h < buf.bounds.right; ++h)
            out.push_back(qd::ReadPixelARGB(buf, h, v) | 0xFF000000u);
    return out;
}

uint32_t OffscreenWorld::PixelARGB(int h, int v) const
{
    qd::PixelBuffer buf;
    EXPECT_TRUE(qd::GetPortPixels(world_, &buf));
    return qd::ReadPixelARGB(buf, h, v);
}

} // namespace qb::test
