// An embedded object in drag and drop: one selected object travels alone, as its record and
// size for this program with its data promised for others, and arrives in another pane as
// one object of that pane's store, in one undoable step; a picture file dropped by another
// program becomes an object too; the promise is kept before the store deletes the object.
#include "textpanes_fixture.h"

#include "framework/Application.h"
#include "platform/backend/headless.h"
#include "platform/base/byteio.h"
#include "platform/drag/headless_drag.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"
#include "textengine/textengine.h"
#include "textpanes/EmbeddedObject.h"
#include "textpanes/ObjectDrag.h"
#include "textpanes/ObjectHandlers.h"
#include "textpanes/ObjectReference.h"
#include "views/DragDropHandler.h"

#include <fstream>

namespace tptest {
namespace {

// A store that copies another store's object as a file of its own (the test store cannot add
// objects through a note file).
class CopyingObjectDB : public TestObjectDB {
public:
    using TestObjectDB::TestObjectDB;
    int32_t CopyObjectFrom(const CObjectDB& other, int32_t id) override
    {
        std::string path;
        return other.GetObjectFilePath(id, path) ? AddFile(path) : -1;
    }
};

// A pane whose drop scratch a test makes by hand.
class ScratchPane : public CSteText {
public:
    using CSteText::CreateDropScratch;
    using CSteText::CSteText;
};

class ObjectDragTest : public TextPanesTest {
protected:
    void SetUp() override
    {
        TextPanesTest::SetUp();
        handler = new CDragDropHandler;
        handler->SetWindow(window);
        folders.push_back(TempFolder());
        source = new TestObjectDB(folders.back() + "/source");
        target = new CopyingObjectDB(folders.back() + "/target");
        // A picture 100 wide and 60 high, kept by the source store as a picture file.
        Rect frame { 0, 0, 60, 100 };
        PicHandle pic = OpenPicture(&frame);
        PaintRect(&frame);
        ClosePicture();
        picture = BytesOf(reinterpret_cast<Handle>(pic));
        KillPicture(pic);
        Bytes file = picture;
        file.insert(file.begin(), 512, 0); // the picture file's header
        pictureID = source->AddBytes(file, ".pict");
    }
    void TearDown() override
    {
        delete handler;
        TextPanesTest::TearDown(); // the window with the panes
        delete source;
        delete target;
    }
    CSteText* Pane(const char* text, TestObjectDB* store, short h)
    {
        auto* pane = new CSteText(
            window, director, 180, 160, h, 10, sizFIXEDLEFT, sizFIXEDTOP, 0, false, true, false);
        pane->SetObjectStore(store);
        pane->SetWantsClicks(true);
        pane->SetTextBytes(text, long(strlen(text)), false);
        return pane;
    }
    // Puts the source store's picture at the offset, selected alone.
    CEmbeddedObject* InsertPicture(CSteText* pane, long at)
    {
        pane->SetSelection(at, at, false);
        Handle record = HandleOf(ReferenceRecord(FourCC("PICT"), pictureID, 0, 60, 100));
        if (SteInsertObject(kObjectReferenceKind, record, Point { 0, 0 }, pane->GetEngine()) != noErr) {
            DisposeHandle(record);
            return nullptr;
        }
        pane->SetSelection(at, at + 1, false);
        return ObjectAt(pane, at);
    }
    static CEmbeddedObject* ObjectAt(CSteText* pane, long at)
    {
        SteObject* object = nullptr;
        SteFindObjectAt(SInt32(at), &object, pane->GetEngine());
        return PaneObjectOf(object);
    }
    // The global point at the middle of the object: the part that leaves the click to the text.
    Point MiddleOf(CSteText* pane, CEmbeddedObject* object)
    {
        Rect32 f {};
        SteObjGetFrame(object->GetEngineObject(), &f);
        Point32 frame;
        pane->PortToFramePoint(Point { short((f.top + f.bottom) / 2), short((f.left + f.right) / 2) }, frame);
        Point w;
        pane->FrameToWindowPoint16(frame, w);
        return Global(window, w.h, w.v);
    }
    Point AtOffset(CSteText* pane, long offset)
    {
        Point32 frame;
        pane->PointAtOffset(offset, frame);
        frame.v -= 4;
        frame.h += 1;
        Point w;
        pane->FrameToWindowPoint16(frame, w);
        return Global(window, w.h, w.v);
    }
    // The pane as the window's target, then a press at `from`, moves to `to` and the release.
    void Drag(CSteText* pane, Point from, Point to)
    {
        window->Select();
        RunSteps(2);
        pane->BecomeTarget(true);
        qb::headless::MouseDown(from);
        qb::headless::MouseMove(Point { short(from.v), short(from.h + 6) }, 0, 2);
        qb::headless::MouseMove(Point { short(to.v + 2), short(to.h + 2) }, 0, 2);
        qb::headless::MouseMove(to, 0, 2);
        qb::headless::MouseUp(to, 0, 1, 2);
        RunTimedSteps(12);
    }

    CDragDropHandler* handler = nullptr;
    TestObjectDB* source = nullptr;
    TestObjectDB* target = nullptr;
    Bytes picture;
    int32_t pictureID = -1;
};

TEST_F(ObjectDragTest, OneSelectedObjectTravelsAloneWithItsDataPromised)
{
    CSteText* pane = Pane("ab", source, 10);
    CEmbeddedObject* object = InsertPicture(pane, 1);
    ASSERT_NE(object, nullptr);
    auto* trash = new TrashTarget(window, 340, 200);
    RunSteps(2);
    Drag(pane, MiddleOf(pane, object), Global(window, 360, 220));
    const std::vector<FlavorType> expected
        = { kObjectReferenceKind, kObjectSizeFlavor, FourCC("PICT"), FourCC("JWTR") };
    ASSERT_EQ(trash->flavors, expected);
    for (FlavorType own : { kObjectReferenceKind, kObjectSizeFlavor })
        EXPECT_EQ(trash->flags[own] & (flavorSenderOnly | flavorNotSaved), flavorSenderOnly | flavorNotSaved);
    EXPECT_EQ(trash->flags[FourCC("PICT")] & flavorSenderOnly, 0) << "other programs read the picture";
    ObjectReference ref;
    ASSERT_TRUE(ReadObjectReference(
        trash->data[kObjectReferenceKind].data(), long(trash->data[kObjectReferenceKind].size()), ref));
    EXPECT_EQ(ref.objectID, pictureID);
    EXPECT_EQ(ObjectStoreForID(ref.storeID), source) << "the record names its live store";
    EXPECT_EQ(trash->data[kObjectSizeFlavor], (Bytes { 0, 60, 0, 100 }));
    EXPECT_EQ(trash->data[FourCC("PICT")], picture);
    // Moved onto this program's trash, the object leaves the text, and Undo brings it back.
    EXPECT_EQ(AllTextOf(pane), "ab");
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(pane->GetTextLength(), 3);
}

TEST_F(ObjectDragTest, ADroppedObjectBecomesOneObjectOfTheTargetsStoreAtItsSize)
{
    CSteText* from = Pane("x", source, 10);
    CSteText* to = Pane("<>", target, 200);
    CEmbeddedObject* object = InsertPicture(from, 1);
    ASSERT_NE(object, nullptr);
    object->DoObjectCommand(cmdObjectHalfSize); // the size it shows travels with it
    from->SetSelection(1, 2, false);
    Drag(from, MiddleOf(from, object), AtOffset(to, 1));
    ASSERT_EQ(to->GetTextLength(), 3);
    CEmbeddedObject* arrived = ObjectAt(to, 1);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->GetStore(), target);
    EXPECT_NE(arrived->GetObjectID(), -1);
    EXPECT_EQ(arrived->GetKind(), FourCC("PICT"));
    EXPECT_EQ(arrived->GetFrameSize().v, 30);
    EXPECT_EQ(arrived->GetFrameSize().h, 50);
    EXPECT_EQ(AllTextOf(from).size(), 2u) << "a drag between panes copies";
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(to), "<>");
}

TEST_F(ObjectDragTest, APictureFileFromAnotherProgramBecomesAnObjectOfThePanesStore)
{
    const std::string path = folders.back() + "/dropped.pict";
    Bytes file = picture;
    file.insert(file.begin(), 512, 0);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    CSteText* pane = Pane("<>", target, 10);
    window->Select();
    RunSteps(2);
    const std::string uri = "file://" + path + "\r\n";
    EXPECT_EQ(qb::drag::headless::DragFromOutside(
                  { { "text/uri-list", Bytes(uri.begin(), uri.end()) } }, { AtOffset(pane, 1) }),
        noErr);
    ASSERT_EQ(pane->GetTextLength(), 3);
    CEmbeddedObject* arrived = ObjectAt(pane, 1);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->GetKind(), FourCC("PICT"));
    EXPECT_EQ(arrived->GetStore(), target);
    EXPECT_EQ(arrived->GetSize().h, 100);
}

TEST_F(ObjectDragTest, ThePromiseIsKeptBeforeTheStoreDeletesTheObject)
{
    CSteText* pane = Pane("a", source, 10);
    CEmbeddedObject* object = InsertPicture(pane, 1);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(NewDrag(&pane->theDrag), noErr);
    ASSERT_TRUE(AddObjectDragFlavors(pane));
    // Before anyone asks, the store purges the object: the data is put on the item first.
    pane->SetTextBytes("", 0, false);
    source->ResetRetainCounts();
    source->PurgeUnused();
    Size size = 0;
    ASSERT_EQ(GetFlavorDataSize(pane->theDrag, 1, FourCC("PICT"), &size), noErr);
    Bytes data(static_cast<size_t>(size));
    ASSERT_EQ(GetFlavorData(pane->theDrag, 1, FourCC("PICT"), data.data(), &size, 0), noErr);
    EXPECT_EQ(data, picture);
    DisposeDrag(pane->theDrag);
    pane->theDrag = nullptr;
}

TEST_F(ObjectDragTest, AnItemWithoutAnyObjectKindIsNoObjectAndOneThatFailsRaises)
{
    auto* pane = new ScratchPane(
        window, director, 200, 160, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, 0, false, true, false);
    pane->SetObjectStore(target);
    pane->CreateDropScratch();
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    const char text[] = "words";
    ASSERT_EQ(AddDragItemFlavor(drag, 1, FourCC("TEXT"), text, 5, 0), noErr);
    EXPECT_FALSE(ReceiveObjectDrop(pane, drag, 1));
    // A record naming no object is found but cannot be inserted: its error comes back.
    const Bytes broken = ReferenceRecord(FourCC("PICT"), 999, 0);
    Bytes damaged(broken.begin(), broken.begin() + 12);
    ASSERT_EQ(
        AddDragItemFlavor(drag, 2, kObjectReferenceKind, damaged.data(), Size(damaged.size()), 0), noErr);
    EXPECT_THROW(ReceiveObjectDrop(pane, drag, 2), CException);
    EXPECT_EQ(pane->GetDropScratch()->textLength, 0);
    DisposeDrag(drag);
}

} // namespace
} // namespace tptest
