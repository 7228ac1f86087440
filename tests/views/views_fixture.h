// What the view tests share: the application with this layer's desktop, directors that count
// what reaches them, panes that record their clicks and drawing, and helpers to run the event
// loop on the headless backend.
#pragma once

#include "framework/Application.h"
#include "framework/Director.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/backend/headless.h"
#include "platform/events/carbon_events.h"
#include "platform/events/events.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/windows/windows.h"
#include "support/temp_folder.h"
#include "views/Desktop.h"
#include "views/Pane.h"
#include "views/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vtest {

inline Rect R(short left, short top, short right, short bottom) { return Rect { top, left, bottom, right }; }
inline Point P(short h, short v) { return Point { v, h }; }
inline Rect32 R32(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return Rect32 { top, left, bottom, right };
}

extern std::vector<std::string> gFailedChecks;
// Names of the test directors deleted, in order.
extern std::vector<std::string> gDeletedDirectors;

// A director that owns one window and counts what reaches it.
class TestDirector : public CDirector {
public:
    explicit TestDirector(CBureaucrat* supervisor, std::string name = "")
        : CDirector(supervisor)
        , name(std::move(name))
    {
    }
    ~TestDirector() override { gDeletedDirectors.push_back(name); }
    // The first window opened is the director's own (deleted with it); later ones are not.
    CWindow* OpenWindow(
        const Rect& bounds, short procID = zoomDocProc, bool floating = false, bool show = true);
    void SuspendDirectors() override
    {
        ++suspends;
        CDirector::SuspendDirectors();
    }
    void ResumeDirectors() override
    {
        ++resumes;
        CDirector::ResumeDirectors();
    }
    void OnWindowActivate(CWindow* w) override
    {
        ++activations;
        CDirector::OnWindowActivate(w);
    }
    void OnWindowDeactivate(CWindow* w) override
    {
        ++deactivations;
        CDirector::OnWindowDeactivate(w);
    }
    void CloseWindow(CWindow* w) override
    {
        ++closeRequests;
        CDirector::CloseWindow(w);
    }
    bool IsDirectorActive() const { return itsActive; }
    std::string name;
    int suspends = 0, resumes = 0, activations = 0, deactivations = 0, closeRequests = 0;
};

// A pane that fills itself with a colour and records what reaches it.
class TestPane : public CPane {
public:
    TestPane(CView* enclosure, short width, short height, long h, long v, uint8_t hSizing = sizFIXEDLEFT,
        uint8_t vSizing = sizFIXEDTOP, RGBColor colour = { 0x8000, 0x8000, 0x8000 })
        : CPane(enclosure, enclosure, width, height, h, v, hSizing, vSizing)
        , colour(colour)
    {
        SetWantsClicks(true);
    }
    void DrawIfVisible(const Rect* area) override
    {
        draws.push_back(*area);
        RGBForeColor(&colour);
        PaintRect(area);
        ForeColor(blackColor);
    }
    void OnPress(Point where, int16_t modifiers, uint32_t) override
    {
        presses.push_back(where);
        pressModifiers = modifiers;
        pressCounts.push_back(gClickCount);
    }
    void HandleMouseUp(MouseInfo* info) override { ups.push_back(info->where); }
    CView* ForwardToSubviewAtPoint(Point where, bool vertical, long amount, int32_t modifiers) override
    {
        if (CView* sub = CPane::ForwardToSubviewAtPoint(where, vertical, amount, modifiers))
            return sub;
        wheel.push_back(amount);
        wheelVertical = vertical;
        return this;
    }
    void HandleKeyDown(char c, uint8_t, EventRecord*) override { keys.push_back(c); }
    void HandleCommand(long command) override { commands.push_back(command); }
    using CPane::frame;
    using CPane::hOrigin;
    using CPane::visibleRect;
    using CPane::vOrigin;

    RGBColor colour;
    std::vector<Rect> draws;
    std::vector<Point> presses;
    std::vector<int16_t> pressCounts;
    std::vector<Point> ups;
    std::vector<long> wheel;
    bool wheelVertical = false;
    int16_t pressModifiers = 0;
    std::string keys;
    std::vector<long> commands;
};

class TestApp : public CApplication {
public:
    void RefreshScreen() override { ++refreshes; }
    // With onIdle set (tests of modal loops): the scripted input is delivered and one turn of
    // the switchboard runs; once nothing is left to deliver, onIdle runs (a test ends its
    // modal loop there, so a loop that does not end by itself cannot hang the test).
    void RunOneEventCycle() override
    {
        if (!onIdle) {
            CApplication::RunOneEventCycle();
            return;
        }
        qb::headless::DeliverAll();
        gIdleSleepTicks = 0;
        GetSwitchboard()->RunEventStep();
        EventRecord queued;
        bool waiting = qb::headless::PendingInput() != 0 || GetNumEventsInQueue(GetMainEventQueue()) != 0
            || EventAvail(everyEvent, &queued);
        idleCycles = waiting ? 0 : idleCycles + 1;
        if (idleCycles > 3) {
            idleCycles = 0;
            onIdle();
        }
    }
    std::function<void()> onIdle;
    int idleCycles = 0;
    void ReportError(OSErr error, long) override { errors.push_back(error); }
    int refreshes = 0;
    std::vector<OSErr> errors;
};

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs turns of the switchboard after delivering the scripted input.
    void RunSteps(int steps = 6);
    // The same, letting the virtual clock run to each scripted input as it falls due (for the
    // tracking loops of drags, which must see the button still down).
    void RunTimedSteps(int steps = 6);
    CSwitchboard* Switchboard() { return app->GetSwitchboard(); }
    // The window's content rectangle and pixels, in global and window coordinates.
    static Rect Content(CWindow* w);
    static Point Global(CWindow* w, short h, short v);
    static uint32_t PixelAt(CWindow* w, short h, short v);
    TestDirector* NewDirector(const std::string& name = "");

    // The application makes its clipboard director, with a hidden window, at start-up; the
    // tests of windows and the desktop count windows without it, so it goes unless kept.
    bool keepClipboard = false;
    TestApp* app = nullptr;
    ResFileRefNum appResFile = -1;
    AssertionHandler previousHandler = nullptr;
    int beepsAtStart = 0;
    int Beeps() const { return qb::headless::BeepCount() - beepsAtStart; }
};

// A "cicn" of `size` x `size` pixels (a multiple of 8) of 2 bits, all of one table entry
// (0 white, 1 red, 2 blue), its one-bit image all set, its mask set where `inMask`(row, column).
std::vector<uint8_t> MakeColourIcon(int size, uint8_t entry, const std::function<bool(int, int)>& inMask);

// A solid "ppat" of one colour: a 2 x 2 pixel map of 8 bits with a one-entry colour table.
std::vector<uint8_t> SolidPattern(uint16_t grey);
// Back to no background pattern and the default shades.
void ResetBackgroundPattern();

// Resources made for a test, in a resource file of its own at the top of the chain.
class TestResources {
public:
    TestResources();
    ~TestResources();
    void Add(ResType type, short id, const std::vector<uint8_t>& bytes);
    ResFileRefNum RefNum() const { return refNum_; }

private:
    ResFileRefNum refNum_ = -1;
    qb::test::TempFolder folder_ { "qb-views" };
};

} // namespace vtest
