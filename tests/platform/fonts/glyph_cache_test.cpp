// The glyph cache: text composed from cached glyph images is pixel for pixel what cairo draws
// for the same glyph strings, a run drawn again renders no glyph, and the cache keeps within
// its bound in bytes however many sizes and faces are drawn.
#include "platform/fonts/fonts.h"
#include "platform/fonts/glyph_cache.h"
#include "platform/fonts/text_draw.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"
#include "support/offscreen_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using qb::fonts::GetGlyphCacheStats;

class GlyphCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        world_.emplace(bounds_);
        InitFonts();
        EraseRect(&bounds_);
    }
    void TearDown() override
    {
        qb::fonts::ComposeTextThroughCairo(false);
        qb::fonts::SetFractionalWidths(false);
        qb::fonts::SetGlyphCacheBound(qb::fonts::kDefaultGlyphCacheBytes);
        SpaceExtra(0);
        CharExtra(0);
        world_.reset();
    }
    // The port erased to white, drawing in `fg` with the text state given.
    void Begin(short font, short size, Style face, RGBColor fg)
    {
        RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
        RGBBackColor(&white);
        EraseRect(&bounds_);
        RGBForeColor(&fg);
        TextFont(font);
        TextSize(size);
        TextFace(face);
    }
    // `clip` less a pixel near its bottom right corner that no text reaches: the same clip as
    // a region that is not a rectangle, so text drawn within it goes through the mask. The
    // caller disposes of it.
    static RgnHandle HoledClip(const Rect& clip)
    {
        RgnHandle holed = NewRgn(), hole = NewRgn();
        RectRgn(holed, &clip);
        Rect corner { SInt16(clip.bottom - 2), SInt16(clip.right - 2), SInt16(clip.bottom - 1),
            SInt16(clip.right - 1) };
        RectRgn(hole, &corner);
        DiffRgn(holed, hole, holed);
        DisposeRgn(hole);
        return holed;
    }
    std::vector<uint32_t> Pixels()
    {
        qb::qd::PixelBuffer buf;
        EXPECT_TRUE(qb::qd::GetPortPixels(world_->port(), &buf));
        std::vector<uint32_t> px;
        for (int v = 0; v < bounds_.bottom; ++v) {
            const uint32_t* row
                = reinterpret_cast<const uint32_t*>(buf.base + size_t(v) * size_t(buf.rowBytes));
            px.insert(px.end(), row, row + bounds_.right);
        }
        return px;
    }

    Rect bounds_ { 0, 0, 120, 400 };
    std::optional<qb::test::OffscreenWorld> world_;
};

const char kText[] = "Hxg fi AV Wy caf\x8E na\x95ve \xA5 Stra\xA7"
                     "e (draft) 12,345 \xD2q\xD3 \xC9 ffl";

TEST_F(GlyphCache, CachedGlyphsComposeExactlyAsCairoShowsThem)
{
    // Families (with glyphs from fallback fonts among them), sizes, faces that change the glyphs
    // or the mask, transfer modes, scales, spacing extras and fractional positions.
    const short fonts[] = { 0, 3, 4, 20, 21, 22, 23 };
    const short sizes[] = { 9, 12, 13, 24 };
    const Style faces[]
        = { normal, bold, italic, Style(bold | italic), underline, outline, shadow, condense };
    const short modes[] = { srcOr, srcCopy, srcXor, srcBic, notSrcOr, notSrcCopy, patOr, adMax, transparent };
    struct Scale {
        Point numer, denom;
    } const scales[] = { { { 1, 1 }, { 1, 1 } }, { { 2, 2 }, { 1, 1 } }, { { 1, 3 }, { 1, 2 } },
        { { 5, 1 }, { 2, 1 } }, { { 2, 3 }, { 3, 7 } } };
    int k = 0, differing = 0;
    for (bool fractional : { false, true }) {
        qb::fonts::SetFractionalWidths(fractional);
        for (short font : fonts)
            for (short size : sizes)
                for (Style face : faces) {
                    ++k;
                    const Scale& sc = scales[k % 5];
                    short mode = modes[k % 9];
                    std::vector<uint32_t> drawn[2];
                    for (bool throughCairo : { false, true }) {
                        qb::fonts::ComposeTextThroughCairo(throughCairo);
                        RGBColor fg { 0x2000, 0x8000, 0xC000 }, bk { 0xFFFF, 0xF000, 0x8000 };
                        Begin(font, size, face, fg);
                        TextMode(mode);
                        RGBBackColor(&bk);
                        SpaceExtra(k % 3 == 0 ? 0x18000 : 0);
                        CharExtra(k % 4 == 0 ? 0x4000 : 0);
                        // Pens left of the port too: glyphs cut by its edge.
                        MoveTo(short(k % 7 - 4), 50);
                        StdText(short(std::strlen(kText)), kText, sc.numer, sc.denom);
                        // A glyph no font has (drawn by Pango as a box, through cairo).
                        if (k % 10 == 0)
                            DrawText("\xF0", 0, 1);
                        TextMode(srcOr);
                        MoveTo(5, 100);
                        DrawText(kText, 0, 24);
                        drawn[throughCairo] = Pixels();
                    }
                    if (drawn[0] != drawn[1]) {
                        ++differing;
                        ADD_FAILURE() << "font " << font << " size " << size << " face " << int(face)
                                      << " mode " << mode << " fractional " << fractional;
                    }
                }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(GlyphCache, GlyphsBlendedStraightIntoThePixelsMatchTheMask)
{
    // A rectangular clip lets the common modes blend glyph images straight into the pixels; the
    // same clip with a pixel taken out of a corner no text reaches sends them through the
    // mask. Glyphs that share pixel columns (italic, condensed, large) and glyphs cut by the
    // clip are among them.
    const short modes[] = { srcOr, srcCopy, srcBic, transparent, patCopy };
    const Style faces[] = { normal, italic, Style(bold | italic), underline, condense };
    const short sizes[] = { 9, 13, 24 };
    Rect clip { 40, 3, 110, 350 };
    RgnHandle holed = HoledClip(clip);
    int k = 0, differing = 0;
    for (short mode : modes)
        for (Style face : faces)
            for (short size : sizes) {
                ++k;
                std::vector<uint32_t> drawn[2];
                for (bool throughMask : { false, true }) {
                    ClipRect(&bounds_);
                    RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF }, grey { 0x8000, 0x8000, 0x8000 };
                    RGBBackColor(&white);
                    EraseRect(&bounds_);
                    // Something under the text for the modes that blend with what is there.
                    RGBForeColor(&grey);
                    Rect band { 60, 0, 95, 400 };
                    PaintRect(&band);
                    if (throughMask)
                        SetClip(holed);
                    else
                        ClipRect(&clip);
                    RGBColor fg { 0x2000, 0x8000, 0xC000 }, bk { 0xFFFF, 0xF000, 0x8000 };
                    RGBForeColor(&fg);
                    RGBBackColor(&bk);
                    TextFont(k % 2 ? kFontTimes : kFontHelvetica);
                    TextSize(size);
                    TextFace(face);
                    TextMode(mode);
                    qb::fonts::SetFractionalWidths(k % 3 == 0);
                    MoveTo(short(k % 5 - 2), 50);
                    DrawText(kText, 0, short(std::strlen(kText)));
                    MoveTo(5, 100);
                    DrawText(kText, 0, short(std::strlen(kText)));
                    drawn[throughMask] = Pixels();
                }
                if (drawn[0] != drawn[1]) {
                    ++differing;
                    ADD_FAILURE() << "mode " << mode << " face " << int(face) << " size " << size;
                }
            }
    ClipRect(&bounds_);
    DisposeRgn(holed);
    EXPECT_EQ(differing, 0);
}

TEST_F(GlyphCache, StretchesComposedBeforeGiveTheSamePixelsAgain)
{
    // Glyphs sharing pixel columns are composed once and the result kept: drawn again (the
    // same run elsewhere on a whole pixel, after the glyph cache was emptied, with the kept
    // results' room too small for them) they give what the mask gives.
    Rect clip { 0, 0, 120, 400 };
    RgnHandle holed = HoledClip(clip);
    auto draw = [&](Style face, short size, bool throughMask) {
        ClipRect(&bounds_);
        Begin(kFontTimes, size, face, RGBColor { 0, 0, 0 });
        if (throughMask)
            SetClip(holed);
        for (short v : { 30, 60, 90 }) {
            MoveTo(short(v / 30), v);
            DrawText(kText, 0, short(std::strlen(kText)));
        }
        ClipRect(&bounds_);
        return Pixels();
    };
    int differing = 0;
    for (Style face : { Style(italic), Style(bold | italic), Style(condense) })
        for (short size : { 13, 24 }) {
            std::vector<uint32_t> mask = draw(face, size, true);
            for (int pass = 0; pass < 4; ++pass) {
                if (pass == 2)
                    qb::fonts::ClearGlyphCache();
                if (pass == 3)
                    qb::fonts::SetGlyphCacheBound(1024);
                if (draw(face, size, false) != mask) {
                    ++differing;
                    ADD_FAILURE() << "face " << int(face) << " size " << size << " pass " << pass;
                }
            }
            qb::fonts::SetGlyphCacheBound(qb::fonts::kDefaultGlyphCacheBytes);
        }
    DisposeRgn(holed);
    EXPECT_EQ(differing, 0);
}

TEST_F(GlyphCache, AStretchFoundAndOneKeptAfterItInARunGiveTheSamePixels)
{
    // With room kept for one stretch, a run draws a stretch it has just kept again (found) and
    // then keeps another in its place: both give what the mask gives (and the one found is not
    // read after it was dropped).
    const char text[] = "ff ff fj fj ff";
    Rect clip { 0, 0, 120, 400 };
    RgnHandle holed = HoledClip(clip);
    auto draw = [&](bool throughMask) {
        Begin(kFontTimes, 24, italic, RGBColor { 0, 0, 0 });
        if (throughMask)
            SetClip(holed);
        MoveTo(4, 40);
        DrawText(text, 0, short(std::strlen(text)));
        ClipRect(&bounds_);
        return Pixels();
    };
    std::vector<uint32_t> mask = draw(true);
    qb::fonts::SetGlyphCacheBound(4096);
    EXPECT_TRUE(draw(false) == mask);
    DisposeRgn(holed);
}

TEST_F(GlyphCache, RunsReachingFarPastTheRightEdgeComposeAsCairoShowsThem)
{
    // Runs long enough that most of their glyphs lie far past the port's right edge, the first
    // ones cut by it: straight into the pixels and through the mask, glyph strings of several
    // fonts (whose boxes are tested for overlap) among them.
    std::string longText;
    for (int i = 0; i < 4; ++i)
        longText += kText;
    struct Case {
        short font, size;
        Style face;
        short mode;
        bool fractional;
    } const cases[] = {
        { kFontTimes, 9, normal, srcOr, false },
        { kFontHelvetica, 12, italic, srcOr, true },
        { kFontTimes, 12, Style(bold | italic), srcXor, false },
        { kFontHelvetica, 9, condense, srcCopy, false },
        { 0, 13, normal, srcOr, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "font " << c.font << " size " << c.size << " face " << int(c.face) << " mode " << c.mode);
        qb::fonts::SetFractionalWidths(c.fractional);
        std::vector<uint32_t> drawn[2];
        for (bool throughCairo : { false, true }) {
            qb::fonts::ComposeTextThroughCairo(throughCairo);
            Begin(c.font, c.size, c.face, RGBColor { 0x2000, 0x8000, 0xC000 });
            TextMode(c.mode);
            for (short h : { 330, 396 }) {
                MoveTo(h, short(h == 330 ? 40 : 90));
                DrawText(longText.data(), 0, short(longText.size()));
            }
            drawn[throughCairo] = Pixels();
        }
        EXPECT_TRUE(drawn[0] == drawn[1]);
    }
}

TEST_F(GlyphCache, ARunDrawnAgainRendersNoGlyph)
{
    TextFont(kFontTimes);
    TextSize(14);
    TextFace(italic);
    qb::fonts::ClearGlyphCache();
    uint64_t before = GetGlyphCacheStats().rendered;
    MoveTo(5, 40);
    DrawText(kText, 0, short(std::strlen(kText)));
    uint64_t first = GetGlyphCacheStats().rendered - before;
    EXPECT_GT(first, 20u);
    EXPECT_EQ(GetGlyphCacheStats().glyphs, first);
    // Again, elsewhere and in another mode: every glyph comes from the cache.
    TextMode(srcXor);
    MoveTo(7, 80);
    DrawText(kText, 0, short(std::strlen(kText)));
    EXPECT_EQ(GetGlyphCacheStats().rendered - before, first);
    // Another size is another set of glyphs.
    TextSize(15);
    DrawText(kText, 0, 4);
    EXPECT_GT(GetGlyphCacheStats().rendered - before, first);
}

TEST_F(GlyphCache, StaysWithinItsBoundDroppingTheLeastRecentlyUsed)
{
    const size_t bound = 64 * 1024;
    qb::fonts::SetGlyphCacheBound(bound);
    EXPECT_EQ(qb::fonts::GlyphCacheBound(), bound);
    const Style faces[] = { normal, bold, italic, Style(bold | italic) };
    size_t most = 0, mostComposed = 0;
    for (short size = 9; size <= 72; size += 3)
        for (Style face : faces)
            for (short font : { kFontTimes, kFontHelvetica }) {
                TextFont(font);
                TextSize(size);
                TextFace(face);
                MoveTo(2, 90);
                DrawText(kText, 0, short(std::strlen(kText)));
                auto stats = GetGlyphCacheStats();
                ASSERT_LE(stats.bytes, bound) << "size " << size;
                most = std::max(most, stats.bytes);
                // So do the glyphs composed together, within an eighth of it.
                auto stretches = qb::fonts::GetComposedStretchStats();
                ASSERT_EQ(stretches.bound, bound / 8);
                ASSERT_LE(stretches.bytes, stretches.bound) << "size " << size;
                mostComposed = std::max(mostComposed, stretches.bytes);
            }
    EXPECT_GT(most, bound / 2);
    EXPECT_GT(mostComposed, 0u);
    // The glyph drawn last is still there; the first ones were dropped.
    uint64_t rendered = GetGlyphCacheStats().rendered;
    MoveTo(2, 90);
    DrawText(kText, short(std::strlen(kText) - 1), 1);
    EXPECT_EQ(GetGlyphCacheStats().rendered, rendered);
    TextSize(9);
    TextFace(normal);
    MoveTo(2, 90);
    DrawText(kText, 0, short(std::strlen(kText)));
    EXPECT_GT(GetGlyphCacheStats().rendered, rendered);
    // A bound made smaller trims at once, and the glyphs composed together fit theirs by the
    // next draw, even one that composes none.
    TextFace(italic);
    MoveTo(2, 90);
    DrawText(kText, 0, short(std::strlen(kText)));
    ASSERT_GT(qb::fonts::GetComposedStretchStats().bytes, 4096u / 8);
    qb::fonts::SetGlyphCacheBound(4096);
    EXPECT_LE(GetGlyphCacheStats().bytes, 4096u);
    MoveTo(2, 90);
    DrawText(kText, 0, 1);
    EXPECT_LE(qb::fonts::GetComposedStretchStats().bytes, 4096u / 8);
}

// The setting of the bound: whole megabytes from 1 to 4096; anything else is refused for the
// default.
TEST(GlyphCacheSetting, TakesWholeMegabytesAndRefusesTheRest)
{
    const size_t mb = size_t(1) << 20, fallback = qb::fonts::kDefaultGlyphCacheBytes;
    const struct {
        const char* value;
        size_t bound;
        bool bad;
    } cases[] = {
        { nullptr, fallback, false },
        { "", fallback, false },
        { "1", mb, false },
        { "64", 64 * mb, false },
        { "4096", 4096 * mb, false },
        { "0", fallback, true },
        { "4097", fallback, true },
        { "-8", fallback, true },
        { "+8", fallback, true },
        { " 8", fallback, true },
        { "8MB", fallback, true },
        { "1.5", fallback, true },
        { "99999999999999999999", fallback, true },
        { "lots", fallback, true },
    };
    for (const auto& c : cases) {
        bool bad = !c.bad;
        EXPECT_EQ(qb::fonts::GlyphCacheBoundSetting(c.value, &bad), c.bound)
            << (c.value ? c.value : "(unset)");
        EXPECT_EQ(bad, c.bad) << (c.value ? c.value : "(unset)");
    }
}

// Glyphs drawn again from their strike's own table, without a lookup, count as used then: a
// trim drops the glyphs drawn less recently first.
TEST_F(GlyphCache, GlyphsDrawnAgainWithoutALookupAreKeptOverOlderOnes)
{
    auto draw = [](short font) {
        TextFont(font);
        TextSize(14);
        TextFace(normal);
        MoveTo(2, 40);
        DrawText(kText, 0, short(std::strlen(kText)));
    };
    qb::fonts::ClearGlyphCache();
    draw(kFontTimes);
    const size_t timesBytes = GetGlyphCacheStats().bytes;
    draw(kFontHelvetica);
    draw(kFontTimes); // the strike's table: no lookup
    qb::fonts::SetGlyphCacheBound(timesBytes);
    const uint64_t rendered = GetGlyphCacheStats().rendered;
    draw(kFontTimes);
    EXPECT_EQ(GetGlyphCacheStats().rendered, rendered) << "the glyphs drawn last were dropped";
    draw(kFontHelvetica);
    EXPECT_GT(GetGlyphCacheStats().rendered, rendered);
}

} // namespace
