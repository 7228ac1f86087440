// The cursor state the window backend shows.
#include "platform/icons/cursors.h"

#include "icon_fixtures.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace qb;

namespace {

// Checks the single cursor state behind cursors::Current() as the toolbox calls change it. Setting
// a cursor replaces its image and theme name, the name being empty for a custom image; hiding and
// obscuring affect only whether it is visible. The last test puts cursor resources in a file and
// reads them back. The state outlives each test, so the first two begin with InitCursor.
int gNotices = 0;
void Count(const cursors::Shown&) { ++gNotices; }

TEST(Cursors, StandardCursorsCarryThemeNames)
{
    InitCursor();
    EXPECT_EQ(cursors::Current().themeName, "default");
    EXPECT_EQ(cursors::Current().image.hotSpot.h, qd.arrow.hotSpot.h);
    CursHandle beam = GetCursor(iBeamCursor);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(GetCursor(iBeamCursor), beam); // kept per ID
    SetCursor(*beam);
    EXPECT_EQ(cursors::Current().themeName, "text");
    SetCursor(*GetCursor(watchCursor));
    EXPECT_EQ(cursors::Current().themeName, "wait");
    EXPECT_EQ(GetCursor(77), nullptr);

    Cursor custom {};
    // The top bit is the leftmost pixel of the row. Set in both data and mask it gives opaque
    // black; the pixel beside it, set in neither, is transparent.
    custom.data[0] = int16_t(0x8000);
    custom.mask[0] = int16_t(0x8000);
    custom.hotSpot = { 0, 0 };
    SetCursor(&custom);
    EXPECT_EQ(cursors::Current().themeName, "");
    EXPECT_EQ(cursors::Current().image.pixels.at(0, 0), 0xFF000000u);
    EXPECT_EQ(cursors::Current().image.pixels.at(1, 0), 0u);

    EXPECT_EQ(SetThemeCursor(kThemePointingHandCursor), noErr);
    EXPECT_EQ(cursors::Current().themeName, "pointer");
    // A refused index leaves the cursor as it was.
    EXPECT_EQ(SetThemeCursor(200), themeBadCursorIndexErr);
    EXPECT_EQ(cursors::Current().themeName, "pointer");
}

TEST(Cursors, HidingNestsAndObscuringEndsWithMotion)
{
    InitCursor();
    gNotices = 0;
    // Set after InitCursor, so that the count covers only the calls below.
    cursors::SetListener(Count);
    HideCursor();
    HideCursor();
    ShowCursor();
    EXPECT_FALSE(cursors::IsVisible());
    ShowCursor();
    EXPECT_TRUE(cursors::IsVisible());
    ShowCursor(); // never above visible
    EXPECT_EQ(cursors::Current().level, 0);
    ObscureCursor();
    EXPECT_FALSE(cursors::IsVisible());
    cursors::MouseMoved();
    EXPECT_TRUE(cursors::IsVisible());
    // Two hides, two shows, the obscuring and the motion make six; the surplus ShowCursor changes
    // nothing and sends no notice.
    EXPECT_EQ(gNotices, 6);
    cursors::SetListener(nullptr);
}

Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

TEST(Cursors, ResourcesGiveOneBitAndColourCursors)
{
    std::string path = std::string(std::getenv("HOME")) + "/cursors.rsrc";
    qb::res::CreateResFileAtPath(path);
    ResFileRefNum ref = qb::res::OpenResFileAtPath(path, 3);
    ASSERT_GT(ref, 0);
    // AddResource writes to the current file, so the new one has to be made current first.
    UseResFile(ref);
    // The layout is 32 bytes of data, 32 of mask, then the hot spot as two big-endian words, v
    // first. Byte 65 is therefore the low byte of v, and row 0 reads 0xFF00.
    std::vector<uint8_t> curs(icons::kCURSBytes, 0);
    curs[0] = 0xFF; // data row 0
    curs[32] = 0xFF; // mask row 0
    curs[65] = 2; // hot spot v
    AddResource(HandleOf(curs), FourCC("CURS"), iBeamCursor, reinterpret_cast<const unsigned char*>(""));
    AddResource(
        HandleOf(fixtures::SampleCrsr()), FourCC("crsr"), 402, reinterpret_cast<const unsigned char*>(""));
    ASSERT_EQ(ResError(), noErr);

    // A resource takes the place of our own I-beam; it is shown as an image.
    CursHandle beam = GetCursor(iBeamCursor);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ((**beam).hotSpot.v, 2);
    EXPECT_EQ(uint16_t((**beam).data[0]), 0xFF00);

    CCrsrHandle hand = GetCCursor(402);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ((**hand).crsrHotSpot.h, 1);
    EXPECT_EQ(uint16_t((**hand).crsrMask[0]), 0xFFFF);
    SetCCursor(hand);
    EXPECT_EQ(cursors::Current().themeName, "");
    EXPECT_EQ(cursors::Current().image.pixels.at(1, 0), 0xFF0000FFu);
    DisposeCCursor(hand);
    EXPECT_EQ(GetCCursor(403), nullptr);
    CloseResFile(ref);
}

} // namespace
