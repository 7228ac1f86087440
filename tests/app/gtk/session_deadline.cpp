/*
 * A watcher thread waits until the destructor sets a flag or the limit passes, then names the last
 * step and ends the process.
 */
#include "session_deadline.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace session {

Deadline::Deadline(Session& session, int seconds)
    : s(session)
    , watcher([this, seconds] { Watch(seconds); })
{
}

Deadline::~Deadline()
{
    {
        // Set under the lock, or the watcher could miss the wake-up between its check and its
        // wait.
        std::lock_guard<std::mutex> hold(lock);
        done = true;
    }
    ended.notify_all();
    watcher.join();
}

void Deadline::Step(const std::string& name)
{
    std::lock_guard<std::mutex> hold(lock);
    step = name;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fprintf(stdout, "%6.1f s: %s\n", seconds, name.c_str());
    fflush(stdout);
}

void Deadline::Watch(int seconds)
{
    std::unique_lock<std::mutex> hold(lock);
    // The wait releases the lock, so Step can run meanwhile.
    if (ended.wait_for(hold, std::chrono::seconds(seconds), [this] { return done; }))
        return;
    // The test's own thread may be blocked in any call: this one ends the process.
    fprintf(stdout, "\nThe session took more than %d s: stuck in %s\n", seconds, step.c_str());
    // Needed because _exit flushes no stdio buffers.
    fflush(stdout);
    s.Abandon();
    _exit(1);
}

} // namespace session
