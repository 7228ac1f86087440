// Embedded objects: handler tables, objects measured, drawn, clicked and streamed, size
// changes with undo, a refused insert that leaves nothing behind, and the built-in picture and
// sound handlers on checked data.
#include "textengine/objects/objects.h"

#include "textengine/engine_fixture.h"
#include "textengine/instance/platformglue.h"
#include "textengine/objects/sound.h"

#include "platform/pictures/pictures.h"

using namespace ste_test;

namespace {

// No handlers exist for this kind in a fresh engine, so each test installs just the ones it
// studies.
constexpr OSType kBlob = FourCC("blob");

// Handlers are plain functions without captured state, so they report through these globals. A
// test that compares exact totals calls ResetCounters first.
int gNewCalls = 0, gFreeCalls = 0, gDrawCalls = 0, gClicks = 0;
UInt16 gClickModifiers = 0;
Rect gDrawRect {};

// The unusual code lets a test recognise the handler's own error when SteInsertObject returns it.
OSErr RefuseNew(SteObjectSize*, SteObject*) { return -4242; }
// Height, width and baseline all differ, so a swap between them shows up in the tests.
OSErr WideNew(SteObjectSize* size, SteObject*)
{
    ++gNewCalls;
    size->height = 10;
    size->width = 60;
    size->baseline = 2;
    return noErr;
}
// The handler itself disposes the data and clears the field, so the object is not left pointing at
// a released handle.
OSErr CountFree(SteObject* o, SteInstance*)
{
    ++gFreeCalls;
    DisposeHandle(o->data);
    o->data = nullptr;
    return noErr;
}
// The rectangle is copied because the pointer is only good during the call.
OSErr RecordDraw(const Rect* r, SteObject*)
{
    ++gDrawCalls;
    gDrawRect = *r;
    return noErr;
}
Boolean TakeClick(Point, UInt16 modifiers, UInt32, SteObject*, const SteObjectHandlerEntry*, uintptr_t)
{
    ++gClicks;
    gClickModifiers = modifiers;
    return true;
}
// Replaces both the flavor type and the contents of the handle, so neither the kind nor the stored
// bytes reach the stream.
OSErr StreamAsText(UInt32, OSType* type, Handle h, SteObject*, const SteObjectHandlerEntry*, OSErr)
{
    *type = FourCC("TEXT");
    // Resizing may move the block, so the handle is dereferenced again only after this call.
    SetHandleSize(h, 2);
    (*h)[0] = 'o', (*h)[1] = 'k';
    return noErr;
}

void ResetCounters() { gNewCalls = gFreeCalls = gDrawCalls = gClicks = gClickModifiers = 0; }

// Inserts at a caret, so no text is replaced, and returns the object found at that offset. The
// zero size leaves the measuring to a new handler or to the 32 x 32 default. EXPECT is used
// because ASSERT cannot return from a function with a result, so callers check for null
// themselves.
SteObject* InsertBlob(Engine& e, SInt32 at, Bytes data = { 1, 2, 3 })
{
    SteSetSelection(at, at, e.get());
    EXPECT_EQ(SteInsertObject(kBlob, ToHandle(data), Point { 0, 0 }, e.get()), noErr);
    SteObject* o = nullptr;
    SteFindObjectAt(at, &o, e.get());
    return o;
}

// A picture of a 20 x 30 frame with a baseline comment of kind 100 saying 5.
PicHandle PictureWithBaseline()
{
    Rect frame { 0, 0, 20, 30 };
    PicHandle pic = OpenPicture(&frame);
    FrameRect(&frame);
    // The fields take 4 + 2 + 2 bytes, matching the 8 given to PicComment.
    Handle comment = ToHandle(Be().u32(0xB7787072).u16(0).s16(5).b);
    PicComment(100, 8, comment);
    // PicComment has already recorded the bytes in the open picture, so the handle can go before
    // ClosePicture.
    DisposeHandle(comment);
    ClosePicture();
    return pic;
}

// Builds a sound resource with one command that points at a sound header placed right behind it.
// The declared frame count and the bytes really appended are separate arguments, so a test can
// promise more samples than there are.
Bytes SoundResource(int format, UInt8 encode, SInt32 frames, SInt32 dataBytes, UInt16 bits = 8)
{
    Be b;
    if (format == 1)
        b.s16(1).s16(1).s16(5).s32(0x80);
    else
        b.s16(2).s16(0);
    // One command follows. Its high bit marks the last parameter as an offset from the start of
    // the resource.
    b.s16(1).u16(0x8000 | 81).s16(0);
    // The offset's own four bytes also precede the header, hence the 4. Format 1 has 10 + 6 bytes
    // so far and gives 20; format 2 has 4 + 6 and gives 14.
    size_t headerAt = b.b.size() + 4;
    b.s32(SInt32(headerAt));
    // A zero sample pointer means that the samples follow the header.
    b.u32(0);
    if (encode == 0x00) {
        // In the standard header the length comes first, one byte per frame. The rate is 16.16
        // fixed point, so 22050 sits in the upper half.
        b.s32(frames).u32(22050u << 16).u32(0).u32(0).u8(0).u8(60);
    } else {
        // The extended header has the channel count where the standard one has its length; the
        // frame count comes after the encode byte.
        b.s32(1)
            .u32(22050u << 16)
            .u32(0)
            .u32(0)
            .u8(encode)
            .u8(60)
            .s32(frames)
            .zeros(10 + 12)
            .u16(bits)
            .zeros(14);
    }
    b.zeros(size_t(dataBytes));
    return b.b;
}

} // namespace

// Covers the fallback path: default size, one placeholder character in the text, and a stream made
// of the stored bytes under the object's own kind.
TEST(Objects, KindWithoutHandlersIsAFramedSquareCopiedAsRawData)
{
    Engine e;
    e.set("ab");
    SteObject* o = InsertBlob(e, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->height, 32);
    EXPECT_EQ(o->width, 32);
    // The literal is split because a hex escape takes every hex digit after it: "\x01b" would be
    // the single character 0x1B.
    EXPECT_EQ(e.text(),
        "a\x01"
        "b");
    // The caret ends up behind the placeholder, 1 + 1.
    EXPECT_EQ(e->selStart, 2);
    ExpectStorageInvariants(e.get());

    Rect32 frame;
    ASSERT_EQ(SteObjGetFrame(o, &frame), noErr);
    EXPECT_EQ(frame.bottom - frame.top, 32);
    EXPECT_EQ(frame.right - frame.left, 32);

    Handle h = NewHandle(0);
    OSType type = 0;
    ASSERT_EQ(SteStreamObject(0, &type, h, o), noErr);
    EXPECT_EQ(type, kBlob);
    EXPECT_EQ(FromHandle(h), (Bytes { 1, 2, 3 }));
    DisposeHandle(h);

    // A search leaves out the offset it starts from, so starting at the object itself finds
    // nothing. A start of -1 makes the backward search begin at the end of the text; as a result,
    // -1 means no object.
    EXPECT_EQ(SteNextObject(0, nullptr, e.get()), 1);
    EXPECT_EQ(SteNextObject(1, nullptr, e.get()), -1); // never the sentinel
    EXPECT_EQ(StePreviousObject(-1, nullptr, e.get()), 1);
    EXPECT_EQ(StePreviousObject(1, nullptr, e.get()), -1);
}

// Follows one object through its handlers, then checks how the handler table answers lookups and
// removals.
TEST(Objects, HandlersMeasureDrawClickAndStream)
{
    ResetCounters();
    Engine e;
    e.set("xy");
    ASSERT_EQ(SteInstallObjectHandler(kBlob, kSteObjNewSelector, SteHandlerValue(WideNew), e.get()), noErr);
    ASSERT_EQ(
        SteInstallObjectHandler(kBlob, kSteObjDrawSelector, SteHandlerValue(RecordDraw), e.get()), noErr);
    ASSERT_EQ(
        SteInstallObjectHandler(kBlob, kSteObjClickSelector, SteHandlerValue(TakeClick), e.get()), noErr);
    ASSERT_EQ(
        SteInstallObjectHandler(kBlob, kSteObjStreamSelector, SteHandlerValue(StreamAsText), e.get()), noErr);
    // The reference value is installed like a handler but is a plain number, which the object
    // carries as its refCon.
    ASSERT_EQ(SteInstallObjectHandler(kBlob, kSteObjRefConSelector, 99, e.get()), noErr);
    EXPECT_EQ(SteInstallObjectHandler(kBlob, FourCC("zzzz"), 1, e.get()), paramErr);

    // The handlers have to be installed by now, since the new handler runs inside the insert.
    SteObject* o = InsertBlob(e, 1);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(gNewCalls, 1);
    EXPECT_EQ(o->width, 60);
    EXPECT_EQ(o->baseline, 2);
    EXPECT_EQ(o->refCon, 99u);

    // Drawn where layout puts it: its bottom 2 pixels above the baseline.
    Rect32 frame;
    ASSERT_EQ(SteObjGetFrame(o, &frame), noErr);
    SteUpdate(nullptr, e.get());
    // The number of draw calls is left open; only the last rectangle is compared.
    ASSERT_GT(gDrawCalls, 0);
    EXPECT_EQ(gDrawRect.right - gDrawRect.left, 60);
    EXPECT_EQ(gDrawRect.bottom - gDrawRect.top, 10);
    EXPECT_EQ(gDrawRect.left, frame.left);
    EXPECT_EQ(gDrawRect.bottom, frame.bottom);

    EXPECT_TRUE(SteClickObject(Point { 0, 0 }, 1, 0, o));
    EXPECT_EQ(gClicks, 1);

    // The stream handler decides the flavor, in "SOUP" as on its own.
    Bytes soup = e.stream(kSteFlavorSoup);
    // The entry holds the data length 2, then height 10, width 60 and baseline 2 as WideNew set
    // them, then the two bytes "ok". The type is the one StreamAsText chose, and kBlob does not
    // appear.
    EXPECT_EQ(soup, Be().s32(1).tag("TEXT").s32(0).s32(2).s16(10).s16(60).s16(2).s16(0).str("ok").b);

    uintptr_t proc = 0;
    EXPECT_EQ(SteGetObjectHandler(kBlob, kSteObjDrawSelector, &proc, e.get()), noErr);
    EXPECT_EQ(proc, SteHandlerValue(RecordDraw));
    // Two errors keep the cases apart: a known kind with an empty selector, and a kind that has no
    // table at all.
    EXPECT_EQ(SteGetObjectHandler(kBlob, kSteObjHoverSelector, &proc, e.get()), errAEHandlerNotFound);
    EXPECT_EQ(SteGetObjectHandler(FourCC("none"), kSteObjDrawSelector, &proc, e.get()), kSteNoHandlerErr);
    // A removal has to name the installed handler. WideNew is not the draw handler, so RecordDraw
    // stays.
    EXPECT_EQ(SteRemoveObjectHandler(kBlob, kSteObjDrawSelector, SteHandlerValue(WideNew), e.get()),
        errAEHandlerNotFound);
    EXPECT_EQ(SteGetObjectHandler(kBlob, kSteObjDrawSelector, &proc, e.get()), noErr); // left in place
    EXPECT_EQ(
        SteRemoveObjectHandler(kBlob, kSteObjDrawSelector, SteHandlerValue(RecordDraw), e.get()), noErr);
    EXPECT_EQ(SteRemoveObjectHandler(FourCC("none"), kSteObjDrawSelector, 0, e.get()), kSteNoHandlerErr);

    OSType kind = 0;
    EXPECT_EQ(SteGetIndexedObjectKind(0, &kind, e.get()), noErr);
    EXPECT_EQ(kind, kBlob);
    EXPECT_EQ(SteGetIndexedObjectKind(5, &kind, e.get()), kSteNoHandlerErr);
}

namespace {

std::vector<SInt16> gHoverEvents;
// Indexed by event: 0 for enter, 1 for stay, 2 for leave. Other values are still logged but must
// not index the array.
bool gHoverHadRegion[3] = {};
OSErr TrackHover(SInt16 event, Point, RgnHandle frame, SteObject*, const SteObjectHandlerEntry*, uintptr_t)
{
    gHoverEvents.push_back(event);
    if (event >= 0 && event < 3)
        gHoverHadRegion[event] = frame != nullptr;
    return noErr; // the handler set its own cursor
}

int gAlignCalls = 0;
// Writes the fields directly, since this runs in the middle of layout and SteObjSetSize would
// record an undo step. The values are the same on each call, so repeated layout gives the same
// result.
void GrowOnAlign(SteObject* o, const SteObjectHandlerEntry*)
{
    ++gAlignCalls;
    o->height = 40;
    o->baseline = 2;
}

// Takes the horizontal value first, while Point stores the vertical one first. LocalToGlobal works
// on the current port, so an Engine, whose constructor sets that port, must exist before this is
// called.
Point GlobalOf(SInt32 h, SInt32 v)
{
    Point p { SInt16(v), SInt16(h) };
    LocalToGlobal(&p);
    return p;
}

} // namespace

// The hover handler hears the mouse enter, stay and leave, and its cursor replaces the I-beam.
TEST(Objects, HoverHandlerFollowsTheMouseOverItsObject)
{
    gHoverEvents.clear();
    Engine e;
    e.set("ab");
    ASSERT_EQ(
        SteInstallObjectHandler(kBlob, kSteObjHoverSelector, SteHandlerValue(TrackHover), e.get()), noErr);
    SteObject* o = InsertBlob(e, 1);
    ASSERT_NE(o, nullptr);
    // Points used as sizes hold the height first: 20 high, 30 wide.
    ASSERT_EQ(SteObjSetSize(o, Point { 20, 30 }), noErr);
    Rect32 frame;
    ASSERT_EQ(SteObjGetFrame(o, &frame), noErr);
    Point inside = GlobalOf((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    qb::textengine::ResetGlueState();
    EXPECT_TRUE(SteAdjustCursor(inside, nullptr, e.get()));
    EXPECT_NE(qb::textengine::LastCursor(), kSteCursorIBeam);
    EXPECT_EQ(e->hoveredObject, o);
    // The same spot again must give a stay event, not a second enter.
    EXPECT_TRUE(SteAdjustCursor(inside, nullptr, e.get()));
    // A spot 20 pixels right of the object is over text, so the object is left and the I-beam
    // comes back.
    Point text = GlobalOf(frame.right + 20, (frame.top + frame.bottom) / 2);
    EXPECT_TRUE(SteAdjustCursor(text, nullptr, e.get()));
    EXPECT_EQ(qb::textengine::LastCursor(), kSteCursorIBeam);
    EXPECT_EQ(e->hoveredObject, nullptr);
    EXPECT_EQ(gHoverEvents, (std::vector<SInt16> { 0, 1, 2 }));
    EXPECT_TRUE(gHoverHadRegion[0]);
    EXPECT_TRUE(gHoverHadRegion[1]);
    // The leave event comes without a region.
    EXPECT_FALSE(gHoverHadRegion[2]);
}

// The align handler sizes its object while the line is measured, unrecorded and uncounted.
TEST(Objects, AlignHandlerSizesItsObjectDuringLayout)
{
    gAlignCalls = 0;
    Engine e(SteFeatureMask(kSteFeatureUndo));
    e.set("ab");
    ASSERT_EQ(
        SteInstallObjectHandler(kBlob, kSteObjAlignSelector, SteHandlerValue(GrowOnAlign), e.get()), noErr);
    SteObject* o = InsertBlob(e, 0);
    ASSERT_NE(o, nullptr);
    // Taken after the insert, so whatever the insert counted and recorded is already included and
    // only the layout's effect can show.
    SInt32 mods = SteGetModCount(e.get());
    SInt16 kind = SteGetUndoKindAt(1, e.get());
    ASSERT_EQ(SteRecalc(e.get()), noErr);
    EXPECT_GT(gAlignCalls, 0);
    EXPECT_EQ(o->height, 40);
    EXPECT_EQ(o->baseline, 2);
    // 40 + 2 is a lower bound, since other things on the line may need more ascent.
    EXPECT_GE(SteGetLineAscent(0, e.get()), 42); // height and baseline above the line's baseline
    EXPECT_EQ(SteGetModCount(e.get()), mods);
    // The newest entry keeps its kind and the second slot is empty, so layout has pushed nothing.
    EXPECT_EQ(SteGetUndoKindAt(1, e.get()), kind);
    EXPECT_EQ(SteGetUndoKindAt(2, e.get()), 0);
    EXPECT_TRUE(SteHasFeature(e.get(), kSteFeatureUndo));
    ExpectStorageInvariants(e.get());
}

// An object of a kind without handlers is drawn as a framed rectangle of its size.
TEST(Objects, AnObjectWithoutHandlersDrawsItsFrame)
{
    Engine e;
    e.set("a b");
    // Selects the space, which the object then replaces at offset 1.
    SteSetSelection(1, 2, e.get());
    ASSERT_EQ(SteInsertObject(FourCC("none"), ToHandle({ 1 }), Point { 20, 30 }, e.get()), noErr);
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &o, e.get()), noErr);
    Rect32 frame;
    ASSERT_EQ(SteObjGetFrame(o, &frame), noErr);
    ASSERT_EQ(frame.right - frame.left, 30);
    ASSERT_EQ(frame.bottom - frame.top, 20);
    // After the insert the caret stands right behind the object, next to the edge sampled below.
    // Offset 0 moves it away.
    SteSetSelection(0, 0, e.get());
    SteUpdate(nullptr, e.get());
    // Samples the current port and accepts only pixels that are near black in all three channels.
    auto dark = [](SInt32 h, SInt32 v) {
        RGBColor c;
        GetCPixel(SInt16(h), SInt16(v), &c);
        return c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000;
    };
    // The right and bottom edges of a frame lie outside it, so the last painted column and row are
    // right - 1 and bottom - 1. The middle must stay light, which tells a frame from a filled box.
    SInt32 midH = (frame.left + frame.right) / 2, midV = (frame.top + frame.bottom) / 2;
    EXPECT_TRUE(dark(frame.left, midV));
    EXPECT_TRUE(dark(frame.right - 1, midV));
    EXPECT_TRUE(dark(midH, frame.top));
    EXPECT_TRUE(dark(midH, frame.bottom - 1));
    EXPECT_FALSE(dark(midH, midV));
    EXPECT_FALSE(dark(frame.right + 1, frame.top - 2));
}

// A failing new handler must leave text, selection, undo, change count and the caller's handle as
// they were.
TEST(Objects, RefusedInsertLeavesNothingBehind)
{
    Engine e(SteFeatureMask(kSteFeatureUndo));
    e.set("keep this");
    // Drops what setting the text may have recorded, so any entry found later would come from the
    // refused insert.
    SteClearUndo(e.get());
    ASSERT_EQ(SteInstallObjectHandler(kBlob, kSteObjNewSelector, SteHandlerValue(RefuseNew), e.get()), noErr);
    // Selects "this", so an insert that deleted the selection before asking the handler would be
    // noticed.
    SteSetSelection(5, 9, e.get());
    SInt32 mods = SteGetModCount(e.get());
    Handle data = ToHandle({ 7 });
    EXPECT_EQ(SteInsertObject(kBlob, data, Point { 0, 0 }, e.get()), -4242);
    EXPECT_EQ(e.text(), "keep this");
    EXPECT_EQ(e->selStart, 5);
    EXPECT_EQ(e->selEnd, 9);
    EXPECT_EQ(SteGetUndoInfo(nullptr, e.get()), 0);
    EXPECT_EQ(SteGetModCount(e.get()), mods);
    EXPECT_EQ(GetHandleSize(data), 1); // still the caller's
    DisposeHandle(data);
    ExpectStorageInvariants(e.get());
}

// The free handler runs when the object is deleted, not when its undo entry goes, and undo builds
// a new object.
TEST(Objects, DeletingCallsFreeOnceAndUndoMakesItAgain)
{
    ResetCounters();
    Engine e(SteFeatureMask(kSteFeatureUndo));
    e.set("ab");
    ASSERT_EQ(
        SteInstallObjectHandler(kBlob, kSteObjFreeSelector, SteHandlerValue(CountFree), e.get()), noErr);
    InsertBlob(e, 1, { 4, 5 });
    // Covers exactly the placeholder of the object.
    SteSetSelection(1, 2, e.get());
    ASSERT_EQ(SteClear(e.get()), noErr);
    EXPECT_EQ(gFreeCalls, 1);
    EXPECT_EQ(e.text(), "ab");
    ASSERT_EQ(SteUndo(e.get()), noErr);
    // Looked up afresh, since the pointer from before the deletion is no longer valid.
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &o, e.get()), noErr);
    // CountFree disposed the original handle, so these bytes must come from data that undo kept
    // for itself.
    EXPECT_EQ(FromHandle(o->data), (Bytes { 4, 5 }));
    EXPECT_EQ(gFreeCalls, 1);
    ExpectStorageInvariants(e.get());
}

TEST(Objects, SizeChangesAreUndoableAndNoChangeRecordsNothing)
{
    Engine e(SteFeatureMask(kSteFeatureUndo));
    e.set("ab");
    SteObject* o = InsertBlob(e, 1);
    SteClearUndo(e.get());
    SInt32 mods = SteGetModCount(e.get());
    // The object already measures 32 x 32, so this succeeds without touching the change count or
    // the undo list.
    EXPECT_EQ(SteObjSetSize(o, Point { 32, 32 }), noErr);
    EXPECT_EQ(SteGetModCount(e.get()), mods);
    EXPECT_EQ(SteGetUndoInfo(nullptr, e.get()), 0);

    // Height 50, width 70, baseline 4, which makes the line ascent 50 + 4 = 54.
    SteSizeAndBaseline value { Point { 50, 70 }, 4 };
    ASSERT_EQ(SteObjSetSizeAndBaseline(o, &value), noErr);
    EXPECT_EQ(o->width, 70);
    EXPECT_EQ(SteGetUndoInfo(nullptr, e.get()), kSteActionObjectResize);
    EXPECT_EQ(SteGetLineAscent(0, e.get()), 54); // height + baseline
    // Undoing a resize changes the object in place, so o stays valid here, unlike after a
    // deletion.
    ASSERT_EQ(SteUndo(e.get()), noErr);
    EXPECT_EQ(o->width, 32);
    EXPECT_EQ(o->baseline, 0);

    SteFeatureFlag(kSteFeatureReadOnly, 1, e.get());
    EXPECT_EQ(SteObjSetBaseline(o, 3), kSteReadOnlyErr);
}

// A property is found by its pair of codes, and setting the same pair again replaces the value.
TEST(Objects, PropertiesAreReplacedReadAndRemoved)
{
    Engine e;
    e.set("ab");
    SteObject* o = InsertBlob(e, 0);
    SInt32 size = 4;
    char buffer[8] = {};
    EXPECT_EQ(
        SteObjGetProperty(o, FourCC("OEDE"), FourCC("pnam"), &size, buffer), kCollectionItemNotFoundErr);
    ASSERT_EQ(SteObjSetProperty(o, FourCC("OEDE"), FourCC("pnam"), 5, "first"), noErr);
    ASSERT_EQ(SteObjSetProperty(o, FourCC("OEDE"), FourCC("pnam"), 3, "two"), noErr);
    // The size goes in as the buffer's capacity, 8, and comes back as the value's length, 3. No
    // terminator is relied on, so the string is built from that length.
    size = sizeof buffer;
    ASSERT_EQ(SteObjGetProperty(o, FourCC("OEDE"), FourCC("pnam"), &size, buffer), noErr);
    EXPECT_EQ(std::string(buffer, size_t(size)), "two");
    EXPECT_EQ(SteObjRemoveProperty(o, FourCC("OEDE"), FourCC("pnam")), noErr);
    EXPECT_EQ(SteObjRemoveProperty(o, FourCC("OEDE"), FourCC("pnam")), kCollectionItemNotFoundErr);
}

TEST(Objects, BuiltInPictureTakesItsFrameAndBaselineComment)
{
    Engine e;
    e.set("pic");
    ASSERT_EQ(SteInstallDefaultObjectHandlers(kStePictureKind, e.get()), noErr);
    PicHandle pic = PictureWithBaseline();
    ASSERT_NE(pic, nullptr);
    SteSetSelection(1, 1, e.get());
    // A successful insert takes over the picture, so the test does not dispose it. The zero size
    // lets the handler use the picture's own frame.
    ASSERT_EQ(
        SteInsertObject(kStePictureKind, reinterpret_cast<Handle>(pic), Point { 0, 0 }, e.get()), noErr);
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(1, &o, e.get()), noErr);
    EXPECT_EQ(o->height, 20);
    EXPECT_EQ(o->width, 30);
    // The comment's 5 is stored with its sign reversed.
    EXPECT_EQ(o->baseline, -5);

    // Data too short to hold a picture is refused.
    Handle junk = ToHandle({ 0, 1, 2 });
    EXPECT_EQ(SteInsertObject(kStePictureKind, junk, Point { 0, 0 }, e.get()), errAECorruptData);
    // A refused insert leaves the handle with the caller.
    DisposeHandle(junk);
    EXPECT_EQ(SteRemoveDefaultObjectHandlers(kStePictureKind, e.get()), noErr);
    // Removing handlers that were not installed, and installing defaults for a kind that has none,
    // fail with different errors.
    EXPECT_EQ(SteRemoveDefaultObjectHandlers(kSteSoundKind, e.get()), kSteGroupOpenErr);
    EXPECT_EQ(SteInstallDefaultObjectHandlers(FourCC("MooV"), e.get()), kSteNoHandlerErr);
}

// Playing depends on both the click and the instance being active, and the sound must end on
// deactivation and on disposal.
TEST(Objects, SoundPlaysOnADoubleClickInAnActiveInstance)
{
    Engine e;
    e.set("s");
    ASSERT_EQ(SteInstallDefaultObjectHandlers(kSteSoundKind, e.get()), noErr);
    SteSetSelection(0, 0, e.get());
    ASSERT_EQ(
        SteInsertObject(kSteSoundKind, ToHandle(SoundResource(1, 0, 100, 100)), Point { 0, 0 }, e.get()),
        noErr);
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(0, &o, e.get()), noErr);
    // The width comes from the sound handler; the fallback would be 32.
    EXPECT_EQ(o->width, 16);

    SteDeactivate(e.get());
    EXPECT_TRUE(SteClickObject(Point { 0, 0 }, 1, 0, o)); // consumed,
    EXPECT_EQ(StePlayingSound(), nullptr); // but not played
    EXPECT_FALSE(SteClickObject(Point { 0, 0 }, 0, 0, o));
    SteActivate(e.get());
    EXPECT_TRUE(SteClickObject(Point { 0, 0 }, 1, 0, o));
    EXPECT_EQ(StePlayingSound(), o);
    SteDeactivate(e.get()); // deactivating stops it
    EXPECT_EQ(StePlayingSound(), nullptr);
    // Started again so that the disposal below has a sound to stop.
    SteActivate(e.get());
    EXPECT_TRUE(SteClickObject(Point { 0, 0 }, 1, 0, o));
    EXPECT_EQ(StePlayingSound(), o);
    // Disposing the object stops its sound.
    SteSetSelection(0, 1, e.get());
    ASSERT_EQ(SteClear(e.get()), noErr);
    EXPECT_EQ(StePlayingSound(), nullptr);
    // The channel is expected to be closed only after an idle call, not as soon as the sound
    // stops.
    SteSoundIdle();
    EXPECT_FALSE(SteSoundChannelOpen());
    EXPECT_EQ(SteRemoveDefaultObjectHandlers(kSteSoundKind, e.get()), noErr);
}

// The shared channel forgets a sound whose object goes away even after the kind lost its
// handlers, and deactivating one instance leaves another instance's sound playing.
TEST(Objects, ThePlayingSoundBelongsToItsObjectAndInstance)
{
    Engine e, other;
    e.set("s");
    other.set("t");
    ASSERT_EQ(SteInstallDefaultObjectHandlers(kSteSoundKind, e.get()), noErr);
    SteSetSelection(0, 0, e.get());
    ASSERT_EQ(
        SteInsertObject(kSteSoundKind, ToHandle(SoundResource(1, 0, 100, 100)), Point { 0, 0 }, e.get()),
        noErr);
    SteObject* o = nullptr;
    ASSERT_EQ(SteFindObjectAt(0, &o, e.get()), noErr);
    SteActivate(e.get());
    ASSERT_TRUE(SteClickObject(Point { 0, 0 }, 1, 0, o));
    ASSERT_EQ(StePlayingSound(), o);

    // Activated first, so that the deactivation is a real change of state.
    SteActivate(other.get());
    SteDeactivate(other.get());
    EXPECT_EQ(StePlayingSound(), o);

    // From here the kind has no free handler to stop the sound, so deleting the object must do it
    // by another way.
    EXPECT_EQ(SteRemoveDefaultObjectHandlers(kSteSoundKind, e.get()), noErr);
    EXPECT_EQ(StePlayingSound(), o);
    SteSetSelection(0, 1, e.get());
    ASSERT_EQ(SteClear(e.get()), noErr);
    EXPECT_EQ(StePlayingSound(), nullptr);
    SteSoundIdle();
    EXPECT_FALSE(SteSoundChannelOpen());
}

// Unreadable sound data is accepted on insert and its click is consumed; it just does not play.
TEST(Objects, OnlyReadableSoundsPlay)
{
    Bytes cutCommands = SoundResource(1, 0, 10, 10);
    // Twelve bytes hold the 10-byte format 1 start and the command count, so one command is
    // announced and none follows.
    cutCommands.resize(12);
    Bytes farHeader = SoundResource(2, 0, 10, 10);
    // In format 2 the offset fills bytes 10 to 13, so this turns 14 into 0x7F000E.
    farHeader[11] = 0x7F; // header offset far outside
    struct Case {
        const char* what;
        Bytes bytes;
        bool plays;
    };
    const Case cases[] = {
        { "format 1, standard header", SoundResource(1, 0, 64, 64), true },
        { "format 2, extended 16-bit", SoundResource(2, 0xFF, 32, 64, 16), true },
        { "samples past the end", SoundResource(1, 0, 1000, 10), false },
        { "commands cut short", cutCommands, false },
        { "header outside", farHeader, false },
        { "unknown format", Be().s16(3).zeros(40).b, false },
        { "empty", {}, false },
    };
    Engine e;
    e.set("s");
    // An inactive instance plays nothing, which would let the failing cases pass for the wrong
    // reason.
    SteActivate(e.get());
    ASSERT_EQ(SteInstallDefaultObjectHandlers(kSteSoundKind, e.get()), noErr);
    for (const Case& c : cases) {
        // Selecting everything makes each insert replace the previous case's object, so the new
        // one is at offset 0.
        SteSetSelection(0, e->textLength, e.get());
        ASSERT_EQ(SteInsertObject(kSteSoundKind, ToHandle(c.bytes), Point { 0, 0 }, e.get()), noErr)
            << c.what;
        SteObject* o = nullptr;
        ASSERT_EQ(SteFindObjectAt(0, &o, e.get()), noErr);
        EXPECT_TRUE(SteClickObject(Point { 0, 0 }, 1, 0, o)) << c.what;
        EXPECT_EQ(StePlayingSound() == o, c.plays) << c.what;
        // Each case starts with no sound left over from the one before.
        SteStopSound(nullptr);
    }
    SteSoundIdle();
    EXPECT_FALSE(SteSoundChannelOpen());
    EXPECT_EQ(SteRemoveDefaultObjectHandlers(kSteSoundKind, e.get()), noErr);
}
