// The document's body pane: links found in its text and opened only for the schemes that may be
// opened, one rule for the cursor and the click, the search hit shown while the focus stays
// elsewhere, its text commands and keys, and a page printed with its title and page numbers.
#include "app_fixture.h"

#include "app/BodyText.h"
#include "app/DocWindow.h"
#include "app/LinkDetection.h"
#include "database/NoteFile.h"
#include "database/PageLayout.h"
#include "framework/Bartender.h"
#include "framework/Switchboard.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/printing/printing_headless.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/scrap/scrap.h"
#include "platform/url/url_headless.h"
#include "support/pdf_text.h"
#include "support/png_dump.h"
#include "textpanes/TextMenus.h"

#include "views/PrinterCarbon.h"
#include <cairo.h>

#include <string>
#include <vector>

namespace apptest {
namespace {

// ---- Link detection over text

// "|" marks the offset looked at; "[" and "]" the link expected (none when absent).
struct LinkCase {
    const char* text;
    const char* url; // "" when no link is found
};

TEST(LinkDetection, FindsWebAndMailAddressesAndRefusesOtherSchemes)
{
    const LinkCase cases[] = {
        { "see [www.exa|mple.com] today", "http://www.example.com" },
        { "see [example.org/pa|th] today", "http://example.org/path" },
        { "write to [anna@exam|ple.org] now", "mailto:anna@example.org" },
        { "<[http://example.com/|a]> in brackets", "http://example.com/a" },
        { "at [http://example.com/|a]. Then", "http://example.com/a" },
        { "at [https://example.com/|a], then", "https://example.com/a" },
        { "files at [ftp://files.exa|mple.net/x]", "ftp://files.example.net/x" },
        { "pi is 3.1|4 or so", "" }, // a number with a decimal point
        { "www.example|.com:", "" }, // a word ending in a colon
        { "exam|ple.org", "" }, // a host name without a path or three w's
        { "|www.example.com", "" }, // the offset must lie strictly inside
        { "\"http://exam|ple.com\"", "" }, // quoted
        // Schemes that may not be opened are no links.
        { "file:///etc/pas|swd", "" },
        { "javascript:aler|t(1)", "" },
        { "smb://host/sh|are", "" },
        { "data:text/html,<b>h|i</b>", "" },
    };
    for (const LinkCase& c : cases) {
        std::string text;
        long offset = -1, start = -1, end = -1;
        for (const char* p = c.text; *p; ++p) {
            if (*p == '|')
                offset = long(text.size());
            else if (*p == '[')
                start = long(text.size());
            else if (*p == ']')
                end = long(text.size());
            else
                text += *p;
        }
        links::Link link;
        const bool found = links::FindLink(text, offset, link);
        EXPECT_EQ(found ? link.url : std::string(), c.url) << c.text;
        if (found && start >= 0) {
            EXPECT_EQ(link.start, start) << c.text;
            EXPECT_EQ(link.end, end) << c.text;
        }
    }
}

// ---- The pane in a document window

class BodyTextTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        StartApp();
        doc = NewNoteFile(Path("body.quillbox"));
        body = dynamic_cast<CBodyText*>(doc->GetBody());
        ASSERT_NE(body, nullptr);
        qb::headless::ResetLaunches();
    }
    void SetText(const std::string& text)
    {
        body->SetTextBytes(text.data(), long(text.size()), true);
        RunSteps(2);
    }
    // The global point in the middle of the line at the offset, a pixel right of it.
    Point AtOffset(long offset)
    {
        Point32 frame;
        body->PointAtOffset(offset, frame);
        frame.v -= 4;
        frame.h += 1;
        Point w;
        body->FrameToWindowPoint16(frame, w);
        Rect c = doc->GetPanes().window->GetGlobalInterior();
        return Point { short(c.top + w.v), short(c.left + w.h) };
    }
    void ClickAt(long offset, UInt16 modifiers)
    {
        qb::headless::Click(AtOffset(offset), modifiers);
        RunSteps(3);
    }
    TestDoc* doc = nullptr;
    CBodyText* body = nullptr;
};

TEST_F(BodyTextTest, AClickOpensALinkByOneRuleForEditableAndReadOnlyPanes)
{
    const std::string text = "Read www.example.com or file:///etc/passwd here";
    const long link = long(text.find("example")), refused = long(text.find("etc"));
    SetText(text);
    struct Case {
        bool editable;
        UInt16 modifiers;
        bool opens;
    };
    const Case cases[] = {
        { true, 0, false }, // typing in an editable page places the caret
        { true, cmdKey, true },
        { false, 0, true },
        { false, cmdKey, false },
    };
    for (const Case& c : cases) {
        body->SetEditable(c.editable, true, c.editable);
        EXPECT_EQ(body->LinksLive(c.modifiers), c.opens);
        qb::headless::ResetLaunches();
        ClickAt(link, c.modifiers);
        EXPECT_EQ(qb::headless::LaunchedURLs(),
            c.opens ? std::vector<std::string> { "http://www.example.com" } : std::vector<std::string> {})
            << c.editable << " " << c.modifiers;
        // The text and its undo history stay as they were.
        EXPECT_EQ(AllTextOf(body), text);
        // A refused scheme is no link: the click is the pane's and nothing opens or fails.
        ClickAt(refused, c.modifiers);
        EXPECT_TRUE(qb::headless::LaunchedURLs().size() == (c.opens ? 1u : 0u));
    }
    EXPECT_TRUE(alerts.empty());
    // A plain click in the editable pane put the caret there.
    body->SetEditable(true, true, true);
    ClickAt(link, 0);
    long start = 0, end = 0;
    body->GetSelectionRange(start, end);
    EXPECT_EQ(start, end);
    EXPECT_NEAR(start, link, 1);
}

TEST_F(BodyTextTest, TheCursorBecomesAHandOverALiveLinkOnly)
{
    SetText("Mail anna@example.org or see file:///etc/passwd now");
    body->SetEditable(false, true, false);
    CDocWindow* window = doc->GetPanes().window;
    auto cursorAt = [&](long offset, UInt16 modifiers) {
        Point global = AtOffset(offset);
        qb::headless::MouseMove(global, modifiers);
        RunSteps(2);
        return qb::headless::CursorThemeName();
    };
    (void)window;
    EXPECT_EQ(cursorAt(8, 0), "pointer");
    EXPECT_NE(cursorAt(8, cmdKey), "pointer");
    EXPECT_NE(cursorAt(38, 0), "pointer"); // the refused scheme
    body->SetEditable(true, true, true);
    EXPECT_NE(cursorAt(8, 0), "pointer");
    EXPECT_EQ(cursorAt(8, cmdKey), "pointer");
}

TEST_F(BodyTextTest, ASearchHitShowsWhileTheFocusStaysElsewhere)
{
    SetText("one two three two one");
    CSteText* search = doc->GetPanes().search;
    search->BecomeTarget(true);
    // Dark pixels in the body: the inverted hit adds them, and a window update keeps them.
    CDocWindow* window = doc->GetPanes().window;
    auto darkInBody = [&] {
        window->ProcessUpdate();
        window->SetPreparedView();
        Rect32 frame;
        body->GetFrameRect(frame);
        Rect r;
        body->FrameToWindowRect(frame, r);
        qb::qd::PixelBuffer buf;
        EXPECT_TRUE(qb::qd::GetPortPixels(window->GetMacPort(), &buf));
        int dark = 0;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h)
                dark += (qb::qd::ReadPixelARGB(buf, h, v) & 0xFF) < 0x60;
        return dark;
    };
    const int plain = darkInBody();
    body->ShowSearchHit(true, 4, 7);
    const int shown = darkInBody();
    EXPECT_GT(shown, plain + 40);
    body->InvalidateFrame();
    EXPECT_EQ(darkInBody(), shown);
    long start = 0, end = 0;
    body->GetSelectionRange(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 7);
    EXPECT_TRUE(body->IsHitShown());
    EXPECT_FALSE(body->GetActiveFlag());
    EXPECT_EQ(gTarget, search);
    body->ShowSearchHit(true, 14, 17); // the next hit moves the inversion
    body->GetSelectionRange(start, end);
    EXPECT_EQ(start, 14);
    body->ShowSearchHit(false, 0, 0);
    EXPECT_FALSE(body->IsHitShown());
    const int removed = darkInBody(); // nothing of the inversion is left once redrawn
    body->InvalidateFrame();
    EXPECT_EQ(darkInBody(), removed);
    EXPECT_FALSE(body->GetActiveFlag());

    // Becoming the target (a click into the body) removes the hit and leaves the body active.
    body->ShowSearchHit(true, 0, 3);
    body->BecomeTarget(true);
    EXPECT_FALSE(body->IsHitShown());
    EXPECT_EQ(gTarget, body);
    EXPECT_TRUE(body->GetActiveFlag());
}

TEST_F(BodyTextTest, AResizeKeepsTheTopLineAtTheTop)
{
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "Paragraph " + std::to_string(i) + " has some words that wrap when the window is narrow\r";
    SetText(text);
    const long offset = long(text.find("Paragraph 90 "));
    body->ScrollLineToTop(offset, true);
    RunSteps(2);
    ASSERT_EQ(body->GetTopVisibleOffset(), offset);
    CDocWindow* window = doc->GetPanes().window;
    for (short width : { short(600), short(900) }) {
        window->SetSize(width, 500, false);
        RunSteps(2);
        EXPECT_EQ(body->LineOfOffset(body->GetTopVisibleOffset()), body->LineOfOffset(offset)) << width;
    }
}

TEST_F(BodyTextTest, ShorteningTheTextWhileScrolledToTheEndLeavesNoGapBelowIt)
{
    std::string text;
    for (int i = 1; i <= 120; ++i)
        text += "Line " + std::to_string(i) + "\r";
    SetText(text);
    body->SetSelection(long(text.size()), long(text.size()), true);
    body->ScrollSelectionIntoView(true);
    RunSteps(2);
    Rect32 interior;
    body->GetInteriorRect(interior);
    const long height = interior.bottom - interior.top;
    Point32 at;
    body->GetPosition(at);
    ASSERT_GT(at.v, 0);
    // Cut the last third away: the view comes back so that the text's end is at its bottom.
    const long cut = long(text.find("Line 81\r"));
    body->ReplaceRange(cut, long(text.size()), "", 0, nullptr, false);
    RunSteps(2);
    body->GetPosition(at);
    short hScale = 1, vScale = 1;
    body->GetScales(hScale, vScale);
    const long textHeight = body->GetLinesHeight(0, body->GetLineCount());
    ASSERT_GT(textHeight, height);
    EXPECT_GE(long(at.v) * vScale + height, textHeight);
    EXPECT_LT(long(at.v - 1) * vScale + height, textHeight);
    Rect32 bounds;
    body->GetBounds(bounds);
    EXPECT_LE(at.v, bounds.bottom);
}

TEST_F(BodyTextTest, ADrawnScrollWhileAnotherPaneHasTheFocus)
{
    std::string text;
    for (int i = 1; i <= 120; ++i)
        text += "Line " + std::to_string(i) + "\r";
    SetText(text);
    CDocWindow* window = doc->GetPanes().window;
    CSteText* search = doc->GetPanes().search;
    short hScale = 1, vScale = 1;
    body->GetScales(hScale, vScale);
    const int32_t units = std::max<int32_t>(1, 30 / vScale);
    auto positionV = [&] {
        Point32 at;
        body->GetPosition(at);
        return at.v;
    };

    // In the active window the body takes the focus from the search field, then scrolls.
    search->BecomeTarget(true);
    ASSERT_FALSE(body->IsReallyActive());
    body->ScrollByUnits(0, units, true);
    EXPECT_EQ(gTarget, body);
    EXPECT_TRUE(body->IsReallyActive());
    EXPECT_EQ(positionV(), units);
    // A scroll with drawing off (a page loaded, a resize) leaves the focus where it is.
    search->BecomeTarget(true);
    body->ScrollByUnits(0, -units, false);
    EXPECT_EQ(gTarget, search);
    EXPECT_EQ(positionV(), 0);

    // Behind another document's window the focus stays in front, and the rows at the top and
    // bottom of the part that keeps showing text are drawn again after the move. Rows are marked
    // in a colour the text never has where the scroll will move them: onto those two edges, and
    // once in between.
    NewNoteFile(Path("front.quillbox"));
    RunSteps(2);
    ASSERT_FALSE(window->GetActiveFlag());
    CBureaucrat* const focus = gTarget;
    Rect32 visible;
    body->GetVisibleRect(visible);
    Rect r;
    body->FrameToWindowRect(visible, r);
    constexpr uint32_t kMark = 0xFFFF0000;
    for (const int32_t step : { units, -units }) {
        window->ProcessUpdate();
        window->SetPreparedView(); // the pixels in window coordinates
        qb::qd::PixelBuffer buf;
        ASSERT_TRUE(qb::qd::GetPortPixels(window->GetMacPort(), &buf));
        const int d = step * vScale;
        const int top = d > 0 ? r.top : r.top - d, bottom = d > 0 ? r.bottom - d : r.bottom;
        const int rows[] = { top, bottom - 1, top + 40 }; // where the marks land
        for (const int row : rows)
            for (int h = r.left; h < r.right; ++h)
                qb::qd::WritePixelARGB(buf, h, row + d, kMark);
        const int32_t before = positionV();
        body->ScrollByUnits(0, step, true);
        EXPECT_EQ(positionV(), before + step);
        EXPECT_EQ(gTarget, focus);
        window->SetPreparedView();
        ASSERT_TRUE(qb::qd::GetPortPixels(window->GetMacPort(), &buf));
        auto marked = [&](int row) {
            int n = 0;
            for (int h = r.left; h < r.right; ++h)
                n += (qb::qd::ReadPixelARGB(buf, h, row) & 0xFFFFFF) == (kMark & 0xFFFFFF);
            return n;
        };
        EXPECT_EQ(marked(rows[0]), 0) << step;
        EXPECT_EQ(marked(rows[1]), 0) << step;
        EXPECT_EQ(marked(rows[2]), r.right - r.left) << step; // moved with the text, not redrawn
    }
}

TEST_F(BodyTextTest, LineFeedsBecomeReturnsAndCaseChangesKeepOffsets)
{
    SetText("a\r\nb\nc\rd");
    EXPECT_TRUE(gMenuBar != nullptr);
    body->HandleCommand(1046);
    EXPECT_EQ(AllTextOf(body), "a\rb\rc\rd");
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(AllTextOf(body), "a\r\nb\nc\rd");

    // Byte for byte in the page's encoding: "\x8E" (e acute) has its capital "\x83"; the sharp
    // s ("\xA7") has no one-character capital and stays.
    const std::string text = "\x8Etude gro\xA7 world";
    SetText(text);
    body->SetSelection(0, long(text.size()), false);
    body->HandleCommand(1049);
    EXPECT_EQ(AllTextOf(body), "\x83tude Gro\xA7 World");
    body->HandleCommand(1047);
    EXPECT_EQ(AllTextOf(body), "\x83TUDE GRO\xA7 WORLD");
    body->HandleCommand(1048);
    EXPECT_EQ(AllTextOf(body), text);
    long start = 0, end = 0;
    body->GetSelectionRange(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, long(text.size()));
}

TEST_F(BodyTextTest, KeysAndTheClipboardsExtraFlavours)
{
    SetText("abc");
    body->BecomeTarget(true);
    body->SetSelection(3, 3, false);
    auto key = [&](UInt16 keyCode, UInt8 c, UInt16 modifiers) {
        qb::headless::KeyDownChar(keyCode, c, modifiers);
        qb::headless::KeyUp(keyCode, modifiers);
        RunSteps(2);
    };
    key(76, 3, 0); // Enter types a return
    EXPECT_EQ(AllTextOf(body), "abc\r");
    key(71, 27, 0); // the keypad's Clear key is ignored
    EXPECT_EQ(AllTextOf(body), "abc\r");
    EXPECT_EQ(gTarget, body);
    // Command-"+" steps the selection's size up; Control-S goes to the search field.
    body->SetSelection(0, 3, false);
    TextStyleRecord before {}, after {};
    short mode = kStyleSize;
    body->GetContinuousStyle(mode, before);
    key(24, '+', cmdKey);
    mode = kStyleSize;
    body->GetContinuousStyle(mode, after);
    EXPECT_GT(after.tsSize, before.tsSize);
    key(1, 's', controlKey);
    EXPECT_EQ(gTarget, doc->GetPanes().search);

    // A copy carries the page's tab stops and the clipping name.
    const int16_t stops[] = { 1, 40, 100 };
    Handle tabs = nullptr;
    ASSERT_EQ(PtrToHand(stops, &tabs, sizeof stops), noErr);
    for (int16_t& v : *reinterpret_cast<int16_t(*)[3]>(*tabs))
        v = int16_t((uint16_t(v) >> 8) | (uint16_t(v) << 8));
    body->SetTabStops(tabs);
    DisposeHandle(tabs);
    doc->GetPanes().title->SetTextBytes("Groceries", 9, false);
    body->SetSelection(0, 2, false);
    body->DoClipboardCommand(cmdCopy);
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    Size size = 0;
    EXPECT_EQ(GetScrapFlavorSize(scrap, FourCC("JWTI"), &size), noErr);
    EXPECT_EQ(size, Size(sizeof stops));
    ASSERT_EQ(GetScrapFlavorSize(scrap, FourCC("clfn"), &size), noErr);
    std::string name(size_t(size), '\0');
    GetScrapFlavorData(scrap, FourCC("clfn"), &size, name.data());
    EXPECT_EQ(name.substr(1), "Clipping of Groceries");
}

// A burst of typing, queued before the program looks: the window's text handler takes Return
// and Tab as they are offered to it, the other characters wait as key records, and every key
// still lands in the order typed.
TEST_F(BodyTextTest, ABurstOfTypingIsStoredInTheOrderTyped)
{
    SetText("");
    body->BecomeTarget(true);
    const std::string typed = "Red roses\r\tbloom\tin June.\r\r";
    for (char c : typed) {
        const UInt16 key = c == '\r' ? kVK_Return : c == '\t' ? kVK_Tab : 0;
        qb::headless::KeyDownChar(key, UInt8(c));
        qb::headless::KeyUp(key);
    }
    RunSteps(int(typed.size()) * 2 + 2);
    EXPECT_EQ(AllTextOf(body), typed);
}

TEST_F(BodyTextTest, OtherColourWithOptionTakesTheStoredColourAtOnce)
{
    MenuRef menu = GetMenuRef(kColourMenuID);
    ASSERT_NE(menu, nullptr);
    const short last = short(CountMenuItems(menu));
    const RGBColor stored { 0x1234, 0x5678, 0x9ABC };
    SetMenuItemColour(kColourMenuID, last, stored);
    SetText("tinted");
    body->SetSelection(0, 6, false);
    gLastEvent.modifiers = optionKey;
    body->HandleCommand(1019);
    gLastEvent.modifiers = 0;
    TextStyleRecord style {};
    short mode = kStyleColour;
    body->GetContinuousStyle(mode, style);
    EXPECT_EQ(style.tsColor.red, stored.red);
    EXPECT_EQ(style.tsColor.blue, stored.blue);
}

// A body of many lines printed through the page strips: the title in the header of every page,
// numbers at the foot counted on, and the text, all in the PDF's text.
TEST_F(BodyTextTest, APrintedBodyCarriesItsTitleHeaderAndFootNumbers)
{
    qb::headless::ResetPrinting();
    qb::headless::SetPrintOutputFolder(Path("printed"));
    std::string text;
    for (int i = 1; i <= 120; ++i)
        text += "Line " + std::to_string(i) + " of the printed page\r";
    SetText(text);
    CSteText* title = doc->GetPanes().title;
    title->SetTextBytes("Shopping", 8, true);
    PageLayout& layout = doc->GetNoteFile()->GetPageLayout();
    layout.printTitle = 1;
    layout.titleInHeader = 1;
    layout.printPageNumbers = 1;
    layout.pageNumbersInFooter = 1;

    CPrinterCarbon printer(doc, nullptr, false); // opens the printing system
    ASSERT_TRUE(printer.IsPrintManagerOpen());
    doc->UsePrintSource(body, &printer);
    EXPECT_GE(doc->CountPages(), 2);
    EXPECT_TRUE(printer.DoPrintWithoutDialog());
    doc->RestorePrintSource();

    auto printed = qb::headless::PrintedDocuments();
    ASSERT_EQ(printed.size(), 1u);
    ASSERT_GE(printed[0].pages, 2);
    std::vector<std::string> pages = qb::test::PdfPageTexts(printed[0].pdfPath);
    ASSERT_EQ(int(pages.size()), printed[0].pages);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_NE(pages[i].find("Shopping"), std::string::npos) << pages[i];
        EXPECT_NE(pages[i].find("- " + std::to_string(i + 1) + " -"), std::string::npos) << pages[i];
    }
    EXPECT_NE(pages[0].find("Line 1 of the printed page"), std::string::npos);
    EXPECT_NE(pages.back().find("Line 120 of the printed page"), std::string::npos);
    // Every line is printed once.
    std::string all;
    for (const std::string& p : pages)
        all += p;
    EXPECT_EQ(all.find("Line 60 of"), all.rfind("Line 60 of"));
    // The second page as printed, for a look.
    const std::string shot = qb::test::ScreenshotPath("body-printed-page");
    if (!shot.empty()) {
        qb::headless::PrintedPage page = qb::headless::LastDocumentPage(1);
        cairo_surface_t* image
            = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(page.pixels.data()),
                CAIRO_FORMAT_ARGB32, page.width, page.height, page.width * 4);
        EXPECT_EQ(cairo_surface_write_to_png(image, shot.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(image);
    }
    // The pane has its own line width again.
    EXPECT_EQ(body->GetWrapWidth(), 0);
}

} // namespace
} // namespace apptest
