// Flavored text: line-ending detection and conversion of the text flavour.
#include "database_fixture.h"

using namespace dbtest;

namespace {

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Converted(const std::string& text, int8_t wanted)
{
    CFlavoredMemoryText source(text);
    source.SetLineEnding(wanted);
    bool isCopy = false;
    Handle h = source.GetFlavorHandle(FourCC("TEXT"), &isCopy);
    EXPECT_TRUE(isCopy);
    std::string out = Bytes(h);
    DisposeHandle(h);
    return out;
}

} // namespace

TEST(FlavoredText, DetectionLooksAtTheBreaksSeen)
{
    struct Case {
        std::string text;
        int8_t ending;
    };
    const Case cases[] = {
        { "a\r\nb\r\nc", kLineEndingCRLF },
        { "a\nb\rc", kLineEndingCR },
        { "a\nb\nc", kLineEndingLF },
        { "no breaks", kLineEndingCR },
        { "ends in a break\n", kLineEndingCR }, // the last byte is not looked at
        { "", kLineEndingCR },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CFlavoredMemoryText source(c.text);
        EXPECT_EQ(source.GetLineEnding(), c.ending);
    }
}

TEST(FlavoredText, AWantedEndingMakesEveryBreakTheSame)
{
    struct Case {
        std::string text;
        int8_t wanted;
        std::string expected;
    };
    const Case cases[] = {
        { "a\rb", kLineEndingCRLF, "a\r\nb" },
        { "a\r\nb", kLineEndingCR, "a\rb" },
        { "a\nb", kLineEndingCR, "a\rb" },
        // Mixed breaks keep their number.
        { "1\r2\n3\r\n4", kLineEndingCRLF, "1\r\n2\r\n3\r\n4" },
        { "1\r\n2\n3\r4", kLineEndingLF, "1\n2\n3\n4" },
        { "\n\r", kLineEndingCR, "\r\r" },
        { "\r\n\r\n", kLineEndingCRLF, "\r\n\r\n" },
        { "plain", kLineEndingCRLF, "plain" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Converted(c.text, c.wanted), c.expected);
        EXPECT_EQ(CountLineBreaks(c.expected.data(), c.expected.size(), false),
            CountLineBreaks(c.text.data(), c.text.size(), false));
    }
}

TEST(FlavoredText, UnicodeTextIsConvertedIn16BitUnits)
{
    // U+0D0A is no line break, and neither byte of U+0A0D is one.
    std::u16string text
        = u"a\r\nb" + std::u16string(1, char16_t(0x0D0A)) + std::u16string(1, char16_t(0x0A0D)) + u"\nc";
    Handle h = MakeHandle(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    EXPECT_EQ(DetectLineEnding(*h, size_t(GetHandleSize(h)), true), kLineEndingCR); // CR LF and LF: mixed
    EXPECT_EQ(ConvertLineEndings(h, true, kLineEndingCR), 2u);
    std::u16string expected
        = u"a\rb" + std::u16string(1, char16_t(0x0D0A)) + std::u16string(1, char16_t(0x0A0D)) + u"\rc";
    ASSERT_EQ(size_t(GetHandleSize(h)), expected.size() * 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(*h), expected.size()), expected);
    DisposeHandle(h);

    std::u16string lf = Utf16("x\ny\nz");
    CFlavoredMemoryText source(lf.data(), lf.size() * 2, true);
    EXPECT_EQ(source.GetLineEnding(), kLineEndingLF);
    EXPECT_EQ(source.GetFlavorHandle(FourCC("TEXT"), nullptr), nullptr);
    EXPECT_TRUE(source.HasFlavor(FourCC("utxt")));
}
