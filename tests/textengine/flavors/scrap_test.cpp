// Range streaming in every flavor: the classic scrap formats byte by byte, hand-made scraps
// read back to runs and objects, round trips, and damaged scraps.
#include "textengine/engine_fixture.h"

using namespace ste_test;

namespace {

// One 20-byte "styl" entry, with a zero byte after the face that keeps the size on an even offset.
// Callers put the 2-byte count in front themselves, which lets the damaged cases give a count that
// does not match.
Bytes StylEntry(SInt32 offset, SInt16 height, SInt16 ascent, SInt16 font, UInt8 face, SInt16 size, RGBColor c)
{
    return Be()
        .s32(offset)
        .s16(height)
        .s16(ascent)
        .s16(font)
        .u8(face)
        .u8(0)
        .s16(size)
        .u16(c.red)
        .u16(c.green)
        .u16(c.blue)
        .b;
}

// A 24-byte header and then the data, with no padding after it. The length field is taken from the
// data, so scraps with a false length have to be built by hand. The array reference for type
// accepts a four-letter literal with its terminator and refuses other lengths when compiled.
Bytes SoupRecord(SInt32 offset, const char (&type)[5], const Bytes& data, SInt16 h, SInt16 w, SInt16 base)
{
    return Be()
        .s32(offset)
        .tag(type)
        .s32(0)
        .s32(SInt32(data.size()))
        .s16(h)
        .s16(w)
        .s16(base)
        .s16(0)
        .raw(data)
        .b;
}

} // namespace

TEST(ScrapFlavors, StylOfARangeInsideOneRun)
{
    Engine e;
    e.set("abcdefgh");
    SteStyle s;
    s.font = Family("Times");
    s.size = 14;
    s.face = bold;
    s.color = RGBColor { 1, 2, 3 };
    e.style(0, 8, kSteModeFontFaceSizeColor, s);
    // Line height and ascent depend on the installed font, so the expected bytes take them from
    // the engine's own entry.
    const SteStyleEntry& entry = SteStyleEntryAt(0, e.get());
    Bytes want
        = Be().s16(1).raw(StylEntry(0, entry.m.lineHeight, entry.m.ascent, s.font, bold, 14, s.color)).b;
    // The run covers the whole text, but its entry must start at 0, since offsets in the scrap
    // count from the start of the range. The size is 2 bytes of count plus one 20-byte entry, 22.
    EXPECT_EQ(e.stream(kSteFlavorStyl, 2, 5), want);
    EXPECT_EQ(SteStyleScrapSize(2, 5, e.get()), 22);
}

TEST(ScrapFlavors, StyledTextRecordPadsOddText)
{
    Engine e;
    e.set("abc");
    Bytes styl = e.stream(kSteFlavorStyl);
    // The length stays 3 although a zero byte follows the text. The text starts at byte 20 and
    // ends at 23, and the pad byte brings the next item to the even offset 24.
    Bytes want = Be().s32(2)
                     .s32(0)
                     .tag("ktxt")
                     .tag("TEXT")
                     .s32(3)
                     .str("abc")
                     .u8(0)
                     .tag("ksty")
                     .tag("styl")
                     .s32(SInt32(styl.size()))
                     .raw(styl)
                     .b;
    EXPECT_EQ(e.stream(kSteFlavorStyledText), want);
}

TEST(ScrapFlavors, EmptyRangeAndBadRequests)
{
    Engine e;
    e.set("text");
    EXPECT_TRUE(e.stream(kSteFlavorText, 2, 2).empty());
    EXPECT_TRUE(e.stream(kSteFlavorSoup, 0, 4).empty()); // no objects
    H h;
    // A start after the end is an error and is not swapped, unlike offsets outside the text, which
    // are brought back into it.
    EXPECT_EQ(SteStreamRange(3, 1, kSteFlavorText, 0, h, e.get()), paramErr);
    EXPECT_EQ(SteStreamRange(0, 4, FourCC("RTF "), 0, h, e.get()), badDragFlavorErr);
    EXPECT_EQ(SteStreamRange(0, 4, kSteFlavorText, 0, nullptr, e.get()), nilHandleErr);
    // Offsets outside the text are clamped.
    EXPECT_EQ(e.stream(kSteFlavorText, -5, 99), (Bytes { 't', 'e', 'x', 't' }));
}

TEST(ScrapFlavors, HandMadeStylReadsBackToRuns)
{
    SInt16 courier = Family("Courier");
    RGBColor blue { 0, 0, 0xFFFF };
    // The second entry runs to the end of the text, as no entry follows it. The height and ascent
    // of 99 are deliberately wrong for these sizes, so copying them from the scrap would show in
    // the last check.
    Bytes styl = Be().s16(2)
                     .raw(StylEntry(0, 99, 99, courier, italic, 9, blue))
                     .raw(StylEntry(4, 99, 99, courier, 0, 20, RGBColor { 0, 0, 0 }))
                     .b;
    Engine e;
    H st(styl);
    ASSERT_EQ(Insert(e.get(), "abcdefg", { { kSteFlavorStyl, st } }), noErr);
    ExpectStorageInvariants(e.get());
    EXPECT_EQ(e.styleAt(0).font, courier);
    EXPECT_EQ(e.styleAt(0).face, italic);
    EXPECT_EQ(e.styleAt(0).size, 9);
    EXPECT_EQ(e.styleAt(0).color.blue, 0xFFFF);
    EXPECT_EQ(e.styleAt(4).size, 20);
    EXPECT_EQ(e.styleAt(4).face, 0);
    // The stored heights are this machine's, not the scrap's.
    EXPECT_NE(SteStyleEntryAt(0, e.get()).m.lineHeight, 99);
}

TEST(ScrapFlavors, StylWithFontTableIsMappedByName)
{
    SInt16 courier = Family("Courier");
    // The writing machine called Courier 4711.
    Bytes styl = Be().s16(1).raw(StylEntry(0, 12, 10, 4711, 0, 12, RGBColor { 0, 0, 0 })).b;
    Bytes fish = FontTableBytes({ { 4711, "Courier" } });
    Engine e;
    H st(styl), fi(fish);
    ASSERT_EQ(Insert(e.get(), "mapped", { { kSteFlavorStyl, st }, { kSteFlavorFontTable, fi } }), noErr);
    EXPECT_EQ(e.styleAt(0).font, courier);
    // The caller's scrap and table are left as they came.
    EXPECT_EQ(st.bytes(), styl);
    EXPECT_EQ(fi.bytes(), fish);
}

TEST(ScrapFlavors, HandMadeSoupGivesObjectsTheirStoredSize)
{
    Bytes soup = Be().raw(SoupRecord(1, "blob", { 9, 8, 7 }, 40, 50, -3)).b;
    Engine e;
    H so(soup);
    // The \x01 is the placeholder character, and the record's offset 1 must land on it. The z ends
    // the hex escape; a digit or a letter from a to f in its place would be taken as part of the
    // number.
    ASSERT_EQ(Insert(e.get(), "a\x01z", { { kSteFlavorSoup, so } }), noErr);
    ExpectStorageInvariants(e.get());
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &o, e.get()), noErr);
    EXPECT_EQ(o->kind, FourCC("blob"));
    EXPECT_EQ(o->height, 40);
    EXPECT_EQ(o->width, 50);
    EXPECT_EQ(o->baseline, -3);
    EXPECT_EQ(FromHandle(o->data), (Bytes { 9, 8, 7 }));
    // Written back exactly.
    EXPECT_EQ(e.stream(kSteFlavorSoup), soup);
}

// Sizes a "SOUP" gives are held to what layout and drawing can compute with.
TEST(ScrapFlavors, SoupSizesOutsideTheLayoutsRangeAreHeldToIt)
{
    Engine e;
    // Height -5 and width -300 become 0. Baseline -32768 becomes -32767, which can be negated
    // within 16 bits, while -32768 cannot.
    H so(SoupRecord(1, "blob", { 9 }, -5, -300, -32768));
    ASSERT_EQ(Insert(e.get(), "a\x01z", { { kSteFlavorSoup, so } }), noErr);
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &o, e.get()), noErr);
    EXPECT_EQ(o->height, 0);
    EXPECT_EQ(o->width, 0);
    EXPECT_EQ(o->baseline, -32767);
    ExpectStorageInvariants(e.get());
    SteUpdate(nullptr, e.get());
    UInt8 edge = 0;
    // With the width held at 0 the hit must give 3, the length of the text. A negative width would
    // make positions run backwards after the object.
    EXPECT_EQ(StePointToOffset(Point32 { 5, 399 }, &edge, e.get()), 3);
}

TEST(ScrapFlavors, DamagedScrapsAreRefusedWithoutHarm)
{
    struct Case {
        const char* what;
        OSType type;
        Bytes bytes;
    };
    // Each entry breaks one rule. Two "styl" entries need 42 bytes, not 22, and one needs 22, not
    // 21. The placeholder is at offset 1, so a record for 0 names an ordinary letter. The values
    // near 2^31 aim at 32-bit sums: the text goes in at offset 2, and 0x7FFFFFFF + 2 overflows, as
    // does that length plus a 24-byte header. The most negative number is written as -2147483647 -
    // 1 because 2147483648 does not fit an int.
    const Case cases[] = {
        { "styl of 22 bytes counting 2", kSteFlavorStyl,
            Be().s16(2).raw(StylEntry(0, 1, 1, 0, 0, 12, {})).b },
        { "styl with a partial entry", kSteFlavorStyl, Be().s16(1).zeros(19).b },
        { "soup with a negative length", kSteFlavorSoup, Be().s32(1).tag("blob").s32(0).s32(-4).zeros(8).b },
        { "soup data past the end", kSteFlavorSoup,
            Be().s32(1).tag("blob").s32(0).s32(100).zeros(8).u8(1).b },
        { "soup header cut short", kSteFlavorSoup, Be().s32(1).tag("blob").s32(0).b },
        { "soup offset on no placeholder", kSteFlavorSoup, SoupRecord(0, "blob", { 1 }, 10, 10, 0) },
        { "soup offset past the text", kSteFlavorSoup, SoupRecord(50, "blob", { 1 }, 10, 10, 0) },
        { "soup offset negative", kSteFlavorSoup, SoupRecord(-1, "blob", { 1 }, 10, 10, 0) },
        { "soup offset near 2^31", kSteFlavorSoup, SoupRecord(0x7FFFFFFF, "blob", { 1 }, 10, 10, 0) },
        { "soup offset most negative", kSteFlavorSoup,
            SoupRecord(-2147483647 - 1, "blob", { 1 }, 10, 10, 0) },
        { "soup length near 2^31", kSteFlavorSoup,
            Be().s32(1).tag("blob").s32(0).s32(0x7FFFFFFF).zeros(8).u8(1).b },
        { "soup length most negative", kSteFlavorSoup,
            Be().s32(1).tag("blob").s32(0).s32(-2147483647 - 1).zeros(8).u8(1).b },
        { "styl count negative", kSteFlavorStyl, Be().s16(-1).raw(StylEntry(0, 1, 1, 0, 0, 12, {})).b },
        { "font table of version 2", kSteFlavorFontTable, Be().tag("FISH").u32(0x02018000).s32(0).b },
        { "font table counting 2^31 - 1 entries", kSteFlavorFontTable,
            Be().tag("FISH").u32(0x01018000).s32(0x7FFFFFFF).b },
    };
    // The text arrives whatever the flavor after it says: laid out and selected as any insertion.
    Bytes styl = Be().s16(1).raw(StylEntry(0, 12, 10, 0, 0, 12, {})).b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.set("xy");
        H h(c.bytes), st(styl);
        std::vector<std::pair<OSType, Handle>> list { { c.type, h } };
        // A font table has its effect on a "styl", so a well-formed one goes with it and the error
        // can come only from the table.
        if (c.type == kSteFlavorFontTable)
            list.push_back({ kSteFlavorStyl, st });
        // The call reports the error but does not undo the text. The two old characters and three
        // new ones make 5, where the selection must then stand empty.
        EXPECT_NE(Insert(e.get(), "a\x01z", list), noErr);
        ExpectStorageInvariants(e.get());
        EXPECT_EQ(h.bytes(), c.bytes);
        EXPECT_EQ(e.text(), "xya\x01z");
        EXPECT_EQ(e->selStart, 5);
        EXPECT_EQ(e->selEnd, 5);
        // The entry after the last line closes the line table, and its start is the length of the
        // text. A stale 2 here would mean the new text was never laid out.
        EXPECT_EQ(SteLinesOf(e.get())[e->lineCount].start, 5);
    }
}

TEST(ScrapFlavors, UtxtHasParagraphSeparatorsWhereUTF8KeepsCR)
{
    Engine e;
    e.set("a\rb");
    // The text is written high byte first without a byte-order mark, and the return becomes
    // U+2029, bytes 0x20 0x29.
    EXPECT_EQ(e.stream(kSteFlavorUnicode), (Bytes { 0, 'a', 0x20, 0x29, 0, 'b' }));
    EXPECT_EQ(e.stream(kSteFlavorUTF8), (Bytes { 'a', 0x0D, 'b' }));
}

// Every flavor the engine writes reads back into another instance to the same flavor.
TEST(ScrapFlavors, RoundTripOfEveryReadableFlavor)
{
    Engine source;
    source.set("Alpha beta\rgamma \x01 delta");
    SteStyle s;
    s.font = Family("Courier");
    s.size = 16;
    s.face = italic;
    s.color = RGBColor { 0x8000, 0, 0 };
    // The styled range crosses the return at offset 10 and ends inside "gamma", so the runs do not
    // line up with the paragraphs. The ruler goes to the second paragraph only.
    source.style(2, 13, kSteModeFontFaceSizeColor, s);
    SteRuler r;
    r.justification = 1;
    source.ruler(12, 13, kSteRulerJustification, r);
    Handle data = ToHandle({ 1, 2, 3, 4 });
    // Character 17 is a bare \x01 with no object behind it. It is cleared and the object inserted
    // at the same place, so the placeholder gets real data while the text around it stays the
    // same.
    SteSetSelection(17, 18, source.get());
    ASSERT_EQ(SteDeleteSelection(kSteActionClear, source.get()), noErr);
    ASSERT_EQ(SteInsertObject(FourCC("blob"), data, Point { 20, 30 }, source.get()), noErr);
    ExpectStorageInvariants(source.get());
    // Taken after the object is in, so that the placeholder in the inserted text matches the
    // offset in the "SOUP" record.
    std::string text = source.text();

    // "styl" with "FISH" and "SOUP".
    {
        H styl(source.stream(kSteFlavorStyl)), fish(source.stream(kSteFlavorFontTable)),
            soup(source.stream(kSteFlavorSoup));
        Engine copy;
        ASSERT_EQ(Insert(copy.get(), text,
                      { { kSteFlavorStyl, styl }, { kSteFlavorFontTable, fish }, { kSteFlavorSoup, soup } }),
            noErr);
        ExpectStorageInvariants(copy.get());
        for (OSType f :
            { kSteFlavorText, kSteFlavorStyl, kSteFlavorFontTable, kSteFlavorSoup, kSteFlavorStyledText })
            EXPECT_EQ(copy.stream(f), source.stream(f)) << qb::FourCCString(f);
    }
    // The lossless flavors, objects inside "WEst".
    {
        H cf(source.stream(kSteFlavorStyleRuns)), st(source.stream(kSteFlavorStyles, 0, -2, 0x100)),
            pf(source.stream(kSteFlavorParaRuns)), ru(source.stream(kSteFlavorRulers));
        Engine copy;
        ASSERT_EQ(Insert(copy.get(), text,
                      { { kSteFlavorStyleRuns, cf }, { kSteFlavorStyles, st }, { kSteFlavorParaRuns, pf },
                          { kSteFlavorRulers, ru } }),
            noErr);
        ExpectStorageInvariants(copy.get());
        // No "SOUP" was given to this copy, so the one it writes can come only from the objects
        // carried in the styles flavor.
        for (OSType f : { kSteFlavorStyleRuns, kSteFlavorParaRuns, kSteFlavorRulers, kSteFlavorSoup })
            EXPECT_EQ(copy.stream(f), source.stream(f)) << qb::FourCCString(f);
        // Compared apart from the others because it must be asked for with the same extra
        // arguments as the source's stream.
        EXPECT_EQ(copy.stream(kSteFlavorStyles, 0, -2, 0x100), source.stream(kSteFlavorStyles, 0, -2, 0x100));
    }
    // Unicode text (objects do not travel in it), without and with a byte-order mark in either
    // order.
    {
        Engine plain;
        plain.set("Alpha beta\rgamma delta");
        Bytes utxt = plain.stream(kSteFlavorUnicode);
        for (int mark = 0; mark < 3; ++mark) {
            Bytes u = utxt;
            if (mark == 1)
                u.insert(u.begin(), { 0xFE, 0xFF });
            if (mark == 2) {
                // The pairs are swapped before the mark goes in, as the mark is already written in
                // the low-byte-first order. Swapping afterwards would turn it back into 0xFE 0xFF.
                for (size_t i = 0; i + 1 < u.size(); i += 2)
                    std::swap(u[i], u[i + 1]);
                u.insert(u.begin(), { 0xFF, 0xFE });
            }
            Bytes before = u;
            Engine copy;
            // Built from iterators because the UTF-16 bytes contain zeros, at which a C string
            // would end.
            std::string bytes(u.begin(), u.end());
            ASSERT_EQ(
                Insert(copy.get(), bytes, {}, -1, -1, kSteEncodingUnicode, kSteInsertByteOrderMark), noErr);
            // All three inputs must come out alike: high byte first and without a mark, whatever
            // order they arrived in.
            EXPECT_EQ(copy.stream(kSteFlavorUnicode), utxt) << mark;
            EXPECT_EQ(u, before);
        }
        Engine viaUtf8;
        Bytes utf8 = source.stream(kSteFlavorUTF8);
        EXPECT_EQ(std::string(utf8.begin(), utf8.end()), text);
    }
}

// Style runs of Unicode text that do not start at 0, come out of order or name no listed style
// never drop or repeat text.
TEST(ScrapFlavors, UnicodeWithDisorderedStyleRunsKeepsItsText)
{
    Engine source;
    source.set("abcd");
    SteStyle symbol;
    symbol.font = Family("Symbol");
    source.style(2, 4, kSteModeFont, symbol);
    Bytes styles = source.stream(kSteFlavorStyles); // style 0 Roman, style 1 Symbol
    Bytes text = Be().u16('a').u16('b').u16('c').u16('d').u16('e').u16('f').b;
    struct Case {
        const char* what;
        Bytes runs;
    };
    // A run is a 4-byte offset and a 4-byte index into the style list. Offsets count bytes of the
    // UTF-16 text, so 4 is the third character, and the whole text is 12 bytes long.
    const Case cases[] = {
        { "first run past 0", Be().s32(4).s32(0).b },
        { "out of order", Be().s32(0).s32(0).s32(8).s32(1).s32(4).s32(0).b },
        { "style not in the list", Be().s32(0).s32(7).s32(6).s32(0).b },
        { "offsets outside the text", Be().s32(-9).s32(0).s32(0x7FFFFFFF).s32(1).b },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        H st(styles), cf(c.runs);
        Engine copy;
        // Such runs are tolerated, not refused: the insertion must succeed, unlike with the
        // damaged scraps above.
        EXPECT_EQ(Insert(copy.get(), std::string(text.begin(), text.end()),
                      { { kSteFlavorStyleRuns, cf }, { kSteFlavorStyles, st } }, -1, -1, kSteEncodingUnicode),
            noErr);
        EXPECT_EQ(copy.text(), "abcdef");
        EXPECT_EQ(cf.bytes(), c.runs);
        ExpectStorageInvariants(copy.get());
    }
}

TEST(ScrapFlavors, UnicodeWithStylesCountingTheMark)
{
    Engine source;
    source.set("ab\rcd");
    SteStyle s;
    s.face = bold;
    source.style(3, 5, kSteModeFace, s);
    H st(source.stream(kSteFlavorStyles));
    // Offsets in bytes of the UTF-16 text, the byte-order mark included.
    Bytes runs = Be().s32(0).s32(0).s32(8).s32(1).b;
    H cf(runs);
    Bytes text = Be().u16(0xFEFF).u16('a').u16('b').u16(0x2029).u16('c').u16('d').b;
    Engine copy;
    ASSERT_EQ(Insert(copy.get(), std::string(text.begin(), text.end()),
                  { { kSteFlavorStyleRuns, cf }, { kSteFlavorStyles, st } }, -1, -1, kSteEncodingUnicode,
                  kSteInsertByteOrderMark),
        noErr);
    EXPECT_EQ(copy.text(), "ab\rcd");
    // Character 2 is the return made from U+2029, the last one before the bold run.
    EXPECT_EQ(copy.styleAt(2).face, 0);
    EXPECT_EQ(copy.styleAt(3).face, bold);
    EXPECT_EQ(cf.bytes(), runs);
    ExpectStorageInvariants(copy.get());
}

// Unicode text before the first style run keeps the inserted text's own (Roman) style and is
// converted for it, whatever encoding the first run's style has.
TEST(ScrapFlavors, UnicodeBeforeItsFirstStyleRunStaysAsItWas)
{
    Engine source;
    source.set("abcd");
    SteStyle symbol;
    symbol.font = Family("Symbol");
    source.style(2, 4, kSteModeFont, symbol);
    Bytes styles = source.stream(kSteFlavorStyles); // style 0 Roman, style 1 Symbol
    Bytes text = Be().u16('a').u16('b').u16(0x03B1).u16(0x03B2).b; // "ab" and Greek alpha, beta
    // The only run starts at byte 4, the third character, so "ab" lies before it and no run covers
    // it.
    H st(styles), cf(Be().s32(4).s32(1).b);
    Engine copy;
    EXPECT_EQ(Insert(copy.get(), std::string(text.begin(), text.end()),
                  { { kSteFlavorStyleRuns, cf }, { kSteFlavorStyles, st } }, -1, -1, kSteEncodingUnicode),
        noErr);
    // In the Symbol font alpha and beta have the codes of a and b, 0x61 and 0x62, so both halves
    // come out as the same bytes. The text alone cannot tell them apart, which is why the fonts at
    // 0 and 2 are checked too.
    EXPECT_EQ(copy.text(), "abab");
    EXPECT_NE(SteStyleEntryAt(0, copy.get()).m.style.font, symbol.font);
    EXPECT_EQ(SteStyleEntryAt(2, copy.get()).m.style.font, symbol.font);
    ExpectStorageInvariants(copy.get());
}
