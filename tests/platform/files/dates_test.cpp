/*
 * Checks the conversions between Unix time, 32-bit seconds since 1904 and the date records with a
 * high part, a low part and a 65536ths fraction. Tests that depend on the time zone hold a Zone
 * for their whole body, so the process-wide TZ is put back when they end.
 */
#include "platform/files/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Runs with another time zone, restoring the old one afterwards.
class Zone {
public:
    explicit Zone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        // Copied into a string, because setenv may invalidate the pointer that getenv returned.
        if (had_)
            old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // A TZ that was unset is removed again, since an empty one would not mean the same. tzset
    // makes the C library notice.
    ~Zone()
    {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

} // namespace

TEST(Dates, ClockReadingsUseTheFixedTimeAndThe1904Epoch)
{
    Zone utc("UTC");
    qb::dates::FixNow(0);
    UInt32 secs = 0;
    GetDateTime(&secs);
    EXPECT_EQ(secs, 2082844800u);
    UTCDateTime now;
    ASSERT_EQ(GetUTCDateTime(&now, 0), noErr);
    EXPECT_EQ(now.highSeconds, 0);
    EXPECT_EQ(now.lowSeconds, 2082844800u);
    // The fixed time is shared state and would otherwise reach later tests.
    qb::dates::UnfixNow();
    GetDateTime(&secs);
    EXPECT_GT(secs, 3600000000u); // later than 2018
}

TEST(Dates, UtcAndLocalConversions)
{
    Zone ny("America/New_York");
    // 2021-01-15 12:00 UTC is 07:00 in New York; 2021-07-15 12:00 UTC is 08:00.
    const int64_t jan = 1610712000, jul = 1626350400;
    UInt32 local = 0, utc = 0;
    ASSERT_EQ(ConvertUTCToLocalTime(UInt32(jan + qb::dates::kUnixFrom1904), &local), noErr);
    EXPECT_EQ(int64_t(local) - qb::dates::kUnixFrom1904, jan - 5 * 3600);
    ASSERT_EQ(ConvertLocalTimeToUTC(local, &utc), noErr);
    EXPECT_EQ(int64_t(utc) - qb::dates::kUnixFrom1904, jan);
    ASSERT_EQ(ConvertUTCToLocalTime(UInt32(jul + qb::dates::kUnixFrom1904), &local), noErr);
    // The offset follows the date converted: 5 hours in January, 4 in July.
    EXPECT_EQ(int64_t(local) - qb::dates::kUnixFrom1904, jul - 4 * 3600);

    UTCDateTime u = qb::dates::FromUnix({ jul, 250000000 });
    LocalDateTime l;
    ASSERT_EQ(ConvertUTCToLocalDateTime(&u, &l), noErr);
    // A quarter of 65536; the zone change leaves it alone.
    EXPECT_EQ(l.fraction, 16384);
    UTCDateTime back;
    ASSERT_EQ(ConvertLocalToUTCDateTime(&l, &back), noErr);
    EXPECT_EQ(qb::dates::CompareDates(back, u), 0);
}

TEST(Dates, UtcDateTimeFieldsAndOrdering)
{
    // 2^32 seconds after 1904 (in 2040) needs the high field.
    UTCDateTime d = qb::dates::FromUnix({ time_t(4294967296LL - qb::dates::kUnixFrom1904), 999999999 });
    EXPECT_EQ(d.highSeconds, 1);
    EXPECT_EQ(d.lowSeconds, 0u);
    // The fraction is cut off, not rounded, so it cannot carry into the seconds. Converted back,
    // 65535/65536 s is about 15,259 ns short of a full second, within the tolerance below.
    EXPECT_EQ(d.fraction, 65535);
    struct timespec t = qb::dates::ToUnix(d);
    EXPECT_EQ(int64_t(t.tv_sec), 4294967296LL - qb::dates::kUnixFrom1904);
    EXPECT_NEAR(double(t.tv_nsec), 1e9, 2e4);

    UTCDateTime a = qb::dates::FromUnix({ 100, 0 }), b = qb::dates::FromUnix({ 100, 500000000 }),
                c = qb::dates::FromUnix({ 101, 0 });
    EXPECT_EQ(qb::dates::CompareDates(a, b), -1);
    EXPECT_EQ(qb::dates::CompareDates(c, b), 1);
    EXPECT_EQ(qb::dates::CompareDates(a, a), 0);
    // Dates before 1904 cannot be stored: they clamp to the epoch.
    EXPECT_EQ(qb::dates::Seconds1904(qb::dates::FromUnix({ -qb::dates::kUnixFrom1904 - 10, 0 })), 0);
}
