// Copy, cut and paste through the clipboard in every flavor, the paste table's choices, and a
// copy that fails leaving the clipboard as it was.
#include "textengine/engine_fixture.h"
#include "textengine/flavors/clipboard.h"
#include "textengine/objects/objects.h"

#include "platform/pictures/pictures.h"

using namespace ste_test;

namespace {

// The scrap is reset both before and after each test, so flavors left by one test cannot show up
// in the next. The static helpers work on the current scrap directly, which lets a test check what
// the engine put there, or set up what it will paste, without going through the engine.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override { qb::scrap::ResetForTesting(); }
    void TearDown() override { qb::scrap::ResetForTesting(); }

    // Returns the types in the order the scrap lists them, so a comparison with the result checks
    // order as well as presence.
    static std::vector<OSType> Flavors()
    {
        ScrapRef scrap = nullptr;
        GetCurrentScrap(&scrap);
        UInt32 n = 0;
        GetScrapFlavorCount(scrap, &n);
        std::vector<ScrapFlavorInfo> info(n);
        // The buffer is sized by the count just fetched. The call takes n by address, and the loop
        // below goes by the value it leaves there.
        GetScrapFlavorInfoList(scrap, &n, info.data());
        std::vector<OSType> types;
        for (UInt32 i = 0; i < n; ++i)
            types.push_back(info[i].flavorType);
        return types;
    }
    // An empty result stands for a flavor with no bytes or for a failed read, but a failed read
    // also records a test failure. The handle filled in belongs to this helper, which copies the
    // bytes out and disposes it.
    static Bytes Read(OSType type)
    {
        ScrapRef scrap = nullptr;
        GetCurrentScrap(&scrap);
        Handle h = nullptr;
        EXPECT_EQ(SteReadScrapFlavor(scrap, type, 0, &h), noErr) << qb::FourCCString(type);
        Bytes b = h ? FromHandle(h) : Bytes {};
        if (h)
            DisposeHandle(h);
        return b;
    }
    // Replaces the whole clipboard with these flavors, in the order given. A failing ASSERT
    // returns from this helper only, and the calling test goes on.
    static void Put(const std::vector<std::pair<OSType, Bytes>>& flavors)
    {
        ASSERT_EQ(ClearCurrentScrap(), noErr);
        // The reference is fetched after clearing, because ClearCurrentScrap makes references
        // obtained earlier invalid.
        ScrapRef scrap = nullptr;
        GetCurrentScrap(&scrap);
        for (const auto& [type, bytes] : flavors)
            ASSERT_EQ(PutScrapFlavor(scrap, type, 0, Size(bytes.size()), bytes.data()), noErr);
    }
};

// Bytes 5 to 9 are the word "this" of the first paragraph. The CR is at 14, so the range 16 to 17
// lies in the second paragraph, and only that one is centred. The text thus has a style change
// inside a line and two different rulers.
void StyleSome(Engine& e)
{
    e.set("Copy this text\rand this");
    SteStyle s;
    s.font = Family("Courier");
    s.face = bold;
    s.size = 15;
    e.style(5, 9, kSteModeFontFaceSizeColor, s);
    SteRuler r;
    r.justification = 1;
    e.ruler(16, 17, kSteRulerJustification, r);
}

// Stands in for an object's streaming handler and fails with a number of its own, so a test can
// tell that this very error came back through the engine.
OSErr FailingStream(UInt32, OSType*, Handle, SteObject*, const SteObjectHandlerEntry*, OSErr)
{
    return -4321;
}

// The order matters: the full copy test compares this list with the scrap's flavors element by
// element.
const std::vector<OSType> kAllFlavors = { FourCC("TEXT"), FourCC("styl"), FourCC("FISH"), FourCC("WEpf"),
    FourCC("WEru"), FourCC("WEcf"), FourCC("WEst"), FourCC("SOUP") };

} // namespace

TEST_F(Clipboard, CopyPutsEveryFlavorInOrderAndPasteRestoresThem)
{
    Engine source;
    StyleSome(source);
    SteSetSelection(0, source->textLength, source.get());
    ASSERT_EQ(SteCopy(source.get()), noErr);
    EXPECT_EQ(Flavors(), kAllFlavors);
    EXPECT_TRUE(Read(FourCC("SOUP")).empty()); // no objects, still offered
    // The clipboard bytes must equal what the engine streams for the same text when asked
    // directly.
    EXPECT_EQ(Read(FourCC("TEXT")), source.stream(kSteFlavorText));

    Engine target;
    EXPECT_TRUE(SteCanPaste(target.get()));
    ASSERT_EQ(StePaste(target.get()), noErr);
    // The paste is checked by streaming the target again: if runs, styles, paragraph runs, rulers
    // and "styl" give the same bytes in both engines, nothing these flavors carry was lost.
    EXPECT_EQ(target.text(), source.text());
    for (OSType f :
        { kSteFlavorStyleRuns, kSteFlavorStyles, kSteFlavorParaRuns, kSteFlavorRulers, kSteFlavorStyl })
        EXPECT_EQ(target.stream(f), source.stream(f)) << qb::FourCCString(f);
    // The selection starts at the end of the pasted text.
    EXPECT_EQ(target->selStart, target->textLength);
    ExpectStorageInvariants(target.get());
}

TEST_F(Clipboard, MonostyledCopiesAndPastesPlainText)
{
    Engine mono(SteFeatureMask(kSteFeatureMonoStyled));
    mono.set("plain");
    SteSetSelection(0, 5, mono.get());
    ASSERT_EQ(SteCopy(mono.get()), noErr);
    EXPECT_EQ(Flavors(), (std::vector<OSType> { FourCC("TEXT") }));

    // The second half puts a styled word on the clipboard, so the monostyled engine is offered
    // style flavors it has to ignore.
    Engine styled;
    StyleSome(styled);
    SteSetSelection(5, 9, styled.get());
    ASSERT_EQ(SteCopy(styled.get()), noErr);
    // With the caret at 0 the word "this" lands before "plain", and offset 0 then shows the style
    // given to pasted text.
    SteSetSelection(0, 0, mono.get());
    SteStyle before = mono.styleAt(0);
    ASSERT_EQ(StePaste(mono.get()), noErr);
    EXPECT_EQ(mono.text(), "thisplain");
    EXPECT_TRUE(SteStylesEqual(mono.styleAt(0), before));
}

TEST_F(Clipboard, PasteTableChoosesTheRichestFlavors)
{
    SInt16 courier = Family("Courier");
    // One "styl" element starting at character 0: line height 12, ascent 10, font 4711, italic,
    // size 11, black. Font 4711 is tied to Courier only by the table on the next line, so finding
    // Courier's own number after the paste proves the mapping by name.
    Bytes styl = Be().s16(1).s32(0).s16(12).s16(10).s16(4711).u8(italic).u8(0).s16(11).u16(0).u16(0).u16(0).b;
    Bytes fish = FontTableBytes({ { 4711, "Courier" } });
    // A single run entry, offset 0 and index 0. It points into a style list that the second case
    // does not supply.
    Bytes weCf = Be().s32(0).s32(0).b;

    // "styl" with "FISH", no "WEcf": the "styl" styles, its font mapped by name.
    Put({ { FourCC("TEXT"), Bytes { 'a', 'b' } }, { FourCC("styl"), styl }, { FourCC("FISH"), fish } });
    Engine one;
    ASSERT_EQ(StePaste(one.get()), noErr);
    EXPECT_EQ(one.styleAt(0).font, courier);
    EXPECT_EQ(one.styleAt(0).face, italic);

    // "WEcf" and "styl" without "WEst": "styl" still styles the text.
    Put({ { FourCC("TEXT"), Bytes { 'a', 'b' } }, { FourCC("WEcf"), weCf }, { FourCC("styl"), styl } });
    Engine two;
    ASSERT_EQ(StePaste(two.get()), noErr);
    // Face and size can only have come from "styl" here. The font is not checked, since this case
    // has no "FISH" to map 4711.
    EXPECT_EQ(two.styleAt(0).face, italic);
    EXPECT_EQ(two.styleAt(0).size, 11);
}

TEST_F(Clipboard, UnicodeOnlyPasteDropsTheByteOrderMark)
{
    // Three 16-bit units and no "TEXT" beside them, so the characters must be converted from
    // "utxt", and two of the three units remain as text.
    Put({ { FourCC("utxt"), Be().u16(0xFEFF).u16('h').u16('i').b } });
    Engine e;
    ASSERT_EQ(StePaste(e.get()), noErr);
    EXPECT_EQ(e.text(), "hi");
}

TEST_F(Clipboard, PictureOnlyPastesOnePictureObject)
{
    Engine e; // its port is current
    // A Rect lists top, left, bottom, right, so this frame is 12 high and 24 wide, which is the
    // width expected of the object below.
    Rect frame { 0, 0, 12, 24 };
    PicHandle pic = OpenPicture(&frame);
    ASSERT_NE(pic, nullptr);
    PaintRect(&frame);
    ClosePicture();
    Put({ { FourCC("PICT"), FromHandle(reinterpret_cast<Handle>(pic)) } });
    // The scrap already holds its own copy of the picture's bytes, so the picture can go before
    // the paste.
    KillPicture(pic);
    // The same clipboard is tried before and after the picture handlers are installed, which shows
    // that a picture counts as pasteable only when the instance can handle it.
    EXPECT_FALSE(SteCanPaste(e.get()));
    EXPECT_EQ(StePaste(e.get()), noTypeErr);
    ASSERT_EQ(SteInstallDefaultObjectHandlers(kStePictureKind, e.get()), noErr);
    EXPECT_TRUE(SteCanPaste(e.get()));
    ASSERT_EQ(StePaste(e.get()), noErr);
    ASSERT_EQ(e->textLength, 1);
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(0, &o, e.get()), noErr);
    EXPECT_EQ(o->kind, kStePictureKind);
    EXPECT_EQ(o->width, 24);

    // Exactly one selected object copies as that object only.
    SteSetSelection(0, 1, e.get());
    ASSERT_EQ(SteCopy(e.get()), noErr);
    EXPECT_EQ(Flavors(), (std::vector<OSType> { kStePictureKind }));
}

TEST_F(Clipboard, FailedCopyLeavesTheClipboardAndTheText)
{
    // Known old content, so that a clipboard cleared too early would be noticed.
    Put({ { FourCC("TEXT"), Bytes { 'o', 'l', 'd' } } });
    Engine e;
    e.set("ab");
    ASSERT_EQ(SteInstallObjectHandler(
                  FourCC("blob"), kSteObjStreamSelector, SteHandlerValue(FailingStream), e.get()),
        noErr);
    // The object goes between "a" and "b", making three characters. Selecting 0 to 3 then takes in
    // text and object together, and the cut has to stream the object.
    SteSetSelection(1, 1, e.get());
    ASSERT_EQ(SteInsertObject(FourCC("blob"), ToHandle({ 1 }), Point { 0, 0 }, e.get()), noErr);
    SteSetSelection(0, 3, e.get());
    // The handler's error comes back unchanged, and the length still being 3 shows that the cut
    // deletes only after the copy has succeeded.
    EXPECT_EQ(SteCut(e.get()), -4321);
    EXPECT_EQ(e->textLength, 3);
    EXPECT_EQ(Flavors(), (std::vector<OSType> { FourCC("TEXT") }));
    EXPECT_EQ(Read(FourCC("TEXT")), (Bytes { 'o', 'l', 'd' }));

    // An empty selection is an error for copy, and it too must leave the old content in place.
    SteSetSelection(2, 2, e.get());
    EXPECT_EQ(SteCopy(e.get()), errAENoUserSelection);
    EXPECT_EQ(Read(FourCC("TEXT")), (Bytes { 'o', 'l', 'd' }));
}

TEST_F(Clipboard, CutIsUndoableAndReadOnlyRefusesPaste)
{
    Engine e(SteFeatureMask(kSteFeatureUndo));
    e.set("cut me out");
    // Bytes 4 to 7 are "me " with its trailing space, which leaves a single space between the
    // remaining words.
    SteSetSelection(4, 7, e.get());
    ASSERT_EQ(SteCut(e.get()), noErr);
    EXPECT_EQ(e.text(), "cut out");
    EXPECT_EQ(Read(FourCC("TEXT")), (Bytes { 'm', 'e', ' ' }));
    EXPECT_EQ(SteGetUndoInfo(nullptr, e.get()), kSteActionCut);
    ASSERT_EQ(SteUndo(e.get()), noErr);
    EXPECT_EQ(e.text(), "cut me out");

    // The cut above filled the clipboard, so the refusal comes from the read-only flag and not
    // from a lack of flavors, which would give noTypeErr as below.
    SteFeatureFlag(kSteFeatureReadOnly, 1, e.get());
    EXPECT_EQ(StePaste(e.get()), kSteReadOnlyErr);
    EXPECT_FALSE(SteCanPaste(e.get()));

    ClearCurrentScrap();
    Engine empty;
    EXPECT_EQ(StePaste(empty.get()), noTypeErr);
}
