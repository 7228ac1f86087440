// The text pane's own commands over the program's menus: what each command does to the
// selection, that it undoes in one step, the spacing dialog's limits, the paragraph colour
// picker, and the enabling and marks of the menu items.
#include "paragraph_showcase.h"
#include "textpanes_fixture.h"

#include "framework/Bartender.h"
#include "platform/backend/keycodes.h"
#include "platform/dialogs/color_picker.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/dates.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/scrap/scrap.h"
#include "platform/text/dates.h"
#include "platform/text/pstring.h"
#include "textengine/textengine.h"
#include "textpanes/SteTextCommands.h"
#include "textpanes/SteTextTask.h"
#include "textpanes/TextMenus.h"
#include "views/FontMenu.h"

#include <functional>
#include <string>

namespace tptest {
namespace {

// Packs a menu choice into a negative command number, the menu in the upper 16 bits and the item
// in the lower: menu 2, item 5 gives -(131072 + 5) = -131077. It serves for items that the tests
// name by position rather than by a command of their own.
constexpr long MenuItem(short menuID, short item) { return -(long(menuID) * 65536 + item); }

// Queues the key without waiting for anyone to read it, so a test can press keys first and then
// open the modal dialog that takes them.
void PressKey(uint8_t code, uint8_t c) { qb::headless::KeyDownChar(code, c); }
// Every character goes out with key code 0; only the character itself tells the keys apart.
void Type(const std::string& text)
{
    for (char c : text)
        PressKey(0, uint8_t(c));
}

// Reads a four-byte attribute as 16.16 fixed point, so 9 points is 9 << 16 and a half is 0x8000. A
// failed read is reported as a test failure and gives 0, but does not stop the test.
Fixed FixedAttr(CSteText* p, OSType tag, SInt32 offset = -1)
{
    Fixed v = 0;
    EXPECT_EQ(SteGetAttribute(offset, tag, &v, 4, p->GetEngine()), noErr);
    return v;
}

bool Struck(CSteText* p, SInt32 offset)
{
    Boolean v = false;
    SteGetAttribute(offset, FourCC("strk"), &v, 1, p->GetEngine());
    return v;
}

// Starts from a colour that is neither black nor white, so a read that fills in nothing cannot
// pass for either.
RGBColor Background(CSteText* p, SInt32 offset)
{
    RGBColor c { 1, 1, 1 };
    SteGetAttribute(offset, FourCC("pbcl"), &c, 6, p->GetEngine());
    return c;
}

Style FaceAt(CSteText* p, SInt32 offset)
{
    UInt8 face = 0;
    SteGetAttribute(offset, FourCC("qdst"), &face, 1, p->GetEngine());
    return Style(face);
}

// What the undo of a command must bring back: the character attributes at three offsets and
// the first paragraph's format.
std::string Snapshot(CSteText* p)
{
    std::string s;
    // The text Pane() makes has paragraphs starting at 0, 11 and 23, so these offsets touch all
    // three: 0 and 4 in the first, 12 in the second and 30 in the third.
    for (SInt32 offset : { 0, 4, 12, 30 }) {
        for (OSType tag : { FourCC("ptsz"), FourCC("xshf") })
            s += std::to_string(FixedAttr(p, tag, offset)) + ",";
        const RGBColor bg = Background(p, offset);
        RGBColor fg {};
        SteGetAttribute(offset, FourCC("colr"), &fg, 6, p->GetEngine());
        // The background is cut down to the sum of its parts and the text colour to its red part.
        // That is enough to tell the colours used here apart: white sums to 196605 and the yellow
        // to 168959. Two colours with equal sums would look the same to a new case.
        s += std::to_string(FaceAt(p, offset)) + "," + std::to_string(Struck(p, offset)) + ","
            + std::to_string(bg.red + bg.green + bg.blue) + "," + std::to_string(fg.red) + ";";
    }
    // Paragraph attributes are read at offset 0 only, so a change confined to a later paragraph
    // does not show in the string.
    for (OSType tag : { FourCC("ledg"), FourCC("spaf") })
        s += std::to_string(FixedAttr(p, tag, 0)) + ",";
    for (OSType tag : { FourCC("pjst"), FourCC("BBRD") }) {
        OSType v = 0;
        SteGetAttribute(0, tag, &v, 4, p->GetEngine());
        s += std::to_string(v) + ",";
    }
    return s;
}

// Finds the item by its position, for the colour items that have no command to look up.
CharParameter Mark(short menuID, short item)
{
    CharParameter mark = 0;
    GetItemMark(gMenuBar->GetMenuRef(menuID), item, &mark);
    return mark;
}

// Looks the item up by its command. The result is 0 both for an item without a mark and for a
// command that is in no menu.
CharParameter CommandMark(long command)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
    CharParameter mark = 0;
    if (menu)
        GetItemMark(menu, item, &mark);
    return mark;
}

// A command that no menu holds counts as disabled, so an expectation of true also proves that the
// item exists.
bool Enabled(long command)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
    return menu && IsMenuItemEnabled(menu, MenuItemIndex(item));
}

class TextCommandsTest : public TextPanesTest {
protected:
    void SetUp() override
    {
        TextPanesTest::SetUp();
        // The menus as the application's menu bar keeps them: every item starts dimmed, and
        // the marking menus lose their marks before each enabling.
        for (short id : { 11, 12, 13, 15, 30, 31, 32, 33, 34 }) {
            gMenuBar->AddMenu(id, false, hierMenu, true);
            if (id != 15)
                gMenuBar->SetUncheckFlag(id, true);
        }
        // A modal loop left waiting is ended rather than hanging the test.
        app->onIdle = [] { PressKey(kVK_Escape, 27); };
    }
    void TearDown() override
    {
        // The hook is global and would outlive the test. One test's hook writes through a pointer
        // to a local variable that is gone by now, so it is taken out before the rest of the
        // teardown runs.
        gPatchColourIcon = nullptr;
        TextPanesTest::TearDown();
    }
    // Three paragraphs of 12 points, all of them selected.
    CSteText* Pane(bool styled = true)
    {
        CSteText* p = MakePane(styled);
        const std::string text = "first line\rsecond line\rthird line";
        p->SetTextBytes(text.data(), long(text.size()), false);
        // The selection is needed for the size to reach the whole text, and it is left in place,
        // so a command given straight after Pane() acts on all 33 characters.
        p->SelectAll(false);
        p->SetFontSize(12);
        return p;
    }
    void UpdateMenus(CSteText* p)
    {
        // The marks and enabling that the tests read are those of this pane, so it becomes the
        // target before the bar updates its menus.
        p->BecomeTarget(true);
        gMenuBar->UpdateAllMenus();
    }
};

// The size is half the original but at least 9 points, and the shift is three quarters of the new
// size upwards or half of it downwards. From 24 points: size 12, raised 9 or lowered 6. From 10
// points: half would be 5, so 9 is used and raised 6.75, which is 0x6C000.
TEST(ShiftedSizes, HalveTheSizeDownToNinePointsAndShiftByItsShare)
{
    struct Case {
        int points;
        bool superscript;
        Fixed size, shift;
    };
    const Case cases[] = {
        { 12, true, 9 << 16, 0x6C000 }, // 9 points raised 6.75
        { 12, false, 9 << 16, -0x48000 }, // lowered 4.5
        { 24, true, 12 << 16, 9 << 16 }, { 24, false, 12 << 16, -(6 << 16) }, { 10, true, 9 << 16, 0x6C000 },
        { 25, false, 0xC8000, -0x64000 }, // 12.5 lowered 6.25
    };
    for (const Case& c : cases) {
        Fixed size = 0, shift = 0;
        ShiftedSize(c.points << 16, c.superscript, size, shift);
        EXPECT_EQ(size, c.size) << c.points << " " << c.superscript;
        EXPECT_EQ(shift, c.shift) << c.points << " " << c.superscript;
    }
}

// Runs each command on a pane of its own and compares snapshots: different after the command,
// equal again after a single undo. A command that recorded two undo steps would fail the last
// comparison.
TEST_F(TextCommandsTest, EachCommandChangesTheSelectionAndUndoesInOneStep)
{
    // These are the colours expected from the menu items; the checks that use them capture them by
    // reference, so they must stay in this function beside the table.
    const RGBColor red { 0xDD00, 0, 0 }, yellow { 0xFFFF, 0xF400, 0xA000 }, white { 0xFFFF, 0xFFFF, 0xFFFF };
    struct Case {
        const char* name;
        std::function<void(CSteText*)> before; // on the whole text, before the command
        long command;
        std::function<void(CSteText*)> check;
    };
    const Case cases[] = {
        { "superscript: 9 points raised by the engine's whole points of 6.75", nullptr, cmdSuperscript,
            [](CSteText* p) {
                EXPECT_EQ(FixedAttr(p, FourCC("ptsz")), 9 << 16);
                EXPECT_EQ(FixedAttr(p, FourCC("xshf")), 6 << 16);
            } },
        { "subscript", nullptr, cmdSubscript,
            [](CSteText* p) {
                EXPECT_EQ(FixedAttr(p, FourCC("ptsz")), 9 << 16);
                // Lowering 9 points by half gives -4.5. The test accepts that or a rounding to -5,
                // but not -4.
                EXPECT_LT(FixedAttr(p, FourCC("xshf")), -(4 << 16));
            } },
        { "no shift after superscript keeps the smaller size",
            [](CSteText* p) { p->HandleCommand(cmdSuperscript); }, cmdShiftNone,
            [](CSteText* p) {
                EXPECT_EQ(FixedAttr(p, FourCC("xshf")), 0);
                // The size was already reduced by the superscript command in the first step;
                // ending the shift does not bring the 12 points back.
                EXPECT_EQ(FixedAttr(p, FourCC("ptsz")), 9 << 16);
            } },
        { "up a point", nullptr, cmdShiftUp,
            [](CSteText* p) { EXPECT_EQ(FixedAttr(p, FourCC("xshf")), 1 << 16); } },
        { "down a point", nullptr, cmdShiftDown,
            [](CSteText* p) { EXPECT_EQ(FixedAttr(p, FourCC("xshf")), -(1 << 16)); } },
        { "plain also ends strike-through",
            [](CSteText* p) {
                p->SetFace(bold);
                p->SetStrikeThrough(true);
            },
            cmdPlain,
            [](CSteText* p) {
                EXPECT_EQ(FaceAt(p, 0), 0);
                EXPECT_FALSE(Struck(p, 0));
            } },
        { "italic toggles on", nullptr, cmdItalic, [](CSteText* p) { EXPECT_EQ(FaceAt(p, 0), italic); } },
        { "bold toggles off", [](CSteText* p) { p->SetFace(bold | italic); }, cmdBold,
            [](CSteText* p) { EXPECT_EQ(FaceAt(p, 0), italic); } },
        { "strike-through toggles", nullptr, cmdStrikeThrough,
            [](CSteText* p) { EXPECT_TRUE(Struck(p, 5)); } },
        { "centred", nullptr, cmdAlignCentre,
            [](CSteText* p) { EXPECT_EQ(p->GetAlignmentCommand(), cmdAlignCentre); } },
        { "justified", nullptr, cmdAlignJustify,
            [](CSteText* p) { EXPECT_EQ(p->GetAlignmentCommand(), cmdAlignJustify); } },
        { "one and a half lines", nullptr, cmdOneAndHalfSpace,
            [](CSteText* p) {
                EXPECT_EQ(p->GetLineSpacingCommand(), cmdOneAndHalfSpace);
                // The attribute holds the spacing factor less one, so one and a half lines is 0.5,
                // or 0x8000.
                EXPECT_EQ(FixedAttr(p, FourCC("ledg")), 0x8000);
            } },
        { "double", nullptr, cmdDoubleSpace,
            [](CSteText* p) { EXPECT_EQ(p->GetLineSpacingCommand(), cmdDoubleSpace); } },
        { "a dotted border with 2 points after", nullptr, cmdBorderDotted,
            [](CSteText* p) {
                EXPECT_EQ(p->GetParagraphBorderCommand(), cmdBorderDotted);
                // The border command sets the space after the paragraph as well, and the next case
                // shows that removing the border takes it back to 0. Undo has to restore both
                // together.
                EXPECT_EQ(FixedAttr(p, FourCC("spaf")), 2 << 16);
            } },
        { "no border and no space after", [](CSteText* p) { p->HandleCommand(cmdBorderThick); },
            cmdBorderNone,
            [](CSteText* p) {
                EXPECT_EQ(p->GetParagraphBorderCommand(), cmdBorderNone);
                EXPECT_EQ(FixedAttr(p, FourCC("spaf")), 0);
            } },
        { "size 18 from the size menu", nullptr, MenuItem(kSizeMenuID, 5),
            [](CSteText* p) { EXPECT_EQ(FixedAttr(p, FourCC("ptsz")), 18 << 16); } },
        { "red from the colour menu", nullptr, MenuItem(kColourMenuID, 3),
            [&](CSteText* p) {
                RGBColor c {};
                SteGetAttribute(0, FourCC("colr"), &c, 6, p->GetEngine());
                EXPECT_EQ(c.red, red.red);
                EXPECT_EQ(c.green, red.green);
            } },
        { "a yellow background, drawn over", nullptr, MenuItem(kParagraphColourMenuID, 3),
            [&](CSteText* p) {
                EXPECT_EQ(Background(p, 4).green, yellow.green);
                SInt16 transfer = -1;
                SteGetAttribute(4, FourCC("pptm"), &transfer, 2, p->GetEngine());
                // Colour and transfer mode change together: 0 goes with a coloured background, and
                // the next case expects 1 once the background is removed.
                EXPECT_EQ(transfer, 0);
            } },
        { "no background", [](CSteText* p) { p->HandleCommand(MenuItem(kParagraphColourMenuID, 3)); },
            MenuItem(kParagraphColourMenuID, 1),
            [&](CSteText* p) {
                EXPECT_EQ(Background(p, 4).blue, white.blue);
                SInt16 transfer = -1;
                SteGetAttribute(4, FourCC("pptm"), &transfer, 2, p->GetEngine());
                EXPECT_EQ(transfer, 1);
            } },
    };
    for (const Case& c : cases) {
        CSteText* p = Pane();
        if (c.before)
            c.before(p);
        // Taken after the preparation, so the undo must return to the state that the preparation
        // left, not to that of a fresh pane.
        const std::string before = Snapshot(p);
        const SInt32 count = SteGetModCount(p->GetEngine());
        // Making the pane and preparing it are edits too, so the flag is cleared just before the
        // command.
        director->SetDirty(false);
        p->HandleCommand(c.command);
        c.check(p);
        // Without this check a command that did nothing would pass the undo comparison as well,
        // provided there was something earlier to undo.
        EXPECT_NE(Snapshot(p), before) << c.name;
        EXPECT_NE(SteGetModCount(p->GetEngine()), count) << c.name;
        EXPECT_TRUE(director->IsDirty()) << c.name;
        // One undo takes the whole command back.
        ASSERT_EQ(SteUndo(p->GetEngine()), noErr) << c.name;
        EXPECT_EQ(Snapshot(p), before) << c.name;
    }
}

TEST_F(TextCommandsTest, SuperscriptOfMixedSizesAndCommandsWithoutUndoChangeNothing)
{
    CSteText* p = Pane();
    p->SetSelection(0, 5, false);
    p->SetFontSize(24);
    // The selection now covers 24 points up to offset 5 and 12 points after it, so there is no
    // single size to work the raised one out from.
    p->SetSelection(0, 15, false);
    const SInt32 count = SteGetModCount(p->GetEngine());
    p->HandleCommand(cmdSuperscript);
    EXPECT_EQ(FixedAttr(p, FourCC("xshf"), 0), 0);
    // An unchanged count shows that the command left the engine alone, rather than changing the
    // text and putting it back.
    EXPECT_EQ(SteGetModCount(p->GetEngine()), count);

    // Drawing without colours is a way of showing, not a change.
    EXPECT_FALSE(p->IsEngineOption31());
    p->HandleCommand(cmdWithoutColours);
    EXPECT_TRUE(p->IsEngineOption31());
    EXPECT_EQ(SteGetModCount(p->GetEngine()), count);

    // A read-only pane beeps at cut and keeps its text.
    p->SetEditable(false, true, true);
    // The counter runs on from earlier beeps, so only the difference counts.
    const int beeps = Beeps();
    p->HandleCommand(cmdCut);
    EXPECT_EQ(Beeps(), beeps + 1);
    // The whole text is 10 + 1 + 11 + 1 + 10 characters, counting the two returns.
    EXPECT_EQ(p->GetTextLength(), 33);
}

TEST_F(TextCommandsTest, FontsFormatsAndSizeStepsReachTheSelection)
{
    BuildFontMenu();
    ASSERT_NE(gFontMenu, nullptr);
    CSteText* p = Pane();
    // Menu in the upper half and item 1 in the lower. The family and face expected are then worked
    // out from this choice, so the test does not depend on which fonts are installed.
    long choice = (long(kFontMenuID) << 16) | 1;
    FontFromMenuSelection(choice);
    FMFontFamily family = 0;
    FMFontStyle face = 0;
    ASSERT_EQ(GetFontFamilyFromMenuSelection(
                  GetMenuHandle(short(choice >> 16)), MenuItemIndex(choice & 0xFFFF), &family, &face),
        noErr);
    p->SetFace(bold);
    p->HandleCommand(-((long(kFontMenuID) << 16) | 1));
    SInt16 font = -1;
    SteGetAttribute(0, FourCC("font"), &font, 2, p->GetEngine());
    EXPECT_EQ(font, family);
    EXPECT_EQ(FaceAt(p, 0), face ? Style(face) : Style(bold)); // a plain family keeps the face

    // A format's style: the face given replaces the face and strike-through.
    p->SetStrikeThrough(true);
    TextStyleRecord format;
    format.tsFace = italic;
    format.tsSize = 20;
    // The second argument changes meaning with the first: here it carries the address of a style
    // record, while in the size step below it is the signed number of points. The mask limits what
    // is taken from the record to face and size, so its other fields need not be filled in.
    p->SetTextAttributes(4, reinterpret_cast<intptr_t>(&format), kStyleFace | kStyleSize);
    EXPECT_EQ(FaceAt(p, 0), italic);
    EXPECT_FALSE(Struck(p, 0));
    EXPECT_EQ(FixedAttr(p, FourCC("ptsz"), 0), 20 << 16);
    EXPECT_EQ(font, family); // not in the mask
    ASSERT_EQ(SteUndo(p->GetEngine()), noErr);
    // The format cleared strike-through along with the face, so one undo must bring it back too.
    EXPECT_TRUE(Struck(p, 0));

    // Size steps keep each run's size of its own: 12 and 18 one point larger.
    p->SetSelection(0, 5, false);
    // The undo left everything at 12 points, so this makes two runs within the first ten
    // characters: 18 up to offset 5 and 12 after it.
    p->SetFontSize(18);
    p->SetSelection(0, 10, false);
    p->SetTextAttributes(5, +1, 0);
    EXPECT_EQ(FixedAttr(p, FourCC("ptsz"), 0), 19 << 16);
    EXPECT_EQ(FixedAttr(p, FourCC("ptsz"), 6), 13 << 16);
    EXPECT_TRUE(Struck(p, 0)); // what the step does not touch stays
}

// The same copy command that serves styled panes must leave a plain pane's text on the clipboard
// without any style data beside it.
TEST_F(TextCommandsTest, AMonostyledPaneCopiesPlainTextForTheStyledCommands)
{
    CSteText* p = Pane(false);
    p->SetSelection(0, 5, false);
    p->HandleCommand(cmdCopy);
    Bytes text;
    ASSERT_TRUE(ScrapHas(FourCC("TEXT"), &text));
    EXPECT_EQ(std::string(text.begin(), text.end()), "first");
    EXPECT_FALSE(ScrapHas(FourCC("styl")));
}

// The clock is read before the command, which reads it again for itself. The text may therefore
// match either the time taken here or one minute later, and a minute or a day that turns in
// between does not fail the test.
TEST_F(TextCommandsTest, TheDateAndTimeReplaceTheSelectionAsTheirOwnUndoKinds)
{
    for (long command : { long(cmdInsertDate), long(cmdInsertTime) }) {
        CSteText* p = Pane();
        p->SetSelection(0, 5, false); // "first"
        UInt32 now = 0;
        GetDateTime(&now);
        p->HandleCommand(command);
        Str255 expected[2];
        for (int i = 0; i < 2; ++i) {
            if (command == cmdInsertDate)
                DateString(long(now + UInt32(i) * 60), abbrevDate, expected[i], nullptr);
            else
                TimeString(long(now + UInt32(i) * 60), false, expected[i], nullptr);
        }
        std::string text = AllTextOf(p);
        const std::string rest = " line\rsecond line\rthird line";
        // Guards the subtraction below: the sizes are unsigned, and a text shorter than the rest
        // would wrap round to a huge length.
        ASSERT_GT(text.size(), rest.size());
        const std::string inserted = text.substr(0, text.size() - rest.size());
        // These are Pascal strings: byte 0 holds the length and the characters start at byte 1.
        EXPECT_TRUE(inserted == std::string(expected[0] + 1, expected[0] + 1 + expected[0][0])
            || inserted == std::string(expected[1] + 1, expected[1] + 1 + expected[1][0]))
            << inserted;
        EXPECT_EQ(text.substr(inserted.size()), rest);
        // The date and the time are recorded as separate kinds of action, so the engine can tell
        // which of them an undo would take back.
        EXPECT_EQ(SteGetUndoInfo(nullptr, p->GetEngine()),
            command == cmdInsertDate ? kSteActionInsertDate : kSteActionInsertTime);
        ASSERT_EQ(SteUndo(p->GetEngine()), noErr);
        EXPECT_EQ(AllTextOf(p), "first line\rsecond line\rthird line");
    }
}

// The leading is the factor less one after limiting: "20" becomes 10 and gives 9, while "0.1"
// becomes 0.5 and gives -0.5, or -0x8000.
TEST_F(TextCommandsTest, TheSpacingDialogKeepsTheFactorWithinHalfToTen)
{
    CSteText* p = Pane();
    struct Case {
        const char* typed;
        Fixed leading; // extra points
    };
    const Case cases[] = {
        { "1.5", 0x8000 },
        { "20", 9 << 16 }, // at most ten times
        { "0.1", -0x8000 }, // at least one half
        { "0", -0x8000 },
    };
    for (const Case& c : cases) {
        // The keys are queued before the command because HandleCommand does not return until the
        // dialog is closed; keys sent afterwards would come too late.
        Type(c.typed);
        PressKey(kVK_Return, 13);
        p->HandleCommand(cmdOtherSpacing);
        EXPECT_EQ(FixedAttr(p, FourCC("ledg")), c.leading) << c.typed;
    }
    // Cancelled, nothing changes.
    const SInt32 count = SteGetModCount(p->GetEngine());
    Type("3");
    PressKey(kVK_Escape, 27);
    p->HandleCommand(cmdOtherSpacing);
    // Still the value left by the last row of the table, since all rows run on this one pane.
    EXPECT_EQ(FixedAttr(p, FourCC("ledg")), -0x8000);
    EXPECT_EQ(SteGetModCount(p->GetEngine()), count);
    // Spacing asked for directly is kept within the same limits.
    p->SetLeading(1000.0);
    // 1000 is cut to ten times, which is 9 extra.
    EXPECT_EQ(FixedAttr(p, FourCC("ledg")), 9 << 16);
}

TEST_F(TextCommandsTest, TheColourPickerKeepsItsColourInTheLastItemAndOptionReusesIt)
{
    CSteText* p = Pane();
    const short last = MenuItemCount(kParagraphColourMenuID);
    ASSERT_GT(last, 3);
    // The hook stands in for painting the icon and checks that each call made here asks for the
    // alternate form.
    gPatchColourIcon = [](const RGBColor&, bool alternate) { EXPECT_TRUE(alternate); };
    int pickers = 0;
    // Answers the picker in place of a user: counts it, puts a colour in its field and presses
    // item 1. The count is how the test later knows whether a picker opened at all.
    qb::dialogs::SetResponder([&](DialogRef dialog, qb::dialogs::ModalKind) {
        ++pickers;
        DialogItemType type;
        Handle h;
        Rect r;
        GetDialogItem(dialog, qb::dialogs::kColorPickerField, &type, &h, &r);
        SetDialogItemText(h, qb::text::PStr("#336699").s);
        return DialogItemIndex(1);
    });
    // The three parts of the test each select within a different paragraph, starting at 0, 11 and
    // 23, so a colour from one part cannot be taken for the result of the next.
    p->SetSelection(0, 5, false);
    p->HandleCommand(cmdOtherParagraphColour);
    EXPECT_EQ(pickers, 1);
    // Each byte of the typed colour is doubled into 16 bits, so 66 becomes 0x6666.
    EXPECT_EQ(Background(p, 0).green, 0x6666);
    RGBColor kept {};
    ASSERT_TRUE(MenuItemColour(kParagraphColourMenuID, last, kept));
    EXPECT_EQ(kept.blue, 0x9999);

    // With Option held the kept colour goes on without the picker.
    p->SetSelection(11, 17, false);
    qb::headless::KeyDown(kVK_Option, optionKey);
    // The key press has to be delivered before the command looks for Option, and the release
    // delivered after it, or the last part would still run with Option held.
    qb::headless::DeliverAll();
    p->HandleCommand(cmdOtherParagraphColour);
    qb::headless::KeyUp(kVK_Option, 0);
    qb::headless::DeliverAll();
    EXPECT_EQ(pickers, 1);
    EXPECT_EQ(Background(p, 12).red, 0x3333);

    // Cancelled: nothing changes and nothing is recorded.
    qb::dialogs::QueueAnswers({ 2 });
    p->SetSelection(23, 28, false);
    const SInt32 count = SteGetModCount(p->GetEngine());
    p->HandleCommand(cmdOtherParagraphColour);
    EXPECT_EQ(SteGetModCount(p->GetEngine()), count);
    EXPECT_EQ(Background(p, 24).red, 0xFFFF);
}

TEST_F(TextCommandsTest, EnablingFollowsTheKindOfPaneAndMarksFollowTheSelection)
{
    // Only a picture on the clipboard: paste is for the styled editable pane alone.
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    // The four bytes are no real picture; the menu only has to see that the flavour is there.
    PutScrapFlavor(scrap, FourCC("PICT"), 0, 4, "pict");
    CSteText* p = Pane();
    UpdateMenus(p);
    for (long c : { long(cmdInsertDate), long(cmdInsertTime), long(cmdStrikeThrough), long(cmdPaste),
             long(cmdWithoutColours) })
        EXPECT_TRUE(Enabled(c)) << c;

    // Read-only: nothing that edits.
    p->SetEditable(false, true, true);
    UpdateMenus(p);
    for (long c :
        { long(cmdInsertDate), long(cmdInsertTime), long(cmdStrikeThrough), long(cmdPaste), long(cmdCut) })
        EXPECT_FALSE(Enabled(c)) << c;
    EXPECT_TRUE(Enabled(cmdWithoutColours));
    // Editing is allowed again, since the commands that follow must change the text.
    p->SetEditable(true, true, true);

    // Marks of one style over the selection: checks.
    p->HandleCommand(cmdBorderSolid);
    p->HandleCommand(cmdStrikeThrough);
    p->HandleCommand(MenuItem(kParagraphColourMenuID, 4));
    p->HandleCommand(cmdWithoutColours);
    UpdateMenus(p);
    EXPECT_EQ(CommandMark(cmdBorderSolid), checkMark);
    EXPECT_EQ(CommandMark(cmdStrikeThrough), checkMark);
    // Strike-through counts as a style here: text with no face but struck out is not plain.
    EXPECT_EQ(CommandMark(cmdPlain), 0);
    EXPECT_EQ(CommandMark(cmdWithoutColours), checkMark);
    EXPECT_EQ(Mark(kParagraphColourMenuID, 4), checkMark);
    EXPECT_EQ(Mark(kParagraphColourMenuID, 1), 0);

    // Mixed styles: dashes, no border mark, and the plain item unchecked.
    p->SetSelection(0, 11, false);
    // Offsets 0 to 11 are the first paragraph with its return. The text is struck throughout, so
    // the toggle turns it off here, leaving the second paragraph struck, bordered and coloured for
    // the mixed selection below.
    p->HandleCommand(cmdStrikeThrough);
    p->HandleCommand(MenuItem(kParagraphColourMenuID, 1));
    p->HandleCommand(cmdBorderNone);
    p->SetFace(0);
    p->SetSelection(0, 20, false);
    UpdateMenus(p);
    EXPECT_EQ(CommandMark(cmdStrikeThrough), '-');
    EXPECT_EQ(CommandMark(cmdPlain), 0);
    // Borders differ from the character styles: a mixed selection gets no mark on either item, not
    // a dash.
    EXPECT_EQ(CommandMark(cmdBorderSolid), 0);
    EXPECT_EQ(CommandMark(cmdBorderNone), 0);
    EXPECT_EQ(Mark(kParagraphColourMenuID, 1), '-');
    EXPECT_EQ(Mark(kParagraphColourMenuID, 4), '-');

    // An empty selection marks what it would type with.
    p->SetSelection(2, 2, false);
    // The insertion point is inside the first paragraph, which has just lost its strike-through,
    // border and colour, so the marks are definite again.
    UpdateMenus(p);
    EXPECT_EQ(CommandMark(cmdStrikeThrough), 0);
    EXPECT_EQ(CommandMark(cmdBorderNone), checkMark);
    EXPECT_EQ(Mark(kParagraphColourMenuID, 1), checkMark);

    // A background of no item: the last item takes it and is checked.
    const short last = MenuItemCount(kParagraphColourMenuID);
    RGBColor painted {};
    // The hook's lambda captures nothing, so it reaches the local colour through this static
    // pointer.
    static RGBColor* paintedAt = &painted;
    gPatchColourIcon = [](const RGBColor& c, bool) { *paintedAt = c; };
    p->SetSelection(11, 20, false);
    p->SetParagraphBackground(RGBColor { 0x1234, 0x5678, 0x9ABC });
    UpdateMenus(p);
    EXPECT_EQ(Mark(kParagraphColourMenuID, last), checkMark);
    RGBColor kept {};
    ASSERT_TRUE(MenuItemColour(kParagraphColourMenuID, last, kept));
    EXPECT_EQ(kept.green, 0x5678);
    // The icon was painted with the same colour that the item now keeps.
    EXPECT_EQ(painted.blue, 0x9ABC);
}

TEST_F(TextCommandsTest, ParagraphBackgroundsAndBordersAreDrawn)
{
    CSteText* p = MakePane();
    ShowParagraphCommands(p);
    RunSteps(2);
    window->SetPreparedView();
    qb::qd::PixelBuffer buf;
    ASSERT_TRUE(qb::qd::GetPortPixels(window->GetMacPort(), &buf));
    // Drops the alpha byte so that plain RGB values can be compared. It holds the buffer by
    // reference, so after the second GetPortPixels it reads the new picture without being made
    // again.
    auto pixel = [&](int x, int y) { return qb::qd::ReadPixelARGB(buf, x, y) & 0xFFFFFF; };
    const int width = buf.bounds.right - buf.bounds.left, height = buf.bounds.bottom - buf.bounds.top;
    for (uint32_t colour : kShownBackgrounds)
        EXPECT_GT(CountColour(pixel, width, height, colour), 300) << std::hex << colour;
    // The solid line and the thick one run across the pane; the dotted one is broken.
    const int rows = RowsWithDarkRun(pixel, width, height, 250);
    EXPECT_GE(rows, 3);
    EXPECT_LE(rows, 6);
    // Without colours the backgrounds go, the borders stay.
    p->HandleCommand(cmdWithoutColours);
    RunSteps(2);
    ASSERT_TRUE(qb::qd::GetPortPixels(window->GetMacPort(), &buf));
    EXPECT_EQ(CountColour(pixel, width, height, kShownBackgrounds[0]), 0);
    // The same number of rows as before shows that the borders were neither lost nor redrawn
    // differently.
    EXPECT_EQ(RowsWithDarkRun(pixel, width, height, 250), rows);
}

} // namespace
} // namespace tptest
