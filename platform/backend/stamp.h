// Test-only: the moments a test or benchmark times the whole program by. A stamp appends
// "<monotonic µs> <peak resident kB>" to a file; the monotonic clock is CLOCK_MONOTONIC.
#pragma once

#include <string>

namespace qb::backend {

void WriteStamp(const std::string& path);

// The file named by QUILLBOX_DRAWN_STAMP, stamped once, when a document window the toolkit has
// drawn into first reaches the screen (gtk backend); empty when the variable is not set.
const std::string& DrawnStampPath();

} // namespace qb::backend
