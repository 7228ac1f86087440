// The abstract text pane's commands, menus and printing strips, and the system text pane:
// editing, undo by change counts, the clipboard, password fields and drops.
#include "views/Clipboard.h"
#include "views/DialogText.h"
#include "views/MLText.h"
#include "views_fixture.h"

#include "framework/Bartender.h"
#include "platform/inputmethod/headless_input.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/scrap/scrap.h"
#include "platform/text/pstring.h"
#include "textengine/textengine.h"

#include <cstring>

namespace vtest {
namespace {

using qb::text::PStr;

// Each character goes in as its own key-down. The cast to uint8_t keeps a byte above 127 from
// arriving as a negative number where char is signed. The tests call RunSteps after Type before
// they look at the pane.
void Type(const std::string& text)
{
    for (char c : text)
        qb::headless::KeyDownChar(0, uint8_t(c));
}

// Leaves the scrap holding exactly the given flavors: whatever was there is cleared first, and an
// empty list leaves an empty scrap. The order matters, because clearing makes an earlier ScrapRef
// stale, so the reference is fetched only afterwards.
void PutScrap(const std::vector<std::pair<ScrapFlavorType, std::string>>& flavors)
{
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    for (const auto& [type, data] : flavors)
        PutScrapFlavor(scrap, type, 0, Size(data.size()), data.data());
}

// The flavor's data, or "<none>".
std::string ScrapFlavor(ScrapFlavorType type)
{
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    Size size = 0;
    // A missing flavor comes back as a marker rather than an empty string, so a test can tell a
    // flavor that is absent from one that is there with no bytes.
    if (GetScrapFlavorSize(scrap, type, &size) != noErr)
        return "<none>";
    // The buffer must have its full length before the next call, which writes straight into it and
    // takes size as the room available.
    std::string s(size_t(size), '\0');
    GetScrapFlavorData(scrap, type, &size, s.data());
    return s;
}

// Menu items count from 1, and a mark of 0 means none, so a check mark or other mark character
// counts as marked.
bool Marked(short menuID, short item)
{
    CharParameter mark = 0;
    GetItemMark(gMenuBar->GetMenuRef(menuID), item, &mark);
    return mark != 0;
}

// Fixture for the pane tests. A test builds its pane with MakePane and then drives it with key
// events, direct calls or HandleCommand; the director made there is deleted in TearDown.
class TextPaneTest : public ViewsTest {
protected:
    // Opens a fresh director and window and makes the pane the target, so that typing and commands
    // have somewhere to go. Call it once in a test: a second call would overwrite director, and
    // the first one would no longer be deleted.
    CMLText* MakePane(bool styled)
    {
        director = NewDirector();
        window = director->OpenWindow(R(60, 60, 460, 360));
        auto* pane
            = new CMLText(window, window, 300, 150, 20, 20, sizFIXEDLEFT, sizFIXEDTOP, 0, styled, false);
        RunSteps(2);
        pane->BecomeTarget(true);
        return pane;
    }
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so a test that never called MakePane tears down as
        // well.
        delete director;
        ViewsTest::TearDown();
    }
    TestDirector* director = nullptr;
    CWindow* window = nullptr;
};

TEST_F(TextPaneTest, TypingIsOneUndoableRunAndRedoes)
{
    CMLText* pane = MakePane(false);
    Type("hello");
    // The typed keys are worked off here; the text and the undo task are looked at only
    // afterwards.
    RunSteps(8);
    EXPECT_EQ(AllTextOf(pane), "hello");
    ASSERT_NE(pane->GetTask(), nullptr);
    EXPECT_EQ(app->GetLastTask(), pane->GetTask());
    EXPECT_EQ(pane->GetTask()->GetUndoTextIndex(false), CMLTextTask::kNameIndex + 1); // typing
    pane->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(pane), ""); // all five in one step
    pane->HandleCommand(cmdRedo);
    EXPECT_EQ(AllTextOf(pane), "hello");
}

TEST_F(TextPaneTest, CutBeepsOnAReadOnlyFieldAndCopyWorks)
{
    CMLText* pane = MakePane(false);
    pane->SetTextBytes("abc", 3, false);
    pane->SetEditable(false, true, false);
    // Both commands need a selection to work on; without one, a cut that changes nothing would
    // prove little about the read-only state.
    pane->SelectAll(false);
    // Beeps is a running count, so the test compares it with the value just before the command and
    // not with zero.
    int beeps = Beeps();
    pane->HandleCommand(cmdCut);
    EXPECT_EQ(Beeps(), beeps + 1);
    EXPECT_EQ(AllTextOf(pane), "abc");
    pane->HandleCommand(cmdCopy);
    EXPECT_EQ(ScrapFlavor(FourCC("TEXT")), "abc");
}

// A clipboard whose window records the text it was last made to show.
class ShownClipboard : public CClipboard {
public:
    ShownClipboard()
        : CClipboard(true)
    {
    }
    // Takes over the handle: the bytes are copied out first and the handle is disposed of after.
    // The length comes from GetHandleSize because the data has no terminator. Returning null gives
    // the window no pane, as the test needs only the recorded text.
    CPanorama* MakeContentPane(ResType, Handle data) override
    {
        shown.assign(*data, size_t(GetHandleSize(data)));
        DisposeHandle(data);
        return nullptr;
    }
    std::string shown;
};

TEST_F(TextPaneTest, CutAndCopyShowTheirTextInTheClipboardWindow)
{
    auto* clip = new ShownClipboard;
    // The clipboard object is installed and shown before the first copy, so that the pane's cut
    // and copy reach this one and make it rebuild its contents.
    gScrapDirector = clip;
    clip->ShowClipboard();
    CMLText* pane = MakePane(false);
    pane->SetTextBytes("one two", 7, false);
    pane->SetSelection(0, 3, false);
    pane->HandleCommand(cmdCopy);
    EXPECT_EQ(clip->shown, "one");
    // Selection ends are exclusive: 3 to 7 of "one two" takes the space and "two", four bytes,
    // which is why the window then shows " two".
    pane->SetSelection(3, 7, false);
    pane->HandleCommand(cmdCut);
    EXPECT_EQ(clip->shown, " two");
    delete clip;
}

TEST_F(TextPaneTest, UnstyledCopyLeavesPlainTextOnlyAndCutUndoes)
{
    CMLText* pane = MakePane(false);
    // The picture is planted so that the copy has something to displace. If copying only added its
    // text, the PICT flavor would still be found below.
    PutScrap({ { FourCC("PICT"), "picture" } });
    pane->SetTextBytes("one two", 7, false);
    pane->SetSelection(0, 3, false);
    pane->HandleCommand(cmdCopy);
    EXPECT_EQ(ScrapFlavor(FourCC("TEXT")), "one");
    EXPECT_EQ(ScrapFlavor(FourCC("PICT")), "<none>");
    // The selection is still 0 to 3 after the copy, so the cut takes "one" and leaves " two" with
    // its leading space.
    pane->HandleCommand(cmdCut);
    EXPECT_EQ(AllTextOf(pane), " two");
    pane->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(pane), "one two");
}

TEST_F(TextPaneTest, PastingIntoAnUnstyledFieldLeavesTheClipboardAsItWas)
{
    CMLText* pane = MakePane(false);
    PutScrap({ { FourCC("TEXT"), "pasted" }, { FourCC("PICT"), "picture" }, { FourCC("styl"), "styles" } });
    // The casts give the braced list a single element type, whatever type the command constants
    // have.
    for (long command : { long(cmdPaste), long(cmdPlainPaste) }) {
        // Emptying the pane before each paste keeps the second round from appending to the first,
        // which would give "pastedpasted".
        pane->SetTextBytes("", 0, false);
        pane->HandleCommand(command);
        EXPECT_EQ(AllTextOf(pane), "pasted") << command;
        EXPECT_EQ(ScrapFlavor(FourCC("PICT")), "picture");
        EXPECT_EQ(ScrapFlavor(FourCC("styl")), "styles");
        EXPECT_EQ(ScrapFlavor(FourCC("TEXT")), "pasted");
    }
    // Only the last paste is undone, and it began from the empty text set inside the loop.
    pane->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(pane), "");
}

// Asks the text engine behind the pane for the style at one character offset. It does not depend
// on the selection, and it works for styled and unstyled panes alike.
Style FaceAt(CMLText* pane, long offset)
{
    return SteStyleEntryAt(SInt32(offset), qb::systext::EngineOf(pane->GetTextObject())).m.style.face;
}

// Offsets in this test: "bold" is 0 to 4 and "plain" starts at 5, so offset 6 lies outside the
// selection that was made bold. A paste at 10 gives 14 characters, and offset 11 is then the
// second letter of the pasted "bold".
TEST_F(TextPaneTest, AStyledPaneKeepsItsStylesThroughTheClipboardAndUndo)
{
    CMLText* pane = MakePane(true);
    pane->SetTextBytes("bold plain", 10, false);
    pane->SetSelection(0, 4, false);
    pane->SetFace(bold);
    EXPECT_EQ(FaceAt(pane, 0), bold);
    EXPECT_EQ(FaceAt(pane, 6), normal); // only the selection
    pane->HandleCommand(cmdCopy);
    EXPECT_NE(ScrapFlavor(FourCC("styl")), "<none>");
    pane->SetSelection(10, 10, false);
    pane->HandleCommand(cmdPaste);
    EXPECT_EQ(AllTextOf(pane), "bold plainbold");
    EXPECT_EQ(FaceAt(pane, 11), bold);
    pane->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(pane), "bold plain");
    EXPECT_EQ(FaceAt(pane, 0), bold);

    // A plain paste into the styled pane takes the text in the style where it lands.
    pane->SetSelection(10, 10, false);
    pane->HandleCommand(cmdPlainPaste);
    EXPECT_EQ(AllTextOf(pane), "bold plainbold");
    EXPECT_EQ(FaceAt(pane, 11), normal);
    EXPECT_NE(ScrapFlavor(FourCC("styl")), "<none>"); // the clipboard as it was

    // An unstyled pane styles all of its text.
    CMLText* field
        = new CMLText(window, window, 300, 40, 20, 200, sizFIXEDLEFT, sizFIXEDTOP, 0, false, false);
    field->SetTextBytes("one two", 7, false);
    // Only "one" is selected, yet the face is checked at offset 5, inside "two".
    field->SetSelection(0, 3, false);
    field->SetFace(italic);
    EXPECT_EQ(FaceAt(field, 5), italic);
}

TEST_F(TextPaneTest, InlineInputIsTypingUndoneInOneStep)
{
    namespace im = qb::inputmethod::headless;
    CMLText* pane = MakePane(false);
    pane->SetTextBytes("ab", 2, false);
    // The caret stands between "a" and "b", so composed text has to appear in the middle and not
    // at the end.
    pane->SetSelection(1, 1, false);
    ASSERT_TRUE(im::Focused());
    // Text still being composed already counts as the pane's text: "xy" shows as "axyb" before it
    // is confirmed.
    ASSERT_EQ(im::Compose("xy", 2, { { 0, 2, false } }), noErr);
    EXPECT_EQ(AllTextOf(pane), "axyb");
    ASSERT_EQ(im::Confirm("XY"), noErr);
    // The second composition lands after the confirmed "XY", which gives "aXYZb". Two confirmed
    // inputs in a row let the undo below show that they were joined into one typing task.
    ASSERT_EQ(im::Compose("z", 1), noErr);
    ASSERT_EQ(im::Confirm("Z"), noErr);
    app->RunOneEventCycle(); // the entry chore makes the undo task
    EXPECT_EQ(AllTextOf(pane), "aXYZb");
    ASSERT_NE(pane->GetTask(), nullptr);
    EXPECT_EQ(app->GetLastTask(), pane->GetTask());
    EXPECT_EQ(pane->GetTask()->GetUndoTextIndex(false), CMLTextTask::kNameIndex + 1); // typing
    pane->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(pane), "ab");
    pane->HandleCommand(cmdRedo);
    EXPECT_EQ(AllTextOf(pane), "aXYZb");
}

TEST_F(TextPaneTest, APasswordNeverReachesTheClipboard)
{
    CMLText* pane = MakePane(false);
    pane->SetPasswordMode(true);
    // Known text is put on the scrap first, so that a leak from any of the four commands would
    // show as a change to "mine".
    PutScrap({ { FourCC("TEXT"), "mine" } });
    Type("secret");
    RunSteps(8);
    // Only the length is compared, here and after the commands: six characters typed, and still
    // six once copy and cut have been refused.
    EXPECT_EQ(pane->GetTextLength(), 6);
    pane->SelectAll(false);
    int beeps = Beeps();
    for (long command : { long(cmdCopy), long(cmdCut), long(cmdPlainCopy), long(cmdPlainCut) })
        pane->HandleCommand(command);
    EXPECT_EQ(Beeps(), beeps + 4);
    EXPECT_EQ(ScrapFlavor(FourCC("TEXT")), "mine");
    EXPECT_EQ(pane->GetTextLength(), 6);
    // Neither a drag source's text nor a drop target.
    pane->acceptsDrags = true;
    EXPECT_FALSE(pane->CanAcceptDrag(P(30, 30)));
    // The item is enabled beforehand, so the final check passes only if EnableMenuCommands turns
    // it off; merely leaving it alone would fail.
    gMenuBar->EnableCommand(cmdCopy);
    pane->EnableMenuCommands();
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(cmdCopy, &menuID, &menu, &item);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(IsMenuItemEnabled(menu, item));
}

TEST_F(TextPaneTest, APasswordTheUserEmptiesLeavesNoCopyBehind)
{
    CMLText* pane = MakePane(false);
    pane->SetPasswordMode(true);
    Type("secret");
    RunSteps(8);
    Handle copy = pane->GetTextHandle(); // the pane's own copy
    ASSERT_EQ(GetHandleSize(copy), 6);
    pane->SelectAll(false);
    pane->HandleCommand(cmdClear);
    EXPECT_EQ(pane->GetTextLength(), 0);
    // The handle was fetched before the clear and is measured again after it. This holds only
    // while the pane empties its copy in place instead of swapping it for a new handle.
    EXPECT_EQ(GetHandleSize(copy), 0);
}

TEST_F(TextPaneTest, ControlKeysMoveByParagraphAndDelete)
{
    CMLText* pane = MakePane(false);
    // "first" and the return take offsets 0 to 5, so the second paragraph starts at 6, and the
    // whole text ends at 17.
    pane->SetTextBytes("first\rsecond line", 17, false);
    EventRecord ev {};
    ev.what = keyDown;
    ev.modifiers = controlKey;
    pane->SetSelection(9, 9, false);
    // Control letters arrive as their control code: 1 for A, 4 for D and 5 for E. The second
    // argument is the virtual key code.
    pane->HandleKeyDown(1, 0, &ev); // control-A
    long s = 0, e = 0;
    pane->GetSelectionRange(s, e);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(e, 6);
    // The selection has a width here so that both ends can be followed: with shift, the start
    // moves from 9 back to 6 while the end stays at 11.
    pane->SetSelection(9, 11, false);
    ev.modifiers = controlKey | shiftKey;
    pane->HandleKeyDown(1, 0, &ev); // with shift: extends back
    pane->GetSelectionRange(s, e);
    EXPECT_EQ(s, 6);
    EXPECT_EQ(e, 11);
    ev.modifiers = controlKey;
    pane->SetSelection(17, 17, false);
    pane->HandleKeyDown(5, 14, &ev); // control-E at the end stays
    pane->GetSelectionRange(s, e);
    EXPECT_EQ(s, 17);
    pane->SetSelection(0, 0, false);
    pane->HandleKeyDown(4, 2, &ev); // control-D deletes the character after the caret
    EXPECT_EQ(AllTextOf(pane), "irst\rsecond line");
}

TEST_F(TextPaneTest, ClicksFocusFirstAndCountNearClicks)
{
    CMLText* pane = MakePane(false);
    auto* other = new CMLText(window, window, 300, 40, 20, 200, sizFIXEDLEFT, sizFIXEDTOP, 0, false, false);
    RunSteps(2);
    // Making a second pane does not move the target, so the change seen after the click comes from
    // the click.
    EXPECT_EQ(gTarget, pane);
    other->SetTextBytes("xyz", 3, false);
    // The point lies inside the second pane, which starts at 20, 200 and is 300 wide and 40 high.
    qb::headless::Click(Global(window, 40, 210));
    RunSteps(4);
    EXPECT_EQ(gTarget, other); // the first click only focuses
    // Up to 4 pixels away in both directions counts as near; 5 in a single direction is already
    // too far.
    EXPECT_TRUE(pane->IsClickNear(P(10, 10), P(14, 14)));
    EXPECT_FALSE(pane->IsClickNear(P(10, 10), P(15, 10)));
}

TEST_F(TextPaneTest, MenusAreEnabledAndMarkedForTheSelection)
{
    CMLText* pane = MakePane(true);
    gMenuBar->NewMenu(kSizeMenuID, PStr("Size").s, false);
    // The last argument is the item to insert after, so 0, 1 and 2 build items 1, 2 and 3. The 12
    // is therefore item 2 in the checks below.
    gMenuBar->InsertCommandItem(1010, PStr("10").s, kSizeMenuID, 0);
    gMenuBar->InsertCommandItem(1012, PStr("12").s, kSizeMenuID, 1);
    gMenuBar->InsertCommandItem(cmdOtherSize, PStr("Other…").s, kSizeMenuID, 2);
    gMenuBar->NewMenu(kStyleMenuID, PStr("Style").s, false);
    const char* faces[]
        = { "Plain", "Bold", "Italic", "Underline", "Outline", "Shadow", "Condense", "Extend" };
    // The face commands must be numbered one after another from cmdPlain in the order of the
    // names; item i + 1 then belongs to cmdPlain + i.
    for (short i = 0; i < 8; ++i)
        gMenuBar->InsertCommandItem(cmdPlain + i, PStr(faces[i]).s, kStyleMenuID, i);
    gMenuBar->NewMenu(14, PStr("Text").s, false);
    gMenuBar->InsertCommandItem(cmdAlignRight, PStr("Right").s, 14, 0);
    gMenuBar->InsertCommandItem(cmdAlignDefault, PStr("Default").s, 14, 1);
    gMenuBar->InsertCommandItem(cmdAlignCentre, PStr("Centre").s, 14, 2);

    pane->SetTextBytes("styled", 6, false);
    pane->SelectAll(false);
    pane->SetFontSize(12);
    pane->SetFace(bold);
    RGBColor red { 0xFFFF, 0, 0 };
    pane->SetTextColor(red);
    pane->SetAlignmentCommand(cmdAlignCentre);
    // The mode goes in as the attributes to ask about and comes back as those that are the same
    // throughout the selection. All four bits survive because the size, face and colour were set
    // on the whole text.
    short mode = kStyleFont | kStyleFace | kStyleSize | kStyleColour;
    TextStyleRecord style;
    pane->GetContinuousStyle(mode, style);
    EXPECT_EQ(mode, kStyleFont | kStyleFace | kStyleSize | kStyleColour);
    EXPECT_EQ(style.tsSize, 12);
    EXPECT_EQ(style.tsFace, bold);
    EXPECT_EQ(style.tsColor.red, 0xFFFF);

    // The marked size and the item marks are read only after this call, which brings them up to
    // date with the selection.
    pane->EnableMenuCommands();
    EXPECT_EQ(pane->GetMarkedSize(), 12);
    EXPECT_EQ(pane->GetMarkedSizeCommand(), 1012);
    EXPECT_TRUE(Marked(kSizeMenuID, 2));
    EXPECT_FALSE(Marked(kSizeMenuID, 1));
    EXPECT_TRUE(Marked(kStyleMenuID, 2)); // bold
    EXPECT_FALSE(Marked(kStyleMenuID, 1)); // plain
    EXPECT_TRUE(Marked(14, 3)); // centre
    EXPECT_EQ(pane->GetAlignmentCommand(), cmdAlignCentre);

    pane->SetFontSize(13); // no item of its own: the other-size item
    pane->EnableMenuCommands();
    EXPECT_EQ(pane->GetMarkedSizeCommand(), cmdOtherSize);

    // Becoming the target enables the font, size and style menus of a stylable pane.
    gMenuBar->DisableMenu(kStyleMenuID);
    pane->BecomeTarget(false);
    pane->BecomeTarget(true);
    EXPECT_TRUE(IsMenuItemEnabled(gMenuBar->GetMenuRef(kStyleMenuID), 0));

    // A read-only pane enables copy and select all but not cut, paste or clear.
    PutScrap({ { FourCC("TEXT"), "x" } });
    pane->SetEditable(false, true, true);
    // Menus and commands are switched off first, so an item found enabled afterwards was enabled
    // by the pane. The text on the scrap makes sure that paste is off because the pane is
    // read-only and not for want of anything to paste.
    gMenuBar->DisableAllMenus();
    for (long c : { long(cmdCut), long(cmdCopy), long(cmdPaste), long(cmdClear), long(cmdSelectAll) })
        gMenuBar->DisableCommand(c);
    pane->EnableMenuCommands();
    auto enabled = [](long command) {
        short menuID = 0, item = 0;
        MenuRef menu = nullptr;
        gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
        // A command that has no menu item counts as not enabled, so a null menu is never passed
        // on.
        return menu && IsMenuItemEnabled(menu, item);
    };
    EXPECT_TRUE(enabled(cmdCopy));
    EXPECT_FALSE(enabled(cmdCut));
    EXPECT_FALSE(enabled(cmdPaste));
    EXPECT_FALSE(enabled(cmdClear));
}

TEST_F(TextPaneTest, SettingAFontOnAnInactiveReadOnlyFieldScrollsToTheStart)
{
    CMLText* pane = MakePane(false);
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "line\r";
    pane->SetTextBytes(text.data(), long(text.size()), false);
    // With the caret at the end of 40 lines and the pane scrolled to it, the first line is out of
    // view in a pane 150 high. Only then does its return to the top prove anything.
    pane->SetSelection(long(text.size()), long(text.size()), false);
    pane->ScrollToSelection();
    pane->SetEditable(false, true, false);
    pane->BecomeTarget(false);
    pane->SetFontSize(14);
    Point32 p;
    pane->PointAtOffset(0, p);
    Rect32 f;
    pane->GetFrameRect(f);
    EXPECT_LE(p.v, f.top + 2); // the first line shows again
}

// Strips of text panes: a stand-in that reports fixed line heights.
class StripText : public CMLText {
public:
    // In the last initializer the name outside the parentheses is the member and the one inside is
    // the parameter. The base class takes a styled flag, so uniform is passed on inverted.
    StripText(CView* enclosure, std::vector<long> heights, bool uniform)
        : CMLText(enclosure, enclosure, 100, 100, 0, 0, sizFIXEDLEFT, sizFIXEDTOP, 0, !uniform, false)
        , heights(std::move(heights))
    {
    }
    long GetLineCount() override { return long(heights.size()); }
    // Sums the half-open range from first up to but not including last, and stops at the end of
    // the list. With heights 10, 30, 10, the range 1 to 3 gives 40, and 0 to 9 gives 50 without
    // reading past the end.
    long GetLinesHeight(long first, long last) override
    {
        long sum = 0;
        for (long i = first; i < last && i < long(heights.size()); ++i)
            sum += heights[size_t(i)];
        return sum;
    }
    std::vector<long> heights;
};

TEST_F(TextPaneTest, PageStripsCutByLinesAndSurviveLinesWithoutHeight)
{
    MakePane(false);
    struct Case {
        std::vector<long> heights;
        bool uniform;
        short pageHeight;
        std::vector<int32_t> breaks;
    };
    // Uniform lines of 10 on a page of 25 fit two at a time, so the breaks step by 20; the last
    // one, 60, lies past the text's 50. With heights 10, 30, 10 the second line does not fit after
    // the first, so a break comes at 10; the tall line runs to 40, and the last page takes its
    // full 25, to 65.
    const Case cases[] = {
        { { 10, 10, 10, 10, 10 }, true, 25, { 20, 40, 60 } }, // whole lines per page
        { { 0, 0, 0 }, true, 25, {} }, // no height: no division by zero
        { { 10, 30, 10 }, false, 25, { 10, 40, 65 } }, // a tall line ends its own page
        { { 0, 0 }, false, 25, {} },
    };
    for (const Case& c : cases) {
        // The pane lives on the stack for one round only, so it is gone before the fixture deletes
        // the window around it.
        StripText text(window, c.heights, c.uniform);
        PageStrips strips;
        text.SetUpPageStrips(strips, 100, c.pageHeight);
        EXPECT_EQ(strips.vBreaks, c.breaks);
        ASSERT_EQ(strips.hBreaks.size(), 1u);
    }
}

TEST_F(TextPaneTest, DestroyedPaneLeavesItsTasksHarmless)
{
    CMLText* pane = MakePane(false);
    Type("ab");
    RunSteps(6);
    ASSERT_NE(app->GetLastTask(), nullptr);
    delete pane;
    // Two outcomes are accepted: the application has dropped the task, or it still holds one that
    // reports it cannot be undone.
    if (CTask* task = app->GetLastTask()) {
        EXPECT_FALSE(task->CanUndo());
    }
    window->HandleCommand(cmdUndo); // nothing left to undo, and nothing touched
}

} // namespace
} // namespace vtest
