// Standard and classic alerts, sheet alerts, and the ask dialogs for text, numbers, font sizes,
// fonts, colours and pictures, answered on the headless backend.
#include "dialog_library_fixture.h"

#include "platform/dialogs/color_picker.h"
#include "platform/events/carbon_events.h"
#include "views/DialogLibrary.h"
#include "views/FontMenu.h"
#include "views/PDialogText.h"
#include "views/PPopupPane.h"

namespace vtest {
namespace {

using qb::text::PStr;

// A Pascal string keeps its length in byte 0 and its characters from byte 1 on.
std::string Str(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// LocalToGlobal works on the current port, so the window's port is set for the conversion and the
// caller's port is put back afterwards.
Point GlobalOf(WindowRef w, Point local)
{
    GrafPtr old = nullptr;
    GetPort(&old);
    SetPortWindowPort(w);
    LocalToGlobal(&local);
    SetPort(old);
    return local;
}

// The resource dialog opened last (an ask dialog) and its view with the ID.
CPDLOGDialog* LastDialog() { return CPDLOGDialog::OpenDialogs()->LastItem(); }
// Gives null when no dialog is open, when the view is not found, or when it is not a T.
template <class T> T* FrontItem(long id)
{
    CPDLOGDialog* dialog = LastDialog();
    return dialog ? dynamic_cast<T*>(dialog->FindSubviewByID(id)) : nullptr;
}

// Sends the command straight to the application's target, past any window or sheet.
// SetEventParameter copies the command, so a local variable will do, and ReleaseEvent balances
// CreateEvent.
void SendCommandToApplication(UInt32 commandID)
{
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, GetCurrentEventTime(), 0, &event);
    HICommand command {};
    command.commandID = commandID;
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    SendEventToEventTarget(event, GetApplicationEventTarget());
    ReleaseEvent(event);
}

// The calls under test do not return until their dialog is answered. The tests therefore queue
// keys, clicks and Then() steps first, and these run while the dialog is up.
class DialogAlertsTest : public DialogLibraryTest {
protected:
    void SetUp() override
    {
        DialogLibraryTest::SetUp();
        // The number after # in a button's title is what the ask dialogs return for that button:
        // 100 for OK, 101 for Cancel. The label "Count:" is what the refusal message for the field
        // quotes.
        AddDialog(740, R(0, 0, 300, 110), 5,
            { Button(R(220, 76, 284, 96), "OK#100"), Button(R(140, 76, 204, 96), "Cancel#101"),
                Item(kStaticTextDialogItem | kItemDisableBit, R(16, 18, 90, 34), "Count:"),
                Item(kEditTextDialogItem, R(100, 18, 280, 34), "") });
    }
    // An empty string means that the parent shows no sheet, so a text check on it fails instead of
    // reading a missing window.
    std::string SheetText(CWindow* parent)
    {
        WindowRef sheet = parent->GetShownSheet();
        return sheet
            ? qb::dialogs::DialogText(qb::dialogs::IsDialog(sheet) ? static_cast<DialogRef>(sheet) : nullptr)
            : std::string();
    }
};

TEST_F(DialogAlertsTest, StandardAndClassicAlertsShowTheirTextsAndAnswer)
{
    ParamText(PStr("x > 0").s, PStr("Notes.cpp").s, PStr("12").s, nullptr);
    // Alerts without a parent window are answered from this fixture variable, and their text is
    // added to alerts. It goes back to 1 below so that the later alerts get the first button.
    answer = 3;
    EXPECT_EQ(StandardAlert(kAlertStopAlert, nullptr, 6, 7, 5, 3, 4, 1, 2), 3);
    answer = 1;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("An internal check failed: x > 0"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find("In Notes.cpp, line 12."), std::string::npos) << alerts[0];

    // The message takes its limits from the second and third parameter texts; the first and last
    // are emptied so that nothing is left over from the alert before.
    ParamText(PStr("").s, PStr("6").s, PStr("500").s, PStr("").s);
    ShowMessageAlert(nullptr, kFontSizeMessage);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_NE(alerts[1].find("Font sizes run from 6 to 500 points."), std::string::npos) << alerts[1];

    ParamText(PStr("The disk is full.").s, nullptr, nullptr, nullptr);
    EXPECT_EQ(ClassicAlert(kAlertStopAlert, 128), 1);
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_NE(alerts[2].find("The disk is full."), std::string::npos);
    // For a kind of 5 no alert is shown: the result is 0 and the number of recorded alerts stays
    // the same.
    EXPECT_EQ(ClassicAlert(5, 128), 0);
    EXPECT_EQ(alerts.size(), 3u);
}

TEST_F(DialogAlertsTest, TheClassicAlertFilterLetsTheWindowsBehindRedraw)
{
    CWindow* other = NewDirector("other")->OpenWindow(R(650, 100, 900, 300));
    auto* pane = new TestPane(other, 100, 100, 0, 0);
    // Lets the first drawing of the pane finish, so that later draws can only come from the
    // invalidation below.
    RunSteps(3);
    std::vector<uint8_t> bytes = qb::dialogs::WriteDITL({ Button(R(120, 60, 190, 80), "OK") });
    // The item list has to be a handle of its own, since the dialog takes it over; DisposeDialog
    // releases it at the end together with the dialog.
    Handle items = NewHandle(Size(bytes.size()));
    std::memcpy(*items, bytes.data(), bytes.size());
    Rect bounds = R(100, 100, 300, 200);
    DialogRef alert
        = NewDialog(nullptr, &bounds, PStr("").s, true, dBoxProc, kFirstWindowOfClass, false, 0, items);
    ASSERT_NE(alert, nullptr);

    size_t before = pane->draws.size();
    pane->InvalidateFrame();
    EventRecord update {};
    update.what = updateEvt;
    update.message = reinterpret_cast<uintptr_t>(other->GetMacWindow());
    DialogItemIndex item = 0;
    // False means that the event does not end the dialog, although the filter has used it to
    // redraw the window behind.
    EXPECT_FALSE(AlertModalFilter(alert, &update, &item));
    EXPECT_GT(pane->draws.size(), before);

    // Keys go to the standard filter only: Return presses the default item.
    size_t drawn = pane->draws.size();
    EventRecord key {};
    key.what = keyDown;
    // The message of a key event holds the key code in bits 8 to 15 and the character in the low
    // byte: Return is 0x24 and 13, together 0x240D.
    key.message = (uintptr_t(kVK_Return) << 8) | 13;
    EXPECT_TRUE(AlertModalFilter(alert, &key, &item));
    EXPECT_EQ(item, 1);
    EXPECT_EQ(pane->draws.size(), drawn);
    DisposeDialog(alert);
}

TEST_F(DialogAlertsTest, ASheetAlertAnswersWithItsButtonsWhileOtherWindowsUpdate)
{
    TestDirector* owner = NewDirector("parent");
    CWindow* parent = owner->OpenWindow(R(100, 100, 600, 500));
    CWindow* other = NewDirector("other")->OpenWindow(R(650, 100, 900, 300));
    auto* pane = new TestPane(other, 100, 100, 0, 0);
    parent->Select();
    RunSteps(3);
    ParamText(PStr("x").s, PStr("f").s, PStr("1").s, nullptr);

    // Return: the default button. Meanwhile the other window is drawn.
    std::string shown;
    size_t drawsBefore = pane->draws.size();
    // The outer step reads the sheet and invalidates the pane. Return is pressed only in a further
    // step, which leaves the alert time to draw the other window before it ends.
    Then([&] {
        shown = SheetText(parent);
        pane->InvalidateFrame();
        Then([] { PressReturn(); });
    });
    EXPECT_EQ(StandardAlert(kAlertCautionAlert, parent, 6, 7, 5, 3, 4, 1, 2), 1);
    EXPECT_NE(shown.find("An internal check failed: x"), std::string::npos) << shown;
    EXPECT_GT(pane->draws.size(), drawsBefore);
    // The sheet must be gone by the time the call returns, or the next alert on the same parent
    // would find it still there.
    EXPECT_EQ(parent->GetShownSheet(), nullptr);

    // Escape: the cancel button.
    Then([] { PressEscape(); });
    EXPECT_EQ(StandardAlert(kAlertCautionAlert, parent, 6, 7, 5, 3, 4, 1, 2), 2);

    // A click on the third button: the other button.
    Then([&] {
        // The button's rectangle is in the sheet's own coordinates, so its middle is converted to
        // global ones before the click.
        auto sheet = static_cast<DialogRef>(parent->GetShownSheet());
        DialogItemType type;
        Handle h;
        Rect r;
        GetDialogItem(sheet, 3, &type, &h, &r);
        qb::headless::Click(
            GlobalOf(sheet, Point { short((r.top + r.bottom) / 2), short((r.left + r.right) / 2) }));
    });
    EXPECT_EQ(StandardAlert(kAlertCautionAlert, parent, 6, 7, 5, 3, 4, 1, 2), 3);
}

TEST_F(DialogAlertsTest, ASheetAlertWaitsForItsOwnAnswerAndEndsWithItsParent)
{
    TestDirector* owner = NewDirector("parent");
    CWindow* parent = owner->OpenWindow(R(100, 100, 600, 500));
    RunSteps(3);
    // A command from elsewhere (another sheet, a control) does not end this one.
    bool stillUp = false;
    // The OK command comes before the step that looks at the sheet. If the alert took it as its
    // own answer, the call would return 1 and not the 2 that Escape gives.
    Then([] { SendCommandToApplication(kHICommandOK); });
    Then([&] {
        stillUp = parent->GetShownSheet() != nullptr;
        PressEscape();
    });
    EXPECT_EQ(StandardAlert(kAlertNoteAlert, parent, 6, 0, 5, 3, 0, 1, 2), 2);
    EXPECT_TRUE(stillUp);

    // The parent window closes first: the sheet ends without an answer.
    Then([&] { delete owner; });
    EXPECT_EQ(StandardAlert(kAlertNoteAlert, parent, 6, 0, 5, 3, 0, 1, 2), 0);
    RunSteps(3);
    // No visible dialog window may be left behind once its parent is gone.
    for (WindowRef w : qb::windows::AllWindows())
        EXPECT_FALSE(qb::dialogs::IsDialog(w) && IsWindowVisible(w));
}

TEST_F(DialogAlertsTest, FontSizesAreClampedToSixToFiveHundred)
{
    // The last two sizes are 65536 + 12 and -65536 + 12. Cut to 16 bits both would be a valid 12,
    // so the limits have to be applied to the full long.
    struct Case {
        long size, clamped;
    };
    for (const Case& c :
        { Case { 4, 6 }, Case { 900, 500 }, Case { 12, 12 }, Case { 65548, 500 }, Case { -65524, 6 } }) {
        long size = c.size;
        // The result is true only when the size was left as it was; the size itself is corrected
        // in place either way.
        EXPECT_EQ(ClampFontSize(size, nullptr, false), c.size == c.clamped) << c.size;
        EXPECT_EQ(size, c.clamped) << c.size;
    }
    EXPECT_TRUE(alerts.empty());
    long size = 900;
    // The last argument asks for the message. The limits then go into the second and third
    // parameter texts, which the alert shows.
    ClampFontSize(size, nullptr, true);
    Str255 p0, p1, p2, p3;
    GetParamText(p0, p1, p2, p3);
    EXPECT_EQ(Str(p1), "6");
    EXPECT_EQ(Str(p2), "500");
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(DialogAlertsTest, TheFontSizeDialogAsksAgainAfterAnInvalidSize)
{
    // Queued before the call, which waits for its answer. A cancelled dialog gives 0, which is no
    // valid size.
    PressEscape();
    EXPECT_EQ(AskFontSize(12, nullptr), 0);

    // The typed digits replace the 12 shown at first; were they added to it, the size would be out
    // of range.
    Type("14");
    PressReturn();
    EXPECT_EQ(AskFontSize(12, nullptr), 14);

    // 2 and 65548 (which 16 bits would make 12) are reported on the dialog; the field is
    // selected again for the next try.
    for (const char* invalid : { "2", "65548" }) {
        Type(invalid);
        PressReturn();
        std::string message;
        // The start values of -1 show up in the checks below if the field was never found.
        long start = -1, end = -1;
        // This runs after Return on the invalid size, with the message up as a sheet on the
        // dialog. The first Return here dismisses the message; the inner step then reads the
        // selection and answers the dialog itself.
        Then([&] {
            CWindow* dialog = LastDialog();
            ASSERT_NE(dialog, nullptr);
            message = SheetText(dialog);
            PressReturn();
            Then([&] {
                if (auto* field = FrontItem<CDialogText>(kAskItem))
                    field->GetSelectionRange(start, end);
                // This replaces the refused text because all of it is selected, 0 to 5 for
                // "65548".
                Type("9");
                PressReturn();
            });
        });
        EXPECT_EQ(AskFontSize(12, nullptr), 9) << invalid;
        EXPECT_NE(message.find("Font sizes run from 6 to 500 points."), std::string::npos) << message;
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, long(std::strlen(invalid)));
    }
}

TEST_F(DialogAlertsTest, AskTextChangesTheTextOnlyOnOK)
{
    Str255 text;
    // Four bytes: the length and the three letters of "old".
    std::memcpy(text, PStr("old").s, 4);
    Type("new text");
    PressReturn();
    EXPECT_EQ(AskText(740, text), 100);
    EXPECT_EQ(Str(text), "new text");
    Type("discarded");
    PressEscape();
    // Cancel gives its own number and leaves the caller's string alone, so the text accepted
    // before is still there.
    EXPECT_EQ(AskText(740, text), 101);
    EXPECT_EQ(Str(text), "new text");
}

// The pointer that is passed decides what is read: an int32_t for whole numbers or a float for
// decimals, the other being null. The variable is written only on OK.
TEST_F(DialogAlertsTest, AskNumberReadsIntegersAndDecimalsAndRefusesWhatIsNoNumber)
{
    int32_t count = 7;
    Type("42");
    PressReturn();
    EXPECT_EQ(AskNumber(740, &count, nullptr), 100);
    EXPECT_EQ(count, 42);
    int before = Beeps();
    // A whole number takes no full stop, so that key is refused with a beep as it is typed, while
    // the 5 passes without one.
    Type("5.");
    PressEscape();
    EXPECT_EQ(AskNumber(740, &count, nullptr), 101);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(Beeps() - before, 1); // the full stop

    // Text that is no number, or a number beyond 32 bits, is refused at OK naming the field.
    for (const char* entered : { "abc", "99999999999" }) {
        alerts.clear();
        Then([&] {
            // The text is set directly and not typed, so it gets past the checks on single keys
            // and reaches the one made at OK.
            FrontItem<CDialogText>(kAskItem)->SetTextFromStr255(PStr(entered).s);
            PressReturn();
            // The refusal leaves the dialog open, so it still needs an Escape; that is why the
            // call gives 101.
            Then([] { PressEscape(); });
        });
        EXPECT_EQ(AskNumber(740, &count, nullptr), 101) << entered;
        EXPECT_EQ(count, 42);
        ASSERT_EQ(alerts.size(), 1u) << entered;
        EXPECT_NE(alerts[0].find("Count"), std::string::npos) << "[" << alerts[0] << "]";
    }

    float amount = 2.5f;
    std::string shown;
    Then([&] {
        shown = AllTextOf(FrontItem<CGeneralText>(kAskItem));
        // The comma is taken as a decimal separator too, and the new text replaces the 2.5 shown
        // at first.
        Type("3,75");
        PressReturn();
    });
    EXPECT_EQ(AskNumber(740, nullptr, &amount), 100);
    EXPECT_EQ(shown, "2.5");
    EXPECT_FLOAT_EQ(amount, 3.75f);
}

TEST_F(DialogAlertsTest, TheFontDialogGivesTheChosenFontAsANegativeCommand)
{
    BuildFontMenu();
    ASSERT_NE(gFontMenu, nullptr);
    // A menu choice has the menu's ID in the high 16 bits and the item in the low 16, here the
    // first item of the font menu.
    long choice = (long(kFontMenuID) << 16) | 1;
    long expected = choice;
    // Turns the menu choice into the font's value in place. The dialog must return the same value
    // negated.
    FontFromMenuSelection(expected);
    Then([&] {
        auto* popup = FrontItem<CPPopupPane>(kAskItem);
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->InFontMode());
        Rect32 frame;
        popup->GetFrameRect(frame);
        Point centre;
        popup->FrameToWindowPoint16(
            Point32 { (frame.top + frame.bottom) / 2, (frame.left + frame.right) / 2 }, centre);
        // The choice is set up before the click, because the click opens the popup menu, which
        // then takes it at once.
        qb::menus::ScriptNextChoice(choice);
        qb::headless::Click(Global(popup->GetWindow(), centre.h, centre.v));
        Then([] { PressReturn(); });
    });
    EXPECT_EQ(ChooseFontDialog(GetAppFont(), 0, nullptr), -expected);
    PressEscape();
    // Cancel gives 0, so it cannot be mistaken for a font, whose command is negative.
    EXPECT_EQ(ChooseFontDialog(GetAppFont(), 0, nullptr), 0);
}

TEST_F(DialogAlertsTest, TheColourAndPictureDialogsAnswer)
{
    // Stands in for the user: it types a colour into the picker's field and answers with item 1,
    // which accepts it.
    qb::dialogs::SetResponder([](DialogRef dialog, qb::dialogs::ModalKind) {
        DialogItemType type;
        Handle h;
        Rect r;
        GetDialogItem(dialog, qb::dialogs::kColorPickerField, &type, &h, &r);
        SetDialogItemText(h, PStr("#336699").s);
        return DialogItemIndex(1);
    });
    RGBColor colour { 0, 0, 0 };
    EXPECT_TRUE(AskColor(colour));
    // Each two-digit part is widened to 16 bits by repeating its byte, so 0x33 becomes 0x3333.
    EXPECT_EQ(colour.red, 0x3333);
    EXPECT_EQ(colour.green, 0x6666);
    EXPECT_EQ(colour.blue, 0x9999);
    // The queued answer is used ahead of the responder set above. Item 2 cancels, and the colour
    // must stay as it was.
    qb::dialogs::QueueAnswers({ 2 });
    RGBColor kept = colour;
    EXPECT_FALSE(AskColor(colour));
    EXPECT_EQ(colour.red, kept.red);

    // Without the movie toolbox there is no picture file to choose.
    FSSpec file {};
    EXPECT_FALSE(ChoosePictureFile(nullptr, file));
}

} // namespace
} // namespace vtest
