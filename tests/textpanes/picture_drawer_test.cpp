// Picture drawers: sharing by file and by picture content, the cache and the memory it needs,
// picture files with and without their header, and the picture pane.
#include "textpanes_fixture.h"

#include "framework/Exceptions.h"
#include "framework/Garbage.h"
#include "platform/images/imagecodec.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"
#include "textpanes/PictureDrawer.h"
#include "textpanes/PicturePane.h"

#include <fstream>

using namespace tptest;

namespace {

// A picture of one colour, h x w.
Bytes PictureBytes(short h, short w, const RGBColor& colour)
{
    Rect frame { 0, 0, h, w };
    PicHandle pic = OpenPicture(&frame);
    RGBForeColor(&colour);
    PaintRect(&frame);
    // The foreground colour stays set in the port, so it goes back to black for whatever is drawn
    // there next.
    ForeColor(blackColor);
    ClosePicture();
    Bytes bytes = BytesOf(reinterpret_cast<Handle>(pic));
    KillPicture(pic);
    return bytes;
}

constexpr RGBColor kRed { 0xFFFF, 0, 0 };
constexpr RGBColor kBlue { 0, 0, 0xFFFF };

class PictureDrawers : public TextPanesTest {
protected:
    void SetUp() override
    {
        TextPanesTest::SetUp();
        folders.push_back(TempFolder());
    }
    void TearDown() override
    {
        // Both settings outlive a test, so they are put back here, which happens even when an
        // assertion ends the test early.
        qb::memory::SetBudget(savedBudget);
        qb::images::SetPictureDecodingForTesting(-1);
        TextPanesTest::TearDown();
    }
    // A file in the test's folder.
    CFileRef File(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folders.back() + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // written before MakeFSRef looks for it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        FSRef ref;
        EXPECT_EQ(qb::files::MakeFSRef(path, ref), noErr);
        return CFileRef(ref);
    }
    // A picture file starts with 512 bytes that are not part of the picture, zeros here, and the
    // picture data follows them.
    static Bytes WithHeader(const Bytes& picture)
    {
        Bytes file(512, 0);
        file.insert(file.end(), picture.begin(), picture.end());
        return file;
    }
    void DrawInWindow(CPictureDrawer* drawer, const Rect& r)
    {
        window->SetPreparedView();
        SetPort(window->GetMacPort());
        drawer->Draw(r);
    }
    // Read when the fixture is constructed, before SetUp() and the test body, so it holds the
    // budget from before a test changes it.
    size_t savedBudget = qb::memory::Budget();
};

TEST_F(PictureDrawers, UsersOfOneFileShareOneDrawer)
{
    const long before = CPictureDrawer::DrawerCount();
    const CFileRef file = File("red.pict", WithHeader(PictureBytes(20, 30, kRed)));
    CPictureDrawer* a = CPictureDrawer::GetDrawerForFile(file);
    // The second request comes through a separate copy of the reference, so a match cannot rest on
    // being handed the same CFileRef object.
    CPictureDrawer* b = CPictureDrawer::GetDrawerForFile(CFileRef(file));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetUserCount(), 2);
    CPictureDrawer::ReleaseDrawer(a);
    DrawInWindow(b, Rect { 10, 10, 30, 40 }); // the other user still draws
    EXPECT_EQ(PixelAt(window, 20, 20), 0xFF0000u);
    Rect natural;
    b->GetNaturalBounds(natural);
    EXPECT_EQ(natural.bottom, 20);
    EXPECT_EQ(natural.right, 30);
    CPictureDrawer::ReleaseDrawer(b);
    EXPECT_EQ(CPictureDrawer::DrawerCount(), before);
}

TEST_F(PictureDrawers, PictureDrawersAreFoundByContentNotByHandle)
{
    Handle first = HandleOf(PictureBytes(20, 30, kRed));
    Handle same = HandleOf(PictureBytes(20, 30, kRed));
    CPictureDrawer* a = CPictureDrawer::GetDrawerForPicture(reinterpret_cast<PicHandle>(first));
    // This request makes a second user of a, which is why a is released twice at the end.
    EXPECT_EQ(CPictureDrawer::GetDrawerForPicture(reinterpret_cast<PicHandle>(same)), a);
    // The same handle holding another picture (as a freed handle's address reused) is another
    // picture: it gets its own drawer, and the first drawer still shows red.
    const Bytes blue = PictureBytes(40, 50, kBlue);
    // The resize comes before the copy because the blue picture may need more room, and it may
    // move the block, so *first is read again afterwards.
    SetHandleSize(first, Size(blue.size()));
    std::copy(blue.begin(), blue.end(), reinterpret_cast<uint8_t*>(*first));
    CPictureDrawer* c = CPictureDrawer::GetDrawerForPicture(reinterpret_cast<PicHandle>(first));
    EXPECT_NE(c, a);
    // Both handles go before the drawers are used again, so the drawers have to work from data of
    // their own.
    DisposeHandle(first);
    DisposeHandle(same);
    Rect natural;
    c->GetNaturalBounds(natural);
    EXPECT_EQ(natural.right, 50);
    DrawInWindow(a, Rect { 10, 10, 30, 40 });
    EXPECT_EQ(PixelAt(window, 20, 20), 0xFF0000u);
    EXPECT_EQ(a->GetUserCount(), 2);
    CPictureDrawer::ReleaseDrawer(a);
    CPictureDrawer::ReleaseDrawer(a);
    CPictureDrawer::ReleaseDrawer(c);
}

TEST_F(PictureDrawers, TheCacheIsKeptOnlyWhileMemoryIsLeft)
{
    const size_t garbageBefore = GarbageCount();
    const CFileRef file = File("red.pict", WithHeader(PictureBytes(20, 30, kRed)));
    CPictureDrawer* drawer = CPictureDrawer::GetDrawerForFile(file);
    // The drawer adds one garbage entry as soon as it is made, before anything is drawn, and the
    // last release takes it away again.
    EXPECT_EQ(GarbageCount(), garbageBefore + 1);
    DrawInWindow(drawer, Rect { 10, 10, 50, 70 }); // scaled to twice its size
    EXPECT_TRUE(drawer->HasCache());
    // The point is 60 across and 45 down, outside the 30 x 20 area the unscaled picture would
    // cover from (10, 10), so red here shows the scaling.
    EXPECT_EQ(PixelAt(window, 60, 45), 0xFF0000u);
    // Memory runs short: the application's garbage list takes the cache back.
    FreeGarbageMemory(1 << 20, nullptr);
    EXPECT_FALSE(drawer->HasCache());

    // Under a small budget the picture is drawn directly, without a cache.
    qb::memory::SetBudget(qb::memory::BytesInUse() + 20000);
    DrawInWindow(drawer, Rect { 100, 100, 120, 130 });
    EXPECT_FALSE(drawer->HasCache());
    EXPECT_EQ(PixelAt(window, 110, 110), 0xFF0000u);
    CPictureDrawer::ReleaseDrawer(drawer);
    EXPECT_EQ(GarbageCount(), garbageBefore);
}

TEST_F(PictureDrawers, PictureFilesAreReadAfterTheirHeaderAndShortOnesAreRefused)
{
    // The first case is smaller than the 512-byte header itself. The third has the second's
    // content under another extension, so the name must not decide whether a file is read as a
    // picture.
    struct Case {
        const char* name;
        Bytes bytes;
        OSErr error;
    } cases[] = {
        { "short.pict", Bytes(100, 0), eofErr },
        { "headed.pict", WithHeader(PictureBytes(20, 30, kBlue)), noErr },
        { "named-by-content.bin", WithHeader(PictureBytes(20, 30, kBlue)), noErr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This call stands outside the try block: a drawer is made even for the short file, and
        // the error is expected only when GetNaturalBounds() needs the picture.
        CPictureDrawer* drawer = CPictureDrawer::GetDrawerForFile(File(c.name, c.bytes));
        OSErr error = noErr;
        Rect natural {};
        try {
            drawer->GetNaturalBounds(natural);
        } catch (const CException& e) {
            error = e.error;
        }
        EXPECT_EQ(error, c.error);
        if (error == noErr) {
            EXPECT_EQ(natural.right, 30);
        }
        CPictureDrawer::ReleaseDrawer(drawer);
    }
}

TEST_F(PictureDrawers, WithoutPictureDecodingNoDrawerIsMade)
{
    qb::images::SetPictureDecodingForTesting(0);
    const long before = CPictureDrawer::DrawerCount();
    OSErr error = noErr;
    try {
        CPictureDrawer::GetDrawerForPicture(nullptr);
    } catch (const CException& e) {
        error = e.error;
    }
    EXPECT_EQ(error, kErrNoPictureDecoding);
    EXPECT_EQ(CPictureDrawer::DrawerCount(), before);
}

TEST_F(PictureDrawers, ThePicturePaneShowsAndCopiesItsPicture)
{
    auto* pane = new CPicturePane;
    pane->Init(window, director, 200, 150, 10, 10, sizFIXEDLEFT, sizFIXEDTOP);
    EXPECT_FALSE(ScrapHas(FourCC("PICT")));
    pane->HandleCommand(cmdCopy); // nothing to copy yet
    EXPECT_FALSE(ScrapHas(FourCC("PICT")));
    Handle picture = HandleOf(PictureBytes(20, 30, kRed));
    pane->LoadPicture(reinterpret_cast<PicHandle>(picture));
    DisposeHandle(picture); // the drawer keeps its own copy
    Rect32 bounds;
    pane->GetBounds(bounds);
    EXPECT_EQ(bounds.right - bounds.left, 30);
    pane->InvalidateFrame();
    RunSteps();
    EXPECT_EQ(PixelAt(window, 20, 20), 0xFF0000u);
    // Inside the 200 x 150 pane but beyond the 30 x 20 picture, so the background must show.
    EXPECT_EQ(PixelAt(window, 100, 100), 0xFFFFFFu);
    pane->HandleCommand(cmdCopy);
    Bytes copied;
    EXPECT_TRUE(ScrapHas(FourCC("PICT"), &copied));
    Handle copy = HandleOf(copied);
    Rect frame {};
    QDGetPictureBounds(reinterpret_cast<PicHandle>(copy), &frame);
    DisposeHandle(copy);
    EXPECT_EQ(frame.bottom - frame.top, 20);
    EXPECT_EQ(frame.right - frame.left, 30);

    // A picture wider than half the coordinate range stays within it at double size.
    Handle wide = HandleOf(PictureBytes(10, 17000, kRed));
    pane->LoadPicture(reinterpret_cast<PicHandle>(wide));
    DisposeHandle(wide);
    pane->SetZoomMode(kZoomDouble);
    pane->ApplyZoom();
    pane->GetBounds(bounds);
    // Doubling 17000 gives 34000, which a signed 16-bit coordinate cannot hold, so the width stops
    // at 32767, while the height still doubles from 10 to 20.
    EXPECT_EQ(bounds.right - bounds.left, 32767);
    EXPECT_EQ(bounds.bottom - bounds.top, 20);
}

} // namespace
