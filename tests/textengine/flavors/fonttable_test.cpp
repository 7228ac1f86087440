// The font table flavor: its bytes, its reader's checks, and the one-pass remapping of a "styl"
// scrap's fonts.
#include "textengine/engine_fixture.h"

using namespace ste_test;

namespace {

// The name comes back as a Pascal string, so its length is read from name[0] and its characters
// start at name + 1. The result leaves the length byte out.
Bytes FontName(SInt16 family)
{
    Str255 name = {};
    SteGetFontName(family, name, nullptr);
    return Bytes(name + 1, name + 1 + name[0]);
}

// A "styl" of one run per font, 10 bytes each.
Bytes Styl(const std::vector<SInt16>& fonts)
{
    Be b;
    b.s16(SInt16(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i)
        b.s32(SInt32(10 * i)).s16(16).s16(12).s16(fonts[i]).u8(0).u8(0).s16(12).u16(0).u16(0).u16(0);
    return b.b;
}

// The font number sits 8 bytes into a 20-byte entry, and the entries follow the 2-byte count, so
// run 1 is read from bytes 30 and 31. The run must be below the count, since nothing here checks
// it.
SInt16 StylFont(const Bytes& styl, size_t run)
{
    return SInt16((styl[2 + 20 * run + 8] << 8) | styl[2 + 20 * run + 9]);
}

} // namespace

TEST(FontTable, OneFontOneEntryWithPaddedName)
{
    Engine e;
    e.set("abcdef");
    SteStyle s;
    s.font = Family("Times");
    ASSERT_NE(s.font, 0);
    s.size = 12;
    e.style(0, 6, kSteModeFont | kSteModeSize, s);
    s.size = 18;
    e.style(3, 6, kSteModeSize, s); // two runs, one font

    Bytes fish = e.stream(kSteFlavorFontTable);
    Bytes name = FontName(s.font);
    // Room for the length byte and the name, rounded up to a multiple of four. "Times" has 5
    // letters, so (5 + 4) / 4 * 4 gives 8: one length byte, five letters and two zeros.
    size_t padded = (name.size() + 4) / 4 * 4;
    Be want;
    want.tag("FISH")
        .u32(0x01018000)
        .s32(1)
        .s32(0)
        .s16(s.font)
        .s16(s.font)
        .u32(e.styleAt(0).encoding)
        .s32(0)
        .s32(32)
        .u8(uint8_t(name.size()))
        .raw(name)
        .zeros(padded - 1 - name.size());
    EXPECT_EQ(fish, want.b);
}

TEST(FontTable, NamesArePaddedToAMultipleOfFour)
{
    // 3 letters take 4 bytes, 4 letters 8.
    for (auto [name, taken] : { std::pair<std::string, size_t> { "Abc", 4 }, { "Abcd", 8 } }) {
        Bytes t = FontTableBytes({ { 20, name } });
        EXPECT_EQ(t.size(), 32 + taken) << name;
    }
}

TEST(FontTable, ReaderRefusesNewerVersionsAndMalformedTables)
{
    struct Case {
        const char* what;
        Bytes bytes;
        OSErr status;
    };
    Bytes good = FontTableBytes({ { 20, "Times" } });
    Bytes shortCount = good;
    // The count is in bytes 8 to 11, high byte first. This raises its low byte, while setting byte
    // 8 to 0x80 below turns on the sign bit.
    shortCount[11] = 3; // three entries claimed, one present
    Bytes negative = good;
    negative[8] = 0x80;
    const Case cases[] = {
        { "version 1.0", FontTableBytes({ { 20, "Times" } }, 0x01000000), noErr },
        { "newer major version", FontTableBytes({ { 20, "Times" } }, 0x02000000), errAENewerVersion },
        { "too short", Be().tag("FISH").u32(0x01018000).b, errAECorruptData },
        { "wrong tag", Be().tag("FOSH").u32(0x01018000).s32(0).s32(0).b, errAECorruptData },
        { "count beyond the length", shortCount, errAECorruptData },
        { "negative count", negative, errAECorruptData },
    };
    for (const Case& c : cases) {
        H h(c.bytes);
        EXPECT_EQ(SteReadFontTable(h, nullptr, nullptr), c.status) << c.what;
    }
    EXPECT_EQ(SteReadFontTable(nullptr, nullptr, nullptr), nilHandleErr);
}

TEST(FontTable, NameOutsideTheFlavorLeavesTheEntryUnmapped)
{
    for (SInt32 offset : { -4, 31, 32, 1000 }) {
        Bytes t = FontTableBytes({ { 3, "Some Font Not Here" } });
        t[28] = uint8_t(offset >> 24), t[29] = uint8_t(offset >> 16), t[30] = uint8_t(offset >> 8),
        t[31] = uint8_t(offset);
        // Offset 31 points at the last byte of the entry itself, whose value is then 31, so the
        // name would need bytes 32 to 62 of a 33-byte table. Offset 32 finds the length 200 with
        // nothing after it.
        if (offset == 31 || offset == 32)
            t.resize(33), t[32] = 200; // a length byte reaching past the end
        H h(t);
        // Starting from true proves that the reader writes false. The font named here is a missing
        // one, so had the name been read the entry would have been mapped and changed set.
        Boolean changed = true;
        EXPECT_EQ(SteReadFontTable(h, nullptr, &changed), noErr) << offset;
        EXPECT_FALSE(changed) << offset;
    }
}

TEST(FontTable, MissingFontBecomesTheApplicationFontAndExistingOnesStay)
{
    SInt16 times = Family("Times");
    H same(FontTableBytes({ { times, "Times" } }));
    Boolean changed = true;
    ASSERT_EQ(SteReadFontTable(same, nullptr, &changed), noErr);
    EXPECT_FALSE(changed);

    H missing(FontTableBytes({ { times, "No Such Family Anywhere" } }));
    ASSERT_EQ(SteReadFontTable(missing, nullptr, &changed), noErr);
    EXPECT_TRUE(changed);
    Bytes b = missing.bytes();
    // The reader writes its answer into the table in place: bytes 18 and 19 are the entry's second
    // font number, the local one, next to the original in 16 and 17.
    SInt16 local = SInt16((b[18] << 8) | b[19]);
    EXPECT_EQ(local, SInt16(GetScriptVariable(smRoman, smScriptAppFond)));
}

TEST(FontTable, RemappingSendsEachRunFromItsOriginalFontOnce)
{
    // Entries 3 -> 5 and 5 -> 7: font 3 goes to 5, font 5 to 7, font 9 stays.
    Bytes t = FontTableBytes({ { 3, "x" }, { 5, "y" } });
    // The local numbers are set by hand: the second entry starts at byte 32, so its local number
    // is at 34. Applying the entries one after the other to the whole scrap would carry font 3 on
    // through 5 to 7.
    t[18] = 0, t[19] = 5;
    t[34] = 0, t[35] = 7;
    H fish(t);
    H styl(Styl({ 3, 5, 9, 3 }));
    ASSERT_EQ(SteRemapStyleScrapFonts(styl, fish), noErr);
    Bytes out = styl.bytes();
    EXPECT_EQ(StylFont(out, 0), 5);
    EXPECT_EQ(StylFont(out, 1), 7);
    EXPECT_EQ(StylFont(out, 2), 9);
    EXPECT_EQ(StylFont(out, 3), 5);

    H badStyl(Bytes { 0, 1, 0 });
    EXPECT_EQ(SteRemapStyleScrapFonts(badStyl, fish), errAECorruptData);
}
