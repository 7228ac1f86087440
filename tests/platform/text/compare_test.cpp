#include "platform/text/case.h"
#include "platform/text/charclass.h"
#include "platform/text/compare.h"
#include "platform/text/pstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using qb::text::PStr;

// Roman bytes: 0x8E e-acute, 0x83 E-acute, 0xA7 sharp s, 0x96 n-tilde, 0xD8 y-diaeresis,
// 0xD9 Y-diaeresis, 0xB5 micro sign, 0xAF O-slash, 0xBF o-slash.
struct EqualCase {
    const char* a;
    const char* b;
    bool caseSens;
    bool diacSens;
    bool equal;
};

const EqualCase kEqualCases[] = {
    { "abc", "abc", true, true, true },
    { "abc", "ABC", true, true, false },
    { "abc", "ABC", false, true, true },
    { "\x8E", "e", false, true, false },
    { "\x8E", "e", false, false, true },
    { "\x83", "e", false, false, true },
    { "\x83", "e", true, false, false },
    { "\x83", "E", true, false, true },
    { "\x83lan", "ELAN", false, false, true },
    { "\xA7", "ss", false, false, false }, // one character never equals two
    { "stra\xA7"
      "e",
        "STRA\xA7"
        "E",
        false, true, true },
    { "\xAF", "o", false, false, true },
    { "\xBF", "\xAF", false, true, true },
    { "\xD8", "\xD9", false, true, true },
    { "abc", "abcd", false, false, false },
    { "", "", true, true, true },
    { "a\x01", "a", false, false, false },
};

TEST(Compare, EqualStringAndRelStringAgreeUnderEachSensitivity)
{
    for (const EqualCase& c : kEqualCases) {
        EXPECT_EQ(EqualString(PStr(c.a), PStr(c.b), c.caseSens, c.diacSens), c.equal)
            << c.a << " / " << c.b << " case " << c.caseSens << " diac " << c.diacSens;
        // RelString is 0 exactly for equal strings, and antisymmetric otherwise.
        short ab = RelString(PStr(c.a), PStr(c.b), c.caseSens, c.diacSens);
        short ba = RelString(PStr(c.b), PStr(c.a), c.caseSens, c.diacSens);
        EXPECT_EQ(ab == 0, c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(ab, -ba) << c.a << " / " << c.b;
    }
    EXPECT_TRUE(EqualString(nullptr, PStr(""), true, true));
}

TEST(Compare, OrderIsByLettersNotBytes)
{
    struct Case {
        const char* a;
        const char* b;
        int rel; // both sensitive
    };
    const Case cases[] = {
        { "a", "b", -1 },
        { "\x8E", "f", -1 }, // e-acute sorts with e, before f (its byte is larger)
        { "Zebra", "apple", 1 }, // case does not put upper case first
        { "apple", "apples", -1 },
        { "abc", "abc", 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelString(PStr(c.a), PStr(c.b), true, true), c.rel) << c.a << " / " << c.b;
        EXPECT_EQ(CompareString(PStr(c.a), PStr(c.b), nullptr), c.rel) << c.a << " / " << c.b;
    }
    EXPECT_EQ(RelString(PStr("Zebra"), PStr("apple"), false, false), 1);
    EXPECT_EQ(RelString(PStr("ABC"), PStr("abc"), false, false), 0);
}

TEST(Compare, CompareTextIsZeroOnlyForIdenticalBytes)
{
    EXPECT_EQ(CompareText("abc", "abc", 3, 3, nullptr), 0);
    EXPECT_NE(CompareText("abc", "ABC", 3, 3, nullptr), 0);
    EXPECT_EQ(CompareText("abc", "ABC", 3, 3, nullptr), -CompareText("ABC", "abc", 3, 3, nullptr));
    // The collator ignores control characters; the byte tie-break does not.
    EXPECT_NE(CompareText("a\x01", "a", 2, 1, nullptr), 0);
    EXPECT_EQ(CompareText("abcdef", "abc", 3, 3, nullptr), 0); // only the given lengths count
    EXPECT_EQ(CompareText(nullptr, "", 0, 0, nullptr), 0);
    EXPECT_EQ(CompareText("a", "b", -5, 0, nullptr), 0); // negative lengths count as empty
}

TEST(Compare, IdenticalStringTellsCaseAndMarksApart)
{
    EXPECT_EQ(IdenticalString(PStr("Name"), PStr("Name"), nullptr), 0);
    EXPECT_EQ(IdenticalString(PStr("Name"), PStr("name"), nullptr), 1);
    EXPECT_EQ(IdenticalString(PStr("\x8E"), PStr("e"), nullptr), 1);
}

TEST(Case, UpperAndLowerInPlace)
{
    // Letters whose partner Roman lacks (sharp s, micro sign) stay.
    std::string s = "abc\x8E\x96\xD8\xA7\xB5 1!";
    UppercaseText(s.data(), short(s.size()), 0);
    EXPECT_EQ(s, "ABC\x83\x84\xD9\xA7\xB5 1!");
    LowercaseText(s.data(), short(s.size()), -1);
    EXPECT_EQ(s, "abc\x8E\x96\xD8\xA7\xB5 1!");

    std::string part = "abcd";
    UppercaseText(part.data(), 2, 0);
    EXPECT_EQ(part, "ABcd");
    UppercaseText(part.data(), 0, 0);
    UppercaseText(part.data(), -3, 0);
    EXPECT_EQ(part, "ABcd");

    // Greek text in the Greek script.
    std::string greek = "\xE1\xE2"; // alpha, beta
    UppercaseText(greek.data(), 2, 6);
    EXPECT_EQ(greek, "\xB0\xB5");
    // A script with no encoding here leaves the text alone.
    std::string kana = "\xB1";
    UppercaseText(kana.data(), 1, 1);
    EXPECT_EQ(kana, "\xB1");
}

TEST(Case, UpperStringAndStripping)
{
    PStr s("\x8E"
           "cole");
    UpperString(s, true);
    EXPECT_EQ(s.str(),
        "\x83"
        "COLE");
    PStr t("\x8E"
           "cole");
    UpperString(t, false);
    EXPECT_EQ(t.str(), "ECOLE");
    std::string u = "\x8A\x8D\xBF"; // a-diaeresis, c-cedilla, o-slash
    StripDiacritics(u.data(), short(u.size()), 0);
    EXPECT_EQ(u, "aco");
}

TEST(CharClass, CharacterTypeGivesClassAndCaseOfRomanBytes)
{
    struct Case {
        char byte;
        short type;
    };
    const Case cases[] = {
        { 'a', smCharAscii },
        { 'Z', short(smCharAscii | smCharUpper) },
        { '\x8E', smCharEuro },
        { '\x83', short(smCharEuro | smCharUpper) },
        { '5', short(smCharPunct | smPunctNumber) },
        { ' ', short(smCharPunct | smPunctBlank) },
        { '\t', short(smCharPunct | smPunctBlank) },
        { '\r', short(smCharPunct | smPunctBlank) },
        { '\n', short(smCharPunct | smPunctBlank) },
        { '\xCA', short(smCharPunct | smPunctBlank) }, // no-break space
        { '.', short(smCharPunct | smPunctNormal) },
        { '$', short(smCharPunct | smPunctSymbol) },
        { '\x01', short(smCharPunct | smPunctNormal) },
    };
    for (const Case& c : cases) {
        char buf[3] = { 'x', c.byte, 'x' };
        EXPECT_EQ(CharacterType(buf, 1, 0), c.type) << int(uint8_t(c.byte));
        EXPECT_EQ(CharacterByteType(buf, 1, 0), smSingleByte);
    }
    // The blank test the callers use.
    char sp = ' ';
    EXPECT_EQ(CharacterType(&sp, 0, 0) & 0x0F0F, 0x0300);
}

TEST(CharClass, WordBoundsAroundAnOffsetByEdge)
{
    struct Case {
        const char* text;
        size_t offset;
        bool leading;
        size_t start;
        size_t end;
    };
    const Case cases[] = {
        { "hello world", 2, true, 0, 5 }, { "hello world", 5, true, 5, 6 }, // the space after the word
        { "hello world", 5, false, 0, 5 }, // the character before the offset
        { "hello world", 11, true, 6, 11 }, // past the end: the last word
        { "hello world", 0, false, 0, 5 }, { "don't stop", 1, true, 0, 5 }, { "a\rb", 1, true, 1, 2 },
        { "x  y", 2, true, 1, 3 }, // a run of blanks is one word
        { "caf\x8E ok", 2, true, 0, 4 }, // e-acute is a letter
    };
    for (const Case& c : cases) {
        size_t s = 99, e = 99;
        qb::text::FindWordBreaks(c.text, std::strlen(c.text), c.offset, c.leading, 0, &s, &e);
        EXPECT_EQ(s, c.start) << c.text << " @" << c.offset;
        EXPECT_EQ(e, c.end) << c.text << " @" << c.offset;
    }
    size_t s = 9, e = 9;
    qb::text::FindWordBreaks("", 0, 0, true, 0, &s, &e);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(e, 0u);
}

} // namespace
