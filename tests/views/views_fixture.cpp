/*
 * Sets up and takes down a headless application around each view test, and builds the input such
 * tests use. SetUp swaps in an assertion handler that collects failures in gFailedChecks, and
 * TearDown fails the test if any were collected. In between, a test opens windows through
 * TestDirector, runs the switchboard with RunSteps or RunTimedSteps and reads the result with
 * PixelAt. The rest writes pattern and icon bytes and stores resources in a temporary file.
 */
#include "views_fixture.h"
#include "test_application.h"

#include "framework/Bartender.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "support/colour_icon_bytes.h"
#include "views/Clipboard.h"
#include "views/DrawingHelpers.h"
#include "views/FontMenu.h"
#include "views/ViewLayer.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace vtest {

std::vector<std::string> gFailedChecks;
std::vector<std::string> gDeletedDirectors;

namespace {

// Keeps the condition's text and returns, so the code under test runs on past a failed check.
void RecordCheck(const char* condition, const char*, int) { gFailedChecks.push_back(condition); }

} // namespace

CWindow* TestDirector::OpenWindow(const Rect& bounds, short procID, bool floating, bool show)
{
    auto* w = new CWindow(bounds, show, procID, floating, true, this);
    // A later window stays out of itsWindow, so TearDown recognises it by that mismatch and
    // deletes it itself.
    if (!itsWindow)
        itsWindow = w;
    return w;
}

void ViewsTest::SetUp()
{
    ASSERT_TRUE(qb::backend::IsHeadless());
    ASSERT_EQ(qb::res::OpenApplicationResFile(&appResFile), noErr) << qb::res::ApplicationResFilePath();
    gFailedChecks.clear();
    gDeletedDirectors.clear();
    previousHandler = SetAssertionHandler(RecordCheck);
    qb::events::ResetForTesting();
    qb::headless::DiscardInput();
    qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
    InstallViewLayer();
    app = new TestApp;
    app->SetUpApplication(7, 75000, 40000, 20000);
    ASSERT_NE(gDesktop, nullptr);
    ASSERT_NE(gScrapDirector, nullptr);
    if (!keepClipboard)
        delete gScrapDirector;
    gInBackground = false;
    beepsAtStart = qb::headless::BeepCount();
    // Whatever the set-up queued (activations of the menu bar's window, updates) is taken now.
    RunSteps(3);
}

void ViewsTest::TearDown()
{
    CView::ForgetPreparedView();
    CDesktop* desktop = gDesktop;
    // Windows no director owns go first, then the directors with theirs, while the desktop
    // stands.
    if (desktop) {
        // Gathered first and deleted afterwards, because a deleted window leaves the list being
        // walked and would shift the indexes, which start at 1.
        std::vector<CWindow*> loose;
        for (CList<CWindow>* list : { desktop->GetWindows(), desktop->GetFloaters() })
            for (long i = 1; i <= list->GetNumItems(); ++i) {
                CWindow* w = list->ItemAt(i);
                auto* director = dynamic_cast<CDirector*>(w->GetSupervisor());
                if (!director || director->GetWindow() != w)
                    loose.push_back(w);
            }
        for (CWindow* w : loose)
            delete w;
    }
    gFontMenu = nullptr; // the menu goes with the application's menu bar
    qb::test::DeleteTestApplication(app);
    qb::dialogs::SetResponder(nullptr);
    qb::menus::ResetForTesting();
    qb::memory::SetBudget(size_t(256) << 20);
    qb::headless::DiscardInput();
    qb::events::ResetForTesting();
    // Restored only after the application is gone, so checks that fail during its deletion are
    // still recorded.
    SetAssertionHandler(previousHandler);
    qb::res::CloseAllResFiles();
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(gFailedChecks.empty()) << gFailedChecks.front();
}

void ViewsTest::RunSteps(int steps)
{
    CSwitchboard* sb = app ? app->GetSwitchboard() : nullptr;
    if (!sb)
        return;
    for (int i = 0; i < steps; ++i) {
        qb::headless::DeliverAll();
        gIdleSleepTicks = 0;
        sb->RunEventStep();
    }
}

void ViewsTest::RunTimedSteps(int steps)
{
    CSwitchboard* sb = app ? app->GetSwitchboard() : nullptr;
    for (int i = 0; sb && i < steps; ++i) {
        // Unlike RunSteps, nothing is delivered up front; the nonzero sleep lets the clock advance
        // between steps.
        gIdleSleepTicks = 5;
        sb->RunEventStep();
    }
}

Rect ViewsTest::Content(CWindow* w)
{
    Rect r;
    w->GetContentRectGlobal(r);
    return r;
}

Point ViewsTest::Global(CWindow* w, short h, short v)
{
    Rect c = Content(w);
    return P(short(c.left + h), short(c.top + v));
}

uint32_t ViewsTest::PixelAt(CWindow* w, short h, short v)
{
    w->SetPreparedView();
    qb::qd::PixelBuffer buf;
    EXPECT_TRUE(qb::qd::GetPortPixels(w->GetMacPort(), &buf));
    // Drops the alpha byte, so 0xFFDDDDDD comes back as 0xDDDDDD.
    return qb::qd::ReadPixelARGB(buf, h, v) & 0xFFFFFF;
}

TestDirector* ViewsTest::NewDirector(const std::string& name) { return new TestDirector(app, name); }

std::vector<uint8_t> SolidPattern(uint16_t grey)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.u16(1);
    // Offsets from the start of the data: the pixel map follows 28 bytes of header, and its 50
    // bytes put the pixels at 78. Adding or removing a field means changing both.
    w.u32(28);
    w.u32(78);
    w.u32(0);
    w.u16(0xFFFF);
    w.u32(0);
    w.bytes("\xFF\x00\xFF\x00\xFF\x00\xFF\x00", 8);
    w.u32(0);
    // The high bit marks a pixel map; the rest is the row length, 2 bytes for two 8-bit pixels.
    w.u16(0x8002);
    w.s16(0);
    w.s16(0);
    w.s16(2);
    w.s16(2);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    w.u32(72 << 16);
    w.u32(72 << 16);
    w.u16(0);
    w.u16(8);
    w.u16(1);
    w.u16(8);
    w.u32(0);
    // The colour table follows the four pixel bytes: 78 + 4 = 82.
    w.u32(82);
    w.u32(0);
    w.u32(0); // four pixels of index 0
    w.u32(0);
    w.u16(0);
    w.u16(0); // one entry
    w.u16(0);
    w.u16(grey);
    w.u16(grey);
    w.u16(grey);
    return out;
}

void ResetBackgroundPattern()
{
    DisposePixPat(gBackgroundPixPat);
    DisposePixPat(gBackgroundFillPat);
    gBackgroundPixPat = gBackgroundFillPat = nullptr;
    ComputeShades(RGBColor { 0xDDDD, 0xDDDD, 0xDDDD });
}

std::vector<uint8_t> MakeColourIcon(int size, uint8_t entry, const std::function<bool(int, int)>& inMask)
{
    const int bitRowBytes = qb::test::BitRowBytes(size);
    std::vector<uint8_t> mask(size_t(bitRowBytes * size), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (inMask(y, x))
                mask[size_t(y * bitRowBytes + x / 8)] |= uint8_t(0x80 >> (x % 8));
    // Repeats the 2-bit entry four times to fill a byte: entry 2 gives 0xAA. An entry above 3
    // would spill into its neighbours.
    uint8_t byte = uint8_t(entry << 6 | entry << 4 | entry << 2 | entry);
    return qb::test::ColourIconBytes(int16_t(size), int16_t(size), mask,
        std::vector<uint8_t>(mask.size(), 0xFF), std::vector<uint8_t>(size_t(size / 4 * size), byte));
}

TestResources::TestResources()
{
    if (!folder_.Made())
        return;
    qb::res::CreateResFileAtPath(folder_.Path() + "/v.rsrc");
    refNum_ = qb::res::OpenResFileAtPath(folder_.Path() + "/v.rsrc", fsRdWrPerm);
}

TestResources::~TestResources()
{
    // A refNum_ still at -1 means no file was opened. Closing happens here, before folder_ is
    // destroyed.
    if (refNum_ > 0)
        CloseResFile(refNum_);
}

void TestResources::Add(ResType type, short id, const std::vector<uint8_t>& bytes)
{
    // AddResource writes to the current resource file, so this one is selected first.
    UseResFile(refNum_);
    Handle h = NewHandle(Size(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(*h));
    static const unsigned char noName[1] = { 0 };
    // The handle now belongs to the resource file and must not be disposed of here.
    AddResource(h, type, id, noName);
}

} // namespace vtest
