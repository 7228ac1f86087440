// Dialogs run modally and modelessly: default and cancel buttons, keys, tab order, validation
// of required and maximum-length fields, and radio groups.
#include "views/Buttons.h"
#include "views/Dialog.h"
#include "views/DialogDirector.h"
#include "views/DialogText.h"
#include "views/Panorama.h"
#include "views_fixture.h"

#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/text/pstring.h"

namespace vtest {
namespace {

using qb::text::PStr;

// Key codes travel beside the character because the dialog tells Escape by its key and not by
// character 27 alone, as the last but one dialog test shows.
constexpr UInt16 kReturnCode = 36, kTabCode = 48, kEscapeCode = 53;

// Only queues the key-downs: nothing reaches a field until RunSteps or RunModal runs the event
// loop, so a test can post a whole dialogue in advance. All characters share key code 0. The cast
// through uint8_t keeps bytes above 127 from being sign-extended.
void Type(const std::string& text)
{
    for (char c : text)
        qb::headless::KeyDownChar(0, uint8_t(c));
}

// Gives each test a fresh director with a modal dialog of two text fields and an OK and a Cancel
// button. The messages of the alerts are collected, and an idle hook ends a run whose input is
// used up, so neither an alert nor a refused entry can hang a test.
class DialogsTest : public ViewsTest {
protected:
    void SetUp() override
    {
        // The base comes first because the director is built on the application it sets up; the
        // dialog then needs the director, and the items need the dialog as enclosure and
        // supervisor.
        ViewsTest::SetUp();
        director = new CDialogDirector(app);
        dialog = new CDialog(R(100, 100, 420, 300), true, dBoxProc, true, director);
        director->SetDialog(dialog);
        first = new CDialogText(dialog, dialog, 200, 20, 20, 20, sizFIXEDLEFT, sizFIXEDTOP, 0, false, false,
            false, 2147483647, true);
        second = new CDialogText(dialog, dialog, 200, 20, 20, 60, sizFIXEDLEFT, sizFIXEDTOP, 0, false, false,
            false, 2147483647, true);
        ok = new CButton(220, 160, 70, 20, PStr("OK").s, true, pushButProc, dialog, dialog);
        // The click command is what RunModal returns for the button that ended the run, and it is
        // also the name by which RunModal finds its default button.
        ok->SetClickCommand(cmdDialogOK);
        cancel = new CButton(130, 160, 70, 20, PStr("Cancel").s, true, pushButProc, dialog, dialog);
        cancel->SetClickCommand(cmdDialogCancel);
        // A loop that would not end is ended with a dismiss item no test expects.
        app->onIdle = [this] { director->FinishDialog(999, false); };
        // Answers each modal dialog with item 1 at once, so an alert raised by a field's
        // validation does not wait for a user. The text parameters are read at that moment: the
        // first holds the message, the second the length limit. Both are Pascal strings, hence the
        // length in byte 0 and the text from byte 1.
        qb::dialogs::SetResponder([this](DialogRef, qb::dialogs::ModalKind kind) {
            if (kind == qb::dialogs::ModalKind::Alert) {
                Str255 p0, p1, p2, p3;
                GetParamText(p0, p1, p2, p3);
                alerts.emplace_back(reinterpret_cast<char*>(p0 + 1), p0[0]);
                alertLimits.emplace_back(reinterpret_cast<char*>(p1 + 1), p1[0]);
            }
            return DialogItemIndex(1);
        });
        RunSteps(2);
    }
    void TearDown() override
    {
        // The hook captures this fixture and uses the director, so it is removed before the base
        // teardown begins to take things apart.
        app->onIdle = nullptr;
        ViewsTest::TearDown();
    }

    CDialogDirector* director = nullptr;
    CDialog* dialog = nullptr;
    CDialogText* first = nullptr;
    CDialogText* second = nullptr;
    CButton* ok = nullptr;
    CButton* cancel = nullptr;
    std::vector<std::string> alerts, alertLimits;
};

// All keys are queued before the run starts, so the loop inside RunModal consumes them in order.
// The first field gets "ab" without being made the target here, which shows that it has the focus
// from the start.
TEST_F(DialogsTest, ModalRunTypesTabsAndEndsWithTheDefaultButton)
{
    Type("ab");
    qb::headless::KeyDownChar(kTabCode, 9);
    Type("cd");
    qb::headless::KeyDownChar(kReturnCode, 13);
    // The first argument names the command of the button to make the default; no test code sets OK
    // as the default otherwise. The result is the command of the button that ended the run.
    EXPECT_EQ(director->RunModal(cmdDialogOK, false), cmdDialogOK);
    EXPECT_EQ(dialog->GetDefaultButton(), ok);
    EXPECT_TRUE(ok->IsDefault());
    EXPECT_EQ(AllTextOf(first), "ab");
    EXPECT_EQ(AllTextOf(second), "cd");
    EXPECT_TRUE(dialog->IsModal()); // the caller closes it
}

TEST_F(DialogsTest, EscapeAndCommandPeriodPressCancelAndHideTheDialog)
{
    for (bool commandPeriod : { false, true }) {
        // Both passes use the same dialog. Cancel hides it, so the end of each pass shows it
        // again, and here it is selected and given time to activate before the next keys come.
        dialog->Select();
        RunSteps(2);
        if (commandPeriod)
            qb::headless::KeyDownChar(47, '.', cmdKey);
        else
            qb::headless::KeyDownChar(kEscapeCode, 27);
        EXPECT_EQ(director->RunModal(cmdDialogOK, false), cmdDialogCancel) << commandPeriod;
        EXPECT_FALSE(dialog->IsVisible());
        dialog->Show();
    }
}

TEST_F(DialogsTest, ReturnWithoutDefaultButtonGoesUpTheChain)
{
    dialog->SetDefaultButtonByID(0); // 0 leaves things as they are: none
    EXPECT_EQ(dialog->GetDefaultButton(), nullptr);
    first->BecomeTarget(true);
    qb::headless::KeyDownChar(kReturnCode, 13);
    // The loop is stepped by hand and not through RunModal, which would make OK the default
    // button. A dismiss item of 0 means that Return has pressed nothing.
    RunSteps(2);
    EXPECT_EQ(director->GetDismissItem(), 0);
}

TEST_F(DialogsTest, TabWrapsBothWays)
{
    dialog->Select();
    RunSteps(2);
    first->BecomeTarget(true);
    dialog->TabToNextField(false);
    EXPECT_EQ(gTarget, second); // shift-tab from the first is the last
    dialog->TabToNextField(true);
    EXPECT_EQ(gTarget, first); // tab from the last is the first
    qb::headless::KeyDownChar(kTabCode, 9, shiftKey);
    RunSteps(2);
    EXPECT_EQ(gTarget, second);
}

TEST_F(DialogsTest, RequiredAndMaximumLengthFieldsRefuseTheirEntry)
{
    // Makes the field required and limits it to five bytes; both rules are checked when OK is
    // pressed, not while typing, so six bytes can be entered first.
    first->SetValidation(true, 5);
    // Empty: message 1; six bytes: message 2 with the limit; five: accepted.
    qb::headless::KeyDownChar(kReturnCode, 13);
    // A refused entry leaves the dialog running. When the queued keys are used up, the idle hook
    // of SetUp dismisses it with 999, so 999 here means that Return did not end the run.
    EXPECT_EQ(director->RunModal(cmdDialogOK, false), 999);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "Please fill in this field.");
    EXPECT_EQ(gTarget, first);

    Type("abcdef");
    qb::headless::KeyDownChar(kReturnCode, 13);
    EXPECT_EQ(director->RunModal(cmdDialogOK, false), 999);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1], "This field holds at most 5 characters.");
    EXPECT_EQ(alertLimits[1], "5");
    long start = 0, end = 0;
    // The range 0 to 6 covers all six bytes of "abcdef", so the next key typed replaces the whole
    // entry.
    first->GetSelectionRange(start, end);
    EXPECT_EQ(start, 0); // the refused entry is selected
    EXPECT_EQ(end, 6);

    // The run ended by the idle hook must leave the dialog and its button active, or the next
    // Return could not press OK.
    EXPECT_TRUE(dialog->IsReallyActive());
    EXPECT_TRUE(ok->IsReallyActive());
    qb::headless::KeyDownChar(0, 'x'); // replaces the selection: one byte
    qb::headless::KeyDownChar(kReturnCode, 13);
    // The entry is now "x": not empty and within five bytes, so OK goes through and the number of
    // alerts stays at two.
    EXPECT_EQ(director->RunModal(cmdDialogOK, false), cmdDialogOK) << AllTextOf(first) << alerts.back();
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(DialogsTest, RequiredFieldWithCheckOnExitKeepsTheFocus)
{
    dialog->Select();
    RunSteps(2);
    // With the largest 32-bit value as limit, length plays no part, and only the empty required
    // entry can cause the refusal.
    first->SetValidation(true, 2147483647);
    first->BecomeTarget(true);
    // Moving on asks the first field to give up the focus. It is empty and refuses, so the target
    // stays where it was and one alert appears, without any button being pressed.
    dialog->TabToNextField(true);
    EXPECT_EQ(gTarget, first);
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(DialogsTest, ModelessDialogEndsWithItsButtons)
{
    // Returns at once instead of running its own loop, so the test has to step the application
    // after each click.
    director->StartModeless();
    EXPECT_EQ(gTarget, first);
    EXPECT_FALSE(dialog->IsModal());
    // The centre of OK, which starts at 220, 160 and is 70 by 20: 220 + 35 and 160 + 10. Cancel
    // starts at 130, so its centre is at 165, 170.
    Point at = Global(dialog, 255, 170);
    qb::headless::Click(at);
    RunSteps(4);
    EXPECT_EQ(director->GetDismissItem(), cmdDialogOK);
    // The dialog still takes clicks after OK, which has only recorded its dismiss item; it is
    // Cancel that hides the window.
    qb::headless::Click(Global(dialog, 165, 170));
    RunSteps(4);
    EXPECT_EQ(director->GetDismissItem(), cmdDialogCancel);
    EXPECT_FALSE(dialog->IsVisible());
}

TEST_F(DialogsTest, ClosingAModalDialogEndsTheRunAndQuittingIsRefused)
{
    // Replaces the hook that dismisses with 999, so here the run can be ended from idle time only
    // by closing the window.
    app->onIdle = [this] { dialog->Close(); };
    EXPECT_EQ(director->RunModal(cmdDialogOK, false), kDismissByClose);
    EXPECT_NE(gDesktop->GetWindowIndex(dialog), 0); // not deleted
    EXPECT_FALSE(director->Close(true));
}

TEST_F(DialogsTest, CancelRestoresTheDirtyStateEvenWhenKeepingIt)
{
    director->SetDirty(false);
    // The key is only queued, so the director is still clean when RunModal begins, and that is the
    // state Cancel must bring back although the second argument asks to keep changes.
    Type("z");
    qb::headless::KeyDownChar(kEscapeCode, 27);
    director->RunModal(cmdDialogOK, true);
    EXPECT_FALSE(director->IsDirty());
}

TEST_F(DialogsTest, DisabledFieldLeavesTheTabOrder)
{
    dialog->Select();
    RunSteps(2);
    second->SetEnabled(false);
    first->BecomeTarget(true);
    // With the second field disabled the first is the only stop left, so the search wraps round to
    // where it began.
    dialog->TabToNextField(true);
    EXPECT_EQ(gTarget, first);
    second->SetEnabled(true);
    second->BecomeTarget(true);
    second->SetEditableField(false); // the target made read-only: the focus moves on
    EXPECT_EQ(gTarget, first);
}

TEST_F(DialogsTest, ItemsSetActiveWhileTheDialogIsInactiveFollowItWhenItActivates)
{
    CWindow* front = NewDirector()->OpenWindow(R(500, 100, 700, 300));
    front->Select();
    RunSteps(2);
    ASSERT_FALSE(dialog->IsReallyActive());
    // Off comes first and on second, so the second pass also proves that a button which was
    // switched off comes back.
    for (bool on : { false, true }) {
        dialog->SetItemActive(cmdDialogOK, on); // the flag only, for now
        dialog->Select();
        RunSteps(2);
        EXPECT_EQ(ok->IsReallyActive(), on) << on;
        EXPECT_TRUE(cancel->IsReallyActive());
        // Puts the dialog in the background again, so that the next pass changes the flag while
        // the dialog is inactive.
        front->Select();
        RunSteps(2);
    }
    dialog->Select();
    RunSteps(2);
    dialog->SetItemActive(cmdDialogCancel, false); // an active dialog: at once
    EXPECT_FALSE(cancel->IsReallyActive());
}

TEST_F(DialogsTest, TextStringIsCutTo255Bytes)
{
    // A Str255 keeps its length in one byte, so 255 is the most it can report; 300 bytes must be
    // cut and not wrap round to 44.
    std::string longText(300, 'q');
    first->SetTextBytes(longText.data(), long(longText.size()), false);
    Str255 s;
    first->GetTextString(s);
    EXPECT_EQ(s[0], 255);
}

TEST_F(DialogsTest, EscapeFromAnotherKeyEditsTheField)
{
    dialog->Select();
    RunSteps(2);
    first->BecomeTarget(true);
    EventRecord ev {};
    ev.what = keyDown;
    // The message holds the key code in bits 8 to 15 and the character in bits 0 to 7. Character
    // 27 from key 20 is not the Escape key, whose code is 53.
    ev.message = (20u << 8) | 27u;
    first->HandleKeyDown(27, 20, &ev); // the text object's, not the dialog's
    EXPECT_EQ(director->GetDismissItem(), 0);
    EXPECT_TRUE(dialog->IsVisible());
}

TEST_F(DialogsTest, TabbingToAFieldBelowAScrollingDialogsViewScrollsItIn)
{
    dialog->MakeContents(true, true, false);
    CPanorama* contents = dialog->GetContents();
    ASSERT_NE(contents, nullptr);
    EXPECT_TRUE(dialog->ScrollsContents());
    // The order is top, left, bottom, right: contents 1000 high and 400 wide. The new field lies
    // at 600 in a dialog only 200 high, so it starts out of sight.
    contents->SetBounds(Rect32 { 0, 0, 1000, 400 });
    auto* low = new CDialogText(contents, dialog, 100, 20, 10, 600, sizFIXEDLEFT, sizFIXEDTOP, 0, false,
        false, false, 2147483647, true);
    dialog->Select();
    RunSteps(2);
    EXPECT_TRUE(low->CanBecomeTarget()); // out of sight in a panorama, still a tab target
    Rect withBorder; // before scrolling: the panorama's content coordinates
    ASSERT_TRUE(low->BorderWindowRect(withBorder));
    // Taking the focus does the scrolling by itself; the border rectangle had to be read before
    // this, since scrolling shifts it.
    low->BecomeTarget(true);
    ASSERT_EQ(gTarget, low);
    Point32 position;
    contents->GetPosition(position);
    // The field with its focus border and a 2-pixel margin ends at the visible bottom.
    Rect32 visible;
    contents->GetFrameRect(visible);
    // The visible bottom lies at the position plus the visible height. If the border ended at 623
    // and 180 were visible, the position would be 623 + 2 - 180 = 445.
    EXPECT_EQ(position.v, withBorder.bottom + 2 - (visible.bottom - visible.top));
}

// ---- Radio groups

TEST_F(ViewsTest, RadioButtonsExcludeEachOtherAndCheckBoxesOfTheirGroup)
{
    TestDirector* d = NewDirector();
    CWindow* w = d->OpenWindow(R(50, 50, 350, 250));
    auto* a = new CRadioControl(10, 10, 100, 18, PStr("A").s, true, w, w);
    auto* b = new CRadioControl(10, 30, 100, 18, PStr("B").s, true, w, w);
    auto* box = new CCheckBox(10, 50, 100, 18, PStr("Box").s, true, w, w);
    auto* free1 = new CCheckBox(10, 70, 100, 18, PStr("Free 1").s, true, w, w);
    auto* free2 = new CCheckBox(10, 90, 100, 18, PStr("Free 2").s, true, w, w);
    // Group 1 is the one the radio buttons are in without being told: neither a nor b has its
    // group set here, yet both react to this box.
    box->SetGroupID(1);
    b->SetClickCommand(77);
    RunSteps(2);

    a->SetValue(1);
    EXPECT_EQ(b->GetValue(), 0);
    box->SetValue(1); // a check box of the group turns the radio buttons off
    EXPECT_EQ(a->GetValue(), 0);
    // The middle of B, which covers 30 to 48 down the window. The steps that follow let the press
    // and the release both be handled.
    qb::headless::Click(Global(w, 20, 39));
    RunSteps(4);
    EXPECT_EQ(b->GetValue(), 1);
    EXPECT_EQ(box->GetValue(), 0);
    qb::headless::Click(Global(w, 20, 39)); // already on: no command, stays on
    RunSteps(4);
    EXPECT_EQ(b->GetValue(), 1);

    free1->SetValue(1);
    free2->SetValue(1); // group 0: no effect on each other
    EXPECT_EQ(free1->GetValue(), 1);
    EXPECT_EQ(b->GetValue(), 1);
    delete d;
}

TEST_F(ViewsTest, GroupButtonWithoutEnclosureFailsItsCheck)
{
    CCheckBox orphan;
    orphan.JoinEnclosure(nullptr);
    ASSERT_FALSE(gFailedChecks.empty());
    // The failed check is the expected result here, so its record is removed once it has been
    // seen.
    gFailedChecks.clear();
}

} // namespace
} // namespace vtest

namespace vtest {
namespace {

TEST_F(ViewsTest, ButtonsPressFromTheKeyboardFitTheirTitlesAndGrowByTheDefaultRing)
{
    TestDirector* d = NewDirector();
    CWindow* w = d->OpenWindow(R(50, 50, 450, 250));
    auto* button = new CButton(10, 10, 40, 20, PStr("A rather long title").s, true, pushButProc, w, w);
    button->SetClickCommand(55);
    auto* silent = new CButton(10, 60, 80, 20, PStr("Silent").s, true, pushButProc, w, w);
    RunSteps(2);
    std::vector<long> commands;
    // Takes the place of the buttons' supervisor and records the commands that reach it, so a
    // press can be observed without a window or director acting on it.
    struct Catcher : CBureaucrat {
        std::vector<long>* seen;
        void HandleCommand(long c) override { seen->push_back(c); }
    } catcher;
    catcher.seen = &commands;
    button->SetSupervisor(&catcher);
    silent->SetSupervisor(&catcher);

    button->SimulateClick();
    EXPECT_EQ(commands, std::vector<long> { 55 });
    silent->SimulateClick(); // command 0: nothing
    EXPECT_EQ(commands.size(), 1u);
    button->MakeInactive();
    button->SimulateClick(); // inactive: nothing
    EXPECT_EQ(commands.size(), 1u);
    button->MakeActive();

    short width = 0, height = 0;
    button->GetSize(width, height);
    // The result is the change in width. Without permission to grow, a 40-wide button with a long
    // title stays as it is and reports 0; growing gives a positive number and shrinking a negative
    // one.
    EXPECT_EQ(button->SizeToFit(false), 0); // needs more room: unchanged
    short after = 0;
    button->GetSize(after, height);
    EXPECT_EQ(after, width);
    EXPECT_GT(button->SizeToFit(true), 0);
    auto* wide = new CButton(10, 100, 300, 20, PStr("OK").s, true, pushButProc, w, w);
    EXPECT_LT(wide->SizeToFit(false), 0); // a button that is too wide still shrinks
    // The control itself takes the fitted width, so its title is drawn within the pane.
    Rect controlRect;
    GetControlBounds(wide->GetMacControl(), &controlRect);
    Rect32 interior;
    wide->GetInteriorRect(interior);
    EXPECT_EQ(controlRect.right - controlRect.left, interior.right - interior.left);

    // Read again because SizeToFit has just changed the width from 300; this fitted width is the
    // one that must return when the ring is taken away.
    wide->GetSize(width, height);
    wide->SetDefaultButton(true);
    short grownW = 0, grownH = 0;
    wide->GetSize(grownW, grownH);
    EXPECT_GT(grownW, width); // the ring is part of the frame
    wide->SetDefaultButton(false);
    wide->GetSize(after, height);
    EXPECT_EQ(after, width);
    // The catcher is a local of this test, so the buttons go back to their window before
    // everything is deleted.
    button->SetSupervisor(w);
    silent->SetSupervisor(w);
    delete d;
}

TEST_F(ViewsTest, TheTopModalSearchAnswersForItsOwnRunOnly)
{
    TestDirector* d = NewDirector();
    CWindow* w = d->OpenWindow(R(50, 50, 250, 150));
    w->SetModal(true);
    w->Select();
    // A hidden window is still found as the top modal one; only the flag tells that it cannot be
    // seen. The flag starts as true, so the search has to write false itself.
    w->Hide();
    RunSteps(2);
    bool visible = true; // whatever the caller held before
    EXPECT_EQ(gDesktop->FindTopModalWindow(visible), w);
    EXPECT_FALSE(visible);
    w->Show();
    EXPECT_EQ(gDesktop->FindTopModalWindow(visible), w);
    EXPECT_TRUE(visible);
    delete d;
}

} // namespace
} // namespace vtest
