// Objects embedded in the text pane: 'KVTO' records read and written back, hit parts, resizing
// by handles, the object menu's sizes and marks, alignment, and one undo step per change.
#include "textpanes_fixture.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/Garbage.h"
#include "platform/aliases/aliases.h"
#include "platform/backend/headless.h"
#include "platform/base/byteio.h"
#include "platform/events/events.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "textengine/textengine.h"
#include "textpanes/EmbeddedPicture.h"
#include "textpanes/ObjectHandlers.h"
#include "textpanes/ObjectReference.h"
#include "textpanes/PictureDrawer.h"
#include "textpanes/SteTextTask.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace tptest;

namespace {

// A 'KVTO' record field by field: version, flags, kind, length, content rectangle, alias
// offset, identifier, store, placement (written only for version 257), then the alias.
Bytes Record(int16_t version, int16_t flags, OSType kind, Rect content, int32_t id, uint32_t store,
    int16_t placement, const Bytes& alias = {}, int32_t length = -1)
{
    Bytes b;
    qb::ByteWriter w(b);
    w.s16(version);
    w.s16(flags);
    w.u32(kind);
    // The fixed part takes 2 + 2 + 4 + 4 + 8 + 4 + 4 + 4 + 2 = 34 bytes, so an alias starts at
    // offset 34 and a 6-byte alias gives a length of 40. A length passed in replaces the true one,
    // which is how the damaged records are made.
    w.s32(length >= 0 ? length : int32_t(34 + alias.size()));
    w.s16(content.top);
    w.s16(content.left);
    w.s16(content.bottom);
    w.s16(content.right);
    // An offset of 0 means that the record has no alias.
    w.s32(alias.empty() ? 0 : 34);
    w.s32(id);
    w.u32(store);
    w.s16(version > 256 ? placement : int16_t(0x7777)); // an older record's byte here is not read
    w.bytes(alias.data(), alias.size());
    return b;
}

class EmbeddedObjects : public TextPanesTest {
protected:
    void SetUp() override
    {
        TextPanesTest::SetUp();
        folders.push_back(TempFolder());
        store = new TestObjectDB(folders.back() + "/objects");
        pane = MakePane();
        pane->SetObjectStore(store);
        pane->SetWantsClicks(true);
        // A picture 100 wide and 60 high, kept by the store as a picture file.
        Rect frame { 0, 0, 60, 100 };
        // Everything drawn up to ClosePicture is recorded in the picture. The green component
        // 0x9999 is 0x99 in an 8-bit channel, the colour a later test looks for on the screen.
        PicHandle pic = OpenPicture(&frame);
        RGBColor green { 0, 0x9999, 0 };
        RGBForeColor(&green);
        PaintRect(&frame);
        ForeColor(blackColor);
        ClosePicture();
        // A picture file starts with a 512-byte header, here all zero, and the picture's own data
        // follows it.
        Bytes file(512, 0);
        Bytes picture = BytesOf(reinterpret_cast<Handle>(pic));
        KillPicture(pic);
        file.insert(file.end(), picture.begin(), picture.end());
        pictureID = store->AddBytes(file, ".pict");
        // This path holds only while the picture is the first thing added to the store, whose
        // entries are numbered from 0.
        picturePath = folders.back() + "/objects/object0.pict";
        // The text is one character, so offset 1, the default place for an inserted object, is the
        // end of the text.
        pane->SetTextBytes("A", 1, false);
    }
    void TearDown() override
    {
        // The pane was given the store's address, so it goes first and the store after it.
        delete pane;
        delete store;
        TextPanesTest::TearDown();
    }
    SteInstance* Engine() { return pane->GetEngine(); }
    // Inserts the record at the caret; the object made, or null.
    CEmbeddedObject* Insert(const Bytes& record, long at = 1)
    {
        // An empty selection, so that the object is inserted and replaces nothing.
        pane->SetSelection(at, at, false);
        Handle h = HandleOf(record);
        // On success the handle passes to the engine; on an error it is still the caller's and is
        // disposed of here.
        if (SteInsertObject(kObjectReferenceKind, h, Point { 0, 0 }, Engine()) != noErr) {
            DisposeHandle(h);
            return nullptr;
        }
        SteObject* object = nullptr;
        // The object takes one character in the text, at the offset where it was inserted, and is
        // found again by that offset.
        SteFindObjectAt(SInt32(at), &object, Engine());
        return PaneObjectOf(object);
    }
    CEmbeddedObject* InsertPicture(long at = 1)
    {
        return Insert(Record(257, 0x10, FourCC("PICT"), Rect { 0, 0, 60, 100 }, pictureID, 0, 0), at);
    }
    Bytes Written(CEmbeddedObject* object, bool forStorage)
    {
        // Starts empty; WriteReference sizes the handle to the record it writes.
        Handle h = NewHandle(0);
        object->WriteReference(h, forStorage);
        Bytes b = BytesOf(h);
        DisposeHandle(h);
        return b;
    }
    // Menu 37 with its three sizes.
    void InstallObjectMenu()
    {
        const unsigned char title[] = { 6, 'O', 'b', 'j', 'e', 'c', 't' };
        MenuRef menu = NewMenu(kObjectMenuID, title);
        // Items are counted from 1 in this order, so a test that chooses item 3 asks for Double
        // Size and one that chooses item 1 for Natural Size.
        for (const char* item : { "Natural Size#1500", "Half Size#1501", "Double Size#1502" }) {
            Str255 text;
            text[0] = uint8_t(strlen(item));
            memcpy(text + 1, item, text[0]);
            AppendMenu(menu, text);
        }
        InsertMenu(menu, hierMenu);
        gMenuBar->AddMenu(kObjectMenuID, false, hierMenu, true);
        gMenuBar->SetDimmingMode(kObjectMenuID, kDimNone);
    }
    // A double click on the object choosing item `item` of its menu; the object is selected.
    void ChooseFromObjectMenu(CEmbeddedObject* object, short item)
    {
        Rect32 frame {};
        ASSERT_EQ(SteObjGetFrame(object->GetEngineObject(), &frame), noErr);
        const Point port { short(frame.bottom - 2), short((frame.left + frame.right) / 2) };
        const Point local = WindowOf(port);
        // Each press is followed by its release, waiting in the queue. A routed click reaches
        // the pane in its local coordinates.
        auto click = [&](int32_t count, uint32_t when) {
            qb::headless::MouseUp(Global(window, local.h, local.v));
            MouseInfo info;
            info.where = port;
            info.clickCount = count;
            info.when = when;
            pane->HandleClickEvent(&info);
            RunSteps();
        };
        const SInt32 at = object->GetEngineObject()->offset;
        // The selection is moved off the object for the first click and put on it for the second,
        // so the double click always meets a selected object, whatever the test had selected.
        pane->SetSelection(0, 0, false);
        // The time moves on by 1000 for each choice, so this click is never paired with the one
        // before. The second click follows 1 later and counts as its double.
        click(1, clickTime += 1000); // the engine notes the first click
        pane->SetSelection(at, at + 1, false);
        // The choice has the form a menu selection returns, menu ID in the high 16 bits and item
        // in the low. It is set before the second click because the menu opens and closes inside
        // that click.
        qb::menus::ScriptNextChoice((long(kObjectMenuID) << 16) | item);
        click(2, clickTime + 1);
    }
    // A point of the pane's port in window coordinates.
    Point WindowOf(Point port)
    {
        Point32 f;
        // The pane's frame coordinates are 32 bits wide, so a port point passes through a Point32
        // before it becomes a 16-bit window point.
        pane->PortToFramePoint(port, f);
        Point w;
        pane->FrameToWindowPoint16(f, w);
        return w;
    }
    // A press at a point of the pane's port, moves to `through` and `to`, and the release
    // there, through the window's own event handling; `midway` runs after the moves.
    void DragInPane(Point from, Point through, Point to, UInt16 modifiers, std::function<void()> midway = {})
    {
        // The window is brought forward and the pane made the target first, so that the press is a
        // click in the text and not one that merely activates the window.
        window->Select();
        RunSteps(2);
        pane->BecomeTarget(true);
        qb::headless::AdvanceTicks(120); // never a double click with the press before
        auto global = [&](Point port) {
            const Point w = WindowOf(port);
            return Global(window, w.h, w.v);
        };
        qb::headless::MouseDown(global(from), modifiers);
        // The first move tells a drag from a press held for the menu.
        qb::headless::MouseMove(global(Point { from.v, short(from.h + 3) }), modifiers, 2);
        qb::headless::MouseMove(global(through), modifiers, 2);
        if (midway)
            qb::headless::Call(midway, 2);
        qb::headless::MouseMove(global(to), modifiers, 2);
        qb::headless::MouseUp(global(to), modifiers, 1, 2);
        RunTimedSteps(12);
    }
    // The text with each object shown as its frame and content rectangle.
    CEmbeddedObject* PaneObjectAt(SInt32 at)
    {
        SteObject* o = nullptr;
        // Null where the character at this offset is ordinary text.
        return SteFindObjectAt(at, &o, Engine()) == noErr ? PaneObjectOf(o) : nullptr;
    }
    std::string State()
    {
        // The untouched picture after the A reads "A[100x60 0,0,100,60]": frame width by height,
        // then the content's left, top, right and bottom. A Rect lists top before left, so the
        // order here differs from the initialisers in the tests.
        std::string out;
        const std::string text = AllTextOf(pane);
        for (size_t i = 0; i < text.size(); ++i) {
            SteObject* o = nullptr;
            // Each offset is asked for an object before its character is used, because an object's
            // placeholder is part of the text and would otherwise be copied as a letter.
            CEmbeddedObject* made
                = SteFindObjectAt(SInt32(i), &o, Engine()) == noErr ? PaneObjectOf(o) : nullptr;
            if (!made) {
                out += text[i];
                continue;
            }
            const Point f = made->GetFrameSize();
            const Rect& c = made->GetContentRect();
            out += "[" + std::to_string(f.h) + "x" + std::to_string(f.v) + " " + std::to_string(c.left) + ","
                + std::to_string(c.top) + "," + std::to_string(c.right) + "," + std::to_string(c.bottom)
                + "]";
        }
        return out;
    }
    static std::pair<short, short> FrameOf(CEmbeddedObject* o)
    {
        // Width comes first in the pair, although a Point holds v before h.
        const Point p = o->GetFrameSize();
        return { p.h, p.v };
    }

    TestObjectDB* store = nullptr;
    CSteText* pane = nullptr;
    int32_t pictureID = -1;
    std::string picturePath;
    uint32_t clickTime = 0;
};

TEST_F(EmbeddedObjects, RecordsAreReadByVersionAndWrittenBack)
{
    // The identifier of the store in use. It is written only into records not meant for storage; a
    // stored record carries 0 in its place.
    const uint32_t live = ObjectStoreID(store);
    struct Case {
        const char* what;
        Bytes record;
        int16_t placement;
    } cases[] = {
        { "version 256: no placement",
            Record(256, 0x10, FourCC("PICT"), Rect { 0, 0, 60, 100 }, pictureID, 0, 0), 0 },
        { "version 257", Record(257, 0x10, FourCC("PICT"), Rect { 0, 0, 60, 100 }, pictureID, live, 11), 11 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CEmbeddedObject* object = Insert(c.record);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetKind(), FourCC("PICT"));
        EXPECT_EQ(object->GetObjectID(), pictureID);
        EXPECT_EQ(object->GetPlacement(), c.placement);
        EXPECT_EQ(FrameOf(object), std::make_pair(short(100), short(60)));
        // Whichever version was read, 257 is written. For the version 256 record the placement
        // becomes 0 and not the 0x7777 that stands in its last two bytes.
        EXPECT_EQ(Written(object, true),
            Record(257, 0x10, FourCC("PICT"), Rect { 0, 0, 60, 100 }, pictureID, 0, c.placement));
        EXPECT_EQ(Written(object, false),
            Record(257, 0x10, FourCC("PICT"), Rect { 0, 0, 60, 100 }, pictureID, live, c.placement));
        // Setting the text again removes the object, so the next record is also inserted at offset
        // 1 behind a lone A.
        pane->SetTextBytes("A", 1, false);
    }
}

TEST_F(EmbeddedObjects, AnAliasedPictureIsDrawnFromItsFileAndKeepsItsAlias)
{
    AliasHandle alias = nullptr;
    ASSERT_EQ(qb::aliases::NewAliasForPath(picturePath, "", &alias), noErr);
    const Bytes aliasBytes = BytesOf(reinterpret_cast<Handle>(alias));
    DisposeHandle(reinterpret_cast<Handle>(alias));
    // The record names object 1234 as well as an alias. The alias decides: the object reports the
    // identifier -1 and writes -1 back, with the alias bytes unchanged.
    const Bytes record = Record(257, 0x10, FourCC("PICT"), Rect { 0, 0, 60, 100 }, 1234, 0, 0, aliasBytes);
    CEmbeddedObject* object = Insert(record);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetObjectID(), -1);
    EXPECT_EQ(object->GetSize().h, 100); // the drawer read the aliased file
    EXPECT_EQ(Written(object, true),
        Record(257, 0x10, FourCC("PICT"), Rect { 0, 0, 60, 100 }, -1, 0, 0, aliasBytes));
}

TEST_F(EmbeddedObjects, APictureThatCannotBeDrawnLeavesTheClipAndTheBackground)
{
    // Long enough for the 512-byte header, but what follows is plain text, so the drawer finds a
    // file and fails on its contents.
    Bytes damaged(512, 0);
    const std::string noPicture = "picture of the page";
    damaged.insert(damaged.end(), noPicture.begin(), noPicture.end());
    const int32_t id = store->AddBytes(damaged, ".pict");
    CEmbeddedObject* object = Insert(Record(257, 0x10, FourCC("PICT"), Rect { 0, 0, 60, 100 }, id, 0, 0));
    ASSERT_NE(object, nullptr);
    pane->SetSelection(1, 2, false); // selected: drawn on a lighter background
    pane->SetPreparedView();
    const Rect wide { 0, 0, 400, 400 };
    // A clip and a background that Draw must restore even when it leaves by an exception. The
    // picture's rectangle, 100 by 60 at 10,10, lies well inside the 400 by 400 clip, so a clip
    // left narrowed to it would show in the bounds.
    ClipRect(&wide);
    const RGBColor grey { 0x8000, 0x8000, 0x8000 };
    RGBBackColor(&grey);
    EXPECT_THROW(object->Draw(Rect { 10, 10, 70, 110 }), CException);
    RgnHandle after = NewRgn();
    GetClip(after);
    Rect bounds;
    GetRegionBounds(after, &bounds);
    EXPECT_TRUE(EqualRect(&bounds, &wide));
    DisposeRgn(after);
    RGBColor background;
    GetBackColor(&background);
    EXPECT_EQ(background.red, grey.red);
}

TEST_F(EmbeddedObjects, AForeignKindIsWrittenBackUnchangedButForRectangleAndStore)
{
    Bytes record = Record(257, 0x10, FourCC("ABCD"), Rect { 0, 0, 20, 30 }, 77, 0, 3);
    record.insert(record.end(), { 'x', 't', 'r', 'a' }); // bytes of the other program
    // The length is a 32-bit field at offset 8 with its high byte first, so byte 11 is its lowest
    // byte. The new value, 34 + 4 = 38, fits in that one byte.
    record[11] = uint8_t(record.size()); // its length covers them
    CEmbeddedObject* object = Insert(record);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetKind(), kForeignObjectKind);
    EXPECT_EQ(Written(object, true), record);
    object->SetContentRect(Rect { 1, 2, 21, 32 });
    Bytes expected = record;
    // Only known fields are patched: top, left, bottom and right at offsets 12 to 18, and the
    // store at 28. The kind, the identifier, the placement and the four extra bytes must come back
    // as they were read.
    qb::ByteWriter w(expected);
    w.patch16(12, 1);
    w.patch16(14, 2);
    w.patch16(16, 21);
    w.patch16(18, 32);
    w.patch32(28, ObjectStoreID(store));
    EXPECT_EQ(Written(object, false), expected);
}

TEST_F(EmbeddedObjects, DamagedRecordsMakeNoObject)
{
    const Rect r { 0, 0, 20, 30 };
    // Bytes 4 and 5 of an alias hold its size. Here they say 0x4000, or 16384, while the alias has
    // only 6 bytes, although the record's own length is right.
    Bytes shortAlias = Record(257, 0x10, FourCC("PICT"), r, pictureID, 0, 0, Bytes { 0, 0, 0, 0, 0x40, 0 });
    struct Case {
        const char* what;
        Bytes record;
    } cases[] = {
        { "no object flag", Record(257, 0, FourCC("PICT"), r, pictureID, 0, 0) },
        { "length below 34", Record(257, 0x10, FourCC("PICT"), r, pictureID, 0, 0, {}, 30) },
        { "length past the data", Record(257, 0x10, FourCC("PICT"), r, pictureID, 0, 0, {}, 60) },
        { "alias longer than the record", shortAlias },
        { "too short for a record", Bytes(20, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Insert(c.record), nullptr);
        // The engine must take back the placeholder character when the object cannot be made, or
        // the text would be 2 long.
        EXPECT_EQ(pane->GetTextLength(), 1); // no placeholder left
    }
}

TEST_F(EmbeddedObjects, HitPartsFollowTheFrameAndTheContent)
{
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    // The content is 80 wide and 40 high, which leaves a margin of 10 on each side, so the frame's
    // handles and the content's handles can be told apart.
    object->SetContentRect(Rect { 10, 10, 50, 90 }); // in a frame 100 wide, 60 high
    // Parts 2 to 10 are the frame's places row by row from the top left, where 6 would be the
    // middle; 11 to 19 number the content's in the same way. Part 1 is the content moved with
    // option, and 0 is no part. Command passes over the frame's handles, so the point 2,2 gives 2
    // without it and 11 with it.
    struct Case {
        short v, h;
        int32_t modifiers;
        short part;
    } cases[] = {
        { 30, 50, optionKey, 1 },
        { 2, 2, 0, 2 },
        { 2, 50, 0, 3 },
        { 2, 97, 0, 4 },
        { 30, 2, 0, 5 },
        { 30, 97, 0, 7 },
        { 57, 2, 0, 8 },
        { 57, 50, 0, 9 },
        { 57, 97, 0, 10 },
        { 30, 50, 0, 0 },
        { 2, 2, cmdKey, 11 },
        { 10, 50, 0, 12 },
        { 30, 20, 0, 14 },
        { 30, 85, 0, 16 },
        { 45, 85, 0, 19 },
        { 30, 50, cmdKey, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(object->HitPart(Point { c.v, c.h }, c.modifiers), c.part) << c.v << "," << c.h;
}

TEST_F(EmbeddedObjects, HandlesResizeAndShiftKeepsProportions)
{
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    const Rect whole { 0, 0, 60, 100 };
    // 80 wide and 50 high in a frame of 100 by 60, so the content can move at most 20 to the right
    // and 10 down.
    const Rect inner { 0, 0, 50, 80 };
    // With shift, the side being dragged sets the scale: the right handle moved by 50 makes the
    // width 150, and the height becomes 60 * 150 / 100 = 90. The top-left handle grows the frame
    // when it moves up and left, so -10,-10 gives 110 by 70. Moving the inner content by 50,50
    // stops at the frame's edge, at left 20 and top 10.
    struct Case {
        short part;
        Rect start;
        short dv, dh;
        bool shift;
        short frameW, frameH;
        Rect content;
    } cases[] = {
        { 7, whole, 0, 50, false, 150, 60, { 0, 0, 60, 150 } },
        { 7, whole, 0, 50, true, 150, 90, { 0, 0, 90, 150 } },
        { 9, whole, 30, 0, true, 150, 90, { 0, 0, 90, 150 } },
        { 10, whole, 60, 100, true, 200, 120, { 0, 0, 120, 200 } },
        { 2, whole, -10, -10, false, 110, 70, { 0, 0, 70, 110 } },
        { 16, whole, 0, -20, false, 100, 60, { 0, 0, 60, 80 } },
        { 11, whole, 10, 10, false, 100, 60, { 10, 10, 60, 100 } },
        { 1, inner, 10, 10, false, 100, 60, { 10, 10, 60, 90 } },
        { 1, inner, 50, 50, false, 100, 60, { 10, 20, 60, 100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        // Each case begins again from the same frame. ResizeTo takes the rectangle and frame at
        // the press together with the whole distance moved since, not the step from the last
        // position.
        object->SetFrameSize(Point { 60, 100 });
        object->SetContentRect(c.start);
        object->ResizeTo(c.part, c.start, Point { 60, 100 }, Point { c.dv, c.dh }, c.shift);
        EXPECT_EQ(FrameOf(object), std::make_pair(c.frameW, c.frameH));
        const Rect& got = object->GetContentRect();
        EXPECT_EQ(std::vector<short>({ got.top, got.left, got.bottom, got.right }),
            std::vector<short>({ c.content.top, c.content.left, c.content.bottom, c.content.right }));
    }
}

TEST_F(EmbeddedObjects, DoubleSizeDoublesAndIsMarkedAndSizesStayWithin16Bits)
{
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsCommandMarked(cmdObjectNaturalSize));
    object->DoObjectCommand(cmdObjectDoubleSize);
    EXPECT_EQ(FrameOf(object), std::make_pair(short(200), short(120)));
    EXPECT_EQ(object->GetContentRect().right, 200);
    EXPECT_EQ(object->GetContentRect().bottom, 120);
    EXPECT_TRUE(object->IsCommandMarked(cmdObjectDoubleSize));
    EXPECT_FALSE(object->IsCommandMarked(cmdObjectNaturalSize));
    // The scale is taken from the natural size, not the current one: half of 100 by 60 is 50 by
    // 30, whereas half of the doubled frame would be 100 by 60 again.
    object->DoObjectCommand(cmdObjectHalfSize);
    EXPECT_EQ(FrameOf(object), std::make_pair(short(50), short(30)));
    EXPECT_TRUE(object->IsCommandMarked(cmdObjectHalfSize));

    // 30000 wide and 20000 high: doubled, both sides pass 32767, the largest value of a short, and
    // have to be held there instead of wrapping to negative sizes.
    CEmbeddedObject* large
        = Insert(Record(257, 0x10, FourCC("ABCD"), Rect { 0, 0, 20000, 30000 }, 5, 0, 0), 0);
    ASSERT_NE(large, nullptr);
    large->DoObjectCommand(cmdObjectDoubleSize);
    EXPECT_EQ(FrameOf(large), std::make_pair(short(32767), short(32767)));
    // The mark must allow for the limit too, since the frame is no longer exactly twice the
    // natural size.
    EXPECT_TRUE(large->IsCommandMarked(cmdObjectDoubleSize));
}

TEST_F(EmbeddedObjects, AlignmentShiftsTheObjectAgainstItsNeighbour)
{
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    // The ascent of the A's style; the A is the preceding character that the object is aligned
    // with.
    const SInt32 ascent = SteStyleEntryAt(0, Engine()).m.ascent;
    auto shift = [&] {
        Fixed f = 0;
        // The shift is a Fixed, so its whole pixels are in the upper 16 bits.
        SteGetAttribute(1, FourCC("xshf"), &f, sizeof f, Engine());
        return SInt32(f >> 16);
    };
    // With an ascent of 11, say, the 60-high object is shifted by 11 - 60 = -49 for the top and by
    // (-49 - 1) / 2 = -25 for the centre. The extra -1 makes the truncating division round an odd
    // negative difference down.
    struct Case {
        long command;
        SInt32 expected;
    } cases[] = {
        { cmdObjectAlignTop, ascent - 60 },
        { cmdObjectAlignCentre, (ascent - 60 - 1) / 2 },
        { cmdObjectAlignBaseline, 0 },
    };
    for (const Case& c : cases) {
        object->DoObjectCommand(c.command);
        EXPECT_EQ(shift(), c.expected) << c.command;
        EXPECT_TRUE(object->IsCommandMarked(c.command));
        EXPECT_TRUE(object->IsCommandMarked(cmdObjectAlignPrevious));
    }
    // Against the following character, as the last character: nothing to align with.
    object->DoObjectCommand(cmdObjectAlignTop);
    // Only the neighbour changes here. No character follows the object, so the shift from the top
    // alignment must stay as it is.
    object->DoObjectCommand(cmdObjectAlignNext);
    EXPECT_TRUE(object->IsCommandMarked(cmdObjectAlignNext));
    EXPECT_EQ(shift(), ascent - 60);
    object->DoObjectCommand(cmdObjectAlignNone);
    EXPECT_TRUE(object->IsCommandMarked(cmdObjectAlignNone));
    // The kind of alignment and the neighbour are two separate choices: removing the first leaves
    // the second marked.
    EXPECT_TRUE(object->IsCommandMarked(cmdObjectAlignNext));
}

TEST_F(EmbeddedObjects, ADoubleClickOpensTheMenuAndTheChangeIsOneUndoStep)
{
    InstallObjectMenu();
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    // The click is aimed by the object's frame, so the lines have to be laid out before it.
    SteRecalc(Engine());
    const SInt32 actionsBefore = SteGetModCount(Engine());
    ChooseFromObjectMenu(object, 3);
    EXPECT_EQ(FrameOf(object), std::make_pair(short(200), short(120)));
    EXPECT_NE(SteGetModCount(Engine()), actionsBefore);
    EXPECT_TRUE(director->IsDirty());

    // One step: the task the object posted, undoing the engine's one group.
    auto* task = dynamic_cast<CEmbeddedObjectTask*>(app->GetLastTask());
    ASSERT_NE(task, nullptr);
    Boolean redo = false;
    EXPECT_EQ(SteGetUndoInfo(&redo, Engine()), 12);
    // Called on the task itself: the first call undoes and the second redoes. Frame and content
    // are both checked because the size command changed both, and one step has to bring both back.
    task->ToggleUndone();
    EXPECT_EQ(FrameOf(object), std::make_pair(short(100), short(60)));
    EXPECT_EQ(object->GetContentRect().right, 100);
    task->ToggleUndone();
    EXPECT_EQ(FrameOf(object), std::make_pair(short(200), short(120)));
    EXPECT_EQ(object->GetContentRect().right, 200);
}

TEST_F(EmbeddedObjects, TheStoredPictureIsTheStoresPictureFileAfterItsHeader)
{
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    std::ifstream in(picturePath, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Ensures that the range starting 512 bytes into the file, used below, is a valid one.
    ASSERT_GT(file.size(), 512u);
    PicHandle stored = object->GetStoredPicture();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(BytesOf(reinterpret_cast<Handle>(stored)), Bytes(file.begin() + 512, file.end()));
    // The returned picture belongs to the caller.
    DisposeHandle(reinterpret_cast<Handle>(stored));
    // None for an aliased object, nor once the store's file is gone.
    AliasHandle alias = nullptr;
    ASSERT_EQ(qb::aliases::NewAliasForPath(picturePath, "", &alias), noErr);
    const Bytes aliasBytes = BytesOf(reinterpret_cast<Handle>(alias));
    DisposeHandle(reinterpret_cast<Handle>(alias));
    // This record names the stored picture's identifier as well as the alias, and the alias still
    // rules the stored picture out.
    CEmbeddedObject* aliased
        = Insert(Record(257, 0x10, FourCC("PICT"), Rect { 0, 0, 60, 100 }, pictureID, 0, 0, aliasBytes));
    ASSERT_NE(aliased, nullptr);
    EXPECT_EQ(aliased->GetStoredPicture(), nullptr);
    // The first object gave its picture a moment ago. Null now shows that the file is read at each
    // request and not remembered.
    std::filesystem::remove(picturePath);
    EXPECT_EQ(object->GetStoredPicture(), nullptr);
}

TEST_F(EmbeddedObjects, TheCursorOverTheSelectedObjectShowsThePartUnderIt)
{
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    pane->SetSelection(1, 2, false);
    Rect32 frame {};
    ASSERT_EQ(SteObjGetFrame(object->GetEngineObject(), &frame), noErr);
    auto shown = [] { return qb::cursors::Current().image; };
    // The part's colour cursor; the black and white one for the text's own.
    auto imageOf = [&](short id) {
        // Sets the cursor in order to read its image back, and leaves it set. Callers must
        // therefore put another cursor in place before testing what the pane shows.
        if (id == 0)
            InitCursor();
        else if (CCrsrHandle colour = id == iBeamCursor ? nullptr : GetCCursor(id)) {
            SetCCursor(colour);
            DisposeCCursor(colour);
        } else if (CursHandle c = GetCursor(id))
            SetCursor(*c);
        return shown();
    };
    auto same = [](const qb::icons::CursorImage& a, const qb::icons::CursorImage& b) {
        // Two cursors may share a picture and still click at different points, so the hot spot is
        // compared as well.
        return a.pixels.argb == b.pixels.argb && a.hotSpot.h == b.hotSpot.h && a.hotSpot.v == b.hotSpot.v;
    };
    // A point of the pane's port in window coordinates, as cursor tracking passes it.
    auto windowPoint = [&](short v, short h) {
        Point32 f;
        pane->PortToFramePoint(Point { v, h }, f);
        Point w;
        pane->FrameToWindowPoint16(f, w);
        return w;
    };
    // The distances are from the top left of the object's frame, which is 100 wide and 60 high.
    struct Case {
        short dv, dh;
        int32_t modifiers;
        short cursor; // 0: the arrow
    };
    const Case cases[] = {
        { 2, 2, 0, 502 }, // the frame's top-left handle
        { 2, 97, 0, 503 }, { 30, 98, 0, 500 }, // right
        { 58, 50, 0, 501 }, // bottom
        { 57, 2, 0, 505 }, { 57, 97, 0, 504 },
        { 30, 12, cmdKey, 600 }, // command: the content's left handle instead
        { 30, 50, optionKey, 403 }, // option: the content moves
        { 30, 50, 0, 0 }, // the middle is the text's click
    };
    const qb::icons::CursorImage arrow = imageOf(0);
    for (const Case& c : cases) {
        ASSERT_NE(GetCursor(c.cursor ? c.cursor : 1), nullptr) << c.cursor;
        if (c.cursor) {
            CCrsrHandle colour = GetCCursor(c.cursor);
            ASSERT_NE(colour, nullptr) << c.cursor;
            DisposeCCursor(colour);
            SetCursor(*GetCursor(c.cursor));
            const qb::icons::CursorImage plain = shown();
            // If the colour and the plain form looked alike, the comparison below could not tell
            // which of them the pane had set.
            EXPECT_FALSE(same(plain, imageOf(c.cursor)))
                << c.cursor << ": the colour form is not the plain one";
        }
        const qb::icons::CursorImage expected = imageOf(c.cursor);
        EXPECT_TRUE(c.cursor == 0 || !same(expected, arrow)) << c.cursor;
        // The expected cursor is still showing from imageOf. The text cursor replaces it, so that
        // the check fails if the pane sets nothing.
        SetCursor(*GetCursor(iBeamCursor));
        // The pane is not passed the modifier keys; they reach it through the last event, which is
        // why they are cleared again after the loop.
        gLastEvent.modifiers = uint16_t(c.modifiers);
        RgnHandle region = NewRgn();
        // The region starts far larger than the window, and the pane narrows it to the area in
        // which its answer holds. Over the object that is one pixel, since the next may belong to
        // another handle.
        SetRectRgn(region, -2000, -2000, 2000, 2000);
        pane->SetDefaultCursor(windowPoint(short(frame.top + c.dv), short(frame.left + c.dh)), region);
        EXPECT_TRUE(same(shown(), expected)) << c.dv << "," << c.dh << " wants " << c.cursor;
        Rect spot;
        GetRegionBounds(region, &spot);
        EXPECT_EQ(spot.right - spot.left, 1) << "the cursor is asked again at the next pixel";
        DisposeRgn(region);
    }
    gLastEvent.modifiers = 0;
    // Beside the object the text's cursor shows, and the object's frame leaves the region.
    RgnHandle region = NewRgn();
    SetRectRgn(region, -2000, -2000, 2000, 2000);
    pane->SetDefaultCursor(windowPoint(short(frame.top + 30), short(frame.right + 20)), region);
    EXPECT_TRUE(same(shown(), imageOf(iBeamCursor)));
    const Point inside
        = PortPointToGlobal(pane->GetMacPort(), Point { short(frame.top + 30), short(frame.left + 50) });
    EXPECT_FALSE(PtInRgn(inside, region));
    DisposeRgn(region);
}

TEST_F(EmbeddedObjects, TwoObjectsOfOnePictureShareADrawer)
{
    auto* first = dynamic_cast<CEmbeddedPicture*>(InsertPicture(1));
    // Inserted in front of the A, so the text is now the second object, the A and the first
    // object. Clearing offsets 0 to 1 then removes the second, and the first can still be used.
    auto* second = dynamic_cast<CEmbeddedPicture*>(InsertPicture(0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetDrawer(), second->GetDrawer());
    EXPECT_EQ(first->GetDrawer()->GetUserCount(), 2);
    pane->SetSelection(0, 1, false);
    SteClear(Engine());
    // Removing one object gives back its share of the drawer; the drawer must stay as long as the
    // other uses it.
    EXPECT_EQ(first->GetDrawer()->GetUserCount(), 1);
    Handle data = first->GetDataHandle();
    ASSERT_NE(data, nullptr);
    Rect bounds;
    QDGetPictureBounds(reinterpret_cast<PicHandle>(data), &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 100);
    DisposeHandle(data);
}

} // namespace

namespace {

TEST_F(EmbeddedObjects, APictureEndingTheTextMakesItsLineTallAndIsDrawn)
{
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    SteRecalc(Engine());
    // The picture stands on the baseline, so its height of 60 is the ascent of the line.
    EXPECT_EQ(SteGetLineAscent(0, Engine()), 60);
    Rect32 frame {};
    ASSERT_EQ(SteObjGetFrame(object->GetEngineObject(), &frame), noErr);
    pane->InvalidateFrame();
    RunSteps();
    EXPECT_EQ(PixelAt(window, short((frame.left + frame.right) / 2), short((frame.top + frame.bottom) / 2)),
        0x009900u);
}

} // namespace

namespace {

TEST_F(EmbeddedObjects, FileURLsOfThisComputerOnlyMakeObjects)
{
    // The path is absolute, so the URL has three slashes and an empty host, which means this
    // computer. In the third case the same path stands behind a host name and is refused.
    const std::string local = "file://" + picturePath;
    struct Case {
        std::string url;
        bool made;
    } cases[] = {
        { local, true },
        { "http://example.com/picture.pict", false },
        { "file://elsewhere.example.com" + picturePath, false },
        { "file:///no/such/picture.pict", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        pane->SetTextBytes("A", 1, false);
        pane->SetSelection(1, 1, false);
        Handle data = HandleOf(Bytes(c.url.begin(), c.url.end()));
        const OSErr err = SteInsertObject(FourCC("furl"), data, Point { 0, 0 }, Engine());
        if (err != noErr)
            DisposeHandle(data);
        EXPECT_EQ(err == noErr, c.made);
        // The A and the object's placeholder make 2; a refused URL must leave only the A.
        EXPECT_EQ(pane->GetTextLength(), c.made ? 2 : 1);
    }
}

} // namespace

namespace {

TEST_F(EmbeddedObjects, ObjectChangesAreUndoneAndRedoneAsThePanesOwnSteps)
{
    InstallObjectMenu();
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    SteRecalc(Engine());
    // Undo and redo go through the application's commands, as from the menu, so the chain of tasks
    // is tested along with the engine's own stacks.
    auto undo = [&] { app->HandleCommand(cmdUndo); };
    auto redo = [&] { app->HandleCommand(cmdRedo); };
    // Typing taken back: the next step drops it from the chain, and with it the last task of
    // the pane that counted; the engine's stacks must stay for the object's own step.
    EventRecord event {};
    pane->SetSelection(2, 2, false);
    pane->HandleKeyDown('x', 0, &event);
    undo();
    const std::string start = State();
    ASSERT_EQ(start, "A[100x60 0,0,100,60]");

    auto frameAt = [&](SInt32 at) {
        // Looked up by offset each time, because undo, cut and paste may put another object in the
        // place of the one first inserted.
        SteObject* o = nullptr;
        Rect32 f {};
        SteFindObjectAt(at, &o, Engine());
        SteObjGetFrame(o, &f);
        return f;
    };
    auto selectObject = [&] { pane->SetSelection(1, 2, false); };
    struct Step {
        const char* what;
        std::function<void()> run;
        bool objectsOwnTask;
    };
    // The picture is 200 wide when it is cropped, and dragging the content's right handle by -50
    // leaves the content from 0 to 150. It then has 50 of room in the frame, so moving it by 30
    // fits and gives 30 to 180. Cut and paste are ordinary steps of the text, not of the object.
    const Step steps[] = {
        { "double size from the menu", [&] { ChooseFromObjectMenu(PaneObjectAt(1), 3); }, true },
        { "the content cropped by its right handle (command: no frame handles)",
            [&] {
                selectObject();
                // The frame is read when the step runs and not when the table is built, since the
                // step before has changed it.
                const Rect32 f = frameAt(1);
                const short v = short((f.top + f.bottom) / 2), h = short(f.right - 2);
                DragInPane(Point { v, h }, Point { v, short(h - 20) }, Point { v, short(h - 50) }, cmdKey);
            },
            true },
        { "the content moved (option)",
            [&] {
                selectObject();
                const Rect32 f = frameAt(1);
                const short v = short((f.top + f.bottom) / 2), h = short(f.left + 40);
                DragInPane(Point { v, h }, Point { v, short(h + 10) }, Point { v, short(h + 30) }, optionKey);
            },
            true },
        { "the object cut",
            [&] {
                selectObject();
                pane->DoClipboardCommand(cmdCut);
            },
            false },
        { "pasted back",
            [&] {
                pane->SetSelection(1, 1, false);
                pane->DoClipboardCommand(cmdPaste);
            },
            false },
    };
    std::vector<std::string> states { start };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string before = State();
        step.run();
        const std::string after = State();
        EXPECT_NE(after, before);
        auto* task = dynamic_cast<CSteTextTask*>(app->GetLastTask());
        ASSERT_NE(task, nullptr) << "every change is a task of the pane";
        EXPECT_EQ(task->GetPane(), pane);
        EXPECT_EQ(dynamic_cast<CEmbeddedObjectTask*>(task) != nullptr, step.objectsOwnTask);
        // Each step is undone and redone by itself first and so ends in its changed state, ready
        // for the next one. The loops after this take the whole chain back and forward.
        undo();
        EXPECT_EQ(State(), before);
        redo();
        EXPECT_EQ(State(), after);
        states.push_back(after);
    }
    // The state at index n is the one after step n, and index 0 is the start.
    EXPECT_EQ(states[1], "A[200x120 0,0,200,120]");
    EXPECT_EQ(states[2], "A[200x120 0,0,150,120]");
    EXPECT_EQ(states[3], "A[200x120 30,0,180,120]");
    EXPECT_EQ(states[4], "A");
    EXPECT_EQ(states[5], states[3]) << "the object as it was cut";
    // Back through every step, then forward again.
    for (size_t i = states.size() - 1; i > 0; --i) {
        undo();
        EXPECT_EQ(State(), states[i - 1]) << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        redo();
        EXPECT_EQ(State(), states[i]) << i;
    }

    // The object's step is the pane's last: loading another page empties the chain.
    ChooseFromObjectMenu(PaneObjectAt(1), 1);
    ASSERT_NE(dynamic_cast<CEmbeddedObjectTask*>(app->GetLastTask()), nullptr);
    pane->ClearText();
    EXPECT_EQ(app->GetLastTask(), nullptr);
}

TEST_F(EmbeddedObjects, APictureWithoutACacheResizesByOutlineAndChangesOnceAtTheEnd)
{
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    SteRecalc(Engine());
    // Too little memory for a cache: the picture cannot draw each step.
    const size_t budget = qb::memory::Budget();
    // At 4 bytes a pixel, a cache of 100 by 60 would need 24000 bytes, more than the 20000 left
    // here.
    qb::memory::SetBudget(qb::memory::BytesInUse() + 20000);
    FreeGarbageMemory(1 << 20, nullptr);
    pane->InvalidateFrame();
    RunSteps();
    ASSERT_FALSE(object->DrawsLiveWhileResizing());
    pane->SetSelection(1, 2, false);
    Rect32 f {};
    ASSERT_EQ(SteObjGetFrame(object->GetEngineObject(), &f), noErr);
    const short top = short(f.top), left = short(f.left);
    // The frame's bottom-right handle: 40 wider and 30 higher midway, 10 and 10 at the release.
    const Point grip { short(f.bottom - 2), short(f.right - 2) };
    // Counts the pixels in column h, from row v0 up to but not including v1, that are not white.
    // It reads the port's memory as 32-bit pixels and masks off the top byte, which is no part of
    // the colour.
    auto marked = [&](short h, short v0, short v1) {
        int n = 0;
        // What is drawn in the window's port, before it reaches the screen.
        PixMapHandle map = GetPortPixMap(GetWindowPort(window->GetMacWindow()));
        const auto* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(map));
        for (short v = v0; v < v1; ++v) {
            const Point w = WindowOf(Point { v, h });
            n += (*reinterpret_cast<const uint32_t*>(base + w.v * GetPixRowBytes(map) + w.h * 4) & 0xFFFFFF)
                != 0xFFFFFF;
        }
        return n;
    };
    // The last column of an outline 100 + 40 wide, well to the right of the picture's own 100.
    const short outlineRight = short(left + 140 - 1);
    int outlinePixels = 0;
    std::pair<short, short> frameMidway;
    DragInPane(grip, Point { short(grip.v + 30), short(grip.h + 40) },
        Point { short(grip.v + 10), short(grip.h + 10) }, 0, [&] {
            // Rows 70 to 89 lie below the unchanged frame, which ends at 60, and within the 90
            // rows of the outline, so whatever is found there belongs to the outline.
            outlinePixels = marked(outlineRight, short(top + 70), short(top + 90));
            frameMidway = FrameOf(object);
        });
    EXPECT_GT(outlinePixels, 5) << "the outline of 140 x 90 is shown";
    EXPECT_EQ(frameMidway, std::make_pair(short(100), short(60))) << "nothing changes while the mouse moves";
    // Only the place of the release counts: 10 and 10 from the press, whatever size was passed on
    // the way.
    EXPECT_EQ(FrameOf(object), std::make_pair(short(110), short(70)));
    pane->InvalidateFrame();
    RunSteps();
    // The final frame is 110 by 70, so this column and these rows are outside it and must be blank
    // again.
    EXPECT_EQ(marked(outlineRight, short(top + 75), short(top + 90)), 0) << "the outline is taken away";
    qb::memory::SetBudget(budget);
}

TEST_F(EmbeddedObjects, AFailedObjectClickInsideTheEngineIsRaisedAfterIt)
{
    InstallObjectMenu();
    CEmbeddedObject* object = InsertPicture();
    ASSERT_NE(object, nullptr);
    SteRecalc(Engine());
    // An action group left open: the object's own group cannot begin.
    ASSERT_EQ(SteBeginActionGroup(Engine()), noErr);
    try {
        // The command fails inside the engine's handling of the click. The error has to be held
        // until the engine has returned and raised then, so the exception arrives here with the
        // group error.
        ChooseFromObjectMenu(object, 3);
        ADD_FAILURE() << "the failure was dropped";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, kSteGroupOpenErr);
    }
    // Closes the test's own group, without which the choice below would fail in the same way.
    SteEndActionGroup(1, Engine());
    // The failed command must leave the size untouched, not half changed.
    EXPECT_EQ(FrameOf(object), std::make_pair(short(100), short(60)));
    // The next click fails nothing.
    ChooseFromObjectMenu(object, 3);
    EXPECT_EQ(FrameOf(object), std::make_pair(short(200), short(120)));
}

} // namespace
