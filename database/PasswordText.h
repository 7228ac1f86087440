// Passwords as the note file format keeps them: the Mac Roman bytes of what was typed.
#pragma once

#include "platform/base/types.h"

#include <string_view>

// The Mac Roman bytes of a typed password (UTF-8) as a length-prefixed string. False, `out`
// empty, when it is empty, longer than 255 bytes, or holds a character Mac Roman lacks or a
// control character (a text field's stand-in for such a character): such a password could not
// be typed the same way again on every system that reads the file.
bool PasswordFromUTF8(std::string_view utf8, Str255 out);
