// Dates: seconds since 1904-01-01 (local for the old calls, UTC for UTCDateTime), and the
// conversions between them and Unix time.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"

#include <cstdint>
#include <ctime>

using OptionBits = UInt32;

// Seconds since 1904-01-01 00:00 UTC in 48 bits, and a 1/65536 s fraction.
struct UTCDateTime {
    UInt16 highSeconds = 0;
    UInt32 lowSeconds = 0;
    UInt16 fraction = 0;
};

// The same layout, counted in local time.
struct LocalDateTime {
    UInt16 highSeconds = 0;
    UInt32 lowSeconds = 0;
    UInt16 fraction = 0;
};

// Local seconds since 1904 (wraps in 2040, as the classic call does).
void GetDateTime(UInt32* secs);
OSErr GetUTCDateTime(UTCDateTime* utcDateTime, OptionBits options);
OSErr GetLocalDateTime(LocalDateTime* localDateTime, OptionBits options);

OSErr ConvertLocalTimeToUTC(UInt32 localSeconds, UInt32* utcSeconds);
OSErr ConvertUTCToLocalTime(UInt32 utcSeconds, UInt32* localSeconds);
OSErr ConvertUTCToLocalDateTime(const UTCDateTime* utcDateTime, LocalDateTime* localDateTime);
OSErr ConvertLocalToUTCDateTime(const LocalDateTime* localDateTime, UTCDateTime* utcDateTime);

namespace qb::dates {

constexpr int64_t kUnixFrom1904 = 2082844800; // 1904-01-01 to 1970-01-01
constexpr int64_t k2000From1904 = 3029529600; // 1904-01-01 to 2000-01-01

// The current time; a test may fix it (FixNow) so that every clock reading answers it.
struct timespec Now();
void FixNow(int64_t unixSeconds);
void UnfixNow();

UTCDateTime FromUnix(const struct timespec& t);
struct timespec ToUnix(const UTCDateTime& d);
int64_t Seconds1904(const UTCDateTime& d); // whole seconds since 1904 (UTC)

// Offset of local time from UTC at the given instant (seconds east of Greenwich).
int64_t LocalOffset(int64_t unixSeconds);
int64_t LocalToUnix(int64_t localSeconds1904);
int64_t UnixToLocal1904(int64_t unixSeconds);

// Orders two catalog dates (for newer-than tests): -1, 0 or 1.
int CompareDates(const UTCDateTime& a, const UTCDateTime& b);

} // namespace qb::dates
