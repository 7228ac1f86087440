// Dialogs on the headless backend: items, drawing, modal dialogs answered by keys and clicks,
// tab order, modeless events, and parameter expansion.
#include "dialogs_fixture.h"

#include "platform/icons/cursors.h"
#include "platform/quickdraw/qdhooks.h"
#include "support/png_dump.h"

#include <cstring>

using namespace dlgtest;

namespace {

// Feeds keys, clicks and prepared answers to dialogs built in memory, then checks which items
// ModalDialog or DialogSelect reports and what the fields hold. Most tests start from
// MakeAskDialog and rely on its item numbers: 1 OK, 2 Cancel, 3 the label, 4 and 5 the fields.
// Input is queued first, because ModalDialog returns only with a hit, a filter's result or an
// answer. The ParamText strings outlive a dialog, so tests that depend on them set them first.
// InkIn checks drawing by counting pixels that differ from the background.
int InkIn(WindowRef w, const Rect& r, uint32_t background = 0xFFFFFF)
{
    qb::qd::PixelBuffer buf;
    EXPECT_TRUE(qb::qd::GetPortPixels(GetWindowPort(w), &buf));
    int n = 0;
    for (int v = r.top; v < r.bottom; ++v)
        for (int h = r.left; h < r.right; ++h)
            if ((qb::qd::ReadPixelARGB(buf, h, v) & 0xFFFFFF) != background)
                ++n;
    return n;
}

// A length byte of 0 and nothing more: a Pascal string without characters. Given to ParamText it
// clears a parameter, where nullptr leaves it alone.
const unsigned char kEmpty[] = { 0 };

// OK, Cancel, a label with a parameter, two edit fields.
DialogRef MakeAskDialog()
{
    // The order is top, left, bottom, right, so the content is 160 high and 340 wide; the item
    // rectangles are local to it.
    Rect bounds { 100, 100, 260, 440 };
    Handle items = ItemList({
        Item({ 120, 250, 140, 320 }, ctrlItem + btnCtrl, "OK"),
        Item({ 120, 160, 140, 230 }, ctrlItem + btnCtrl, "Cancel"),
        Item({ 10, 10, 30, 330 }, statText | itemDisable, "Name of ^0:"),
        Item({ 40, 13, 56, 327 }, editText, "first"),
        Item({ 70, 13, 86, 327 }, editText, ""),
    });
    DialogRef d
        = NewDialog(nullptr, &bounds, kEmpty, true, movableDBoxProc, kFirstWindowOfClass, false, 0, items);
    // These two calls decide what the keys do: Return presses item 1, Escape and Command-period
    // press item 2.
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    return d;
}

TEST_F(DialogTest, MissingResourcesDialogFromAnItemListInMemory)
{
    // The fatal dialog shown when the application's own resources are missing.
    const std::string text = "Some resources were not found.\rIs there a resource file "
                             "named\r'Quillbox.rsrc' in your project\rfolder? ";
    Handle items = ItemList({ Item({ 20, 20, 115, 255 }, statText | itemDisable, text) });
    Rect bounds { 200, 500, 315, 755 };
    DialogRef d = NewDialog(nullptr, &bounds, kEmpty, true, dBoxProc, kFirstWindowOfClass, false, 0, items);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetWindowKind(d), dialogKind);
    EXPECT_EQ(CountDITL(d), 1);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    GetDialogItem(d, 1, &type, &h, &r);
    EXPECT_EQ(type, statText | itemDisable);
    EXPECT_EQ(r.right, 255);
    EXPECT_EQ(ItemText(d, 1), text);
    DrawDialog(d);
    EXPECT_GT(InkIn(d, Rect { 20, 20, 115, 255 }), 50);
    // The item starts at 20, so the strip above it must stay blank.
    EXPECT_EQ(InkIn(d, Rect { 0, 0, 18, 255 }), 0);
    // FindDialogItem counts from 0, unlike the other item calls, and gives -1 where there is no
    // item. It finds disabled items too.
    EXPECT_EQ(FindDialogItem(d, Point { 50, 100 }), 0);
    EXPECT_EQ(FindDialogItem(d, Point { 5, 5 }), -1);
    EXPECT_TRUE(qb::test::SaveScreenshot(GetDialogPort(d), "dialog-missing-resources"));

    // A damaged item list makes no dialog.
    Handle bad = NewHandle(5);
    // The count is stored less one, so the leading zero word announces one item, and the three
    // bytes after it are too few to hold one.
    std::memcpy(*bad, "\x00\x00\x00\x00\x00", 5);
    EXPECT_EQ(NewDialog(nullptr, &bounds, kEmpty, true, dBoxProc, nullptr, false, 0, bad), nullptr);
    // No dialog took the list over, so the handle is still the caller's to dispose of.
    DisposeHandle(bad);
}

TEST_F(DialogTest, ModalDialogAnsweredByKeys)
{
    DialogRef d = MakeAskDialog();
    ParamText(reinterpret_cast<ConstStr255Param>("\x05topic"), nullptr, nullptr, nullptr);
    EXPECT_EQ(qb::dialogs::DialogText(d), "Name of topic:");
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), 4); // the first edit item, all selected

    // Typing replaces the selection, Tab moves to the next field, Return presses OK.
    qb::headless::KeyDownChar(kVK_ANSI_A, 'a');
    qb::headless::KeyDownChar(kVK_ANSI_B, 'b');
    qb::headless::KeyDown(kVK_Tab);
    qb::headless::KeyDownChar(kVK_ANSI_C, 'c');
    qb::headless::KeyDown(kVK_Return);
    std::vector<DialogItemIndex> hits;
    DialogItemIndex item = 0;
    // A key typed into an enabled field counts as a hit and ends the call, so ModalDialog is
    // called again until a button is reported: a and b give 4 twice, c gives 5, Return gives 1.
    do {
        ModalDialog(nullptr, &item);
        hits.push_back(item);
    } while (item != ok && item != cancel);
    EXPECT_EQ(hits, (std::vector<DialogItemIndex> { 4, 4, 5, 1 })); // Tab reports nothing
    EXPECT_EQ(ItemText(d, 4), "ab");
    EXPECT_EQ(ItemText(d, 5), "c");

    // Escape and Command-period press Cancel; shift-Tab goes back and wraps.
    qb::headless::KeyDown(kVK_Tab, shiftKey);
    qb::headless::KeyDown(kVK_Escape);
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, cancel);
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), 4);
    qb::headless::KeyDownChar(kVK_ANSI_Period, '.', cmdKey);
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, cancel);

    // A disabled default item is not pressed by Return: the key goes to the field (whose
    // text is all selected after the tab).
    HiliteDialogItem(d, 1, 255);
    qb::headless::KeyDown(kVK_Return);
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, 4);
    EXPECT_EQ(ItemText(d, 4), "\r");
}

TEST_F(DialogTest, ClicksHitButtonsAndFocusFields)
{
    DialogRef d = MakeAskDialog();
    // Takes out the events that opening the window caused, so that the clicks below come first.
    Drain();
    DialogItemType type;
    Handle h;
    Rect cancelRect, fieldRect;
    GetDialogItem(d, 2, &type, &h, &cancelRect);
    GetDialogItem(d, 5, &type, &h, &fieldRect);

    qb::headless::Click(Global(d, Centre(fieldRect)));
    DialogItemIndex item = 0;
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, 5);
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), 5);

    // Released outside the button: no hit; then a real click.
    Point inside = Global(d, Centre(cancelRect));
    Point outside = Global(d, Point { 5, 5 });
    // The press starts tracking in Cancel, but the release at 5, 5 lies outside it. The same
    // ModalDialog call therefore carries on to the second click.
    qb::headless::MouseDown(inside);
    qb::headless::MouseMove(outside, 0, 3);
    qb::headless::MouseUp(outside, 0, 3);
    qb::headless::Click(inside);
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, cancel);
    // Nothing is left over, so the one call used up both the failed press and the real click.
    EXPECT_EQ(qb::headless::PendingInput(), 0u);

    // A click on a disabled item reports nothing; a click in another window beeps.
    Rect labelRect;
    GetDialogItem(d, 3, &type, &h, &labelRect);
    Rect other { 600, 600, 700, 800 };
    // A null behind-window puts the new window at the back, so the dialog stays in front.
    WindowRef behind = NewCWindow(nullptr, &other, kEmpty, true, documentProc, nullptr, false, 0);
    Drain();
    int beeps = qb::headless::BeepCount();
    qb::headless::Click(Global(d, Centre(labelRect)));
    qb::headless::Click(Point { 650, 700 });
    // Neither click ends ModalDialog, so the queued answer has to. It is taken after the clicks
    // have been handled, or the beep would not have been counted.
    qb::dialogs::QueueAnswers({ 1 });
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, ok);
    EXPECT_EQ(qb::headless::BeepCount(), beeps + 1);
    DisposeWindow(behind);
}

TEST_F(DialogTest, FiltersSeeEveryEventFirst)
{
    DialogRef d = MakeAskDialog();
    Drain();
    // Static, so that the lambda can count without a capture; only a lambda without captures
    // converts to a plain function pointer.
    static int keys;
    keys = 0;
    auto filter = [](DialogRef dlg, EventRecord* ev, DialogItemIndex* hit) -> Boolean {
        if (ev->what == keyDown) {
            ++keys;
            if ((ev->message & charCodeMask) == 'q') {
                *hit = 99;
                // True ends ModalDialog with the item set above, and the q never reaches the
                // field, which is why its text is only "x" at the end.
                return true;
            }
        }
        // Other events keep the standard handling of the default and cancel keys.
        return StdFilterProc(dlg, ev, hit);
    };
    qb::headless::KeyDownChar(kVK_ANSI_X, 'x');
    qb::headless::KeyDownChar(kVK_ANSI_Q, 'q');
    DialogItemIndex item = 0;
    ModalDialog(filter, &item);
    EXPECT_EQ(item, 4);
    ModalDialog(filter, &item);
    EXPECT_EQ(item, 99);
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(ItemText(d, 4), "x");
}

TEST_F(DialogTest, HeadlessWaitsWithoutInputAskTheResponder)
{
    // Clears ^0, which an earlier test may have set, so the label below expands to "Name of :".
    ParamText(kEmpty, nullptr, nullptr, nullptr);
    DialogRef d = MakeAskDialog();
    DialogRef seen = nullptr;
    // No input is queued, so ModalDialog would wait without end; the responder's return value
    // becomes the item hit.
    qb::dialogs::SetResponder([&](DialogRef dlg, qb::dialogs::ModalKind kind) -> DialogItemIndex {
        seen = dlg;
        EXPECT_EQ(kind, qb::dialogs::ModalKind::Dialog);
        return cancel;
    });
    DialogItemIndex item = 0;
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, cancel);
    EXPECT_EQ(seen, d);

    // With nobody to answer, the unexpected handler learns the dialog's text.
    qb::dialogs::SetResponder(nullptr);
    std::string text;
    qb::dialogs::SetUnexpectedHandler(
        [&](DialogRef, qb::dialogs::ModalKind, const std::string& t) -> DialogItemIndex {
            text = t;
            return ok;
        });
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, ok);
    EXPECT_EQ(text, "Name of :");
}

TEST_F(DialogTest, TrackingDialogsShowTheIBeamOverEditItems)
{
    DialogRef d = MakeAskDialog();
    SetDialogTracksCursor(d, true);
    DialogItemType type;
    Handle h;
    Rect field;
    GetDialogItem(d, 5, &type, &h, &field);
    qb::headless::MouseMove(Global(d, Centre(field)));
    // Moving the mouse is not a hit, so an answer is queued to end the call once the cursor has
    // been updated.
    qb::dialogs::QueueAnswers({ 1 });
    DialogItemIndex item = 0;
    ModalDialog(nullptr, &item);
    EXPECT_EQ(item, ok);
    EXPECT_EQ(qb::cursors::Current().themeName, "text");
    // The point 2, 2 lies outside all the items, which start at 10, and the cursor goes back to
    // the default.
    qb::headless::MouseMove(Global(d, Point { 2, 2 }));
    qb::dialogs::QueueAnswers({ 1 });
    ModalDialog(nullptr, &item);
    EXPECT_EQ(qb::cursors::Current().themeName, "default");
}

TEST_F(DialogTest, ItemsHideShowAppendAndShorten)
{
    DialogRef d = MakeAskDialog();
    DialogItemType type;
    Handle h;
    Rect r;
    GetDialogItem(d, 4, &type, &h, &r);
    Point p = Centre(r);
    EXPECT_EQ(FindDialogItem(d, p), 3);
    HideDialogItem(d, 4);
    // A hidden item is not found even at its former place.
    EXPECT_EQ(FindDialogItem(d, p), -1);
    EXPECT_EQ(GetDialogKeyboardFocusItem(d), 5); // the focus moved on
    ShowDialogItem(d, 4);
    EXPECT_EQ(FindDialogItem(d, p), 3);

    // The handle fetched before hiding still belongs to item 4 after it is shown again.
    SetDialogItemText(h, reinterpret_cast<ConstStr255Param>("\x03new"));
    EXPECT_EQ(ItemText(d, 4), "new");
    // Selecting also moves the focus from 5 back to 4: the dialog's text edit record now holds the
    // three characters of "new".
    SelectDialogItemText(d, 4, 1, 2);
    EXPECT_EQ((**GetDialogTextEditHandle(d)).selStart, 1);
    EXPECT_EQ((**GetDialogTextEditHandle(d)).teLength, 3);

    Handle more = ItemList({ Item({ 90, 10, 106, 200 }, ctrlItem + chkCtrl, "Remember"),
        Item({ 90, 210, 106, 330 }, ctrlItem + radCtrl, "Once") });
    AppendDITL(d, more);
    // AppendDITL leaves the list with the caller; items 6 and 7 go on working after it is disposed
    // of.
    DisposeHandle(more);
    EXPECT_EQ(CountDITL(d), 7);
    SetDialogItemValue(d, 6, 1);
    EXPECT_EQ(GetDialogItemValue(d, 6), 1);
    // Items are taken off the end, so 7 become 5 and the first five keep their numbers.
    ShortenDITL(d, 2);
    EXPECT_EQ(CountDITL(d), 5);
    // The outputs are overwritten even for a bad number, so the handle and type from the earlier
    // call do not linger.
    GetDialogItem(d, 9, &type, &h, &r); // out of range: nothing
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(type, 0);
}

TEST_F(DialogTest, ModelessDialogEvents)
{
    DialogRef d = MakeAskDialog();
    Drain();
    DialogItemType type;
    Handle h;
    Rect okRect;
    GetDialogItem(d, 1, &type, &h, &okRect);
    qb::headless::Click(Global(d, Centre(okRect)));
    qb::headless::KeyDownChar(kVK_ANSI_Z, 'z');
    EventRecord ev;
    std::vector<DialogItemIndex> hits;
    // The limit of 20 rounds makes a missing hit fail the comparison below instead of looping for
    // ever.
    for (int i = 0; i < 20 && hits.size() < 2; ++i) {
        if (!WaitNextEvent(everyEvent, &ev, 1, nullptr) || !IsDialogEvent(&ev))
            continue;
        DialogRef which = nullptr;
        DialogItemIndex item = 0;
        // Update and activate events for the dialog pass through here too; only a hit on an
        // enabled item returns true.
        if (DialogSelect(&ev, &which, &item)) {
            EXPECT_EQ(which, d);
            hits.push_back(item);
        }
    }
    EXPECT_EQ(hits, (std::vector<DialogItemIndex> { 1, 4 }));
    EXPECT_EQ(ItemText(d, 4), "z");
}

TEST_F(DialogTest, CaretDigitsExpandToTheParamTexts)
{
    ParamText(reinterpret_cast<ConstStr255Param>("\x03one"), reinterpret_cast<ConstStr255Param>("\x00"),
        reinterpret_cast<ConstStr255Param>("\x01"
                                           "2"),
        reinterpret_cast<ConstStr255Param>("\x03xyz"));
    struct Case {
        std::string in, out;
    };
    // Only ^0 to ^3 are parameters: ^4 and a lone caret stay as they are, and an empty parameter
    // leaves nothing between the brackets.
    for (const Case& c : std::vector<Case> { { "^0 and ^2", "one and 2" }, { "[^1]", "[]" },
             { "^4 ^", "^4 ^" }, { "^3^3", "xyzxyz" }, { "100^", "100^" } })
        EXPECT_EQ(qb::dialogs::ExpandParams(c.in), c.out) << c.in;
    std::string many(200, 'a');
    // 0xC8 is the length byte, 200. The joined string is a temporary that lives until the call
    // returns, so its pointer stays valid for the copy.
    ParamText(
        nullptr, reinterpret_cast<ConstStr255Param>(("\xC8" + many).c_str()), nullptr, nullptr); // 200 bytes
    // Two times 200 bytes would make 400; the result is cut to the 255 a Pascal string can hold.
    EXPECT_EQ(qb::dialogs::ExpandParams("^1^1").size(), 255u);
    Str255 p0, p1, p2, p3;
    GetParamText(p0, p1, p2, p3);
    EXPECT_EQ(p0[0], 3); // a null argument left the text as it was
    EXPECT_EQ(p1[0], 200);
}

} // namespace
