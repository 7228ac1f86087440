// A whole session's time limit and the step it is in. A step that never ends (a program that no
// longer answers, a call on an X server held by a stuck client) would otherwise hold the test
// until ctest's own limit, with no word of where: past the limit the step is named, the session
// is abandoned (its program and X server stopped, its home removed) and the test ends failed.
#pragma once

#include "session.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace session {

class Deadline {
public:
    Deadline(Session& s, int seconds);
    ~Deadline(); // the session ended in time
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // Names the step now begun (printed with the time since the session began).
    void Step(const std::string& name);

private:
    void Watch(int seconds);

    Session& s;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::string step = "the start";
    std::thread watcher;
};

} // namespace session
