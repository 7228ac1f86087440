// The dialog library on the gtk backend under an X server: a dialog with pages built from item
// lists, and a standard alert, read back from the screen and saved as screenshots. Skips without
// DISPLAY.
#include "dialog_library_fixture.h"
#include "support/png_dump.h"
#include "views/Buttons.h"
#include "views/DialogLibrary.h"
#include "views/DialogText.h"
#include "views/DrawingHelpers.h"
#include "views/PMPDialog.h"
#include "views/gtk_app_fixture.h"

#include <gtk/gtk.h>

namespace {

using qb::dialogs::DITLItem;
using vtest::Button;
using vtest::Item;
using vtest::R;

// Adds a set of test resources to the application fixture, so that a test can describe its dialogs
// as DLOG and DITL data instead of relying on the application's own resources.
class GtkDialogLibrary : public qb::test::GtkAppTest {
protected:
    void SetUp() override
    {
        qb::test::GtkAppTest::SetUp();
        // GTEST_SKIP and a failed ASSERT only return from the base SetUp, not from this one.
        // Without this check the override would carry on with no application set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        resources = std::make_unique<vtest::TestResources>();
    }
    // Runs after a skipped SetUp too, when the pointer is still null and reset does nothing.
    void TearDown() override { resources.reset(); }

    std::unique_ptr<vtest::TestResources> resources;
};

TEST_F(GtkDialogLibrary, AMultiPageDialogShowsOnePageOfItems)
{
    // R takes left, top, right, bottom, unlike the toolbox Rect, which starts with top: this
    // dialog is 440 wide and 300 high.
    resources->Add(FourCC("DLOG"), 760, vtest::DLOGBytes(R(0, 0, 440, 300), 5, 760, "Preferences"));
    resources->Add(FourCC("DITL"), 760,
        qb::dialogs::WriteDITL(
            { Button(R(356, 264, 424, 284), "OK#100"), Button(R(272, 264, 340, 284), "Cancel#101"),
                Item(kStaticTextDialogItem | kItemDisableBit, R(16, 12, 300, 28), "Page 1 of 2: Editing") }));
    // Item numbers run on from the three items of list 760, so this page starts at 4: the "Plain
    // text" radio button is 7 and the two edit fields are 11 and 13. Adding or moving an item in
    // either list shifts the IDs looked up below.
    resources->Add(FourCC("DITL"), 761,
        qb::dialogs::WriteDITL({
            Item(kUserDialogItem, R(8, 36, 432, 254), ""),
            Item(kUserDialogItem, R(20, 56, 420, 130), ""),
            Item(kStaticTextDialogItem | kItemDisableBit, R(30, 48, 110, 64), "New pages"),
            Item(kRadioButtonDialogItem, R(32, 72, 220, 88), "Plain text#61"),
            Item(kRadioButtonDialogItem, R(32, 96, 220, 112), "Styled text#62"),
            Item(kCheckBoxDialogItem, R(232, 72, 410, 88), "Smart quotes#63"),
            Item(kStaticTextDialogItem | kItemDisableBit, R(24, 146, 120, 162), "Font size:"),
            Item(kEditTextDialogItem, R(128, 146, 180, 162), "@!!3"),
            Item(kStaticTextDialogItem | kItemDisableBit, R(24, 178, 120, 194), "Shortcut:"),
            Item(kEditTextDialogItem, R(128, 178, 150, 194), "@CmdKeyText"),
            Item(kStaticTextDialogItem, R(24, 212, 300, 228), "@URL@https://example.org/help"),
        }));
    resources->Add(FourCC("DITL"), 762,
        qb::dialogs::WriteDITL({ Item(kUserDialogItem, R(8, 36, 432, 254), ""),
            Item(kCheckBoxDialogItem, R(24, 56, 300, 72), "Second page") }));

    // The background the application sets at start-up, which the dialog and its buttons share.
    resources->Add(FourCC("ppat"), 760, vtest::SolidPattern(0xDDDD));
    ASSERT_EQ(SetBackgroundPattern(760, nullptr), noErr);

    auto* director = new CPDLOGDirector;
    // Builds the dialog from list 760, shared by both pages, and the two page lists that follow
    // it, 761 and 762.
    director->InitMultiPage(760, 2, app);
    auto* dialog = dynamic_cast<CPMPDialog*>(director->GetDialog());
    ASSERT_NE(dialog, nullptr);
    // Pages count from 0, so this is list 761; page 1, checked below to be hidden, is list 762.
    dialog->SetPage(0);
    dynamic_cast<CDialogText*>(director->FindViewByID(11))->SetTextFromStr255(qb::text::PStr("12").s);
    dynamic_cast<CDialogText*>(director->FindViewByID(13))->SetTextFromStr255(qb::text::PStr("K").s);
    dynamic_cast<CRadioControl*>(director->FindViewByID(7))->SetValue(1);
    // Clear of the windows other tests of this program leave open.
    ShootDialog(director, 700, 520, "views-multipage-dialog", 400);
    EXPECT_FALSE(dialog->GetPageRoot(1)->IsVisible());
    delete director;
    // The background pattern is set for the whole program, so it is put back for the tests that
    // run after this one.
    vtest::ResetBackgroundPattern();
}

// Lives outside the test because the timer gets only a plain pointer to it. ShootAlert fills in
// everything but the name.
qb::test::AlertShot gAlertShot { "views-standard-alert" };

TEST_F(GtkDialogLibrary, AStandardAlertReachesTheScreen)
{
    ParamText(qb::text::PStr("size > 0").s, qb::text::PStr("Layout.cpp").s, qb::text::PStr("120").s, nullptr);
    EventLoopTimerRef timer = nullptr;
    // Installed before the alert, since the test gets no turn of its own while StandardAlert runs.
    // The timer fires every 0.05 seconds; ShootAlert waits until a dialog has been in front for
    // 0.8 seconds, about 16 firings, then takes the picture and removes the timer.
    ASSERT_EQ(
        InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0.05, qb::test::ShootAlert, &gAlertShot, &timer),
        noErr);
    EXPECT_EQ(StandardAlert(kAlertStopAlert, nullptr, 6, 7, 5, 3, 4, 1, 2), 1);
    EXPECT_GT(gAlertShot.dark, 100);
    // Without a screenshot path ShootAlert never sets saved, so it is checked only where pictures
    // are kept; the dark pixels are counted either way.
    if (!qb::test::ScreenshotPath("views-standard-alert").empty()) {
        EXPECT_TRUE(gAlertShot.saved);
    }
}

} // namespace
