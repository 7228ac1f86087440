/*
 * Checks the text helpers against literal bytes: length-prefixed strings, Roman and Unicode
 * conversion, 32-bit decimal numbers, the number-format resource, and date and time strings. Many
 * checks fill a Str255 and read it back through PStrToString, so an error in that helper shows up
 * in several groups at once. The tests share no fixture. The decimal separator and the TZ variable
 * are process-wide, and the tests that change them put them back at their end.
 */
#include "platform/text/dates.h"
#include "platform/text/intl.h"
#include "platform/text/numbers.h"
#include "platform/text/pstring.h"
#include "platform/text/utf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using qb::text::PStr;

TEST(PStrings, CopyAppendCompare)
{
    Str255 s;
    qb::text::PStrCopy(s, PStr("hello"));
    EXPECT_EQ(qb::text::PStrToString(s), "hello");
    qb::text::PStrCopy(s, PStr("hello"), 3);
    EXPECT_EQ(qb::text::PStrToString(s), "hel");

    // 200 + 200 would be 400, but the length byte s[0] stops at 255, so 55 of the b's fit and
    // s[255] holds the last of them.
    PStr a(std::string(200, 'a'));
    qb::text::PStrAppend(a, PStr(std::string(200, 'b')));
    EXPECT_EQ(a.size(), 255u);
    EXPECT_EQ(a.s[255], 'b');
    PStr self("ab");
    qb::text::PStrAppend(self, self); // the source may be the destination
    EXPECT_EQ(self.str(), "abab");
    PStr small("abcdef");
    qb::text::PStrAppend(small, PStr("xyz"), 7); // capacity of a shorter string type
    EXPECT_EQ(small.str(), "abcdefx");

    EXPECT_EQ(qb::text::PStrCompare(PStr("abc"), PStr("abcd")), -1);
    // 0xE9 is 233 unsigned and sorts after 'a' (97); compared as signed char it would be -23 and
    // sort before it.
    EXPECT_EQ(qb::text::PStrCompare(PStr("\xE9"), PStr("a")), 1); // unsigned bytes
    EXPECT_EQ(qb::text::PStrCompare(PStr("abc"), PStr("abc")), 0);
}

TEST(PStrings, CStringsConvertAndLongOnesStopAt255)
{
    Str255 p;
    std::string longText(300, 'x');
    CopyCStringToPascal(longText.c_str(), p);
    EXPECT_EQ(p[0], 255);
    CopyCStringToPascal(nullptr, p);
    EXPECT_EQ(p[0], 0);
    // Room for the longest Pascal string, 255 characters, plus the terminator.
    char c[256];
    CopyPascalStringToC(PStr("name"), c);
    EXPECT_STREQ(c, "name");
}

TEST(PStrings, RomanAndUTF8)
{
    // The round trip through all 256 bytes holds only if no two Roman bytes share a character. The
    // string is built in a loop because it includes the zero byte.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    std::string utf8 = qb::text::RomanToUTF8(all);
    EXPECT_TRUE(qb::text::IsValidUTF8(utf8));
    EXPECT_EQ(qb::text::UTF8ToRoman(utf8), all);
    EXPECT_EQ(qb::text::RomanToUTF8("\xDB"), "\xE2\x82\xAC"); // euro
    EXPECT_EQ(qb::text::UTF8ToRoman("\xC4\x81 \xE4\xB8\xAD"), "a ?"); // a-macron -> a; CJK -> ?

    Str255 p;
    qb::text::PStrFromUTF8(p, "caf\xC3\xA9");
    EXPECT_EQ(qb::text::PStrToString(p), "caf\x8E");
    EXPECT_EQ(qb::text::PStrToUTF8(p), "caf\xC3\xA9");
}

TEST(UTF, SixteenAndEightConvertWithMalformedUnitsReplaced)
{
    EXPECT_EQ(qb::text::UTF8ToUTF16("a\xF0\x9F\x98\x80"), u"a\U0001F600");
    EXPECT_EQ(qb::text::UTF16ToUTF8(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(qb::text::UTF8ToUTF16("a\xFF"), u"a\uFFFD");
    EXPECT_EQ(qb::text::UTF16ToUTF8(std::u16string(u"a") + char16_t(0xD800)), "a\xEF\xBF\xBD");
    EXPECT_FALSE(qb::text::IsValidUTF8("\xED\xA0\x80")); // an encoded surrogate
    // High byte first: U+2029 becomes 20 29. Reading back just three bytes yields the unit 00 41
    // and leaves the lone 20 over.
    auto be = qb::text::UTF16ToBigEndian(u"A\u2029");
    EXPECT_EQ(be, (std::vector<uint8_t> { 0x00, 0x41, 0x20, 0x29 }));
    EXPECT_EQ(qb::text::UTF16FromBigEndian(be.data(), 3), u"A"); // an odd byte is ignored
}

TEST(Numbers, NumToStringWritesTheLow32BitsInDecimal)
{
    struct Case {
        long value;
        const char* text;
    };
    const Case cases[] = {
        { 0, "0" }, { -1, "-1" }, { 2147483647L, "2147483647" }, { -2147483647L - 1, "-2147483648" },
        { (1L << 32) + 5, "5" }, // the 32-bit value
    };
    for (const Case& c : cases) {
        Str255 s;
        NumToString(c.value, s);
        EXPECT_EQ(qb::text::PStrToString(s), c.text);
    }
}

TEST(Numbers, StringToNumReadsSignsAndWrapsAt32Bits)
{
    struct Case {
        const char* text;
        long value;
    };
    // The odd digits fit the low four bits of the character: ':' is 0x3A, so 2 * 10 + 10 = 30, and
    // 'a' is 0x61, so 12 * 10 + 1 = 121.
    const Case cases[] = {
        { "123", 123 },
        { "-45", -45 },
        { "+7", 7 },
        { "", 0 },
        { "-", 0 },
        { "2:", 30 }, // ':' counts as the digit 10
        { "12a", 121 }, // 'a' counts as 1
        { "2147483647", 2147483647L },
        { "2147483648", -2147483647L - 1 }, // wraps at 32 bits
        { "4294967296", 0 },
        { "-2147483648", -2147483647L - 1 },
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a call that leaves n untouched fails, even for the
        // empty string.
        long n = 99;
        StringToNum(PStr(c.text), &n);
        EXPECT_EQ(n, c.value) << c.text;
    }
    // Round trip of the extremes.
    for (long v : { 0L, 42L, -42L, 2147483647L, -2147483647L - 1 }) {
        Str255 s;
        NumToString(v, s);
        long back = 0;
        StringToNum(s, &back);
        EXPECT_EQ(back, v);
    }
}

TEST(Intl, IntlResourceFollowsTheDecimalSeparator)
{
    Handle h = GetIntlResource(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ((*h)[0], '.'); // headless
    EXPECT_EQ((*h)[1], ',');
    qb::text::SetDecimalSeparator(',');
    EXPECT_EQ(GetIntlResource(0), h); // the same handle, refreshed
    // h is read again only after the GetIntlResource call above, which is what brings its contents
    // up to date.
    EXPECT_EQ((*h)[0], ',');
    qb::text::SetDecimalSeparator(0);
    EXPECT_EQ((*GetIntlResource(0))[0], '.');
    EXPECT_EQ(GetIntlResource(1), nullptr);
}

// The base value is 35064 days of 86400 seconds: 96 years of 365 days plus 24 leap days.
TEST(Dates, DateAndTimeStrings)
{
    // 2000-01-01 15:04:05 local time, as seconds since 1904.
    const long t = long(3029529600u + 15 * 3600 + 4 * 60 + 5);
    struct Case {
        DateForm form;
        const char* text;
    };
    const Case cases[] = {
        { shortDate, "1/1/00" },
        { abbrevDate, "Jan 1, 2000" },
        { longDate, "Saturday, January 1, 2000" },
    };
    for (const Case& c : cases) {
        Str255 s;
        DateString(t, c.form, s, nullptr);
        EXPECT_EQ(qb::text::PStrToString(s), c.text);
    }
    Str255 s;
    TimeString(t, false, s, nullptr);
    EXPECT_EQ(qb::text::PStrToString(s), "3:04 PM"); // the narrow no-break space becomes a space
    TimeString(t, true, s, nullptr);
    EXPECT_EQ(qb::text::PStrToString(s), "3:04:05 PM");

    // The seconds are local already: the time zone does not shift them.
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the string getenv returned; afterwards old serves only
    // to tell whether TZ was set.
    std::string saved = old ? old : "";
    setenv("TZ", "America/New_York", 1);
    TimeString(t, false, s, nullptr);
    EXPECT_EQ(qb::text::PStrToString(s), "3:04 PM");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");

    // Dates after 2040 (the top bit set) are still after 1904.
    DateString(long(0xFFFFFFFFu), shortDate, s, nullptr);
    EXPECT_EQ(qb::text::PStrToString(s), "2/6/40");
}

} // namespace
