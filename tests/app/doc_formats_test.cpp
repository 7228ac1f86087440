// The document's formats and info dialogs: Format menu items apply their formats to the body's
// selection, the default head and body formats become the document's styles, the format editor
// opened from a document edits its list, info dialogs are staggered from the window's corner, a
// scripted print request prints, a window shown at the mouse goes at the mouse-up, and the Edit
// menu goes with the last document.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocSwitcher.h"
#include "database/DataBase.h"
#include "database/EntryPosition.h"
#include "database/FlavoredData.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "dialogs/EntryInfoDialog.h"
#include "framework/AppleEvent.h"
#include "framework/Bartender.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/drag/drag.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/printing/printing_headless.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/pstring.h"
#include "platform/windows/windows.h"
#include "support/script_events.h"
#include "textengine/flavors/scrap.h"
#include "textengine/instance/instance.h"
#include "textpanes/SteText.h"
#include "views/DragDropHandler.h"
#include "views/Window.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

namespace apptest {
namespace {

using qb::text::PStr;

struct FormatSpec {
    const char* name;
    int16_t font, size;
    uint8_t style;
    RGBColor colour;
    uint16_t applies;
};

FormatList MakeFormats(std::initializer_list<FormatSpec> specs)
{
    FormatList list = NewFormatList(int16_t(specs.size()));
    int16_t i = 0;
    for (const FormatSpec& s : specs) {
        Format* f = FormatAt(list, i++);
        f->font = s.font;
        f->size = s.size;
        f->style = s.style;
        f->colour = s.colour;
        f->applies = s.applies;
        const size_t n = std::strlen(s.name);
        f->name = reinterpret_cast<StringHandle>(NewHandle(Size(n + 1)));
        std::memcpy(*f->name, PStr(s.name).s, n + 1);
    }
    return list;
}

bool Enabled(long command)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
    return menu && item > 0 && IsMenuItemEnabled(menu, MenuItemIndex(item));
}

constexpr RGBColor kBlack { 0, 0, 0 }, kRed { 0xFFFF, 0, 0 };

struct StyleRun {
    int16_t font, size;
    uint8_t face;
    RGBColor colour;
};

// The style of the body at `offset` (the run holding the character there).
StyleRun StyleAt(CSteText* body, long offset)
{
    long start = 0, end = 0;
    body->GetSelectionRange(start, end);
    body->SetSelection(offset, offset + 1, false);
    TextStyleRecord style {};
    short mode = kStyleFont | kStyleFace | kStyleSize | kStyleColour;
    body->GetContinuousStyle(mode, style);
    body->SetSelection(start, end, false);
    return StyleRun { style.tsFont, style.tsSize, uint8_t(style.tsFace), style.tsColor };
}

// The first run of a style scrap.
StyleRun ScrapRun(Handle styl)
{
    if (!styl || GetHandleSize(styl) < 22)
        return StyleRun {};
    auto* b = reinterpret_cast<uint8_t*>(*styl) + 2;
    auto s16 = [b](int at) { return int16_t((b[at] << 8) | b[at + 1]); };
    auto u16 = [b](int at) { return uint16_t((b[at] << 8) | b[at + 1]); };
    return StyleRun { s16(8), s16(12), b[10], RGBColor { u16(14), u16(16), u16(18) } };
}

class DocFormatsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        StartApp();
        savedGlobal = gPrefFile->formats;
        // Global: 0 "Title" Times 18 bold (font, style and size), 1 "Red" colour only.
        gPrefFile->formats
            = MakeFormats({ { "Title", 20, 18, bold, kBlack, kFormatFont | kFormatStyle | kFormatSize },
                { "Red", 3, 30, italic, kRed, kFormatColour } });
        doc = NewNoteFile(Path("formats.quillbox"));
        doc->GetWindow()->Select();
        RunSteps(1);
        topic = static_cast<CDBTopic*>(doc->GetShownDataBase());
    }
    void TearDown() override
    {
        if (gPrefFile) {
            DisposeFormatList(gPrefFile->formats);
            gPrefFile->formats = savedGlobal;
        }
        AppTest::TearDown();
    }
    CDBPage* NewPage(const std::string& name)
    {
        return topic->NewPage(topic->GetNumEntries(), nullptr, nullptr, PStr(name).s, kMakeCurrent);
    }
    FormatList savedGlobal = nullptr;
    TestDoc* doc = nullptr;
    CDBTopic* topic = nullptr;
};

// GetFormat: the document's formats follow the global ones, without their names; any other index
// is the application's, the default format when past both lists.
TEST_F(DocFormatsTest, FormatsAreFoundByTheirCombinedIndex)
{
    doc->SetCustomFormats(MakeFormats({ { "Code", 4, 10, 0, kBlack, kFormatFont | kFormatSize } }));
    const struct {
        short index;
        int16_t font, size;
        uint16_t applies;
    } cases[] = {
        { 0, 20, 18, kFormatFont | kFormatStyle | kFormatSize },
        { 1, 3, 30, kFormatColour },
        { 2, 4, 10, kFormatFont | kFormatSize },
        { 3, 1, 12, 15 },
        { -1, 1, 12, 15 },
    };
    for (const auto& c : cases) {
        Format f;
        doc->GetFormat(c.index, f);
        EXPECT_EQ(f.font, c.font) << c.index;
        EXPECT_EQ(f.size, c.size) << c.index;
        EXPECT_EQ(f.applies, c.applies) << c.index;
        if (c.index == 2) {
            EXPECT_EQ(f.name, nullptr);
        }
    }
}

// Choosing a format of the Format menu applies what the format's mask selects to the selection
// and nothing else; the items are enabled in an editable body.
TEST_F(DocFormatsTest, FormatMenuItemsApplyTheirFormatsWithTheirMasks)
{
    doc->SetCustomFormats(MakeFormats({ { "Code", 4, 10, 0, kBlack, kFormatFont | kFormatSize } }));
    NewPage("Styled");
    Type(doc, "one two three");
    CSteText* body = doc->GetBody();
    body->BecomeTarget(true);
    const StyleRun plain = StyleAt(body, 0);

    body->SetSelection(0, 3, false);
    gMenuBar->UpdateAllMenus();
    for (long command : { 12000L, 12001L, 12002L })
        EXPECT_TRUE(Enabled(command)) << command;

    gTarget->HandleCommand(12000); // Title: font, bold, size
    StyleRun title = StyleAt(body, 0);
    EXPECT_EQ(title.font, 20);
    EXPECT_EQ(title.size, 18);
    EXPECT_EQ(title.face, bold);
    EXPECT_EQ(title.colour.red, plain.colour.red);

    body->SetSelection(4, 7, false);
    gTarget->HandleCommand(12001); // Red: the colour alone
    StyleRun red = StyleAt(body, 4);
    EXPECT_EQ(red.colour.red, 0xFFFF);
    EXPECT_EQ(red.font, plain.font);
    EXPECT_EQ(red.size, plain.size);
    EXPECT_EQ(red.face, plain.face);

    body->SetSelection(8, 13, false);
    gTarget->HandleCommand(12002); // the document's Code
    StyleRun code = StyleAt(body, 8);
    EXPECT_EQ(code.font, 4);
    EXPECT_EQ(code.size, 10);
    gTarget->HandleCommand(12003); // the separator's command changes nothing
    EXPECT_EQ(StyleAt(body, 8).size, 10);
    EXPECT_EQ(StyleAt(body, 0).size, 18); // the first word kept its format
}

// The page layout's default formats: the head style is the head format over the base style
// (font 1, size 9, plain, black), the body style the body format over that, and typing takes the
// body format; with no body format (-2) there is no body style.
TEST_F(DocFormatsTest, DefaultFormatsBecomeTheDocumentsStyles)
{
    PageLayout& layout = doc->GetNoteFile()->GetPageLayout();
    layout.headFormat = 0; // Title
    layout.bodyFormat = 1; // Red
    NewPage("Default");
    doc->ResetFonts();
    const StyleRun head = ScrapRun(doc->GetHeadStyle());
    EXPECT_EQ(head.font, 20);
    EXPECT_EQ(head.size, 18);
    EXPECT_EQ(head.face, bold);
    EXPECT_EQ(head.colour.red, 0);
    const StyleRun body = ScrapRun(doc->GetBodyStyle());
    EXPECT_EQ(body.colour.red, 0xFFFF);
    EXPECT_EQ(body.size, 18); // the rest from the head format beneath
    EXPECT_EQ(doc->GetBody()->GetEngine()->typingStyle.style.color.red, 0xFFFF);

    layout.headFormat = kNoHeadFormat; // the default format: font 1, size 12
    layout.bodyFormat = kNoBodyFormat;
    doc->ResetFonts();
    EXPECT_EQ(ScrapRun(doc->GetHeadStyle()).size, 12);
    EXPECT_EQ(doc->GetBodyStyle(), nullptr);
}

// A page shown starts from the default head format: an empty page types in it and text
// without styles shows in it; text with its own styles keeps them, with nothing added.
TEST_F(DocFormatsTest, APageShownStartsFromTheHeadFormat)
{
    PageLayout& layout = doc->GetNoteFile()->GetPageLayout();
    layout.headFormat = 0; // Title: font 20, size 18, bold
    layout.bodyFormat = kNoBodyFormat;
    doc->ResetFonts();
    // Font 3, size 10, italic, from the start.
    std::vector<uint8_t> own { 0, 1, 0, 0, 0, 0, 0, 13, 0, 10, 0, 3, italic, 0, 0, 10, 0, 0, 0, 0, 0, 0 };
    CFlavoredMemoryText plain("plain"), styled("styled");
    styled.AddFlavor(FourCC("styl"), own.data(), own.size());
    CDBPage* plainPage = topic->NewPage(topic->GetNumEntries(), nullptr, &plain, PStr("Plain").s, 0);
    CDBPage* styledPage = topic->NewPage(topic->GetNumEntries(), nullptr, &styled, PStr("Styled").s, 0);
    CDBPage* empty = NewPage("Empty");
    struct Case {
        CDBPage* page;
        const char* typed;
        std::string text;
        int16_t font, size;
        uint8_t face;
    };
    for (const Case& c :
        { Case { empty, "x", "x", 20, 18, bold }, Case { plainPage, "", "plain", 20, 18, bold },
            Case { styledPage, "", "styled", 3, 10, italic } }) {
        SCOPED_TRACE(c.text);
        doc->GoToEntry(c.page, true, false, false);
        ASSERT_EQ(doc->GetCurrentPage(), c.page);
        doc->GetBody()->SetSelection(0, 0, false);
        Type(doc, c.typed);
        EXPECT_EQ(BodyText(doc), c.text);
        const StyleRun run = StyleAt(doc->GetBody(), 0);
        EXPECT_EQ(run.font, c.font);
        EXPECT_EQ(run.size, c.size);
        EXPECT_EQ(run.face, c.face);
    }
}

// Text taken in from outside (an imported plain text file, a dropped text, text dropped as a
// page beside the current one) takes the default body format's style; text that brings its own
// styles keeps them.
TEST_F(DocFormatsTest, TextTakenInTakesTheBodyFormatUnlessItBringsItsOwnStyles)
{
    PageLayout& layout = doc->GetNoteFile()->GetPageLayout();
    layout.headFormat = kNoHeadFormat;
    layout.bodyFormat = 0; // Title: font 20, size 18, bold
    doc->ResetFonts();
    NewPage("Current");
    // Font 3, size 10, italic, from the start.
    std::vector<uint8_t> own { 0, 1, 0, 0, 0, 0, 0, 13, 0, 10, 0, 3, italic, 0, 0, 10, 0, 0, 0, 0, 0, 0 };
    std::ofstream(Path("plain.txt")) << "plain words";
    DragRef drag = nullptr;
    ASSERT_EQ(NewDrag(&drag), noErr);
    CDragDropHandler handler;
    handler.theDrag = drag;
    AddDragItemFlavor(drag, 1, FourCC("TEXT"), "dropped", 7, 0);
    AddDragItemFlavor(drag, 2, FourCC("TEXT"), "styled", 6, 0);
    AddDragItemFlavor(drag, 2, FourCC("styl"), own.data(), Size(own.size()), 0);
    CFlavoredMemoryText plain("beside"), styled("beside, styled");
    styled.AddFlavor(FourCC("styl"), own.data(), own.size());

    struct Case {
        const char* road;
        std::function<void(DBEntryPosition&)> take;
        int16_t font, size;
        uint8_t face;
    };
    const Case cases[] = {
        { "imported file", [&](DBEntryPosition& p) { doc->ImportFile(RefOf(Path("plain.txt")), false, p); },
            20, 18, bold },
        { "dropped text", [&](DBEntryPosition& p) { doc->ReceiveDrop(&handler, 1, false, false, p); }, 20, 18,
            bold },
        { "dropped styled text", [&](DBEntryPosition& p) { doc->ReceiveDrop(&handler, 2, false, false, p); },
            3, 10, italic },
        { "text as page", [&](DBEntryPosition&) { doc->InsertTextAsPage(&plain, PStr("Plain").s, false); },
            20, 18, bold },
        { "styled text as page",
            [&](DBEntryPosition&) { doc->InsertTextAsPage(&styled, PStr("Styled").s, false); }, 3, 10,
            italic },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        const int16_t before = topic->GetNumEntries();
        DBEntryPosition pos;
        pos.pTopic = topic;
        pos.mode = kPositionAfterLast;
        c.take(pos);
        ASSERT_EQ(topic->GetNumEntries(), before + 1);
        // The new page: the last one, or, beside the current page, the new current one.
        CDBEntry* made = topic->GetEntry(topic->GetNumEntries());
        if (std::string(c.road).find("as page") != std::string::npos)
            made = doc->GetCurrentPage();
        ASSERT_TRUE(made && !made->IsTopic());
        std::unique_ptr<CFlavoredText> text(static_cast<CDBPage*>(made)->NewTextGetter());
        ASSERT_TRUE(text);
        bool isCopy = false;
        Handle styl = text->GetFlavorHandle(FourCC("styl"), &isCopy);
        const StyleRun run = ScrapRun(styl);
        if (styl && isCopy)
            DisposeHandle(styl);
        EXPECT_EQ(run.font, c.font);
        EXPECT_EQ(run.size, c.size);
        EXPECT_EQ(run.face, c.face);
    }
    DisposeDrag(drag);
}

// Command 1013 from a document edits the global list and the document's: OK gives the document
// a new list, kept in the note file; Cancel leaves it as it was.
TEST_F(DocFormatsTest, TheFormatEditorOfADocumentEditsItsList)
{
    doc->SetCustomFormats(MakeFormats({ { "Code", 4, 10, 0, kBlack, kFormatFont | kFormatSize } }));
    FormatList before = doc->GetCustomFormats();
    gMenuBar->UpdateAllMenus();
    EXPECT_TRUE(Enabled(1013));
    qb::headless::KeyDownChar(kVK_Escape, 27);
    doc->HandleCommand(1013);
    EXPECT_EQ(doc->GetCustomFormats(), before);

    qb::headless::KeyDownChar(kVK_Return, 13);
    doc->HandleCommand(1013);
    EXPECT_NE(doc->GetCustomFormats(), before);
    ASSERT_EQ(FormatCount(doc->GetCustomFormats()), 1);
    FormatList stored = doc->GetNoteFile()->ReadFormats(false);
    ASSERT_EQ(FormatCount(stored), 1);
    EXPECT_EQ(FormatAt(stored, 0)->font, 4);
    DisposeFormatList(stored);
}

// The info commands open one dialog per entry; each new one takes the first free place of 16
// pixels down and right of the window's content corner, and a closed one frees its place.
TEST_F(DocFormatsTest, InfoDialogsAreStaggeredFromTheWindowsCorner)
{
    gMenuBar->NewMenu(kLabelMenuID, PStr("Label").s, false);
    CDBPage* pages[4];
    for (int i = 0; i < 4; ++i)
        pages[i] = NewPage("Page " + std::to_string(i));
    // The menus as they are while the document's window is in front.
    auto enabled = [&](long command) {
        doc->GetWindow()->Select();
        RunSteps(1);
        gMenuBar->UpdateAllMenus();
        return Enabled(command);
    };
    EXPECT_FALSE(enabled(1044)); // the root
    Rect origin {};
    doc->GetWindow()->GetContentRectGlobal(origin);
    auto offsetOf = [&](CDlogInfo* dialog) {
        Rect r {};
        dialog->GetWindow()->GetContentRectGlobal(r);
        return std::pair<int, int>(r.left - origin.left, r.top - origin.top);
    };
    CDlogInfo* dialogs[4] = {};
    for (int i = 0; i < 4; ++i) {
        doc->GoToEntry(pages[i], true, false, false);
        EXPECT_TRUE(enabled(1027));
        doc->HandleCommand(1027);
        dialogs[i] = doc->FindInfoDialog(pages[i]);
        ASSERT_NE(dialogs[i], nullptr);
        EXPECT_EQ(offsetOf(dialogs[i]), std::make_pair(16 * (i + 1), 16 * (i + 1)));
    }
    EXPECT_EQ(doc->CountInfoDialogs(), 4);
    doc->HandleCommand(1027); // the open one again: no second dialog, same place
    EXPECT_EQ(doc->CountInfoDialogs(), 4);
    EXPECT_EQ(offsetOf(dialogs[3]), std::make_pair(64, 64));

    dialogs[1]->Close(false);
    EXPECT_EQ(doc->CountInfoDialogs(), 3);
    CDBTopic* sub = topic->NewTopic(topic->GetNumEntries(), nullptr, PStr("Sub").s, true);
    doc->GoToEntry(sub, true, false, false);
    EXPECT_TRUE(enabled(1044));
    doc->HandleCommand(1044);
    CDlogInfo* topicInfo = doc->FindInfoDialog(sub);
    ASSERT_NE(topicInfo, nullptr);
    EXPECT_EQ(offsetOf(topicInfo), std::make_pair(32, 32));
    doc->Close(false);
    gMenuBar->RemoveMenu(kLabelMenuID);
}

// A scripted print request prints the document through the print dialog once the event is done.
TEST_F(DocFormatsTest, AScriptedPrintRequestPrintsAfterTheEvent)
{
    qb::headless::ResetPrinting();
    qb::headless::SetPrintOutputFolder(Path("printed"));
    NewPage("Printed");
    Type(doc, "Printed by a script");
    AppleEvent event = qbtest::SelfEvent(kCoreEventClass, kAEPrintDocuments);
    AppleEvent reply {};
    {
        CAppleEvent wrapper(&event, &reply, 0);
        doc->PrintFromAppleEvent(&wrapper);
        doc->PrintFromAppleEvent(&wrapper); // one request waits at a time
    }
    AEDisposeDesc(&event);
    EXPECT_EQ(qb::headless::PrintedDocuments().size(), 0u);
    RunSteps(2);
    EXPECT_EQ(qb::headless::PrintDialogsShown(), 1u);
    EXPECT_EQ(qb::headless::PrintedDocuments().size(), 1u);
}

// A window shown at the mouse: the mouse-up of command 20000 hides it again and gives the palette
// its command; without the flag a mouse-up does nothing.
TEST_F(DocFormatsTest, AWindowShownAtTheMouseGoesAtTheMouseUp)
{
    ASSERT_NE(gDocSwitcher, nullptr);
    EventRecord up {};
    up.what = mouseUp;
    doc->HandleCommandEvent(20000, &up);
    EXPECT_TRUE(doc->GetWindow()->IsVisible());
    const bool paletteShown = gDocSwitcher->IsShown();
    doc->SetShownAtMouse(true);
    doc->HandleCommandEvent(20000, &up);
    EXPECT_FALSE(doc->GetWindow()->IsVisible());
    EXPECT_FALSE(doc->IsShownAtMouse());
    EXPECT_NE(gDocSwitcher->IsShown(), paletteShown);
}

// A hidden window shown at the mouse (a drag resting on its palette row) is centred on the
// mouse and kept on the screens, toggling the palette; the mouse-up takes both back.
TEST_F(DocFormatsTest, AHiddenWindowShowsCentredOnTheMouseKeptOnTheScreens)
{
    ASSERT_NE(gDocSwitcher, nullptr);
    CWindow* window = doc->GetWindow();
    Rect desk;
    GetRegionBounds(GetGrayRgn(), &desk);
    for (Point mouse : { Point { 300, 400 }, Point { short(desk.bottom - 3), short(desk.right - 3) } }) {
        doc->SetWindowShown(false);
        Rect hidden;
        GetWindowBounds(window->GetMacWindow(), kWindowStructureRgn, &hidden);
        qb::headless::MouseMove(mouse);
        RunSteps(1);
        const bool paletteShown = gDocSwitcher->IsShown();
        doc->ShowWindowAtMouse();
        ASSERT_TRUE(window->IsVisible());
        EXPECT_TRUE(doc->IsShownAtMouse());
        EXPECT_NE(gDocSwitcher->IsShown(), paletteShown);
        Rect shown;
        GetWindowBounds(window->GetMacWindow(), kWindowStructureRgn, &shown);
        EXPECT_EQ(shown.right - shown.left, hidden.right - hidden.left);
        EXPECT_EQ(shown.bottom - shown.top, hidden.bottom - hidden.top);
        if (mouse.v == 300) {
            EXPECT_NEAR((shown.left + shown.right) / 2, mouse.h, 1);
            EXPECT_NEAR((shown.top + shown.bottom) / 2, mouse.v, 1);
        } else {
            EXPECT_LE(shown.right, desk.right - 2);
            EXPECT_LE(shown.bottom, desk.bottom - 2);
        }
        EventRecord up {};
        up.what = mouseUp;
        doc->HandleCommandEvent(20000, &up);
        EXPECT_FALSE(window->IsVisible());
        EXPECT_EQ(gDocSwitcher->IsShown(), paletteShown);
        doc->SetWindowShown(true);
    }
}

// Closing the last document dims the Edit and Note menus; a new document's window brings them
// back.
TEST_F(DocFormatsTest, TheEditMenuGoesWithTheLastDocument)
{
    auto enabled = [](short id) { return IsMenuItemEnabled(GetMenuHandle(id), 0); };
    EXPECT_TRUE(enabled(3));
    doc->Close(false);
    EXPECT_FALSE(enabled(3));
    EXPECT_FALSE(enabled(1101));
    TestDoc* next = NewNoteFile(Path("next.quillbox"));
    next->GetWindow()->Select();
    RunSteps(1);
    EXPECT_TRUE(enabled(3));
    EXPECT_TRUE(enabled(1101));
}

} // namespace
} // namespace apptest
