// Clicks in the outline on the headless backend: selection, going to entries, double clicks,
// triangles, markers, empty space and the marquee; the context menu's titles, items, enabling
// and marks for each kind of selection; and moving locked entries to the trash.
#include "browser_fixture.h"

#include "browser/BrowserContextMenu.h"
#include "database/FilePage.h"
#include "database/NoteDataBase.h"
#include "database/PageAlias.h"
#include "dialogs/temp_note_database.h"
#include "framework/Bartender.h"
#include "platform/appearance/appearance.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"
#include "platform/text/utf.h"
#include "platform/url/url.h"
#include "platform/url/url_headless.h"
#include "support/temp_folder.h"
#include "views/Dialog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace btest {
namespace {

// Answers as the trash without a note file behind it, so the menu can be tested for a trash that a
// plain database holds.
class TestTrash : public CDataBase {
public:
    bool IsTrash() const override { return true; }
};
// The same for search results: the override is the one difference from an ordinary database.
class TestSearch : public CDataBase {
public:
    bool IsSearchResults() const override { return true; }
};

// What the menu showed, one line per item: "-" dimmed, "√" checked, "~" mixed, ">n" submenu.
std::string Describe(MenuHandle menu)
{
    // The prefixes stack in a fixed order, dimming before mark, so a dimmed and checked Unlock
    // reads "-√Unlock". An item that opens submenu 16 ends in ">16".
    std::string out;
    for (short i = 1; i <= CountMItems(menu); ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        // Menu text is in Mac Roman while the expected strings are UTF-8, so names with curly
        // quotes or an ellipsis would not match without this.
        std::string t = qb::text::RomanToUTF8(text + 1, text[0]);
        // A separator becomes "--", which keeps it apart from the single "-" that marks a dimmed
        // item.
        if (t == "-") {
            out += "--\n";
            continue;
        }
        CharParameter mark = 0;
        GetItemMark(menu, i, &mark);
        MenuID sub = 0;
        GetMenuItemHierarchicalID(menu, MenuItemIndex(i), &sub);
        out += std::string(IsMenuItemEnabled(menu, MenuItemIndex(i)) ? "" : "-")
            + (mark == kMenuRadicalMark     ? "√"
                    : mark == kMenuDashMark ? "~"
                                            : "")
            + t + (sub ? ">" + std::to_string(sub) : "") + "\n";
    }
    return out;
}

class BrowserClicks : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so this one must
        // stop by itself.
        if (HasFatalFailure())
            return;
        // The labels' submenu as start-up fills it.
        gMenuBar->AddMenu(kLabelSubmenuID, true, hierMenu, true);
        // Label n gets command cmdLabel + n, for n from 0 to 7, which is how a test can send
        // cmdLabel + 3 to set label 3.
        for (short label = 0; label < 8; ++label) {
            RGBColor colour;
            Str255 name;
            GetLabel(label, &colour, name);
            gMenuBar->InsertCommandItem(cmdLabel + label, name, kLabelSubmenuID, short(label));
        }
        // The tree in row order is Work with Plan and Notes, Home with List, then Loose. Plan is
        // the shown page at the start and nothing is selected; the expected strings in the tests
        // follow this order.
        work = AddTopic(db, "Work");
        plan = AddPage(work, "Plan");
        notes = AddPage(work, "Notes");
        home = AddTopic(db, "Home");
        list = AddPage(home, "List");
        loose = AddPage(db, "Loose");
        plan->MakeCurrent();
        db->ClearSelected();
        MakeBrowser(260, 300);
    }
    void TearDown() override
    {
        // The observer holds a pointer to this fixture and a test's responder may refer to its
        // local variables, so both are removed before anything is torn down.
        qb::menus::SetTrackingObserver(nullptr, nullptr);
        qb::dialogs::SetResponder(nullptr);
        BrowserTest::TearDown();
    }

    Point Global32(const Point32& f)
    {
        // Two conversions: from the outline's frame to the window, which accounts for scrolling,
        // then from the window to the screen, where mouse events are placed.
        Point w;
        browser->FrameToWindowPoint16(f, w);
        return Global(window, w.h, w.v);
    }
    // A point on an entry's name, triangle or marker.
    Point32 OnName(CDBEntry* e)
    {
        // Positions are worked out from the entry's present origin, so call this again after rows
        // have opened, closed or moved. A topic's name is hit 20 pixels further right than a
        // page's, past the triangle.
        Point32 o = browser->GetEntryOrigin(e);
        return e->IsTopic() ? Point32 { o.v + browser->GetTopicRowHeight() / 2, o.h + 56 }
                            : Point32 { o.v + browser->GetPageRowHeight() / 2, o.h + 36 };
    }
    Point32 OnTriangle(CDBEntry* e)
    {
        // Half a page row is used for topics too, unlike on the name, where a topic's own row
        // height counts.
        Point32 o = browser->GetEntryOrigin(e);
        return Point32 { o.v + browser->GetPageRowHeight() / 2, o.h + 21 };
    }
    Point32 OnMarker(CDBEntry* e)
    {
        Point32 o = browser->GetEntryOrigin(e);
        return Point32 { o.v + browser->GetPageRowHeight() / 2, o.h + 12 };
    }
    // Vertical comes first: 280 down, 120 across. The point is inside the 300-pixel pane, and the
    // tree must stay short enough to end above it.
    Point32 Empty() { return Point32 { 280, 120 }; }

    // All presses and releases are sent before the steps run, so the two clicks of a double click
    // have no event steps between them. The steps grow with the count to leave time for each
    // click.
    void Click(const Point32& f, UInt16 modifiers = 0, int button = 1, int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            qb::headless::MouseDown(Global32(f), modifiers, button, 1);
            qb::headless::MouseUp(Global32(f), modifiers, button, 1);
        }
        RunTimedSteps(4 * count);
    }
    // The menus shown from now on: their descriptions; each is closed choosing nothing.
    void WatchMenus()
    {
        // The observer is a plain function with a data pointer, so the lambda captures nothing and
        // gets the fixture through that pointer. It can be called with no menu open, when there is
        // nothing to note.
        qb::menus::SetTrackingObserver(
            [](void* data) {
                auto* self = static_cast<BrowserClicks*>(data);
                auto open = qb::menus::OpenMenus();
                if (open.empty())
                    return;
                self->shownMenus.push_back(Describe(open[0].menu));
                qb::menus::EndTracking(0);
            },
            this);
    }
    std::string Selected()
    {
        std::string out;
        // Visits the selected entries at all depths, the root included, in tree order whatever the
        // order of clicking. Selecting List and then Notes still gives "Notes,List".
        db->ForEachMarked(
            [&](CDBEntry* e) {
                Str255 n;
                e->GetName(n);
                out += (out.empty() ? "" : ",") + std::string(reinterpret_cast<char*>(n + 1), n[0]);
            },
            true, true);
        return out;
    }
    // Fills in the info that DoEntryCommand takes, so a test calls this again after changing the
    // selection and before sending a command. An empty string means that no menu was built.
    std::string MenuFor(CDBEntry* clicked, EntryMenuInfo& info)
    {
        MenuHandle menu = browser->BuildContextMenu(clicked, info);
        if (!menu)
            return "";
        std::string d = Describe(menu);
        // The menu belongs to the caller. Its submenus are found by ID and can still be read by
        // SubmenuText after this.
        DisposeMenu(menu);
        return d;
    }
    std::string SubmenuText(short id) { return Describe(GetMenuHandle(id)); }

    CDBTopic *work = nullptr, *home = nullptr;
    CDBNotePage *plan = nullptr, *notes = nullptr, *list = nullptr, *loose = nullptr;
    std::vector<std::string> shownMenus;
};

TEST_F(BrowserClicks, ClicksSelectExtendAndGoToEntries)
{
    Click(OnName(notes));
    EXPECT_EQ(Selected(), "Notes");
    ASSERT_EQ(document.wentTo.size(), 1u);
    EXPECT_EQ(document.wentTo[0].first, notes);

    // Extend adds and removes rows; neither goes anywhere.
    Click(OnName(list), shiftKey);
    EXPECT_EQ(Selected(), "Notes,List");
    // Command-click on a selected row takes it out again and leaves List, where a plain click
    // would have selected Notes alone.
    Click(OnName(notes), cmdKey);
    EXPECT_EQ(Selected(), "List");
    EXPECT_EQ(document.wentTo.size(), 1u);

    // Option-click elsewhere closes the branch that holds the shown page.
    plan->MakeCurrent();
    Click(OnName(loose), optionKey);
    EXPECT_FALSE(work->IsExpanded());
    EXPECT_EQ(document.wentTo.back().first, loose);

    // A single click on the shown topic does nothing more; a double click makes it the top node.
    Expand(work);
    plan->MakeCurrent();
    // Earlier clicks have already been noted, so the check compares with the count at this point
    // rather than with zero.
    const size_t gone = document.wentTo.size();
    Click(OnName(work));
    EXPECT_EQ(document.wentTo.size(), gone);
    EXPECT_EQ(db->GetCurrentTopic(), db);
    Click(OnName(work), 0, 1, 2);
    EXPECT_EQ(db->GetCurrentTopic(), work);
}

// Home does not hold the shown page, which stays Plan, so the double click leaves the top node at
// the root. On Work, which holds Plan, the same double click would make it the top node.
TEST_F(BrowserClicks, ADoubleClickOnAnotherTopicOnlyGoesToIt)
{
    Click(OnName(home), 0, 1, 2);
    EXPECT_EQ(db->GetCurrentTopic(), db);
    ASSERT_FALSE(document.wentTo.empty());
    EXPECT_EQ(document.wentTo.back().first, home);
}

TEST_F(BrowserClicks, ADoubleClickOpensAFilePagesFileButNeverRunsIt)
{
    qb::url::InstallFileManagerTarget();
    // The launches are kept in a list outside the fixture, so it is emptied before the test and
    // again at its end.
    qb::headless::ResetLaunches();
    qb::test::TempFolder dir("browser-clicks");
    ASSERT_TRUE(dir.Made());
    const std::string letter = dir.Path() + "/letter.txt", script = dir.Path() + "/run.sh";
    std::ofstream(letter) << "Dear reader";
    std::ofstream(script) << "#!/bin/sh\necho hi\n";
    // Gives the script its execute permission; together with its first line this makes it a
    // program rather than a text document.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Puts a page for the file at the end of the root. The outline already exists by now, hence
    // the full redraw once both pages are in.
    auto filePage = [&](const std::string& path) {
        FSSpec spec;
        EXPECT_EQ(qb::files::MakeFSSpec(path, spec), noErr);
        auto* page = new CDBPageFileAlias;
        page->Init(&file, db, spec);
        db->AddEntry(db->GetNumEntries(), page, false);
        return page;
    };
    CDBPageFileAlias* letterPage = filePage(letter);
    CDBPageFileAlias* scriptPage = filePage(script);
    FullRedraw();
    // The first click goes to the page, which the stand-in leaves to the test.
    letterPage->MakeCurrent();
    Click(OnName(letterPage), 0, 1, 2);
    EXPECT_EQ(qb::headless::OpenedDocuments(), std::vector<std::string> { letter });
    // With the command key the double click shows the file in its folder instead of opening it,
    // and goes to a separate list.
    Click(OnName(letterPage), cmdKey, 1, 2);
    EXPECT_EQ(qb::headless::RevealedItems(), std::vector<std::string> { letter });
    // A program is never started.
    scriptPage->MakeCurrent();
    Click(OnName(scriptPage), 0, 1, 2);
    // The list still holds the letter from before, so the unchanged single item shows that the
    // script was not added.
    EXPECT_EQ(qb::headless::OpenedDocuments(), std::vector<std::string> { letter });
    qb::headless::ResetLaunches();
}

TEST_F(BrowserClicks, TrianglesOpenAndCloseOneOrAllSiblings)
{
    // Without a modifier the click changes Home alone, and it neither selects the topic nor goes
    // to it.
    Click(OnTriangle(home));
    EXPECT_FALSE(home->IsExpanded());
    EXPECT_TRUE(work->IsExpanded());
    EXPECT_TRUE(document.wentTo.empty());
    EXPECT_EQ(Selected(), "");

    // With option the clicked topic decides for its siblings. Work is open and Home closed, so
    // both end closed rather than each being switched; the next option-click on closed Home opens
    // both.
    Click(OnTriangle(work), optionKey);
    EXPECT_FALSE(work->IsExpanded());
    EXPECT_FALSE(home->IsExpanded());
    Click(OnTriangle(home), optionKey);
    EXPECT_TRUE(work->IsExpanded());
    EXPECT_TRUE(home->IsExpanded());
}

TEST_F(BrowserClicks, MarkersStartTheirOwnDrags)
{
    // Makes the database's current entry differ from the shown page, so there are two markers to
    // press: Plan carries the shown one and List the current one.
    db->SetCurrentEntry(list, false);
    Click(OnMarker(plan));
    EXPECT_EQ(browser->GetDragKind(), kDragShownMarker);
    Click(OnMarker(list));
    EXPECT_EQ(browser->GetDragKind(), kDragCurrentMarker);
    EXPECT_EQ(Selected(), "");
}

TEST_F(BrowserClicks, ContextClicksOpenTheMenuForTheRowOrTheTopNode)
{
    WatchMenus();
    // Selected beforehand to show that a secondary click on an unselected row replaces the
    // selection instead of adding to it.
    notes->SetSelected(true);
    Click(OnName(list), 0, 2); // the secondary button selects the row alone
    EXPECT_EQ(Selected(), "List");
    Click(OnName(list), controlKey);
    // With no row under the pointer the menu is for the top node, which becomes the selection:
    // here the root.
    Click(Empty(), controlKey);
    EXPECT_EQ(Selected(), "Root");
    ASSERT_EQ(shownMenus.size(), 3u);
    EXPECT_EQ(shownMenus[0].substr(0, shownMenus[0].find('\n')), "Duplicate Page “List”");
    EXPECT_EQ(shownMenus[2].substr(0, shownMenus[2].find('\n')), "New Page");

    // A press held still for half a second opens it too.
    qb::headless::MouseDown(Global32(OnName(notes)), 0, 1, 1);
    // The release is sent with 40 where Click passes 1, which makes this a held press instead of a
    // click.
    qb::headless::MouseUp(Global32(OnName(notes)), 0, 1, 40);
    RunTimedSteps(4);
    ASSERT_EQ(shownMenus.size(), 4u);
    EXPECT_EQ(Selected(), "Notes");

    // A plain click on empty space deselects everything.
    Click(Empty());
    EXPECT_EQ(Selected(), "");
    EXPECT_TRUE(document.wentTo.empty());
    EXPECT_EQ(shownMenus.size(), 4u);
}

TEST_F(BrowserClicks, TheFirstClickIntoAnInactiveWindowSelectsTheRow)
{
    WatchMenus();
    // The second window starts at 600 across while the outline's window ends at 460, so it takes
    // the front without covering the rows to be clicked.
    CWindow* front = NewDirector("front")->OpenWindow(vtest::R(600, 60, 800, 200));
    front->Select();
    RunSteps(3);
    ASSERT_FALSE(window->IsReallyActive());
    Click(OnName(list));
    EXPECT_EQ(Selected(), "List");
    EXPECT_TRUE(shownMenus.empty());

    // The other window is brought forward again so that the second click, like the first, meets an
    // inactive window.
    front->Select();
    RunSteps(3);
    // The secondary button selects the row and also opens its menu in an inactive window, where
    // the plain click opened none.
    Click(OnName(notes), 0, 2);
    EXPECT_EQ(Selected(), "Notes");
    EXPECT_EQ(shownMenus.size(), 1u);
}

TEST_F(BrowserClicks, TheMarqueeTogglesRowsRelativeToTheSelection)
{
    // From the right of the rows up across Plan and Notes.
    const Point32 start { OnName(notes).v + 2, 200 }, end { OnName(plan).v, 40 };
    // The pointer moves in two stages, a small rise with a long way left, then on to the end, so
    // the marquee is drawn at more than one size before the release.
    auto drag = [&](UInt16 modifiers) {
        qb::headless::MouseDown(Global32(start), modifiers, 1, 1);
        qb::headless::MouseMove(Global32(Point32 { start.v - 3, 120 }), modifiers, 3);
        qb::headless::MouseMove(Global32(end), modifiers, 4);
        qb::headless::MouseUp(Global32(end), modifiers, 1, 4);
        RunTimedSteps(8);
    };
    // List lies outside the marquee; its loss from the result shows that a drag without shift
    // starts from an empty selection.
    list->SetSelected(true);
    drag(0);
    EXPECT_EQ(Selected(), "Plan,Notes");
    EXPECT_FALSE(browser->IsMarqueeActive());
    // The marquee must leave no lines behind once it is gone.
    EXPECT_TRUE(SameAsFullRedraw());

    // With shift the selection stays and rows in the marquee change.
    plan->SetSelected(false);
    list->SetSelected(true);
    // Notes and List are selected when this drag begins. The marquee covers Plan and Notes, so
    // Plan turns on, Notes turns off and List, outside it, stays: "Plan,List".
    drag(shiftKey);
    EXPECT_EQ(Selected(), "Plan,List");
}

TEST_F(BrowserClicks, TheMenuFitsEachKindOfSelection)
{
    // One tree serves all the cases: Home is locked and now holds an alias of Plan, Work is kept
    // sorted and Plan has a label.
    auto* alias = AddAlias(home, plan);
    home->SetFlags(uint16_t(home->GetFlags() | kTopicLocked));
    work->SetFlags(uint16_t(work->GetFlags() | kTopicSorted));
    plan->SetLabel(2);
    struct Case {
        const char* name;
        std::vector<CDBEntry*> selected;
        CDBEntry* clicked;
        const char* menu;
    };
    // Each text is the whole menu, so a missing, extra or moved item fails too. Selections with a
    // topic export through submenu 20, pages and aliases alone through 21. The alias cannot be
    // moved because its parent, Home, is locked. In the mixed case Work is sorted and Home is not,
    // and Home is locked and the others are not, which gives the "~" marks, yet moving to the
    // trash stays enabled.
    const std::vector<Case> cases = {
        { "one topic", { work }, work,
            "Open\n--\nRename…\nNew Page\nNew Topic…\n--\nDuplicate Topic “Work”\n"
            "Move Topic “Work” to Trash\n--\nPrint Topic “Work”…\nGet Info\nExport Topic “Work”>20\n--\n"
            "Sort By>17\n√Keep Sorted\n--\nLabel>16\nLock\n√Unlock\n--\nEncrypt\n√Decrypt\n" },
        { "a locked topic", { home }, home,
            "Open\n--\n-Rename…\n-New Page\n-New Topic…\n--\nDuplicate Topic “Home”\n"
            "-Move Topic “Home” to Trash\n--\nPrint Topic “Home”…\nGet Info\nExport Topic “Home”>20\n--\n"
            "-Sort By>17\n-Keep Sorted\n--\nLabel>16\n√Lock\nUnlock\n--\n-Encrypt\n-√Decrypt\n" },
        { "one page", { plan }, plan,
            "Duplicate Page “Plan”\nMove Page “Plan” to Trash\n--\nPrint Page “Plan”…\nGet Info\n"
            "Export Page “Plan”>21\n--\nLabel>16\nLock\n√Unlock\n--\nEncrypt\n√Decrypt\n" },
        { "pages", { plan, notes }, notes,
            "Duplicate Pages\nMove Pages to Trash\n--\nPrint Pages…\nGet Info\nExport Pages>21\n--\n"
            "Label>16\nLock\n√Unlock\n--\nEncrypt\n√Decrypt\n" },
        { "an alias", { alias }, alias,
            "Open\n--\nDuplicate Alias “Plan”\n-Move Alias “Plan” to Trash\n--\n"
            "Print Alias “Plan”…\nGet Info\nExport Alias “Plan”>21\n--\nLabel>16\n-Lock\n-√Unlock\n"
            "--\nShow Original\n" },
        { "mixed", { work, home, loose }, loose,
            "Duplicate Selection\nMove Selection to Trash\n--\nPrint Selection…\nGet Info\n"
            "Export Selection>20\n--\nSort By>17\n~Keep Sorted\n--\nLabel>16\n~Lock\n~Unlock\n--\nEncrypt\n"
            "√Decrypt\n" },
        { "the root", { db }, db,
            "New Page\nNew Topic…\n--\nPrint Note File…\nGet Info\nExport Note File>20\n--\nSort By>17\n"
            "Keep Sorted\n--\nLabel>16\n-Lock\n-√Unlock\n--\nEncrypt\n√Decrypt\n" },
    };
    for (const Case& c : cases) {
        // The selection of one case must not reach the next, and the root's own mark is cleared
        // with a call of its own.
        db->ClearSelected();
        db->SetSelected(false);
        for (CDBEntry* e : c.selected)
            e->SetSelected(true);
        EntryMenuInfo info;
        EXPECT_EQ(MenuFor(c.clicked, info), c.menu) << c.name;
    }

    // The submenus' marks: one of two pages has label 2; the sorted topic's key is the name.
    db->ClearSelected();
    plan->SetSelected(true);
    notes->SetSelected(true);
    EntryMenuInfo info;
    MenuFor(notes, info);
    const std::string labels = SubmenuText(kLabelSubmenuID);
    // Plan's label 2 and the different label of Notes each apply to one of the two pages, so two
    // items are marked as mixed and none is checked.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), '~'), 2) << labels;
    db->ClearSelected();
    work->SetSelected(true);
    MenuFor(work, info);
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the text begins with the checked Name item.
    EXPECT_EQ(SubmenuText(kSortSubmenuID).rfind("√Name\n", 0), 0u);
    const std::string exports = SubmenuText(kExportTopicsSubmenuID);
    EXPECT_EQ(exports, "Pages and Topics to Files…\nInto a New Note File…\nInto One Text File…\n")
        << "the exports are offered";

    // Nothing selected: no menu.
    db->ClearSelected();
    // An entry is still passed as clicked, so this shows that the menu depends on the selection
    // and not on the click.
    EXPECT_EQ(MenuFor(work, info), "");
}

TEST_F(BrowserClicks, TheTrashAndSearchResultsOfferLess)
{
    auto* bin = new TestTrash;
    // Adding it to this list hands the deletion to TearDown, which runs after the outline is gone.
    databases.push_back(bin);
    Str255 name = { 5, 'T', 'r', 'a', 's', 'h' };
    bin->InitDataBase(&file, name);
    bin->SetShown(true);
    CDBNotePage* gone = AddPage(bin, "Gone");
    browser->SetDatabase(bin);
    bin->SetSelected(true);
    EntryMenuInfo info;
    EXPECT_EQ(MenuFor(bin, info), "Empty Trash\nGet Info\n--\nSort By>17\nKeep Sorted\n--\nLabel>16\n");
    bin->SetSelected(false);
    gone->SetSelected(true);
    // A page in the trash can be labelled, locked and encrypted, but the menu does not offer to
    // duplicate, export, print or trash it.
    EXPECT_EQ(MenuFor(gone, info), "Get Info\n--\nLabel>16\nLock\n√Unlock\n--\nEncrypt\n√Decrypt\n");

    auto* found = new TestSearch;
    databases.push_back(found);
    found->InitDataBase(&file, name);
    found->SetShown(true);
    CDBTopic* hit = AddTopic(found, "Hit");
    browser->SetDatabase(found);
    hit->SetSelected(true);
    // The menu is searched for single items instead of compared whole: search results take new
    // topics but no new pages or duplicates.
    const std::string menu = MenuFor(hit, info);
    EXPECT_EQ(menu.find("New Page"), std::string::npos) << menu;
    EXPECT_EQ(menu.find("Duplicate"), std::string::npos) << menu;
    EXPECT_NE(menu.find("New Topic…"), std::string::npos) << menu;
    browser->SetDatabase(db);
}

TEST_F(BrowserClicks, PrintInfoAndEmptyTrashReachTheDocumentAndTheTrash)
{
    db->ClearSelected();
    work->SetSelected(true);
    loose->SetSelected(true);
    EntryMenuInfo info;
    MenuFor(loose, info);
    browser->DoEntryCommand(cmdPrintEntries, info);
    // Printing is passed on to the document as a command number; the outline prints nothing
    // itself.
    EXPECT_EQ(document.documentCommands, std::vector<long> { 6003 }) << "the document prints the selection";
    // One info dialog for each selected entry, deep; the database root's is the database's.
    plan->SetSelected(true);
    // The selection has changed, so the info is built again before the next command.
    MenuFor(loose, info);
    browser->DoEntryCommand(cmdEntryInfo, info);
    // Plan is inside the selected Work and still gets its own dialog, after its parent and before
    // Loose.
    EXPECT_EQ(document.infoShown, (std::vector<CDBEntry*> { work, plan, loose }));
    db->ClearSelected();
    db->SetSelected(true);
    MenuFor(db, info);
    // The title decides the route: for the database itself the request goes out as a document
    // command, so the number of entry dialogs stays at three.
    ASSERT_EQ(info.title, kTitleDataBase);
    browser->DoEntryCommand(cmdEntryInfo, info);
    EXPECT_EQ(document.documentCommands, (std::vector<long> { 6003, 1002 }));
    EXPECT_EQ(document.infoShown.size(), 3u);

    // The trash of a note file: offered while it holds something, and emptied.
    dialogtest::TempNoteDataBase notes;
    CTrashDataBase* bin = notes.db->GetTrash();
    CDBTopic* old = notes.Topic(notes.db.get(), "Old");
    notes.Page(old, "Inside", "text");
    notes.db->TrashEntry(1, false);
    // The page inside moved along with its topic, so the trash has one entry at its top level, not
    // two.
    ASSERT_EQ(bin->GetNumEntries(), 1);
    browser->SetDatabase(bin);
    bin->SetSelected(true);
    EXPECT_EQ(MenuFor(bin, info).rfind("Empty Trash\n", 0), 0u);
    browser->DoEntryCommand(cmdEmptyTrash, info);
    EXPECT_EQ(bin->GetNumEntries(), 0);
    bin->SetSelected(true);
    // With the trash empty the item remains in the menu but is dimmed.
    EXPECT_EQ(MenuFor(bin, info).rfind("-Empty Trash\n", 0), 0u);
    // The outline must let go of this trash here: the temporary note file is destroyed at the end
    // of the test, before TearDown deletes the outline.
    browser->SetDatabase(db);
}

TEST_F(BrowserClicks, EntryNamesInTheMenuAreLiteral)
{
    // These characters are instructions when the Menu Manager parses item text: "(" dims an item,
    // ";" separates items, "^" sets an icon, "<" a style, "/" a key and "!" a mark. A name
    // inserted through that parsing would come out cut up or altered.
    const std::string oddName = "(A;B^0<I/C!";
    Str255 odd;
    odd[0] = uint8_t(oddName.size());
    std::memcpy(odd + 1, oddName.data(), oddName.size());
    work->SetName(odd);
    db->ClearSelected();
    work->SetSelected(true);
    EntryMenuInfo info;
    const std::string menu = MenuFor(work, info);
    EXPECT_NE(menu.find("\nDuplicate Topic “(A;B^0<I/C!”\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("\nMove Topic “(A;B^0<I/C!” to Trash\n"), std::string::npos) << menu;
}

TEST_F(BrowserClicks, OpenOnAnAliasGoesToItsTarget)
{
    auto* alias = AddAlias(home, notes);
    db->ClearSelected();
    alias->SetSelected(true);
    EntryMenuInfo info;
    ASSERT_EQ(MenuFor(alias, info).substr(0, 5), "Open\n");
    browser->DoEntryCommand(cmdOpenEntry, info);
    ASSERT_EQ(document.wentTo.size(), 1u);
    EXPECT_EQ(document.wentTo[0].first, notes);
    // The second value says that the target is to be selected as well.
    EXPECT_TRUE(document.wentTo[0].second);

    // For a topic it becomes the top node.
    db->ClearSelected();
    home->SetSelected(true);
    MenuFor(home, info);
    browser->DoEntryCommand(cmdOpenEntry, info);
    // Opening a topic moves the top node directly, which is why this looks at the database and not
    // at the document's list.
    EXPECT_EQ(db->GetCurrentTopic(), home);
}

TEST_F(BrowserClicks, CommandsChangeTheSelectedEntries)
{
    db->ClearSelected();
    plan->SetSelected(true);
    notes->SetSelected(true);
    EntryMenuInfo info;
    MenuFor(notes, info);
    browser->DoEntryCommand(cmdLabel + 3, info);
    EXPECT_EQ(plan->GetLabel(), 3);
    EXPECT_EQ(notes->GetLabel(), 3);
    browser->DoEntryCommand(cmdLockEntries, info);
    EXPECT_TRUE(plan->GetLocked() && notes->GetLocked());
    // The count covers both commands so far, labelling and locking, and together they have
    // committed once.
    EXPECT_EQ(document.commits, 1) << "the shown page is committed first";
    browser->DoEntryCommand(cmdDuplicateEntries, info);
    // Two pages and their two copies; being locked does not stop a page from being duplicated.
    EXPECT_EQ(work->GetNumEntries(), 4);

    // Renaming and new topics take the document's entry name dialog's answer: renaming starts
    // from the topic's name, a new topic from nothing; Cancel changes nothing.
    db->ClearSelected();
    home->SetSelected(true);
    MenuFor(home, info);
    auto nameOf = [](CDBEntry* e) {
        Str255 name;
        e->GetName(name);
        return std::string(reinterpret_cast<char*>(name + 1), name[0]);
    };
    document.nameAnswer = "Garden";
    browser->DoEntryCommand(cmdRenameTopic, info);
    EXPECT_EQ(nameOf(home), "Garden");
    document.nameAnswer = "Seeds";
    browser->DoEntryCommand(cmdNewTopicIn, info);
    // List was there already, so the new topic is the second entry, placed at the end.
    ASSERT_EQ(home->GetNumEntries(), 2);
    EXPECT_TRUE(home->GetEntry(2)->IsTopic());
    EXPECT_EQ(nameOf(home->GetEntry(2)), "Seeds");
    EXPECT_EQ(document.wentTo.back().first, home->GetEntry(2));
    document.nameAnswer.clear();
    browser->DoEntryCommand(cmdRenameTopic, info);
    browser->DoEntryCommand(cmdNewTopicIn, info);
    EXPECT_EQ(nameOf(home), "Garden");
    EXPECT_EQ(home->GetNumEntries(), 2);
    // Cancelled questions are noted too, so there are four. The third starts from "Garden", which
    // shows that renaming offers the present name and not the first one.
    const std::vector<std::pair<std::string, bool>> asked
        = { { "Home", false }, { "", true }, { "Garden", false }, { "", true } };
    EXPECT_EQ(document.askedNames, asked);
}

TEST_F(BrowserClicks, TrashingTopicsWithLockedEntriesAsksOnce)
{
    // The locks are on pages inside Work and Home, not on the topics themselves; Loose has no lock
    // and serves as the control.
    notes->SetFlags(uint16_t(notes->GetFlags() | kPageLocked));
    list->SetFlags(uint16_t(list->GetFlags() | kPageLocked));
    int asked = 0;
    DialogItemIndex answer = 0;
    // Answers in place of a dialog and counts the questions. Both variables are captured by
    // reference, so each case can set them anew without installing another responder.
    qb::dialogs::SetResponder([&](DialogRef, qb::dialogs::ModalKind) -> DialogItemIndex {
        ++asked;
        return answer;
    });
    struct Case {
        const char* name;
        DialogItemIndex answer;
        bool background, force;
        int asked;
        bool moved;
    };
    // Work and Home are moved together in one call, so consent costs one question, not two. In the
    // background nothing can be asked: there is a beep and the two stay. With force the answer of
    // 2, a refusal in the first case, is not requested at all. Loose goes to the trash in all four
    // cases.
    for (const Case& c : { Case { "refused", 2, false, false, 1, false },
             Case { "in the background", 1, true, false, 0, false },
             Case { "consented", 1, false, false, 1, true },
             Case { "with option", 2, false, true, 0, true } }) {
        asked = 0;
        answer = c.answer;
        gInBackground = c.background;
        // The beep count runs on across cases, so the difference is what belongs to this one.
        const int beeps = Beeps();
        browser->TrashEntries({ work, home, loose }, c.force, nullptr);
        // This is a global flag; it is cleared straight after the call so that the checks and
        // later cases run in the foreground.
        gInBackground = false;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(Beeps() - beeps, c.background ? 1 : 0) << c.name;
        EXPECT_EQ(work->GetParent() == trash && home->GetParent() == trash, c.moved) << c.name;
        EXPECT_EQ(loose->GetParent(), trash) << c.name;
        // Whatever reached the trash goes back to the end of the root, so the next case again
        // starts with all three outside it. The index is read anew for each entry because each
        // move shifts those left in the trash.
        for (CDBEntry* e :
            { static_cast<CDBEntry*>(work), static_cast<CDBEntry*>(home), static_cast<CDBEntry*>(loose) })
            if (e->GetParent() == trash)
                trash->MoveEntry(e->GetIndexInParent(), int16_t(db->GetNumEntries() + 1), db);
    }
    // Locked entries themselves stay.
    EXPECT_EQ(notes->GetParent(), work);
}

} // namespace
} // namespace btest
