// Attributes by tag over ranges: values set and read back, the rules against giving an
// attribute twice, relative changes, typing style, undo and searching a range for values.
#include "textengine/attributes/attributes.h"
#include "textengine/engine_fixture.h"

using namespace ste_test;

namespace {

// The byte count passed to the engine is sizeof v, so the C++ type of the argument is part of the
// test: SInt16(3) sends two bytes, Fx(20) four. A tag must be a literal of exactly four letters,
// which makes five chars with its terminator; another length does not compile.
template <class T> OSErr Set(SteInstance* inst, SInt32 start, SInt32 end, const char (&tag)[5], const T& v)
{
    return SteSetAttribute(start, end, FourCC(tag), &v, sizeof v, inst);
}

// T sets the size of the buffer offered, so the same tag can be read in different forms. Without a
// status pointer a failed read is reported as a test failure naming the tag; with one, the caller
// judges the result. The value starts zeroed, so a read that writes nothing yields zeros.
template <class T> T Get(SteInstance* inst, SInt32 offset, const char (&tag)[5], OSErr* status = nullptr)
{
    T v {};
    OSErr err = SteGetAttribute(offset, FourCC(tag), &v, sizeof v, inst);
    if (status)
        *status = err;
    else
        EXPECT_EQ(err, noErr) << tag;
    return v;
}

// Fixed keeps the whole part in the upper 16 bits: Fx(20) is 0x140000, and Fx(1) / 2 is 0x8000,
// one half.
Fixed Fx(SInt32 whole) { return Fixed(whole << 16); }

// Sends several attributes in one call, which is what the tests of duplicates, refusal and single
// undo steps need. The pairs are split into the three parallel arrays that SteSetAttributes takes,
// where index i of each belongs to the same attribute.
OSErr SetMany(SteInstance* inst, SInt32 start, SInt32 end, const std::vector<std::pair<OSType, Bytes>>& attrs)
{
    std::vector<OSType> tags;
    std::vector<const void*> values;
    std::vector<SInt32> sizes;
    // Must bind by reference: values keeps pointers into the byte vectors of attrs, and a copy
    // made for each turn of the loop would be gone before the engine reads them.
    for (const auto& [tag, bytes] : attrs) {
        tags.push_back(tag);
        values.push_back(bytes.data());
        sizes.push_back(SInt32(bytes.size()));
    }
    return SteSetAttributes(start, end, SInt32(tags.size()), tags.data(), values.data(), sizes.data(), inst);
}

// Packs a value's raw bytes for SetMany, with the length taken from its type. A("ptsz",
// SInt16(12)) therefore carries two bytes, which is how a wrong size is produced on purpose.
template <class T> std::pair<OSType, Bytes> A(const char (&tag)[5], const T& v)
{
    const UInt8* p = reinterpret_cast<const UInt8*>(&v);
    return { FourCC(tag), Bytes(p, p + sizeof v) };
}

} // namespace

// The attributes go on "one" (5..8). Offset 6 then reads inside that range, offset 0 reads outside
// it but in the same paragraph, and offset 14 reads in the second paragraph, which starts at 13.
TEST(Attributes, ValuesSetOnARangeReadBack)
{
    Engine e;
    e.set("zero one two\rthree");
    SteInstance* inst = e.get();
    SInt16 courier = Family("Courier");
    RGBColor red { 0xFFFF, 0, 0 }, grey { 0x8000, 0x8000, 0x8000 };
    // Zeroed as a whole because the value read back is compared with memcmp, which also covers the
    // stops beyond count.
    SteTabsValue tabs {};
    tabs.count = 2;
    tabs.stops[0] = { Fx(36), FourCC("cent"), FourCC("DOTS") };
    tabs.stops[1] = { Fx(90), FourCC("decm"), FourCC("NONE") };
    SteLeadingValue leading { FourCC("abso"), Fx(18) };
    Boolean yes = true;

    ASSERT_EQ(Set(inst, 5, 8, "font", courier), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "ptsz", Fx(20)), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "bold", yes), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "colr", red), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "pbcl", grey), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "pptm", SInt16(3)), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "xshf", Fx(-2)), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "smcp", yes), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "unds", FourCC("dubl")), noErr);
    // Calls the engine directly because a language has no fixed size: the five letters go without
    // their terminator, while Set would count it and send six bytes.
    ASSERT_EQ(SteSetAttribute(5, 8, FourCC("lang"), "en_GB", 5, inst), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "pjst", FourCC("cent")), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "LDIR", FourCC("R->L")), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "ledg", leading), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "lein", Fx(12)), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "tabs", tabs), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "BBRD", FourCC("THKL")), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "pusr", SInt32(77)), noErr);
    ASSERT_EQ(Set(inst, 5, 8, "kepn", yes), noErr);
    ExpectStorageInvariants(inst);

    EXPECT_EQ(Get<SInt16>(inst, 6, "font"), courier);
    EXPECT_EQ(Get<Fixed>(inst, 6, "ptsz"), Fx(20));
    EXPECT_TRUE(Get<Boolean>(inst, 6, "bold"));
    EXPECT_FALSE(Get<Boolean>(inst, 6, "ital"));
    // "plan" is true just where no face is set, so bold makes it false here, while the untouched
    // text at offset 0 reads true.
    EXPECT_FALSE(Get<Boolean>(inst, 6, "plan"));
    EXPECT_TRUE(Get<Boolean>(inst, 0, "plan"));
    EXPECT_EQ(Get<RGBColor>(inst, 6, "colr").red, 0xFFFF);
    EXPECT_EQ(Get<RGBColor>(inst, 6, "pbcl").green, 0x8000);
    EXPECT_EQ(Get<SInt16>(inst, 6, "pptm"), 3);
    EXPECT_EQ(Get<Fixed>(inst, 6, "xshf"), Fx(-2));
    // "sbsc" was never set. It reads true because "xshf" left a negative shift of -2.
    EXPECT_TRUE(Get<Boolean>(inst, 6, "sbsc"));
    EXPECT_TRUE(Get<Boolean>(inst, 6, "smcp"));
    // Exactly bold: the small capitals and the double underline set on the same range do not show
    // up in this byte.
    EXPECT_EQ(Get<UInt8>(inst, 6, "qdst"), bold);
    EXPECT_EQ(Get<OSType>(inst, 6, "unds"), FourCC("dubl"));
    char lang[8] = {};
    EXPECT_EQ(SteGetAttribute(6, FourCC("lang"), lang, sizeof lang, inst), noErr);
    EXPECT_STREQ(lang, "en_GB");
    // The buffer still holds "en_GB" from the read before, so an empty string here shows that the
    // engine wrote an empty value and did not just leave the buffer alone.
    EXPECT_EQ(SteGetAttribute(0, FourCC("lang"), lang, sizeof lang, inst), noErr);
    EXPECT_STREQ(lang, "");
    // Three bytes cannot hold the five letters; the read is refused rather than cut short.
    EXPECT_EQ(SteGetAttribute(6, FourCC("lang"), lang, 3, inst), kSteBadSizeErr);
    SteTextStyleValue tets = Get<SteTextStyleValue>(inst, 6, "tets");
    EXPECT_EQ(tets.font, courier);
    // The size in this structure is in whole points, not Fixed: Fx(20) went in through "ptsz" and
    // 20 comes out.
    EXPECT_EQ(tets.size, 20);
    // The paragraph attributes hold for the whole first paragraph.
    EXPECT_EQ(Get<OSType>(inst, 0, "pjst"), FourCC("cent"));
    EXPECT_EQ(Get<OSType>(inst, 0, "LDIR"), FourCC("R->L"));
    EXPECT_EQ(Get<Fixed>(inst, 0, "lein"), Fx(12));
    EXPECT_EQ(Get<OSType>(inst, 0, "BBRD"), FourCC("THKL"));
    EXPECT_EQ(Get<SInt32>(inst, 0, "pusr"), 77);
    EXPECT_TRUE(Get<Boolean>(inst, 0, "kepn"));
    EXPECT_FALSE(Get<Boolean>(inst, 0, "keep"));
    SteLeadingValue back = Get<SteLeadingValue>(inst, 0, "ledg");
    EXPECT_EQ(back.mode, FourCC("abso"));
    EXPECT_EQ(back.value, Fx(18));
    SteTabsValue tabsBack = Get<SteTabsValue>(inst, 0, "tabs");
    EXPECT_EQ(std::memcmp(&tabsBack, &tabs, sizeof tabs), 0);
    // The second paragraph kept the defaults.
    EXPECT_EQ(Get<OSType>(inst, 14, "pjst"), FourCC("deft"));
    EXPECT_EQ(Get<OSType>(inst, 14, "LDIR"), FourCC("deft"));
    EXPECT_EQ(Get<SteTabsValue>(inst, 14, "tabs").count, 0);
}

// Two runs of different size, 12 and 3, show that relative changes work from the values each run
// already has.
TEST(Attributes, RelativeChangesAndShifts)
{
    Engine e;
    e.set("abcdef");
    SteInstance* inst = e.get();
    SteStyle s;
    s.size = 12;
    e.style(0, 3, kSteModeSize, s);
    s.size = 3;
    e.style(3, 6, kSteModeSize, s);
    // 12 + 2 gives 14, the size from which the superscript below is worked out.
    ASSERT_EQ(Set(inst, 0, 3, "+siz", Fx(2)), noErr);
    EXPECT_EQ(e.styleAt(0).size, 14);

    // Superscript: a third of the size, at least 1; subscript negative.
    ASSERT_EQ(Set(inst, 0, 3, "spsc", Boolean(true)), noErr);
    // 14 / 3 keeps the whole part, 4. The run of size 3 below gets 3 / 3 = 1.
    EXPECT_EQ(e.styleAt(0).vShift, 4);
    ASSERT_EQ(Set(inst, 3, 6, "spsc", Boolean(true)), noErr);
    EXPECT_EQ(e.styleAt(3).vShift, 1);
    // Replaces the shift instead of adding to it: the run goes from 1 to -1, not to 0.
    ASSERT_EQ(Set(inst, 3, 6, "sbsc", Boolean(true)), noErr);
    EXPECT_EQ(e.styleAt(3).vShift, -1);
    ASSERT_EQ(Set(inst, 0, 6, "+shf", Fx(3)), noErr);
    // "+shf" does add to what is there: 4 + 3 = 7.
    EXPECT_EQ(e.styleAt(0).vShift, 7);

    ASSERT_EQ(Set(inst, 0, 1, "lein", Fx(20)), noErr);
    // 20 - 30 would be -10. The call still succeeds, so a caller is not told that the indent was
    // limited.
    ASSERT_EQ(Set(inst, 0, 1, "+lei", Fx(-30)), noErr);
    EXPECT_EQ(e.rulerAt(0).leftIndent, 0); // raised to 0

    // Reading a set-only tag leaves the buffer as it was.
    Fixed untouched = 0x12345678;
    // The result is noErr although nothing is written, so the status alone does not tell a caller
    // that the tag has no value to read.
    EXPECT_EQ(SteGetAttribute(0, FourCC("+siz"), &untouched, 4, inst), noErr);
    EXPECT_EQ(untouched, 0x12345678);
}

// The size given with "ledg" picks its form: four bytes are a bare Fixed meaning relative leading,
// eight bytes are a mode name with its value. Other sizes are refused, as is an unknown mode name
// in the eight-byte form.
TEST(Attributes, LeadingInFourOrEightBytes)
{
    Engine e;
    e.set("para");
    SteInstance* inst = e.get();
    ASSERT_EQ(Set(inst, 0, 4, "ledg", Fx(1) / 2), noErr);
    // Relative leading is the mode whose flag bits are all zero, so the four-byte form must leave
    // none of them set.
    EXPECT_EQ(e.rulerAt(0).flags & kSteLeadingModeMask, 0);
    EXPECT_EQ(Get<Fixed>(inst, 0, "ledg"), Fx(1) / 2);
    SteLeadingValue v = Get<SteLeadingValue>(inst, 0, "ledg");
    EXPECT_EQ(v.mode, FourCC("rele"));
    EXPECT_EQ(v.value, Fx(1) / 2);
    ASSERT_EQ(Set(inst, 0, 4, "ledg", SteLeadingValue { FourCC("atle"), Fx(20) }), noErr);
    EXPECT_EQ(Get<Fixed>(inst, 0, "ledg"), 0); // four bytes show only relative leading
    UInt16 wrong = 0;
    EXPECT_EQ(SteGetAttribute(0, FourCC("ledg"), &wrong, 2, inst), kSteBadSizeErr);
    EXPECT_EQ(Set(inst, 0, 4, "ledg", SteLeadingValue { FourCC("huge"), Fx(20) }), kSteBadValueErr);
}

// A call with several attributes is all or nothing. Many cases put a valid bold ahead of the
// refused attribute, so a call that applied attributes while still checking later ones would leave
// bold behind and fail the checks on the face.
TEST(Attributes, RefusedRequestsChangeNothing)
{
    Boolean yes = true, no = false;
    SteTabsValue repeated {};
    repeated.count = 2;
    repeated.stops[0] = { Fx(72), FourCC("left"), FourCC("NONE") };
    repeated.stops[1] = { Fx(72), FourCC("left"), FourCC("NONE") };
    SteTabsValue tooMany {};
    // Only the count is wrong; the value has the proper size, so the refusal comes from the number
    // of stops and not from a size check.
    tooMany.count = 21;
    SteTabsValue badLeader {};
    badLeader.count = 1;
    badLeader.stops[0] = { Fx(72), FourCC("left"), FourCC("STAR") };
    // One refused call: what names the case in failure messages, attrs are given in the order
    // listed, and status is the exact error expected.
    struct Case {
        const char* what;
        std::vector<std::pair<OSType, Bytes>> attrs;
        OSErr status;
    };
    // Order and value matter for "plan": after a face it is refused even when false, and a true
    // one rules out a later face, but bold may follow a false one. Tags that write the same field
    // also count as given twice, such as "font" with "ffnt", or "ptsz" with "+siz", even though
    // the tags differ.
    const Case cases[] = {
        { "unknown tag", { A("bold", yes), A("zzzz", yes) }, paramErr },
        { "wrong size", { A("bold", yes), A("ptsz", SInt16(12)) }, kSteBadSizeErr },
        { "get only", { A("bold", yes), A("qdst", UInt8(1)) }, kSteCannotSetErr },
        { "bad underline name", { A("bold", yes), A("unds", FourCC("zigz")) }, kSteBadValueErr },
        { "bad justification", { A("bold", yes), A("pjst", FourCC("wide")) }, kSteBadValueErr },
        { "plan after bold", { A("bold", yes), A("plan", no) }, kSteDuplicateErr },
        { "bold after a true plan", { A("plan", yes), A("bold", yes) }, kSteDuplicateErr },
        { "two plans", { A("plan", no), A("plan", no) }, kSteDuplicateErr },
        { "bold twice", { A("bold", yes), A("bold", no) }, kSteDuplicateErr },
        { "font and ffnt", { A("font", SInt16(3)), A("ffnt", SInt16(4)) }, kSteDuplicateErr },
        { "ptsz and +siz", { A("ptsz", Fx(9)), A("+siz", Fx(1)) }, kSteDuplicateErr },
        { "xshf and spsc", { A("xshf", Fx(1)), A("spsc", yes) }, kSteDuplicateErr },
        { "lein and +lei", { A("lein", Fx(9)), A("+lei", Fx(1)) }, kSteDuplicateErr },
        { "keep twice", { A("keep", yes), A("keep", yes) }, kSteDuplicateErr },
        { "repeated tab positions", { A("bold", yes), A("tabs", repeated) }, kSteTabOrderErr },
        { "21 tabs", { A("bold", yes), A("tabs", tooMany) }, kSteTooManyTabsErr },
        { "unknown leader", { A("bold", yes), A("tabs", badLeader) }, kSteBadValueErr },
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, so a change that slipped through in one cannot hide or
        // cause a failure in the next.
        Engine e(SteFeatureMask(kSteFeatureUndo));
        e.set("some text");
        // Read after the text is set, so that only the refused call could move the count.
        SInt32 mods = SteGetModCount(e.get());
        EXPECT_EQ(SetMany(e.get(), 0, 4, c.attrs), c.status) << c.what;
        EXPECT_EQ(e.styleAt(0).face, 0) << c.what;
        EXPECT_EQ(e.rulerAt(0).tabCount, 0) << c.what;
        EXPECT_EQ(SteGetModCount(e.get()), mods) << c.what;
    }
    // Accepted: bold after a false plan.
    Engine e;
    e.set("some text");
    EXPECT_EQ(SetMany(e.get(), 0, 4, { A("plan", no), A("bold", yes) }), noErr);
    EXPECT_EQ(e.styleAt(0).face, bold);
    // A true "plan" clears the bold left by the call before.
    EXPECT_EQ(SetMany(e.get(), 0, 4, { A("plan", yes) }), noErr);
    EXPECT_EQ(e.styleAt(0).face, 0);
}

// The range -1, -1 stands for the selection. When that is only a caret, character attributes go to
// the typing style for text yet to come, while paragraph attributes still change the caret's
// paragraph.
TEST(Attributes, EmptySelectionChangesTheTypingStyle)
{
    Engine e(SteFeatureMask(kSteFeatureUndo));
    e.set("typing here");
    SteInstance* inst = e.get();
    SteSetSelection(4, 4, inst);
    // Empties the undo record first, so the 0 checked below can only mean that the attribute call
    // recorded nothing.
    SteClearUndo(inst);
    ASSERT_EQ(Set(inst, -1, -1, "ital", Boolean(true)), noErr);
    EXPECT_EQ(inst->typingStyle.style.face, italic);
    // Offset 3 is the character just before the caret; the text itself must stay as it was.
    EXPECT_EQ(e.styleAt(3).face, 0);
    EXPECT_EQ(SteGetUndoInfo(nullptr, inst), 0); // nothing recorded
    // Offset -2 reads the typing style and so sees italic; -1 reads at the selection and still
    // gets the style of the text.
    EXPECT_TRUE(Get<Boolean>(inst, -2, "ital"));
    EXPECT_FALSE(Get<Boolean>(inst, -1, "ital"));

    // With a paragraph attribute in the same call, the paragraph's ruler change is recorded.
    ASSERT_EQ(SetMany(inst, -1, -1, { A("bold", Boolean(true)), A("lein", Fx(30)) }), noErr);
    EXPECT_EQ(e.rulerAt(0).leftIndent, Fx(30));
    EXPECT_EQ(SteGetUndoInfo(nullptr, inst), kSteActionRuler);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(e.rulerAt(0).leftIndent, 0);
}

// Three attributes given in one call come back with one undo. The language of 40 letters is too
// long to keep, yet it does not fail the call as other bad values do: it is left out and its
// neighbours are applied.
TEST(Attributes, OneUndoableStepAndOverlongLanguage)
{
    Engine e(SteFeatureMask(kSteFeatureUndo));
    e.set("undo me");
    SteInstance* inst = e.get();
    std::string longLang(40, 'a');
    Bytes lang(longLang.begin(), longLang.end());
    ASSERT_EQ(SetMany(inst, 0, 4, { A("bold", Boolean(true)), { FourCC("lang"), lang }, A("ptsz", Fx(30)) }),
        noErr);
    EXPECT_EQ(e.styleAt(0).face, bold);
    EXPECT_EQ(e.styleAt(0).size, 30);
    EXPECT_EQ(e.styleAt(0).locale, nullptr);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(e.styleAt(0).face, 0);
    // Compared only with 30, so the test does not depend on the engine's default size.
    EXPECT_NE(e.styleAt(0).size, 30);
    ExpectStorageInvariants(inst);
}

// "bold" is 6..10 and the second paragraph starts at 11. Each query passes candidate values, and
// the engine answers for each candidate whether it occurs in the range, and once for the range
// whether the attribute has a single value throughout.
TEST(Attributes, ValuesPresentInARange)
{
    Engine e;
    e.set("plain bold\rcentred");
    SteInstance* inst = e.get();
    ASSERT_EQ(Set(inst, 6, 10, "bold", Boolean(true)), noErr);
    ASSERT_EQ(Set(inst, 12, 13, "pjst", FourCC("cent")), noErr);

    Boolean values[2] = { true, false };
    // Starts out true, and is still true before the second query, so the false expected there must
    // have been written by the engine.
    Boolean present[2] = { true, true };
    Boolean continuous = true;
    ASSERT_EQ(
        SteGetAttributeValuesInRange(0, 10, FourCC("bold"), 1, 2, values, present, &continuous, inst), noErr);
    EXPECT_TRUE(present[0]);
    EXPECT_TRUE(present[1]);
    EXPECT_FALSE(continuous);
    // Bold covers exactly this range, so false is absent and the value is continuous.
    ASSERT_EQ(
        SteGetAttributeValuesInRange(6, 10, FourCC("bold"), 1, 2, values, present, &continuous, inst), noErr);
    EXPECT_TRUE(present[0]);
    EXPECT_FALSE(present[1]);
    EXPECT_TRUE(continuous);

    OSType names[3] = { FourCC("left"), FourCC("deft"), FourCC("cent") };
    Boolean found[3] = {};
    ASSERT_EQ(
        SteGetAttributeValuesInRange(0, 18, FourCC("pjst"), 4, 3, names, found, &continuous, inst), noErr);
    // The untouched first paragraph counts as "deft", not as "left".
    EXPECT_FALSE(found[0]);
    EXPECT_TRUE(found[1]);
    EXPECT_TRUE(found[2]);
    EXPECT_FALSE(continuous);

    EXPECT_EQ(SteGetAttributeValuesInRange(5, 2, FourCC("bold"), 1, 2, values, present, &continuous, inst),
        paramErr);
    // The item size must match the attribute: a Boolean takes one byte, and two are refused.
    EXPECT_EQ(SteGetAttributeValuesInRange(0, 2, FourCC("bold"), 2, 2, values, present, &continuous, inst),
        kSteBadSizeErr);
    // A four-byte count and 20 stops of 12 bytes each: 4 + 20 * 12 = 244.
    EXPECT_EQ(SteGetTagSize(FourCC("tabs")), 244);
    // 0 because leading has no single size, four or eight bytes being accepted. An unknown tag
    // gives 0 too, so 0 does not tell the two apart.
    EXPECT_EQ(SteGetTagSize(FourCC("ledg")), 0);
    EXPECT_EQ(SteGetTagSize(FourCC("zzzz")), 0);
}
