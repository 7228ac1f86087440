// Font family names for the font-name opcode, kept apart from the drawing headers.
#pragma once

#include <string>

namespace qb::pictures::detail {

std::string FontFamilyName(short family); // empty for an unknown family
short FontFamilyNumber(const std::string& name, short fallback);

} // namespace qb::pictures::detail
