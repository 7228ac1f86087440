// Window geometry: part codes, moving and sizing with their bounds-changed events, the user's
// drags, zooming, the window manager's bounds changes and windows from "WIND" resources.
#include "windows_fixture.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <filesystem>

using namespace qb;

namespace {

// Takes references so that a temporary such as R(...) can be compared directly; EqualRect itself
// needs addresses.
bool Same(const Rect& a, const Rect& b) { return EqualRect(&a, &b); }

Rect Content(WindowPtr w)
{
    Rect r {};
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
}

// One entry per bounds-changed event in each vector, so the same index in all three describes the
// same event. The tests use the length to prove that a call sent an event or sent none.
struct BoundsLog {
    std::vector<UInt32> attributes;
    std::vector<Rect> previous, current;
};

// The user data is the BoundsLog passed to Install, so the log has to outlive the events sent to
// it.
OSStatus LogBounds(EventHandlerCallRef, EventRef e, void* d)
{
    auto* log = static_cast<BoundsLog*>(d);
    UInt32 attrs = 0;
    Rect prev {}, cur {};
    GetEventParameter(e, kEventParamAttributes, typeUInt32, nullptr, sizeof attrs, nullptr, &attrs);
    GetEventParameter(e, kEventParamPreviousBounds, typeQDRectangle, nullptr, sizeof prev, nullptr, &prev);
    GetEventParameter(e, kEventParamCurrentBounds, typeQDRectangle, nullptr, sizeof cur, nullptr, &cur);
    log->attributes.push_back(attrs);
    log->previous.push_back(prev);
    log->current.push_back(cur);
    // Reports the event as not handled, so logging doesn't stop it from going on to other
    // handlers.
    return eventNotHandledErr;
}

TEST_F(WindowsTest, FindWindowNamesTheParts)
{
    // Content (100,100)-(400,300); headless frame: 22-px title bar, 1-px border.
    WindowPtr w = Doc(R(100, 100, 400, 300));
    // Has neither a grow box nor a close box, so points that would hit those in w must fall back
    // to content and drag here.
    const Rect plainBounds = R(600, 100, 700, 200);
    WindowPtr noGrow = NewCWindow(nullptr, &plainBounds, nullptr, true, noGrowDocProc, nullptr, false, 0);
    struct Row {
        Point where;
        WindowPartCode part;
        WindowPtr window;
    };
    // Points are global, h before v. (392,292) and (384,284) lie on either side of the grow box's
    // corner, 8 and 16 pixels in from the bottom right. (99,200) is on the 1-pixel left border,
    // which drags like the title bar. (613,89) has the same offset from its window as the close
    // box hit at (113,89), 13 right and 11 up, but gives inDrag because that window has no close
    // box.
    const Row rows[] = {
        { P(200, 200), inContent, w },
        { P(392, 292), inGrow, w },
        { P(384, 284), inContent, w },
        { P(200, 85), inDrag, w },
        { P(113, 89), inGoAway, w },
        { P(385, 89), inZoomOut, w },
        { P(99, 200), inDrag, w },
        { P(50, 50), inDesk, nullptr },
        { P(695, 195), inContent, noGrow },
        { P(613, 89), inDrag, noGrow },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.where.h << "," << r.where.v);
        // Starts as a non-null junk value, so the inDesk row passes only if FindWindow really
        // writes null.
        WindowPtr found = reinterpret_cast<WindowPtr>(1);
        EXPECT_EQ(FindWindow(r.where, &found), r.part);
        EXPECT_EQ(found, r.window);
    }
    HideWindow(w);
    WindowPtr found = nullptr;
    EXPECT_EQ(FindWindow(P(200, 200), &found), inDesk);
}

TEST_F(WindowsTest, MovingAndSizingChangeTheRegionsAndTellTheWindow)
{
    WindowPtr w = Doc(R(100, 100, 300, 250));
    // Empties the update region left by showing the window, so the later checks see only what
    // SizeWindow adds.
    BeginUpdate(w);
    EndUpdate(w);
    BoundsLog log;
    Install(GetWindowEventTarget(w), LogBounds, { { kEventClassWindow, kEventWindowBoundsChanged } }, &log);
    SetPort(w);
    ForeColor(blackColor);
    // One black pixel at the local origin, looked for again after the resize to show that the old
    // drawing survived.
    Rect dot = R(0, 0, 1, 1);
    PaintRect(&dot);

    MoveWindow(w, 150, 120, false);
    EXPECT_TRUE(Same(Content(w), R(150, 120, 350, 270)));
    EXPECT_TRUE(Same(headless::WindowClientBounds(w), R(150, 120, 350, 270)));
    // LocalToGlobal works on the current port, set to w above, so the local origin must map to the
    // content's new top left corner.
    Point p { 0, 0 };
    LocalToGlobal(&p);
    EXPECT_EQ(p.h, 150);
    EXPECT_EQ(p.v, 120);
    MoveWindow(w, 150, 120, false); // no change, no event

    SizeWindow(w, 250, 200, true);
    SizeWindow(w, 0, 100, true); // ignored
    // Four calls but two events: the move to the same place and the zero-width size leave no trace
    // in the log.
    ASSERT_EQ(log.attributes.size(), 2u);
    EXPECT_EQ(log.attributes[0], UInt32(kWindowBoundsChangeOriginChanged));
    EXPECT_EQ(log.attributes[1], UInt32(kWindowBoundsChangeSizeChanged));
    EXPECT_TRUE(Same(log.previous[1], R(150, 120, 350, 270)));
    EXPECT_TRUE(Same(log.current[1], R(150, 120, 400, 320)));
    EXPECT_TRUE(Same(w->portRect, R(0, 0, 250, 200)));
    // The drawing is kept; the new area waits for an update.
    auto px = headless::WindowPixels(w);
    EXPECT_EQ(px.width, 250);
    EXPECT_EQ(px.pixels[0] & 0xFFFFFF, 0u);
    // The region is in global coordinates. Growing from 200 x 150 to 250 x 200 adds a strip at h
    // 350 to 400 and one at v 270 to 320; the first two points lie in those strips, the third in
    // the old area, which must not be redrawn.
    RgnHandle upd = NewRgn();
    GetWindowRegion(w, kWindowUpdateRgn, upd);
    EXPECT_TRUE(PtInRgn(P(380, 200), upd));
    EXPECT_TRUE(PtInRgn(P(200, 300), upd));
    EXPECT_FALSE(PtInRgn(P(200, 200), upd));
    DisposeRgn(upd);

    // Without fUpdate nothing is added.
    BeginUpdate(w);
    EndUpdate(w);
    SizeWindow(w, 300, 200, false);
    EXPECT_TRUE(EmptyRgn(w->updateRgn));

    // Structure bounds set the content inside the frame.
    Rect s = R(9, 18, 311, 323);
    ASSERT_EQ(SetWindowBounds(w, kWindowStructureRgn, &s), noErr);
    EXPECT_TRUE(Same(Content(w), R(10, 40, 310, 322)));
    EXPECT_EQ(SetWindowBounds(w, kWindowTitleBarRgn, &s), errWindowRegionCodeInvalid);
}

TEST_F(WindowsTest, DraggingMovesByThePointerPinnedInsideTheLimits)
{
    WindowPtr back = Doc(R(100, 100, 300, 250));
    WindowPtr front = Doc(R(400, 100, 600, 250));
    (void)front;
    BoundsLog log;
    Install(
        GetWindowEventTarget(back), LogBounds, { { kEventClassWindow, kEventWindowBoundsChanged } }, &log);
    Rect limits = R(4, 4, 1276, 1020);

    // The moves and the release are supplied before DragWindow is called, because it tracks the
    // mouse itself and returns only when the drag has ended.
    Press(P(150, 90));
    headless::MouseMove(P(160, 100), 0, 2);
    headless::MouseUp(P(170, 120), 0, 1, 2);
    DragWindow(back, P(150, 90), &limits);
    // The release decides, not the move on the way: (170,120) less (150,90) is 20 right and 30
    // down, so the corner goes from (100,100) to (120,130).
    EXPECT_TRUE(Same(Content(back), R(120, 130, 320, 280)));
    EXPECT_EQ(FrontNonFloatingWindow(), back); // selected
    ASSERT_EQ(log.attributes.size(), 1u);
    EXPECT_EQ(log.attributes[0], UInt32(kWindowBoundsChangeUserDrag | kWindowBoundsChangeOriginChanged));

    // With the command key down it moves without coming forward; the pointer stops at the limits.
    SelectWindow(front);
    headless::KeyDown(kVK_Command, cmdKey);
    headless::DeliverAll();
    Press(P(150, 100), cmdKey);
    headless::MouseUp(P(-100, -100), cmdKey);
    DragWindow(back, P(150, 100), &limits);
    // The release at (-100,-100) is pinned to the limits' corner (4,4), a shift of -146 and -96,
    // which puts the content's top left at (-26,34). The pointer is pinned, not the window, so
    // part of it may leave the limits.
    EXPECT_TRUE(Same(Content(back), R(120 + 4 - 150, 130 + 4 - 100, 320 + 4 - 150, 280 + 4 - 100)));
    EXPECT_EQ(FrontNonFloatingWindow(), front);
}

TEST_F(WindowsTest, GrowingGivesTheNewSizeWithinTheLimits)
{
    WindowPtr w = Doc(R(100, 100, 300, 250));
    Rect limits = R(100, 80, 400, 300); // min width 100, min height 80, max 400 x 300
    struct Case {
        Point release;
        long expected;
    };
    // The result packs the height in the high word and the width in the low word. Releasing at
    // (330,290) adds 30 and 40 to the 200 x 150 content, giving width 230 and height 190. Zero
    // means that the size did not change.
    const Case cases[] = {
        { P(330, 290), (long(190) << 16) | 230 },
        { P(700, 700), (long(300) << 16) | 400 }, // up to the maximum
        { P(0, 0), (long(80) << 16) | 100 }, // down to the minimum
        { P(300, 250), 0 }, // unchanged
    };
    for (const Case& c : cases) {
        Press(P(300, 250));
        headless::MouseUp(c.release);
        EXPECT_EQ(GrowWindow(w, P(300, 250), &limits), c.expected);
    }
    EXPECT_TRUE(Same(Content(w), R(100, 100, 300, 250))); // GrowWindow only measures

    // With no limits passed to ResizeWindow, the window's own apply. The drag asks for 400 x 160;
    // the width is cut to 250 and the height is within 90 to 200, so the result is
    // (100,100)-(350,260).
    HISize min { 120, 90 }, max { 250, 200 };
    SetWindowResizeLimits(w, &min, &max);
    Press(P(300, 250));
    headless::MouseUp(P(500, 260));
    Rect result;
    EXPECT_TRUE(ResizeWindow(w, P(300, 250), nullptr, &result));
    EXPECT_TRUE(Same(result, R(100, 100, 350, 260)));
}

TEST_F(WindowsTest, ZoomingGoesBetweenTheUserAndTheStandardState)
{
    WindowPtr w = Doc(R(100, 100, 300, 250));
    BoundsLog log;
    Install(GetWindowEventTarget(w), LogBounds, { { kEventClassWindow, kEventWindowBoundsChanged } }, &log);
    EXPECT_FALSE(IsWindowInStandardState(w, nullptr, nullptr));

    // Larger than the screen in both directions, so the available area sets the size.
    Point ideal { 32767, 32767 };
    ASSERT_EQ(ZoomWindowIdeal(w, inZoomOut, &ideal), noErr);
    // The whole screen (1280 x 1024) less the frame.
    EXPECT_TRUE(Same(Content(w), R(1, 22, 1279, 1023)));
    EXPECT_TRUE(IsWindowInStandardState(w, &ideal, nullptr));
    // Zooming out must have kept the earlier bounds, since zooming in returns to them.
    Rect user;
    GetWindowIdealUserState(w, &user);
    EXPECT_TRUE(Same(user, R(100, 100, 300, 250)));
    ASSERT_EQ(ZoomWindowIdeal(w, inZoomIn, &ideal), noErr);
    EXPECT_TRUE(Same(Content(w), R(100, 100, 300, 250)));
    ASSERT_EQ(log.attributes.size(), 2u);
    EXPECT_TRUE(log.attributes[0] & kWindowBoundsChangeZoom);

    // A smaller ideal size stays where it fits.
    Point small { 150, 400 }; // v = height, h = width
    ZoomWindowIdeal(w, inZoomOut, &small);
    // The top left corner stays at (100,100): 100 + 400 gives the right edge 500 and 100 + 150 the
    // bottom 250.
    EXPECT_TRUE(Same(Content(w), R(100, 100, 500, 250)));
    EXPECT_EQ(ZoomWindowIdeal(w, inContent, &small), paramErr);
}

TEST_F(WindowsTest, BoundsChangesFromTheWindowManager)
{
    // Set before the window is made. The strip takes the top 20 pixels of the client area, so the
    // content begins 20 pixels below the client top in the numbers that follow.
    qb::windows::SetDefaultStripHeight(20);
    WindowPtr w = Doc(R(100, 100, 300, 250));
    BeginUpdate(w);
    EndUpdate(w);
    BoundsLog log;
    Install(GetWindowEventTarget(w), LogBounds, { { kEventClassWindow, kEventWindowBoundsChanged } }, &log);
    // The client area is 200 x 170, the 20-pixel strip plus the unchanged 200 x 150 content, so
    // this counts as a move only. The next call keeps the corner and adds 100 each way, so it
    // counts as a resize only.
    headless::UserSetBounds(w, R(50, 60, 250, 230)); // the client area: strip + content
    headless::UserSetBounds(w, R(50, 60, 350, 330));
    Drain();
    ASSERT_EQ(log.attributes.size(), 2u);
    EXPECT_EQ(log.attributes[0], UInt32(kWindowBoundsChangeUserDrag | kWindowBoundsChangeOriginChanged));
    EXPECT_EQ(log.attributes[1], UInt32(kWindowBoundsChangeUserResize | kWindowBoundsChangeSizeChanged));
    EXPECT_TRUE(Same(Content(w), R(50, 80, 350, 330)));
    // The pixel buffer covers the strip as well as the content: 20 + 250.
    EXPECT_EQ(headless::WindowPixels(w).height, 270);
    Rect upd;
    // This gives the box around an L-shaped region, which equals the whole content. The point test
    // below is what shows that the old area was left out.
    GetWindowBounds(w, kWindowUpdateRgn, &upd);
    EXPECT_TRUE(Same(upd, R(50, 80, 350, 330))); // the new area: right and bottom
    EXPECT_FALSE(PtInRgn(P(100, 100), w->updateRgn));
}

TEST_F(WindowsTest, WindowsFromResources)
{
    std::string path = (std::filesystem::temp_directory_path() / "qb-windows-test.rsrc").string();
    // A file left by an interrupted run would otherwise bring its old resources into this one.
    std::filesystem::remove(path);
    qb::res::CreateResFileAtPath(path);
    ResFileRefNum file = qb::res::OpenResFileAtPath(path, 3);
    ASSERT_GT(file, 0);
    // Writes the bounds as top, left, bottom, right, then the window kind, the visible and close
    // box flags, the reference value and a title with a leading length byte. `cut` drops bytes
    // from the end while the length byte stays: "Damaged" cut by 3 claims 7 characters but holds
    // 4.
    auto wind = [](bool visible, const char* title, size_t cut) {
        std::vector<uint8_t> bytes;
        qb::ByteWriter out(bytes);
        for (int16_t v : { 40, 30, 240, 330 })
            out.s16(v);
        out.s16(zoomDocProc);
        out.u16(visible ? 1 : 0);
        out.u16(1);
        out.u32(0x12345678);
        out.u8(uint8_t(std::strlen(title)));
        out.bytes(title, std::strlen(title));
        bytes.resize(bytes.size() - cut);
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        return h;
    };
    AddResource(wind(true, "Journal", 0), FourCC("WIND"), 600, nullptr);
    AddResource(wind(false, "Hidden", 0), FourCC("WIND"), 601, nullptr);
    AddResource(wind(true, "Damaged", 3), FourCC("WIND"), 602, nullptr); // title runs past the end

    WindowPtr w = GetNewCWindow(600, nullptr, kFirstWindowOfClass);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(Same(Content(w), R(30, 40, 330, 240)));
    EXPECT_EQ(GetWRefCon(w), 0x12345678u);
    Str255 title;
    GetWTitle(w, title);
    // Str255 keeps its length in the first byte, so the text is built from that count and not from
    // a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Journal");
    EXPECT_EQ(headless::WindowTitle(w), "Journal");
    EXPECT_TRUE(w->goAwayFlag);

    WindowPtr hidden = GetNewCWindow(601, nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(IsWindowVisible(hidden));
    // A damaged resource and an ID that was never added both give null instead of a half-built
    // window.
    EXPECT_EQ(GetNewCWindow(602, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetNewCWindow(603, nullptr, nullptr), nullptr);
    CloseResFile(file);
    std::filesystem::remove(path);
}

TEST_F(WindowsTest, TitlesAndIdentity)
{
    WindowPtr w = Doc(R(100, 100, 300, 250));
    // A length byte of 6, then the text in Mac Roman, where 0x8E is é. The literal is split after
    // it because the following "e" is a hex digit and would be read as part of the escape.
    const unsigned char title[] = "\x06"
                                  "Caf\x8E"
                                  "es";
    SetWTitle(w, title);
    EXPECT_EQ(headless::WindowTitle(w),
        "Caf\xC3\xA9"
        "es"); // UTF-8 at the boundary
    // An address as the reference value shows that it holds a full pointer, not just 32 bits.
    SetWRefCon(w, uintptr_t(&title));
    EXPECT_EQ(GetWRefCon(w), uintptr_t(&title));
    SetWindowKind(w, 1001);
    EXPECT_EQ(GetWindowKind(w), 1001);
    EXPECT_EQ(GetWindowFromPort(GetWindowPort(w)), w);
    EXPECT_TRUE(IsValidWindowPtr(w));
    WindowAttributes attrs = 0;
    GetWindowAttributes(w, &attrs);
    EXPECT_EQ(attrs & kWindowStandardDocumentAttributes,
        WindowAttributes(kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowResizableAttribute));
    // The second argument sets attributes and the third clears them; goAwayFlag in the window
    // record must follow.
    ChangeWindowAttributes(w, kWindowLiveResizeAttribute, kWindowCloseBoxAttribute);
    EXPECT_FALSE(w->goAwayFlag);
    DisposeWindow(w);
    EXPECT_FALSE(IsValidWindowPtr(w));
    EXPECT_EQ(GetWRefCon(w), 0u); // a stale reference is refused, not read
}

} // namespace

namespace {

TEST_F(WindowsTest, ScreensFollowTheBackend)
{
    // A panel takes the top 30 pixels of a second layout.
    headless::SetScreens({ R(0, 0, 1600, 900) }, { R(0, 30, 1600, 900) });
    headless::DeliverAll();
    Rect avail;
    ASSERT_EQ(GetAvailableWindowPositioningBounds(GetMainDevice(), &avail), noErr);
    EXPECT_TRUE(Same(avail, R(0, 30, 1600, 900)));
    WindowPtr w = Doc(R(100, 100, 300, 250));
    Point ideal { 32767, 32767 };
    ZoomWindowIdeal(w, inZoomOut, &ideal);
    // The zoomed window fits its frame into the available area, not the full screen: the content
    // top is the 30-pixel panel plus the 22-pixel title bar, and the other sides lose 1 pixel
    // each.
    EXPECT_TRUE(Same(Content(w), R(1, 30 + 22, 1599, 899)));
    // Back to the 1280 x 1024 screen that the zooming test's numbers rest on, which also shows
    // that a second change is followed.
    headless::SetScreens({ R(0, 0, 1280, 1024) }, { R(0, 0, 1280, 1024) });
    headless::DeliverAll();
    GetAvailableWindowPositioningBounds(GetMainDevice(), &avail);
    EXPECT_TRUE(Same(avail, R(0, 0, 1280, 1024)));
}

} // namespace
