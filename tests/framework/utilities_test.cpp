// The framework's small helpers: sorting by index callbacks, centring of alert and dialog
// rectangles, length-prefixed strings, window kinds, the cancel key and the system font.
#include "framework_fixture.h"

#include "framework/CallbackSort.h"
#include "framework/DeviceQueries.h"
#include "framework/KeyTests.h"
#include "framework/Str255Utils.h"
#include "framework/SystemFont.h"
#include "framework/Utilities.h"
#include "framework/WindowKinds.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "support/offscreen_world.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <functional>
#include <random>
#include <unistd.h>

using namespace fwtest;

namespace {

// ---- Sorting ----

std::vector<int> gItems;
// Index pairs in the order they were compared. Sort empties the list first, so it describes the
// last sort alone.
std::vector<std::pair<uint32_t, uint32_t>> gCompares;
int gSwaps = 0;

// Logs the pair, then compares the items at two zero-based indices: with gItems { 5, 3 }, the call
// for 0 and 1 gives 1. The callbacks receive nothing but indices, which is why the items live in a
// variable outside the functions.
int CompareItems(uint32_t i, uint32_t j)
{
    gCompares.push_back({ i, j });
    return gItems[i] < gItems[j] ? -1 : gItems[i] > gItems[j] ? 1 : 0;
}

void SwapItems(uint32_t i, uint32_t j)
{
    ++gSwaps;
    std::swap(gItems[i], gItems[j]);
}

// Runs one sort from a fresh state and leaves the result in gItems. The argument is a copy, so the
// caller's vector keeps its order.
void Sort(std::vector<int> items)
{
    gItems = std::move(items);
    gCompares.clear();
    gSwaps = 0;
    SortWithCallbacks(uint32_t(gItems.size()), &CompareItems, &SwapItems);
}

// Tells whether each comparison was of an item with the one right after it: (3, 4) passes, (0, 5)
// and (4, 3) do not. An empty log passes too, so the answer means something only after a sort that
// compared items.
bool OnlyNeighbours()
{
    return std::all_of(gCompares.begin(), gCompares.end(), [](auto c) { return c.second == c.first + 1; });
}

TEST(CallbackSort, ZeroItemsCallNothingAndSmallRangesUseExchangesOnly)
{
    Sort({});
    EXPECT_TRUE(gCompares.empty());
    EXPECT_EQ(gSwaps, 0);
    Sort({ 5, 3, 9, 1, 1, 7, 0, 2, 8, 6, 4 }); // 11 items
    EXPECT_TRUE(std::is_sorted(gItems.begin(), gItems.end()));
    EXPECT_TRUE(OnlyNeighbours());
    // One item more than above is enough to bring in comparisons over a distance, which is how the
    // log shows that the other method was taken.
    Sort({ 5, 3, 9, 1, 1, 7, 0, 2, 8, 6, 4, 10 }); // 12 items partition first
    EXPECT_TRUE(std::is_sorted(gItems.begin(), gItems.end()));
    EXPECT_FALSE(OnlyNeighbours());
}

TEST(CallbackSort, EveryShapeOfInputComesOutSorted)
{
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    // 10 to 13 lie around the change of method between 11 and 12 items; the larger sizes make the
    // partitioning go several levels deep.
    for (int n : { 1, 2, 3, 10, 11, 12, 13, 50, 257, 1000 }) {
        std::vector<std::pair<const char*, std::vector<int>>> shapes;
        const size_t count = size_t(n);
        std::vector<int> ascending(count), descending(count), equal(count, 7), few(count), any(count);
        for (int i = 0; i < n; ++i) {
            ascending[size_t(i)] = i;
            descending[size_t(i)] = n - i;
            // Three different keys at most, so long runs of equal items meet the partitioning.
            few[size_t(i)] = int(random() % 3);
            any[size_t(i)] = int(random() % 100000);
        }
        shapes = { { "sorted", ascending }, { "reversed", descending }, { "all equal", equal },
            { "many equal keys", few }, { "random", any } };
        for (auto& [what, items] : shapes) {
            SCOPED_TRACE(testing::Message() << n << " " << what);
            std::vector<int> expected = items;
            std::sort(expected.begin(), expected.end());
            Sort(items);
            EXPECT_EQ(gItems, expected);
            // The indices are unsigned, so one that stepped below zero would show up as a huge
            // number and fail the same upper bound: 0 - 1 gives 4294967295.
            for (auto [i, j] : gCompares) {
                ASSERT_LT(i, uint32_t(n));
                ASSERT_LT(j, uint32_t(n));
            }
        }
    }
}

// ---- Placement ----

class Placement : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(folder.Made());
        qb::res::CreateResFileAtPath(dir + "/u.rsrc");
        refNum = qb::res::OpenResFileAtPath(dir + "/u.rsrc", fsRdWrPerm);
        // A Rect lists top, left, bottom, right, so this screen is 1024 wide and 768 high. The
        // expected positions below are worked out from that size.
        qb::qd::SetScreens({ { Rect { 0, 0, 768, 1024 }, Rect {} } }, 0);
    }
    void TearDown() override
    {
        // The screen list is not part of the fixture, so later tests would otherwise run with the
        // small screen.
        qb::qd::SetScreens({ { Rect { 0, 0, 1024, 1280 }, Rect {} } }, 0);
        // TearDown also runs when SetUp stopped early; refNum is then still -1 and there is no
        // file to close.
        if (refNum > 0)
            CloseResFile(refNum);
        FrameworkTest::TearDown();
    }
    // Adds a 20-byte resource that starts with the rectangle as four big-endian 16-bit numbers, in
    // the order top, left, bottom, right. The rest stays zero.
    void AddRect(ResType type, short id, Rect r)
    {
        UseResFile(refNum);
        Handle h = NewHandle(20);
        auto* p = reinterpret_cast<uint8_t*>(*h);
        std::fill(p, p + 20, 0);
        const int16_t v[4] = { r.top, r.left, r.bottom, r.right };
        for (int i = 0; i < 4; ++i) {
            // High byte first, whatever the machine's own order: -50 is 0xFFCE and is stored as FF
            // CE.
            p[2 * i] = uint8_t(uint16_t(v[i]) >> 8);
            p[2 * i + 1] = uint8_t(v[i]);
        }
        static const unsigned char noName[1] = { 0 };
        // From here on the handle belongs to the resource file, so it is not disposed of here.
        AddResource(h, type, id, noName);
    }
    // Reads back what AddRect stores. The cast to int16_t restores the sign, so FF CE becomes -50
    // again. The resource must exist, because the handle is used unchecked.
    static Rect ReadRect(ResType type, short id)
    {
        Handle h = GetResource(type, id);
        auto* p = reinterpret_cast<uint8_t*>(*h);
        auto at = [&](int i) { return int16_t(p[2 * i] << 8 | p[2 * i + 1]); };
        return Rect { at(0), at(1), at(2), at(3) };
    }
    // Must stay ahead of dir: members are initialised in the order of their declaration, and dir
    // takes its value from folder.
    qb::test::TempFolder folder { "qb-util" };
    std::string dir = folder.Path();
    ResFileRefNum refNum = -1;
};

TEST_F(Placement, AlertAndDialogRectanglesAreCentredOneThirdDown)
{
    const short menuBar = GetMBarHeight();
    ASSERT_LT(menuBar, 200);
    // Half of the spare width goes to the left and a third of the spare height above: 200 x 100
    // gives (1024 - 200) / 2 = 412 and (768 - 100) / 3 = 222. The height of 1000 would give a
    // negative top, so that rectangle starts just below the menu bar. A negative left is kept:
    // (1024 - 1200) / 2 = -88.
    struct Case {
        ResType type;
        short id;
        Rect stored;
        short left, top;
    } cases[] = {
        { FourCC("ALRT"), 700, Rect { 40, 40, 140, 240 }, 412, 222 }, // 200 x 100
        { FourCC("DLOG"), 701, Rect { 0, 0, 1000, 300 }, 362, short(menuBar + 1) }, // taller than the screen
        { FourCC("DLOG"), 702, Rect { -50, -70, 250, 1130 }, -88, 156 }, // wider than the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        AddRect(c.type, c.id, c.stored);
        Point where;
        GetCentredPosition(c.type, c.id, where);
        EXPECT_EQ(where.h, c.left);
        EXPECT_EQ(where.v, c.top);
        Rect before = ReadRect(c.type, c.id);
        EXPECT_EQ(before.left, c.stored.left); // only computed
        // This call changes the resource itself. The rectangle is moved and not resized, so the
        // first case goes from 40, 40, 140, 240 to 222, 412, 322, 612.
        CentreResourceRect(c.type, c.id);
        Rect after = ReadRect(c.type, c.id);
        EXPECT_EQ(after.left, c.left);
        EXPECT_EQ(after.top, c.top);
        EXPECT_EQ(after.right - after.left, c.stored.right - c.stored.left);
        EXPECT_EQ(after.bottom - after.top, c.stored.bottom - c.stored.top);
    }
    // A missing resource: the Resource Manager's error, or memory full for the position.
    OSErr centreError = noErr, positionError = noErr;
    // Both errors start as noErr, so a call that throws nothing fails the checks below just as a
    // wrong error does.
    try {
        CentreResourceRect(FourCC("DLOG"), 799);
    } catch (const CException& e) {
        centreError = e.error;
    }
    try {
        Point where;
        GetCentredPosition(FourCC("DLOG"), 799, where);
    } catch (const CException& e) {
        positionError = e.error;
    }
    EXPECT_EQ(centreError, resNotFound);
    EXPECT_EQ(positionError, memFullErr);
}

TEST_F(Placement, SmallIconsArePlottedByTheirNumberInTheList)
{
    // Two icons of 32 bytes: the first all black, the second with only the ends of its top row.
    UseResFile(refNum);
    // An icon is 16 x 16 pixels at one bit each, two bytes to a row and 32 bytes in all.
    Handle icons = NewHandle(64);
    auto* p = reinterpret_cast<uint8_t*>(*icons);
    std::fill(p, p + 32, 0xFF);
    std::fill(p + 32, p + 64, 0x00);
    // The highest bit is the leftmost pixel: 0x80 sets column 0 and the 0x01 in the next byte sets
    // column 15. Plotted with its left edge at 6, the icon is black at 6 and 21.
    p[32] = 0x80;
    p[33] = 0x01;
    static const unsigned char noName[1] = { 0 };
    AddResource(icons, FourCC("SICN"), 700, noName);

    Rect r { 0, 0, 30, 40 };
    qb::test::OffscreenWorld world(r);
    EraseRect(&r);
    // The drawing is black on white, so one colour component is enough: 0 is black and 0xFFFF is
    // white.
    auto red = [](short h, short v) {
        RGBColor c;
        GetCPixel(h, v, &c);
        return c.red;
    };
    PlotSmallIcon(700, 2, Point { 4, 6 }); // top-left at h 6, v 4
    // It is aimed at the same place as the icon before it, so the pixels checked next would show
    // anything it drew.
    PlotSmallIcon(700, 3, Point { 4, 6 }); // past the list: nothing
    struct Case {
        short h, v;
        uint16_t red;
    } cases[] = { { 6, 4, 0 }, { 7, 4, 0xFFFF }, { 21, 4, 0 }, { 22, 4, 0xFFFF }, { 6, 5, 0xFFFF },
        { 5, 4, 0xFFFF } };
    for (const Case& c : cases)
        EXPECT_EQ(red(c.h, c.v), c.red) << c.h << "," << c.v;
    // Icon numbers start at 1, and a Point lists v before h. This black square covers h 20 to 35
    // and v 10 to 25, so (35, 25) is its last pixel and (36, 25) lies just outside.
    PlotSmallIcon(700, 1, Point { 10, 20 });
    EXPECT_EQ(red(20, 10), 0);
    EXPECT_EQ(red(35, 25), 0);
    EXPECT_EQ(red(36, 25), 0xFFFF);
    OSErr error = noErr;
    try {
        PlotSmallIcon(799, 1, Point { 0, 0 });
    } catch (const CException& e) {
        error = e.error;
    }
    EXPECT_EQ(error, resNotFound);
}

// ---- Length-prefixed strings ----

std::string S(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(Str255, CopiesAndAppendsKeepWithinTheirLimits)
{
    Str255 a, b, d;
    PString(a, std::string(200, 'a'));
    PString(b, std::string(200, 'b'));
    CopyStr255(d, a);
    // 400 characters do not fit, as the length byte can count no further than 255. The first 200
    // stay and 55 of the others follow.
    AppendStr255(d, b);
    EXPECT_EQ(d[0], 255);
    EXPECT_EQ(S(d), std::string(200, 'a') + std::string(55, 'b'));

    struct Case {
        const char* what;
        std::function<void(Str255)> act;
        std::string expected;
    } cases[] = {
        { "move",
            [](Str255 s) {
                Str255 t;
                PString(t, "moved");
                // The source comes first here, while the copying functions take the destination
                // first.
                MoveStr255(t, s);
            },
            "moved" },
        { "copy at most 3",
            [](Str255 s) {
                Str255 t;
                PString(t, "abcdef");
                // The maximum counts characters and leaves out the length byte.
                CopyStr255Max(s, t, 3);
            },
            "abc" },
        { "append to 6",
            [](Str255 s) {
                Str255 t;
                PString(s, "abcd");
                PString(t, "efgh");
                // The maximum is for the whole result, not for the part added: 4 characters are
                // there, so 2 more fit.
                AppendStr255Max(s, t, 6);
            },
            "abcdef" },
        { "append with a maximum below the length",
            [](Str255 s) {
                Str255 t;
                PString(s, "abcd");
                PString(t, "xy");
                // The string already has 4 characters, more than the maximum of 2, so it is cut
                // down and nothing is added.
                AppendStr255Max(s, t, 2);
            },
            "ab" },
        { "append truncated",
            [](Str255 s) {
                Str255 t;
                PString(s, std::string(250, 'x'));
                PString(t, "123456789");
                // 250 and 9 make 259, so only 5 of the 9 digits find room.
                AppendStr255Truncated(s, t);
            },
            std::string(250, 'x') + "12345" },
        { "append a number",
            [](Str255 s) {
                Str255 t;
                PString(s, "Page");
                PString(t, " ");
                // The middle argument is text placed between the string and the number.
                AppendStr255Number(s, t, -42);
            },
            "Page -42" },
        { "from terminated", [](Str255 s) { TerminatedToStr255(s, "hello"); }, "hello" },
        { "from terminated at most 3", [](Str255 s) { TerminatedToStr255Max(s, "hello", 3); }, "hel" },
        { "from a long terminated", [](Str255 s) { TerminatedToStr255(s, std::string(300, 'z').c_str()); },
            std::string(255, 'z') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from an empty string keeps the result of one case out of the next.
        Str255 s = { 0 };
        c.act(s);
        EXPECT_EQ(S(s), c.expected);
    }
}

TEST(Str255, ComparisonsAndTerminatedCopies)
{
    // The first differing byte decides, and if there is none the shorter string comes first. The
    // accented byte 0xE9 is 233 and sorts after "z", which is 122; as a signed char it would be
    // -23 and sort before it.
    struct Case {
        std::string a, b;
        short expected;
    } cases[] = {
        { "abc", "abc", 0 }, { "abc", "abcd", -1 }, { "abcd", "abc", 1 }, { "abd", "abc", 1 },
        { "", "a", -1 }, { "\xE9t\xE9", "\xE9t\xE9", 0 }, { "\xE9", "z", 1 }, // unsigned bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        Str255 a, b;
        PString(a, c.a);
        PString(b, c.b);
        EXPECT_EQ(CompareStr255(a, b), c.expected);
        EXPECT_EQ(CompareStr255Terminated(a, c.b.c_str()), c.expected);
    }
    Str255 twenty;
    PString(twenty, "abcdefghijklmnopqrst");
    char out[32];
    // The filler shows how far a copy wrote: with a maximum of 10 the characters take indices 0 to
    // 9 and the terminator index 10, so index 11 must still hold '#'.
    std::fill(std::begin(out), std::end(out), '#');
    Str255ToTerminatedMax(out, twenty, 10);
    EXPECT_STREQ(out, "abcdefghij");
    EXPECT_EQ(out[11], '#'); // 11 bytes in all
    // This form is given no limit, so the buffer must have room for the length plus the
    // terminator, here 21 of 32 bytes.
    Str255ToTerminated(out, twenty);
    EXPECT_STREQ(out, "abcdefghijklmnopqrst");
}

// ---- Windows, keys and fonts ----

TEST_F(FrameworkTest, WindowKindsAreToldApart)
{
    Rect r { 60, 60, 160, 260 };
    const unsigned char noTitle[1] = { 0 };
    WindowRef w = NewCWindow(nullptr, &r, noTitle, false, documentProc, WindowRef(-1), false, 0);
    // Negative kinds are desk accessories. Kind 2 is a dialog and counts as an application window
    // as well, as do 8 and 1001, while 5 lies between them and is none of the three.
    struct Case {
        short kind;
        bool deskAccessory, dialog, application;
    } cases[] = { { -3, true, false, false }, { 2, false, true, true }, { 8, false, false, true },
        { 1001, false, false, true }, { 5, false, false, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetWindowKind(w, c.kind);
        EXPECT_EQ(IsDeskAccessoryWindow(w), c.deskAccessory);
        EXPECT_EQ(IsDialogWindow(w), c.dialog);
        EXPECT_EQ(IsApplicationWindow(w), c.application);
    }
    EXPECT_FALSE(IsDeskAccessoryWindow(nullptr));
    EXPECT_FALSE(IsDialogWindow(nullptr));
    EXPECT_FALSE(IsApplicationWindow(nullptr));
    DisposeWindow(w);
}

TEST(KeyTests, CommandPeriodCancels)
{
    constexpr UInt16 kPeriodKey = 47, kAKey = 0;
    struct Case {
        const char* what;
        EventKind kind;
        UInt16 key;
        char character;
        EventModifiers modifiers;
        bool cancels;
    } cases[] = {
        { "command-period", keyDown, kPeriodKey, '.', cmdKey, true },
        { "command-period repeating", autoKey, kPeriodKey, '.', cmdKey, true },
        { "a period alone", keyDown, kPeriodKey, '.', 0, false },
        { "the key going up", keyUp, kPeriodKey, '.', cmdKey, false },
        { "command-A", keyDown, kAKey, 'a', cmdKey, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventRecord e {};
        e.what = c.kind;
        // The message holds the key code in bits 8 to 15 and the character in bits 0 to 7, so
        // command-period gives 0x2F2E.
        e.message = (UInt32(c.key) << 8) | uint8_t(c.character);
        e.modifiers = c.modifiers;
        EXPECT_EQ(IsCancelKeyEvent(e), c.cancels);
    }
}

TEST(SystemFont, FamiliesByNameAndTheStoredFont)
{
    Str255 name;
    GetFontName(0, name);
    // 99 is neither expected answer, so a call that left the variable alone would fail the check.
    short family = 99;
    FindFontFamilyByName(name, family);
    EXPECT_EQ(family, 0);
    Str255 none;
    PString(none, "No Such Font Anywhere");
    // The variable still holds 0 from the first search, so the -1 must be written by this one.
    FindFontFamilyByName(none, family);
    EXPECT_EQ(family, -1);

    short oldFamily, oldSize;
    GetSystemFont(oldFamily, oldSize);
    SetSystemFont(3, 14);
    short f, s;
    GetSystemFont(f, s);
    EXPECT_EQ(f, 3);
    EXPECT_EQ(s, 14);
    // The system font is shared by the whole program. The checks above are EXPECTs, which let the
    // test go on after a failure, so the old font is put back in that case too.
    SetSystemFont(oldFamily, oldSize);
}

} // namespace
