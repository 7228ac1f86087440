/*
 * Tells a press-and-hold from a click or drag by repeated mouse waits against a half-second tick
 * deadline.
 */
#include "views/MouseTracking.h"

#include "framework/Switchboard.h"
#include "platform/events/carbon_events.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"

#include <cstdlib>

bool TrackMouseOnce(Point& where, uint32_t ticks)
{
    Point at {};
    UInt32 modifiers = 0;
    MouseTrackingResult result = 0;
    OSStatus err = TrackMouseLocationWithOptions(nullptr, kTrackMouseLocationOptionDontConsumeMouseUp,
        EventTimeout(ticks) / 60.0, &at, &modifiers, &result);
    // A timeout counts as success because the button is still down; on failure `where` stays
    // unchanged.
    if (err != noErr || result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled)
        return false;
    where = at;
    return true;
}

bool WaitForMouseHold(bool stayStill)
{
    if (gLastEvent.modifiers & controlKey)
        return true;
    Point start = gLastEvent.where;
    // Tracking reports points local to the current port, so the start must match.
    GlobalToLocal(&start);
    uint32_t end = TickCount() + 30;
    for (uint32_t now = TickCount(); now < end; now = TickCount()) {
        Point at = start;
        if (!TrackMouseOnce(at, end - now))
            return false;
        // Travel is summed: 1 across plus 1 down gives 2 and ends the hold.
        if (stayStill && std::abs(at.h - start.h) + std::abs(at.v - start.v) > 1)
            return false;
    }
    return true;
}
