// The outline's small panes on the headless backend: the header strip (geometry, icons by kind,
// what its notices redraw, clicks, the path pop-up, the drop target's rules), the scroll pane's
// shape, the modification date and the divider's limits.
#include "browser_fixture.h"

#include "browser/BrowserHead.h"
#include "browser/BrowserModified.h"
#include "browser/BrowserScrollPane.h"
#include "browser/BrowserStretch.h"
#include "browser/EntryDragTokens.h"
#include "database/PageAlias.h"
#include "platform/drag/headless_drag.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/utf.h"
#include "views/ColourIcon.h"

#include <algorithm>
#include <cstring>

namespace btest {
namespace {

class HelpBase : public CDataBase {
public:
    bool IsHelpDataBase() const override { return true; }
};
class SearchBase : public CDataBase {
public:
    bool IsSearchResults() const override { return true; }
};
class TrashBase : public CDataBase {
public:
    bool IsTrash() const override { return true; }
};

struct PName {
    explicit PName(const std::string& s)
    {
        bytes[0] = uint8_t(s.size());
        std::memcpy(bytes + 1, s.data(), s.size());
    }
    operator StringPtr() { return bytes; }
    Str255 bytes;
};

// The divider's document: it keeps the side panel's width as the drags change it.
class DividerDocument : public StandInDocument {
public:
    void SetBrowserWidth(short delta, bool show) override
    {
        calls.emplace_back(delta, show);
        if (!show)
            shown = false;
        else if (!shown)
            shown = true;
        else
            panel = short(panel - delta);
    }
    std::vector<std::pair<short, bool>> calls;
    short panel = 200;
    bool shown = true;
};

class BrowserPanes : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        if (HasFatalFailure())
            return;
        work = AddTopic(db, "Work");
        plan = AddPage(work, "Plan");
        notes = AddPage(work, "Notes");
        deep = AddTopic(work, "Deep");
        inner = AddPage(deep, "Inner");
        loose = AddPage(db, "Loose");
        loose->MakeCurrent();
        db->ClearSelected();
        MakePanes();
    }
    void TearDown() override
    {
        qb::menus::SetTrackingObserver(nullptr, nullptr);
        BrowserTest::TearDown();
    }

    void MakePanes()
    {
        director = NewDirector("doc");
        window = director->OpenWindow(vtest::R(60, 60, 460, 480));
        pane = new CBrowserScrollPane;
        pane->Init(window, window);
        pane->ChangeSizeBy(Rect { 0, 0, 200, 160 }, false);
        pane->PlaceInEnclosure(10, 10, false);
        scrollPane = pane;
        head = new CBrowserHead;
        head->Init(pane, pane, &document);
        head->SetDatabase(db);
        pane->SetHeader(head);
        browser = new CBrowser;
        browser->Init(pane, pane, &document, head);
        browser->FitToEnclosureInterior(true, true);
        pane->AttachPanorama(browser);
        browser->SetDatabase(db);
        browser->UpdateScrollBounds(false);
        modified = new CBrowserModified;
        modified->Init(window, window);
        modified->PlaceInEnclosure(10, 330, false);
        modified->SetDatabase(db);
        RunSteps(3);
    }

    // The header's pixels in window coordinates, row by row.
    std::vector<uint32_t> HeadPixels()
    {
        short w = 0, h = 0;
        head->GetSize(w, h);
        Rect r;
        head->FrameToWindowRect(Rect32 { 0, 0, h, w }, r);
        std::vector<uint32_t> out;
        for (short v = r.top; v < r.bottom; ++v)
            for (short x = r.left; x < r.right; ++x)
                out.push_back(PixelAt(window, x, v));
        return out;
    }
    // The header points whose pixels differ between two captures.
    Rect Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        short w = 0, h = 0;
        head->GetSize(w, h);
        Rect box { 32767, 32767, -32767, -32767 };
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i]) {
                const short x = short(i % size_t(w)), y = short(i / size_t(w));
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max<short>(box.right, short(x + 1));
                box.bottom = std::max<short>(box.bottom, short(y + 1));
            }
        return box;
    }
    Point HeadGlobal(short h, short v)
    {
        Rect r;
        head->FrameToWindowRect(Rect32 { v, h, v + 1, h + 1 }, r);
        return Global(window, r.left, r.top);
    }
    void ClickHead(short h, short v, UInt16 modifiers = 0, int button = 1)
    {
        qb::headless::MouseDown(HeadGlobal(h, v), modifiers, button, 1);
        qb::headless::MouseUp(HeadGlobal(h, v), modifiers, button, 1);
        RunTimedSteps(4);
    }
    // The menus shown from now on, as their items' texts; each is closed choosing `choice`.
    void WatchMenus(long choice)
    {
        menuChoice = choice;
        qb::menus::SetTrackingObserver(
            [](void* data) {
                auto* self = static_cast<BrowserPanes*>(data);
                auto open = qb::menus::OpenMenus();
                if (open.empty())
                    return;
                std::vector<std::string> items;
                for (short i = 1; i <= CountMItems(open[0].menu); ++i) {
                    Str255 text;
                    GetMenuItemText(open[0].menu, i, text);
                    items.push_back(qb::text::RomanToUTF8(text + 1, text[0]));
                }
                self->shown.push_back(items);
                qb::menus::EndTracking(self->menuChoice);
            },
            this);
    }

    CBrowserScrollPane* pane = nullptr;
    CBrowserHead* head = nullptr;
    CBrowserModified* modified = nullptr;
    CDBTopic *work = nullptr, *deep = nullptr;
    CDBNotePage *plan = nullptr, *notes = nullptr, *inner = nullptr, *loose = nullptr;
    std::vector<std::vector<std::string>> shown;
    long menuChoice = 0;
};

TEST_F(BrowserPanes, TheStripGrowsWithTheLineHeight)
{
    struct Case {
        short lineHeight, height, nameTop, nameBottom;
    };
    for (const Case& c : { Case { 8, 36, 22, 30 }, Case { 12, 38, 21, 33 }, Case { 20, 46, 21, 41 } }) {
        head->theLineHeight = c.lineHeight;
        head->CalcLayout();
        short w = 0, h = 0;
        head->GetSize(w, h);
        EXPECT_EQ(h, c.height) << c.lineHeight;
        EXPECT_EQ(head->GetNameRect().top, c.nameTop) << c.lineHeight;
        EXPECT_EQ(head->GetNameRect().bottom, c.nameBottom) << c.lineHeight;
        EXPECT_EQ(head->GetNameRect().right, w - 16);
        EXPECT_EQ(head->GetPopupIconPos().h, w - 10);
        // The tab is 22 pixels wide over the top 18; the band below spans the strip.
        RegionHolder outline(NewRgn());
        head->GetOutlineRgn(outline.Get());
        EXPECT_TRUE(PtInRgn(Point { 5, 21 }, outline.Get()));
        EXPECT_FALSE(PtInRgn(Point { 5, 22 }, outline.Get()));
        EXPECT_TRUE(PtInRgn(Point { 18, short(w - 1) }, outline.Get()));
        EXPECT_FALSE(PtInRgn(Point { short(h - 1), 5 }, outline.Get()));
    }
}

TEST_F(BrowserPanes, TheTopNodeShowsTheIconOfItsKind)
{
    auto root = [&](CDataBase* d) {
        d->InitDataBase(&file, PName("R"));
        databases.push_back(d);
        return static_cast<CDBTopic*>(d);
    };
    CDBTopic* help = root(new HelpBase);
    CDBTopic* helpTopic = AddTopic(help, "H");
    CDBTopic* search = root(new SearchBase);
    CDBTopic* trashRoot = root(new TrashBase);
    CDBTopic* scrap = root(new CDataBase);
    static_cast<CDataBase*>(scrap)->SetEncryptedRoot(true);
    CDBTopic* encrypted = root(new CDataBase);
    static_cast<CDataBase*>(encrypted)->SetEncryptedRoot(true);
    CDBTopic* locked = root(new CDataBase);
    locked->SetFlags(uint16_t(locked->GetFlags() | kTopicLocked));
    CDataBase* previousScrap = GetGlobalScrapDataBase();
    SetGlobalScrapDataBase(static_cast<CDataBase*>(scrap));
    auto flagged = [&](uint16_t flags) {
        CDBTopic* t = AddTopic(db, "F");
        t->SetFlags(uint16_t(t->GetFlags() | flags));
        return t;
    };
    struct Case {
        CDBTopic* topic;
        short icon;
    };
    for (const Case& c : { Case { helpTopic, kHelpTopicIcon },
             Case { flagged(kTopicLocked | kTopicEncrypted), kTopicLockedEncryptedIcon },
             Case { flagged(kTopicLocked), kTopicLockedIcon },
             Case { flagged(kTopicEncrypted), kTopicEncryptedIcon }, Case { work, kTopicIcon },
             Case { help, kHelpRootIcon }, Case { search, kSearchRootIcon }, Case { scrap, kScrapRootIcon },
             Case { encrypted, kEncryptedRootIcon }, Case { trashRoot, kTrashRootIcon },
             Case { locked, kLockedRootIcon }, Case { db, kNoteRootIcon } })
        EXPECT_EQ(CBrowserHead::GetTopNodeIconID(c.topic), c.icon) << c.icon;
    SetGlobalScrapDataBase(previousScrap);

    // Icons are centred in their box; the trash's sits one pixel right and one higher.
    for (short id : { kNoteRootIcon, kTrashRootIcon }) {
        head->SetTopNodeIcon(id);
        CEIcon icon(id, id);
        const Rect& b = icon.GetIconRect();
        const short h = short(2 + (17 - (b.right - b.left)) / 2),
                    v = short(3 + (18 - (b.bottom - b.top)) / 2);
        const short extra = id == kTrashRootIcon ? 1 : 0;
        EXPECT_EQ(head->GetIconPos().h, h + extra) << id;
        EXPECT_EQ(head->GetIconPos().v, v - extra) << id;
    }
}

TEST_F(BrowserPanes, NoticesRedrawOnlyWhatChanged)
{
    Expand(work);
    db->SetCurrentTopic(work);
    RunSteps(3);
    ASSERT_EQ(head->topNode, work);
    const Rect name = head->GetNameRect();

    // A rename redraws the name alone.
    std::vector<uint32_t> before = HeadPixels();
    work->SetName(PName("Projects and more"));
    RunSteps(2);
    Rect changed = Changed(before, HeadPixels());
    EXPECT_FALSE(EmptyRect(&changed));
    EXPECT_GE(changed.left, name.left);
    EXPECT_GE(changed.top, name.top);
    EXPECT_LE(changed.bottom, name.bottom);

    // Selecting it redraws its icon alone.
    before = HeadPixels();
    work->SetSelected(true);
    RunSteps(2);
    changed = Changed(before, HeadPixels());
    EXPECT_FALSE(EmptyRect(&changed));
    EXPECT_LE(changed.bottom, 22);
    EXPECT_LE(changed.right, 22);

    // Locking it changes its icon; the whole strip then looks as a full redraw draws it.
    work->SetLocked(true);
    RunSteps(2);
    EXPECT_EQ(head->GetIconID(), kTopicLockedIcon);
    before = HeadPixels();
    head->InvalidateFrame();
    window->ProcessUpdate();
    changed = Changed(before, HeadPixels());
    EXPECT_TRUE(EmptyRect(&changed));

    // A new top node brings its name and icon.
    db->SetCurrentTopic(deep);
    RunSteps(2);
    EXPECT_EQ(head->topNode, deep);
    EXPECT_EQ(head->GetIconID(), kTopicIcon);
}

TEST_F(BrowserPanes, TheIconSelectsTheTopNodeAndTheStripOpensThePath)
{
    db->SetCurrentTopic(deep);
    RunSteps(2);
    const Point icon = head->GetIconPos();
    const short ih = short(icon.h + 8), iv = short(icon.v + 7);
    ClickHead(ih, iv);
    EXPECT_TRUE(deep->IsSelected());
    ClickHead(ih, iv, shiftKey);
    EXPECT_FALSE(deep->IsSelected());

    // A context click selects it and shows the entry menu for it.
    WatchMenus(0);
    ClickHead(ih, iv, 0, 2);
    EXPECT_TRUE(deep->IsSelected());
    ASSERT_EQ(shown.size(), 1u);

    // The path runs from the top node to the root, names as they stand; choosing the third
    // item makes the root the top node.
    shown.clear();
    deep->SetName(PName("^0 (x)"));
    work->SetName(PName(""));
    WatchMenus((long(kPathMenuID) << 16) | 3);
    ClickHead(60, short(head->GetNameRect().top + 2));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<std::string> { "^0 (x)", " ", "Root" }));
    EXPECT_EQ(db->GetCurrentTopic(), db);

    // The first item, or no choice, changes nothing.
    for (long choice : { (long(kPathMenuID) << 16) | 1, 0L }) {
        db->SetCurrentTopic(deep);
        WatchMenus(choice);
        ClickHead(60, short(head->GetNameRect().top + 2));
        EXPECT_EQ(db->GetCurrentTopic(), deep);
    }
    // Right of the tab above the band is not the strip's.
    shown.clear();
    ClickHead(60, 5);
    EXPECT_TRUE(shown.empty());
}

TEST_F(BrowserPanes, TheStripTakesDropsIntoTheTopNodeOnly)
{
    db->SetCurrentTopic(work);
    RunSteps(2);
    Rect r;
    head->FrameToWindowRect(Rect32 { 25, 40, 26, 41 }, r);
    const Point inBand { r.top, r.left };
    head->FrameToWindowRect(Rect32 { 5, 60, 6, 61 }, r);
    const Point rightOfTab { r.top, r.left };
    EXPECT_TRUE(head->CanAcceptDrag(inBand));
    EXPECT_FALSE(head->CanAcceptDrag(rightOfTab));

    // Entering shows the feedback; leaving takes every pixel of it away again.
    const std::vector<uint32_t> plain = HeadPixels();
    head->DragEntered(nullptr);
    EXPECT_TRUE(head->IsDropHilited());
    Rect shown = Changed(plain, HeadPixels());
    EXPECT_FALSE(EmptyRect(&shown));
    head->DragExited(nullptr);
    EXPECT_FALSE(head->IsDropHilited());
    shown = Changed(plain, HeadPixels());
    EXPECT_TRUE(EmptyRect(&shown));

    // Not from itself, not into a locked top node.
    gDragSourceView = head;
    EXPECT_FALSE(head->CanAcceptDrag(inBand));
    gDragSourceView = nullptr;
    work->SetLocked(true);
    EXPECT_FALSE(head->CanAcceptDrag(inBand));
    work->SetLocked(false);

    // Moves from its own outline, copies from elsewhere, aliases into search results.
    struct Case {
        CView* source;
        bool search;
        short action;
    };
    auto* searchBase = new SearchBase;
    searchBase->InitDataBase(&file, PName("Found"));
    databases.push_back(searchBase);
    for (const Case& c : { Case { browser, false, kDropActionMove }, Case { nullptr, false, kDropActionCopy },
             Case { nullptr, true, kDropActionAlias }, Case { browser, true, kDropActionMove } }) {
        gDragSourceView = c.source;
        head->SetDatabase(c.search ? searchBase : db);
        EXPECT_EQ(head->GetDropAction(nullptr), c.action);
    }
    // Into search results only the own outline's entries (or other programs') arrive.
    head->SetDatabase(searchBase);
    gDragSourceView = window; // another view of the program
    EXPECT_FALSE(head->CanAcceptDrag(inBand));
    gDragSourceView = nullptr;
    head->SetDatabase(db);
}

TEST_F(BrowserPanes, TheDraggedTopNodeIsAnEntryOfThisProgramAndNoPlaceForItself)
{
    db->SetCurrentTopic(work);
    RunSteps(2);
    ASSERT_EQ(NewDrag(&head->theDrag), noErr);
    head->AddDragFlavors();
    gDragSourceView = head;
    // Its item names the top node for this program's windows.
    uint8_t bytes[4] = {};
    Size size = 4;
    uint32_t token = 0;
    ASSERT_EQ(GetFlavorData(head->theDrag, 1, FourCC("JWEN"), bytes, &size, 0), noErr);
    ASSERT_TRUE(entrytokens::FromBytes(bytes, size, token));
    EXPECT_EQ(entrytokens::Entry(token), work);
    FlavorFlags flags = 0;
    GetFlavorFlags(head->theDrag, 1, FourCC("JWEN"), &flags);
    EXPECT_EQ(flags & (flavorSenderOnly | flavorNotSaved), flavorSenderOnly | flavorNotSaved);
    // Its own outline offers no place: everything there lies inside the dragged topic.
    browser->DragEntered(nullptr);
    auto at = [&](CDBEntry* e, int32_t dv) {
        const Point32 o = browser->GetEntryOrigin(e);
        return Point32 { o.v + dv, o.h + 40 };
    };
    for (CDBEntry* e : std::vector<CDBEntry*> { plan, notes, deep, inner })
        EXPECT_EQ(browser->CalcDropPosition(at(e, 2)).mode, kPositionAtIndex);
    EXPECT_TRUE(browser->IsBeingDragged(inner));
    EXPECT_FALSE(browser->IsBeingDragged(loose));
    DisposeDrag(head->theDrag);
    head->theDrag = nullptr;
    entrytokens::Revoke({ token });
    gDragSourceView = nullptr;
}

TEST_F(BrowserPanes, ADropIntoTheTopNodeShowsOnTheStrip)
{
    db->SetCurrentTopic(work);
    RunSteps(2);
    work->SetFlags(uint16_t(work->GetFlags() | kTopicSorted)); // its gaps are a drop into it
    browser->DragEntered(nullptr);
    const Point32 o = browser->GetEntryOrigin(notes);
    const DBEntryPosition into = browser->CalcDropPosition(Point32 { o.v + 2, o.h + 40 });
    ASSERT_EQ(into.mode, kPositionAfterLast);
    ASSERT_EQ(into.pTopic, work);
    const std::vector<uint32_t> strip = HeadPixels();
    const std::vector<uint32_t> rows = Pixels();
    browser->DrawDropFeedback(into, true);
    Rect shown = Changed(strip, HeadPixels());
    EXPECT_FALSE(EmptyRect(&shown));
    EXPECT_EQ(Pixels(), rows) << "the outline's rows stay as they are";
    browser->DrawDropFeedback(into, false);
    shown = Changed(strip, HeadPixels());
    EXPECT_TRUE(EmptyRect(&shown));
    browser->DragExited(nullptr);
}

TEST_F(BrowserPanes, AFinishedDragTrashesTheTopNodeButNeverTheRoot)
{
    std::vector<std::string> offered;
    qb::drag::headless::SetOutsideReceiver([&](const std::vector<std::string>& targets, const auto&) {
        offered = targets;
        return false;
    });
    // The top node's icon dragged out of the window.
    auto dragOut = [&] {
        const Point icon = head->GetIconPos();
        const Point from = HeadGlobal(short(icon.h + 8), short(icon.v + 7));
        qb::headless::MouseDown(from, 0, 1, 1);
        qb::headless::MouseMove(Point { short(from.v + 6), short(from.h + 6) }, 0, 3);
        qb::headless::MouseMove(Point { 20, 5 }, 0, 6);
        qb::headless::MouseUp(Point { 20, 5 }, 0, 1, 9);
        RunTimedSteps(14);
    };
    db->SetCurrentTopic(deep);
    RunSteps(2);
    dragOut();
    EXPECT_EQ(head->GetDragTopic(), deep);
    EXPECT_EQ(document.commits, 1) << "the shown page is committed first";
    EXPECT_FALSE(offered.empty());
    head->DragFinished();
    EXPECT_EQ(deep->GetParent(), trash);

    db->SetCurrentTopic(db);
    RunSteps(2);
    dragOut();
    EXPECT_EQ(head->GetDragTopic(), db);
    head->DragFinished();
    EXPECT_EQ(work->GetParent(), db);
    EXPECT_EQ(db->GetParent(), nullptr);
    qb::drag::headless::SetOutsideReceiver(nullptr);
}

TEST_F(BrowserPanes, TheScrollPaneLeavesRoomForTheStrip)
{
    short w = 0, headHeight = 0;
    head->GetSize(w, headHeight);
    Rect32 interior, plain;
    pane->GetInteriorRect(interior);
    pane->CScrollPane::GetInteriorRect(plain);
    EXPECT_EQ(interior.top, plain.top + headHeight - 2);

    // Right of the tab over the top band the pane lets clicks through.
    Rect r;
    pane->FrameToWindowRect(Rect32 { 5, 30, 6, 31 }, r);
    EXPECT_FALSE(pane->ContainsWindowPoint(Point { r.top, r.left }));
    pane->FrameToWindowRect(Rect32 { 5, 10, 6, 11 }, r);
    EXPECT_TRUE(pane->ContainsWindowPoint(Point { r.top, r.left }));

    // A larger font grows the strip and moves the outline's top by as much.
    short bw = 0, bh = 0;
    browser->GetSize(bw, bh);
    document.fontSize = 24;
    head->SetFontFromDocument();
    short w2 = 0, h2 = 0;
    head->GetSize(w2, h2);
    EXPECT_GT(h2, headHeight);
    short bw2 = 0, bh2 = 0;
    browser->GetSize(bw2, bh2);
    EXPECT_EQ(bh2, bh - (h2 - headHeight));
}

TEST_F(BrowserPanes, TheModificationDateFollowsTheSelection)
{
    plan->SetModificationDate(3000000000u);
    notes->SetModificationDate(3000000100u);
    inner->SetModificationDate(3000000200u);
    loose->SetModificationDate(3000000050u);
    modified->RecalcDate(false);
    EXPECT_EQ(modified->GetDate(), 3000000050u) << "nothing selected: the shown page";

    // A burst of notices queues one chore, which takes the newest date among the selection.
    plan->SetSelected(true);
    notes->SetSelected(true);
    EXPECT_TRUE(modified->HasPendingChore());
    RunSteps(3);
    EXPECT_FALSE(modified->HasPendingChore());
    EXPECT_EQ(modified->GetDate(), 3000000100u);
    inner->SetSelected(true); // inside a closed topic
    RunSteps(3);
    EXPECT_EQ(modified->GetDate(), 3000000200u);
}

TEST_F(BrowserPanes, TheDividerKeepsThePanelWithinItsLimits)
{
    DividerDocument doc;
    auto* divider = new CBrowserStretch;
    divider->Init(&doc, window, window, 7, 300, 300, 10, sizFIXEDLEFT, sizFIXEDTOP);
    RunSteps(2);
    Rect r;
    divider->FrameToWindowRect(Rect32 { 100, 3, 101, 4 }, r);
    const Point start = Global(window, r.left, r.top);
    auto drag = [&](const std::vector<short>& moves) {
        doc.calls.clear();
        qb::headless::MouseDown(start, 0, 1, 1);
        uint32_t t = 2;
        for (short dh : moves) {
            qb::headless::MouseMove(Point { start.v, short(start.h + dh) }, 0, t);
            t += 2;
        }
        qb::headless::MouseUp(Point { start.v, short(start.h + moves.back()) }, 0, 1, t);
        RunTimedSteps(int(t) + 4);
    };
    struct Case {
        const char* name;
        short page, panel;
        bool shown;
        std::vector<short> moves;
        short panelAfter;
        bool shownAfter;
    };
    // The window's interior reaches 400 pixels right of the window's left edge; the divider
    // sits at 303, so "far right" past the middle of the rest of the span hides the browser.
    for (const Case& c : {
             Case { "wider, to at most 500", 600, 200, true, { -50, -400 }, 500, true },
             Case { "narrower, to at least 155", 600, 200, true, { 20, 60 }, 155, true },
             Case { "the page area keeps 250", 300, 200, true, { -100 }, 250, true },
             Case { "too narrow a page area", 240, 200, true, { -40 }, 200, true },
             Case { "far right hides", 600, 200, true, { 90 }, 200, false },
             Case { "and back shows", 600, 200, true, { 90, -20 }, 200, true },
             // A panel below its minimum beside a page area with little room: it grows only
             // by that room, whichever way the mouse goes.
             Case { "below the minimum, little room, right", 260, 120, true, { 20 }, 130, true },
             Case { "below the minimum, little room, left", 260, 120, true, { -30 }, 130, true },
         }) {
        doc.panel = c.panel;
        doc.shown = c.shown;
        divider->Tell(c.page, c.panel, c.shown);
        drag(c.moves);
        EXPECT_EQ(doc.panel, c.panelAfter) << c.name;
        EXPECT_EQ(doc.shown, c.shownAfter) << c.name;
        if (std::string(c.name) == "too narrow a page area") {
            EXPECT_TRUE(doc.calls.empty()) << c.name;
        }
    }

    // Leaving the interior and coming back goes on from the width last applied.
    doc.panel = 200;
    doc.shown = true;
    divider->Tell(600, 200, true);
    doc.calls.clear();
    qb::headless::MouseDown(start, 0, 1, 1);
    qb::headless::MouseMove(Point { start.v, short(start.h - 30) }, 0, 2);
    qb::headless::MouseMove(Point { short(start.v + 2000), short(start.h - 80) }, 0, 4);
    qb::headless::MouseMove(Point { start.v, short(start.h - 40) }, 0, 6);
    qb::headless::MouseUp(Point { start.v, short(start.h - 40) }, 0, 1, 8);
    RunTimedSteps(12);
    ASSERT_EQ(doc.calls.size(), 2u);
    EXPECT_EQ(doc.calls[0].first, -30);
    EXPECT_EQ(doc.calls[1].first, -10);
    EXPECT_EQ(doc.panel, 240);
}

} // namespace
} // namespace btest
