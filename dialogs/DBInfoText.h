// The texts of the database information dialog: a note file's version number and its path on
// two lines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dbinfo {

// A 16-bit version as three decimal digits of four bits each: 0x0207 is "2.0.7"; a last digit
// of 0 is left out (0x0210 is "2.1").
std::string VersionText(uint16_t version);

// The width of a UTF-8 text in pixels.
using MeasureText = std::function<long(const std::string&)>;

// A path (UTF-8) on two lines, each fitting width: the first line holds as much of the
// beginning as fits, the second the rest from the folder after it (or the file name), cut at
// its end; "..." (and "/") marks what was left out between them. Cuts fall only between
// characters, never inside one. The result is the first line, a return and the second part.
std::string TwoLinePath(const std::string& path, long width, const MeasureText& measure);

} // namespace dbinfo
