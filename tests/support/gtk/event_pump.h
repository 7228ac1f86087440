// The event loop the GTK tests run while they wait for the X server: updates are answered
// (drawn with `draw` when given), every other event goes to `onEvent`.
#pragma once

#include "platform/events/events.h"
#include "platform/windows/windows.h"

#include <glib.h>

#include <functional>

namespace qb::test {

// Runs until `done` holds, `onEvent` returns true, or `millis` pass; returns whether it stopped
// before the time was up (or `done` holds at the end).
inline bool PumpEvents(int millis, const std::function<bool()>& done,
    const std::function<void(WindowPtr)>& draw = nullptr,
    const std::function<bool(const EventRecord&)>& onEvent = nullptr)
{
    gint64 end = g_get_monotonic_time() + gint64(millis) * 1000;
    while (g_get_monotonic_time() < end) {
        EventRecord ev;
        if (WaitNextEvent(everyEvent, &ev, 1, nullptr)) {
            if (ev.what == updateEvt) {
                auto w = reinterpret_cast<WindowPtr>(ev.message);
                BeginUpdate(w);
                if (draw)
                    draw(w);
                EndUpdate(w);
            } else if (onEvent && onEvent(ev)) {
                return true;
            }
        }
        if (done())
            return true;
    }
    return done();
}

} // namespace qb::test
