// An X server of a test's own (Xvfb, one 1280 × 1024 screen of depth 24), on a display it
// chooses itself (-displayfd), so that tests started side by side never race for one.
#pragma once

#include <string>
#include <sys/types.h>

namespace xserver {

// Starts it and waits until it takes clients: its process, with `display` set to ":N"; -1, with
// `why`, when it does not start.
pid_t Start(std::string& display, std::string& why);
// Ends it and waits for its end.
void Stop(pid_t server);

} // namespace xserver
