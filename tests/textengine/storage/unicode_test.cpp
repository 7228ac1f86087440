// Unicode out of and into the engine, fonts and their encodings, and the coordinate and
// memory helpers.
#include "textengine/engine_fixture.h"

#include "platform/appleevents/aedesc.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/text/encodings.h"

#include <cstring>

namespace ste_test {
namespace {

// The bytes are copied out, so the result stays valid when the handle is refilled or disposed.
std::vector<uint8_t> Bytes(Handle h)
{
    const auto* p = reinterpret_cast<const uint8_t*>(*h);
    return std::vector<uint8_t>(p, p + GetHandleSize(h));
}

// The two forms treat special characters differently. UTF-16 is written high byte first and turns
// the CR into U+2029 and the object's placeholder into U+FFFC; UTF-8 keeps both as the bytes 0x0D
// and 0x01. The letter stored as 0x8E is U+00E9 in either form.
TEST_F(EngineTest, RangesStreamAsUtf16WithParagraphAndObjectCharactersOrAsUtf8)
{
    Make(200);
    Set("a\r\x8E");
    Select(3, 3);
    ASSERT_EQ(SteInsertObject(FourCC("thng"), NewHandle(0), Point { 0, 0 }, inst), noErr);
    Handle h = NewHandle(0);
    ASSERT_EQ(SteRangeToUnicode(0, -1, h, kSteUnicodeUTF16, inst), noErr); // -1: the selection end
    EXPECT_EQ(Bytes(h), (std::vector<uint8_t> { 0, 'a', 0x20, 0x29, 0, 0xE9, 0xFF, 0xFC }));
    ASSERT_EQ(SteRangeToUnicode(0, 4, h, kSteUnicodeUTF8, inst), noErr);
    EXPECT_EQ(Bytes(h), (std::vector<uint8_t> { 'a', 0x0D, 0xC3, 0xA9, 0x01 }));
    // An empty range succeeds and empties the handle, where a range whose end lies before its
    // start is refused.
    ASSERT_EQ(SteRangeToUnicode(2, 2, h, kSteUnicodeUTF16, inst), noErr);
    EXPECT_TRUE(Bytes(h).empty());
    EXPECT_EQ(SteRangeToUnicode(3, 1, h, kSteUnicodeUTF16, inst), paramErr);
    EXPECT_EQ(SteRangeToUnicode(0, 1, nullptr, kSteUnicodeUTF16, inst), nilHandleErr);
    DisposeHandle(h);
}

TEST_F(EngineTest, ARunInTheSymbolFontStreamsThroughItsEncoding)
{
    Make(200);
    Set("ab");
    SteStyle symbol;
    symbol.font = kFontSymbol;
    ASSERT_EQ(SteSetStyleRange(1, 2, kSteModeFont, &symbol, inst), noErr);
    // Only the font was set; the encoding of the entry was worked out from it, and the conversion
    // below depends on that.
    EXPECT_EQ(SteStyleEntryAt(1, inst).m.style.encoding, kTextEncodingMacSymbol);
    Handle h = NewHandle(0);
    ASSERT_EQ(SteRangeToUnicode(0, 2, h, kSteUnicodeUTF16, inst), noErr);
    EXPECT_EQ(Bytes(h), (std::vector<uint8_t> { 0, 'a', 0x03, 0xB2 })); // 'b' in Symbol is beta
    DisposeHandle(h);
    // The start value is neither of the expected encodings, so a call that wrote nothing would
    // show.
    TextEncoding enc = 0xFFFF;
    ASSERT_EQ(SteFontToEncoding(kFontSymbol, &enc), noErr);
    EXPECT_EQ(enc, kTextEncodingMacSymbol);
    ASSERT_EQ(SteFontToEncoding(kMono, &enc), noErr);
    EXPECT_EQ(enc, kTextEncodingMacRoman);
    EXPECT_EQ(SteFontScript(kMono), 0);
    // Font families from 16384 up are dealt out in blocks of 512 for each script, starting with
    // script 1, so the third block belongs to script 3.
    EXPECT_EQ(SteFontScript(16384 + 512 * 2), 3);
}

TEST_F(EngineTest, UnicodeInsertedInTwoEncodingsGetsAFontForTheOtherOne)
{
    Make(200);
    Set("");
    std::vector<uint8_t> text = { 0, 'x', 0x03, 0xB1, 0, 'y' }; // x alpha y: Roman and Greek
    // The offsets -1 and -1 stand for the selection. The length is in bytes, and the six bytes
    // make three characters, each stored as one byte.
    ASSERT_EQ(
        SteInsertFlavors(-1, -1, text.data(), 6, kSteEncodingUnicode, 0, 0, nullptr, nullptr, inst), noErr);
    ASSERT_EQ(SteGetTextLength(inst), 3);
    EXPECT_EQ(SteStyleEntryAt(0, inst).m.style.font, kMono); // the insertion point's own encoding
    EXPECT_EQ(SteStyleEntryAt(2, inst).m.style.font, kMono);
    // Alpha has no Mac Roman form, so its run needs a font of another encoding, while x and y
    // around it keep the font they had.
    EXPECT_NE(SteStyleEntryAt(1, inst).m.style.font, kMono);
    CheckInvariants();
}

// Only Roman is enabled here: letters without a Roman form go to a run whose font shows them
// (Greek into the Symbol font) or stand as a question mark, never as another letter.
TEST_F(EngineTest, UnicodeLettersOfOtherScriptsAreNeverShownAsOtherLetters)
{
    struct Case {
        const char* what;
        std::vector<UniChar> text;
    };
    const Case cases[] = {
        { "Greek", { 'a', 0x03B1, 0x03B2, 0x03B3, 'b' } },
        { "Cyrillic", { 'a', 0x0416, 0x0431, 'b' } },
        { "Central European", { 'a', 0x010C, 0x0141, 0x0151, 'b' } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine for each case keeps fonts and styles of one script from helping the next.
        Make(200);
        Set("");
        std::vector<uint8_t> be;
        for (UniChar u : c.text) {
            // The engine takes and gives UTF-16 with the high byte first, whatever the order of
            // the machine, so the bytes are put together by hand here and taken apart by hand
            // below.
            be.push_back(uint8_t(u >> 8));
            be.push_back(uint8_t(u));
        }
        ASSERT_EQ(SteInsertFlavors(-1, -1, be.data(), SInt32(be.size()), kSteEncodingUnicode, 0, 0, nullptr,
                      nullptr, inst),
            noErr);
        // The count must match even for letters that cannot be shown: each becomes one character
        // and none is dropped.
        ASSERT_EQ(SteGetTextLength(inst), SInt32(c.text.size()));
        Handle h = NewHandle(0);
        ASSERT_EQ(SteRangeToUnicode(0, SteGetTextLength(inst), h, kSteUnicodeUTF16, inst), noErr);
        std::vector<uint8_t> back = Bytes(h);
        DisposeHandle(h);
        // The loop below indexes the result by the input's length, so a shorter result has to stop
        // the test first.
        ASSERT_EQ(back.size(), be.size());
        for (size_t i = 0; i < c.text.size(); ++i) {
            UniChar u = UniChar((back[2 * i] << 8) | back[2 * i + 1]);
            // A question mark counts as a pass; what fails is a different letter, the sign of a
            // byte read in the wrong encoding.
            EXPECT_TRUE(u == c.text[i] || u == '?')
                << "character " << i << " became U+" << std::hex << int(u);
        }
        CheckInvariants();
    }
}

TEST_F(EngineTest, FontNamesResolveLocallyAndMissingOnesTakeTheScriptsFont)
{
    Make(200);
    Str255 name = {};
    ASSERT_EQ(SteGetFontName(kFontSymbol, name, nullptr), noErr);
    ASSERT_GT(name[0], 0);
    SInt16 family = 0;
    // The name wins over the stored family number, 99, which is only handed on to the owner's
    // procedure when there is one.
    ASSERT_EQ(SteFontFromName(name, 99, 0, nullptr, &family), noErr);
    EXPECT_EQ(family, kFontSymbol);
    // This is a Pascal string: the first byte, 0x0F, is the length of the 15 characters after it.
    const unsigned char missing[] = "\x0FNo Such Font Qz";
    ASSERT_EQ(SteFontFromName(missing, 99, 0, nullptr, &family), noErr);
    EXPECT_EQ(family, GetAppFont());
    // The owner's procedure has the last word.
    auto proc = [](ConstStr255Param, SInt16 stored, SInt16* f) -> OSErr {
        *f = SInt16(stored + 1);
        return noErr;
    };
    // The procedure gets the stored number 41 and answers 42, which replaces the font that a
    // missing name got above.
    ASSERT_EQ(SteFontFromName(missing, 41, 0, proc, &family), noErr);
    EXPECT_EQ(family, 42);
}

// The limits are the same on both sides, -32767 and 32767, so the lowest 16-bit value is never
// produced by clamping. Parts already in range, such as 10 and 20, pass unchanged.
TEST(EngineHelpers, LongCoordinatesClampToTheDrawingLayersRange)
{
    Rect32 big { -40000, 10, 40000, 20 };
    Rect r;
    SteLongRectToRect(&big, &r);
    EXPECT_EQ(r.top, -32767);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 32767);
    EXPECT_EQ(r.right, 20);
    Point32 lp { 70000, -70000 };
    Point p;
    SteLongPointToPoint(&lp, &p);
    EXPECT_EQ(p.v, 32767);
    EXPECT_EQ(p.h, -32767);
    Rect32 box;
    SteSetLongRect(&box, 0, 0, 10, 10);
    // The right and bottom edges lie outside: 9, 9 is the last point within a box of 10 by 10, and
    // a vertical part of 10 is already beyond it.
    Point32 inside { 9, 9 }, edge { 10, 0 };
    EXPECT_TRUE(StePtInLongRect(&inside, &box));
    EXPECT_FALSE(StePtInLongRect(&edge, &box));
}

TEST(EngineHelpers, ALargeSpliceLeavesRoomSoTheNextInsertionDoesNotMoveTheBlock)
{
    // (Moving the block copies all of it: the first key typed into a page just loaded.)
    const std::string page(256 * 1024, 'p');
    for (bool budgetHasRoom : { true, false }) {
        Handle h = NewHandle(0);
        size_t budget = qb::memory::Budget();
        // The budget is cut to what is in use plus the page and 16 bytes, enough for the page and
        // the key but not for a generous reserve.
        if (!budgetHasRoom)
            qb::memory::SetBudget(qb::memory::BytesInUse() + page.size() + 16);
        ASSERT_EQ(SteSpliceHandle(h, page.data(), SInt32(page.size()), 0), noErr);
        EXPECT_EQ(size_t(GetHandleSize(h)), page.size());
        // The address of the block is noted, because an unchanged address after the next splice
        // shows that the page was not copied.
        const char* before = *h;
        ASSERT_EQ(SteSpliceHandle(h, "k", 1, 1000), noErr);
        // Without room in the budget the splice still succeeds, exactly.
        if (budgetHasRoom) {
            EXPECT_EQ(*h, before);
        }
        EXPECT_EQ(size_t(GetHandleSize(h)), page.size() + 1);
        EXPECT_EQ((*h)[1000], 'k');
        // The bytes from 1000 on must have moved up by one, with none lost at the end.
        EXPECT_EQ(std::string(*h + 1001, page.size() - 1000), page.substr(1000));
        // The budget is shared by the whole process, so it is put back before the next round and
        // the next test.
        qb::memory::SetBudget(budget);
        DisposeHandle(h);
    }
}

TEST(EngineHelpers, DescriptorDataIsCopiedIntoAHandle)
{
    AEDesc desc;
    ASSERT_EQ(AECreateDesc(FourCC("TEXT"), "abcd", 4, &desc), noErr);
    // The handle starts with a wrong size, one byte, to show that the copy fits it to the data.
    Handle h = NewHandle(1);
    ASSERT_EQ(SteCopyDescData(&desc, h), noErr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "abcd");
    EXPECT_EQ(SteCopyDescData(&desc, nullptr), nilHandleErr);
    AEDisposeDesc(&desc);
    DisposeHandle(h);
}

TEST(EngineHelpers, SplicingHandlesInsertsAndRemovesAtEitherEnd)
{
    Handle h = NewHandle(6);
    std::memcpy(*h, "abcdef", 6);
    // A negative length removes bytes, and the offset -1 stands for the end, so the last three go.
    // With a positive length the same offset appends.
    ASSERT_EQ(SteSpliceHandle(h, nullptr, -3, -1), noErr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "abc");
    ASSERT_EQ(SteSpliceHandle(h, "XY", 2, 1), noErr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "aXYbc");
    ASSERT_EQ(SteSpliceHandle(h, "!", 1, -1), noErr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "aXYbc!");
    // The block is 6 long, so 6 is the last offset allowed. The removal below fails too, since
    // four bytes do not fit on either side of offset 3.
    EXPECT_EQ(SteSpliceHandle(h, "?", 1, 7), paramErr);
    EXPECT_EQ(SteSpliceHandle(h, nullptr, -4, 3), paramErr);
    // Lengths at the ends of the 32-bit range neither wrap nor touch the block.
    EXPECT_NE(SteSpliceHandle(h, nullptr, 0x7FFFFFFF, 0), noErr);
    // The lowest 32-bit value has no positive counterpart, so it must be refused before its sign
    // is turned. It is written as a difference because 2147483648 does not fit an int.
    EXPECT_EQ(SteSpliceHandle(h, nullptr, -2147483647 - 1, 0), paramErr);
    EXPECT_EQ(SteSpliceHandle(h, nullptr, -2147483647 - 1, -1), paramErr);
    EXPECT_EQ(std::string(*h, size_t(GetHandleSize(h))), "aXYbc!");
    DisposeHandle(h);
    Handle none = nullptr;
    SteDisposeHandle(&none); // null is fine
    Handle some = NewHandle(1);
    // The call takes the address of the variable so that it can set it to null, which leaves no
    // stale handle to use or dispose twice.
    SteDisposeHandle(&some);
    EXPECT_EQ(some, nullptr);
}

} // namespace
} // namespace ste_test
