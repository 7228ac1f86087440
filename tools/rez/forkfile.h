// The resource fork of any file: in its AppleDouble sidecar, in an AppleSingle file, or the file
// itself when it is a bare resource file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::rez {

// False with a message when the file cannot be read or holds no resource fork.
bool ReadForkOf(const std::string& path, std::vector<uint8_t>& fork, std::string& error);

} // namespace qb::rez
