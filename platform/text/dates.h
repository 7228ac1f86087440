// Dates and times as text: DateString and TimeString over local seconds since 1904, through
// ICU's date formats in the user's locale (en_US_POSIX on the headless backend).
#pragma once

#include "platform/base/types.h"

#include <string>

using DateForm = SInt8;
enum : DateForm { shortDate = 0, longDate = 1, abbrevDate = 2 };

// shortDate: the locale's short form ("1/2/04"); abbrevDate: the medium form ("Jan 2, 2004");
// longDate: the full form ("Friday, January 2, 2004"). The result is Roman text; the
// international handle is ignored.
void DateString(long dateTime, DateForm longFlag, Str255 result, Handle intlHandle);
// The locale's short time ("3:04 PM"), or with seconds its medium time ("3:04:05 PM").
void TimeString(long dateTime, Boolean wantSeconds, Str255 result, Handle intlHandle);

namespace qb::text {

// The same, as UTF-8 (before the conversion to Roman).
std::string FormatDate(UInt32 localSeconds1904, DateForm form);
std::string FormatTime(UInt32 localSeconds1904, bool wantSeconds);

} // namespace qb::text
