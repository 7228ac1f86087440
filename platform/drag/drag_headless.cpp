// The simulated drag of the headless backend: our drags follow the scripted mouse through the
// event layer's tracking loop (timers keep firing, Escape cancels), and a test can play another
// program's drag or receive ours outside our windows.
#include "platform/drag/drag_internal.h"
#include "platform/drag/headless_drag.h"

#include "platform/backend/headless.h"
#include "platform/events/carbon_events.h"

namespace qb::drag {
namespace {

headless::OutsideReceiver gOutside;

} // namespace

OSErr TrackHeadless(DragRef d)
{
    Tracker tracker;
    auto step = [&](Point p, SInt16 mods) {
        WindowRecord* w = WindowAt(p);
        NoteMouse(d, w, p, mods);
        tracker.Move(d, w);
    };
    Point p;
    GetGlobalMouse(&p);
    step(p, SInt16(GetCurrentKeyModifiers()));
    for (;;) {
        Point local;
        UInt32 mods = 0;
        MouseTrackingResult result = 0;
        TrackMouseLocationWithOptions(nullptr, 0, kEventDurationSecond / 60, &local, &mods, &result);
        GetGlobalMouse(&p);
        if (result == kMouseTrackingUserCancelled) {
            tracker.Leave(d);
            return userCanceledErr;
        }
        bool released = result == kMouseTrackingMouseUp;
        if (!released && !Button()) {
            // The button went up: take its mouse-up as the tracking call does. Without one, the
            // scripted drag is over once nothing more will come.
            TrackMouseLocationWithOptions(nullptr, 0, kEventDurationSecond / 60, &local, &mods, &result);
            GetGlobalMouse(&p);
            released = result == kMouseTrackingMouseUp || qb::headless::PendingInput() == 0;
        }
        SInt16 now = SInt16(result == kMouseTrackingMouseUp ? mods : GetCurrentKeyModifiers());
        step(p, SInt16(now & ~btnState));
        if (!released)
            continue;
        d->upModifiers = SInt16(now & ~btnState);
        if (tracker.Current())
            return tracker.Drop(d) == noErr ? noErr : userCanceledErr;
        tracker.Leave(d);
        if (gOutside && gOutside(OfferedTargets(d), [d](const std::string& t, std::vector<uint8_t>& out) {
                return ExportTarget(d, t, out);
            }))
            return noErr;
        return userCanceledErr;
    }
}

namespace headless {

OSErr DragFromOutside(const Contents& contents, const std::vector<Point>& path, UInt16 modifiers, bool drop)
{
    std::vector<std::string> targets;
    for (auto& [t, bytes] : contents)
        targets.push_back(t);
    DragRef d = NewIncomingDrag(targets, [contents](const std::string& target, std::vector<uint8_t>& out) {
        for (auto& [t, bytes] : contents)
            if (t == target) {
                out = bytes;
                return true;
            }
        return false;
    });
    if (!d)
        return memFullErr;
    d->tracking = true;
    Tracker tracker;
    for (Point p : path) {
        WindowRecord* w = WindowAt(p);
        NoteMouse(d, w, p, SInt16(modifiers));
        tracker.Move(d, w);
    }
    OSErr result = dragNotAcceptedErr;
    if (drop && !path.empty()) {
        d->upModifiers = SInt16(modifiers);
        result = tracker.Drop(d);
    } else {
        tracker.Leave(d);
    }
    d->tracking = false;
    DisposeDrag(d);
    return result;
}

void SetOutsideReceiver(OutsideReceiver receiver) { gOutside = std::move(receiver); }

} // namespace headless
} // namespace qb::drag
