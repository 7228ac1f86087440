// The style and ruler tables: sharing by equality, reuse of free entries, the merges by mode and
// mask, and collecting the distinct entries of a range.
#include "textengine/engine_fixture.h"

namespace ste_test {
namespace {

// Two styles are equal when they look the same. Flags, encoding and extMask do not count, so
// changing them still finds entry 0; an extended bit such as strike does count and adds entry 1.
TEST_F(EngineTest, EqualStylesShareAnEntryWhateverTheirFlagsAndEncoding)
{
    Make();
    SteStyle s = SteStyleTableOf(inst)[0].m.style;
    SInt32 index = -1;
    // The style is an unchanged copy of entry 0, and the index starts at -1, so a 0 afterwards was
    // written by the call.
    ASSERT_EQ(SteFindOrAddStyle(&s, &index, inst), noErr);
    EXPECT_EQ(index, 0);
    s.flags = kSteFlagRightToLeft;
    s.encoding = 33;
    s.extMask = 0xFF;
    ASSERT_EQ(SteFindOrAddStyle(&s, &index, inst), noErr);
    EXPECT_EQ(index, 0);
    s.extBits = kSteExtStrike;
    ASSERT_EQ(SteFindOrAddStyle(&s, &index, inst), noErr);
    EXPECT_EQ(index, 1);
    // Finding or adding takes no reference, so a new entry stays at 0 until a caller puts it to
    // use and counts it.
    EXPECT_EQ(SteStyleTableOf(inst)[1].refCount, 0); // the caller counts
    // Metrics and encoding come from the entry with the same font.
    EXPECT_EQ(SteStyleTableOf(inst)[1].m.lineHeight, SteStyleTableOf(inst)[0].m.lineHeight);
    EXPECT_EQ(SteStyleTableOf(inst)[1].m.style.encoding, SteStyleTableOf(inst)[0].m.style.encoding);
}

TEST_F(EngineTest, AFreedStyleEntryIsReusedBeforeTheTableGrows)
{
    Make();
    Set("abcdef");
    SteStyle bold = Face(::bold), plain = Face(0), italic = Face(::italic);
    ASSERT_EQ(SteSetStyleRange(2, 4, kSteModeFace, &bold, inst), noErr);
    // styleCount is the length of the table with its free entries included. It stays at 2 when
    // bold loses its last run, and italic then moves into slot 1.
    ASSERT_EQ(inst->styleCount, 2);
    ASSERT_EQ(SteSetStyleRange(2, 4, kSteModeFace, &plain, inst), noErr);
    EXPECT_EQ(SteCountRuns(inst), 1);
    EXPECT_EQ(SteStyleTableOf(inst)[1].refCount, 0);
    ASSERT_EQ(SteSetStyleRange(0, 1, kSteModeFace, &italic, inst), noErr);
    EXPECT_EQ(inst->styleCount, 2);
    EXPECT_EQ(SteStyleTableOf(inst)[1].m.style.face, ::italic);
    CheckInvariants();
}

struct FaceMerge {
    const char* what;
    // The continuous faces are those that the whole styled range has in common; a toggle looks at
    // them, not at the target, to choose between setting and clearing.
    Style target, given, continuous;
    UInt32 mode;
    // The mask is handed over in the flags of the given style and names the faces that
    // kSteModeFaceMask may change.
    UInt8 mask;
    Style expected;
};

// In the case by mask, bold and underline are in the mask and only underline is given: bold is
// cleared, underline is set, and italic, outside the mask, stays. Condensed and extended exclude
// each other, so the one given last drops the other.
TEST(StyleMerge, FacesMergeByTheirMode)
{
    const FaceMerge cases[] = {
        { "or", ::bold, ::italic, 0, kSteModeFace, 0, Style(::bold | ::italic) },
        { "plain replaces", Style(::bold | ::italic), 0, 0, kSteModeFace, 0, 0 },
        { "replace", ::bold, ::italic, 0, kSteModeFace | kSteModeReplaceFace, 0, ::italic },
        { "toggle off", Style(::bold | ::underline), ::bold, ::bold, kSteModeFace | kSteModeToggleFace, 0,
            ::underline },
        { "toggle on", ::underline, ::bold, 0, kSteModeFace | kSteModeToggleFace, 0,
            Style(::bold | ::underline) },
        { "by mask", Style(::bold | ::italic), ::underline, 0, kSteModeFaceMask, Style(::bold | ::underline),
            Style(::italic | ::underline) },
        { "condensed drops extended", ::extend, ::condense, 0, kSteModeFace, 0, ::condense },
        { "extended drops condensed", Style(::condense | ::bold), ::extend, 0, kSteModeFace, 0,
            Style(::extend | ::bold) },
    };
    for (const FaceMerge& c : cases) {
        SteStyle target, given;
        target.face = c.target;
        given.face = c.given;
        given.flags = c.mask;
        SteMergeStyle(&given, &target, c.continuous, c.mode);
        EXPECT_EQ(target.face, c.expected) << c.what;
    }
}

TEST(StyleMerge, SizesShiftsExtendedBitsAndMarksFollowTheirBits)
{
    struct Case {
        const char* what;
        UInt32 mode;
        // A given size of 0 stands for 12, also when adding: 20 + 0 gives 32. The sum has a floor
        // of 1, so 3 - 40 gives 1. With both size bits set, adding wins over replacing.
        SInt16 targetSize, givenSize, expectedSize;
    } const sizes[] = {
        { "0 is 12", kSteModeSize, 20, 0, 12 },
        { "add 0 adds 12", kSteModeAddSize | kSteModeSize, 20, 0, 32 },
        { "add", kSteModeAddSize, 20, -4, 16 },
        { "at least 1", kSteModeAddSize, 3, -40, 1 },
        { "untouched", kSteModeColor, 20, 9, 20 },
    };
    for (const auto& c : sizes) {
        SteStyle t, g;
        t.size = c.targetSize;
        g.size = c.givenSize;
        SteMergeStyle(&g, &t, 0, c.mode);
        EXPECT_EQ(t.size, c.expectedSize) << c.what;
    }

    SteStyle t, g;
    t.vShift = 8000;
    g.vShift = 500;
    SteMergeStyle(&g, &t, 0, kSteModeShift | kSteModeAddShift);
    // 8000 + 500 would be 8500, but the shift stops at 8191.
    EXPECT_EQ(t.vShift, 8191);
    t.extBits = kSteExtStrike | kSteExtHidden;
    g.extBits = kSteExtAllCaps;
    g.extMask = kSteExtAllCaps | kSteExtHidden;
    // The mask names all caps and hidden, and only all caps is given, so hidden is cleared and all
    // caps set; strike is not in the mask and stays.
    SteMergeStyle(&g, &t, 0, kSteModeExtendedMask);
    EXPECT_EQ(t.extBits, kSteExtStrike | kSteExtAllCaps);
    t.markKind = 5;
    SteMergeStyle(&g, &t, 0, kSteModeColor);
    EXPECT_EQ(t.markKind, 0); // every merge clears the mark unless it sets one
    g.markKind = 4;
    SteMergeStyle(&g, &t, 0, kSteModeMarkKind);
    EXPECT_EQ(t.markKind, 4);
    g.font = applFont;
    SteMergeStyle(&g, &t, 0, kSteModeFont);
    // The merge stores the real font behind applFont, not the placeholder number itself.
    EXPECT_EQ(t.font, GetAppFont());
}

TEST(RulerMerge, MeasuresReplaceOrAddAndIndentsStayPositive)
{
    SteRuler target, given;
    target.leftIndent = 20 << 16;
    given.leftIndent = -30 << 16;
    // 20 - 30 would give -10, and a left indent stops at 0. Both bits are passed, and the adding
    // one decides.
    SteMergeRuler(&given, &target, kSteRulerAddLeftIndent | kSteRulerLeftIndent);
    EXPECT_EQ(target.leftIndent, 0);
    target.rightIndent = 5 << 16;
    given.rightIndent = 7 << 16;
    SteMergeRuler(&given, &target, kSteRulerAddRightIndent | kSteRulerRightIndent);
    EXPECT_EQ(target.rightIndent, 12 << 16);
    given.firstIndent = -9 << 16; // a hanging indent may be negative
    SteMergeRuler(&given, &target, kSteRulerFirstIndent);
    EXPECT_EQ(target.firstIndent, -9 << 16);

    // Leading comes with its mode; adding keeps the target's mode.
    given.leading = 14 << 16;
    // The low bits differ on purpose: taking over the leading brings its mode along but must leave
    // the target's 0x4 as it was and not bring in 0x3.
    given.flags = kSteLeadingAtLeast | 0x3;
    target.flags = 0x4;
    SteMergeRuler(&given, &target, kSteRulerLeading);
    EXPECT_EQ(target.leading, 14 << 16);
    EXPECT_EQ(target.flags, kSteLeadingAtLeast | 0x4);
    given.leading = 1 << 16;
    given.flags = 0;
    // The sum is 14 + 1 = 15 points. The given mode is 0 here, so a merge that copied it would
    // lose the at-least mode.
    SteMergeRuler(&given, &target, kSteRulerLeading | kSteRulerAddLeading);
    EXPECT_EQ(target.leading, 15 << 16);
    EXPECT_EQ(target.flags & kSteLeadingModeMask, kSteLeadingAtLeast);
    // Flags by mask touch only the masked low bits.
    given.flags = 0x1;
    // The mask covers bits 0 and 2. Only bit 0 is given, so it is set and the target's 0x4 is
    // cleared, while the leading mode above them stays.
    given.flagMask = 0x5;
    SteMergeRuler(&given, &target, kSteRulerFlagsByMask);
    EXPECT_EQ(target.flags, kSteLeadingAtLeast | 0x1);
    // Tabs: at most 20 are taken.
    given.tabCount = 25;
    for (SInt32 i = 0; i < kSteMaxTabs; ++i)
        given.tabs[i] = SteTab { Fixed((i + 1) << 16), -2, 0 };
    SteMergeRuler(&given, &target, kSteRulerTabs);
    EXPECT_EQ(target.tabCount, 20);
    EXPECT_EQ(target.tabs[19].position, 20 << 16);
}

TEST_F(EngineTest, CollectingStylesGivesEachUsedEntryOnceInTableOrder)
{
    Make();
    Set("aaabbbccc");
    SteStyle bold = Face(::bold), italic = Face(::italic);
    ASSERT_EQ(SteSetStyleRange(0, 3, kSteModeFace, &bold, inst), noErr); // entry 1
    ASSERT_EQ(SteSetStyleRange(3, 6, kSteModeFace, &italic, inst), noErr); // entry 2
    // Bold now holds two separate runs, 0 to 3 and 6 to 9, but must be collected once, which makes
    // the expected count two.
    ASSERT_EQ(SteSetStyleRange(6, 9, kSteModeFace, &bold, inst), noErr);
    // Collecting only reads the table, so the reference counts saved here have to be the same
    // afterwards.
    std::vector<SInt32> before;
    for (SInt32 i = 0; i < inst->styleCount; ++i)
        before.push_back(SteStyleTableOf(inst)[i].refCount);
    Handle out = NewHandle(0);
    SInt32 count = 0;
    ASSERT_EQ(SteCollectStyles(0, 9, out, &count, inst), noErr);
    ASSERT_EQ(count, 2);
    const auto* c = SteArray<SteCollectedStyle>(out);
    EXPECT_LT(c[0].index, c[1].index);
    // The order follows the table index, not the text, so run 0, which is bold, tells which face
    // to expect in the first record.
    EXPECT_EQ(c[0].m.style.face, c[0].index == SteStyleRunsOf(inst)[0].index ? ::bold : ::italic);
    for (SInt32 i = 0; i < inst->styleCount; ++i)
        EXPECT_EQ(SteStyleTableOf(inst)[i].refCount, before[size_t(i)]);
    // An empty range still names the run that holds it.
    ASSERT_EQ(SteCollectStyles(4, 4, out, &count, inst), noErr);
    ASSERT_EQ(count, 1);
    // The array is fetched from the handle again, because the second call refilled the handle and
    // its block may have moved.
    EXPECT_EQ(SteArray<SteCollectedStyle>(out)[0].m.style.face, ::italic);
    // The same handle is used again, and the count is that of this call alone: one ruler for the
    // single paragraph.
    ASSERT_EQ(SteCollectRulers(0, 9, out, &count, inst), noErr);
    EXPECT_EQ(count, 1);
    DisposeHandle(out);
}

} // namespace
} // namespace ste_test
