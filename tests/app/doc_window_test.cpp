// The document window: its layout over window sizes and title fonts, the side panel shown and
// hidden with and without its slide, the divider's limits, the zoom rules, the window state kept
// in the note file, and the browser showing the document's tree in the side panel.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocWindow.h"
#include "browser/Browser.h"
#include "browser/BrowserHead.h"
#include "browser/BrowserModified.h"
#include "browser/BrowserScrollPane.h"
#include "browser/BrowserStretch.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "framework/Bartender.h"
#include "framework/FileRef.h"
#include "framework/UnicodeString.h"
#include "platform/backend/keycodes.h"
#include "platform/events/events.h"
#include "platform/files/files.h"
#include "platform/fonts/fonts.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "textengine/textengine.h"
#include "textpanes/MediaPane.h"
#include "textpanes/SteText.h"
#include "views/Desktop.h"
#include "views/DrawingHelpers.h"
#include "views/ScrollPane.h"
#include "views/WindowConstraints.h"

#include <filesystem>
#include <set>

namespace apptest {
namespace {

Rect32 Place(CPane* p) { return PlaceOf(p); }

short Width(CPane* p) { return short(Place(p).right - Place(p).left); }

Rect Interior(CEditDoc* doc) { return doc->GetPanes().window->GetGlobalInterior(); }
short WindowWidth(CEditDoc* doc) { return short(Interior(doc).right - Interior(doc).left); }

// A Pascal string keeps its length in byte 0 and its characters from byte 1, so the result is
// built from title + 1 with title[0] as the count. No terminating zero is relied on.
std::string ShownTitle(CEditDoc* doc)
{
    Str255 title;
    GetWTitle(doc->GetWindow()->GetMacWindow(), title);
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]);
}

// The layout rules that hold whatever the window's size, the title font and the side panel.
::testing::AssertionResult LaidOut(CEditDoc* doc)
{
    // The rules are checked against the live panes and collected in one string, so a failing
    // assertion names each misplaced pane instead of stopping at the first.
    const DocWindowPanes& p = doc->GetPanes();
    const Rect in = Interior(doc);
    const int32_t W = in.right - in.left, Ht = in.bottom - in.top;
    const int32_t H = doc->GetHeadHeight(), F = doc->GetFootHeight();
    const Rect32 P = Place(p.pageArea), S = Place(p.sidePanel);
    // Gives an empty string for a match and a piece of the failure message otherwise, so the
    // results can simply be appended. An empty total at the end means that the layout holds.
    auto same = [](const char* what, const Rect32& got, const Rect32& want) -> std::string {
        if (got.top == want.top && got.left == want.left && got.bottom == want.bottom
            && got.right == want.right)
            return "";
        char b[200];
        snprintf(b, sizeof b, "%s at (%d,%d,%d,%d), expected (%d,%d,%d,%d); ", what, got.top, got.left,
            got.bottom, got.right, want.top, want.left, want.bottom, want.right);
        return b;
    };
    std::string out;
    // The page area and the side panel share one pixel column, hence the + 1. In the default
    // window, 430 wide with a panel of 180, the page area ends at 251 and the panel runs from 250
    // to 430. Hidden, the page area takes the whole width and the panel starts one pixel inside
    // the edge.
    const int32_t pageRight = doc->IsBrowserShown() ? W - (S.right - S.left) + 1 : W;
    out += same("page area", P, Rect32 { 0, 0, Ht, pageRight });
    out += same("side panel", S, Rect32 { 0, P.right - 1, Ht, P.right - 1 + (S.right - S.left) });
    out += same("body", Place(p.bodyScrollPane), Rect32 { H, 6, Ht - F, P.right - 6 });
    out += same("footer", Place(p.footerStrip), Rect32 { Ht - F + 4, 0, Ht - 4, P.right });
    out += same("header", Place(p.headerStrip), Rect32 { 5, 5, H - 4, 5 + P.right - 12 - 25 });
    // The divider is 11 pixels wide and straddles the shared edge: with the page area ending at
    // 251 it runs from 244 to 255, between the header and the footer.
    out += same("divider", Place(p.divider), Rect32 { H, P.right - 7, Ht - F, P.right + 4 });
    // The button's width is read from the button itself, so this checks its height and its
    // distance of 43 pixels from the page area's right edge, but not how wide it is.
    out += same("browser button", Place(p.browserButton),
        Rect32 { 0, P.right - 43, F - 8, P.right - 43 + Width(p.browserButton) });
    const Rect32 title = Place(p.title), search = Place(p.search);
    // Left and right come from the title's own frame, so only the vertical place is checked here:
    // 3 pixels from the top, and 13 above the end of the header band.
    out += same("title", title, Rect32 { 3, title.left, H - 13, title.right });
    // The search field insets its own frame by 3 pixels horizontally and 2 vertically.
    out += same("search field", search,
        Rect32 { 2 + 2, Place(p.findButton).right + 4 + 3, F - 11 - 2, P.right - 50 - 3 });
    // The panes inside the side panel are measured only while it is shown. While it is hidden the
    // rule is that there is no browser at all, which the other branch checks.
    if (doc->IsBrowserShown()) {
        // This returns at once, unlike the other checks, because the measurements below read the
        // panes that go with the browser.
        if (!p.browser)
            return ::testing::AssertionFailure() << "no browser while shown";
        const int32_t sw = S.right - S.left;
        // The header fills the top of the scroll pane's interior: the tab's 18 pixels and a
        // band of at least 18 (the line height and 8).
        Rect32 interior;
        // The qualified call asks for the base class's interior whatever the pane's own class may
        // override, which gives the area the header shares with the rows.
        p.browserScrollPane->CScrollPane::GetInteriorRect(interior);
        // A line height of 10 or less gives the minimum band of 18. A line height of 20 gives 28,
        // and so a header of 18 + 28 = 46 pixels.
        const int32_t band = std::max<int32_t>(18, p.browserHead->theLineHeight + 8);
        out += same("browser header", Place(p.browserHead),
            Rect32 { interior.top, interior.left, interior.top + 18 + band, interior.right });
        // The expected left is 1 although the panel itself starts further right in the window, so
        // this rectangle is in the side panel's coordinates and its right edge is measured from
        // the panel's width.
        out += same("browser scroll pane", Place(p.browserScrollPane), Rect32 { H - 18, 1, Ht - F, sw - 6 });
        out += same(
            "modification pane", Place(p.modifiedPane), Rect32 { Ht - F + 4, 0, Ht - F + 26, sw - 74 });
        if (S.right != W)
            out += "the side panel does not end at the window's edge; ";
        // The page area's right edge already includes the shared column, so 250 here corresponds
        // to a window of 250 + panel - 1.
        if (P.right - P.left < 250)
            out += "page area below 250; ";
    } else if (p.browser) {
        out += "a browser while hidden; ";
    }
    if (!out.empty())
        return ::testing::AssertionFailure() << out;
    return ::testing::AssertionSuccess();
}

class DocWindowTest : public AppTest {
protected:
    // A failed open is recorded without ending the test, since a function that returns a value
    // cannot use ASSERT. The pointer then stays null unless the open has set it, so callers go on
    // at their own risk of a null document.
    TestDoc* Open(const std::string& name = "Notes.quillbox")
    {
        TestDoc* doc = nullptr;
        EXPECT_EQ(OpenNoteFile(Path(name), &doc), noErr);
        return doc;
    }
    // Writes window state into a closed note file.
    void WriteState(const std::string& name, const std::function<void(noterec::GeneralPrefs&)>& change)
    {
        // Works on a CNoteFile of its own and not through a document, so the document must be
        // closed first. The callback gets the record by reference between the open and the close,
        // which is how its changes reach the file.
        FSRef folderRef;
        ASSERT_EQ(qb::files::MakeFSRef(folder, folderRef), noErr);
        CString leaf;
        leaf.AssignUTF8(name);
        CNoteFile file;
        file.Init(false, true);
        file.SpecifyFileRef(CFileRef(folderRef, leaf));
        file.OpenNoteFile(false);
        change(file.GetGeneralPrefs());
        file.Close(true);
    }
    // Reads through WriteState with a callback that only copies the record out. The copy stays
    // valid after the file is closed, but the same rule applies: the document must be closed
    // before.
    noterec::GeneralPrefs StateOf(const std::string& name)
    {
        noterec::GeneralPrefs copy;
        WriteState(name, [&](noterec::GeneralPrefs& s) { copy = s; });
        return copy;
    }
};

TEST_F(DocWindowTest, AFileWithoutWindowStateOpensWithTheDefaultsAndItsTreeInTheSidePanel)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    const DocWindowPanes& p = doc->GetPanes();
    // The four edges below make an interior of 430 by 300 pixels at (50, 50) on the screen.
    Rect in = Interior(doc);
    EXPECT_EQ(in.left, 50);
    EXPECT_EQ(in.top, 50);
    EXPECT_EQ(in.right, 480);
    EXPECT_EQ(in.bottom, 350);
    EXPECT_TRUE(doc->IsBrowserShown());
    EXPECT_TRUE(doc->IsRulerShown());
    EXPECT_EQ(Width(p.sidePanel), 180);
    EXPECT_TRUE(LaidOut(doc));
    EXPECT_EQ(ShownTitle(doc), "Untitled Topic [Notes.quillbox]");

    // The browser lives in the side panel and shows the note database's topic and page.
    ASSERT_NE(p.browser, nullptr);
    EXPECT_EQ(p.browser->GetEnclosure(), p.browserScrollPane);
    EXPECT_EQ(p.browserScrollPane->GetEnclosure(), p.sidePanel);
    EXPECT_EQ(p.browser->theDataBase, doc->GetNoteDataBase());
    // The row counter keeps running, so the test takes the difference around one forced redraw.
    // The steps in between give the update its chance to happen.
    long before = p.browser->GetRowsDrawn();
    p.browser->InvalidateFrame();
    RunSteps(2);
    EXPECT_EQ(p.browser->GetRowsDrawn() - before, 2);

    // The corner button and size box of the background pane serve while it is shown.
    EXPECT_TRUE(p.cornerButton[1]->IsVisible());
    EXPECT_FALSE(p.cornerButton[0]->IsVisible());
    EXPECT_TRUE(p.sizeBox[1]->IsVisible());
    EXPECT_FALSE(p.sizeBox[0]->IsVisible());
    // The window manager holds the size limits too.
    HISize minimum {}, maximum {};
    GetWindowResizeLimits(doc->GetWindow()->GetMacWindow(), &minimum, &maximum);
    // The smallest width is the 250 of the page area plus the 180 of the panel, less the one pixel
    // column they share: 429.
    EXPECT_EQ(minimum.width, 180 + 249);
    EXPECT_EQ(minimum.height, 130);
    EXPECT_EQ(maximum.width, 32000);

    // Another database shown: the browser follows it.
    doc->ShowDatabase(doc->GetNoteDataBase()->GetTrash());
    EXPECT_EQ(p.browser->theDataBase, doc->GetNoteDataBase()->GetTrash());
}

TEST_F(DocWindowTest, TheOutlineTakesTheDocumentsFontsAndOpensItsInfoDialogs)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    const DocWindowPanes& p = doc->GetPanes();
    ASSERT_TRUE(p.browser && p.browserHead);
    short w = 0, headBefore = 0, headAfter = 0;
    p.browserHead->GetSize(w, headBefore);
    const short rowBefore = p.browser->GetPageRowHeight();
    // A larger browser font in the text settings: the rows and the strip grow with it.
    doc->GetNoteFile()->GetPageLayout().browserSize = 24;
    // Writing the size into the layout changes only the setting. This call carries it to the rows
    // and to the strip above them, so the old measures have to be taken before it.
    doc->ResetBrowserFonts();
    EXPECT_EQ(p.browser->theFontSize, 24);
    EXPECT_EQ(p.browserHead->theFontSize, 24);
    EXPECT_GT(p.browser->GetPageRowHeight(), rowBefore);
    p.browserHead->GetSize(w, headAfter);
    EXPECT_GT(headAfter, headBefore);
    EXPECT_TRUE(LaidOut(doc));

    // One info dialog per entry, however often it is asked for; the close takes them away.
    CDBEntry* page = doc->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    doc->ShowInfoDialog(page);
    doc->ShowInfoDialog(page);
    doc->ShowInfoDialog(page->GetParent());
    // Three requests were made for two different entries, so the second request for the page must
    // have found the dialog already there.
    EXPECT_EQ(doc->CountInfoDialogs(), 2);
    // The dialogs are left open on purpose, so the close has to deal with them itself.
    EXPECT_TRUE(doc->Close(false));
}

TEST_F(DocWindowTest, FontsTakenAgainReachTheOutlineAndTheFieldsWithoutChangingThePage)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    const DocWindowPanes& p = doc->GetPanes();
    ASSERT_TRUE(p.browser && p.title);
    // The style check below reads the run at offset 0, which says something about shown text only
    // if the field is not empty.
    ASSERT_GT(p.title->GetTextLength(), 0) << "the title shows the page's name";
    // A new document may already count as changed. Clearing the flag and remembering the last task
    // make the two final checks speak of ResetFonts alone.
    doc->SetDirty(false);
    const CTask* lastTask = app->GetLastTask();
    PageLayout& layout = doc->GetNoteFile()->GetPageLayout();
    layout.browserSize = 18;
    // The new size is taken relative to the present one, so it differs from it whatever the
    // default is, and a title that kept its old style would fail.
    layout.textSize = short(layout.textSize + 6);
    doc->ResetFonts(); // as after the preferences changed
    EXPECT_EQ(p.browser->theFontSize, 18);
    EXPECT_EQ(SteStyleEntryAt(0, p.title->GetEngine()).m.style.size, layout.textSize);
    EXPECT_FALSE(doc->IsDirty()) << "a font of the window is no change of the page";
    EXPECT_EQ(app->GetLastTask(), lastTask) << "nor a step to undo";
}

TEST_F(DocWindowTest, TheLayoutHoldsOverWindowSizesTitleFontsAndThePanelInAndOut)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    CDocWindow* window = doc->GetPanes().window;
    struct Case {
        short width, height; // asked for; the size limits hold
        short wantWidth, wantHeight;
    };
    // With the browser shown the page area keeps 250 pixels beside the 180 of the panel.
    for (const Case& c :
        { Case { 100, 50, 429, 130 }, Case { 900, 700, 900, 700 }, Case { 429, 130, 429, 130 } }) {
        // The first case asks for less than the limits and must end at 250 + 180 - 1 = 429 by 130.
        // The last asks for exactly that size and must get it unchanged.
        window->SetSize(c.width, c.height, false);
        EXPECT_EQ(WindowWidth(doc), c.wantWidth);
        EXPECT_EQ(Interior(doc).bottom - Interior(doc).top, c.wantHeight);
        EXPECT_TRUE(LaidOut(doc)) << c.width << " x " << c.height;
    }
    doc->ToggleBrowser(false);
    EXPECT_FALSE(doc->IsBrowserShown());
    // Without the panel the smallest width drops to the page area's own 250, so the same request
    // for 100 pixels now ends at 250.
    for (const Case& c : { Case { 100, 50, 250, 130 }, Case { 800, 600, 800, 600 } }) {
        window->SetSize(c.width, c.height, false);
        EXPECT_EQ(WindowWidth(doc), c.wantWidth);
        EXPECT_TRUE(LaidOut(doc)) << c.width << " x " << c.height;
    }

    // A larger title font moves the strips by the difference of H and F; the widest
    // character grows with it and is never narrower than the wide letters.
    short headBefore = doc->GetHeadHeight(), footBefore = doc->GetFootHeight();
    // Taken before the font changes, since SetTextMetrics works out the widest character and both
    // strip heights anew from the layout.
    const short widestBefore = doc->GetWidestChar();
    PageLayout& layout = doc->GetNoteFile()->GetPageLayout();
    layout.textSize = 24;
    doc->SetTextMetrics();
    EXPECT_GT(doc->GetWidestChar(), widestBefore);
    qb::fonts::TextStyle style;
    style.font = layout.textFont;
    style.size = layout.textSize;
    style.face = layout.textFace;
    // The measured widths are 16.16 fixed-point numbers, so the shift by 16 leaves whole pixels
    // and drops the fraction: 12.75 pixels count as 12.
    for (uint8_t c : { uint8_t('W'), uint8_t('M'), uint8_t('@'), uint8_t('m') })
        EXPECT_GE(doc->GetWidestChar(), qb::fonts::TextWidthFixed(style, &c, 1) >> 16) << c;
    EXPECT_GT(doc->GetHeadHeight(), headBefore);
    EXPECT_EQ(doc->GetFootHeight() - footBefore, doc->GetHeadHeight() - headBefore);
    EXPECT_TRUE(LaidOut(doc));
    // The panel comes back with the larger font in force, which shows that its panes are laid out
    // by the new heights and not by those it was hidden with.
    doc->ToggleBrowser(true);
    EXPECT_TRUE(LaidOut(doc));
    window->SetSize(1000, 500, false);
    EXPECT_TRUE(LaidOut(doc));
}

TEST_F(DocWindowTest, TheSidePanelSlidesInAndOutWithinItsTicksAndShowsWithoutSlidingNearTheScreenEdge)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    CDocWindow* window = doc->GetPanes().window;
    window->SetSize(700, 400, false);
    const short panel = Width(doc->GetPanes().sidePanel);

    struct Case {
        bool animate;
        short widthChange; // of the window
    };
    // Without the slide the window itself gives up and takes back the panel's width less the
    // shared pixel: 700 to 521 and back to 700. With the slide the window keeps its width and the
    // page area changes instead. The four steps alternate hide and show, starting from a shown
    // panel.
    for (const Case& c : { Case { false, short(-(panel - 1)) }, Case { false, short(panel - 1) },
             Case { true, 0 }, Case { true, 0 } }) {
        bool wasShown = doc->IsBrowserShown();
        short before = WindowWidth(doc);
        uint32_t start = TickCount();
        doc->ToggleBrowser(c.animate);
        // A tick is a sixtieth of a second, so either way of toggling has to be over in about half
        // a second.
        EXPECT_LE(TickCount() - start, 31u);
        EXPECT_NE(doc->IsBrowserShown(), wasShown);
        EXPECT_EQ(WindowWidth(doc) - before, c.widthChange) << c.animate << wasShown;
        EXPECT_TRUE(LaidOut(doc));
    }

    // Hidden, then moved to the screen's right edge: shown without a slide, the page area gives
    // way instead of the window growing off the screen.
    doc->ToggleBrowser(false);
    Rect desk;
    gDesktop->GetDesktopBounds(desk);
    // The window is 590 wide and ends 10 pixels from the screen's edge. Showing the panel may
    // widen it only to 4 pixels from the edge, thus to 596, which leaves 596 - 180 + 1 = 417 for
    // the page area.
    Rect r { 100, short(desk.right - 600), 500, short(desk.right - 10) };
    window->SetBoundsRect(r);
    doc->ToggleBrowser(false);
    EXPECT_TRUE(LaidOut(doc));
    EXPECT_EQ(Interior(doc).right, desk.right - 4);
    EXPECT_EQ(Width(doc->GetPanes().pageArea), 590 + 6 - panel + 1);

    // A narrow window there keeps a page area of 250 and grows past the edge.
    doc->ToggleBrowser(false);
    // This window is 255 wide. Stopping at the screen's edge would leave the page area far below
    // 250, so the minimum wins and the window becomes 250 + 180 - 1 = 429 wide.
    window->SetBoundsRect(Rect { 100, short(desk.right - 260), 500, short(desk.right - 5) });
    doc->ToggleBrowser(false);
    EXPECT_TRUE(LaidOut(doc));
    EXPECT_EQ(Width(doc->GetPanes().pageArea), 250);
    EXPECT_EQ(WindowWidth(doc), 250 + panel - 1);
}

TEST_F(DocWindowTest, AFileReopenedWithItsPanelShownTakesNoneOfTheSlidesTicksBeforeItsWindowShows)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    // A Rect lists top, left, bottom, right, so this interior is 800 wide and 500 high. It differs
    // from the default place, so finding it again after the reopening proves that it was stored.
    const Rect placed { 120, 140, 620, 940 };
    doc->GetPanes().window->SetBoundsRect(placed);
    ASSERT_TRUE(doc->Close(false));

    // The window is built hidden: the panel goes in at once, where the slide would have ended.
    const uint32_t start = TickCount();
    doc = Open();
    // The limit covers the whole open, and it is lower than the 31 ticks the sliding test allows
    // for a single toggle.
    EXPECT_LT(TickCount() - start, 30u);
    EXPECT_TRUE(doc->GetWindow()->IsVisible());
    EXPECT_TRUE(doc->IsBrowserShown());
    const Rect reopened = Interior(doc);
    EXPECT_TRUE(EqualRect(&reopened, &placed));
    EXPECT_TRUE(LaidOut(doc));
}

TEST_F(DocWindowTest, TheDividerResizesThePanelAlone)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    const DocWindowPanes& p = doc->GetPanes();
    p.window->SetSize(800, 400, false);
    // At 800 pixels with a panel of 180 the page area is 621 wide and the panel starts at 620.
    // Both are kept as the fixed side of the resizing below.
    const short pageWidth = Width(p.pageArea);
    const int32_t panelLeft = Place(p.sidePanel).left;

    // Divider mode: the window's width moves the panel's right edge only, 155 to 500 wide.
    doc->SetWindowSizeLimits(true);
    for (auto [asked, panel] : { std::pair { 2000, 500 }, std::pair { 50, 155 }, std::pair { 300, 300 } }) {
        // The panel's left edge stays put, so a window width of panelLeft + asked asks for a panel
        // of that width: 2000 is cut to 500 and 50 raised to 155. The last pass leaves a panel of
        // 300 for the checks after the loop.
        p.window->SetSize(short(panelLeft + asked), 400, false);
        EXPECT_EQ(Width(p.sidePanel), panel);
        EXPECT_EQ(Width(p.pageArea), pageWidth);
    }
    // Leaving divider mode brings back the ordinary limits, now worked out from the new panel: at
    // least 300 + 249 = 549 wide. The left field of the limits holds that minimum width.
    doc->SetWindowSizeLimits(false);
    EXPECT_EQ(p.window->GetSizeLimits().left, 300 + 249);
    EXPECT_EQ(pageWidth, 800 - 179);
    EXPECT_EQ(p.window->GetBrowserAllowance(), 299);
    EXPECT_EQ(p.divider->GetPanelWidth(), 300);
    EXPECT_EQ(p.divider->GetPageWidth(), pageWidth);
    EXPECT_TRUE(LaidOut(doc));

    // The divider's drag: the left edge moves, the window keeps its size.
    doc->SetBrowserWidth(-40, true);
    // A negative distance moves the divider to the left: the panel grows from 300 to 340 and the
    // page area shrinks by the same 40, so the window's width is unchanged.
    EXPECT_EQ(Width(p.sidePanel), 340);
    EXPECT_EQ(Width(p.pageArea), pageWidth - 40);
    EXPECT_TRUE(LaidOut(doc));
    // Ending on the collapse side hides it; dragging back shows it with the new width.
    doc->SetBrowserWidth(0, false);
    EXPECT_FALSE(doc->IsBrowserShown());
    EXPECT_FALSE(p.divider->IsBrowserShown());
    // The hidden panel's left edge lies one pixel inside the window, so moving it 199 pixels to
    // the left gives a panel of 200.
    doc->SetBrowserWidth(-199, true);
    EXPECT_TRUE(doc->IsBrowserShown());
    EXPECT_EQ(Width(p.sidePanel), 200);
    EXPECT_TRUE(p.divider->IsBrowserShown());
    EXPECT_TRUE(LaidOut(doc));
}

TEST_F(DocWindowTest, ZoomsSwapWithThePreviousRectangleOrGoToTheStandardOrAlternativeState)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    CDocWindow* window = doc->GetPanes().window;
    // The panel is hidden first, because with it shown the larger minimum width could change the
    // rectangles compared here.
    doc->ToggleBrowser(false);
    const Rect start = Interior(doc);
    const Rect previous { 100, 120, 500, 720 };
    window->SetUserState(previous);
    // Reads the window's place again at each call, so the same helper serves after every zoom.
    auto is = [&](const Rect& want) {
        Rect now = Interior(doc);
        return EqualRect(&now, &want);
    };

    window->ZoomWithModifiers(inZoomIn, 0); // a plain zoom swaps
    EXPECT_TRUE(is(previous));
    // The first zoom has stored the starting rectangle as the previous one, so a second plain zoom
    // must return to it exactly.
    window->ZoomWithModifiers(inZoomIn, 0);
    EXPECT_TRUE(is(start));
    window->ZoomWithModifiers(inZoomOut, optionKey);
    // The standard state is compared after the same constraining to the screens, since it may
    // reach further than a window is allowed to.
    Rect standard = window->GetStandardState();
    ConstrainWindowRect(standard);
    EXPECT_TRUE(is(standard));
    // Were the standard state the same as the start, the check before would pass without any zoom
    // having happened.
    EXPECT_FALSE(is(start));
    const Rect alternative = window->GetAlternativeState();
    window->ZoomWithModifiers(inZoomIn, optionKey | cmdKey);
    EXPECT_TRUE(is(alternative));
    window->ZoomWithModifiers(inZoomIn, optionKey | cmdKey); // back from the alternative state
    EXPECT_TRUE(is(standard));
    EXPECT_TRUE(LaidOut(doc));

    // With the browser shown no zoom leaves the page area below 250.
    doc->ToggleBrowser(false);
    const short allowance = window->GetBrowserAllowance();
    ASSERT_GT(allowance, 0);
    window->ZoomWithModifiers(inZoomIn, optionKey | cmdKey);
    // With the default panel of 180 the allowance is 179, so the window ends at 429 instead of the
    // alternative state's own width.
    EXPECT_EQ(WindowWidth(doc), 250 + allowance);
    EXPECT_TRUE(LaidOut(doc));

    // With plain zooming set the window manager's zoom runs as it is.
    gPrefFile->settings.plainZoom = 1;
    Rect before = Interior(doc);
    // These are the modifiers that led to the alternative state above. Ending neither there nor at
    // the old place shows that they no longer choose the target.
    window->ZoomWithModifiers(inZoomOut, optionKey | cmdKey);
    EXPECT_FALSE(is(alternative));
    EXPECT_FALSE(is(before));
    gPrefFile->settings.plainZoom = 0;
}

TEST_F(DocWindowTest, TheWindowStateIsSavedOnCloseAndReadBackClamped)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    const Rect placed { 120, 140, 620, 940 };
    doc->GetPanes().window->SetBoundsRect(placed);
    // From the default 180, moving the divider 60 pixels to the left makes the panel 240 wide, the
    // value looked for in the file and again after reopening.
    doc->SetBrowserWidth(-60, true);
    doc->ToggleRuler();
    // Read while the window still exists; the close below ends it, and the saved zoom rectangle is
    // compared with this copy.
    const Rect user = doc->GetPanes().window->GetUserState();
    ASSERT_TRUE(doc->Close(false));
    noterec::GeneralPrefs saved = StateOf("Notes.quillbox");
    EXPECT_EQ(saved.browserWidth, 240);
    EXPECT_EQ(saved.rulerShown, 0);
    EXPECT_EQ(saved.browserShown, 1);
    EXPECT_EQ(saved.zoomRect.left, user.left);
    EXPECT_EQ(saved.zoomRect.bottom, user.bottom);

    doc = Open();
    Rect reopened = Interior(doc);
    EXPECT_TRUE(EqualRect(&reopened, &placed));
    EXPECT_EQ(Width(doc->GetPanes().sidePanel), 240);
    EXPECT_FALSE(doc->IsRulerShown());
    EXPECT_FALSE(doc->GetPanes().tabRuler->IsVisible());
    EXPECT_TRUE(LaidOut(doc));
    ASSERT_TRUE(doc->Close(false));

    // Values out of range are brought back: the panel's width into 155-500, the rectangles
    // onto the screens.
    struct Case {
        int16_t browserWidth;
        // The stored rectangle lists top before left, while the wanted values below name left
        // first: { 60, 70, 460, 970 } opens at left 70 and top 60.
        noterec::Rect16 windowRect;
        uint8_t browserShown;
        short wantWidth;
        short wantLeft, wantTop;
    };
    // The first two cases pass the panel's limits on either side, 90 becoming 155 and 700 becoming
    // 500, the latter with the panel hidden. The third has a valid width but a window far off the
    // screens, which is brought to left 30 and top 50.
    for (const Case& c : { Case { 90, { 50, 50, 350, 480 }, 1, 155, 50, 50 },
             Case { 700, { 60, 70, 460, 970 }, 0, 500, 70, 60 },
             Case { 200, { 5000, 9000, 5300, 9400 }, 1, 200, 30, 50 } }) {
        // The state can be written only while no document holds the file, so every pass ends with
        // a close that must succeed.
        WriteState("Notes.quillbox", [&](noterec::GeneralPrefs& s) {
            s.browserWidth = c.browserWidth;
            s.windowRect = c.windowRect;
            s.browserShown = c.browserShown;
        });
        doc = Open();
        EXPECT_EQ(Width(doc->GetPanes().sidePanel), c.wantWidth) << c.browserWidth;
        EXPECT_EQ(doc->IsBrowserShown(), c.browserShown != 0);
        EXPECT_EQ(Interior(doc).left, c.wantLeft);
        EXPECT_EQ(Interior(doc).top, c.wantTop);
        EXPECT_TRUE(LaidOut(doc));
        ASSERT_TRUE(doc->Close(false));
    }
}

TEST_F(DocWindowTest, TheTextOptionAndMediaZoomsAreReadUsedAndSavedOnHideAndClose)
{
    StartApp();
    // Written before the document opens, because the option and the zoom modes are taken over from
    // the file when its window is built.
    WriteState("Notes.quillbox", [](noterec::GeneralPrefs& s) {
        s.textOption = 1;
        s.pictureZoom = 3;
        s.movieZoom = 9; // no such mode: the pane keeps its own
    });
    TestDoc* doc = Open();
    const DocWindowPanes& p = doc->GetPanes();
    EXPECT_TRUE(p.body->IsEngineOption31());
    EXPECT_EQ(p.mediaPanes[0]->GetZoomMode(), 3);
    EXPECT_EQ(p.mediaPanes[1]->GetZoomMode(), 0);

    // Hiding the window writes its state; so does closing.
    p.body->SetEngineOption31(false);
    p.mediaPanes[1]->SetZoomMode(4);
    doc->GetPanes().window->SetBoundsRect(Rect { 100, 110, 500, 800 });
    // Hiding must store the state in the open file's record at once. It is read directly from
    // there below, without a close in between.
    doc->SetWindowShown(false);
    const noterec::GeneralPrefs& hidden = doc->GetNoteFile()->GetGeneralPrefs();
    EXPECT_EQ(hidden.textOption, 0);
    EXPECT_EQ(hidden.pictureZoom, 3);
    EXPECT_EQ(hidden.movieZoom, 4);
    EXPECT_EQ(hidden.windowRect.left, 110);
    doc->SetWindowShown(true);
    // Changed once more after the hiding, so the value 1 in the file can come only from the close
    // and not from the state stored earlier.
    p.mediaPanes[0]->SetZoomMode(1);
    ASSERT_TRUE(doc->Close(false));
    noterec::GeneralPrefs saved = StateOf("Notes.quillbox");
    EXPECT_EQ(saved.textOption, 0);
    EXPECT_EQ(saved.pictureZoom, 1);
    EXPECT_EQ(saved.movieZoom, 4);
}

TEST_F(DocWindowTest, ButtonsFollowThePageAndTopicStates)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    const DocWindowPanes& p = doc->GetPanes();
    CDBPage* page = doc->GetCurrentPage();
    ASSERT_NE(page, nullptr);
    CDBTopic* topic = page->GetParent();
    struct Case {
        bool topicLocked, pageLocked;
        bool newPage, deletePage, titleEditable;
    };
    // A locked page still lets its topic take new pages but cannot be deleted or renamed. A locked
    // topic refuses all three, even though the page itself is unlocked.
    for (const Case& c : { Case { false, false, true, true, true }, Case { false, true, true, false, false },
             Case { true, false, false, false, false } }) {
        // Only the lock bit is set or cleared and the other flags stay as they were. Each case
        // sets both locks outright, so nothing carries over from the case before.
        topic->SetFlags(
            uint16_t(c.topicLocked ? topic->GetFlags() | kTopicLocked : topic->GetFlags() & ~kTopicLocked));
        page->SetFlags(
            uint16_t(c.pageLocked ? page->GetFlags() | kPageLocked : page->GetFlags() & ~kPageLocked));
        // The flags were changed directly on the entries, so the buttons and the title are brought
        // up to date by hand before they are looked at.
        doc->UpdateButtons();
        bool editable = false, selectable = false, stylable = false;
        p.title->GetEditFlags(editable, selectable, stylable);
        EXPECT_EQ(p.newPageButton->GetOptionFlag(), c.newPage) << c.topicLocked << c.pageLocked;
        EXPECT_EQ(p.deletePageButton->GetOptionFlag(), c.deletePage) << c.topicLocked << c.pageLocked;
        EXPECT_EQ(editable, c.titleEditable) << c.topicLocked << c.pageLocked;
    }
    // The database buttons: the note database's is on; one without its database is disabled.
    EXPECT_TRUE(p.dataBaseButtons[0]->IsToggled());
    EXPECT_EQ(p.dataBaseButtons[3]->GetOptionFlag(), gGlobalScrapDB != nullptr);
    EXPECT_EQ(p.pageIndicator->pageNumber, 1);
    EXPECT_EQ(p.pageIndicator->pageCount, 1);
}

TEST_F(DocWindowTest, TheBodyDrawsItsTextAgainWhenTheWindowIsUpdated)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    CNoteDataBase* db = doc->GetNoteDataBase();
    // The first byte is the Pascal length, 4 for the letters that follow. The topic and its page
    // share this name.
    Str255 name = "\x04Soup";
    CDBTopic* topic = db->NewTopic(db->GetNumEntries(), nullptr, name, false);
    doc->GoToEntry(topic->NewPage(1, nullptr, nullptr, name, 0), true, true, true);
    Type(doc, "Onions and carrots");
    // Invalidating the background makes the update repaint the whole area, so text that is merely
    // left over from the typing cannot satisfy the check.
    doc->GetPanes().background->InvalidateFrame();
    doc->GetWindow()->ProcessUpdate();
    // The first line of the body in the window's pixels: the text is drawn there again.
    Rect32 frame;
    doc->GetBody()->GetFrameRect(frame);
    Rect body;
    // The pixels read below belong to the window's port, so the body's frame has to be brought
    // into window coordinates first.
    doc->GetBody()->FrameToWindowRect(frame, body);
    PixMapHandle map = GetPortPixMap(GetWindowPort(doc->GetWindow()->GetMacWindow()));
    const auto* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(map));
    // Rows are stepped by the map's own row length in bytes, which may be more than four times the
    // width.
    const long rowBytes = GetPixRowBytes(map);
    // Counts the pixels that are not white in the first 12 rows and 100 columns of the body. The
    // mask drops the top byte, which is no colour, and more than 40 of the 1200 pixels must be
    // inked.
    int inked = 0;
    for (int y = body.top; y < body.top + 12; ++y)
        for (int x = body.left; x < body.left + 100; ++x)
            inked += (*reinterpret_cast<const uint32_t*>(base + y * rowBytes + x * 4) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(inked, 40);
}

// Records the commands it is sent.
class CommandLog : public CBureaucrat {
public:
    void HandleCommand(long command) override { commands.push_back(command); }
    std::vector<long> commands;
};

TEST_F(DocWindowTest, AModifierClickInTheTitleBarPopsTheTopicsUpInsteadOfMoving)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("Notes.quillbox"));
    CDocWindow* window = doc->GetPanes().window;
    window->Select();
    CommandLog log;
    // The log is a local object, so the global target must be put back before the function ends,
    // or it would point to an object that no longer exists.
    CBureaucrat* savedTarget = gTarget;
    gTarget = &log;
    const Rect before = Interior(doc);
    for (uint16_t modifiers : { uint16_t(cmdKey), uint16_t(optionKey), uint16_t(controlKey) }) {
        EventRecord click {};
        click.what = mouseDown;
        click.modifiers = modifiers;
        // A Point takes the vertical value first: 10 pixels above the interior, thus in the title
        // bar, and 40 to the right of its left edge.
        click.where = Point { short(before.top - 10), short(before.left + 40) };
        window->MoveRecorded(&click);
    }
    gTarget = savedTarget;
    // One command for each modifier, tried on its own. The log would also show a second command
    // for a single click.
    EXPECT_EQ(
        log.commands, (std::vector<long> { kTopicsPopUpCommand, kTopicsPopUpCommand, kTopicsPopUpCommand }));
    Rect after = Interior(doc);
    EXPECT_TRUE(EqualRect(&before, &after));
}

TEST_F(DocWindowTest, TheBackgroundIsTheChosenPatternAndAMissingOneChangesNothing)
{
    StartApp();
    // Starting from another number makes the choice of 0 a real change. Otherwise it would count
    // as the current pattern and nothing would be loaded.
    gPrefFile->settings.backgroundPattern = 1;
    app->SetBackgroundPattern(0, nullptr);
    EXPECT_EQ(gPrefFile->settings.backgroundPattern, 0);
    PixPatHandle loaded = gBackgroundPixPat;
    ASSERT_NE(loaded, nullptr);
    app->SetBackgroundPattern(0, nullptr); // the current one: nothing happens
    // The same handle shows that the pattern was not loaded a second time.
    EXPECT_EQ(gBackgroundPixPat, loaded);
    // There is no pattern 40. The exception has to come before anything is replaced, so the
    // setting and the loaded pattern are both checked afterwards.
    EXPECT_THROW(app->SetBackgroundPattern(40, nullptr), CException);
    EXPECT_EQ(gPrefFile->settings.backgroundPattern, 0);
    EXPECT_EQ(gBackgroundPixPat, loaded);
}

TEST_F(DocWindowTest, EachBackgroundPatternHasItsNamedItemAndColoursOfItsOwn)
{
    StartApp();
    MenuRef menu = gMenuBar->GetMenuRef(1600);
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> names { "Grey Dots", "Blue Weave", "Sand", "Green Check", "Pinstripes",
        "Lilac Diamonds" };
    // Six names and two further items make eight.
    ASSERT_EQ(CountMenuItems(menu), short(names.size() + 2)) << "the patterns, a line, the picture";
    // The colours of one tile of the loaded pattern, drawn offscreen.
    auto tile = [] {
        GWorldPtr world = nullptr;
        const Rect r { 0, 0, 8, 8 };
        EXPECT_EQ(NewGWorld(&world, 32, &r, nullptr, nullptr, 0), noErr);
        CGrafPtr savedPort = nullptr;
        GDHandle savedDevice = nullptr;
        // SetGWorld changes the port and device for all drawing that follows, so the current ones
        // are saved here and restored before the offscreen world is disposed of.
        GetGWorld(&savedPort, &savedDevice);
        SetGWorld(world, nullptr);
        FillCRect(&r, gBackgroundPixPat);
        // A set keeps each colour once, so its size is the number of different colours in the 64
        // pixels.
        std::set<uint32_t> colours;
        for (short v = 0; v < 8; ++v)
            for (short h = 0; h < 8; ++h) {
                RGBColor c;
                GetCPixel(h, v, &c);
                // QuickDraw's components have 16 bits. The upper 8 of each are packed as red,
                // green and blue, so 0xFFFF, 0x8080, 0 becomes 0xFF8000.
                colours.insert(uint32_t((c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8)));
            }
        SetGWorld(savedPort, savedDevice);
        DisposeGWorld(world);
        return colours;
    };
    std::set<std::set<uint32_t>> seen;
    // Counts down from 5 to 0 and so ends with pattern 0 chosen. The counter is signed, which lets
    // it pass below zero and end the loop.
    for (short n = short(names.size() - 1); n >= 0; --n) {
        SCOPED_TRACE(names[size_t(n)]);
        Str255 text;
        // Menu items count from 1 and patterns from 0, so pattern n belongs to item n + 1.
        GetMenuItemText(menu, short(n + 1), text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), names[size_t(n)]);
        app->SetBackgroundPattern(n, nullptr);
        EXPECT_EQ(gPrefFile->settings.backgroundPattern, n);
        const std::set<uint32_t> colours = tile();
        EXPECT_EQ(colours.size(), 2u);
        // The insertion fails if an earlier pattern had exactly the same pair of colours. Two
        // patterns may still have one colour in common.
        EXPECT_TRUE(seen.insert(colours).second) << "a pattern of its own";
    }
}

} // namespace
} // namespace apptest
