// Widths from the width cache: the measuring calls agree with each other, the faces and extras
// change widths as the classic drawing did, and hit testing inverts offset-to-pixel.
#include "platform/fonts/font_strike.h"
#include "platform/fonts/font_table.h"
#include "platform/fonts/fonts.h"
#include "platform/fonts/roman.h"
#include "platform/fonts/text_measure.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <string>
#include <vector>

namespace {

using qb::fonts::TextStyle;

const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Roman bytes: letters, punctuation, digits and a few characters above 0x7F (é, ƒ, ≈, ….)
const std::string kSample = "The quick brown fox, jumps! 0123 \x8E\xC4\xC5\xC9 Wally";

std::vector<TextStyle> Styles()
{
    return {
        { 21, normal, 12 },
        { 21, bold, 12 },
        { 20, italic, 9 },
        { 4, normal, 10 },
        { 22, condense, 14 },
        { 3, extend, 18 },
        { 2, outline, 12 },
        { 21, shadow, 12 },
        { 1, underline, 0 },
        { 0, Style(bold | italic), 24 },
        { 21, normal, 12, IntToFixed(3), 0 },
        { 21, normal, 12, 0, IntToFixed(1) },
    };
}

TEST(Measure, TheMeasuringCallsAgree)
{
    for (const TextStyle& st : Styles()) {
        SCOPED_TRACE(
            testing::Message() << "font " << st.font << " face " << int(st.face) << " size " << st.size);
        const auto* t = U(kSample);
        SInt32 n = SInt32(kSample.size());
        std::vector<SInt16> locs(size_t(n) + 1);
        qb::fonts::MeasureLocs(st, t, SInt16(n), locs.data());
        Fixed total = qb::fonts::TextWidthFixed(st, t, size_t(n));
        EXPECT_EQ(locs[size_t(n)], FixedRound(total));
        EXPECT_GT(total, 0);
        Fixed sum = 0;
        for (SInt32 i = 0; i < n; ++i)
            sum += qb::fonts::TextWidthFixed(st, t + i, 1);
        EXPECT_EQ(sum, total);
        for (SInt32 i = 0; i <= n; ++i) {
            Fixed x = qb::fonts::CharToPixelFixed(st, t, n, 0, i);
            ASSERT_EQ(FixedRound(x), locs[size_t(i)]) << "offset " << i;
            ASSERT_EQ(qb::fonts::TextWidthFixed(st, t, size_t(i)), x);
            if (i == n)
                break;
            Fixed w = qb::fonts::TextWidthFixed(st, t + i, 1);
            if (w < IntToFixed(2))
                continue;
            // The left edge of character i is its leading edge; just left of it, the trailing
            // half of the character before.
            Boolean leading = false;
            Fixed remaining = 0;
            EXPECT_EQ(qb::fonts::PixelToChar(st, t, n, 0, x, &leading, &remaining), i);
            EXPECT_TRUE(leading);
            EXPECT_EQ(remaining, IntToFixed(-1));
            if (i > 0 && qb::fonts::TextWidthFixed(st, t + i - 1, 1) >= IntToFixed(2)) {
                EXPECT_EQ(qb::fonts::PixelToChar(st, t, n, 0, x - 1, &leading, &remaining), i);
                EXPECT_FALSE(leading);
            }
            // Past the middle of character i: after it, trailing edge.
            EXPECT_EQ(qb::fonts::PixelToChar(st, t, n, 0, x + w / 2 + 1, &leading, &remaining), i + 1);
            EXPECT_FALSE(leading);
        }
        Boolean leading = true;
        Fixed remaining = 0;
        EXPECT_EQ(qb::fonts::PixelToChar(st, t, n, 0, total + IntToFixed(7), &leading, &remaining), n);
        EXPECT_FALSE(leading);
        EXPECT_EQ(remaining, IntToFixed(7));
        EXPECT_EQ(qb::fonts::PixelToChar(st, t, n, 0, IntToFixed(-5), &leading, &remaining), 0);
        EXPECT_TRUE(leading);
    }
}

TEST(Measure, FacesAndExtrasChangeWidthsByWholePixels)
{
    const std::string text = "Hello, wide world";
    size_t n = text.size();
    auto width = [&](TextStyle st) { return FixedRound(qb::fonts::TextWidthFixed(st, U(text), n)); };
    TextStyle plain { 21, normal, 12 };
    int w = width(plain);
    EXPECT_EQ(width({ 21, condense, 12 }), w - int(n));
    EXPECT_EQ(width({ 21, extend, 12 }), w + int(n));
    EXPECT_EQ(width({ 21, outline, 12 }), w + int(n));
    EXPECT_EQ(width({ 21, shadow, 12 }), w + 2 * int(n));
    EXPECT_EQ(width({ 21, underline, 12 }), w);
    EXPECT_EQ(width({ 21, italic, 12 }), w); // the metric-alike italic keeps the advances
    EXPECT_GT(width({ 21, bold, 12 }), w);
    EXPECT_EQ(width({ 21, normal, 12, IntToFixed(2), 0 }), w + 2 * 2); // two spaces
    EXPECT_EQ(width({ 21, normal, 12, 0, IntToFixed(1) }), w + int(n));
    EXPECT_NEAR(width({ 21, normal, 24 }), 2 * w, n);
    // Justification: the slop goes to the spaces, the end of the run moves by all of it.
    Fixed full = qb::fonts::CharToPixelFixed(plain, U(text), SInt32(n), IntToFixed(10), SInt32(n));
    EXPECT_EQ(FixedRound(full), w + 10);
    EXPECT_EQ(qb::fonts::CharToPixelFixed(plain, U(text), SInt32(n), IntToFixed(10), 6),
        qb::fonts::CharToPixelFixed(plain, U(text), SInt32(n), 0, 6)); // before the first space
    EXPECT_EQ(
        PortionLine(text.data(), SInt32(n), onlyStyleRun, Point { 1, 1 }, Point { 1, 1 }), IntToFixed(2));
}

TEST(Measure, MonospacedFamilyAndFontInfo)
{
    TextStyle mono { 4, normal, 10 };
    Fixed m = qb::fonts::TextWidthFixed(mono, U("m"), 1);
    for (char c = '!'; c < 0x7F; ++c) {
        std::string s(1, c);
        EXPECT_EQ(qb::fonts::TextWidthFixed(mono, U(s), 1), m) << c;
    }
    for (TextStyle st : Styles()) {
        FontInfo fi = qb::fonts::GetFontInfo(st);
        int size = st.size ? st.size : 12;
        EXPECT_GE(fi.ascent, size * 2 / 3);
        EXPECT_GE(fi.descent, 1);
        EXPECT_GE(fi.leading, 0);
        EXPECT_LE(fi.ascent + fi.descent + fi.leading, size * 2);
        // widMax bounds every character.
        for (int b = 0x20; b < 256; ++b) {
            uint8_t c = uint8_t(b);
            ASSERT_LE(FixedRound(qb::fonts::TextWidthFixed(st, &c, 1)), fi.widMax + FixedRound(st.spExtra))
                << b;
        }
    }
    // Control bytes take no room; a tab is as wide as a space.
    EXPECT_EQ(qb::fonts::TextWidthFixed(mono, U("\r\n\x01"), 3), 0);
    EXPECT_EQ(qb::fonts::TextWidthFixed(mono, U("\t"), 1), qb::fonts::TextWidthFixed(mono, U(" "), 1));
}

TEST(Measure, StrikesAreBuiltOncePerStyle)
{
    TextStyle st { 22, Style(bold | extend), 17 };
    qb::fonts::TextWidthFixed(st, U("warm up"), 7);
    size_t built = qb::fonts::StrikesBuilt();
    for (int i = 0; i < 100; ++i) {
        qb::fonts::TextWidthFixed(st, U("again and again"), 15);
        qb::fonts::TextWidthFixed({ 22, Style(bold | extend | underline), 17 }, U("underline shares it"), 19);
    }
    EXPECT_EQ(qb::fonts::StrikesBuilt(), built);
    // Size 0 is the default size.
    EXPECT_EQ(qb::fonts::TextWidthFixed({ 21, normal, 0 }, U("same"), 4),
        qb::fonts::TextWidthFixed({ 21, normal, 12 }, U("same"), 4));
}

TEST(Measure, AStrikeInUseOutlivesTheManyOthersBuiltBesideIt)
{
    // More styles than strikes are kept: the ones dropped to make room are those unused for
    // longest, never the one asked for between them.
    TextStyle kept { 22, italic, 17 };
    qb::fonts::TextWidthFixed(kept, U("warm up"), 7);
    size_t built = qb::fonts::StrikesBuilt();
    // (A face and sizes no other test asks for.)
    const int others = 140;
    const Style face = Style(outline | extend);
    for (int i = 0; i < others; ++i) {
        qb::fonts::TextWidthFixed({ 21, face, SInt16(300 + i) }, U("another size"), 12);
        qb::fonts::TextWidthFixed(kept, U("still here"), 10);
    }
    EXPECT_EQ(qb::fonts::StrikesBuilt(), built + others);
    EXPECT_LE(qb::fonts::StrikeCount(), 128u);
    // The first of the others went long ago; the last is still there.
    qb::fonts::TextWidthFixed({ 21, face, SInt16(300 + others - 1) }, U("last"), 4);
    EXPECT_EQ(qb::fonts::StrikesBuilt(), built + others);
    qb::fonts::TextWidthFixed({ 21, face, 300 }, U("first"), 5);
    EXPECT_EQ(qb::fonts::StrikesBuilt(), built + others + 1);
}

std::string FamilyDrawing(const qb::fonts::Strike& strike, char c)
{
    const int16_t font = strike.glyphs[uint8_t(c)].font;
    if (font < 0)
        return "";
    PangoFontDescription* d = pango_font_describe(strike.fonts[size_t(font)]);
    std::string family = pango_font_description_get_family(d);
    pango_font_description_free(d);
    return family;
}

TEST(Measure, NumbersThatDrawOneFamilyShareItsStrikesUntilItChanges)
{
    // The application font (1) draws an installed family that also has a number of its own.
    qb::fonts::FontTable& table = qb::fonts::FontTable::Get();
    const std::string family = table.Resolve(1).renderFamily;
    const std::string name = table.Resolve(1).name;
    const SInt16 own = table.NumberForName(name.empty() ? family : name);
    ASSERT_GT(own, 1) << family;
    ASSERT_EQ(table.Resolve(own).renderFamily, family);
    const Style face = Style(bold | extend); // a face and size no other test asks for
    const qb::fonts::Strike& first = qb::fonts::GetStrike(1, 23, face);
    const size_t built = qb::fonts::StrikesBuilt();
    EXPECT_EQ(&qb::fonts::GetStrike(own, 23, face), &first);
    EXPECT_EQ(qb::fonts::StrikesBuilt(), built);
    EXPECT_EQ(FamilyDrawing(first, 'a'), family);

    // Another application family: the number's strikes are built again, in that family.
    std::string other;
    for (const auto& e : table.Installed())
        if (other.empty() && !e.renderFamily.empty() && e.renderFamily != family)
            other = e.renderFamily;
    ASSERT_FALSE(other.empty());
    qb::fonts::SetApplicationFamily(other);
    EXPECT_EQ(FamilyDrawing(qb::fonts::GetStrike(1, 23, face), 'a'), other);
    EXPECT_EQ(FamilyDrawing(qb::fonts::GetStrike(own, 23, face), 'a'), family);
    qb::fonts::SetApplicationFamily(family);
    EXPECT_EQ(FamilyDrawing(qb::fonts::GetStrike(1, 23, face), 'a'), family);
}

TEST(Measure, SymbolFamilyMeasuresInItsOwnEncoding)
{
    const char32_t* symbol = qb::fonts::ByteToUnicode(qb::fonts::kEncodingSymbol);
    const char32_t* roman = qb::fonts::ByteToUnicode(qb::fonts::kEncodingRoman);
    EXPECT_EQ(symbol[uint8_t('a')], U'\u03B1');
    EXPECT_EQ(symbol[uint8_t('p')], U'\u03C0');
    EXPECT_EQ(roman[uint8_t('a')], U'a');
    EXPECT_EQ(roman[0xC9], U'\u2026');
    EXPECT_EQ(roman[0xDB], U'\u20AC');
    // The strike of the family measures those characters.
    EXPECT_GT(qb::fonts::TextWidthFixed({ kFontSymbol, normal, 12 }, U("abc"), 3), 0);
}

TEST(Measure, FractionalWidthsSumExactly)
{
    qb::fonts::SetFractionalWidths(true);
    TextStyle st { 20, normal, 11 };
    Fixed total = qb::fonts::TextWidthFixed(st, U(kSample), kSample.size());
    Fixed sum = 0;
    bool anyFraction = false;
    for (char c : kSample) {
        uint8_t b = uint8_t(c);
        Fixed w = qb::fonts::TextWidthFixed(st, &b, 1);
        anyFraction |= (w & 0xFFFF) != 0;
        sum += w;
    }
    qb::fonts::SetFractionalWidths(false);
    EXPECT_EQ(sum, total);
    EXPECT_TRUE(anyFraction);
    EXPECT_EQ(qb::fonts::TextWidthFixed(st, U("x"), 1) & 0xFFFF, 0);
}

} // namespace
