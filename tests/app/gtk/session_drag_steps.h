// A drag as a user's hand makes it in a session: from a point of one window to a point of
// another (or the same), released only once the receiver shows that it sees the drag.
#pragma once

#include "session.h"

#include <functional>
#include <string>

namespace session {

// A point in a window's coordinates.
struct At {
    unsigned long window;
    int x, y;
};

// The point on the screen.
void Screen(const At& a, int& x, int& y);

// A press at `from`, a hand's paced motions to `to` and, once `over` says the receiver sees the
// drag there (and a last motion has been answered), the screen shot as `step` and the release.
// False when the receiver never saw it.
bool DragTo(
    Session& s, const At& from, const At& to, const std::function<bool()>& over, const std::string& step);

} // namespace session
