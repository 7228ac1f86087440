// Picture panes: bounds from the picture's frame, scrolling in a scroll pane, scaling to a
// growing frame, drawing without a picture, who releases which picture, and panes read from
// view templates.
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "views/Picture.h"
#include "views/ScrollBar.h"
#include "views/ScrollPane.h"
#include "views_fixture.h"

namespace vtest {
namespace {

constexpr RGBColor kRed { 0xFFFF, 0, 0 };
constexpr RGBColor kBlue { 0, 0, 0xFFFF };

// Tests build picture panes in a 400 by 300 window and read back its pixels. The two-coloured
// picture from MakePicture shows from a single pixel which half is there, and so whether the
// picture was offset, scrolled or scaled.
class PicturePanes : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        director = NewDirector();
        window = director->OpenWindow(R(40, 40, 440, 340));
        RunSteps(2);
    }
    void TearDown() override
    {
        delete director;
        ViewsTest::TearDown();
    }
    // A picture with the given frame: its left half red, its right half blue.
    PicHandle MakePicture(const Rect& pictureFrame)
    {
        // OpenPicture records what is drawn in the current port, so the window's port is made
        // current first.
        window->SetPreparedView();
        ClipRect(&pictureFrame); // the window's clip must not cut the recorded drawing
        PicHandle pic = OpenPicture(&pictureFrame);
        Rect left = pictureFrame, right = pictureFrame;
        // Both halves share the middle edge: a frame from 20 to 220 splits at 120, with no gap or
        // overlap.
        left.right = right.left = short((pictureFrame.left + pictureFrame.right) / 2);
        RGBForeColor(&kRed);
        PaintRect(&left);
        RGBForeColor(&kBlue);
        PaintRect(&right);
        ForeColor(blackColor);
        ClosePicture();
        // The handle now belongs to the caller, who either gives it to a pane with SetPicture or
        // disposes of it with KillPicture.
        return pic;
    }
    void DrawWindow()
    {
        Rect all = R(0, 0, 400, 300);
        window->DrawWindowContents(&all);
    }
    static uint32_t Rgb(const RGBColor& c)
    {
        // Keeps the high byte of each 16-bit channel to match PixelAt: 0xFFFF becomes 0xFF, so
        // kRed gives 0xFF0000.
        return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8);
    }

    TestDirector* director = nullptr;
    CWindow* window = nullptr;
};

TEST_F(PicturePanes, BoundsComeFromThePictureFrame)
{
    auto* pane = new CPicture(window, window, 300, 200, 10, 10, sizFIXEDLEFT, sizFIXEDTOP);
    // In top, left, bottom, right order this is 100 high and 200 wide. The frame starts away from
    // (0, 0) to show that the bounds keep its size and drop its origin.
    PicHandle pic = MakePicture(Rect { 10, 20, 110, 220 });
    pane->SetPicture(pic);
    Rect32 b;
    pane->GetBounds(b);
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.bottom, 100);
    EXPECT_EQ(b.right, 200);
    EXPECT_TRUE(pane->OwnsPicture());
    EXPECT_FALSE(pane->IsResourcePicture());
    EXPECT_EQ(pane->GetPicture(), pic);
    DrawWindow();
    EXPECT_EQ(PixelAt(window, 15, 15), Rgb(kRed));
    // With the pane at (10, 10), this is picture point (195, 95), near the far corner of the 200
    // by 100 picture and in its blue half.
    EXPECT_EQ(PixelAt(window, 205, 105), Rgb(kBlue));
    EXPECT_EQ(PixelAt(window, 250, 150), 0xFFFFFFu); // beyond the picture
    pane->FitFrameToBounds();
    short w = 0, h = 0;
    pane->GetSize(w, h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
}

TEST_F(PicturePanes, WithoutPictureTheVisibleRectIsErased)
{
    auto* pane = new CPicture(window, window, 100, 80, 10, 10, sizFIXEDLEFT, sizFIXEDTOP);
    window->SetPreparedView();
    Rect dirty = R(0, 0, 200, 200);
    // Blackens more than the pane, so that the erased part and the untouched part can be told
    // apart.
    PaintRect(&dirty);
    pane->SetPicture(nullptr);
    Rect32 b;
    pane->GetBounds(b);
    EXPECT_EQ(b.right - b.left, 0);
    EXPECT_FALSE(pane->OwnsPicture());
    Rect area = R(10, 10, 110, 90);
    pane->DrawAreaNow(&area);
    EXPECT_EQ(PixelAt(window, 50, 50), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(window, 150, 150), 0x000000u); // outside the pane: untouched
    // Turning scaling off without a picture gives empty bounds and no failure.
    pane->SetScaleToFrame(false);
    pane->GetBounds(b);
    EXPECT_EQ(b.bottom - b.top, 0);
    EXPECT_TRUE(gFailedChecks.empty());
}

TEST_F(PicturePanes, LargePictureScrollsInAScrollPane)
{
    auto* scroll
        = new CScrollPane(window, window, 220, 170, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, true, true, true);
    Rect32 interior;
    scroll->GetInteriorRect(interior);
    // Takes the scroll pane's interior size, so the picture pane does not cover the scroll bars.
    auto* pane = new CPicture(scroll, scroll, short(interior.right - interior.left),
        short(interior.bottom - interior.top), 1, 1, sizELASTIC, sizELASTIC);
    pane->SetPicture(MakePicture(R(0, 0, 800, 600)));
    // The 800 by 600 bounds exceed the interior in both directions, so both bars get a maximum
    // above zero.
    scroll->AttachPanorama(pane);
    RunSteps(2);
    ASSERT_NE(scroll->GetHBar(), nullptr);
    EXPECT_GT(scroll->GetHBar()->GetMaxValue(), 0);
    EXPECT_GT(scroll->GetVBar()->GetMaxValue(), 0);
    DrawWindow();
    EXPECT_EQ(PixelAt(window, 50, 50), Rgb(kRed));
    // Scrolled to the right half: the blue part shows at the same window point.
    pane->ScrollToPosition(Point32 { 0, 500 }, true);
    RunSteps(2);
    DrawWindow();
    EXPECT_EQ(PixelAt(window, 50, 50), Rgb(kBlue));
    EXPECT_EQ(scroll->GetHBar()->GetValue(), 500);
}

TEST_F(PicturePanes, ScaledPictureFollowsAGrowingFrame)
{
    auto* pane = new CPicture(window, window, 100, 50, 10, 10, sizFIXEDLEFT, sizFIXEDTOP);
    pane->SetPicture(MakePicture(R(0, 0, 40, 20)));
    pane->SetScaleToFrame(true);
    EXPECT_TRUE(pane->IsScaledToFrame());
    // The Rect holds a change for each edge: the bottom moves by 50 and the right by 100, so the
    // 100 by 50 frame becomes 200 by 100.
    pane->ChangeSizeBy(Rect { 0, 0, 50, 100 }, true);
    Rect32 f, b;
    pane->GetFrameRect(f);
    pane->GetBounds(b);
    EXPECT_EQ(b.right - b.left, f.right - f.left);
    EXPECT_EQ(b.bottom - b.top, f.bottom - f.top);
    EXPECT_EQ(f.right - f.left, 200);
    DrawWindow();
    EXPECT_EQ(PixelAt(window, 15, 15), Rgb(kRed));
    EXPECT_EQ(PixelAt(window, 205, 95), Rgb(kBlue)); // the picture fills the grown frame
    // Back to natural size: the bounds are the picture's again.
    pane->SetScaleToFrame(false);
    pane->GetBounds(b);
    EXPECT_EQ(b.right, 40);
    EXPECT_EQ(b.bottom, 20);
}

TEST_F(PicturePanes, ResourcePicturesAndCallerPicturesAreReleasedByTheirOwners)
{
    TestResources resources;
    PicHandle made = MakePicture(R(0, 0, 30, 30));
    Size size = GetHandleSize(reinterpret_cast<Handle>(made));
    // The bytes are copied out before KillPicture, which makes the handle and its data invalid.
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*made), reinterpret_cast<uint8_t*>(*made) + size);
    KillPicture(made);
    resources.Add(FourCC("PICT"), 700, bytes);

    // A purgeable resource picture stays the resource layer's.
    Handle res = GetResource(FourCC("PICT"), 700);
    ASSERT_NE(res, nullptr);
    // Purgeable, so the purge below can empty the block while the handle itself stays valid.
    HPurge(res);
    auto* pane = new CPicture(window, window, 100, 100, 10, 10, sizFIXEDLEFT, sizFIXEDTOP);
    pane->SetPictureByID(700);
    // The pane uses the resource's own handle, not a copy, which is why it must not dispose of it.
    EXPECT_EQ(pane->GetPicture(), reinterpret_cast<PicHandle>(res));
    EXPECT_TRUE(pane->IsResourcePicture());
    EXPECT_FALSE(pane->OwnsPicture());
    // Purged meanwhile: drawing loads it again.
    qb::memory::PurgeAllPurgeable();
    DrawWindow();
    EXPECT_EQ(PixelAt(window, 12, 12), Rgb(kRed));
    delete pane;
    // Deleting the pane leaves the handle alive, so the test releases the resource itself.
    EXPECT_TRUE(qb::memory::IsValidHandle(res));
    ReleaseResource(res);

    // A caller's picture is disposed with the pane.
    PicHandle own = MakePicture(R(0, 0, 300, 300));
    // Measured while the picture exists but before the pane does, so the pane's own allocations
    // are not counted in it.
    size_t before = qb::memory::BytesInUse();
    Size ownSize = GetHandleSize(reinterpret_cast<Handle>(own));
    auto* owner = new CPicture(window, window, 100, 100, 10, 10, sizFIXEDLEFT, sizFIXEDTOP);
    owner->SetPicture(own);
    EXPECT_TRUE(owner->OwnsPicture());
    delete owner;
    // Memory in use must fall by the picture's size, give or take 64 bytes: for a 1000-byte
    // picture, by at least 936.
    EXPECT_LE(qb::memory::BytesInUse() + size_t(ownSize), before + 64);

    auto* missing = new CPicture(window, window, 100, 100, 10, 10, sizFIXEDLEFT, sizFIXEDTOP);
    try {
        missing->SetPictureByID(4321);
        // Reached when SetPictureByID returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "no error for a missing picture";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, resNotFound);
    }
    // The failed load leaves the pane without a picture rather than with a bad handle.
    EXPECT_EQ(missing->GetPicture(), nullptr);
}

TEST_F(PicturePanes, TemplatesGiveThePictureAndTheScaling)
{
    TestResources resources;
    PicHandle made = MakePicture(R(0, 0, 30, 30));
    Size size = GetHandleSize(reinterpret_cast<Handle>(made));
    resources.Add(FourCC("PICT"), 701,
        std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*made), reinterpret_cast<uint8_t*>(*made) + size));
    KillPicture(made);
    // View, pane (100 by 80 at (10, 10)), panorama (scales 1), then the picture ID and the scale flag.
    auto templateOf = [](short pictureID, short scale, bool cut) {
        std::vector<uint8_t> b;
        qb::ByteWriter w(b);
        // 21 values of two bytes each make the 42 bytes checked below. The order is the one
        // InitFromTemplate reads, so a field added or dropped here shifts all that follow.
        const std::vector<int16_t> fields { 1, 1, 0, 100, 80, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, 0, 0, 0, 0,
            0, 0, 1, 1, 0, 0, pictureID, scale };
        for (int16_t v : fields)
            w.s16(v);
        if (cut)
            b.resize(b.size() - 2);
        return b;
    };
    std::vector<uint8_t> scaled = templateOf(701, 1, false);
    ASSERT_EQ(scaled.size(), 42u);
    auto* pane = new CPicture;
    qb::ByteReader r(scaled.data(), scaled.size());
    pane->InitFromTemplate(window, window, r);
    EXPECT_TRUE(pane->IsScaledToFrame());
    ASSERT_NE(pane->GetPicture(), nullptr);
    EXPECT_TRUE(pane->IsResourcePicture());
    DrawWindow();
    // The frame spans 10 to 110, so its halves meet at 60: 50 is red and 100 is blue. Unscaled,
    // the picture would end at 40 and both points would miss it.
    EXPECT_EQ(PixelAt(window, 50, 50), Rgb(kRed)); // the 30-pixel picture fills the frame
    EXPECT_EQ(PixelAt(window, 100, 80), Rgb(kBlue));

    // Picture ID 0 stands for no picture: the pane stays empty and no resource error is raised,
    // unlike an ID that cannot be found.
    std::vector<uint8_t> none = templateOf(0, 0, false);
    auto* empty = new CPicture;
    qb::ByteReader rn(none.data(), none.size());
    empty->InitFromTemplate(window, window, rn);
    EXPECT_EQ(empty->GetPicture(), nullptr);
    EXPECT_FALSE(empty->IsScaledToFrame());

    std::vector<uint8_t> shortOne = templateOf(701, 1, true);
    auto* cut = new CPicture;
    qb::ByteReader rc(shortOne.data(), shortOne.size());
    try {
        cut->InitFromTemplate(window, window, rc);
        ADD_FAILURE() << "no error for a template without the scale flag";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, eofErr);
    }
    // The ID 701 exists and could be read, yet a template that ends too early leaves no picture in
    // the pane.
    EXPECT_EQ(cut->GetPicture(), nullptr);
    // A pane whose initialisation threw must still be deletable.
    delete cut;
}

} // namespace
} // namespace vtest
