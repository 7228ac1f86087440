// A styled text pane in the clipboard and in drag and drop: a plain paste, the flavours of a
// dragged selection, where a drop lands, a move inside one pane undone in one step, and the
// dragged text deleted only by a trash of this program.
#include "textpanes_fixture.h"

#include "database/FlavoredData.h"
#include "platform/base/byteio.h"
#include "platform/drag/headless_drag.h"
#include "platform/events/events.h"
#include "textengine/textengine.h"
#include "textpanes/ObjectList.h"
#include "textpanes/ObjectReference.h"
#include "views/DragDropHandler.h"

namespace tptest {
namespace {

// The RTF a receiver would read and the object list, of the first item.
const std::vector<FlavorType> kTrashReads = { FourCC("RTF "), FourCC("SOUP") };

// A pane whose drop scratch a test fills by hand.
class ScratchPane : public CSteText {
public:
    using CSteText::AddToDropScratch;
    using CSteText::CreateDropScratch;
    using CSteText::CSteText;
};

class TextDragTest : public TextPanesTest {
protected:
    void SetUp() override
    {
        // The base opens the window here, so it has to run before the handler is given that
        // window.
        TextPanesTest::SetUp();
        handler = new CDragDropHandler;
        handler->SetWindow(window);
    }
    void TearDown() override
    {
        // The handler goes first, while the window it was attached to still exists; the base tears
        // the window down afterwards.
        delete handler;
        handler = nullptr;
        TextPanesTest::TearDown();
    }
    // The global point a little above the bottom of the line at the offset.
    Point AtOffset(CSteText* pane, long offset, short dh = 1)
    {
        // The pane answers in its own 32-bit frame coordinates, which are turned into window and
        // then global ones. The shift of `dh` to the right puts the point on the character that
        // starts at the offset instead of on the boundary before it.
        Point32 frame;
        pane->PointAtOffset(offset, frame);
        frame.v -= 4;
        frame.h += dh;
        Point w;
        pane->FrameToWindowPoint16(frame, w);
        return Global(window, w.h, w.v);
    }
    // A press at `from`, moves to `to`, and the release there; the event loop runs the drag.
    void Drag(Point from, Point to)
    {
        // The whole gesture is queued before the event loop runs. Point takes v before h, so the
        // first move goes 6 pixels sideways from the press. The next stops 2 pixels off the target
        // in both directions, which makes the last one a real change of position that ends exactly
        // at `to`.
        qb::headless::MouseDown(from);
        qb::headless::MouseMove(Point { short(from.v), short(from.h + 6) }, 0, 2);
        qb::headless::MouseMove(Point { short(to.v + 2), short(to.h + 2) }, 0, 2);
        qb::headless::MouseMove(to, 0, 2);
        qb::headless::MouseUp(to, 0, 1, 2);
        RunTimedSteps(12);
    }
    CSteText* ReadyPane(const char* text)
    {
        // MakePane puts each pane at the same place in the window, so a second ReadyPane lies over
        // the first. Tests with two panes therefore call the pane's methods directly instead of
        // clicking.
        CSteText* pane = MakePane();
        pane->SetTextBytes(text, long(strlen(text)), false);
        window->Select();
        RunSteps(2);
        pane->BecomeTarget(true);
        return pane;
    }
    CDragDropHandler* handler = nullptr;
};

TEST_F(TextDragTest, APlainPasteKeepsTheTextAndDropsTheStylesInOneUndoableStep)
{
    CSteText* source = ReadyPane("bold");
    source->SetSelection(0, 4, false);
    source->SetFace(bold);
    source->DoClipboardCommand(cmdCopy);
    // Without styles on the scrap the rest would prove nothing: the face could then be plain
    // because it was never copied.
    ASSERT_TRUE(ScrapHas(kSteFlavorStyles));

    CSteText* target = ReadyPane("<>");
    target->SetSelection(1, 1, false);
    target->DoClipboardCommand(cmdPlainPaste);
    EXPECT_EQ(AllTextOf(target), "<bold>");
    TextStyleRecord style {};
    short mode = 2; // face
    // The four letters went in at offset 1, so they now stand from 1 to 5, between the two
    // brackets.
    target->SetSelection(1, 5, false);
    target->GetContinuousStyle(mode, style);
    EXPECT_EQ(style.tsFace, 0);
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(target), "<>");
}

TEST_F(TextDragTest, AFailedChangeClosesItsGroupAndRestoresTheFeatures)
{
    auto* pane = new ScratchPane(
        window, director, 300, 200, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, 0, false, true, false);
    SteInstance* engine = pane->GetEngine();
    pane->SetTextBytes("abc def", 7, false);
    pane->SetSelection(0, 3, false);
    // The scratch stands in for a real drop: "abc" is the dragged selection, "xyz" the dropped
    // text, and offset 7 the end of "abc def". The second argument of InsertDropScratch asks for a
    // move, so the selection has to be deleted as well, and that is the part made to fail.
    pane->CreateDropScratch();
    CFlavoredMemoryText dropped("xyz");
    pane->AddToDropScratch(&dropped);
    SteFeatureFlag(kSteFeatureReadOnly, 1, engine); // deleting the moved text fails
    EXPECT_THROW(pane->InsertDropScratch(7, true), CException);
    // A value of -1 only reads a feature, while 0 and 1 set it.
    EXPECT_EQ(SteFeatureFlag(kSteFeatureNoDraw, -1, engine), 0);
    EXPECT_EQ(SteFeatureFlag(kSteFeatureSmartCutPaste, -1, engine), 0);
    EXPECT_EQ(SteBeginActionGroup(engine), noErr); // no group was left open
    // Closes the group that the check above opened itself.
    SteEndActionGroup(1, engine);
    // Editing is allowed again, so that the next failure comes from the empty scrap, which SetUp
    // cleared and this test never filled.
    SteFeatureFlag(kSteFeatureReadOnly, 0, engine);

    // A paste with nothing to paste fails with smart cut and paste as it was before.
    SteFeatureFlag(kSteFeatureSmartCutPaste, 1, engine);
    // The feature is on this time and was expected off after the first failure. Together the two
    // checks show that the earlier value is put back, not a fixed one.
    EXPECT_THROW(pane->DoClipboardCommand(cmdPlainPaste), CException);
    EXPECT_EQ(SteFeatureFlag(kSteFeatureSmartCutPaste, -1, engine), 1);
    EXPECT_EQ(AllTextOf(pane), "abc def");
}

TEST_F(TextDragTest, ADropLandsOutsideTheDraggedSelection)
{
    CSteText* pane = ReadyPane("alpha beta gamma");
    pane->SetSelection(6, 10, false); // "beta"
    // DropOffsetAtPoint takes frame coordinates, so the point is left unconverted, unlike in
    // AtOffset.
    auto at = [&](long offset) {
        Point32 frame;
        pane->PointAtOffset(offset, frame);
        frame.v -= 4;
        frame.h += 1;
        return frame;
    };
    struct Case {
        long offset;
        bool fromThisPane, moving;
        long expected;
    };
    // The selection runs from 6 to 10. Offset 8 lies inside it and is refused even for a copy from
    // this pane, but is an ordinary place for text from elsewhere. The edges 6 and 10 are refused
    // for a move, which would put the word back where it was, while a copy at 6 is taken. Offsets
    // 2 and 13 lie clear of the selection and come back unchanged.
    const Case cases[] = { { 8, true, false, -1 }, { 8, false, false, 8 }, { 6, true, true, -1 },
        { 10, true, true, -1 }, { 6, true, false, 6 }, { 2, true, true, 2 }, { 13, true, true, 13 } };
    for (const Case& c : cases)
        EXPECT_EQ(pane->DropOffsetAtPoint(at(c.offset), c.fromThisPane, c.moving), c.expected) << c.offset;
    EXPECT_EQ(pane->DropOffsetAtPoint(Point32 { -5, -5 }, false, false), -1); // outside the view
}

TEST_F(TextDragTest, ADropBelowTheLastLineLandsAtTheEnd)
{
    CSteText* pane = ReadyPane("one line");
    Rect32 interior;
    pane->GetInteriorRect(interior);
    // The point is half way down a pane that holds a single line, and only 20 pixels from its left
    // edge. The result must still be 8, the length of the text, and not an offset in the line that
    // matches the horizontal position.
    const Point32 below { (interior.top + interior.bottom) / 2, interior.left + 20 };
    EXPECT_EQ(pane->DropOffsetAtPoint(below, false, false), 8);
}

TEST_F(TextDragTest, AMoveInsideOnePaneIsUndoneInOneStep)
{
    CSteText* pane = ReadyPane("one two three");
    pane->SetSelection(0, 3, false); // "one"
    // The press is inside "one" and the release just right of the last character. Moving the three
    // letters alone would give " two threeone"; the expected text shows that the space moves along
    // too, and one undo has to take back all of it.
    Drag(AtOffset(pane, 1), AtOffset(pane, 13, 3));
    EXPECT_EQ(AllTextOf(pane), "two three one");
    long s = 0, e = 0;
    pane->GetSelectionRange(s, e);
    // The moved word is selected at its new place, 10 to 13, without the space before it.
    EXPECT_EQ(std::string(AllTextOf(pane), size_t(s), size_t(e - s)), "one");
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(pane), "one two three");
    app->HandleCommand(cmdRedo);
    EXPECT_EQ(AllTextOf(pane), "two three one");
}

TEST_F(TextDragTest, OnlyATrashOfThisProgramDeletesTheDraggedText)
{
    CSteText* pane = ReadyPane("keep drop");
    pane->SetSelection(5, 9, false);
    pane->SetFace(bold);
    auto* trash = new TrashTarget(window, 340, 20, kTrashReads);
    RunSteps(2);
    // The trash is 40 pixels square at 340, 20, so 360, 40 is its centre.
    Drag(AtOffset(pane, 6), Global(window, 360, 40));
    const std::vector<FlavorType> expected = { FourCC("TEXT"), FourCC("JWTR"), FourCC("styl"), FourCC("FISH"),
        FourCC("WEpf"), FourCC("WEru"), FourCC("WEcf"), FourCC("WEst"), FourCC("RTF ") };
    // Comparing vectors checks the order of the flavours as well as their presence. 'SOUP' is not
    // among them because no object is selected, so the trash finds no data for it.
    EXPECT_EQ(trash->flavors, expected);
    const Bytes& rtf = trash->data[FourCC("RTF ")]; // the promise kept from the drag's own flavours
    EXPECT_EQ(std::string(rtf.begin(), rtf.end()).rfind("{\\rtf", 0), 0u);
    // The trash answers with a move onto the source, and the pane then deletes exactly its
    // selection, 5 to 9. The space at offset 4 stays.
    EXPECT_EQ(AllTextOf(pane), "keep ");
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(pane), "keep drop");

    // A drag that ended in another program, its trash included, is a copy.
    pane->SetSelection(5, 9, false);
    // This drag is made by hand and never tracked, so no target of this program has marked it as
    // trashed when DragFinished looks at it.
    ASSERT_EQ(NewDrag(&pane->theDrag), noErr);
    pane->DragFinished();
    DisposeDrag(pane->theDrag);
    // The pane must not keep a reference to a drag that has been disposed of.
    pane->theDrag = nullptr;
    EXPECT_EQ(AllTextOf(pane), "keep drop");
}

TEST_F(TextDragTest, APressOnASelectionShownInAWindowBehindDragsItAtOnce)
{
    CSteText* pane = ReadyPane("back text");
    pane->ShowSelectionWhenInactive(true);
    pane->SetSelection(5, 9, false);
    // The new window lies clear of the first one, so the press on the pane is not covered by the
    // window in front.
    CWindow* front = director->OpenWindow(vtest::R(500, 40, 700, 240));
    CDragDropHandler frontHandler;
    frontHandler.SetWindow(front);
    auto* trash = new TrashTarget(front, 20, 20, kTrashReads);
    front->Select();
    RunSteps(2);
    // The case depends on the pane's window being inactive at the moment of the press.
    ASSERT_FALSE(window->GetActiveFlag());
    Drag(AtOffset(pane, 6), Global(front, 40, 40));
    EXPECT_FALSE(trash->flavors.empty());
    EXPECT_EQ(AllTextOf(pane), "back ");
    // The handler is local and ends with this function, before TearDown closes the window, so it
    // is detached from it here.
    frontHandler.SetWindow(nullptr);
}

TEST_F(TextDragTest, AReadOnlyPaneTakesNoDropAndItsTextCannotBeTrashed)
{
    CSteText* pane = ReadyPane("fixed");
    pane->SetEditable(false, true, true);
    EXPECT_FALSE(pane->CanAcceptDrag(Point { 20, 20 }));
    pane->SetSelection(0, 5, false);
    auto* trash = new TrashTarget(window, 340, 20, kTrashReads);
    RunSteps(2);
    Drag(AtOffset(pane, 2), Global(window, 360, 40));
    EXPECT_TRUE(trash->flavors.empty()); // no 'JWTR': the trash does not take it
    EXPECT_EQ(AllTextOf(pane), "fixed");
    pane->SetEditable(true, true, true);
    EXPECT_TRUE(pane->CanAcceptDrag(Point { 20, 20 }));
}

TEST_F(TextDragTest, ADraggedObjectGoesAsItsStoredRecordWithItsDataPromised)
{
    // The folder is listed at once so that TearDown removes it even if an assertion below ends the
    // test early.
    folders.push_back(TempFolder());
    TestObjectDB store(folders.back());
    // A picture file starts with a 512-byte header before the picture itself. The last check
    // compares with `picture` alone, so that header must not travel with the drag.
    Bytes file(512, 0);
    const Bytes picture { 0, 10, 0, 0, 0, 0, 0, 20, 0, 30 };
    file.insert(file.end(), picture.begin(), picture.end());
    const int32_t id = store.AddBytes(file, ".pict");
    CSteText* pane = ReadyPane("abc");
    pane->SetObjectStore(&store);
    // The engine needs the handlers before the object goes in, since they give it its size and its
    // streamed form.
    InstallReferenceHandlers(pane->GetEngine());
    pane->SetSelection(2, 2, false);
    Handle record = HandleOf(ReferenceRecord(FourCC("PICT"), id, 0));
    ASSERT_EQ(SteInsertObject(kObjectReferenceKind, record, Point { 0, 0 }, pane->GetEngine()), noErr);
    // The object takes one character: put in at offset 2 it makes "abc" four long, so 0 to 4
    // covers the text and the object.
    pane->SetSelection(0, 4, false);
    auto* trash = new TrashTarget(window, 340, 20, kTrashReads);
    RunSteps(2);
    Drag(AtOffset(pane, 1), Global(window, 360, 40));
    // Presence is checked with count, because indexing the map would add an empty entry.
    ASSERT_EQ(trash->flags.count(kStoredObjectListFlavor), 1u);
    EXPECT_EQ(trash->flags[kStoredObjectListFlavor] & (flavorSenderOnly | flavorNotSaved),
        flavorSenderOnly | flavorNotSaved);
    // The reads below start at bytes 4 and 24, so a shorter block has to end the test here.
    ASSERT_GE(trash->data[FourCC("SOUP")].size(), 24u); // the object's own data under its kind
    EXPECT_EQ(
        qb::ByteReader(reinterpret_cast<const uint8_t*>(trash->data[FourCC("SOUP")].data()) + 4, 4).u32(),
        FourCC("PICT"));
    EXPECT_EQ(Bytes(trash->data[FourCC("SOUP")].begin() + 24, trash->data[FourCC("SOUP")].end()), picture);
    // The store is local and the pane outlives it until TearDown, so the pane has to let go of it.
    pane->SetObjectStore(nullptr);
}

} // namespace
} // namespace tptest
