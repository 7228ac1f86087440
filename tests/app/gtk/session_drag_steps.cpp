#include "session_drag_steps.h"

#include "x_driver.h"

#include <unistd.h>

namespace session {

void Screen(const At& a, int& x, int& y)
{
    int wx = 0, wy = 0, w = 0, h = 0;
    xdriver::Geometry(a.window, wx, wy, w, h);
    x = wx + a.x;
    y = wy + a.y;
}

bool DragTo(
    Session& s, const At& from, const At& to, const std::function<bool()>& over, const std::string& step)
{
    int x0, y0, x1, y1;
    Screen(from, x0, y0);
    Screen(to, x1, y1);
    xdriver::MovePointer(x0, y0);
    xdriver::Button(1, true);
    constexpr int kSteps = 16;
    for (int i = 1; i <= kSteps; ++i) {
        usleep(20000); // paced as a hand's, so that the sender sees the drag begin
        xdriver::MovePointer(x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
    }
    int wiggle = 0;
    const bool seen = WaitFor(20, [&] {
        xdriver::MovePointer(x1 + (++wiggle & 1), y1); // each motion is a position the receiver answers
        return over();
    });
    xdriver::MovePointer(x1, y1 + 1);
    s.WaitStill(to.window, 5);
    s.Shot(0, step);
    xdriver::Button(1, false);
    return seen;
}

} // namespace session
