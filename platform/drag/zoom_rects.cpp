// Zooming outlines: a short run of rectangle outlines from one rectangle to another, which the
// backend shows over every window (gtk: on a window the pointer passes through; headless:
// nothing).
#include "platform/backend/backend.h"
#include "platform/drag/drag.h"

#include <cmath>

namespace qb::drag {

std::vector<Rect> ZoomFrames(const Rect& from, const Rect& to, int steps, ZoomAcceleration acceleration)
{
    std::vector<Rect> frames;
    for (int i = 1; i <= steps; ++i) {
        double t = double(i) / steps;
        if (acceleration == kZoomAccelerate)
            t = t * t;
        else if (acceleration == kZoomDecelerate)
            t = 1 - (1 - t) * (1 - t);
        auto mix = [t](short a, short b) { return short(std::lround(a + (b - a) * t)); };
        frames.push_back(Rect { mix(from.top, to.top), mix(from.left, to.left), mix(from.bottom, to.bottom),
            mix(from.right, to.right) });
    }
    return frames;
}

} // namespace qb::drag

OSErr ZoomRects(const Rect* fromRect, const Rect* toRect, SInt16 zoomSteps, ZoomAcceleration acceleration)
{
    if (!fromRect || !toRect || zoomSteps < 1 || zoomSteps > kMaxZoomSteps
        || acceleration < kZoomNoAcceleration || acceleration > kZoomDecelerate)
        return paramErr;
    const std::vector<Rect> frames = qb::drag::ZoomFrames(*fromRect, *toRect, zoomSteps, acceleration);
    qb::backend::Current().ShowZoomFrames(frames.data(), frames.size());
    return noErr;
}
