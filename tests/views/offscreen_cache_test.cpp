// The offscreen cache: reuse by device and size, refusal of invisible areas, rebuilding after
// a depth change, purging, and drawing through an offscreen into the window.
#include "platform/quickdraw/qdhooks.h"
#include "views/OffScreen.h"
#include "views_fixture.h"

namespace vtest {
namespace {

// The offscreen cache is static and outlives each test, so it is emptied on both sides of one.
// Offscreens obtained through the fixture are tracked in `held`, which lets TearDown give them
// back even when an assertion ends a test early.
class OffscreenCache : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        COffScr::PurgeUnused();
        director = NewDirector();
        window = director->OpenWindow(R(40, 40, 440, 340));
        RunSteps(2);
        // Obtain works against the current port, so the window's port and coordinates have to be
        // set first.
        window->SetPreparedView();
    }
    void TearDown() override
    {
        // Releasing comes before purging, because PurgeUnused keeps offscreens still in use.
        for (COffScr* o : held)
            COffScr::Release(o);
        COffScr::PurgeUnused();
        qb::qd::SetReportedDepthForTesting(0);
        // Empty unless a test saved the screens before changing them.
        if (!savedScreens.empty())
            qb::qd::SetScreens(savedScreens, 0);
        delete director;
        ViewsTest::TearDown();
    }
    COffScr* Obtain(const Rect& r)
    {
        COffScr* o = COffScr::Obtain(r);
        // Refused areas give null, which must not reach Release in TearDown.
        if (o)
            held.push_back(o);
        return o;
    }
    void Release(COffScr* o)
    {
        COffScr::Release(o);
        // Forgets the pointer so that TearDown does not release it a second time.
        std::erase(held, o);
    }

    TestDirector* director = nullptr;
    CWindow* window = nullptr;
    std::vector<COffScr*> held;
    std::vector<qb::qd::ScreenDesc> savedScreens; // put back after a test that changed them
};

TEST_F(OffscreenCache, IdleOffscreensAreReusedForSmallerAreas)
{
    COffScr* a = Obtain(R(0, 0, 100, 50));
    // The same size as the first, but that one is still in use, so a second offscreen is made.
    COffScr* b = Obtain(R(10, 10, 110, 60));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetWidth(), 112); // rounded up to a multiple of 16
    EXPECT_EQ(a->GetHeight(), 50);
    EXPECT_EQ(a->GetDevice(), GetMaxDevice(&qd.screenBits.bounds));
    Release(a);
    Release(b);
    // 90 by 40 fits both idle offscreens of 112 by 50; the first one made is chosen.
    COffScr* c = Obtain(R(5, 5, 95, 45));
    EXPECT_EQ(c, a);
    EXPECT_EQ(c->GetUseCount(), 1);
    EXPECT_EQ(COffScr::CachedCount(), 2);
    // Larger than any cached one: a new offscreen.
    COffScr* d = Obtain(R(0, 0, 300, 200));
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    EXPECT_EQ(COffScr::CachedCount(), 3);
}

TEST_F(OffscreenCache, EachScreenDeviceKeepsItsOwnOffscreens)
{
    for (GDHandle d = GetDeviceList(); d; d = GetNextDevice(d))
        savedScreens.push_back({ (*d)->gdRect, (*d)->qbWorkArea });
    Rect main = savedScreens.front().bounds;
    // Rect lists top, left, bottom, right, so this screen starts at the main screen's right edge
    // and is 1280 pixels wide.
    Rect beside { main.top, main.right, main.bottom, short(main.right + 1280) };
    std::vector<qb::qd::ScreenDesc> two = savedScreens;
    // Inserted at index 1, the main screen stays first and the new one is the next device after
    // it.
    two.insert(two.begin() + 1, { beside, Rect {} });
    qb::qd::SetScreens(two, 0);
    GDHandle second = GetNextDevice(GetMainDevice());
    auto obtainAt = [&](short h, const Rect& area) {
        // The area is in window coordinates, so moving the window is what selects the screen. The
        // port is prepared again after the move.
        window->MoveTo(h, 100);
        window->SetPreparedView();
        return Obtain(area);
    };
    COffScr* there = obtainAt(short(beside.left + 100), R(0, 0, 100, 50));
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(there->GetDevice(), second);
    Release(there);
    COffScr* here = obtainAt(100, R(0, 0, 100, 50));
    ASSERT_NE(here, nullptr);
    EXPECT_NE(here, there); // an idle offscreen of another screen does not serve
    EXPECT_EQ(here->GetDevice(), GetMainDevice());
    Release(here);
    // Both offscreens are idle and large enough for 90 by 40, so the device alone decides which is
    // returned.
    EXPECT_EQ(obtainAt(short(beside.left + 100), R(0, 0, 90, 40)), there);
    EXPECT_EQ(obtainAt(100, R(0, 0, 90, 40)), here);
}

TEST_F(OffscreenCache, AreasOutsideTheVisibleRegionGetNone)
{
    // The window is 400 by 300: this area ends left of it and the next starts right of it.
    EXPECT_EQ(Obtain(R(-300, -300, -200, -200)), nullptr);
    EXPECT_EQ(Obtain(R(2000, 10, 2100, 60)), nullptr);
    EXPECT_EQ(Obtain(R(50, 50, 50, 90)), nullptr); // empty
    EXPECT_EQ(COffScr::CachedCount(), 0);
}

TEST_F(OffscreenCache, WideAreasKeepTheirWholeWidth)
{
    // A width past 16383 pixels must not lose its high bits when rounded.
    for (short w : { short(16380), short(20000), short(32767) }) {
        COffScr* o = Obtain(R(0, 0, w, 1));
        ASSERT_NE(o, nullptr) << w;
        EXPECT_GE(o->GetWidth(), w);
        Release(o);
        COffScr::PurgeUnused();
    }
}

TEST_F(OffscreenCache, DepthChangeRebuildsOnNextLock)
{
    COffScr* o = Obtain(R(0, 0, 64, 32));
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->Lock(P(0, 0)));
    o->Unlock();
    // Changing the depth does not touch the offscreen; the next Lock notices, rebuilds it and
    // returns true. The lock after that returns false again.
    qb::qd::SetReportedDepthForTesting(8);
    EXPECT_TRUE(o->Lock(P(0, 0)));
    EXPECT_EQ(o->GetDepth(), 8);
    EXPECT_EQ(GetPixDepth(GetGWorldPixMap(o->GetGWorld())), 8);
    o->Unlock();
    EXPECT_FALSE(o->Lock(P(0, 0)));
    o->Unlock();
}

TEST_F(OffscreenCache, PurgeKeepsOffscreensInUse)
{
    COffScr* used = Obtain(R(0, 0, 100, 50));
    // Obtained before anything is released, otherwise it would be the first offscreen reused.
    COffScr* idle = Obtain(R(0, 0, 100, 50));
    Release(idle);
    EXPECT_EQ(COffScr::CachedCount(), 2);
    COffScr::PurgeUnused();
    EXPECT_EQ(COffScr::CachedCount(), 1);
    EXPECT_EQ(used->GetUseCount(), 1);
    // The one kept is the one in use: it is not handed out again while used.
    COffScr* other = Obtain(R(0, 0, 100, 50));
    EXPECT_NE(other, used);
}

TEST_F(OffscreenCache, LockedOffscreensCannotBeReleased)
{
    COffScr* o = Obtain(R(0, 0, 20, 20));
    o->Lock(P(0, 0));
    gFailedChecks.clear();
    // Called directly because the refused release leaves the offscreen in use: the fixture's
    // Release would drop it from `held`, and TearDown could not give it back.
    COffScr::Release(o);
    EXPECT_EQ(gFailedChecks.size(), 1u);
    EXPECT_EQ(o->GetUseCount(), 1);
    o->Unlock();
    o->Unlock(); // not locked any more
    EXPECT_EQ(gFailedChecks.size(), 2u);
    // The surplus Unlock is reported and must not take the count below zero.
    EXPECT_EQ(o->GetLockCount(), 0);
    gFailedChecks.clear();
}

TEST_F(OffscreenCache, DrawsWithWindowCoordinatesAndCopiesBack)
{
    const Rect area = R(30, 40, 90, 80);
    COffScr* o = Obtain(area);
    ASSERT_NE(o, nullptr);
    CGrafPtr windowPort = window->GetMacPort();
    // Passing the area's top left lines the offscreen up with the window, so (30, 40) names the
    // same pixel in both.
    o->Lock(P(area.left, area.top));
    EXPECT_TRUE(o->IsDrawing());
    EXPECT_EQ(CGrafPtr(qd.thePort), o->GetGWorld());
    // Same local coordinates as in the window.
    RGBColor red { 0xFFFF, 0, 0 };
    RGBForeColor(&red);
    Rect inner = R(40, 50, 60, 70);
    PaintRect(&inner);
    ForeColor(blackColor);
    // Nothing reaches the window before the copy.
    EXPECT_NE(PixelAt(window, 45, 55), 0xFF0000u);
    o->Lock(P(area.left, area.top)); // nested
    o->CopyToPort(area, area);
    EXPECT_EQ(CGrafPtr(qd.thePort), o->GetGWorld()); // current again after the copy
    // Locks nest: it takes as many Unlocks as Locks before the window's port is current again.
    o->Unlock();
    o->Unlock();
    EXPECT_EQ(CGrafPtr(qd.thePort), windowPort);
    EXPECT_EQ(PixelAt(window, 45, 55), 0xFF0000u);
    // This point is inside the copied area but outside the red square, so the unpainted part of
    // the offscreen has to be white too.
    EXPECT_EQ(PixelAt(window, 35, 45), 0xFFFFFFu);
}

TEST_F(OffscreenCache, MaskedCopyTouchesOnlyTheMask)
{
    const Rect area = R(0, 0, 100, 100);
    COffScr* o = Obtain(area);
    ASSERT_NE(o, nullptr);
    o->Lock(P(0, 0));
    PaintRect(&area); // black everywhere
    RgnHandle mask = NewRgn();
    Rect m = R(10, 10, 20, 20);
    RectRgn(mask, &m);
    o->CopyMasked(mask, area, area);
    o->Unlock();
    DisposeRgn(mask);
    EXPECT_EQ(PixelAt(window, 15, 15), 0x000000u);
    // Inside the copied rectangle, which is black in the offscreen, but outside the 10 to 20 mask,
    // so the window keeps its white.
    EXPECT_EQ(PixelAt(window, 30, 30), 0xFFFFFFu);
}

} // namespace
} // namespace vtest
