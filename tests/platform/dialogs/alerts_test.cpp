// Alerts on the headless backend: classic alerts from resources (stages, parameters, default
// and cancel items), standard alerts answered by keys and responders, and sheets that send
// their button's command.
#include "dialogs_fixture.h"

#include "platform/base/byteio.h"
#include "support/png_dump.h"

using namespace dlgtest;

namespace {

// Builds the 12 bytes of an alert resource: the bounds top first, the ID of the item list, then
// the word that describes the four stages.
std::vector<uint8_t> ALRT(Rect r, short ditl, UInt16 stages)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.s16(r.top);
    w.s16(r.left);
    w.s16(r.bottom);
    w.s16(r.right);
    w.s16(ditl);
    w.u16(stages);
    return out;
}

// Both alerts share item list 128 and the same bounds; they differ only in the stage word, so a
// difference in behaviour comes from there.
class AlertTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        OpenResources();
        // Items are numbered from 1 in the order written: 1 is OK, 2 is Cancel, 3 is the text with
        // the two parameters.
        AddRes("DITL", 128,
            qb::dialogs::WriteDITL({ Item({ 80, 200, 100, 270 }, ctrlItem + btnCtrl, "OK"),
                Item({ 80, 110, 100, 180 }, ctrlItem + btnCtrl, "Cancel"),
                Item({ 10, 70, 60, 270 }, statText | itemDisable, "Error ^0 (^1)") }));
        // Each stage has four bits, the first stage in the lowest. A 5 is 0101: item 1 bold,
        // drawn, one beep, the same in all four stages. In 0x0D the lowest four bits are 1101,
        // which makes item 2 bold; the other stages are 0, so they neither draw nor beep.
        AddRes("ALRT", 128, ALRT({ 200, 300, 310, 580 }, 128, 0x5555)); // drawn, one beep, OK default
        AddRes("ALRT", 129,
            ALRT({ 200, 300, 310, 580 }, 128, 0x0D)); // stage 1 Cancel default; later stages silent
    }
};

TEST_F(AlertTest, ClassicAlertShowsParametersAndAnswersWithTheDefault)
{
    ParamText(reinterpret_cast<ConstStr255Param>("\x07"
                                                 "no disk"),
        reinterpret_cast<ConstStr255Param>("\x03-43"), nullptr, nullptr);
    std::string text;
    // Runs inside StopAlert while the alert exists, so this is the place to look at its items and
    // text. The item it returns ends the alert as if the user had chosen it.
    qb::dialogs::SetResponder([&](DialogRef d, qb::dialogs::ModalKind kind) -> DialogItemIndex {
        EXPECT_EQ(kind, qb::dialogs::ModalKind::Alert);
        text = qb::dialogs::DialogText(d);
        EXPECT_EQ(GetDialogDefaultItem(d), 1);
        EXPECT_EQ(GetDialogCancelItem(d), 2);
        EXPECT_TRUE(qb::test::SaveScreenshot(GetDialogPort(d), "classic-stop-alert"));
        return 2;
    });
    // The count runs on from earlier alerts, so only the difference means anything.
    int beeps = qb::headless::BeepCount();
    EXPECT_EQ(StopAlert(128, nullptr), 2);
    EXPECT_EQ(text, "Error no disk (-43)");
    EXPECT_EQ(qb::headless::BeepCount(), beeps + 1);

    // Return presses the default item, Escape the other button.
    qb::dialogs::SetResponder(nullptr);
    // Queued beforehand, because StopAlert returns only when an item has been chosen.
    qb::headless::KeyDown(kVK_Return, 0, 5);
    EXPECT_EQ(StopAlert(128, nullptr), 1);
    qb::headless::KeyDown(kVK_Escape, 0, 5);
    EXPECT_EQ(StopAlert(128, nullptr), 2);
    // The alert window is gone afterwards.
    EXPECT_TRUE(qb::windows::AllWindows().empty());
}

TEST_F(AlertTest, StagesChooseTheDefaultItemAndWhetherAnythingShows)
{
    qb::headless::KeyDown(kVK_Return);
    EXPECT_EQ(NoteAlert(129, nullptr), 2); // stage 1: bold item 2, drawn
    EXPECT_EQ(GetAlertStage(), 0);
    int beeps = qb::headless::BeepCount();
    EXPECT_EQ(CautionAlert(129, nullptr), -1); // stage 2 draws nothing and is silent
    // The stage counts from 0 and goes up when the same alert comes again, so the second time
    // reads as 1.
    EXPECT_EQ(GetAlertStage(), 1);
    EXPECT_EQ(qb::headless::BeepCount(), beeps);
    // Back to the first stage, the only one of this alert that is drawn; without this the next
    // call would answer -1 again.
    ResetAlertStage();
    // The queued answer wins over the default, which is item 2 at this stage.
    qb::dialogs::QueueAnswers({ 1 });
    EXPECT_EQ(Alert(129, nullptr), 1);
    EXPECT_EQ(Alert(4000, nullptr), -1); // no such alert
}

TEST_F(AlertTest, ModalFilterOfAlertsSeesOtherWindowsUpdates)
{
    Rect r { 500, 500, 600, 700 };
    const unsigned char title[] = { 0 };
    WindowRef behind = NewCWindow(nullptr, &r, title, true, documentProc, nullptr, false, 0);
    // Static because a filter passed as a plain function pointer cannot capture; it is cleared by
    // hand since it outlives the test.
    static WindowRef updated;
    updated = nullptr;
    auto filter = [](DialogRef d, EventRecord* ev, DialogItemIndex* hit) -> Boolean {
        // An update event carries its window in the message field. The alert's own updates are
        // left to the standard filter.
        if (ev->what == updateEvt && reinterpret_cast<WindowRef>(ev->message) != d) {
            updated = reinterpret_cast<WindowRef>(ev->message);
            // Clears the window's update region; without the pair the same update event would keep
            // coming back.
            BeginUpdate(updated);
            EndUpdate(updated);
            // False means the event did not choose an item, so the alert goes on.
            return false;
        }
        // The standard filter is what turns Return into the default item, so the custom one has to
        // pass events on to it.
        return StdFilterProc(d, ev, hit);
    };
    qb::headless::KeyDown(kVK_Return, 0, 3);
    EXPECT_EQ(Alert(128, filter), 1);
    EXPECT_EQ(updated, behind);
    DisposeWindow(behind);
}

TEST_F(AlertTest, StandardAlertButtonsKeysAndResponder)
{
    AlertStdAlertParamRec p;
    p.defaultText = kAlertDefaultOKText;
    p.cancelText = kAlertDefaultCancelText;
    p.otherText = reinterpret_cast<ConstStringPtr>("\x0B"
                                                   "Don't Quit");
    p.defaultButton = kAlertStdAlertOKButton;
    p.cancelButton = kAlertStdAlertCancelButton;
    const unsigned char msg[] = "\x0CQuit anyway?";
    const unsigned char expl[] = "\x15Unsaved work is kept.";
    SInt16 hit = 0;
    qb::headless::KeyDown(kVK_Return, 0, 2);
    EXPECT_EQ(StandardAlert(kAlertCautionAlert, msg, expl, &p, &hit), noErr);
    EXPECT_EQ(hit, 1);
    // Command-period is the second way to cancel, next to Escape.
    qb::headless::KeyDownChar(kVK_ANSI_Period, '.', cmdKey, 2);
    EXPECT_EQ(StandardAlert(kAlertCautionAlert, msg, expl, &p, &hit), noErr);
    EXPECT_EQ(hit, 2);
    qb::dialogs::SetResponder([](DialogRef d, qb::dialogs::ModalKind kind) -> DialogItemIndex {
        EXPECT_EQ(kind, qb::dialogs::ModalKind::StandardAlert);
        EXPECT_EQ(qb::dialogs::DialogText(d), "Quit anyway?\nUnsaved work is kept.");
        return kAlertStdAlertOtherButton;
    });
    EXPECT_EQ(StandardAlert(kAlertCautionAlert, msg, expl, &p, &hit), noErr);
    EXPECT_EQ(hit, 3);

    // Without a cancel button Escape does nothing; the message keeps "^0" as written.
    qb::dialogs::SetResponder(nullptr);
    // Sets parameter 0 to X, so a substitution would show as "See X".
    ParamText(reinterpret_cast<ConstStr255Param>("\x01X"), nullptr, nullptr, nullptr);
    const unsigned char literal[] = "\x06See ^0";
    std::string shown;
    // Escape ends nothing here, so the answer has to come from this handler, which also notes the
    // text.
    qb::dialogs::SetUnexpectedHandler(
        [&](DialogRef, qb::dialogs::ModalKind, const std::string& t) -> DialogItemIndex {
            shown = t;
            return 1;
        });
    qb::headless::KeyDown(kVK_Escape);
    EXPECT_EQ(StandardAlert(kAlertNoteAlert, literal, nullptr, nullptr, &hit), noErr);
    EXPECT_EQ(hit, 1);
    // The text is the message, a newline and the explanation; with no explanation the newline
    // comes last.
    EXPECT_EQ(shown, "See ^0\n");
}

TEST_F(AlertTest, CreateAndRunStandardAlertWithCFStrings)
{
    AlertStdCFStringAlertParamRec p;
    ASSERT_EQ(GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne), noErr);
    p.defaultText = CFSTR("Quit");
    p.otherText = CFSTR("Continue");
    p.cancelText = CFSTR("Abandon");
    p.cancelButton = 0; // the assertion alert has no cancel button
    DialogRef alert = nullptr;
    // Creating and running are separate steps here, so the alert can be inspected and drawn in
    // between.
    ASSERT_EQ(CreateStandardAlert(
                  kAlertStopAlert, CFSTR("Check failed: h"), CFSTR("File Exceptions, line 42"), &p, &alert),
        noErr);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(qb::dialogs::DialogText(alert), "Check failed: h\nFile Exceptions, line 42");
    EXPECT_EQ(GetDialogCancelItem(alert), 0);
    DrawDialog(alert);
    EXPECT_TRUE(qb::test::SaveScreenshot(GetDialogPort(alert), "standard-stop-alert"));
    // Escape is not a cancel here; the other button answers 3.
    DialogItemType type;
    Handle h;
    Rect other;
    GetDialogItem(alert, 3, &type, &h, &other);
    // Escape is queued ahead of the click: if it counted as cancel, the alert would end before the
    // click and the answer would not be 3.
    qb::headless::KeyDown(kVK_Escape, 0, 2);
    qb::headless::Click(Global(alert, Centre(other)));
    DialogItemIndex hit = 0;
    EXPECT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    EXPECT_EQ(hit, 3);
    // A message is required; a parameter record is not, as the sheet test shows by passing null.
    EXPECT_EQ(CreateStandardAlert(kAlertStopAlert, nullptr, nullptr, nullptr, &alert), paramErr);
    // A record with an unknown version is refused, even with a good message.
    p.version = 7;
    EXPECT_EQ(CreateStandardAlert(kAlertStopAlert, CFSTR("x"), nullptr, &p, &alert), paramErr);
}

std::vector<UInt32> gCommands;

// Notes the command ID and answers noErr, which marks the command as handled, so it goes no
// further.
OSStatus RecordCommand(EventHandlerCallRef, EventRef event, void*)
{
    HICommand cmd {};
    GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof cmd, nullptr, &cmd);
    gCommands.push_back(cmd.commandID);
    return noErr;
}

TEST_F(AlertTest, SheetSendsTheCommandOfItsButtonWhileOtherWindowsWork)
{
    gCommands.clear();
    EventTypeSpec spec { kEventClassCommand, kEventCommandProcess };
    EventHandlerRef handler = nullptr;
    // Installed on the application target, the same one the sheets are given to notify.
    ASSERT_EQ(
        InstallEventHandler(GetApplicationEventTarget(), RecordCommand, 1, &spec, nullptr, &handler), noErr);

    Rect r { 100, 100, 400, 600 };
    // The literal is split because D is a hex digit and would be read as part of the escape.
    const unsigned char title[] = "\x03"
                                  "Doc";
    WindowRef parent = NewCWindow(nullptr, &r, title, true, documentProc, kFirstWindowOfClass, true, 0);
    Rect r2 { 450, 650, 550, 850 };
    WindowRef other = NewCWindow(nullptr, &r2, title, true, documentProc, nullptr, true, 0);
    AlertStdCFStringAlertParamRec p;
    GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
    // This value in place of a string asks for the default cancel title.
    p.cancelText = reinterpret_cast<CFStringRef>(-1);
    p.otherText = CFSTR("Don't Save");
    p.cancelButton = kAlertStdAlertCancelButton;
    DialogRef sheet = nullptr;
    ASSERT_EQ(CreateStandardSheet(kAlertCautionAlert, CFSTR("Save changes?"), nullptr, &p,
                  GetApplicationEventTarget(), &sheet),
        noErr);
    ASSERT_EQ(ShowSheetWindow(sheet, parent), noErr);
    // Uses up the events from showing the windows, so the update seen later comes from the
    // InvalWindowRect below.
    Drain();

    // A click on the cancel button ends it with "not!"; the other window still gets updates.
    DialogItemType type;
    Handle h;
    Rect cancelRect;
    GetDialogItem(sheet, 2, &type, &h, &cancelRect);
    InvalWindowRect(other, &other->portRect);
    qb::headless::Click(Global(sheet, Centre(cancelRect)));
    bool otherUpdated = false;
    // The sheet has no modal loop of its own: plain WaitNextEvent calls drive it. The loop stops
    // when both the command and the update have been seen, and gives up after 30 rounds instead of
    // hanging.
    for (int i = 0; i < 30 && (gCommands.empty() || !otherUpdated); ++i) {
        EventRecord ev;
        if (WaitNextEvent(everyEvent, &ev, 1, nullptr) && ev.what == updateEvt) {
            auto w = reinterpret_cast<WindowRef>(ev.message);
            otherUpdated |= w == other;
            BeginUpdate(w);
            EndUpdate(w);
        }
    }
    EXPECT_EQ(gCommands, (std::vector<UInt32> { kHICommandCancel }));
    EXPECT_TRUE(otherUpdated);
    Drain(); // the sheet goes away after its dispatch
    EXPECT_FALSE(qb::dialogs::IsDialog(sheet));

    // Return on a new sheet sends "ok  ".
    ASSERT_EQ(CreateStandardSheet(
                  kAlertNoteAlert, CFSTR("Done."), nullptr, nullptr, GetApplicationEventTarget(), &sheet),
        noErr);
    ASSERT_EQ(ShowSheetWindow(sheet, parent), noErr);
    Drain();
    qb::headless::KeyDown(kVK_Return);
    Drain();
    // The list was not cleared between the sheets, so it holds both commands in order.
    EXPECT_EQ(gCommands, (std::vector<UInt32> { kHICommandCancel, kHICommandOK }));
    // The application target outlives the test, so the handler has to be taken off again.
    RemoveEventHandler(handler);
}

} // namespace
