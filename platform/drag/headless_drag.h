// Test API of the simulated drags of the headless backend: another program's drag over our
// windows, and another program receiving our drags where they leave our windows. Our own drags
// follow the scripted mouse (qb::headless::MouseDown, MouseMove, MouseUp before TrackDrag).
#pragma once

#include "platform/drag/drag.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qb::drag::headless {

using Contents = std::vector<std::pair<std::string, std::vector<uint8_t>>>; // target, bytes

// Another program drags data with these targets over the points of `path` (global) and drops
// it at the last one (or leaves without dropping). noErr when one of our windows took the drop,
// dragNotAcceptedErr otherwise.
OSErr DragFromOutside(
    const Contents& contents, const std::vector<Point>& path, UInt16 modifiers = 0, bool drop = true);

// Reads one target of our drag as another program would.
using Reader = std::function<bool(const std::string& target, std::vector<uint8_t>& out)>;
// Another program where our drags are dropped outside our windows: it sees the targets offered
// and takes the drop when it returns true. Null: nobody takes them.
using OutsideReceiver = std::function<bool(const std::vector<std::string>& targets, const Reader& read)>;
void SetOutsideReceiver(OutsideReceiver receiver);

} // namespace qb::drag::headless
