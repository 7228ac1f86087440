/*
 * Converts between Unix time, UTC counted in seconds from 1904 with a 1/65536 fraction, and local
 * clock time on that same 1904 count. The helpers work in signed 64-bit seconds, and the global
 * calls at the end check pointers and narrow the results to the 32-bit or 48-bit forms. Both calls
 * that read the current time go through Now, so FixNow freezes them together. Zone offsets come
 * from the C library, so local results depend on the process's time zone.
 */
#include "platform/files/dates.h"

#include <ctime>

namespace qb::dates {

namespace {

bool gFixed = false;
int64_t gFixedSeconds = 0;

// Splits the count into 16 high and 32 low bits: 4294967296 becomes high 1, low 0. Times before
// 1904 become 0.
UTCDateTime Pack(int64_t seconds1904, uint16_t fraction)
{
    UTCDateTime d;
    uint64_t s = seconds1904 < 0 ? 0 : uint64_t(seconds1904);
    d.highSeconds = UInt16((s >> 32) & 0xFFFF);
    d.lowSeconds = UInt32(s);
    d.fraction = fraction;
    return d;
}

} // namespace

struct timespec Now()
{
    struct timespec t { };
    if (gFixed) {
        t.tv_sec = time_t(gFixedSeconds);
        return t;
    }
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

void FixNow(int64_t unixSeconds)
{
    gFixed = true;
    gFixedSeconds = unixSeconds;
}

void UnfixNow() { gFixed = false; }

UTCDateTime FromUnix(const struct timespec& t)
{
    // Half a second gives 32768, and 999999999 ns gives 65535, so the result fits 16 bits.
    uint16_t fraction = uint16_t((uint64_t(t.tv_nsec) * 65536) / 1000000000);
    return Pack(int64_t(t.tv_sec) + kUnixFrom1904, fraction);
}

int64_t Seconds1904(const UTCDateTime& d) { return int64_t((uint64_t(d.highSeconds) << 32) | d.lowSeconds); }

struct timespec ToUnix(const UTCDateTime& d)
{
    struct timespec t { };
    t.tv_sec = time_t(Seconds1904(d) - kUnixFrom1904);
    // Rounds down in steps of about 15 µs, so nanoseconds don't survive a round trip exactly.
    t.tv_nsec = long((uint64_t(d.fraction) * 1000000000) >> 16);
    return t;
}

// The offset in force at that moment, daylight saving included; 0 when the library can't convert
// the time.
int64_t LocalOffset(int64_t unixSeconds)
{
    time_t t = time_t(unixSeconds);
    struct tm tm { };
    if (!localtime_r(&t, &tm))
        return 0;
    return tm.tm_gmtoff;
}

int64_t UnixToLocal1904(int64_t unixSeconds)
{
    return unixSeconds + LocalOffset(unixSeconds) + kUnixFrom1904;
}

int64_t LocalToUnix(int64_t localSeconds1904)
{
    // Read the local clock fields as if they were UTC, then let mktime place them in the zone.
    time_t asUtc = time_t(localSeconds1904 - kUnixFrom1904);
    struct tm tm { };
    if (!gmtime_r(&asUtc, &tm))
        return int64_t(asUtc);
    // -1 makes mktime work out daylight saving itself, since gmtime_r always marks it as off.
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    // When mktime fails, the local time is taken as if it were UTC.
    return t == time_t(-1) ? int64_t(asUtc) : int64_t(t);
}

int CompareDates(const UTCDateTime& a, const UTCDateTime& b)
{
    int64_t sa = Seconds1904(a), sb = Seconds1904(b);
    if (sa != sb)
        return sa < sb ? -1 : 1;
    if (a.fraction != b.fraction)
        return a.fraction < b.fraction ? -1 : 1;
    return 0;
}

} // namespace qb::dates

using namespace qb::dates;

void GetDateTime(UInt32* secs)
{
    if (secs)
        *secs = UInt32(uint64_t(UnixToLocal1904(Now().tv_sec)));
}

OSErr GetUTCDateTime(UTCDateTime* utcDateTime, OptionBits)
{
    if (!utcDateTime)
        return paramErr;
    *utcDateTime = FromUnix(Now());
    return noErr;
}

OSErr GetLocalDateTime(LocalDateTime* localDateTime, OptionBits options)
{
    UTCDateTime utc;
    if (OSErr e = GetUTCDateTime(&utc, options))
        return e;
    return ConvertUTCToLocalDateTime(&utc, localDateTime);
}

// The unsigned input widens to 64 bits, so values above 2147483647 stay positive; the result keeps
// its low 32 bits.
OSErr ConvertLocalTimeToUTC(UInt32 localSeconds, UInt32* utcSeconds)
{
    if (!utcSeconds)
        return paramErr;
    *utcSeconds = UInt32(uint64_t(LocalToUnix(localSeconds) + kUnixFrom1904));
    return noErr;
}

OSErr ConvertUTCToLocalTime(UInt32 utcSeconds, UInt32* localSeconds)
{
    if (!localSeconds)
        return paramErr;
    *localSeconds = UInt32(uint64_t(UnixToLocal1904(int64_t(utcSeconds) - kUnixFrom1904)));
    return noErr;
}

OSErr ConvertUTCToLocalDateTime(const UTCDateTime* utcDateTime, LocalDateTime* localDateTime)
{
    if (!utcDateTime || !localDateTime)
        return paramErr;
    int64_t local = UnixToLocal1904(Seconds1904(*utcDateTime) - kUnixFrom1904);
    uint64_t s = local < 0 ? 0 : uint64_t(local);
    localDateTime->highSeconds = UInt16((s >> 32) & 0xFFFF);
    localDateTime->lowSeconds = UInt32(s);
    // Zone offsets are whole seconds, so the fraction carries over unchanged.
    localDateTime->fraction = utcDateTime->fraction;
    return noErr;
}

OSErr ConvertLocalToUTCDateTime(const LocalDateTime* localDateTime, UTCDateTime* utcDateTime)
{
    if (!localDateTime || !utcDateTime)
        return paramErr;
    int64_t local = int64_t((uint64_t(localDateTime->highSeconds) << 32) | localDateTime->lowSeconds);
    // LocalToUnix answers in Unix seconds, so the 1904 offset has to be added back before
    // splitting.
    int64_t s = LocalToUnix(local) + kUnixFrom1904;
    uint64_t u = s < 0 ? 0 : uint64_t(s);
    utcDateTime->highSeconds = UInt16((u >> 32) & 0xFFFF);
    utcDateTime->lowSeconds = UInt32(u);
    utcDateTime->fraction = localDateTime->fraction;
    return noErr;
}
