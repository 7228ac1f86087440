// The lossless style and ruler flavors: exact keys of what the writers leave out, fixtures built
// byte by byte that read back to the expected runs, round trips, and malformed flavors.
#include "textengine/engine_fixture.h"
#include "textengine/storage/locale.h"

using namespace ste_test;

namespace {

// Item builders for hand-made streams.
Be Item(const char (&key)[5], const char (&type)[5], const Bytes& data)
{
    // The length field gives the unpadded size, while an odd item is followed by a zero byte.
    // "Times" gets length 5 and takes 12 + 5 + 1 = 18 bytes. The array parameters accept only
    // four-character literals, so a tag of the wrong size does not compile.
    Be b;
    b.tag(key).tag(type).s32(SInt32(data.size())).raw(data);
    if (data.size() & 1)
        b.u8(0);
    return b;
}
// Whole points as 16.16: 12 becomes 0x000C0000.
Bytes Fixed32(SInt32 whole) { return Be().s32(whole << 16).b; }
Bytes Short(SInt16 v) { return Be().s16(v).b; }
Bytes Tag(const char (&t)[5]) { return Be().tag(t).b; }
Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes True() { return Bytes { 1 }; }

Be Record(const std::vector<Be>& items)
{
    // Length and count are derived from the items, so a record built here is consistent with
    // itself; the damaged ones in the tables write their headers by hand. One "pjst" item of 16
    // bytes gives length 8 + 16 = 24 and 32 bytes overall.
    Be body;
    for (const Be& i : items)
        body.raw(i.b);
    return Be().tag("reco").s32(SInt32(8 + body.b.size())).s32(SInt32(items.size())).s32(0).raw(body.b);
}

Bytes Stream(const std::vector<Be>& records)
{
    // The elements are taken as they are and not checked to be records. Some malformed cases use
    // this to put a bare item directly into the list.
    Be b;
    b.zeros(12).tag("list").s32(SInt32(records.size())).s32(0);
    for (const Be& r : records)
        b.raw(r.b);
    return b.b;
}

Be KeyedList(const char (&key)[5], const std::vector<Be>& records)
{
    // Unlike the outermost list, a list inside a record has a key and a length, and the length
    // counts the 8 bytes of count and reserved word. No pad is needed, because Item and Record
    // produce even sizes.
    Be body;
    for (const Be& r : records)
        body.raw(r.b);
    return Be()
        .tag(key)
        .tag("list")
        .s32(SInt32(8 + body.b.size()))
        .s32(SInt32(records.size()))
        .s32(0)
        .raw(body.b);
}

Bytes Runs(const std::vector<std::pair<SInt32, SInt32>>& entries)
{
    // Each entry is 8 bytes: an offset from the start of the text the flavor describes, then a
    // zero-based index into the style or ruler list. Nothing is checked, so bad offsets and
    // indices can be written too.
    Be b;
    for (auto [offset, index] : entries)
        b.s32(offset).s32(index);
    return b.b;
}

// The keys of each record of a stream, in order.
std::vector<std::vector<std::string>> Keys(const Bytes& stream)
{
    H h(stream);
    std::vector<std::vector<std::string>> out;
    SteDescWalker records(SteDescTopList(h));
    SteDescItem record;
    while (records.next(nullptr, &record)) {
        std::vector<std::string> keys;
        SteDescWalker items(record);
        OSType key = 0;
        SteDescItem item;
        while (items.next(&key, &item))
            keys.push_back(qb::FourCCString(key));
        out.push_back(keys);
    }
    // The loop ends on damage as well as at the end of the list, and only the status tells the two
    // apart.
    EXPECT_EQ(records.status(), noErr);
    return out;
}

using KeyList = std::vector<std::string>;

} // namespace

TEST(StyleFlavors, PlainStyleWritesOnlyTheFourKeys)
{
    Engine e;
    e.set("plain");
    SteStyle s;
    s.font = Family("Times");
    s.size = 12;
    e.style(0, 5, kSteModeAllButObject, s);
    auto keys = Keys(e.stream(kSteFlavorStyles));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], (KeyList { "ptxe", "fnt#", "font", "ptsz" }));

    // Byte for byte: ptxe, fnt#, font name, 12 points.
    Str255 name = {};
    // The name comes back as a Pascal string, with its length in byte 0 and its characters from
    // byte 1.
    SteGetFontName(s.font, name, nullptr);
    // The encoding is taken from the engine's own style because the test did not set one. The
    // other three values are those applied above.
    Bytes want = Stream({ Record({ Item("ptxe", "long", Be().u32(e.styleAt(0).encoding).b),
        Item("fnt#", "shor", Short(s.font)), Item("font", "TEXT", Bytes(name + 1, name + 1 + name[0])),
        Item("ptsz", "fixd", Fixed32(12)) }) });
    EXPECT_EQ(e.stream(kSteFlavorStyles), want);
}

TEST(StyleFlavors, EveryAttributeKeyInOrder)
{
    Engine e;
    e.set("x");
    SteStyle s;
    s.font = Family("Courier");
    s.size = 10;
    // Each face or extended bit set here shows up as a key of its own: "bold", "undl", "pexp",
    // then "strk" and "hidn". Italic is not set, so "ital" must not appear among them.
    s.face = bold | underline | extend;
    s.extBits = kSteExtStrike | kSteExtHidden;
    // The kind of underline is written apart from the underline bit, as "unds" after the on/off
    // keys.
    s.underline = 8;
    s.color = RGBColor { 0xFFFF, 0, 0 };
    s.background = RGBColor { 0, 0, 0xFFFF };
    s.mode = 3;
    s.vShift = -2;
    SteLocaleFromString("fr_CA", 5, &s.locale);
    e.style(0, 1, kSteModeAllButObject, s);
    auto keys = Keys(e.stream(kSteFlavorStyles));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0],
        (KeyList { "ptxe", "fnt#", "font", "ptsz", "bold", "undl", "pexp", "strk", "hidn", "unds", "colr",
            "pbcl", "pptm", "xshf", "lang" }));
}

TEST(RulerFlavors, KeysLeftOutAtTheirDefaults)
{
    struct Case {
        const char* what;
        void (*change)(SteRuler&);
        KeyList keys;
    };
    // "pjst" is in every row, so justification is written even at its default. The flag rows show
    // that widow control takes two bits: 0x10 says that the setting was given and 0x8 holds its
    // value. With 0x8 alone there is nothing to write, and 0x18 gives "wido".
    const Case cases[] = {
        { "default", [](SteRuler&) {}, { "pjst" } },
        { "page break before", [](SteRuler& r) { r.flags = 0x4; }, { "pjst", "pbrb" } },
        { "keep with next", [](SteRuler& r) { r.flags = 0x2; }, { "pjst", "kepn" } },
        { "widow control not given", [](SteRuler& r) { r.flags = 0x8; }, { "pjst" } },
        { "widow control given", [](SteRuler& r) { r.flags = 0x18; }, { "pjst", "wido" } },
        { "direction and indents",
            [](SteRuler& r) {
                // Direction is written ahead of justification, so "LDIR" comes first in the
                // expected keys even though the other additions follow "pjst".
                r.direction = -1;
                r.leftIndent = 36 << 16;
                r.spaceAfter = 6 << 16;
            },
            { "LDIR", "pjst", "lein", "spaf" } },
        { "absolute leading and border",
            [](SteRuler& r) {
                r.leading = 20 << 16;
                // The leading mode shares the flags field with the paragraph flags, while the
                // amount is in leading.
                r.flags = kSteLeadingAbsolute;
                r.border = 2;
            },
            { "pjst", "ledg", "BBRD" } },
        { "tabs",
            [](SteRuler& r) {
                r.tabCount = 1;
                r.tabs[0] = SteTab { 72 << 16, 3, '.' };
            },
            { "pjst", "tabs" } },
    };
    for (const Case& c : cases) {
        Engine e;
        e.set("para");
        SteRuler r;
        // Direction 1 is the value that writes no "LDIR". It is set before the row's change runs,
        // so the row that wants -1 can still override it.
        r.direction = 1;
        c.change(r);
        e.ruler(0, 4, kSteRulerAllFields, r);
        auto keys = Keys(e.stream(kSteFlavorRulers));
        ASSERT_EQ(keys.size(), 1u) << c.what;
        EXPECT_EQ(keys[0], c.keys) << c.what;
    }
}

// A text with two styles and two rulers, every flavor written here byte by byte.
TEST(LosslessFlavors, HandMadeFixtureReadsBackToTheRuns)
{
    SInt16 times = Family("Times"), courier = Family("Courier");
    // If both names resolved to the same font, the font checks below could not tell the two
    // records apart.
    ASSERT_NE(times, courier);
    // The first record names its font by number and name, the second by name only, and both must
    // resolve. The unknown "zzzz" item has 7 bytes of data, so skipping it correctly also means
    // skipping its pad byte.
    Bytes weSt = Stream({
        Record({ Item("ptxe", "long", Be().u32(0).b), Item("fnt#", "shor", Short(times)),
            Item("font", "TEXT", Str("Times")), Item("ptsz", "fixd", Fixed32(18)),
            Item("bold", "bool", True()), Item("colr", "cRGB", Be().u16(0xFFFF).u16(0).u16(0).b),
            Item("zzzz", "what", Str("skipped")) }),
        Record({ Item("ptxe", "long", Be().u32(0).b), Item("font", "TEXT", Str("Courier")),
            Item("ptsz", "fixd", Fixed32(10)), Item("ital", "bool", True()),
            Item("unds", "enum", Tag("dubl")), Item("xshf", "fixd", Fixed32(3)) }),
    });
    // The indices are crossed on purpose: "abc" takes the second record and the text from the CR
    // at 3 on takes the first. A reader that ignored the index and went by list order would swap
    // the fonts.
    Bytes weCf = Runs({ { 0, 1 }, { 3, 0 } });
    // The first ruler's leading is a single item of 8 bytes, a mode tag followed by the amount. In
    // the second, the first tab stop gives only a position, so its kind must come from a default,
    // and widow control is present with the value 0.
    Bytes weRu = Stream({
        Record({ Item("pjst", "enum", Tag("cent")), Item("lein", "fixd", Fixed32(36)),
            Item("ledg", "WEls", Be().tag("atle").s32(14 << 16).b) }),
        Record({ Item("pjst", "enum", Tag("rght")), Item("LDIR", "enum", Tag("R->L")),
            KeyedList("tabs",
                { Record({ Item("indt", "fixd", Fixed32(72)) }),
                    Record({ Item("indt", "fixd", Fixed32(144)), Item("pjst", "enum", Tag("decm")),
                        Item("lead", "enum", Tag("DOTS")) }) }),
            Item("wido", "bool", Bytes { 0 }), Item("keep", "bool", True()) }),
    });
    // The second paragraph starts at 4, just after the CR.
    Bytes wePf = Runs({ { 0, 0 }, { 4, 1 } });
    Engine e;
    H st(weSt), cf(weCf), ru(weRu), pf(wePf);
    ASSERT_EQ(Insert(e.get(), "abc\rdef",
                  { { kSteFlavorStyles, st }, { kSteFlavorStyleRuns, cf }, { kSteFlavorRulers, ru },
                      { kSteFlavorParaRuns, pf } }),
        noErr);
    ExpectStorageInvariants(e.get());

    SteStyle first = e.styleAt(0), second = e.styleAt(3);
    EXPECT_EQ(first.font, courier);
    EXPECT_EQ(first.size, 10);
    EXPECT_EQ(first.face, italic);
    // "dubl" is read back as the number 2.
    EXPECT_EQ(first.underline, 2);
    EXPECT_EQ(first.vShift, 3);
    EXPECT_EQ(second.font, times);
    EXPECT_EQ(second.size, 18);
    EXPECT_EQ(second.face, bold);
    EXPECT_EQ(second.color.red, 0xFFFF);
    // Two entries must give two runs; an extra run would mean that the insertion split or failed
    // to join something.
    EXPECT_EQ(SteCountRuns(e.get()), 2);

    SteRuler a = e.rulerAt(0), b = e.rulerAt(4);
    EXPECT_EQ(a.justification, 1);
    EXPECT_EQ(a.leftIndent, 36 << 16);
    EXPECT_EQ(a.leading, 14 << 16);
    // "atle" ends up as a mode in the flags, and its amount as the leading checked just above.
    EXPECT_EQ(a.flags & kSteLeadingModeMask, kSteLeadingAtLeast);
    EXPECT_EQ(b.justification, -1);
    EXPECT_EQ(b.direction, -1);
    ASSERT_EQ(b.tabCount, 2);
    EXPECT_EQ(b.tabs[0].position, 72 << 16);
    EXPECT_EQ(b.tabs[0].kind, -2); // no "pjst": a left tab
    EXPECT_EQ(b.tabs[1].kind, 3);
    EXPECT_EQ(b.tabs[1].leader, '.');
    EXPECT_EQ(b.flags & 0x1F, 0x11); // keep, widow control given but off

    // The caller's flavors are left as they were.
    EXPECT_EQ(st.bytes(), weSt);
    EXPECT_EQ(cf.bytes(), weCf);
    EXPECT_EQ(pf.bytes(), wePf);
}

TEST(LosslessFlavors, RoundTripOfEveryAttribute)
{
    Engine source;
    source.set("One two\rthree four five\rsix");
    SteStyle s;
    s.font = Family("Courier");
    s.size = 14;
    s.face = bold | italic | underline;
    s.underline = 3;
    s.extBits = kSteExtSmallCaps | kSteExtEngrave;
    s.color = RGBColor { 0x1234, 0x5678, 0x9ABC };
    s.background = RGBColor { 0xEEEE, 0xEEEE, 0 };
    s.mode = 2;
    s.vShift = 4;
    SteLocaleFromString("de_CH", 5, &s.locale);
    // The range runs from "two" across the CR at 7 into "three", so the style run does not line up
    // with the paragraphs.
    source.style(4, 12, kSteModeAllButObject, s);
    SteRuler r;
    r.direction = 0;
    r.justification = 2;
    r.leftIndent = 10 << 16;
    r.rightIndent = 20 << 16;
    // A negative first indent checks that the sign survives the 16.16 form.
    r.firstIndent = -(5 << 16);
    // Half a unit in 16.16, so the fraction has to survive as well as the whole part.
    r.leading = 0x8000;
    r.spaceBefore = 3 << 16;
    r.spaceAfter = 4 << 16;
    r.border = 3;
    r.flags = 0x1F;
    r.tabCount = 3;
    r.tabs[0] = SteTab { 36 << 16, -2, '-' };
    r.tabs[1] = SteTab { 100 << 16, 1, '=' };
    r.tabs[2] = SteTab { 200 << 16, -1, '_' };
    // Offset 8 is the first character of the second paragraph, and the ruler goes to that
    // paragraph alone.
    source.ruler(8, 9, kSteRulerAllFields, r);

    const OSType flavors[] = { kSteFlavorStyleRuns, kSteFlavorStyles, kSteFlavorParaRuns, kSteFlavorRulers };
    std::vector<Bytes> written;
    for (OSType f : flavors)
        written.push_back(source.stream(f));
    // The positions follow the order of the flavors array. Changing that array means changing
    // these indices and the Insert call below.
    H cf(written[0]), st(written[1]), pf(written[2]), ru(written[3]);

    Engine copy;
    ASSERT_EQ(Insert(copy.get(), source.text(),
                  { { flavors[0], cf }, { flavors[1], st }, { flavors[2], pf }, { flavors[3], ru } }),
        noErr);
    ExpectStorageInvariants(copy.get());
    // Equal bytes also mean that the copy's style and ruler lists came out in the same order,
    // since the run flavors refer to them by index.
    for (size_t i = 0; i < std::size(flavors); ++i)
        EXPECT_EQ(copy.stream(flavors[i]), written[i]) << qb::FourCCString(flavors[i]);
    // A field the writer left out would be missing from both streams and go unseen in the
    // comparison above, so the values themselves are compared too, once inside the styled range
    // and once in the second paragraph.
    EXPECT_TRUE(SteStylesEqual(copy.styleAt(5), source.styleAt(5)));
    EXPECT_TRUE(SteRulersEqual(copy.rulerAt(10), source.rulerAt(10)));
}

TEST(LosslessFlavors, RunEntriesCountFromTheRangeStart)
{
    Engine e;
    e.set("aaabbbccc");
    SteStyle s;
    s.face = bold;
    e.style(3, 6, kSteModeFace, s);
    // The middle of the text: runs b (from 0) and c (from 2), styles in table order.
    Bytes cf = e.stream(kSteFlavorStyleRuns, 4, 8);
    // The bold run starts before the range and is entered at 0; the plain one starts at 6, and 6 -
    // 4 = 2. Plain has index 0 although its entry comes second, so the index does not follow the
    // order of the runs.
    EXPECT_EQ(cf, Runs({ { 0, 1 }, { 2, 0 } }));
    // The paragraph begins at 0, before the range, yet its entry reads 0 and not -4.
    EXPECT_EQ(e.stream(kSteFlavorParaRuns, 4, 8), Runs({ { 0, 0 } }));
}

TEST(LosslessFlavors, PartialParagraphKeepsTheRulerItJoins)
{
    Engine e;
    e.set("hello world");
    SteRuler centred;
    centred.justification = 1;
    e.ruler(0, 1, kSteRulerJustification, centred);

    // A ruler flavor of right alignment inserted in the middle of the paragraph.
    H ru(Stream({ Record({ Item("pjst", "enum", Tag("rght")) }) }));
    H pf(Runs({ { 0, 0 } }));
    // "XY" contains no CR and joins the existing paragraph, so the flavor's right alignment must
    // be dropped.
    ASSERT_EQ(Insert(e.get(), "XY", { { kSteFlavorRulers, ru }, { kSteFlavorParaRuns, pf } }, 5, 5), noErr);
    EXPECT_EQ(e.rulerAt(0).justification, 1);

    // A whole paragraph (ending in CR) at a paragraph start takes it.
    ASSERT_EQ(
        Insert(e.get(), "new\r", { { kSteFlavorRulers, ru }, { kSteFlavorParaRuns, pf } }, 0, 0), noErr);
    EXPECT_EQ(e.rulerAt(0).justification, -1);
    // "new" and its CR take up 0 to 3, so offset 5 lies in the old paragraph, which has to stay
    // centred.
    EXPECT_EQ(e.rulerAt(5).justification, 1);
    ExpectStorageInvariants(e.get());
}

// Damaged or hostile flavors: refused with an error before any change, or the bad entry skipped;
// the instance stays consistent either way.
TEST(LosslessFlavors, MalformedFlavorsAreRefusedOrSkipped)
{
    // Size 24 differs from the 12 of an untouched engine, so the size at offset 0 shows whether
    // this record was applied.
    Bytes goodSt
        = Stream({ Record({ Item("ptxe", "long", Be().u32(0).b), Item("ptsz", "fixd", Fixed32(24)) }) });
    // An empty Bytes means that the flavor is not passed at all. The ruler rows leave the size
    // unchecked.
    struct Case {
        const char* what;
        Bytes weSt, weCf, weRu, wePf;
        OSErr status;
        SInt16 sizeAt0; // 0: not checked
    };
    // Damage in the descriptor streams gives errAECorruptData, while a bad run entry is passed
    // over with noErr. A negative offset still styles the text from its start, giving 24, but an
    // offset of 2^31 - 1 is never reached, giving 12. The partial entry is one full entry and 2
    // stray bytes, which are ignored. The lowest value is written as -2147483647 - 1 because
    // 2147483648 does not fit an int.
    const Case cases[] = {
        { "style index past the list", goodSt, Runs({ { 0, 5 } }), {}, {}, noErr, 12 },
        { "negative style index", goodSt, Runs({ { 0, -1 } }), {}, {}, noErr, 12 },
        { "offsets not ascending", goodSt, Runs({ { 0, 0 }, { 5, 0 }, { 2, 0 } }), {}, {}, noErr, 24 },
        { "offset past the range", goodSt, Runs({ { 0, 0 }, { 999, 0 } }), {}, {}, noErr, 24 },
        { "huge negative offset", goodSt, Runs({ { -2147483647 - 1, 0 } }), {}, {}, noErr, 24 },
        { "partial entry", goodSt, Be().s32(0).s32(0).u16(7).b, {}, {}, noErr, 24 },
        { "element not a record", Stream({ Item("ptsz", "fixd", Fixed32(9)) }), Runs({ { 0, 0 } }), {}, {},
            errAECorruptData, 12 },
        { "font before ptxe", Stream({ Record({ Item("font", "TEXT", Str("Times")) }) }), Runs({ { 0, 0 } }),
            {}, {}, errAECorruptData, 12 },
        { "font name over 255 bytes",
            Stream(
                { Record({ Item("ptxe", "long", Be().u32(0).b), Item("font", "TEXT", Bytes(300, 'a')) }) }),
            Runs({ { 0, 0 } }), {}, {}, errAECorruptData, 12 },
        { "count past the stream", Be().zeros(12).tag("list").s32(9).s32(0).b, Runs({ { 0, 0 } }), {}, {},
            errAECorruptData, 12 },
        { "ruler element not a record", {}, {}, Stream({ Item("pjst", "enum", Tag("cent")) }),
            Runs({ { 0, 0 } }), errAECorruptData, 0 },
        { "ruler index past the list", {}, {}, Stream({ Record({ Item("pjst", "enum", Tag("cent")) }) }),
            Runs({ { 0, 3 } }), noErr, 0 },
        { "tab list past the record", {}, {},
            Stream({ Record({ Be().tag("tabs").tag("list").s32(500).s32(1).s32(0) }) }), Runs({ { 0, 0 } }),
            errAECorruptData, 0 },
        // Huge and negative lengths, counts, offsets and indices.
        { "item length near 2^31", OneItemHeaderStream(8 + 12, 1, "ptsz", "fixd", 0x7FFFFFF0),
            Runs({ { 0, 0 } }), {}, {}, errAECorruptData, 12 },
        { "record count 2^31 - 1",
            Be().zeros(12).tag("list").s32(1).s32(0).tag("reco").s32(8).s32(0x7FFFFFFF).s32(0).b,
            Runs({ { 0, 0 } }), {}, {}, errAECorruptData, 12 },
        { "negative record length",
            Be().zeros(12).tag("list").s32(1).s32(0).tag("reco").s32(-8).s32(0).s32(0).b, Runs({ { 0, 0 } }),
            {}, {}, errAECorruptData, 12 },
        { "offset 2^31 - 1", goodSt, Runs({ { 0x7FFFFFFF, 0 } }), {}, {}, noErr, 12 },
        { "most negative style index", goodSt, Runs({ { 0, -2147483647 - 1 } }), {}, {}, noErr, 12 },
        { "tab count 2^31 - 1", {}, {},
            Stream({ Record({ Be().tag("tabs").tag("list").s32(8).s32(0x7FFFFFFF).s32(0) }) }),
            Runs({ { 0, 0 } }), errAECorruptData, 0 },
        { "ruler offsets huge and negative", {}, {},
            Stream({ Record({ Item("pjst", "enum", Tag("cent")) }) }), Runs({ { 0x7FFFFFFF, 0 }, { -5, 0 } }),
            noErr, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.set("existing");
        std::vector<std::pair<OSType, Handle>> list;
        // Handles are made for all four flavors, but only those with bytes go into the list, so a
        // row tests just the flavors it names.
        H st(c.weSt), cf(c.weCf), ru(c.weRu), pf(c.wePf);
        if (!c.weSt.empty())
            list.push_back({ kSteFlavorStyles, st });
        if (!c.weCf.empty())
            list.push_back({ kSteFlavorStyleRuns, cf });
        if (!c.weRu.empty())
            list.push_back({ kSteFlavorRulers, ru });
        if (!c.wePf.empty())
            list.push_back({ kSteFlavorParaRuns, pf });
        // The insertion is at 0, so after a success offset 0 is the first pasted character. After
        // a refusal it is still the first character of "existing", which is why refused style rows
        // expect 12.
        EXPECT_EQ(Insert(e.get(), "pasted text", list, 0, 0), c.status);
        if (c.status != noErr) {
            // A refusal must come before any text goes in, not halfway through.
            EXPECT_EQ(e.text(), "existing");
        }
        if (c.sizeAt0) {
            EXPECT_EQ(e.styleAt(0).size, c.sizeAt0);
        }
        ExpectStorageInvariants(e.get());
    }
}

// Indents, object sizes and baselines read from flavors are held to what layout can add up.
TEST(LosslessFlavors, SizesFromFlavorsAreHeldToTheLayoutsRange)
{
    Engine e;
    e.set("existing");
    // Raw 32-bit values, because these are not whole points. The left indent is the largest there
    // is, the right one slightly negative, and the first-line indent the lowest.
    H ru(Stream({ Record({ Item("lein", "fixd", Be().s32(0x7FFFFFFF).b), Item("riin", "fixd", Be().s32(-5).b),
        Item("fidt", "fixd", Be().s32(-2147483647 - 1).b) }) }));
    H pf(Runs({ { 0, 0 } }));
    // The second style carries an object with negative dimensions and the lowest 16-bit baseline.
    H st(Stream({ Record({ Item("ptxe", "long", Be().u32(0).b) }),
        Record({ Item("ptxe", "long", Be().u32(0).b), Item("obj ", "blob", Bytes { 1, 2 }),
            Item("objs", "QDpt", Be().s16(-5).s16(-300).b), Item("objb", "shor", Short(-32768)) }) }));
    // The object's style covers only the character at 2, and the entry at 3 returns to the plain
    // style.
    H cf(Runs({ { 0, 0 }, { 2, 1 }, { 3, 0 } }));
    // The literal is split after \x01 because "c" and "d" are hex digits and would otherwise be
    // read as part of the escape. The text ends in CR so that it forms a whole paragraph and takes
    // the ruler.
    ASSERT_EQ(Insert(e.get(),
                  std::string("ab\x01"
                              "cd\r"),
                  { { kSteFlavorRulers, ru }, { kSteFlavorParaRuns, pf }, { kSteFlavorStyles, st },
                      { kSteFlavorStyleRuns, cf } },
                  0, 0),
        noErr);
    SteRuler r = e.rulerAt(0);
    // The limits are 0x7FFF whole points either way for the first-line indent, while a negative
    // right indent becomes 0.
    EXPECT_EQ(r.leftIndent, 0x7FFF << 16);
    EXPECT_EQ(r.rightIndent, 0);
    EXPECT_EQ(r.firstIndent, -(0x7FFF << 16));
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(2, &o, e.get()), noErr);
    EXPECT_EQ(o->height, 0);
    EXPECT_EQ(o->width, 0);
    // One above the lowest 16-bit value, so the baseline can be negated without overflow.
    EXPECT_EQ(o->baseline, -32767);
    ExpectStorageInvariants(e.get());
    UInt8 edge = 0;
    // Hit testing needs the text laid out with these extreme values. The exact offset does not
    // matter, only that it stays within the text.
    SInt32 at = StePointToOffset(Point32 { 5, 5 }, &edge, e.get());
    EXPECT_GE(at, 0);
    EXPECT_LE(at, e->textLength);
}

TEST(LosslessFlavors, TabListStopsAtTwentyAscendingStops)
{
    std::vector<Be> stops;
    // The stops run 10, 20, 30, 1, 50 and so on up to 250. The fourth breaks the order, and the 24
    // that do ascend are still more than the 20 a ruler keeps, so one list tests both limits.
    for (int i = 0; i < 25; ++i)
        stops.push_back(Record({ Item("indt", "fixd", Fixed32(i == 3 ? 1 : 10 * (i + 1))) }));
    stops.push_back(Record({ Item("pjst", "enum", Tag("cent")) })); // no position: the list ends
    H ru(Stream({ Record({ KeyedList("tabs", stops) }) }));
    // The reader is called directly, without an engine. The list it returns is the caller's to
    // dispose.
    Handle list = nullptr;
    ASSERT_EQ(SteReadRulers(ru, &list), noErr);
    // Has to stop the test if it fails, because the next line reads element 0.
    ASSERT_EQ(SteRulerListCount(list), 1);
    const SteRuler& r = SteArray<SteRuler>(list)[0];
    EXPECT_EQ(r.tabCount, 20);
    // Strictly greater, so two stops at the same position would fail as well.
    for (SInt32 i = 1; i < r.tabCount; ++i)
        EXPECT_GT(r.tabs[i].position, r.tabs[i - 1].position);
    // r is a reference to the list's element, so disposal waits until the last check has used it.
    SteDisposeRulerList(&list);
}
