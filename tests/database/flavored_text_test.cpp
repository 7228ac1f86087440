// Flavored text: line-ending detection and conversion of the text flavour.
#include "database_fixture.h"

using namespace dbtest;

namespace {

// Checks how line endings are detected and converted, both through CFlavoredMemoryText and by
// calling DetectLineEnding and ConvertLineEndings on a handle. A wanted ending is set on the
// source first, and GetFlavorHandle then returns the converted text. The isCopy flag tells the
// caller whether to dispose of that handle. Tables of cases cover single-byte 'TEXT' and 16-bit
// 'utxt' in both byte orders, and conversion must keep the number of breaks.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// 'utxt' bytes: big-endian, or little-endian for a text that starts with its byte-order mark.
std::string Utxt(const std::u16string& text, bool littleEndian = false)
{
    std::string bytes;
    for (char16_t c : text) {
        char high = char(c >> 8), low = char(c & 0xFF);
        // U+000A becomes the bytes 00 0A in big-endian order and 0A 00 in little-endian order.
        bytes += littleEndian ? std::string { low, high } : std::string { high, low };
    }
    return bytes;
}

std::string Converted(const std::string& text, int8_t wanted)
{
    CFlavoredMemoryText source(text);
    source.SetLineEnding(wanted);
    bool isCopy = false;
    Handle h = source.GetFlavorHandle(FourCC("TEXT"), &isCopy);
    // With a wanted ending set, a copy is expected even for "plain", which has no break to change.
    // The copy belongs to the caller, so it is disposed of once its bytes are taken.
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
    // One kind of break throughout gives that kind, with CR LF counted as a single break. Mixed
    // breaks or none fall back to CR.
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
    // Only a CR followed by an LF forms a pair. "\n\r" is therefore two breaks and becomes "\r\r",
    // while "\r\n\r\n" must not grow when CR LF is wanted.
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
        // Guards the table itself: "1\r2\n3\r\n4" and its expected text both hold three breaks.
        EXPECT_EQ(CountLineBreaks(c.expected.data(), c.expected.size(), false),
            CountLineBreaks(c.text.data(), c.text.size(), false));
    }
}

TEST(FlavoredText, UnicodeTextIsConvertedIn16BitUnits)
{
    // U+0D0A is no line break, and neither byte of U+0A0D is one.
    std::u16string text
        = u"a\r\nb" + std::u16string(1, char16_t(0x0D0A)) + std::u16string(1, char16_t(0x0A0D)) + u"\nc";
    Handle h = MakeHandle(Utxt(text));
    EXPECT_EQ(DetectLineEnding(*h, size_t(GetHandleSize(h)), true), kLineEndingCR); // CR LF and LF: mixed
    // Converts inside the handle and returns the number of breaks, not of units: the CR LF pair
    // and the lone LF make 2.
    EXPECT_EQ(ConvertLineEndings(h, true, kLineEndingCR), 2u);
    std::u16string expected
        = u"a\rb" + std::u16string(1, char16_t(0x0D0A)) + std::u16string(1, char16_t(0x0A0D)) + u"\rc";
    EXPECT_EQ(Bytes(h), Utxt(expected));
    DisposeHandle(h);

    // 'utxt' is big-endian: U+0D00 and U+0A00 are letters, not a CR or an LF read backwards;
    // a text that starts with the little-endian mark is read that way.
    struct Case {
        std::u16string text;
        bool littleEndian;
        int8_t wanted;
        std::u16string expected;
    };
    const std::u16string letters = std::u16string { char16_t(0x0D00), char16_t(0x0A00) };
    // In the last case the letters and the LF are stored as 00 0D 00 0A 0A 00. Only the final unit
    // is a break, so a scan that ignored unit boundaries or byte order would change a letter.
    const Case cases[] = {
        { u"a" + letters + u"\rb", false, kLineEndingCRLF, u"a" + letters + u"\r\nb" },
        { u"a\r\n" + letters, false, kLineEndingLF, u"a\n" + letters },
        { u"\uFEFFa\r\n" + letters, false, kLineEndingCR, u"\uFEFFa\r" + letters },
        { u"\uFEFFa\rb" + letters, true, kLineEndingCRLF, u"\uFEFFa\r\nb" + letters },
        { u"\uFEFF" + letters + u"\n", true, kLineEndingCR, u"\uFEFF" + letters + u"\r" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "little-endian " << c.littleEndian << ", wanted " << int(c.wanted));
        std::string bytes = Utxt(c.text, c.littleEndian);
        // The length is passed explicitly because 'utxt' bytes contain zeros.
        CFlavoredMemoryText source(bytes.data(), bytes.size(), true);
        source.SetLineEnding(c.wanted);
        bool isCopy = false;
        Handle converted = source.GetFlavorHandle(FourCC("utxt"), &isCopy);
        EXPECT_EQ(Bytes(converted), Utxt(c.expected, c.littleEndian));
        // Without the copy flag the handle is not the caller's to dispose of.
        if (isCopy)
            DisposeHandle(converted);
    }

    std::string lf = Utxt(Utf16("x\ny\nz"));
    CFlavoredMemoryText source(lf.data(), lf.size(), true);
    EXPECT_EQ(source.GetLineEnding(), kLineEndingLF);
    // A Unicode source does not offer its text as 'TEXT'; the answer is null, not a conversion.
    EXPECT_EQ(source.GetFlavorHandle(FourCC("TEXT"), nullptr), nullptr);
    EXPECT_TRUE(source.HasFlavor(FourCC("utxt")));
}
