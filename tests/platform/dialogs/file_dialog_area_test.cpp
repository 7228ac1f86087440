// The dialog library as the file dialogs' custom area host: the items a save dialog adds become
// a hidden dialog of their own while it runs, gone when it ends.
#include "dialogs_fixture.h"

#include "platform/dialogs/file_dialog_area.h"
#include "platform/navigation/nav_headless.h"
#include "platform/navigation/navigation.h"

#include <algorithm>

namespace {

// Runs a save dialog that adds two radio buttons when it starts, and checks the hidden dialog made
// for them. EventProc receives the test's Seen through the data pointer and records its findings
// there, because that dialog no longer exists once the run is over. The area host must be
// installed before the save dialog runs.
struct Seen {
    Handle items = nullptr;
    WindowRef window = nullptr;
    DialogItemIndex count = 0;
    // Starts true, so the test fails if the event procedure finds no dialog to look at.
    bool visible = true;
};

void EventProc(NavEventCallbackMessage selector, NavCBRecPtr parms, void* data)
{
    auto* seen = static_cast<Seen*>(data);
    // The items are added once, at the start; other messages are ignored.
    if (selector != kNavCBStart)
        return;
    ASSERT_EQ(NavCustomControl(parms->context, kNavCtlAddControlList, seen->items), noErr);
    // Read after the items are added, since they are what the area's dialog is made from.
    seen->window = parms->window;
    if (DialogRef d = parms->window ? GetDialogFromWindow(parms->window) : nullptr) {
        seen->count = CountDITL(d);
        seen->visible = IsWindowVisible(parms->window);
    }
}

class FileDialogArea : public dlgtest::DialogTest { };

TEST_F(FileDialogArea, TheAddedItemsAreAHiddenDialogWhileTheSaveDialogRuns)
{
    qb::dialogs::HostFileDialogAreas();
    qb::test::TempFolder folder;
    Seen seen;
    seen.items
        = dlgtest::ItemList({ dlgtest::Item(Rect { 4, 12, 20, 200 }, kRadioButtonDialogItem, "Plain text"),
            dlgtest::Item(Rect { 24, 12, 40, 200 }, kRadioButtonDialogItem, "Styled text") });
    NavDialogCreationOptions options;
    NavGetDefaultDialogCreationOptions(&options);
    NavDialogRef dialog = nullptr;
    ASSERT_EQ(
        NavCreatePutFileDialog(&options, FourCC("TEXT"), FourCC("zMK7"), EventProc, &seen, &dialog), noErr);
    // The choice is prepared first because NavDialogRun does not return without one.
    qb::headless::ChooseInFileDialog({ folder.Path() + "/page.txt" });
    ASSERT_EQ(NavDialogRun(dialog), noErr);
    NavDialogDispose(dialog);
    // The host is shared by the whole process, so it is taken out again for later tests.
    qb::nav::SetCustomAreaHost({});

    ASSERT_NE(seen.window, nullptr);
    EXPECT_EQ(seen.count, 2);
    EXPECT_FALSE(seen.visible);
    const std::vector<WindowRef> left = qb::windows::AllWindows();
    // Only the pointer's value is compared; the window itself is gone and must not be used.
    EXPECT_EQ(std::count(left.begin(), left.end(), seen.window), 0);
    DisposeHandle(seen.items);
}

} // namespace
