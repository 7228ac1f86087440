// Colour icons: sharing by reference count, masks with an empty border, the drawn states
// (normal, selected with and without a selected image, disabled in one bit through an
// offscreen), linked icons, shadows and scaling.
#include "platform/quickdraw/qdhooks.h"
#include "views/ColourIcon.h"
#include "views/OffScreen.h"
#include "views_fixture.h"

namespace vtest {
namespace {

// A 16 x 16 "cicn" of one table entry (1 red, 2 blue); its mask leaves a one-pixel empty border.
std::vector<uint8_t> MakeCIcon(uint8_t entry)
{
    return MakeColourIcon(
        16, entry, [](int row, int col) { return row >= 1 && row <= 14 && col >= 1 && col <= 14; });
}

constexpr short kRedIcon = 900, kBlueIcon = 901, kOtherIcon = 902;

class ColourIcons : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        resources = std::make_unique<TestResources>();
        resources->Add(FourCC("cicn"), kRedIcon, MakeCIcon(1));
        resources->Add(FourCC("cicn"), kBlueIcon, MakeCIcon(2));
        resources->Add(FourCC("cicn"), kOtherIcon, MakeCIcon(1));
        COffScr::PurgeUnused();
        director = NewDirector();
        window = director->OpenWindow(R(40, 40, 440, 340));
        RunSteps(2);
        window->SetPreparedView();
    }
    void TearDown() override
    {
        if (world)
            DisposeGWorld(world);
        qb::qd::SetReportedDepthForTesting(0);
        COffScr::PurgeUnused();
        delete director;
        resources.reset();
        ViewsTest::TearDown();
    }
    // An offscreen world of its own as the port (not buffered, so icons use the cache).
    void UseWorld()
    {
        Rect r = R(0, 0, 100, 100);
        ASSERT_EQ(NewGWorld(&world, 32, &r, nullptr, nullptr, 0), noErr);
        SetGWorld(world, nullptr);
        EraseRect(&r);
    }
    uint32_t WorldPixel(short h, short v)
    {
        qb::qd::PixelBuffer buf;
        EXPECT_TRUE(qb::qd::GetPortPixels(world, &buf));
        return qb::qd::ReadPixelARGB(buf, h, v) & 0xFFFFFF;
    }

    std::unique_ptr<TestResources> resources;
    TestDirector* director = nullptr;
    CWindow* window = nullptr;
    GWorldPtr world = nullptr;
};

TEST_F(ColourIcons, SharedIconsLiveUntilTheirLastRelease)
{
    CEIcon* a = CEIcon::AcquireCachedIcon(kRedIcon, kRedIcon);
    CEIcon* b = CEIcon::AcquireCachedIcon(kRedIcon, kRedIcon);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    CEIcon* other = CEIcon::AcquireCachedIcon(kOtherIcon, kOtherIcon);
    CEIcon* withHilite = CEIcon::AcquireCachedIcon(kRedIcon, kBlueIcon);
    EXPECT_NE(other, a);
    EXPECT_NE(withHilite, a);
    EXPECT_TRUE(withHilite->HasHiliteIcon());
    CEIcon::ReleaseCachedIcon(a);
    EXPECT_EQ(b->GetRefCount(), 1);
    EXPECT_EQ(CEIcon::AcquireCachedIcon(kRedIcon, kRedIcon), b);
    CEIcon::ReleaseCachedIcon(b);
    CEIcon::ReleaseCachedIcon(b);
    CEIcon::ReleaseCachedIcon(other);
    CEIcon::ReleaseCachedIcon(withHilite);
    CEIcon::ReleaseCachedIcon(nullptr);
    // Gone with its last user: a fresh icon comes next.
    CEIcon* again = CEIcon::AcquireCachedIcon(kRedIcon, kRedIcon);
    EXPECT_EQ(again->GetRefCount(), 1);
    CEIcon::ReleaseCachedIcon(again);

    EXPECT_THROW(CEIcon::AcquireCachedIcon(4444, 4444), CException);
    EXPECT_THROW(CEIcon(kRedIcon, 4445), CException);
}

TEST_F(ColourIcons, MaskWithEmptyBorderDrawsOnlyInsideTheMask)
{
    CEIcon icon(kRedIcon, kRedIcon);
    EXPECT_TRUE(icon.HasEmptyBorder());
    EXPECT_TRUE(icon.IsRectangular());
    const Rect& r = icon.GetIconRect();
    EXPECT_EQ(r.right - r.left, 14);
    EXPECT_EQ(r.left, 0);
    RgnHandle rgn = NewRgn();
    icon.GetRegion(rgn);
    Rect b;
    GetRegionBounds(rgn, &b);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 14);
    DisposeRgn(rgn);

    icon.Draw(50, 60, kIconNormal, 0);
    EXPECT_EQ(PixelAt(window, 50, 60), 0xFF0000u);
    EXPECT_EQ(PixelAt(window, 63, 73), 0xFF0000u);
    EXPECT_EQ(PixelAt(window, 64, 74), 0xFFFFFFu); // outside the mask
    EXPECT_EQ(PixelAt(window, 49, 59), 0xFFFFFFu);
}

TEST_F(ColourIcons, SelectedStatesUseTheImageOrATint)
{
    CEIcon withImage(kRedIcon, kBlueIcon);
    withImage.Draw(20, 20, kIconSelected, 0);
    EXPECT_EQ(PixelAt(window, 27, 27), 0x0000FFu); // the selected image, no tint
    CEIcon tinted(kRedIcon, kRedIcon);
    tinted.Draw(60, 20, kIconSelected, 0);
    uint32_t p = PixelAt(window, 67, 27);
    EXPECT_LT(p >> 16, 0xFFu); // darkened
    EXPECT_GT(p >> 16, 0x00u);
    EXPECT_EQ(PixelAt(window, 60, 20), 0xFF0000u); // the inset mask leaves the edge
    tinted.Draw(100, 20, kIconNormal, 0);
    EXPECT_EQ(PixelAt(window, 107, 27), 0xFF0000u);
    // Disabled in colour: lightened toward white.
    tinted.Draw(140, 20, kIconNormal | kIconDisabled, 0);
    uint32_t d = PixelAt(window, 147, 27);
    EXPECT_EQ(d >> 16, 0xFFu);
    EXPECT_GT(d & 0xFF, 0u);
    // Ghosted: blended part of the way toward the background pattern's light base colour.
    tinted.Draw(180, 20, kIconGhosted, 0);
    uint32_t g = PixelAt(window, 187, 27);
    EXPECT_GT((g >> 8) & 0xFF, 0x20u);
    EXPECT_LT((g >> 8) & 0xFF, 0xC0u);
}

TEST_F(ColourIcons, InOneBitDisabledIsGrayedAndSelectedInvertedThroughAnOffscreen)
{
    UseWorld();
    qb::qd::SetReportedDepthForTesting(1);
    CEIcon icon(kRedIcon, kRedIcon);
    icon.Draw(10, 10, kIconNormal | kIconDisabled, 0);
    EXPECT_EQ(COffScr::CachedCount(), 1); // drawn through a cached offscreen
    // The gray pattern: neighbours inside the inset mask differ, one of them white.
    uint32_t a = WorldPixel(15, 15), b = WorldPixel(16, 15);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a == 0xFFFFFFu || b == 0xFFFFFFu);
    EXPECT_TRUE(a == 0x000000u || b == 0x000000u);
    // The mask's own edge is not grayed.
    EXPECT_EQ(WorldPixel(10, 15), 0x000000u);
    EXPECT_EQ(WorldPixel(9, 15), 0xFFFFFFu);
    // Selected without a selected image: the inset mask is inverted, the edge stays.
    icon.Draw(40, 10, kIconSelected, 0);
    EXPECT_EQ(WorldPixel(45, 15), 0xFFFFFFu);
    EXPECT_EQ(WorldPixel(40, 15), 0x000000u);
    EXPECT_EQ(qd.thePort, world);
}

TEST_F(ColourIcons, OffTheVisibleRegionNothingIsDrawnNorAnyOffscreenTaken)
{
    UseWorld();
    CEIcon icon(kRedIcon, kRedIcon);
    icon.Draw(-500, -500, kIconNormal, 0);
    icon.Draw(400, 10, kIconSelected, 0);
    HidePen(); // a hidden pen draws nothing either
    icon.Draw(10, 10, kIconNormal, 0);
    ShowPen();
    EXPECT_EQ(WorldPixel(12, 12), 0xFFFFFFu);
    EXPECT_EQ(COffScr::CachedCount(), 0);
    icon.Draw(10, 10, kIconNormal, 0);
    EXPECT_EQ(COffScr::CachedCount(), 1);
    EXPECT_EQ(WorldPixel(12, 12), 0xFF0000u);
    // Drawn again: the same offscreen serves.
    icon.Draw(40, 40, kIconNormal, 0);
    EXPECT_EQ(COffScr::CachedCount(), 1);
    EXPECT_EQ(WorldPixel(42, 42), 0xFF0000u);
}

TEST_F(ColourIcons, LinkedIconsDrawAndJoinTheRegion)
{
    CEIcon icon(kRedIcon, kRedIcon);
    CEIcon badge(kBlueIcon, kBlueIcon);
    icon.linkedIcon = &badge;
    icon.linkedHOffset = 20;
    icon.linkedVOffset = 0;
    RgnHandle rgn = NewRgn();
    icon.GetRegion(rgn);
    Rect b;
    GetRegionBounds(rgn, &b);
    EXPECT_EQ(b.right, 34);
    DisposeRgn(rgn);
    icon.Draw(20, 100, kIconSelected, 0);
    EXPECT_LT(PixelAt(window, 27, 107) >> 16, 0xFFu); // tinted
    EXPECT_EQ(PixelAt(window, 47, 107), 0x0000FFu); // the linked one drawn normal
    // Through an offscreen, which must hold the linked icon too.
    UseWorld();
    icon.Draw(10, 10, kIconNormal, 0);
    EXPECT_EQ(WorldPixel(12, 12), 0xFF0000u);
    EXPECT_EQ(WorldPixel(32, 12), 0x0000FFu);
    EXPECT_EQ(WorldPixel(28, 12), 0xFFFFFFu); // between the two
    EXPECT_EQ(qd.thePort, world);
}

TEST_F(ColourIcons, ShadowRingAndScaling)
{
    CEIcon icon(kRedIcon, kRedIcon);
    icon.DrawShadow(100, 100, false);
    ASSERT_NE(icon.GetLightRegion(), nullptr);
    Rect light, shade;
    GetRegionBounds(icon.GetLightRegion(), &light);
    GetRegionBounds(icon.GetShadeRegion(), &shade);
    EXPECT_FALSE(EmptyRect(&light));
    EXPECT_FALSE(EmptyRect(&shade));
    EXPECT_EQ(light.left, -1); // the top-left half of the ring
    EXPECT_EQ(shade.right, 15); // the bottom-right half
    // Lightened above-left, darkened below-right.
    window->SetPreparedView();
    Rect back = R(80, 80, 140, 140);
    RGBColor mid { 0x8080, 0x8080, 0x8080 };
    RGBForeColor(&mid);
    PaintRect(&back);
    ForeColor(blackColor);
    icon.DrawShadow(100, 100, false);
    EXPECT_GT(PixelAt(window, 99, 104) & 0xFF, 0x80u);
    EXPECT_LT(PixelAt(window, 114, 108) & 0xFF, 0x80u);

    icon.ScaleTo(R(0, 0, 28, 20));
    EXPECT_EQ(icon.GetIconRect().right, 28);
    RgnHandle rgn = NewRgn();
    icon.GetRegion(rgn);
    Rect b;
    GetRegionBounds(rgn, &b);
    EXPECT_EQ(b.right, 28);
    EXPECT_EQ(b.bottom, 20);
    DisposeRgn(rgn);
    gFailedChecks.clear();
    icon.ScaleTo(R(0, 0, 10, 40)); // narrower: refused
    EXPECT_EQ(gFailedChecks.size(), 1u);
    EXPECT_EQ(icon.GetIconRect().right, 28);
    gFailedChecks.clear();
}

} // namespace
} // namespace vtest
