/*
 * Checks the system queries and process calls: Gestalt selectors, the process list that holds this
 * process alone, quitting, Adler-32 checksums, and the bundle and preference calls. Gestalt
 * results can be replaced by probes and overrides, and the front-process calls by callbacks. These
 * replacements outlive a test, so they have to be undone: the Gestalt fixture does it in TearDown,
 * the process test by setting null at the end of each step. Quitting runs in a child process,
 * because it would end the test program.
 */
#include "platform/process/bundles.h"
#include "platform/process/checksum.h"
#include "platform/process/gestalt.h"
#include "platform/process/processes.h"

#include "platform/base/byteio.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>

namespace {

class GestaltTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Done here and not in the tests, so a failed assertion cannot leave an override behind
        // for the next one.
        qb::process::ClearGestaltOverrides();
        qb::process::SetGestaltProbe(gestaltQuickTimeVersion, nullptr);
    }
};

TEST_F(GestaltTest, FixedSelectorsGiveTheirConstants)
{
    struct Case {
        OSType selector;
        SInt32 value;
    };
    const Case cases[] = {
        { FourCC("sysv"), 0x1040 },
        { FourCC("apvr"), 0x0110 },
        { FourCC("appr"), 0x01 },
        { FourCC("os  "), 0x03 },
        { FourCC("evnt"), 0x01 },
        { FourCC("alis"), 0x01 },
        { FourCC("edtn"), 0x01 },
        { FourCC("help"), 0x01 },
        { FourCC("scr#"), 1 },
        { FourCC("drag"), 0x0B },
        { FourCC("te  "), 6 },
        { FourCC("cbon"), 0x0160 },
    };
    for (const Case& c : cases) {
        // No case expects -1, so a result that was never written shows up.
        SInt32 r = -1;
        EXPECT_EQ(Gestalt(c.selector, &r), noErr) << qb::FourCCString(c.selector);
        EXPECT_EQ(r, c.value) << qb::FourCCString(c.selector);
    }
    // What the callers test.
    SInt32 sysv = 0;
    Gestalt(gestaltSystemVersion, &sysv);
    for (SInt32 v : { 0x0850, 0x0900, 0x1000, 0x1020 })
        EXPECT_GE(sysv, v);
    SInt32 drag = 0;
    Gestalt(gestaltDragMgrAttr, &drag);
    // The constants are bit numbers, not masks, hence the shift. The 0x0B expected above has bits
    // 0, 1 and 3 set.
    EXPECT_TRUE(drag & (1 << gestaltDragMgrPresent));
    EXPECT_TRUE(drag & (1 << gestaltDragMgrHasImageSupport));

    // An unknown selector still writes zero. Starting from -1 also shows that the whole long is
    // written where it is wider than 32 bits.
    long wide = -1;
    EXPECT_EQ(Gestalt(FourCC("xxxx"), &wide), gestaltUndefSelectorErr);
    EXPECT_EQ(wide, 0);
    // The cast chooses the overload, as a bare nullptr would fit both pointer types.
    EXPECT_EQ(Gestalt(gestaltSystemVersion, static_cast<SInt32*>(nullptr)), paramErr);
}

TEST_F(GestaltTest, ProbesAndOverrides)
{
    SInt32 r = -1;
    EXPECT_EQ(Gestalt(gestaltQuickTimeVersion, &r), gestaltUndefSelectorErr); // no media layer
    // A probe supplies the value and returns true, or returns false to make the selector
    // undefined, as the second one does.
    qb::process::SetGestaltProbe(gestaltQuickTimeVersion, [](SInt32* v) {
        *v = 0x07000000;
        return true;
    });
    EXPECT_EQ(Gestalt(gestaltQuickTimeVersion, &r), noErr);
    EXPECT_EQ(r, 0x07000000);
    qb::process::SetGestaltProbe(gestaltQuickTimeVersion, [](SInt32*) { return false; });
    EXPECT_EQ(Gestalt(gestaltQuickTimeVersion, &r), gestaltUndefSelectorErr);

    // The old-system branches are reached through overrides.
    qb::process::SetGestaltOverride(gestaltSystemVersion, 0x0860);
    qb::process::SetGestaltUndefined(gestaltAppearanceVersion);
    EXPECT_EQ(Gestalt(gestaltSystemVersion, &r), noErr);
    EXPECT_EQ(r, 0x0860);
    EXPECT_EQ(Gestalt(gestaltAppearanceVersion, &r), gestaltUndefSelectorErr);
    // Clearing brings back both the replaced and the undefined selector; the fixed constant
    // answers again.
    qb::process::ClearGestaltOverrides();
    EXPECT_EQ(Gestalt(gestaltAppearanceVersion, &r), noErr);
    EXPECT_EQ(r, 0x0110);
}

// Kept at namespace scope so that the callbacks below can use them without a capture.
bool gFront = true;
int gBrought = 0;

TEST(Processes, OurselvesOnly)
{
    ProcessSerialNumber cur, front;
    ASSERT_EQ(GetCurrentProcess(&cur), noErr);
    EXPECT_EQ(cur.highLongOfPSN, 0u);
    EXPECT_EQ(cur.lowLongOfPSN, 2u);

    // The walk from {0, 0} finds us, then ends.
    ProcessSerialNumber p { 0, kNoProcess };
    ASSERT_EQ(GetNextProcess(&p), noErr);
    Boolean same = false;
    ASSERT_EQ(SameProcess(&p, &cur, &same), noErr);
    EXPECT_TRUE(same);
    EXPECT_EQ(GetNextProcess(&p), procNotFound);

    ProcessInfoRec info;
    // The caller states the record size before the call; 60 is accepted, and the 0 further down
    // gives paramErr.
    info.processInfoLength = 60;
    Str31 name = {};
    // The name goes into the caller's buffer. Str31 has a length byte and room for 31 characters,
    // hence the two bounds on name[0].
    info.processName = name;
    ASSERT_EQ(GetProcessInformation(&cur, &info), noErr);
    EXPECT_EQ(info.processType, FourCC("APPL"));
    EXPECT_EQ(info.processSignature, FourCC("zMK7"));
    EXPECT_GT(name[0], 0);
    EXPECT_LE(name[0], 31);
    ProcessSerialNumber other = qb::process::kOtherProcess;
    EXPECT_EQ(GetProcessInformation(&other, &info), procNotFound);
    info.processInfoLength = 0;
    EXPECT_EQ(GetProcessInformation(&cur, &info), paramErr);

    // In front unless the window layer says otherwise.
    ASSERT_EQ(GetFrontProcess(&front), noErr);
    SameProcess(&front, &cur, &same);
    EXPECT_TRUE(same);
    qb::process::SetFrontQuery([] { return gFront; });
    gFront = false;
    GetFrontProcess(&front);
    SameProcess(&front, &cur, &same);
    EXPECT_FALSE(same);
    qb::process::SetFrontQuery(nullptr);

    qb::process::SetBringToFront([] {
        ++gBrought;
        return OSErr(noErr);
    });
    EXPECT_EQ(SetFrontProcess(&cur), noErr);
    EXPECT_EQ(gBrought, 1);
    // Another process is refused before the callback runs, so the count stays at 1.
    EXPECT_EQ(SetFrontProcess(&other), procNotFound);
    EXPECT_EQ(gBrought, 1);
    qb::process::SetBringToFront(nullptr);
}

TEST(Processes, ExitToShellRunsTheHandler)
{
    // The handler writes to stderr because that is the stream EXPECT_EXIT matches. It is set
    // inside the child, so the parent keeps no exit handler.
    EXPECT_EXIT(
        {
            qb::process::SetExitHandler([] { std::fputs("exit steps ran\n", stderr); });
            ExitToShell();
        },
        ::testing::ExitedWithCode(0), "exit steps ran");
}

TEST(Checksum, Adler32MatchesKnownValuesAndChainsOverPieces)
{
    // Starting at 1, the low sum is 1 + 97 + 98 + 99 = 295 = 0x127. The high sum adds each step,
    // 98 + 196 + 295 = 589 = 0x24D.
    EXPECT_EQ(qb::Adler32(qb::kAdler32Start, "abc", 3), 0x024D0127u);
    EXPECT_EQ(qb::Adler32(qb::kAdler32Start, "", 0), 1u);
    // Null data gives back the running value, whatever the length says.
    EXPECT_EQ(qb::Adler32(77, nullptr, 10), 77u);
    // Pieces give the same value as the whole, also past the 5552-byte reduction interval.
    std::string big(20000, '\xFF');
    uint32_t whole = qb::Adler32(1, big.data(), big.size());
    uint32_t pieces = qb::Adler32(qb::Adler32(1, big.data(), 7000), big.data() + 7000, big.size() - 7000);
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(qb::Adler32(1, "Wikipedia", 9), 0x11E60398u);
}

TEST(Bundles, NothingLoadsAndTheThresholdIsNine)
{
    EXPECT_EQ(CFBundleCreate(kCFAllocatorDefault, nullptr), nullptr);
    EXPECT_FALSE(CFBundleLoadExecutable(nullptr));
    EXPECT_EQ(CFBundleGetFunctionPointerForName(nullptr, CFSTR("SwapQDTextFlags")), nullptr);
    Boolean valid = false;
    EXPECT_EQ(CFPreferencesGetAppIntegerValue(
                  CFSTR("AppleAntiAliasingThreshold"), kCFPreferencesCurrentApplication, &valid),
        9);
    EXPECT_TRUE(valid);
    // valid is still true from the call before, so an unknown key has to write false as well as
    // return 0.
    EXPECT_EQ(CFPreferencesGetAppIntegerValue(CFSTR("Other"), kCFPreferencesCurrentApplication, &valid), 0);
    EXPECT_FALSE(valid);
}

} // namespace
