// Controls on the headless backend: records and "CNTL" data, part codes, tracking with action
// procedures, thumb tracking (live and on release), regions, default rings, pop-up buttons and
// the lifetime of a window's controls.
#include "platform/backend/headless.h"
#include "platform/base/byteio.h"
#include "platform/controls/controls.h"
#include "platform/events/event_hooks.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/menus/chrome.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/resources/resources.h"
#include "support/png_dump.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Takes the horizontal edge before the vertical, while Rect is stored top first: R(300, 10, 316,
// 210) has top 10, left 300, bottom 210 and right 316. Rects written with plain braces keep the
// stored order.
Rect R(short left, short top, short right, short bottom) { return Rect { top, left, bottom, right }; }
// The same swap for points: P(308, 12) is h 308, v 12, but a braced Point puts v first.
Point P(short h, short v) { return Point { v, h }; }

// A Pascal string: the length in the first byte, the characters after it. The text can be at most
// 255 bytes, as the count has one byte and the array 256. A temporary PStr lives until the end of
// the full expression, which is long enough for a call's argument.
struct PStr {
    unsigned char s[256] = {};
    explicit PStr(const std::string& text)
    {
        s[0] = static_cast<unsigned char>(text.size());
        std::copy(text.begin(), text.end(), s + 1);
    }
    operator const unsigned char*() const { return s; }
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests script their own mouse input, so they stop here on any other backend.
        ASSERT_TRUE(qb::backend::IsHeadless());
        qb::windows::Init();
        qb::events::ResetForTesting();
        qb::headless::DiscardInput();
        Rect content { 100, 100, 400, 500 };
        window_ = NewCWindow(
            nullptr, &content, PStr("Controls"), true, documentProc, kFirstWindowOfClass, true, 0);
        ASSERT_NE(window_, nullptr);
        SelectWindow(window_);
        SetPortWindowPort(window_);
        // The origin is read back from the window instead of being taken from the requested
        // rectangle, so Global holds even if the window was placed elsewhere.
        Rect content2 {};
        GetWindowBounds(window_, kWindowContentRgn, &content2);
        origin_ = Point { content2.top, content2.left };
    }

    void TearDown() override
    {
        // Goes by the window list and not by window_, so a test may dispose of its own window
        // without a second disposal here.
        for (WindowRef w : qb::windows::AllWindows())
            DisposeWindow(w);
        qb::headless::DiscardInput();
        qb::events::ResetForTesting();
        // resFile_ stays -1 unless AddRes opened the file. Members are destroyed after TearDown,
        // so the file is closed while resFolder_ still exists.
        if (resFile_ > 0)
            CloseResFile(resFile_);
    }

    // Scripted input is global while the control calls take local points. With the content at 100,
    // 100, local h 308, v 12 becomes h 408, v 112.
    Point Global(Point local) const
    {
        return Point { short(local.v + origin_.v), short(local.h + origin_.h) };
    }

    // Scripts a press at `local`, what follows, and tracks it as the framework does.
    ControlPartCode Press(
        ControlRef c, Point local, const std::function<void()>& then, ControlActionUPP action)
    {
        // The press and all that follows are queued before TrackControl starts, because it does
        // not return to the test until the tracking is over. So `then` has to script the release
        // too.
        qb::headless::MouseDown(Global(local));
        then();
        EventRecord ev;
        // Takes the press out of the queue, as an application's event loop would, and leaves the
        // moves and the release for the tracking.
        EXPECT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
        Point where = ev.where;
        // Converts through the current port, so this relies on SetUp having made window_ the port.
        GlobalToLocal(&where);
        return TrackControl(c, where, action);
    }

    // The arrows take 16 pixels at each end, so the thumb and the page areas share v 26 to 194, a
    // track of 168 pixels. The value and the minimum start at 0.
    ControlRef Bar(SInt16 procID = kControlScrollBarProc, SInt16 max = 100)
    {
        Rect r = R(300, 10, 316, 210); // vertical, 200 long
        return NewControl(window_, &r, PStr(""), true, 0, 0, max, procID, 0);
    }

    // Drops the alpha byte, so callers mask the palette colour with 0xFFFFFF as well before
    // comparing.
    uint32_t PixelAt(Point local)
    {
        qb::qd::PixelBuffer buf;
        EXPECT_TRUE(qb::qd::GetPortPixels(window_, &buf));
        return qb::qd::ReadPixelARGB(buf, local.h, local.v) & 0xFFFFFF;
    }

    // Adds a resource to a private file, which the first call creates and opens and later calls
    // reuse. A failed ASSERT returns only from this helper, not from the test that called it.
    void AddRes(ResType type, short id, const std::vector<uint8_t>& bytes)
    {
        if (resFile_ <= 0) {
            ASSERT_TRUE(resFolder_.Made());
            const std::string& dir = resFolder_.Path();
            qb::res::CreateResFileAtPath(dir + "/c.rsrc");
            resFile_ = qb::res::OpenResFileAtPath(dir + "/c.rsrc", fsRdWrPerm);
            ASSERT_GT(resFile_, 0);
        }
        // AddResource writes to the current resource file, so ours has to be selected first.
        UseResFile(resFile_);
        // The handle becomes the resource's own with AddResource, so it is not disposed of here.
        Handle h = NewHandle(Size(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), *h);
        static const unsigned char noName[1] = { 0 };
        AddResource(h, type, id, noName);
    }

    WindowRef window_ = nullptr;
    Point origin_;
    ResFileRefNum resFile_ = -1;
    qb::test::TempFolder resFolder_ { "qb-controls" }; // the private resource file's folder
};

// A part's rectangle, through the public region call.
Rect PartRect(ControlRef c, ControlPartCode part)
{
    RgnHandle rgn = NewRgn();
    // The status is not checked: if the call leaves the region untouched, the result is the empty
    // rectangle of a new region. A caller that depends on the part tests for that first.
    GetControlRegion(c, part, rgn);
    Rect r;
    GetRegionBounds(rgn, &r);
    DisposeRgn(rgn);
    return r;
}

// Global because the action procedure is a plain function with no context argument. Tests clear it
// before each press whose actions they look at.
std::vector<ControlPartCode> gActions;
void RecordAction(ControlRef, ControlPartCode part) { gActions.push_back(part); }

TEST_F(ControlsTest, RecordsKeepClassicFieldsAndClampValues)
{
    Rect r = R(10, 10, 90, 30);
    ControlRef c = NewControl(window_, &r, PStr("OK"), false, 50, 0, 10, pushButProc, 77);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GetControlValue(c), 10); // clamped to the maximum
    EXPECT_EQ((*c)->contrlValue, 10);
    EXPECT_EQ((*c)->contrlOwner, window_);
    EXPECT_EQ(GetControlReference(c), 77);
    EXPECT_FALSE(IsControlVisible(c));
    // The maximum has to go up first: against the old maximum of 10, a value of 70000 would be
    // clamped to 10.
    SetControl32BitMaximum(c, 100000);
    SetControl32BitValue(c, 70000);
    EXPECT_EQ(GetControl32BitValue(c), 70000);
    EXPECT_EQ(GetControlValue(c), 32767); // the 16-bit view
    // Lowering the maximum pulls the value down with it, from 70000 to 5.
    SetControl32BitMaximum(c, 5);
    EXPECT_EQ(GetControl32BitValue(c), 5);
    // The minimum of 8 passes the maximum of 5, so the maximum rises to 8 and the value, with only
    // 8 left to take, goes from 5 to 8.
    SetControlMinimum(c, 8); // the maximum follows a larger minimum
    EXPECT_EQ(GetControlMaximum(c), 8);
    EXPECT_EQ(GetControlValue(c), 8);
    Str255 title;
    SetControlTitle(c, PStr("Cancel"));
    GetControlTitle(c, title);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(title) + 1, title[0]), "Cancel");
    EXPECT_EQ(qb::controls::ControlsOf(window_), std::vector<ControlRef> { c });
    DisposeControl(c);
    // The handle is stale by now; it may be asked about but not dereferenced.
    EXPECT_FALSE(IsValidControlHandle(c));
    EXPECT_TRUE(qb::controls::ControlsOf(window_).empty());
}

TEST_F(ControlsTest, ControlResourceAndItsDamagedForms)
{
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    for (int16_t v : { 20, 10, 40, 110 }) // top, left, bottom, right
        w.s16(v);
    w.s16(1); // value
    w.u8(1); // visible
    w.u8(0);
    // The resource stores the maximum before the minimum, the reverse of NewControl's argument
    // order.
    w.s16(1); // max
    w.s16(0); // min
    w.s16(checkBoxProc);
    w.s32(1234);
    // The title is a Pascal string too: the count, then that many characters.
    w.u8(5);
    w.bytes("Remem", 5);
    AddRes(FourCC("CNTL"), 300, bytes);
    ControlRef c = GetNewControl(300, window_);
    ASSERT_NE(c, nullptr);
    Rect b;
    GetControlBounds(c, &b);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.bottom, 40);
    EXPECT_EQ(GetControlValue(c), 1);
    EXPECT_EQ(GetControlReference(c), 1234);
    EXPECT_TRUE(IsControlVisible(c));
    EXPECT_EQ(GetControlProcID(c), checkBoxProc);
    // The full record is 28 bytes. The cuts leave nothing at all, half of the value (bytes 8 and
    // 9), a reference one byte short (bytes 18 to 21) and a title missing its last character. Each
    // form gets its own ID, 400 plus its length, and must give no control instead of a partly
    // filled one.
    for (size_t cut : { size_t(0), size_t(9), size_t(21), bytes.size() - 1 }) {
        AddRes(
            FourCC("CNTL"), short(400 + cut), std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
        EXPECT_EQ(GetNewControl(short(400 + cut), window_), nullptr) << cut;
    }
    EXPECT_EQ(GetNewControl(999, window_), nullptr);
}

TEST_F(ControlsTest, ScrollBarPartsAlongTheBar)
{
    ControlRef bar = Bar();
    // Halfway, so that there is a page area on both sides of the thumb.
    SetControlValue(bar, 50);
    Rect thumb = PartRect(bar, kControlIndicatorPart);
    ASSERT_FALSE(EmptyRect(&thumb));
    short mid = short((thumb.top + thumb.bottom) / 2);
    struct Case {
        short v;
        ControlPartCode part;
    };
    // The bar runs from v 10 to 210. So 25 is still in the up arrow, which ends at 26, and 27 is
    // just past it; 200 is in the down arrow, which starts at 194, and 211 is below the bar. The
    // thumb rows are worked out from its measured rectangle, not from fixed numbers.
    const Case cases[] = {
        { 12, kControlUpButtonPart },
        { short(10 + 15), kControlUpButtonPart },
        { short(10 + 17), kControlPageUpPart },
        { mid, kControlIndicatorPart },
        { short(thumb.bottom + 2), kControlPageDownPart },
        { short(210 - 10), kControlDownButtonPart },
        { short(210 + 1), kControlNoPart },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestControl(bar, P(308, c.v)), c.part) << c.v;
    // An inactive bar answers no part even over the arrow that was hit a moment ago.
    HiliteControl(bar, kControlInactivePart);
    EXPECT_EQ(TestControl(bar, P(308, 12)), kControlNoPart);
    HiliteControl(bar, 0);
    SetControlMaximum(bar, 0); // nothing to scroll
    EXPECT_EQ(TestControl(bar, P(308, 12)), kControlNoPart);
    HideControl(bar);
    // The range is restored while the bar is hidden, so being hidden is the only reason left for
    // the miss.
    SetControlMaximum(bar, 100);
    EXPECT_EQ(TestControl(bar, P(308, 12)), kControlNoPart);
    ControlRef found = nullptr;
    EXPECT_EQ(FindControl(P(308, 12), window_, &found), kControlNoPart);
    ShowControl(bar);
    EXPECT_EQ(FindControl(P(308, 12), window_, &found), kControlUpButtonPart);
    EXPECT_EQ(found, bar);
}

TEST_F(ControlsTest, ProportionalThumbAndItsRegion)
{
    ControlRef bar = Bar();
    // Measured before a view size is set, as the thumb to compare with.
    Rect square = PartRect(bar, kControlIndicatorPart);
    // A range of 100 plus a view of 100 makes 200 to see, so the thumb takes 100/200 of the
    // 168-pixel track, which is 84 pixels.
    SetControlViewSize(bar, 100); // half of what there is to see
    Rect half = PartRect(bar, kControlIndicatorPart);
    EXPECT_EQ(half.bottom - half.top, (200 - 32) / 2);
    EXPECT_GT(half.bottom - half.top, square.bottom - square.top);
    // The indicator region, by part and by the classic message, follows the value.
    RgnHandle a = NewRgn(), b = NewRgn();
    // At the maximum the thumb's bottom edge must meet the down arrow, at 210 - 16 = 194.
    SetControlValue(bar, 100);
    ASSERT_EQ(GetControlRegion(bar, kControlIndicatorPart, a), noErr);
    // The message takes the region handle as its parameter and fills that region.
    EXPECT_EQ(SendControlMessage(bar, calcThumbRgn, b), 1);
    EXPECT_TRUE(EqualRgn(a, b));
    Rect end;
    GetRegionBounds(a, &end);
    EXPECT_EQ(end.bottom, 210 - 16);
    DisposeRgn(a);
    DisposeRgn(b);
}

TEST_F(ControlsTest, PushButtonTracksAndReportsWhereItWasReleased)
{
    Rect r = R(20, 20, 100, 40);
    ControlRef button = NewControl(window_, &r, PStr("OK"), true, 0, 0, 1, kControlPushButtonProc, 0);
    std::vector<UInt16> hilites;
    gActions.clear();
    ControlPartCode part = Press(
        button, P(50, 30),
        [&] {
            // Out of the button, back in, then released inside. The action hears the button part
            // first and no part while the pointer is outside, yet the result depends only on where
            // the release falls.
            qb::headless::MouseMove(Global(P(200, 200)), 0, 2);
            qb::headless::MouseMove(Global(P(60, 30)), 0, 2);
            qb::headless::MouseUp(Global(P(60, 30)), 0, 1, 2);
        },
        RecordAction);
    EXPECT_EQ(part, kControlButtonPart);
    EXPECT_FALSE(gActions.empty());
    EXPECT_EQ(gActions.front(), kControlButtonPart);
    EXPECT_NE(std::find(gActions.begin(), gActions.end(), kControlNoPart), gActions.end()); // while outside
    EXPECT_EQ(GetControlHilite(button), 0);

    // The press hits the button but the release is outside, so no part is reported and a caller
    // does nothing.
    part = Press(
        button, P(50, 30), [&] { qb::headless::MouseUp(Global(P(200, 200)), 0, 1, 3); }, nullptr);
    EXPECT_EQ(part, kControlNoPart);
    HiliteControl(button, kControlInactivePart);
    // A press and a release both inside the button still count for nothing when it is inactive.
    qb::headless::MouseDown(Global(P(50, 30)));
    qb::headless::MouseUp(Global(P(50, 30)), 0, 1, 2);
    EXPECT_EQ(TrackControl(button, P(50, 30), nullptr), kControlNoPart); // inactive
}

TEST_F(ControlsTest, ArrowActionRepeatsWhilePressed)
{
    ControlRef bar = Bar();
    // Stored in the control; passing kControlUseOwnAction to TrackControl below is what makes it
    // run.
    SetControlAction(bar, RecordAction);
    gActions.clear();
    ControlPartCode part = Press(
        bar, P(308, 200), [&] { qb::headless::MouseUp(Global(P(308, 200)), 0, 1, 10); },
        kControlUseOwnAction);
    EXPECT_EQ(part, kControlDownButtonPart);
    // Once at the press, then about once a tick while held.
    EXPECT_GE(gActions.size(), 9u);
    // The release comes 10 ticks after the press, so about ten calls are due; the bounds leave a
    // little room for timing.
    EXPECT_LE(gActions.size(), 12u);
    for (ControlPartCode p : gActions)
        EXPECT_EQ(p, kControlDownButtonPart);
    // A page part follows the thumb: pressing below it pages down.
    gActions.clear();
    // RecordAction leaves the value at 0, so the thumb stays at the top and v 150 stays below it
    // for the whole press.
    part = Press(
        bar, P(308, 150), [&] { qb::headless::MouseUp(Global(P(308, 150)), 0, 1, 2); }, RecordAction);
    EXPECT_EQ(part, kControlPageDownPart);
    EXPECT_FALSE(gActions.empty());
}

TEST_F(ControlsTest, ThumbDraggedToTheEndReachesTheMaximum)
{
    // Both kinds must end on the same value; they differ in when the value changes and in whether
    // the action is called.
    for (SInt16 procID : { kControlScrollBarProc, kControlScrollBarLiveProc }) {
        // The track has 168 pixels for 1000 steps, so one pixel stands for several values. The far
        // end must still give exactly 1000.
        ControlRef bar = Bar(procID, 1000); // more values than pixels
        Rect thumb = PartRect(bar, kControlIndicatorPart);
        Point grab { short((thumb.top + thumb.bottom) / 2), 308 };
        std::vector<SInt32> values;
        struct Ctx {
            ControlRef bar;
            std::vector<SInt32>* values;
        };
        // Static because a lambda passed as a plain function pointer cannot capture. It is set
        // again on each pass, since `values` and `bar` belong to that pass alone.
        static Ctx ctx;
        ctx = Ctx { bar, &values };
        gActions.clear();
        ControlPartCode part = Press(
            bar, grab,
            [&] {
                // Partway down, so the live bar has a value between 0 and 1000 to report before it
                // reaches the end.
                qb::headless::MouseMove(Global(P(308, 100)), 0, 2);
                qb::headless::MouseMove(Global(P(308, 400)), 0, 2); // past the end
                qb::headless::MouseUp(Global(P(308, 400)), 0, 1, 2);
            },
            [](ControlRef c, ControlPartCode p) {
                // Reads the value inside the action, which shows that the live bar sets it before
                // calling.
                ctx.values->push_back(GetControl32BitValue(c));
                gActions.push_back(p);
            });
        EXPECT_EQ(part, kControlIndicatorPart);
        EXPECT_EQ(GetControl32BitValue(bar), 1000) << procID;
        if (procID == kControlScrollBarLiveProc) {
            // Live: the value moved with the thumb, and the action heard each change.
            ASSERT_GE(values.size(), 2u);
            EXPECT_GT(values.front(), 0);
            EXPECT_LT(values.front(), 1000);
            EXPECT_EQ(values.back(), 1000);
            for (ControlPartCode p : gActions)
                EXPECT_EQ(p, kControlIndicatorPart);
        } else {
            // The action is not called at all for this kind, so a caller reads the new value after
            // TrackControl returns.
            EXPECT_TRUE(values.empty()); // set once, at the release
        }
        // Back to the start.
        Rect end = PartRect(bar, kControlIndicatorPart);
        // The first drag moved the thumb, so the second has to grab it where it is now.
        Point from { short((end.top + end.bottom) / 2), 308 };
        // No move is scripted: the release point alone, above the bar, has to bring the value back
        // to 0.
        Press(
            bar, from, [&] { qb::headless::MouseUp(Global(P(308, -50)), 0, 1, 3); }, nullptr);
        EXPECT_EQ(GetControl32BitValue(bar), 0) << procID;
        DisposeControl(bar);
    }
}

TEST_F(ControlsTest, DefaultRingWidensTheStructureAndBestRectFitsTheTitle)
{
    Rect r = R(20, 20, 100, 40);
    ControlRef ok = NewControl(window_, &r, PStr("OK"), true, 0, 0, 1, kControlPushButtonProc, 0);
    RgnHandle s = NewRgn();
    GetControlRegion(ok, kControlStructureMetaPart, s);
    Rect plain;
    GetRegionBounds(s, &plain);
    EXPECT_TRUE(EqualRect(&plain, &r));
    Boolean on = true;
    ASSERT_EQ(SetControlData(ok, 0, kControlPushButtonDefaultTag, sizeof on, &on), noErr);
    GetControlRegion(ok, kControlStructureMetaPart, s);
    Rect ring;
    GetRegionBounds(s, &ring);
    EXPECT_LT(ring.left, r.left);
    // The ring adds the same width on the left as on the right.
    EXPECT_EQ(r.left - ring.left, ring.right - r.right);
    Boolean back = false;
    Size size = 0;
    ASSERT_EQ(GetControlData(ok, 0, kControlPushButtonDefaultTag, sizeof back, &back, &size), noErr);
    EXPECT_TRUE(back);
    EXPECT_EQ(size, Size(sizeof(Boolean)));
    // The size must match exactly: `on` is a single Boolean, and 4 bytes would reach past it.
    EXPECT_EQ(SetControlData(ok, 0, kControlPushButtonDefaultTag, 4, &on), errDataSizeMismatch);
    // Turning the ring off must give back the plain structure region, not just stop the drawing.
    on = false;
    SetControlData(ok, 0, kControlPushButtonDefaultTag, sizeof on, &on);
    GetControlRegion(ok, kControlStructureMetaPart, s);
    GetRegionBounds(s, &plain);
    EXPECT_TRUE(EqualRect(&plain, &r));
    DisposeRgn(s);

    Rect best;
    SInt16 baseline = 0;
    ASSERT_EQ(GetBestControlRect(ok, &best, &baseline), noErr);
    SetControlTitle(ok, PStr("A much longer title"));
    Rect wider;
    GetBestControlRect(ok, &wider, &baseline);
    EXPECT_GT(wider.right - wider.left, best.right - best.left);
    // A longer title widens the best rectangle but leaves its height at 20.
    EXPECT_EQ(wider.bottom - wider.top, 20);
    // Negative because the baseline is counted upwards from the control's bottom edge.
    EXPECT_LT(baseline, 0);
}

TEST_F(ControlsTest, PopUpButtonChoosesFromItsMenu)
{
    MenuRef menu = NewMenu(300, PStr("Units"));
    AppendMenu(menu, PStr("Points;Inches;Centimetres"));
    // Puts the menu in the menu list without a title in the menu bar, so the control can find it
    // by its ID, 300.
    InsertMenu(menu, hierMenu);
    Rect r = R(20, 60, 220, 80);
    // value: title style, minimum: menu ID, maximum: title width.
    ControlRef pop = NewControl(window_, &r, PStr("Unit:"), true, 0, 300, 50, kControlPopupButtonProc, 0);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(GetControlPopupMenuHandle(pop), menu);
    // Once the control is made, the creation values are gone: the value is now the chosen item and
    // the maximum is the number of items, 3.
    EXPECT_EQ(GetControlValue(pop), 1);
    EXPECT_EQ(GetControlMaximum(pop), 3);
    // A menu choice packs the menu ID in the high word and the item in the low word, here menu
    // 300, item 3. It answers the next tracking without any mouse input.
    qb::menus::ScriptNextChoice(long(300) << 16 | 3);
    EXPECT_EQ(TrackControl(pop, P(100, 70), nullptr), kControlMenuPart);
    EXPECT_EQ(GetControlValue(pop), 3);
    CharParameter mark = 0;
    GetItemMark(menu, 1, &mark);
    EXPECT_EQ(mark, 0); // the current item is marked only while the menu is open
    // A choice of 0 means the menu closed with nothing picked; the part is then none and the value
    // stays 3.
    qb::menus::ScriptNextChoice(0);
    EXPECT_EQ(TrackControl(pop, P(100, 70), nullptr), kControlNoPart);
    EXPECT_EQ(GetControlValue(pop), 3);
    // A real pop-up: the current item opens under the button's text.
    Point at = Global(P(20 + 50 + 4 + 1, 60 + 1));
    // Item 3 is the current one and so opens at `at`; the rectangle asked for is that of item 2.
    Rect second = qb::menus::PopUpItemRect(menu, at.v, at.h, 3, 2);
    qb::headless::MouseDown(Global(P(100, 70)));
    EventRecord ev;
    ASSERT_TRUE(WaitNextEvent(mDownMask, &ev, 0, nullptr));
    // The item's rectangle is in global coordinates already, so Global is not applied.
    qb::headless::MouseMove(Point { short((second.top + second.bottom) / 2), short(second.left + 10) }, 0, 3);
    qb::headless::MouseUp(
        Point { short((second.top + second.bottom) / 2), short(second.left + 10) }, 0, 1, 2);
    EXPECT_EQ(TrackControl(pop, P(100, 70), nullptr), kControlMenuPart);
    EXPECT_EQ(GetControlValue(pop), 2);
    DisposeMenu(menu);
}

TEST_F(ControlsTest, DrawingVisibilityAndTheUpdateRegion)
{
    const auto& pal = qb::chrome::CurrentPalette();
    Rect r = R(20, 20, 100, 44);
    ControlRef button = NewControl(window_, &r, PStr(""), false, 0, 0, 1, kControlPushButtonProc, 0);
    // The button is made invisible, so its face must not show. The title is empty, which keeps
    // text off the sampled pixel.
    EXPECT_NE(PixelAt(P(60, 24)), qb::qd::RGBToARGB(pal.buttonFace) & 0xFFFFFF);
    ValidWindowRect(window_, &r);
    // The control becomes visible but the pixels stay as they were until DrawControls.
    SetControlVisibility(button, true, false); // no drawing
    EXPECT_NE(PixelAt(P(60, 24)), qb::qd::RGBToARGB(pal.buttonFace) & 0xFFFFFF);
    DrawControls(window_);
    EXPECT_EQ(PixelAt(P(60, 24)), qb::qd::RGBToARGB(pal.buttonFace) & 0xFFFFFF);
    // HiliteControl redraws at once, with no separate draw call.
    HiliteControl(button, kControlButtonPart);
    EXPECT_EQ(PixelAt(P(60, 24)), qb::qd::RGBToARGB(pal.buttonPressed) & 0xFFFFFF);
    HiliteControl(button, 0);
    // Nothing is drawn while the pen is hidden.
    HidePen();
    HiliteControl(button, kControlButtonPart);
    EXPECT_EQ(PixelAt(P(60, 24)), qb::qd::RGBToARGB(pal.buttonFace) & 0xFFFFFF);
    // HidePen calls nest, so each needs its ShowPen, or later drawing would stay off.
    ShowPen();
    HiliteControl(button, 0);
    // Hiding erases and asks for an update of the area.
    Rect all;
    GetWindowPortBounds(window_, &all);
    // Starts from an empty update region; otherwise finding it non-empty after HideControl would
    // prove nothing.
    ValidWindowRect(window_, &all);
    RgnHandle update = NewRgn();
    GetWindowRegion(window_, kWindowUpdateRgn, update);
    EXPECT_TRUE(EmptyRgn(update));
    HideControl(button);
    GetWindowRegion(window_, kWindowUpdateRgn, update);
    EXPECT_FALSE(EmptyRgn(update));
    DisposeRgn(update);
}

TEST_F(ControlsTest, DisposingTheWindowDisposesItsControls)
{
    // Both controls share one rectangle, so the hit test has to choose between them: it answers
    // the newer one, b.
    Rect r = R(10, 10, 60, 30);
    ControlRef a = NewControl(window_, &r, PStr("A"), true, 0, 0, 1, checkBoxProc, 0);
    ControlRef b = NewControl(window_, &r, PStr("B"), true, 0, 0, 1, radioButProc, 0);
    EXPECT_EQ(qb::controls::ControlsOf(window_), (std::vector<ControlRef> { b, a })); // newest first
    ControlRef found = nullptr;
    EXPECT_EQ(FindControl(P(20, 20), window_, &found), kControlCheckBoxPart);
    EXPECT_EQ(found, b);
    DisposeWindow(window_);
    // The window is gone, so the fixture's reference is dropped as well.
    window_ = nullptr;
    EXPECT_FALSE(IsValidControlHandle(a));
    EXPECT_FALSE(IsValidControlHandle(b));
}

} // namespace

namespace {

// Every kind once, saved under the screenshot folder for a look.
TEST_F(ControlsTest, GalleryOfEveryKind)
{
    MenuRef menu = NewMenu(301, PStr("Sizes"));
    AppendMenu(menu, PStr("Small;Medium;Large"));
    InsertMenu(menu, hierMenu);
    struct Spec {
        Rect r;
        const char* title;
        SInt16 value, min, max, procID;
    };
    // The code below picks rows by position: 0 is Cancel, 1 is OK and 7 is the vertical scroll
    // bar, so a new row goes at the end. In the pop-up row 301 is the menu ID and 50 the title
    // width. The second scroll bar is wider than it is tall, which makes it horizontal.
    const Spec specs[] = {
        { R(20, 20, 110, 40), "Cancel", 0, 0, 1, kControlPushButtonProc },
        { R(130, 20, 220, 40), "OK", 0, 0, 1, kControlPushButtonProc },
        { R(20, 60, 200, 78), "Check box", 1, 0, 1, kControlCheckBoxProc },
        { R(20, 84, 200, 102), "Mixed", 2, 0, 2, kControlCheckBoxProc },
        { R(20, 108, 200, 126), "Radio on", 1, 0, 1, kControlRadioButtonProc },
        { R(20, 132, 200, 150), "Radio off", 0, 0, 1, kControlRadioButtonProc },
        { R(20, 160, 250, 180), "Size:", 0, 301, 50, kControlPopupButtonProc },
        { R(360, 10, 376, 280), "", 30, 0, 100, kControlScrollBarProc },
        { R(20, 270, 340, 286), "", 70, 0, 100, kControlScrollBarProc },
        { R(10, 195, 340, 260), "Group", 0, 0, 0, kControlGroupBoxTextTitleProc },
        { R(384, 284, 400, 300), "", 0, 0, 0, kControlSizeBoxProc },
    };
    std::vector<ControlRef> made;
    for (const Spec& s : specs)
        made.push_back(NewControl(window_, &s.r, PStr(s.title), true, s.value, s.min, s.max, s.procID, 0));
    Boolean on = true;
    SetControlData(made[1], 0, kControlPushButtonDefaultTag, sizeof on, &on);
    // A view of 50 on a range of 100 gives a thumb a third of the track long, by the same rule as
    // in the proportional thumb test.
    SetControlViewSize(made[7], 50);
    HiliteControl(made[0], kControlInactivePart);
    DrawControls(window_);
    for (ControlRef c : made)
        EXPECT_TRUE(IsValidControlHandle(c));
    // The default ring is drawn outside the button.
    EXPECT_EQ(PixelAt(P(128, 30)), qb::qd::RGBToARGB(qb::chrome::CurrentPalette().defaultRing) & 0xFFFFFF);
    // A picture that cannot be saved fails the test.
    EXPECT_TRUE(qb::test::SaveScreenshot(window_, "controls_gallery"));
    DisposeMenu(menu);
}

} // namespace
