// The system text object: data in and out, typing runs undone in one step with the change
// count, clipboard actions, the password echo, attributes, controls and single-line fields.
#include "views/SystemTextObject.h"

#include "textengine/textengine.h"

#include "platform/backend/headless.h"
#include "platform/drag/drag.h"
#include "platform/icons/cursors.h"
#include "platform/inputmethod/headless_input.h"
#include "platform/memory/memory.h"
#include "platform/scrap/scrap.h"
#include "platform/windows/windows.h"
#include "support/offscreen_world.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the text object through its public calls on a headless backend and checks the results by
// reading the text, selection, history, clipboard, engine record or drawn pixels. The fixture
// gives each test a fresh window holding a focused object, and its helpers send key events,
// replace the text and set controls or styles. Order matters within a test, because steps add to
// one undo history and change count. The clipboard is shared by the whole process, so it is reset
// on both sides of a test. Drag tests call the tracker and receiver directly or through two small
// handler functions.
class TXNTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window system must be up before NewCWindow can be called.
        qb::windows::Init();
        qb::scrap::ResetForTesting();
        Rect bounds { 100, 100, 300, 500 };
        // A Pascal string of length zero: the single byte is the length.
        const unsigned char title[] = { 0 };
        window_ = NewCWindow(nullptr, &bounds, title, true, documentProc, nullptr, false, 0);
        Rect frame { 10, 10, 60, 300 };
        // With its own drag procs left out, the object sees a drag only when a test passes it on.
        // A failure here leaves SetUp at once, so the focus call is not reached.
        ASSERT_EQ(TXNNewObject(nullptr, window_, &frame,
                      kTXNDoNotInstallDragProcsMask | kTXNSaveStylesAsSTYLResourceMask,
                      kTXNTextEditStyleFrameType, kTXNTextData, kTXNMacOSEncoding, &obj_, &frame_, nullptr),
            noErr);
        TXNFocus(obj_, true);
    }
    void TearDown() override
    {
        // The object lives in the window, so it goes first. A test that replaces obj_ has its
        // replacement deleted here.
        TXNDeleteObject(obj_);
        DisposeWindow(window_);
        qb::scrap::ResetForTesting();
    }
    // Sends one keyDown per byte, so the text is Mac Roman and control characters such as "\r" and
    // "\x08" act as keys.
    void Type(const std::string& s, UInt16 modifiers = 0)
    {
        for (char c : s) {
            EventRecord ev;
            ev.what = keyDown;
            // The cast stops a byte above 0x7F from being sign-extended: 0x8E must not arrive as
            // 0xFFFFFF8E, with stray bits where the key code belongs.
            ev.message = uint8_t(c);
            ev.modifiers = modifiers;
            TXNKeyDown(obj_, &ev);
        }
    }
    // Returns the whole text as Mac Roman bytes. The handle that TXNGetData makes belongs to the
    // caller and is disposed of here.
    std::string Text()
    {
        Handle h = nullptr;
        EXPECT_EQ(TXNGetData(obj_, kTXNStartOffset, kTXNEndOffset, &h), noErr);
        // The length comes from the handle, so NUL bytes inside the text survive; the password
        // tests compare strings that contain them.
        std::string s(*h, size_t(GetHandleSize(h)));
        DisposeHandle(h);
        return s;
    }

    // Replaces everything from start to end. The ASSERT leaves only this helper when it fails; the
    // calling test runs on.
    void Set(const std::string& text)
    {
        ASSERT_EQ(
            TXNSetData(obj_, kTXNTextData, text.data(), text.size(), kTXNStartOffset, kTXNEndOffset), noErr);
    }
    // Sets one control; the false argument leaves the object's other controls as they were.
    void SetControl(TXNControlTag tag, UInt32 value)
    {
        TXNControlData data;
        data.uValue = value;
        ASSERT_EQ(TXNSetTXNObjectControls(obj_, false, 1, &tag, &data), noErr);
    }
    // Works on explicit offsets, so the selection need not cover the range. The face travels in
    // dataValue itself, not through a pointer.
    void SetFace(TXNOffset start, TXNOffset end, Style face)
    {
        TXNTypeAttributes a;
        a.tag = kTXNQDFontStyleAttribute;
        a.size = kTXNQDFontStyleAttributeSize;
        a.data.dataValue = face;
        ASSERT_EQ(TXNSetTypeAttributes(obj_, 1, &a, start, end), noErr);
    }
    // Reads the style entry straight from the engine, so that a fault in the object's own
    // attribute calls cannot hide a wrong style.
    Style FaceAt(SInt32 offset) const
    {
        return SteStyleEntryAt(offset, qb::systext::EngineOf(obj_)).m.style.face;
    }
    // Asks for the flavor's size only, which is enough to show that it is there. A scrap that
    // cannot be opened counts as not having it.
    bool OnClipboard(ScrapFlavorType type) const
    {
        ScrapRef scrap = nullptr;
        Size size = 0;
        return GetCurrentScrap(&scrap) == noErr && GetScrapFlavorSize(scrap, type, &size) == noErr;
    }
    // The object drawn, unfocused, into an offscreen port.
    std::vector<uint32_t> Drawn()
    {
        // Without focus no blinking caret can make two pictures of the same text differ. The
        // object stays unfocused afterwards.
        TXNFocus(obj_, false);
        qb::test::OffscreenWorld world(Rect { 0, 0, 80, 320 });
        // The white ground makes untouched pixels equal in every picture, and lets a test compare
        // against a blank one.
        world.Fill(RGBColor { 0xFFFF, 0xFFFF, 0xFFFF });
        TXNDraw(obj_, world.port());
        return world.OpaquePixels();
    }

    // The fixture owns the window and the object, so a test that deletes obj_ must put a live one
    // in its place before TearDown.
    WindowRef window_ = nullptr;
    TXNObject obj_ = nullptr;
    TXNFrameID frame_ = 0;
};

TEST_F(TXNTest, DataGoesInAndOutAsRomanOrUTF16)
{
    const std::u16string caf = u"caf\u00E9";
    // Sizes are given in bytes, not characters: four UTF-16 units make 8.
    ASSERT_EQ(TXNSetData(obj_, kTXNUnicodeTextData, caf.data(), ByteCount(caf.size() * 2), kTXNStartOffset,
                  kTXNEndOffset),
        noErr);
    EXPECT_EQ(Text(), "caf\x8E"); // é in Mac Roman
    // The size is that of the text as UTF-16, 4 characters at 2 bytes, although Text() gets only 4
    // bytes of Roman.
    EXPECT_EQ(TXNDataSize(obj_), 8u);
    Handle u = nullptr;
    // The end offset is exclusive: 1 to 3 yields the characters at 1 and 2.
    ASSERT_EQ(TXNGetDataEncoded(obj_, 1, 3, &u, kTXNUnicodeTextData), noErr);
    EXPECT_EQ(std::u16string(reinterpret_cast<UniChar*>(*u), 2), u"af");
    DisposeHandle(u);
    // Replacing a range; out-of-range offsets stop at the end.
    ASSERT_EQ(TXNSetData(obj_, kTXNTextData, "E", 1, 3, 99), noErr);
    EXPECT_EQ(Text(), "cafE");
    EXPECT_EQ(TXNSetData(obj_, FourCC("PICT"), "x", 1, 0, 0), kTXNDataTypeNotAllowedErr);
    TXNOffset a, b;
    // The end is cut to the text length, so 2 to 1000 becomes 2 to 4.
    TXNSetSelection(obj_, 2, 1000);
    TXNGetSelection(obj_, &a, &b);
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 4u);
}

TEST_F(TXNTest, TypingRunIsUndoneInOneStepAndCountsChanges)
{
    ItemCount before = TXNGetChangeCount(obj_);
    Type("hello");
    EXPECT_EQ(Text(), "hello");
    // Each key adds one to the count even though the five keys share one history step.
    EXPECT_EQ(TXNGetChangeCount(obj_), before + 5);
    // A value that is not the expected action, so the check below passes only if the call writes
    // its answer.
    TXNActionKey action = 99;
    ASSERT_TRUE(TXNCanUndo(obj_, &action));
    EXPECT_EQ(action, kTXNTypingAction);
    TXNUndo(obj_);
    EXPECT_EQ(Text(), "");
    // Undo takes the count back to its old value instead of adding another change, so an owner
    // comparing counts sees the text as unchanged.
    EXPECT_EQ(TXNGetChangeCount(obj_), before);
    EXPECT_FALSE(TXNCanUndo(obj_, nullptr));
    ASSERT_TRUE(TXNCanRedo(obj_, &action));
    TXNRedo(obj_);
    EXPECT_EQ(Text(), "hello");
    EXPECT_EQ(TXNGetChangeCount(obj_), before + 5);

    // Moving the caret ends the run: the next typing is a step of its own.
    TXNSetSelection(obj_, 0, 0);
    Type("Oh, ");
    // Takes back "Oh, " alone; had the caret move not ended the run, "hello" would go too.
    TXNUndo(obj_);
    EXPECT_EQ(Text(), "hello");
    ItemCount count = TXNGetChangeCount(obj_);
    Type("\x08"); // backspace at the start changes nothing and records nothing
    EXPECT_EQ(TXNGetChangeCount(obj_), count);
    // Clearing is a step with its own action code, kept apart from the typing before it.
    TXNSelectAll(obj_);
    ASSERT_EQ(TXNClear(obj_), noErr);
    ASSERT_TRUE(TXNCanUndo(obj_, &action));
    EXPECT_EQ(action, kTXNClearAction);
    TXNUndo(obj_);
    EXPECT_EQ(Text(), "hello");
}

TEST_F(TXNTest, TheHistoryKeepsTheLatestSixtyFourSteps)
{
    // 70 steps overrun the limit by six. Since each letter goes in at the start, the text reads
    // newest first.
    for (int i = 0; i < 70; ++i) {
        TXNSetSelection(obj_, 0, 0); // each character typed at the start: a step of its own
        Type(std::string(1, char('a' + i % 26)));
    }
    int undone = 0;
    // The bound of 100 ends the loop even if the history never runs out.
    while (TXNCanUndo(obj_, nullptr) && undone < 100) {
        TXNUndo(obj_);
        ++undone;
    }
    EXPECT_EQ(undone, 64);
    // The six oldest steps, a to f, can no longer be undone, so their letters remain. Redo then
    // brings back the seventh, g.
    EXPECT_EQ(Text(), "fedcba");
    ASSERT_TRUE(TXNCanRedo(obj_, nullptr));
    TXNRedo(obj_);
    EXPECT_EQ(Text(), "gfedcba");
}

TEST_F(TXNTest, CutCopyPasteUseThePlainClipboardAndAreUndoable)
{
    TXNSetData(obj_, kTXNTextData, "alpha beta", 10, kTXNStartOffset, kTXNEndOffset);
    // The range 0 to 6 takes in the space after "alpha", which is why the pasted text below ends
    // with one.
    TXNSetSelection(obj_, 0, 6);
    ASSERT_EQ(TXNCut(obj_), noErr);
    EXPECT_EQ(Text(), "beta");
    EXPECT_TRUE(TXNIsScrapPastable());
    TXNActionKey action = 0;
    ASSERT_TRUE(TXNCanUndo(obj_, &action));
    EXPECT_EQ(action, kTXNCutAction);
    TXNSetSelection(obj_, 4, 4);
    ASSERT_EQ(TXNPaste(obj_), noErr);
    EXPECT_EQ(Text(), "betaalpha ");
    ASSERT_TRUE(TXNCanUndo(obj_, &action));
    EXPECT_EQ(action, kTXNPasteAction);
    // The first undo removes the paste and the second restores the cut. The selection change
    // between them made no step.
    TXNUndo(obj_);
    TXNUndo(obj_);
    EXPECT_EQ(Text(), "alpha beta");

    // A read-only object copies but does not change.
    TXNControlTag tag = kTXNIOPrivilegesTag;
    TXNControlData ro;
    ro.uValue = kTXNReadOnly;
    ASSERT_EQ(TXNSetTXNObjectControls(obj_, false, 1, &tag, &ro), noErr);
    TXNSelectAll(obj_);
    // Cut still reports success on a read-only object; only the text shows that nothing was
    // removed.
    ASSERT_EQ(TXNCut(obj_), noErr);
    Type("x");
    EXPECT_EQ(Text(), "alpha beta");
}

TEST_F(TXNTest, PasswordEchoKeepsTheTextOffTheClipboard)
{
    // Known contents are put on the clipboard first, so that the end of the test can show they
    // were not replaced.
    qb::scrap::PutPlainText("before", 6);
    ASSERT_EQ(TXNEchoMode(obj_, 0x2022, 0, true), noErr);
    Type("s3cret");
    EXPECT_EQ(Text(), "s3cret"); // the owner can still read it
    // The echo character is asked for as Unicode 0x2022, the bullet, and kept as its Mac Roman
    // code, 0xA5.
    EXPECT_EQ(qb::systext::EchoCharacter(obj_), 0xA5);
    TXNSelectAll(obj_);
    EXPECT_EQ(TXNCopy(obj_), kTXNCopyNotAllowedInEchoModeErr);
    // Cut must fail as a whole: removing the text without copying it would lose it.
    EXPECT_EQ(TXNCut(obj_), kTXNCopyNotAllowedInEchoModeErr);
    EXPECT_EQ(Text(), "s3cret");
    Handle clip = NewHandle(0);
    ASSERT_TRUE(qb::scrap::GetPlainText(clip));
    EXPECT_EQ(std::string(*clip, size_t(GetHandleSize(clip))), "before");
    DisposeHandle(clip);
}

// A password given as Unicode (set or pasted) keeps each character Roman lacks as NUL, so that
// its owner can refuse it; '?' would silently change the password. Other objects are unchanged.
TEST_F(TXNTest, APasswordKeepsCharactersRomanLacksRecognisable)
{
    // The last sign is a surrogate pair, so the string has six units for five characters.
    const std::u16string given = u"pa\u0448s\U0001F600"; // a Cyrillic letter, a sign beyond 16 bits
    ASSERT_EQ(
        TXNSetData(obj_, kTXNUnicodeTextData, given.data(), given.size() * 2, kTXNStartOffset, kTXNEndOffset),
        noErr);
    EXPECT_EQ(Text().find('\0'), std::string::npos); // ordinary text takes the converter's stand-ins
    ASSERT_EQ(TXNEchoMode(obj_, 0x2022, 0, true), noErr);
    ASSERT_EQ(
        TXNSetData(obj_, kTXNUnicodeTextData, given.data(), given.size() * 2, kTXNStartOffset, kTXNEndOffset),
        noErr);
    // The pair becomes a single NUL, keeping one byte per character. The explicit length 5 is
    // needed because a plain literal would end at the first NUL.
    EXPECT_EQ(Text(), std::string("pa\0s\0", 5));

    // Emptied first, so that Unicode is the only flavor on offer and the paste has to convert it.
    ASSERT_EQ(ClearCurrentScrap(), noErr);
    ScrapRef scrap = nullptr;
    ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
    const std::u16string pasted = u"\u00E9\u0448";
    ASSERT_EQ(
        PutScrapFlavor(scrap, kScrapFlavorTypeUnicode, 0, Size(pasted.size() * 2), pasted.data()), noErr);
    TXNSelectAll(obj_);
    ASSERT_EQ(TXNPaste(obj_), noErr);
    // The first character exists in Mac Roman as 0x8E; the second does not and turns into NUL.
    EXPECT_EQ(Text(), std::string("\x8E\0", 2));
}

// Every byte of the engine's text and of the text its history saved is zero.
void ExpectWiped(SteInstance* inst)
{
    // The wipe keeps the length and zeroes the bytes. With an empty record this loop would check
    // nothing, so the caller leaves some text in place.
    for (SInt32 i = 0; i < inst->textLength; ++i)
        EXPECT_EQ(SteTextOf(inst)[i], 0);
    int saved = 0;
    // Steps that saved no text have a null handle, which the inner condition skips.
    for (SteAction* a = inst->undoStack; a; a = a->next) {
        for (Size i = 0; a->text && i < GetHandleSize(a->text); ++i)
            EXPECT_EQ((*a->text)[i], 0);
        saved += a->text ? int(GetHandleSize(a->text)) : 0;
    }
    EXPECT_GT(saved, 0); // the history held the text
}

TEST_F(TXNTest, APasswordIsWipedFromTheRecordAndTheHistory)
{
    ASSERT_EQ(TXNEchoMode(obj_, 0x2022, 0, true), noErr);
    // This text ends up in the history through the Clear, and "pw" below stays in the record, so
    // both places hold something to wipe.
    Type("s3cret");
    TXNSelectAll(obj_);
    TXNClear(obj_); // a history step holding the text
    ASSERT_TRUE(TXNCanUndo(obj_, nullptr));
    Type("pw");
    qb::systext::WipeSecrets(obj_);
    ExpectWiped(qb::systext::EngineOf(obj_));
    // Ordinary objects keep their text.
    ASSERT_EQ(TXNEchoMode(obj_, 0, 0, false), noErr);
    TXNSetData(obj_, kTXNTextData, "plain", 5, kTXNStartOffset, kTXNEndOffset);
    // With the echo mode off, the same call leaves the text alone.
    qb::systext::WipeSecrets(obj_);
    EXPECT_EQ(Text(), "plain");
}

TEST_F(TXNTest, AttributesControlsAndMetrics)
{
    // 8 characters, a return and 8 more make 17, so the second line starts at offset 9.
    TXNSetData(obj_, kTXNTextData, "Line one\rLine two", 17, kTXNStartOffset, kTXNEndOffset);
    ItemCount lines = 0;
    ASSERT_EQ(TXNGetLineCount(obj_, &lines), noErr);
    EXPECT_EQ(lines, 2u);
    Fixed width = 0, height12 = 0, height24 = 0;
    ASSERT_EQ(TXNGetLineMetrics(obj_, 0, &width, &height12), noErr);
    EXPECT_GT(width, 0);
    TXNTypeAttributes attrs[2];
    attrs[0].tag = kTXNQDFontSizeAttribute;
    attrs[0].size = kTXNFontSizeAttributeSize;
    // Font sizes are Fixed, with the whole number in the upper 16 bits: 24 is 0x00180000.
    attrs[0].data.dataValue = UInt32(IntToFixed(24));
    RGBColor red { 0xFFFF, 0, 0 };
    attrs[1].tag = kTXNQDFontColorAttribute;
    attrs[1].size = kTXNQDFontColorAttributeSize;
    // A colour does not fit in dataValue, so it goes by pointer, and red must live until the call
    // returns.
    attrs[1].data.dataPtr = &red;
    TXNSelectAll(obj_); // attributes apply to the selection
    ASSERT_EQ(TXNSetTypeAttributes(obj_, 2, attrs, kTXNUseCurrentSelection, kTXNUseCurrentSelection), noErr);
    ASSERT_EQ(TXNGetLineMetrics(obj_, 0, nullptr, &height24), noErr);
    EXPECT_GT(height24, height12);
    EXPECT_EQ(TXNGetLineMetrics(obj_, 5, nullptr, &height24), kTXNOutsideOfLineErr);
    RGBColor got {};
    TXNTypeAttributes q[2];
    q[0].tag = kTXNQDFontSizeAttribute;
    q[1].tag = kTXNQDFontColorAttribute;
    // For a colour the caller supplies the storage, and the query writes through this pointer; the
    // size comes back in dataValue.
    q[1].data.dataPtr = &got;
    TXNContinuousFlags flags = 0;
    ASSERT_EQ(TXNGetContinuousTypeAttributes(obj_, &flags, 2, q), noErr);
    EXPECT_EQ(Fixed(q[0].data.dataValue), IntToFixed(24));
    EXPECT_EQ(got.red, 0xFFFF);
    // The flag is set because the whole selection has one size.
    EXPECT_TRUE(flags & kTXNSizeContinuousMask);
    TXNActionKey action = 0;
    ASSERT_TRUE(TXNCanUndo(obj_, &action));
    // Two attributes were set in one call; the step reports the colour change.
    EXPECT_EQ(action, kTXNChangeFontColorAction);

    TXNControlTag tags[3]
        = { kTXNJustificationTag, kTXNDrawCaretWhenInactiveTag, kTXNDrawSelectionWhenInactiveTag };
    TXNControlData data[3];
    data[0].sValue = kTXNCenter;
    data[1].uValue = 1;
    data[2].uValue = 0;
    ASSERT_EQ(TXNSetTXNObjectControls(obj_, false, 3, tags, data), noErr);
    TXNControlData back[3];
    ASSERT_EQ(TXNGetTXNObjectControls(obj_, 3, tags, back), noErr);
    EXPECT_EQ(back[0].sValue, kTXNCenter);
    EXPECT_EQ(back[1].uValue, 1u);
    EXPECT_EQ(back[2].uValue, 0u);
    // The engine is asked as well, to show that the control reached the layout and was not merely
    // stored.
    EXPECT_EQ(SteGetAlignment(qb::systext::EngineOf(obj_)), 1); // centred
    TXNControlTag unknown = FourCC("zzzz");
    EXPECT_EQ(TXNSetTXNObjectControls(obj_, false, 1, &unknown, data), paramErr);

    // Points and offsets agree; the point is the character's top-left.
    Point p;
    ASSERT_EQ(TXNOffsetToPoint(obj_, 9, &p), noErr);
    // Moves the point off the line's top edge and into the line, so that it cannot be taken for
    // the line above.
    p.v += 2;
    TXNOffset off = 0;
    ASSERT_EQ(TXNPointToOffset(obj_, p, &off), noErr);
    EXPECT_EQ(off, 9u);
}

TEST_F(TXNTest, SingleLineObjectsRefuseReturns)
{
    TXNControlTag tag = kTXNSingleLineOnlyTag;
    TXNControlData on;
    on.uValue = 1;
    ASSERT_EQ(TXNSetTXNObjectControls(obj_, false, 1, &tag, &on), noErr);
    // A typed return is dropped, so the letters on either side meet.
    Type("a\rb");
    EXPECT_EQ(Text(), "ab");
    qb::scrap::PutPlainText("x\ry", 3);
    // A pasted return becomes a space instead, which keeps "x" and "y" apart.
    ASSERT_EQ(TXNPaste(obj_), noErr);
    EXPECT_EQ(Text(), "abx y");
}

TEST_F(TXNTest, CursorIsTheIBeamOverTheView)
{
    Rect view { 10, 10, 60, 300 };
    Point inside { 30, 50 };
    GrafPtr old = nullptr;
    GetPort(&old);
    // LocalToGlobal converts by the current port, so the window's port is made current for it and
    // the old one put back.
    SetPortWindowPort(window_);
    LocalToGlobal(&inside);
    SetPort(old);
    qb::headless::MouseMove(inside);
    // The move is only queued until delivered, and the cursor choice depends on where the pointer
    // is.
    qb::headless::DeliverAll();
    RgnHandle rgn = NewRgn();
    TXNAdjustCursor(obj_, rgn);
    EXPECT_EQ(qb::cursors::Current().themeName, "text");
    Rect b;
    GetRegionBounds(rgn, &b);
    // The region handed back spans the view, 290 wide, so the cursor can stay as it is within it.
    EXPECT_EQ(b.right - b.left, view.right - view.left);
    // These are global coordinates, above and left of the window, which starts at 100, 100.
    qb::headless::MouseMove(Point { 5, 5 });
    qb::headless::DeliverAll();
    TXNAdjustCursor(obj_, rgn);
    EXPECT_EQ(qb::cursors::Current().themeName, "default");
    DisposeRgn(rgn);
}

TEST_F(TXNTest, DropsOfTextInsertAndUndoInOneStep)
{
    TXNSetData(obj_, kTXNTextData, "ab", 2, kTXNStartOffset, kTXNEndOffset);
    TXNSetSelection(obj_, 1, 1);
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    // Two items, one Roman and one Unicode, show that all are inserted, in item order and as one
    // step.
    ASSERT_EQ(AddDragItemFlavor(drag, 1, kTXNTextData, "XY", 2, 0), noErr);
    const std::u16string z = u"Z";
    ASSERT_EQ(AddDragItemFlavor(drag, 2, kTXNUnicodeTextData, z.data(), 2, 0), noErr);
    EXPECT_EQ(TXNDragTracker(obj_, frame_, kDragTrackingEnterHandler, window_, drag, false), noErr);
    // The pointer is not over the view: the text goes where the selection is.
    ASSERT_EQ(TXNDragReceiver(obj_, frame_, window_, drag, false), noErr);
    EXPECT_EQ(Text(), "aXYZb");
    TXNOffset a, b;
    // The dropped text is left selected: three characters from offset 1, so 1 to 4.
    TXNGetSelection(obj_, &a, &b);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 4u);
    TXNActionKey action = 0;
    ASSERT_TRUE(TXNCanUndo(obj_, &action));
    EXPECT_EQ(action, kTXNDropAction);
    TXNUndo(obj_);
    EXPECT_EQ(Text(), "ab");

    // Passwords and read-only objects take no drops; nor does anyone a drag without text.
    TXNEchoMode(obj_, 0x2022, 0, true);
    // Refusing during tracking is not enough, because the receiver can be called without it; both
    // are checked.
    EXPECT_EQ(TXNDragTracker(obj_, frame_, kDragTrackingInWindow, window_, drag, false), dragNotAcceptedErr);
    EXPECT_EQ(TXNDragReceiver(obj_, frame_, window_, drag, false), dragNotAcceptedErr);
    TXNEchoMode(obj_, 0, 0, false);
    DragRef picture = nullptr;
    ASSERT_EQ(NewDrag(&picture), noErr);
    ASSERT_EQ(AddDragItemFlavor(picture, 1, FourCC("PICT"), "p", 1, 0), noErr);
    EXPECT_EQ(TXNDragReceiver(obj_, frame_, window_, picture, false), dragNotAcceptedErr);
    EXPECT_EQ(Text(), "ab");
    DisposeDrag(picture);
    DisposeDrag(drag);
}

// Fits the tracker to the handler signature: the refCon given at installation is the text object,
// and the frame is passed as 1.
OSErr TrackIntoObject(DragTrackingMessage message, WindowRecord* w, void* refCon, DragRef drag)
{
    return TXNDragTracker(static_cast<TXNObject>(refCon), 1, message, w, drag, false);
}

// The receiving counterpart; its error goes back to the drag as the handler's result.
OSErr ReceiveIntoObject(WindowRecord* w, void* refCon, DragRef drag)
{
    return TXNDragReceiver(static_cast<TXNObject>(refCon), 1, w, drag, false);
}

TEST_F(TXNTest, ADragDroppedOverTheViewLandsUnderThePointer)
{
    TXNSetData(obj_, kTXNTextData, "one two", 7, kTXNStartOffset, kTXNEndOffset);
    // The caret is put at 0, away from the target, so that text arriving at offset 4 must have
    // followed the pointer.
    TXNSetSelection(obj_, 0, 0);
    ASSERT_EQ(InstallTrackingHandler(TrackIntoObject, window_, obj_), noErr);
    ASSERT_EQ(InstallReceiveHandler(ReceiveIntoObject, window_, obj_), noErr);
    Point at;
    ASSERT_EQ(TXNOffsetToPoint(obj_, 4, &at), noErr);
    // A few pixels down puts the drop point inside the line, not on its edge.
    at.v += 3;
    GrafPtr old = nullptr;
    GetPort(&old);
    SetPortWindowPort(window_);
    LocalToGlobal(&at);
    SetPort(old);

    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    ASSERT_EQ(AddDragItemFlavor(drag, 1, kTXNTextData, "and ", 4, 0), noErr);
    Point from { 700, 900 }; // outside every window
    qb::headless::MouseDown(from, cmdKey);
    qb::headless::DeliverAll();
    // TrackDrag needs the mouse-down event that began the drag, so the click is first taken from
    // the queue.
    EventRecord down;
    ASSERT_TRUE(WaitNextEvent(mDownMask, &down, 0, nullptr));
    // TrackDrag does not return until the button is released, so the move and the release must be
    // queued before it is called.
    qb::headless::MouseMove(at, 0, 2);
    qb::headless::MouseUp(at, 0, 1, 2);
    EXPECT_EQ(TrackDrag(drag, &down, nullptr), noErr);
    EXPECT_EQ(Text(), "one and two");
    DisposeDrag(drag);
    // The handlers hold obj_ as their refCon, so they are removed before TearDown deletes it.
    RemoveTrackingHandler(TrackIntoObject, window_);
    RemoveReceiveHandler(ReceiveIntoObject, window_);
}

// A styled object keeps its runs through style changes, the clipboard and drops; a plain one
// keeps one style for all of its text and lets only text through.
TEST_F(TXNTest, StylesAreKeptUnlessTheTextIsPlain)
{
    for (bool plain : { false, true }) {
        SCOPED_TRACE(plain ? "plain" : "styled");
        // Otherwise the style flavor copied in the styled pass could still be there in the plain
        // one.
        qb::scrap::ResetForTesting();
        SetControl(kTXNPlainTextTag, plain);
        Set("bold plain");
        SetFace(0, 10, normal); // the text took the style of what it replaced
        SetFace(0, 4, bold);
        EXPECT_EQ(FaceAt(0), bold);
        // Bold was set on 0 to 4 only, yet in a plain object it reaches offset 6, since one style
        // covers all the text.
        EXPECT_EQ(FaceAt(6), plain ? bold : normal);
        TXNActionKey action = 0;
        ASSERT_TRUE(TXNCanUndo(obj_, &action));
        EXPECT_EQ(action, kTXNChangeStyleAction);
        TXNUndo(obj_);
        EXPECT_EQ(FaceAt(0), normal);
        // Bold is brought back because the copy below needs it.
        TXNRedo(obj_);

        // Copied and pasted at the end.
        TXNSetSelection(obj_, 0, 4);
        ASSERT_EQ(TXNCopy(obj_), noErr);
        EXPECT_TRUE(OnClipboard(kTXNTextData));
        EXPECT_EQ(OnClipboard(FourCC("styl")), !plain);
        // All the existing text is made normal first, so bold at offset 11 can only have come from
        // the clipboard.
        SetFace(0, 10, normal);
        TXNSetSelection(obj_, 10, 10);
        ASSERT_EQ(TXNPaste(obj_), noErr);
        EXPECT_EQ(Text(), "bold plainbold");
        EXPECT_EQ(FaceAt(11), plain ? normal : bold);

        // A drop of bold text at the start.
        Set("x");
        SetFace(0, 1, normal);
        DragRef drag = nullptr;
        ASSERT_EQ(NewDrag(&drag), noErr);
        ASSERT_EQ(AddDragItemFlavor(drag, 1, kTXNTextData, "in", 2, 0), noErr);
        const uint8_t styl[] = { 0, 1, 0, 0, 0, 0, 0, 16, 0, 12, 0, 0, bold, 0, 0, 12, 0, 0, 0, 0, 0, 0 };
        // The style goes on the same item as the text, which is what ties the two together.
        ASSERT_EQ(AddDragItemFlavor(drag, 1, FourCC("styl"), styl, sizeof styl, 0), noErr);
        TXNSetSelection(obj_, 0, 0);
        ASSERT_EQ(TXNDragReceiver(obj_, frame_, window_, drag, false), noErr);
        EXPECT_EQ(Text(), "inx");
        EXPECT_EQ(FaceAt(0), plain ? normal : bold);
        // Offset 2 is the old "x", which must not pick up the style of the text dropped before it.
        EXPECT_EQ(FaceAt(2), normal);
        DisposeDrag(drag);
    }
}

TEST_F(TXNTest, InlineInputIsComposedInTheTextAndConfirmedAsTyping)
{
    namespace im = qb::inputmethod::headless;
    struct Seen {
        int calls = 0;
        ItemCount before = 0; // at the first call
    } seen;
    // The refCon is given when an object is made, so the fixture's object is replaced by one that
    // carries &seen.
    TXNDeleteObject(obj_);
    Rect frame { 10, 10, 60, 300 };
    ASSERT_EQ(TXNNewObject(nullptr, window_, &frame, 0, kTXNTextEditStyleFrameType, kTXNTextData,
                  kTXNMacOSEncoding, &obj_, &frame_, &seen),
        noErr);
    // The lambda captures nothing, so it reaches the counters through refCon. Only the first call
    // stores the count, because one confirmation may report more than once.
    qb::systext::SetInputConfirmedProc(obj_, [](TXNObjectRefcon refCon, ItemCount before) {
        auto* s = static_cast<Seen*>(refCon);
        if (s->calls++ == 0)
            s->before = before;
    });
    Set("ab");
    TXNSetSelection(obj_, 1, 1);
    TXNFocus(obj_, true);
    ASSERT_TRUE(im::Focused());
    ItemCount count = TXNGetChangeCount(obj_);
    // Text being composed already stands in the record, between "a" and "b", before it is
    // confirmed.
    ASSERT_EQ(im::Compose("xy", 2, { { 0, 2, false } }), noErr);
    EXPECT_EQ(Text(), "axyb");
    EXPECT_EQ(seen.calls, 0); // nothing confirmed yet
    ASSERT_EQ(im::Confirm("XY"), noErr);
    EXPECT_EQ(Text(), "aXYb");
    EXPECT_GE(seen.calls, 1);
    // The count reported is the one from before the composition began, so its interim changes do
    // not show.
    EXPECT_EQ(seen.before, count);
    EXPECT_GT(TXNGetChangeCount(obj_), count);
    TXNActionKey action = 99;
    ASSERT_TRUE(TXNCanUndo(obj_, &action));
    EXPECT_EQ(action, kTXNTypingAction);
    // One undo removes the whole composition and restores the count, as for a typing run.
    TXNUndo(obj_);
    EXPECT_EQ(Text(), "ab");
    EXPECT_EQ(TXNGetChangeCount(obj_), count);

    // A password takes no inline input.
    TXNFocus(obj_, false);
    ASSERT_EQ(TXNEchoMode(obj_, 0x2022, 0, true), noErr);
    // Focus is dropped and taken again, so the check sees what focusing does with the echo mode
    // already on.
    TXNFocus(obj_, true);
    EXPECT_FALSE(im::Focused());
}

TEST_F(TXNTest, APasswordDrawsOneBulletPerCharacterIntoTheGivenPort)
{
    // Four narrow letters against four wide ones: same count, different pictures, unless each is
    // drawn as a bullet.
    Set("iiii");
    std::vector<uint32_t> narrow = Drawn();
    Set("WWWW");
    std::vector<uint32_t> wide = Drawn();
    EXPECT_NE(narrow, wide);
    ASSERT_EQ(TXNEchoMode(obj_, 0x2022, 0, true), noErr);
    // The text is still "WWWW"; only the echo mode has changed since the last picture.
    std::vector<uint32_t> wideBullets = Drawn();
    Set("iiii");
    std::vector<uint32_t> narrowBullets = Drawn();
    EXPECT_EQ(narrowBullets, wideBullets);
    EXPECT_NE(narrowBullets, narrow);
    Set("iii");
    EXPECT_NE(Drawn(), narrowBullets); // one bullet fewer
    // Guards the equality above, which would also hold if a password drew nothing at all.
    std::vector<uint32_t> blank(narrow.size(), 0xFFFFFFFFu);
    EXPECT_NE(narrowBullets, blank);
}

TEST_F(TXNTest, ScratchObjectWithoutWindow)
{
    TXNObject scratch = nullptr;
    // Window, frame, frame ID and refCon may all be null for an object that is never shown.
    ASSERT_EQ(TXNNewObject(nullptr, nullptr, nullptr, kTXNSaveStylesAsSTYLResourceMask,
                  kTXNTextEditStyleFrameType, kTXNTextData, kTXNMacOSEncoding, &scratch, nullptr, nullptr),
        noErr);
    TXNTypeAttributes plain;
    plain.tag = kTXNQDFontStyleAttribute;
    plain.size = kTXNQDFontStyleAttributeSize;
    plain.data.dataValue = 0;
    // Start to end is an empty range here, and setting a style on it still succeeds.
    EXPECT_EQ(TXNSetTypeAttributes(scratch, 1, &plain, kTXNStartOffset, kTXNEndOffset), noErr);
    TXNDeleteObject(scratch);
}

} // namespace
