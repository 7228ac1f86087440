// The drag queries: modifiers from the drag or from the keys held, and file type and creator
// from an item's file flavors, with short flavors refused.
#include "views_fixture.h"

#include "platform/backend/keycodes.h"
#include "platform/base/byteio.h"
#include "views/DragHelpers.h"

using namespace vtest;

namespace {

class DragHelpers : public ViewsTest { };

std::vector<uint8_t> TypeAndCreator(OSType type, OSType creator, size_t total)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.u32(type);
    w.u32(creator);
    out.resize(total);
    return out;
}

TEST_F(DragHelpers, WithoutADragTheKeysHeldGiveTheModifiers)
{
    qb::headless::KeyDown(kVK_Command, cmdKey);
    qb::headless::KeyDown(kVK_Option, cmdKey | optionKey);
    qb::headless::DeliverAll();
    SInt16 now = 0, down = 0, up = 0;
    DragGetModifiers(nullptr, &now, &down, &up);
    EXPECT_EQ(now, 0x0900);
    EXPECT_EQ(down, 0x0900);
    EXPECT_EQ(up, 0x0900);
    qb::headless::KeyUp(kVK_Command, optionKey);
    qb::headless::KeyDown(kVK_Shift, optionKey | shiftKey);
    qb::headless::KeyDown(kVK_Control, optionKey | shiftKey | controlKey);
    qb::headless::DeliverAll();
    DragGetModifiers(nullptr, &now, nullptr, nullptr);
    EXPECT_EQ(now, 0x1A00);
    RunSteps(2);
}

TEST_F(DragHelpers, FileTypeAndCreatorFromTheFileFlavors)
{
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    // Item 1: a file; item 2: a promised file; item 3: neither; item 4: a flavor too short.
    AddDragItemFlavor(
        drag, 1, kDragFlavorTypeHFS, TypeAndCreator(FourCC("TEXT"), FourCC("ttxt"), 80).data(), 80, 0);
    AddDragItemFlavor(
        drag, 2, kDragFlavorTypePromiseHFS, TypeAndCreator(FourCC("RTF "), FourCC("zMK7"), 14).data(), 14, 0);
    AddDragItemFlavor(drag, 3, FourCC("TEXT"), "abc", 3, 0);
    AddDragItemFlavor(drag, 4, kDragFlavorTypeHFS, "\0\0\0\1", 4, 0);
    OSType type = 0, creator = 0;
    EXPECT_TRUE(DragGetFileTypeCreator(drag, 1, &type, &creator));
    EXPECT_EQ(type, FourCC("TEXT"));
    EXPECT_EQ(creator, FourCC("ttxt"));
    EXPECT_TRUE(DragGetFileTypeCreator(drag, 2, &type, nullptr));
    EXPECT_EQ(type, FourCC("RTF "));
    EXPECT_FALSE(DragGetFileTypeCreator(drag, 3, &type, &creator));
    EXPECT_FALSE(DragGetFileTypeCreator(drag, 4, &type, &creator));
    // With a drag, its own modifiers are read.
    SInt16 now = -1;
    DragGetModifiers(drag, &now, nullptr, nullptr);
    EXPECT_GE(now, 0);
    DisposeDrag(drag);
}

} // namespace
