// Plotting icons into offscreen worlds: alignment, transforms, masks, suites, resources.
#include "platform/icons/iconrefs.h"
#include "platform/icons/icons.h"

#include "icon_fixtures.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/resources/resources.h"
#include "support/offscreen_world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace qb;
using namespace qb::icons;

namespace {

// Green is the background the worlds are filled with, so a green pixel means that the plot left it
// alone.
constexpr uint32_t kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u, kRed = 0xFFFF0000u;

// A 32-bit world filled with green, current for the test.
struct World : qb::test::OffscreenWorld {
    // A Rect lists top, left, bottom, right. Tests that plot at small coordinates can use the
    // default 40 x 40.
    explicit World(Rect bounds = { 0, 0, 40, 40 })
        : OffscreenWorld(bounds)
    {
        Fill(RGBColor { 0, 0xFFFF, 0 });
    }
    // The horizontal position comes first here, while Point and Rect put the vertical one first.
    uint32_t at(int h, int v) const { return OpaquePixel(h, v); }
    GWorldPtr get() const { return port(); }
};

// Copies the bytes into a new handle. Ownership passes to the caller, who disposes of it or hands
// it on to a suite or a resource file.
Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Centring 16 x 16 in the 60 x 40 rectangle gives top (40 - 16) / 2 = 12 and left (60 - 16) / 2 =
// 22. An icon too big is shrunk with its proportions kept before it is aligned: 120 x 20 is halved
// to 60 x 10 to fit the width. With no alignment the icon's size is ignored and the rectangle is
// filled.
TEST(IconLayout, AlignsAndFits)
{
    const Rect r { 0, 0, 40, 60 }; // 60 wide, 40 high
    struct Case {
        IconAlignmentType align;
        int w, h;
        Rect expect;
    } cases[] = {
        { kAlignNone, 16, 16, { 0, 0, 40, 60 } },
        { kAlignAbsoluteCenter, 16, 16, { 12, 22, 28, 38 } },
        { kAlignTopLeft, 16, 16, { 0, 0, 16, 16 } },
        { kAlignBottomRight, 16, 16, { 24, 44, 40, 60 } },
        { kAlignCenterTop, 16, 16, { 0, 22, 16, 38 } },
        { kAlignCenterLeft, 16, 16, { 12, 0, 28, 16 } },
        { kAlignAbsoluteCenter, 80, 80, { 0, 10, 40, 50 } }, // shrunk to fit, square kept
        { kAlignTopRight, 120, 20, { 0, 0, 10, 60 } },
    };
    for (const Case& c : cases) {
        Rect got = AlignIcon(r, c.w, c.h, c.align);
        EXPECT_TRUE(EqualRect(&got, &c.expect))
            << c.align << ": " << got.top << "," << got.left << "," << got.bottom << "," << got.right;
    }
}

TEST(IconTransforms, DarkenFadeAndLabel)
{
    IconPixels px;
    px.width = 2;
    px.height = 1;
    px.argb = { 0xFFC08040u, 0x00FFFFFFu };
    const RGBColor back { 0xFFFF, 0xFFFF, 0xFFFF };
    // Selecting halves each channel: 0xC0, 0x80, 0x40 become 0x60, 0x40, 0x20.
    EXPECT_EQ(Transform(px, kTransformSelected, back).argb[0], 0xFF604020u);
    // Disabling averages each channel with the background, rounding up: (192 + 255) / 2 = 223.5
    // becomes 224, or 0xE0.
    EXPECT_EQ(Transform(px, kTransformDisabled, back).argb[0], 0xFFE0C0A0u);
    SetLabelColor(2, { 0xFFFF, 0, 0x8080 });
    // A label multiplies the channels by its colour: red by 1 stays 0xC0, green by 0 vanishes, and
    // blue by about a half goes from 0x40 to 0x20.
    EXPECT_EQ(Transform(px, kTransformLabel2, back).argb[0], 0xFFC00020u);
    // The order matters: darkening comes first, then the blend, so red goes 0xC0, 0x60, 0xB0. The
    // other way round it would end at 0x70.
    EXPECT_EQ(Transform(px, kTransformSelectedDisabled, back).argb[0], 0xFFB0A090u);
    EXPECT_EQ(Transform(px, kTransformNone, back).argb, px.argb);
    EXPECT_EQ(Transform(px, kTransformSelected, back).argb[1] >> 24, 0u); // the mask stays
    // Label colours belong to no single icon, so the one set above would stay in force for later
    // tests if it were not replaced.
    SetLabelColor(2, { 0xDD6B, 0x08C2, 0x06A2 });
}

TEST(ColorIcons, PlotThroughTheirMaskAndPatchedTable)
{
    std::vector<uint8_t> data = fixtures::SampleCIcon();
    CIconHandle icon = NewCIconFromData(data.data(), data.size());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ((**icon).iconPMap.pixelSize, 2);
    // The bits pointer is the address of the mask, so the mask leads the icon's data block.
    EXPECT_EQ(CIconBits(icon), reinterpret_cast<const uint8_t*>((**icon).iconMask.baseAddr));

    World world;
    Rect r { 10, 10, 14, 18 };
    // The rectangle is 8 wide and 4 high, the icon's own size, so icon pixel (x, y) lands on world
    // pixel (10 + x, 10 + y) with no scaling.
    EXPECT_EQ(PlotCIconHandle(&r, kAlignNone, kTransformNone, icon), noErr);
    EXPECT_EQ(world.at(10, 10), kWhite);
    EXPECT_EQ(world.at(11, 10), kRed);
    EXPECT_EQ(world.at(12, 10), 0xFF0000FFu);
    EXPECT_EQ(world.at(13, 10), kBlack);
    EXPECT_EQ(world.at(17, 10), kGreen); // masked out
    EXPECT_EQ(world.at(9, 10), kGreen);

    // A colour-table entry changed in memory shows at the next plot.
    (**(**icon).iconPMap.pmTable).ctTable[1].rgb = { 0, 0, 0 };
    PlotCIcon(&r, icon);
    EXPECT_EQ(world.at(11, 10), kBlack);

    // Stretched to twice the size.
    Rect big { 20, 0, 28, 16 };
    // Each icon pixel becomes a 2 x 2 block: (4, 20) and (5, 27) both fall in icon column 2, which
    // is blue, and (15, 21) falls in the masked column 7.
    PlotCIcon(&big, icon);
    EXPECT_EQ(world.at(4, 20), 0xFF0000FFu);
    EXPECT_EQ(world.at(5, 27), 0xFF0000FFu);
    EXPECT_EQ(world.at(15, 21), kGreen);
    DisposeCIcon(icon);
}

TEST(ColorIcons, PlottingIsRecordedInPictures)
{
    std::vector<uint8_t> data = fixtures::SampleCIcon();
    CIconHandle icon = NewCIconFromData(data.data(), data.size());
    Rect r { 2, 2, 6, 10 }, frame { 0, 0, 40, 40 };
    PicHandle pic;
    {
        // The recording world is gone before playback, so the picture has to carry the icon's
        // pixels itself.
        World recording;
        pic = OpenPicture(&frame);
        PlotCIconHandle(&r, kAlignNone, kTransformSelected, icon);
        ClosePicture();
    }
    World direct;
    PlotCIconHandle(&r, kAlignNone, kTransformSelected, icon);
    // A new world becomes the current port, so the picture is drawn here and the direct plot stays
    // untouched in its own world.
    World played;
    DrawPicture(pic, &frame);
    // The icon covers h 2 to 9 and v 2 to 5. The loop also takes in a margin around it, to catch
    // drawing outside the mask or the rectangle.
    for (int v = 0; v < 8; ++v)
        for (int h = 0; h < 12; ++h)
            ASSERT_EQ(played.at(h, v), direct.at(h, v)) << h << "," << v;
    EXPECT_EQ(direct.at(3, 2), 0xFF7F0000u); // red, selected
    KillPicture(pic);
    DisposeCIcon(icon);
}

// A suite with a small one-bit list (a filled square with a 2-pixel clear border in its mask)
// and an 8-bit member that is red everywhere.
IconSuiteRef SmallSuite()
{
    std::vector<uint8_t> list(kSmallListBytes, 0);
    // The bytes 0x3F 0xFC set bits 2 to 13 of a row, and rows 2 to 13 are filled, so image and
    // mask are the same 12 x 12 square.
    for (int y = 2; y < 14; ++y) {
        list[2 * y] = 0x3F;
        list[2 * y + 1] = 0xFC;
        list[32 + 2 * y] = 0x3F;
        list[32 + 2 * y + 1] = 0xFC;
    }
    std::vector<uint8_t> deep(256, 35); // red in the standard table
    IconSuiteRef suite = nullptr;
    EXPECT_EQ(NewIconSuite(&suite), noErr);
    // The new handles are not kept here; they go with the suite when it is disposed of together
    // with its data.
    EXPECT_EQ(AddIconToSuite(HandleOf(list), suite, FourCC("ics#")), noErr);
    EXPECT_EQ(AddIconToSuite(HandleOf(deep), suite, FourCC("ics8")), noErr);
    EXPECT_EQ(AddIconToSuite(nullptr, suite, FourCC("ICON")), paramErr);
    return suite;
}

TEST(IconSuites, PlotTheDeepestMemberThroughTheMask)
{
    IconSuiteRef suite = SmallSuite();
    World world;
    Rect r { 0, 0, 16, 16 };
    // Red shows that the 8-bit member supplied the colour, as the one-bit image would have been
    // black. The mask still comes from the one-bit list, so column 1 stays green.
    EXPECT_EQ(PlotIconSuite(&r, kAlignNone, kTransformNone, suite), noErr);
    EXPECT_EQ(world.at(5, 5), kRed);
    EXPECT_EQ(world.at(1, 5), kGreen);

    // No large members: the small one, centred at its own size.
    Rect large { 0, 0, 40, 40 };
    // The centred icon starts at (40 - 16) / 2 = 12, so its columns run from 12 to 27 and the mask
    // lets through 14 to 25.
    EXPECT_EQ(PlotIconSuite(&large, kAlignAbsoluteCenter, kTransformNone, suite), noErr);
    EXPECT_EQ(world.at(12, 12), kRed); // (12 + 2, 12 + 2) is the icon's first masked pixel
    EXPECT_EQ(world.at(12 + 14, 12 + 5), kGreen);

    Handle member = nullptr;
    EXPECT_EQ(GetIconFromSuite(&member, suite, FourCC("ics8")), noErr);
    EXPECT_NE(member, nullptr);
    // Asking for a member by type does not fall back to another size, unlike plotting.
    EXPECT_EQ(GetIconFromSuite(&member, suite, FourCC("icl8")), noSuchIconErr);

    // Hit tests use the mask.
    EXPECT_TRUE(PtInIconSuite(Point { 8, 8 }, &r, kAlignNone, suite));
    // The point lies inside the rectangle but in the clear border of the mask.
    EXPECT_FALSE(PtInIconSuite(Point { 1, 1 }, &r, kAlignNone, suite));

    // The suite's label applies when the transform has none.
    EXPECT_EQ(SetSuiteLabel(suite, 9), paramErr);
    EXPECT_EQ(SetSuiteLabel(suite, 6), noErr);
    EXPECT_EQ(GetSuiteLabel(suite), 6);
    PlotIconSuite(&r, kAlignNone, kTransformNone, suite);
    RGBColor label = LabelColor(6);
    // The icon is pure red, so after multiplying by the label only the label's red is left, and
    // green and blue are 0.
    EXPECT_EQ(world.at(5, 5), ToARGB({ uint16_t(label.red), 0, 0 }) & 0xFFFF0000u);
    EXPECT_EQ(DisposeIconSuite(suite, true), noErr);
}

TEST(IconRefs, RegisteredIconsAreSharedByCountAndPlotLikeTheirSuite)
{
    const OSType creator = FourCC("zTst"), type = FourCC("APPL");
    IconRef ref = nullptr;
    EXPECT_EQ(GetIconRef(0, creator, type, &ref), noSuchIconErr);
    // The suite is built in the call and no variable keeps it, so from here it is reached through
    // the reference alone.
    ASSERT_EQ(RegisterIconRefFromIconSuite(creator, type, SmallSuite(), &ref), noErr);
    IconRef again = nullptr;
    ASSERT_EQ(GetIconRef(0, creator, type, &again), noErr);
    EXPECT_EQ(again, ref);
    UInt16 owners = 0;
    GetIconRefOwners(ref, &owners);
    EXPECT_EQ(owners, 3); // the registration, the registering caller and the getter
    EXPECT_EQ(ReleaseIconRef(again), noErr);

    World world;
    Rect r { 0, 0, 16, 16 };
    EXPECT_EQ(PlotIconRef(&r, kAlignNone, kTransformNone, kIconServicesNormalUsageFlag, ref), noErr);
    EXPECT_EQ(world.at(5, 5), kRed);
    EXPECT_EQ(world.at(1, 5), kGreen);
    Point in { 8, 8 }, out { 1, 1 };
    EXPECT_TRUE(PtInIconRef(&in, &r, kAlignNone, kIconServicesNormalUsageFlag, ref));
    EXPECT_FALSE(PtInIconRef(&out, &r, kAlignNone, kIconServicesNormalUsageFlag, ref));
    RgnHandle rgn = NewRgn();
    // The region is built from the mask, not from the rectangle. Its right edge is 14, one past
    // the last set column, 13.
    ASSERT_EQ(IconRefToRgn(rgn, &r, kAlignNone, kIconServicesNormalUsageFlag, ref), noErr);
    Rect bounds;
    GetRegionBounds(rgn, &bounds);
    EXPECT_EQ(bounds.left, 2);
    EXPECT_EQ(bounds.right, 14);
    DisposeRgn(rgn);

    // Unregistered, the icon lives on with its last owner.
    EXPECT_EQ(UnregisterIconRef(creator, type), noErr);
    // Unregistering ends the lookup by creator and type at once, though references already handed
    // out still work.
    EXPECT_EQ(GetIconRef(0, creator, type, &again), noSuchIconErr);
    GetIconRefOwners(ref, &owners);
    // Of the three owners, the getter was released and the registration has just gone, which
    // leaves the caller that registered the icon.
    EXPECT_EQ(owners, 1);
    EXPECT_TRUE(PtInIconRef(&in, &r, kAlignNone, kIconServicesNormalUsageFlag, ref));
    EXPECT_EQ(ReleaseIconRef(ref), noErr);
    EXPECT_EQ(UnregisterIconRef(creator, type), noSuchIconErr);
}

TEST(SmallIcons, SICNUsesItsSecondEntryAsMask)
{
    std::vector<uint8_t> sicn(2 * kSICNBytes, 0);
    sicn[0] = 0xF0; // image row 0: pixels 0-3 black, 4-7 white
    sicn[32] = 0xC0; // mask row 0: pixels 0-1
    sicn[33] = 0x00;
    // The mask byte becomes 0xCC, so the four pairs in the first 8 pixels cover every mix: black
    // shown, black hidden, white shown, white hidden.
    sicn[32 + 0] |= 0x0C; // and pixels 4-5
    Handle h = HandleOf(sicn);
    World world;
    Rect r { 0, 0, 16, 16 };
    EXPECT_EQ(PlotSICNHandle(&r, kAlignNone, kTransformNone, h), noErr);
    EXPECT_EQ(world.at(0, 0), kBlack);
    EXPECT_EQ(world.at(2, 0), kGreen);
    EXPECT_EQ(world.at(4, 0), kWhite);
    EXPECT_EQ(world.at(0, 1), kGreen);
    // Ten bytes do not hold even one 32-byte entry, so there is nothing to plot.
    SetHandleSize(h, 10);
    EXPECT_EQ(PlotSICNHandle(&r, kAlignNone, kTransformNone, h), noSuchIconErr);
    DisposeHandle(h);
}

TEST(IconResources, LoadFromAResourceFile)
{
    std::string path = std::string(std::getenv("HOME")) + "/icons.rsrc";
    qb::res::CreateResFileAtPath(path);
    ResFileRefNum ref = qb::res::OpenResFileAtPath(path, 3);
    ASSERT_GT(ref, 0);
    // AddResource writes to the current resource file, so the new file has to be made current
    // first.
    UseResFile(ref);
    std::vector<uint8_t> cicn = fixtures::SampleCIcon();
    // Once added, the handle belongs to the resource file and must not be disposed of here.
    AddResource(HandleOf(cicn), FourCC("cicn"), 300, reinterpret_cast<const unsigned char*>(""));
    std::vector<uint8_t> list(kSmallListBytes, 0xFF);
    AddResource(HandleOf(list), FourCC("ics#"), 300, reinterpret_cast<const unsigned char*>(""));
    ASSERT_EQ(ResError(), noErr);

    CIconHandle icon = GetCIcon(300);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ((**icon).iconPMap.bounds.right, 8);
    DisposeCIcon(icon);
    EXPECT_EQ(GetCIcon(301), nullptr);

    IconSuiteRef suite = nullptr;
    // Only one member type exists under this number; the types that are absent do not make the
    // call fail.
    EXPECT_EQ(GetIconSuite(&suite, 300, kSelectorAllAvailableData), noErr);
    Handle member = nullptr;
    EXPECT_EQ(GetIconFromSuite(&member, suite, FourCC("ics#")), noErr);
    DisposeIconSuite(suite, true); // resource members stay
    EXPECT_EQ(GetIconSuite(&suite, 301, kSelectorAllAvailableData), resNotFound);
    // The failed call clears the pointer, which until then still held the suite disposed of above.
    EXPECT_EQ(suite, nullptr);

    World world;
    Rect r { 0, 0, 16, 16 };
    EXPECT_EQ(PlotIconID(&r, kAlignNone, kTransformNone, 300), noErr);
    // Both a colour icon and a suite member have number 300. Black comes from the all-set list;
    // the colour icon stretched over this rectangle would show red here.
    EXPECT_EQ(world.at(3, 3), kBlack);
    EXPECT_EQ(PlotIconID(&r, kAlignNone, kTransformNone, 301), resNotFound);
    CloseResFile(ref);
}

} // namespace
