// The editing operations: inserting text with flavors (plain, "styl", Unicode), the selection
// after an insertion, smart spaces, deleting with smart cut, styles and rulers on the
// selection, case changes, objects, and the checks made before anything changes.
#include "textengine/engine_fixture.h"

#include "platform/base/byteio.h"

#include <cstring>

namespace ste_test {
namespace {

// The caller owns the handle and must dispose of it. An empty vector gives a handle of size 0 and
// skips the copy, so memcpy never gets the null pointer that an empty vector may return from
// data().
Handle BytesHandle(const std::vector<uint8_t>& bytes)
{
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// A "styl" scrap: entries {offset, height, ascent, font, face, 0, size, colour}.
struct StylEntry {
    SInt32 offset;
    SInt16 font;
    Style face;
    SInt16 size;
};
// A negative count writes the true number of entries; any other count is written as it stands, so
// a test can build a scrap whose count and length disagree. An entry takes 20 bytes after the
// 2-byte count, so two entries make 42 bytes.
Handle Styl(const std::vector<StylEntry>& entries, SInt16 count = -1)
{
    std::vector<uint8_t> b;
    qb::ByteWriter w(b);
    w.s16(count < 0 ? SInt16(entries.size()) : count);
    for (const StylEntry& e : entries) {
        w.s32(e.offset);
        // Height 15 and ascent 12 are the same for all entries, whatever their size: an 18-point
        // entry says 15 too.
        w.s16(15);
        w.s16(12);
        w.s16(e.font);
        w.u8(e.face);
        w.u8(0);
        w.s16(e.size);
        w.u16(0);
        w.u16(0);
        w.u16(0);
    }
    return BytesHandle(b);
}

std::vector<uint8_t> Utf16BE(const std::u16string& s)
{
    std::vector<uint8_t> b;
    for (char16_t c : s) {
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c));
    }
    return b;
}

// Passes -1, -1 as the range, which puts the text at the selection. The byte count goes through
// unchanged, so an odd number of bytes reaches the engine as it is.
OSErr InsertUnicode(SteInstance* inst, const std::vector<uint8_t>& bytes, UInt32 flags = 0)
{
    return SteInsertFlavors(
        -1, -1, bytes.data(), SInt32(bytes.size()), kSteEncodingUnicode, flags, 0, nullptr, nullptr, inst);
}

TEST_F(EngineTest, PlainTextTakesTheTypingStyle)
{
    Make(200);
    Set("ab");
    Select(1, 1);
    SteStyle italic = Face(::italic);
    // With an empty selection there is no text to restyle, so the run count stays 1 until the
    // insertion brings text that carries the italic.
    ASSERT_EQ(SteSetStyle(kSteModeFace, &italic, inst), noErr); // the typing style only
    EXPECT_EQ(SteCountRuns(inst), 1);
    ASSERT_EQ(Insert("xyz"), noErr);
    EXPECT_EQ(Text(), "axyzb");
    // "xyz" went in at 1 and fills offsets 1 to 3, so offset 4 is the old "b" and keeps its plain
    // face.
    EXPECT_EQ(FaceAt(1), ::italic);
    EXPECT_EQ(FaceAt(4), 0);
    EXPECT_EQ(Selection(), std::make_pair(4, 4));
    CheckInvariants();
}

TEST_F(EngineTest, AStylScrapStylesTheInsertedTextAndWEcfAloneIsIgnored)
{
    Make(200);
    Set("");
    // The second entry starts at offset 3, inside "bold": bytes 0 to 2 become bold 12 and bytes 3
    // to 9 italic 18. Offset 9, the last byte, shows that the last entry runs to the end of the
    // insertion.
    Handle styl = Styl({ { 0, kMono, ::bold, 12 }, { 3, kMono, ::italic, 18 } });
    Handle weCf = BytesHandle({ 0, 0, 0, 0, 0, 0, 0, 0 });
    // The types and handles are parallel arrays, and the count of 3 passed below covers both, the
    // null entry included.
    const OSType types[] = { FourCC("WEcf"), FourCC("styl"), FourCC("FISH") };
    const Handle handles[] = { weCf, styl, nullptr }; // a null handle counts as absent
    ASSERT_EQ(
        SteInsertFlavors(-1, -1, "bolditalic", 10, kSteEncodingMultiRun, 0, 3, types, handles, inst), noErr);
    EXPECT_EQ(FaceAt(0), ::bold);
    EXPECT_EQ(FaceAt(3), ::italic);
    EXPECT_EQ(SteStyleEntryAt(9, inst).m.style.size, 18);
    CheckInvariants();
    // A "styl" whose count does not match its length is refused before styling.
    Handle bad = Styl({ { 0, kMono, ::bold, 12 } }, 2);
    Select(0, 10);
    // The scrap is 22 bytes long with one entry, but its count of 2 would need 42.
    EXPECT_EQ(SteApplyStyleScrap(bad, inst), errAECorruptData);
    EXPECT_EQ(FaceAt(0), ::bold);
    // The insertion only borrows the handles, so the test disposes of them itself.
    DisposeHandle(styl);
    DisposeHandle(weCf);
    DisposeHandle(bad);
}

TEST_F(EngineTest, UnicodeTextIsConvertedWithItsMarkAndParagraphEnds)
{
    Make(200);
    Set("");
    // The other byte order's mark: skipped, the rest swapped in a copy.
    std::vector<uint8_t> swapped = { 0xFF, 0xFE, 'A', 0, 0xE9, 0, 'b', 0 };
    std::vector<uint8_t> original = swapped;
    ASSERT_EQ(InsertUnicode(inst, swapped, kSteInsertByteOrderMark), noErr);
    // The literal is split because a hex escape takes in all the hex digits that follow it, and
    // "b" is one: "\x8Eb" would be a single escape.
    EXPECT_EQ(Text(),
        "A\x8E"
        "b"); // é in the engine's 8-bit text
    // The caller's bytes must come back untouched, which an in-place swap would break.
    EXPECT_EQ(swapped, original);
    // Without the flag a mark is text (U+FEFF has no Roman byte: a fallback).
    Set("");
    ASSERT_EQ(InsertUnicode(inst, Utf16BE(u"\uFEFFx")), noErr);
    EXPECT_EQ(Text().back(), 'x');
    EXPECT_EQ(Text().size(), 2u);
    // Every kind of paragraph end becomes one CR.
    Set("");
    // The five ends are U+2029, U+2028, LF, CR LF and CR. The pair CR LF must count once, so six
    // letters and five CRs are left.
    ASSERT_EQ(InsertUnicode(inst, Utf16BE(u"a\u2029b\u2028c\nd\r\ne\rf")), noErr);
    EXPECT_EQ(Text(), "a\rb\rc\rd\re\rf");
    EXPECT_EQ(SteGetCRCount(inst), 5);
    CheckInvariants();
    // Checked before anything changes.
    std::vector<uint8_t> odd = { 0, 'a', 0 };
    // Three bytes are one and a half UTF-16 units.
    EXPECT_EQ(InsertUnicode(inst, odd), kSteOddUnicodeErr);
    EXPECT_EQ(SteInsertFlavors(-1, -1, "a", 1, 7, 0, 0, nullptr, nullptr, inst), kSteEncodingErr);
    // The range is backwards, with its start 5 after its end 2.
    EXPECT_EQ(SteInsertFlavors(5, 2, "a", 1, kSteEncodingMultiRun, 0, 0, nullptr, nullptr, inst), paramErr);
    // The text is still that of the last good insertion, so none of the three refused calls
    // changed it.
    EXPECT_EQ(Text(), "a\rb\rc\rd\re\rf");
}

TEST_F(EngineTest, TheSelectionFollowsAnInsertionElsewhere)
{
    Make(200);
    struct Case {
        const char* what;
        SInt32 selStart, selEnd, start, end;
        SInt32 wantStart, wantEnd;
    } const cases[] = {
        { "wholly before the selection", 6, 8, 1, 3, 7, 9 }, // "xyz" replaces 2: shifts by 1
        { "after the selection", 1, 3, 5, 6, 1, 3 },
        { "over the selection", 2, 6, 4, 8, 7, 7 }, // a caret after the new text
        { "at an empty selection", 4, 4, 4, 4, 7, 7 },
    };
    // The text is set afresh for each case, since the insertion before it changed both the length
    // and the offsets.
    for (const Case& c : cases) {
        Set("0123456789");
        Select(c.selStart, c.selEnd);
        ASSERT_EQ(Insert("xyz", c.start, c.end), noErr);
        EXPECT_EQ(Selection(), std::make_pair(c.wantStart, c.wantEnd)) << c.what;
    }
    // The same characters stay selected.
    Set("0123456789");
    Select(6, 8);
    ASSERT_EQ(Insert("xyz", 1, 3), noErr);
    // The text is now "0xyz3456789". The selection moved from 6 to 7, where "67" now stands.
    EXPECT_EQ(Text().substr(size_t(inst->selStart), 2), "67");
}

// A space is added only where a letter of the pasted text would meet a letter on one side. Pasting
// inside a word adds none, and neither does a pasted text whose own space or punctuation already
// separates the words.
TEST_F(EngineTest, SmartSpacesGoWhereAPastedWordWouldTouchAnother)
{
    Make(300, SteFeatureMask(kSteFeatureSmartCutPaste));
    struct Case {
        const char* what;
        const char* text;
        SInt32 at;
        const char* pasted;
        const char* result;
    } const cases[] = {
        { "at the end after a letter", "one", 3, "two", "one two" },
        { "at the start before a letter", "one", 0, "two", "two one" },
        { "between two letters", "onetwo", 3, "X", "oneXtwo" },
        { "text that begins with a space", "one", 3, " two", "one two" },
        { "text that ends with punctuation", "one", 0, "two,", "two,one" },
    };
    for (const Case& c : cases) {
        Set(c.text);
        Select(c.at, c.at);
        ASSERT_EQ(SteInsertWithFormats(
                      c.pasted, SInt32(std::strlen(c.pasted)), nullptr, nullptr, nullptr, nullptr, inst),
            noErr);
        EXPECT_EQ(Text(), c.result) << c.what;
        CheckInvariants();
    }
    // The space is part of the insertion for undo.
    SteFeatureFlag(kSteFeatureUndo, 1, inst);
    Set("one");
    Select(3, 3);
    ASSERT_EQ(SteInsertWithFormats("two", 3, nullptr, nullptr, nullptr, nullptr, inst), noErr);
    // A single undo removes four bytes from "one two", the added space along with the word.
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "one");
}

TEST_F(EngineTest, SmartCutTakesTheSpaceWithTheWord)
{
    Make(300, SteFeatureMask(kSteFeatureSmartCutPaste) | SteFeatureMask(kSteFeatureUndo));
    Set("first middle last\rword next");
    // Selects "middle" without its spaces. Clearing it alone would leave two spaces between
    // "first" and "last", so one of them goes too.
    Select(6, 12);
    ASSERT_EQ(SteClear(inst), noErr);
    EXPECT_EQ(Text(), "first last\rword next");
    // Selects "word", which follows a CR. There is no space before it to take, so the one after it
    // goes and the paragraph starts with "next".
    Select(11, 15);
    ASSERT_EQ(SteDeleteSelection(kSteActionCut, inst), noErr);
    EXPECT_EQ(Text(), "first last\rnext");
    // The action passed to SteDeleteSelection is the kind that undo reports, and undoing it brings
    // back the word together with its space.
    EXPECT_EQ(SteGetUndoInfo(nullptr, inst), kSteActionCut);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "first last\rword next");
    EXPECT_EQ(SteClear(inst), noErr); // an empty selection deletes nothing
    CheckInvariants();
}

TEST_F(EngineTest, StylesOnAnEmptySelectionOrAMonostyledTextRecordNothing)
{
    Make(200, SteFeatureMask(kSteFeatureUndo));
    Set("some text");
    Select(4, 4);
    SteStyle bold = Face(::bold);
    ASSERT_EQ(SteSetStyle(kSteModeFace, &bold, inst), noErr);
    EXPECT_EQ(SteCountRuns(inst), 1);
    EXPECT_EQ(SteGetModCount(inst), 0);
    EXPECT_EQ(inst->typingStyle.style.face, ::bold);
    // The typing style waits for the next character: the "!" lands at offset 4 and is bold, while
    // the style call itself counted as no modification.
    SteKey('!', 0, inst);
    EXPECT_EQ(FaceAt(4), ::bold);

    Make(200, SteFeatureMask(kSteFeatureUndo) | SteFeatureMask(kSteFeatureMonoStyled));
    Set("mono text");
    Select(0, 2);
    SteStyle big;
    big.size = 18;
    // Only 0 to 2 is selected, but in a monostyled text the size goes to the whole text. Offset 8
    // has it as well, and the text stays one run.
    ASSERT_EQ(SteSetStyle(kSteModeSize, &big, inst), noErr);
    EXPECT_EQ(SteCountRuns(inst), 1);
    EXPECT_EQ(SteStyleEntryAt(8, inst).m.style.size, 18);
    EXPECT_EQ(SteGetModCount(inst), 0);
    // The empty text takes a style set on it at once.
    Make(200);
    ASSERT_EQ(SteSetStyle(kSteModeSize, &big, inst), noErr);
    EXPECT_EQ(SteStyleEntryAt(0, inst).m.style.size, 18);
    // Shows that the layout follows the style even without text: the empty line must be taller
    // than the 15 pixels of a default line.
    EXPECT_GT(SteGetHeight(0, 1, inst), 15);
}

TEST_F(EngineTest, SetRulerTakesOnlyTheLayoutFieldsAndRelativeLeading)
{
    Make(200, SteFeatureMask(kSteFeatureUndo));
    Set("one\rtwo\rthree");
    Select(5, 9); // "wo\rt": the second and third paragraphs
    SteRuler r;
    r.leading = 0x8000;
    r.flags = kSteLeadingAtLeast | 0x4;
    r.leftIndent = 7 << 16;
    r.userValue = 99;
    r.tabCount = 1;
    r.tabs[0] = SteTab { 30 << 16, -2, 0 };
    // The mask has its low 24 bits set, so the fields that stay at 0 below are left out by the
    // call itself and not by the mask.
    ASSERT_EQ(SteSetRuler(0xFFFFFF, &r, inst), noErr);
    // Offset 0 is in the first paragraph, which the selection does not touch. Offsets 5 and 9 are
    // in the second and the third.
    EXPECT_EQ(SteRulerAt(0, inst).leftIndent, 0);
    for (SInt32 at : { 5, 9 }) {
        const SteRuler& got = SteRulerAt(at, inst);
        EXPECT_EQ(got.leftIndent, 7 << 16);
        EXPECT_EQ(got.leading, 0x8000);
        EXPECT_EQ(got.flags, 0); // relative leading, no flags
        EXPECT_EQ(got.userValue, 0);
        EXPECT_EQ(got.tabCount, 0);
    }
    EXPECT_EQ(SteGetUndoInfo(nullptr, inst), kSteActionRuler);
    ASSERT_EQ(SteSetAlignment(1, inst), noErr);
    EXPECT_EQ(SteGetAlignment(inst), 1);
    // Only the alignment goes back, as it was recorded after the ruler change as an action of its
    // own.
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(SteGetAlignment(inst), 0);
    CheckInvariants();
}

TEST_F(EngineTest, TypingWithTheTypingFlagGrowsOneAction)
{
    // Multiple undo is on, so a second action would show up at position 2 if the two insertions
    // did not merge.
    Make(200, SteFeatureMask(kSteFeatureUndo) | SteFeatureMask(kSteFeatureMultiUndo));
    Set("ab");
    Select(2, 2);
    for (const char* s : { "c", "d" })
        ASSERT_EQ(
            SteInsertFlavors(-1, -1, s, 1, kSteEncodingMultiRun, kSteInsertTyping, 0, nullptr, nullptr, inst),
            noErr);
    EXPECT_EQ(Text(), "abcd");
    EXPECT_EQ(SteGetUndoKindAt(1, inst), kSteActionTyping);
    EXPECT_EQ(SteGetUndoKindAt(2, inst), 0);
    // Both inserted characters are counted in the one action, and a single undo therefore removes
    // "cd".
    EXPECT_EQ(inst->undoStack->newLength, 2);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "ab");
}

TEST_F(EngineTest, CaseChangesAreUndoable)
{
    Make(200, SteFeatureMask(kSteFeatureUndo));
    Set("Mixed Case caf\x8E");
    // 15 is the whole text: 5 + 1 + 4 + 1 + 4 bytes. The accented letter is one byte, 0x8E in
    // lower case and 0x83 in capitals, so the length does not change.
    Select(0, 15);
    ASSERT_EQ(SteChangeCase(true, inst), noErr);
    EXPECT_EQ(Text(), "MIXED CASE CAF\x83");
    ASSERT_EQ(SteChangeCase(false, inst), noErr);
    EXPECT_EQ(Text(), "mixed case caf\x8E");
    // Takes back the second change only. The result is the capitals and not the mixed case the
    // text began with.
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(), "MIXED CASE CAF\x83");
}

TEST_F(EngineTest, AnObjectWithoutHandlersIsThirtyTwoPixelsSquare)
{
    Make(200);
    Set("ab");
    Select(1, 1);
    // Size 0, 0 and a kind without handlers leave the engine to choose the size. The text gets one
    // placeholder byte, 0x01, and the caret moves from 1 to 2.
    ASSERT_EQ(SteInsertObject(FourCC("none"), NewHandle(0), Point { 0, 0 }, inst), noErr);
    EXPECT_EQ(Text(),
        "a\x01"
        "b");
    EXPECT_EQ(Selection(), std::make_pair(2, 2));
    SteObject* object = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &object, inst), noErr);
    EXPECT_EQ(object->width, 32);
    EXPECT_EQ(object->height, 32);
    CheckInvariants();
}

TEST_F(EngineTest, DeletedObjectsComeBackWithUndoFromTheirSoup)
{
    Make(200, SteFeatureMask(kSteFeatureUndo));
    Set("ab");
    Select(1, 1);
    Handle data = NewHandle(3);
    std::memcpy(*data, "pic", 3);
    // A Point lists v first, so 12, 24 means 12 high and 24 wide, as checked after the undo.
    ASSERT_EQ(SteInsertObject(FourCC("PICT"), data, Point { 12, 24 }, inst), noErr);
    Select(0, 3);
    ASSERT_EQ(SteClear(inst), noErr);
    EXPECT_EQ(inst->firstObject, inst->lastObject);
    ASSERT_EQ(SteUndo(inst), noErr);
    EXPECT_EQ(Text(),
        "a\x01"
        "b");
    SteObject* back = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &back, inst), noErr);
    EXPECT_EQ(back->kind, FourCC("PICT"));
    EXPECT_EQ(back->width, 24);
    EXPECT_EQ(back->height, 12);
    // The size is asserted first, so the comparison below cannot read past the end of the handle.
    ASSERT_EQ(GetHandleSize(back->data), 3);
    EXPECT_EQ(std::memcmp(*back->data, "pic", 3), 0);
    CheckInvariants();
}

TEST_F(EngineTest, ASoupRecordOutsideItsFlavorOrPlaceholderIsRefused)
{
    Make(200);
    // The placeholder byte at offset 1 comes in as plain text and has no object yet. A record
    // naming offset 1 therefore passes the placeholder check and is refused for its length alone.
    Set("a\x01"
        "b");
    struct Case {
        const char* what;
        SInt32 offset;
        SInt32 length;
        size_t dataBytes;
    } const cases[] = {
        { "data past the end", 1, 10, 4 },
        { "negative length", 1, -1, 0 },
        { "not a placeholder", 0, 0, 0 },
        { "past the text", 9, 0, 0 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b;
        qb::ByteWriter w(b);
        // The header is 24 bytes: four 4-byte fields and four 2-byte ones, with the object's data
        // after it. In the first case the length says 10 but only 4 bytes follow.
        w.s32(c.offset);
        w.u32(FourCC("blob"));
        w.u32(0);
        w.s32(c.length);
        w.s16(10);
        w.s16(10);
        w.s16(0);
        w.s16(0);
        w.zeros(c.dataBytes);
        Handle soup = BytesHandle(b);
        EXPECT_EQ(SteApplySoupAt(0, soup, inst), errAECorruptData) << c.what;
        DisposeHandle(soup);
    }
    // A truncated header is refused too.
    Handle shortSoup = BytesHandle({ 0, 0, 0, 1, 'b', 'l' });
    EXPECT_EQ(SteApplySoupAt(0, shortSoup, inst), errAECorruptData);
    DisposeHandle(shortSoup);
    EXPECT_EQ(inst->firstObject, inst->lastObject);
}

} // namespace
} // namespace ste_test
