// The document window's title and search fields with real key events: the title renaming the
// page at every key, held to 200 characters, pasted returns and tabs made spaces; a search run
// through the body (a beep per run of misses, Tab and Shift-Tab, Escape restoring the caret,
// Return and the arrows ending it in the body).
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocWindow.h"
#include "app/HeadText.h"
#include "app/SearchText.h"
#include "database/FlavoredData.h"
#include "database/Page.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/dialogs/dialogs.h"
#include "platform/events/events.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/pstring.h"
#include "textengine/textengine.h"
#include "textpanes/SteText.h"
#include "views/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace apptest {
namespace {

std::string TextOf(CGeneralText* pane) { return AllTextOf(pane); }

std::string NameOf(CDBEntry* entry)
{
    Str255 name;
    entry->GetName(name);
    return qb::text::PStrToString(name);
}

std::string SelectionOf(CGeneralText* pane)
{
    long s = 0, e = 0;
    pane->GetSelectionRange(s, e);
    return std::to_string(s) + "-" + std::to_string(e);
}

// While the window shows an alert sheet: its text is recorded and Return answers it.
class SheetAnswerer : public CChore {
public:
    explicit SheetAnswerer(CWindow* w)
        : window(w)
    {
    }
    void Perform(int32_t*) override
    {
        WindowRef sheet = window->GetShownSheet();
        if (!sheet || sheet == answered || !qb::dialogs::IsDialog(sheet))
            return;
        answered = sheet;
        texts.push_back(qb::dialogs::DialogText(static_cast<DialogRef>(sheet)));
        qb::headless::KeyDownChar(kVK_Return, 13);
    }
    CWindow* window;
    WindowRef answered = nullptr;
    std::vector<std::string> texts;
};

// A title field of its own beside the window's title, whose drop a test fills by hand.
class DropTitle : public CHeadText {
public:
    using CHeadText::CHeadText;
    void Drop(const std::string& text, long offset)
    {
        CreateDropScratch();
        CFlavoredMemoryText dropped(text);
        AddToDropScratch(&dropped);
        itsDropOffset = offset;
        DropDone(nullptr);
    }
};

class FieldsTest : public AppTest {
protected:
    void TearDown() override
    {
        if (answerer && app)
            app->RemoveIdleChore(answerer.get());
        AppTest::TearDown();
    }
    void Open()
    {
        StartApp();
        doc = NewNoteFile(Path("fields.quillbox"));
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->GetCurrentPage(), nullptr);
        title = dynamic_cast<CHeadText*>(doc->GetPanes().title);
        search = dynamic_cast<CSearchText*>(doc->GetPanes().search);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(search, nullptr);
        doc->GetPanes().window->Select();
        answerer = std::make_unique<SheetAnswerer>(doc->GetPanes().window);
        app->AddIdleChore(answerer.get());
        RunSteps(3);
    }
    const std::vector<std::string>& Sheets() const { return answerer->texts; }
    // One key event through the application's event loop, as the user presses it; what the
    // key raised goes where the run loop takes it (the error is answered).
    OSErr Key(uint16_t keyCode, char character, uint16_t modifiers = 0)
    {
        qb::headless::KeyDownChar(keyCode, uint8_t(character), modifiers);
        try {
            RunSteps(2);
        } catch (const CException& e) {
            return e.error;
        }
        return noErr;
    }
    void Keys(const std::string& text)
    {
        for (char c : text)
            Key(kVK_ANSI_A, c);
    }
    int Beeps() { return qb::headless::BeepCount() - beepsAtStart; }
    // A click at the end of the pane's text, through the event loop.
    void ClickAtEnd(CSteText* pane)
    {
        Point32 frame;
        pane->PointAtOffset(pane->GetTextLength(), frame);
        frame.v -= 3;
        frame.h += 2;
        Point w;
        pane->FrameToWindowPoint16(frame, w);
        Rect content;
        doc->GetPanes().window->GetContentRectGlobal(content);
        qb::headless::Click(Point { short(content.top + w.v), short(content.left + w.h) });
        RunSteps(3);
    }
    // Puts the text on the clipboard by copying it out of the body.
    void CopyToClipboard(const std::string& text)
    {
        CSteText* body = doc->GetBody();
        body->SetTextBytes(text.data(), long(text.size()), false);
        body->SetSelection(0, long(text.size()), false);
        body->DoClipboardCommand(cmdCopy);
    }

    TestDoc* doc = nullptr;
    CHeadText* title = nullptr;
    CSearchText* search = nullptr;
    std::unique_ptr<SheetAnswerer> answerer;
};

TEST_F(FieldsTest, TheTitleRenamesThePageAtEveryKeyAndRefusesTheTwoHundredAndFirstCharacter)
{
    Open();
    CDBPage* page = doc->GetCurrentPage();
    ASSERT_TRUE(title->BecomeTarget(true));
    title->SetSelection(0, title->GetTextLength(), false);
    std::string typed;
    for (char c : std::string("Plan")) {
        Key(kVK_ANSI_A, c);
        typed += c;
        EXPECT_EQ(TextOf(title), typed);
        EXPECT_EQ(NameOf(page), typed); // at once, not when the page is left
    }
    Keys(std::string(196, 'x'));
    ASSERT_EQ(title->GetTextLength(), 200);
    EXPECT_TRUE(Sheets().empty());

    // The 201st character: the alert on the window, and neither the title nor the name changes.
    EXPECT_EQ(Key(kVK_ANSI_A, 'y'), kSilentErr);
    ASSERT_EQ(Sheets().size(), 1u);
    EXPECT_NE(Sheets()[0].find("200 characters"), std::string::npos);
    EXPECT_EQ(title->GetTextLength(), 200);
    EXPECT_EQ(NameOf(page), "Plan" + std::string(196, 'x'));

    // Replacing a selected character, and deleting, are allowed at 200.
    title->SetSelection(1, 2, false);
    Key(kVK_ANSI_A, 'L');
    EXPECT_EQ(NameOf(page), "PLan" + std::string(196, 'x'));
    title->SetSelection(200, 200, false);
    Key(kVK_Delete, 8);
    EXPECT_EQ(NameOf(page), "PLan" + std::string(195, 'x'));
    EXPECT_EQ(Sheets().size(), 1u);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(failedChecks.empty());
}

TEST_F(FieldsTest, ATitleLongerThanItsFieldStaysOnOneLineAndScrollsToKeepTheCaretVisible)
{
    Open();
    ASSERT_TRUE(title->BecomeTarget(true));
    title->SetSelection(0, title->GetTextLength(), false);
    Keys("A title of many words, much longer than the field in the header is wide");
    SteInstance* inst = title->GetEngine();
    EXPECT_EQ(SteCountLines(inst), 1);
    Point32 at;
    title->GetPosition(at);
    EXPECT_GT(at.h, 0);
    Point32 caret;
    SInt16 height = 0;
    SteOffsetToPoint(inst->selEnd, 0, &caret, &height, inst);
    const Rect32& view = inst->currentView->viewRect;
    EXPECT_GE(caret.h, view.left);
    EXPECT_LE(caret.h, view.right);
    // The caret at the start: the field scrolls back.
    title->SetSelection(0, 0, false);
    title->ScrollToSelection();
    title->GetPosition(at);
    EXPECT_EQ(at.h, 0);
}

TEST_F(FieldsTest, PastedReturnsAndTabsBecomeSpacesAndALongPasteIsRefused)
{
    Open();
    CDBPage* page = doc->GetCurrentPage();
    struct Row {
        std::string pasted;
        std::string title; // what the title and the page's name then hold
        size_t alerts;
    };
    const Row rows[] = {
        { "one\rtwo\tthree", "one two three", 0 }, { "\t\r", "  ", 0 }, { "plain words", "plain words", 0 },
        { std::string(201, 'z'), "plain words", 1 }, // refused: the title stays as it was
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        CopyToClipboard(row.pasted);
        ASSERT_TRUE(title->BecomeTarget(true));
        title->SetSelection(0, title->GetTextLength(), false);
        OSErr raised = noErr;
        try {
            title->DoClipboardCommand(cmdPaste);
        } catch (const CException& e) {
            raised = e.error;
        }
        EXPECT_EQ(raised, row.alerts ? OSErr(kSilentErr) : OSErr(noErr));
        EXPECT_EQ(TextOf(title), row.title);
        EXPECT_EQ(NameOf(page), row.title);
        EXPECT_EQ(Sheets().size(), row.alerts);
        if (!row.alerts) { // the caret after the pasted text
            const std::string end = std::to_string(row.title.size());
            EXPECT_EQ(SelectionOf(title), end + "-" + end);
        }
    }
}

TEST_F(FieldsTest, DroppedLinesAreJoinedWithSpacesAndADropIsHeldToTheTitlesLength)
{
    Open();
    auto* field = new DropTitle(
        doc->GetPanes().headerStrip, doc, 120, 16, 0, 0, sizFIXEDLEFT, sizFIXEDTOP, 0, true, true, false);
    field->Init(doc);
    field->SetTextBytes("", 0, false);
    EXPECT_TRUE(field->HasEmptyHighlight());
    field->Drop("one\rtwo\tthree", 0);
    EXPECT_EQ(TextOf(field), "one two three");
    EXPECT_FALSE(field->HasEmptyHighlight());

    // A drop that would pass 200 characters is refused with the alert.
    field->SetTextBytes(std::string(190, 'a').data(), 190, false);
    OSErr raised = noErr;
    try {
        field->Drop("eleven more", 5);
    } catch (const CException& e) {
        raised = e.error;
    }
    EXPECT_EQ(raised, kSilentErr);
    EXPECT_EQ(TextOf(field), std::string(190, 'a'));
    EXPECT_EQ(Sheets().size(), 1u);
}

TEST_F(FieldsTest, TheTitleIsWhiteWhenEditableGreyInABevelWhenNotAndAnEmptyFocusedTitleIsABar)
{
    Open();
    CWindow* window = doc->GetPanes().window;
    Rect32 frame;
    title->GetFrameRect(frame);
    Rect r; // the field's frame in the window
    title->FrameToWindowRect(frame, r);
    auto at = [&](int h, int v) {
        window->ProcessUpdate();
        window->SetPreparedView();
        qb::qd::PixelBuffer buf;
        EXPECT_TRUE(qb::qd::GetPortPixels(window->GetMacPort(), &buf));
        return qb::qd::ReadPixelARGB(buf, h, v) & 0xFFFFFF;
    };
    const int inside = r.right - 4, middle = r.top + 4;
    ASSERT_TRUE(doc->GetBody()->BecomeTarget(true));
    title->SetTextBytes("Soup", 4, true);
    // The box: its frame 3 pixels right of and 2 below the field's, white within.
    EXPECT_EQ(at(inside, middle), 0xFFFFFFu);
    EXPECT_EQ(at(r.right + 1, middle), 0xFFFFFFu);
    EXPECT_EQ(at(r.right + 2, middle), 0x000000u);
    EXPECT_EQ(at(r.left + 4, r.bottom + 1), 0x000000u);

    // Not editable: grey in a bevel, white at its top and left, darker at its right and bottom.
    title->SetEditable(false, false, false);
    EXPECT_EQ(at(inside, middle), 0xDDDDDDu);
    EXPECT_EQ(at(r.right, middle), 0xDDDDDDu);
    EXPECT_EQ(at(r.right + 1, middle), 0xBBBBBBu);
    EXPECT_EQ(at(r.left + 4, r.bottom), 0xBBBBBBu);
    EXPECT_EQ(at(r.left + 4, r.top - 1), 0xFFFFFFu);
    EXPECT_EQ(at(r.left - 2, middle), 0xFFFFFFu);

    // An empty title that takes the focus shows as a bar in the highlight colour; a key clears it.
    title->SetEditable(true, true, false);
    title->SetTextBytes("", 0, true);
    ASSERT_TRUE(title->BecomeTarget(true));
    EXPECT_TRUE(title->HasEmptyHighlight());
    RGBColor hilite;
    LMGetHiliteRGB(&hilite);
    const uint32_t bar
        = uint32_t(hilite.red >> 8) << 16 | uint32_t(hilite.green >> 8) << 8 | (hilite.blue >> 8);
    EXPECT_EQ(at(inside, middle), bar);
    Key(kVK_ANSI_A, 'N');
    EXPECT_FALSE(title->HasEmptyHighlight());
    EXPECT_EQ(at(inside, middle), 0xFFFFFFu);
    EXPECT_EQ(TextOf(title), "N");
}

TEST_F(FieldsTest, TheTitlesSelectionBecomesTheFindOrReplaceString)
{
    Open();
    title->SetTextBytes("Soup of leeks", 13, false);
    for (long command : { 1008L, 1062L }) {
        title->SetSelection(8, 13, false);
        title->HandleCommand(command);
        title->SetSelection(3, 3, false); // an empty selection changes nothing
        title->HandleCommand(command);
    }
    EXPECT_EQ(qb::text::PStrToString(gFindSettings.findString), "leeks");
    EXPECT_EQ(qb::text::PStrToString(gFindSettings.replaceString), "leeks");
}

TEST_F(FieldsTest, AClickIntoTheSearchFieldOnlyFocusesItAndTheNextOnePlacesTheCaret)
{
    Open();
    ASSERT_TRUE(doc->GetBody()->BecomeTarget(true));
    search->SetTextBytes("words", 5, false);
    search->SetSelection(0, 0, false);
    ClickAtEnd(search);
    EXPECT_EQ(gTarget, search);
    EXPECT_EQ(SelectionOf(search), "0-0");
    qb::headless::AdvanceTicks(60); // not a double click
    ClickAtEnd(search);
    EXPECT_EQ(SelectionOf(search), "5-5");
}

TEST_F(FieldsTest, ASearchRunShowsHitsBeepsOncePerMissStepsWithTabAndEscapeRestoresTheCaret)
{
    Open();
    CSteText* body = doc->GetBody();
    const std::string text = "apple banana Apple cherry apple";
    body->SetTextBytes(text.data(), long(text.size()), false);
    body->SetSelection(5, 5, false);
    gFindSettings.matchCase = 0;
    ASSERT_TRUE(search->BecomeTarget(true));
    EXPECT_EQ(search->GetSearchStart(), 5);

    struct Step {
        uint16_t keyCode;
        char character;
        uint16_t modifiers;
        const char* hit; // the body's selection after the key
        int beeps; // in all
    };
    const Step steps[] = {
        { kVK_ANSI_A, 'a', 0, "7-8", 0 }, // from the search start on: banana's first a
        { kVK_ANSI_A, 'p', 0, "13-15", 0 },
        { kVK_ANSI_A, 'p', 0, "13-16", 0 },
        { kVK_ANSI_A, 'x', 0, "13-16", 1 }, // a miss beeps and leaves the hit shown
        { kVK_ANSI_A, 'y', 0, "13-16", 1 }, // further misses are silent
        { kVK_Delete, 8, 0, "13-16", 1 },
        { kVK_Delete, 8, 0, "13-16", 1 }, // "app" again: the same hit, the beep re-armed
        { kVK_Tab, 9, 0, "26-29", 1 },
        { kVK_Tab, 9, 0, "26-29", 2 }, // no hit after the last: one beep
        { kVK_Tab, 9, 0, "26-29", 2 },
        { kVK_Tab, 9, shiftKey, "13-16", 2 },
        { kVK_Tab, 9, shiftKey, "0-3", 2 }, // backwards past the search start
        { kVK_Tab, 9, shiftKey, "0-3", 3 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string("after ") + TextOf(search) + " key " + std::to_string(int(step.character)));
        Key(step.keyCode, step.character, step.modifiers);
        EXPECT_EQ(SelectionOf(body), step.hit);
        EXPECT_EQ(Beeps(), step.beeps);
        EXPECT_EQ(gTarget, search);
    }
    EXPECT_EQ(TextOf(search), "app");
    ASSERT_TRUE(search->BecomeTarget(true)); // focused again: the search keeps its start
    EXPECT_EQ(search->GetSearchStart(), 5);

    // Escape: the caret goes back to where the search started, the body has the focus and the
    // field is empty.
    Key(kVK_Escape, 27);
    EXPECT_EQ(SelectionOf(body), "5-5");
    EXPECT_EQ(gTarget, body);
    EXPECT_EQ(TextOf(search), "");

    // With the case option a capital is needed; Return ends the search at the hit.
    gFindSettings.matchCase = 1;
    ASSERT_TRUE(search->BecomeTarget(true));
    Keys("Apple");
    EXPECT_EQ(SelectionOf(body), "13-18");
    Key(kVK_Return, 13);
    EXPECT_EQ(gTarget, body);
    EXPECT_EQ(SelectionOf(body), "13-18");
    EXPECT_EQ(TextOf(search), "");

    // An arrow ends the search and moves the body's selection from the hit.
    ASSERT_TRUE(search->BecomeTarget(true));
    Keys("cherry");
    EXPECT_EQ(SelectionOf(body), "19-25");
    Key(kVK_RightArrow, 29);
    EXPECT_EQ(gTarget, body);
    EXPECT_EQ(SelectionOf(body), "25-25");
    EXPECT_EQ(Beeps(), 3);
    EXPECT_TRUE(failedChecks.empty());
}

} // namespace
} // namespace apptest
