// Event-loop timers, on the tick clock. They fire from the pump, so inside event waits,
// tracking loops and Delay.
#include "platform/events/events_internal.h"

#include <algorithm>
#include <cmath>

// gTimers shares ownership of each timer, and callers hold its bare address as their handle.
struct OpaqueEventLoopTimerRef {
    EventLoopTimerUPP proc = nullptr;
    void* userData = nullptr;
    int64_t next = qb::events::kForever; // µs on the tick clock
    int64_t interval = 0; // 0: fires once
    bool firing = false;
    bool removed = false;
};

struct OpaqueEventLoopRef { };

namespace {

std::vector<std::shared_ptr<OpaqueEventLoopTimerRef>> gTimers;
OpaqueEventLoopRef gMainLoop;

// Rounds up, so a tiny positive delay becomes 1 µs and not 0. Negative input gives -1, and huge
// input gives kForever before the cast could overflow.
int64_t ToMicros(EventTimerInterval seconds)
{
    if (seconds < 0)
        return -1;
    double us = std::ceil(seconds * 1e6);
    return us > 1e17 ? qb::events::kForever : int64_t(us);
}

// Compares addresses without reading through the handle, so one that is no longer listed gives
// null.
std::shared_ptr<OpaqueEventLoopTimerRef> Find(EventLoopTimerRef t)
{
    for (auto& p : gTimers)
        if (p.get() == t)
            return p;
    return nullptr;
}

} // namespace

EventLoopRef GetMainEventLoop() { return &gMainLoop; }
EventLoopRef GetCurrentEventLoop() { return &gMainLoop; }

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
    EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer)
{
    if (!loop || !proc || !outTimer)
        return paramErr;
    auto t = std::make_shared<OpaqueEventLoopTimerRef>();
    t->proc = proc;
    t->userData = userData;
    int64_t delay = ToMicros(fireDelay);
    // A negative or endless delay installs the timer dormant, until SetEventLoopTimerNextFireTime
    // gives it a time.
    t->next = delay < 0 || delay == qb::events::kForever ? qb::events::kForever
                                                         : qb::backend::NowMicros() + delay;
    int64_t every = ToMicros(interval);
    t->interval = every < 0 || every == qb::events::kForever ? 0 : every;
    gTimers.push_back(t);
    *outTimer = t.get();
    return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer)
{
    auto t = Find(timer);
    if (!t)
        return paramErr;
    // A pass under way walks its own copy of the list, so erasing alone would not stop it from
    // firing this timer.
    t->removed = true;
    gTimers.erase(std::remove(gTimers.begin(), gTimers.end(), t), gTimers.end());
    return noErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timer, EventTimerInterval nextFire)
{
    auto t = Find(timer);
    if (!t)
        return paramErr;
    int64_t delay = ToMicros(nextFire);
    // Called from the timer's own callback, this replaces the re-arming FireDueTimers did
    // beforehand.
    t->next = delay < 0 || delay == qb::events::kForever ? qb::events::kForever
                                                         : qb::backend::NowMicros() + delay;
    return noErr;
}

namespace qb::events {

int64_t NextTimerMicros()
{
    int64_t next = kForever;
    // A timer inside its callback is left out: FireDueTimers would skip it, so its due time would
    // wake a nested wait for nothing.
    for (auto& t : gTimers)
        if (!t->firing)
            next = std::min(next, t->next);
    return next;
}

void FireDueTimers()
{
    int64_t now = backend::NowMicros();
    // The copy also keeps a timer alive while its own callback removes it.
    auto timers = gTimers; // a timer may install or remove timers
    for (auto& t : timers) {
        if (t->removed || t->firing || t->next > now)
            continue;
        // Re-arm before the call, keeping the interval; a timer late by more than one interval
        // fires once and starts again from now.
        if (t->interval > 0) {
            // With interval 100 and next 1000, a pass at 1050 sets next to 1100, and a pass at
            // 1350 sets it to 1450.
            t->next += t->interval;
            if (t->next <= now)
                t->next = now + t->interval;
        } else {
            t->next = kForever;
        }
        t->firing = true;
        // An escaping exception would leave firing set, and the timer would be skipped from then
        // on.
        try {
            t->proc(t.get(), t->userData);
        } catch (...) {
        }
        t->firing = false;
    }
}

} // namespace qb::events
