// The database palette: its stored width, the reopening order at start-up, row clicks with
// the work deferred while the application is in the background, reordering by drags, the
// state icons of closed files and whether the palette hides with the application.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/DocButtons.h"
#include "app/DocSwitcher.h"
#include "app/PaletteRows.h"
#include "database/EntryPosition.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/PasswordPrompt.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "dialogs/DBInfoDialog.h"
#include "framework/Application.h"
#include "framework/Chore.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/drag/headless_drag.h"
#include "platform/files/forks.h"
#include "platform/files/netfs.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/process/processes.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/pstring.h"
#include "platform/windows/windows.h"
#include "support/old_note_file_builder.h"
#include "views/Alias.h"
#include "views/DragDrop.h"
#include "views/Window.h"

#include <algorithm>
#include <filesystem>
#include <glib.h>

namespace apptest {
namespace {

std::vector<uint8_t> AliasBytes(const std::string& path)
{
    FSSpec spec {};
    EXPECT_EQ(RefOf(path).GetFSSpec(&spec), noErr);
    CAlias alias(spec);
    Handle h = alias.CopyAliasHandle();
    std::vector<uint8_t> bytes(
        reinterpret_cast<uint8_t*>(*h), reinterpret_cast<uint8_t*>(*h) + GetHandleSize(h));
    DisposeHandle(h);
    return bytes;
}

std::string NameOf(CEditDoc* doc)
{
    Str255 name;
    doc->GetNoteFile()->GetName(name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

std::string RowNames()
{
    std::string out;
    for (CDBPane* row : gDocSwitcher->GetRows()) {
        Str255 name;
        row->GetShownName(name);
        out += std::string(reinterpret_cast<const char*>(name + 1), name[0]) + " ";
    }
    return out;
}

// A click at a point of the row (its own frame coordinates).
void ClickRow(CDBPane* row, short h, short v, int32_t modifiers = 0)
{
    long index = gDocSwitcher->IndexOfRow(row);
    MouseInfo info;
    info.where = Point { short(kPaletteRowPitch * index + v), short(h - 1) };
    info.modifiers = modifiers;
    row->HandleClickEvent(&info);
}

// A point of a pane (its own frame, from its top-left) in global coordinates.
Point GlobalOf(CPane* pane, short h, short v)
{
    Rect32 frame {};
    pane->GetFrameRect(frame);
    Rect global {};
    pane->FrameToGlobalRect(frame, global);
    return Point { short(global.top + v), short(global.left + h) };
}

// The colour drawn at a point of a pane (its own coordinates).
uint32_t PixelOf(CPane* pane, short h, short v)
{
    pane->SetPreparedView();
    RGBColor c {};
    GetCPixel(h, v, &c);
    return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
}

int gFrontRequests = 0;
OSErr CountFrontRequest()
{
    ++gFrontRequests;
    return noErr;
}

// An alias record of "Away.quillbox" on the volume "Shared" of the file server "Office", which
// is not mounted: the 150-byte header, then the zone (3) and server (4) items.
std::vector<uint8_t> AwayAliasBytes()
{
    std::vector<uint8_t> b(150, 0);
    b[7] = 2; // version
    auto pstring = [&](size_t at, const std::string& text) {
        b[at] = uint8_t(text.size());
        std::memcpy(&b[at + 1], text.data(), text.size());
    };
    pstring(10, "Shared");
    pstring(50, "Away.quillbox");
    for (auto [tag, text] : { std::pair<uint8_t, std::string> { 3, "Third Floor" }, { 4, "Office" } }) {
        b.insert(b.end(), { 0, tag, 0, uint8_t(text.size()) });
        b.insert(b.end(), text.begin(), text.end());
        if (text.size() % 2)
            b.push_back(0);
    }
    b.insert(b.end(), { 0xFF, 0xFF, 0, 0 });
    b[4] = uint8_t(b.size() >> 8);
    b[5] = uint8_t(b.size());
    return b;
}

// Another program's drag of files, as their URI list.
qb::drag::headless::Contents FileDrag(const std::string& path)
{
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string list = std::string(uri) + "\r\n";
    g_free(uri);
    return { { "text/uri-list", std::vector<uint8_t>(list.begin(), list.end()) } };
}

qb::drag::headless::Contents TextDrag(const std::string& text)
{
    return { { "text/plain;charset=utf-8", std::vector<uint8_t>(text.begin(), text.end()) } };
}

// The entries of the topic a drop at the note database's root lands in.
int16_t RootDropEntries(CEditDoc* doc)
{
    DBEntryPosition at;
    at.SetToDataBase(kPositionAtCurrentPage, doc->GetNoteDataBase());
    return at.GetTopic() ? at.GetTopic()->GetNumEntries() : -1;
}

class PaletteTest : public AppTest {
protected:
    // Makes closed note files a.quillbox, b.quillbox... in the test's folder.
    void MakeFiles(const std::vector<std::string>& names)
    {
        for (const auto& name : names)
            ASSERT_TRUE(NewNoteFile(Path(name))->Close(false));
    }
    // A palette made again from the preferences' locations.
    void Rebuild(std::vector<prefrecords::Location> locations, bool reopen)
    {
        gPrefFile->dbLocations = std::move(locations);
        delete gDocSwitcher;
        gDocSwitcher = new CDocSwitcher(app, false);
        gDocSwitcher->RestoreState(reopen);
    }
    // The palette shown, clear of the document windows.
    void ShowPalette()
    {
        if (!gDocSwitcher->IsShown())
            gDocSwitcher->ToggleVisible();
        gDocSwitcher->GetPaletteWindow()->MoveTo(1100, 880);
        RunSteps(2);
    }
    // A press at `from`, the moves and the release there, run through the event loop.
    void MouseDrag(Point from, const std::vector<Point>& moves)
    {
        qb::headless::MouseDown(from);
        for (Point p : moves)
            qb::headless::MouseMove(p, 0, 2);
        qb::headless::MouseUp(moves.back(), 0, 1, 2);
        for (int i = 0; i < 3 && qb::headless::PendingInput(); ++i) {
            gIdleSleepTicks = 1;
            app->RunOneEventCycle();
        }
        EXPECT_EQ(qb::headless::PendingInput(), 0u);
        RunSteps(1);
    }
    prefrecords::Location At(
        const std::string& name, uint8_t open, uint8_t pinned, uint8_t active, uint8_t hidden)
    {
        prefrecords::Location l;
        l.alias = AliasBytes(Path(name));
        l.open = open, l.pinned = pinned, l.active = active, l.hidden = hidden;
        l.isRow = open || pinned;
        return l;
    }
};

TEST(PaletteRect, TheStoredWidthIsKeptTo80Through200)
{
    struct Case {
        int16_t stored[4];
        Rect expected;
    } cases[] = {
        { { 0, 0, 0, 0 }, { 50, 50, 69, 200 } }, // a first start
        { { 100, 10, 400, 310 }, { 100, 10, 119, 210 } }, // 300 wide
        { { 100, 10, 400, 50 }, { 100, 10, 119, 90 } }, // 40 wide
        { { 30, 20, 31, 140 }, { 30, 20, 49, 140 } },
    };
    for (const Case& c : cases) {
        Rect r = PaletteStartRect(c.stored);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_EQ(r.right, c.expected.right) << c.stored[3] - c.stored[1];
    }
}

TEST_F(PaletteTest, StartUpMakesThePaletteLastWithTheStoredWidthAndAHeightForItsRows)
{
    StartApp();
    ASSERT_NE(gDocSwitcher, nullptr);
    MakeFiles({ "a.quillbox" });
    EXPECT_EQ(gDocSwitcher->GetRows().size(), 1u);
    gPrefFile->settings.paletteRect[0] = 100, gPrefFile->settings.paletteRect[1] = 10;
    gPrefFile->settings.paletteRect[3] = 310;
    Rebuild({ At("a.quillbox", 0, 1, 0, 0) }, false);
    Rect content {};
    gDocSwitcher->GetPaletteWindow()->GetContentRectGlobal(content);
    EXPECT_EQ(content.right - content.left, 200);
    EXPECT_EQ(content.bottom - content.top, kPaletteHeaderHeight + kPaletteRowPitch);
}

TEST_F(PaletteTest, AChangeOfScreensBringsThePaletteBackOntoThem)
{
    StartApp();
    CWindow* window = gDocSwitcher->GetPaletteWindow();
    if (!gDocSwitcher->IsShown())
        gDocSwitcher->ToggleVisible();
    auto contentLeftTop = [&] {
        Rect r {};
        window->GetContentRectGlobal(r);
        return std::pair<short, short>(r.left, r.top);
    };
    // Shown on a second screen that goes away: it comes to the first screen's home place.
    qb::headless::SetScreens({ Rect { 0, 0, 1024, 1280 }, Rect { 0, 1280, 1024, 2560 } },
        { Rect { 0, 0, 1024, 1280 }, Rect { 0, 1280, 1024, 2560 } });
    RunSteps(3);
    window->MoveTo(1500, 200);
    RunSteps(3);
    EXPECT_EQ(contentLeftTop(), std::make_pair(short(1500), short(200))); // still on a screen
    qb::headless::SetScreens({ Rect { 0, 0, 1024, 1280 } }, { Rect { 0, 0, 1024, 1280 } });
    RunSteps(3);
    EXPECT_EQ(contentLeftTop(), std::make_pair(short(30), short(50)));

    // Hidden, it goes to the stored place, brought onto the screens.
    gDocSwitcher->ToggleVisible();
    ASSERT_FALSE(window->IsVisible());
    int16_t* stored = gPrefFile->settings.paletteRect;
    stored[0] = 300, stored[1] = 400, stored[2] = 319, stored[3] = 550;
    qb::headless::SetScreens({ Rect { 0, 0, 1024, 1280 } }, { Rect { 0, 0, 1024, 1280 } });
    RunSteps(3);
    EXPECT_EQ(contentLeftTop(), std::make_pair(short(400), short(300)));
}

TEST_F(PaletteTest, ReopeningKeepsHiddenRowsHiddenAndOpensTheActiveRowLast)
{
    StartApp();
    MakeFiles({ "a.quillbox", "b.quillbox", "c.quillbox", "d.quillbox", "e.quillbox" });
    gPrefFile->settings.paletteShown = 0;
    Rebuild({ At("a.quillbox", 1, 0, 0, 1), At("b.quillbox", 1, 0, 1, 0), At("c.quillbox", 1, 1, 0, 0),
                At("d.quillbox", 0, 1, 0, 0), At("e.quillbox", 0, 0, 0, 0) },
        true);
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 3);
    EXPECT_FALSE(gDocSwitcher->IsShown()); // a file reopening hidden shows no hidden palette
    EXPECT_EQ(NameOf(app->GetDocuments()->ItemAt(1)), "a.quillbox");
    EXPECT_EQ(NameOf(app->GetDocuments()->ItemAt(2)), "c.quillbox");
    EXPECT_EQ(NameOf(app->GetDocuments()->ItemAt(3)), "b.quillbox"); // the active one last
    EXPECT_EQ(RowNames(), "a.quillbox b.quillbox c.quillbox d.quillbox ");
    const auto& rows = gDocSwitcher->GetRows();
    EXPECT_TRUE(rows[0]->IsHidden());
    EXPECT_FALSE(rows[0]->GetDocument()->GetWindow()->IsVisible());
    EXPECT_TRUE(rows[1]->GetDocument()->GetWindow()->IsVisible());
    EXPECT_TRUE(rows[1]->IsActive());
    EXPECT_FALSE(rows[0]->IsActive() || rows[2]->IsActive());
    EXPECT_EQ(rows[3]->GetDocument(), nullptr); // pinned, closed
    ASSERT_EQ(gDocSwitcher->GetRecent().size(), 1u);

    // Saved again: a closed row without the pin becomes an entry of the recent list.
    rows[2]->SetPinned(false);
    ASSERT_TRUE(rows[2]->GetDocument()->Close(false));
    EXPECT_EQ(rows[2]->GetDocument(), nullptr);
    gDocSwitcher->SaveState();
    std::vector<prefrecords::Location> saved = gPrefFile->dbLocations;
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[0].open + saved[0].hidden * 2 + saved[0].isRow * 4, 7);
    EXPECT_EQ(saved[1].active, 1);
    EXPECT_EQ(saved[2].open + saved[2].pinned, 0);
    EXPECT_EQ(saved[4].isRow, 0);
    // The preferences file sets isRow on reading for open or pinned locations.
    for (auto& l : saved)
        l.isRow = l.open || l.pinned;
    Rebuild(saved, false);
    EXPECT_EQ(RowNames(), "a.quillbox b.quillbox d.quillbox ");
    EXPECT_EQ(gDocSwitcher->GetRecent().size(), 2u);
}

// A pinned row whose file cannot be found now (a volume away, a file gone) stays in the
// preferences with the alias it had, and so in the palette made again from them.
TEST_F(PaletteTest, SavingKeepsARowWhoseFileCannotBeFound)
{
    StartApp();
    MakeFiles({ "a.quillbox", "b.quillbox" });
    Rebuild({ At("a.quillbox", 0, 1, 0, 0), At("b.quillbox", 0, 1, 0, 0) }, false);
    const std::vector<uint8_t> aliasOfA = AliasBytes(Path("a.quillbox"));
    std::filesystem::remove(Path("a.quillbox"));
    gDocSwitcher->SaveState();
    ASSERT_EQ(gPrefFile->dbLocations.size(), 2u);
    EXPECT_EQ(gPrefFile->dbLocations[0].alias, aliasOfA);
    EXPECT_EQ(gPrefFile->dbLocations[0].pinned, 1);
    Rebuild(gPrefFile->dbLocations, false);
    EXPECT_EQ(gDocSwitcher->GetRows().size(), 2u);
}

TEST_F(PaletteTest, RowClicksPinOpenAndBringForwardAndWaitWhileInTheBackground)
{
    StartApp();
    MakeFiles({ "a.quillbox", "b.quillbox" });
    ASSERT_EQ(gDocSwitcher->GetRows().size(), 2u);
    CDBPane* a = gDocSwitcher->GetRows()[0];
    CDBPane* b = gDocSwitcher->GetRows()[1];
    EXPECT_TRUE(a->IsPinned()); // the palette's first row
    EXPECT_FALSE(b->IsPinned());

    ClickRow(b, 10, 11); // the pin
    EXPECT_TRUE(b->IsPinned());
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());

    // In the background the open waits for the application to come to the front.
    gInBackground = true;
    ClickRow(a, 60, 11);
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());
    ASSERT_EQ(PendingRowChores().size(), 1u);
    EXPECT_EQ(PendingRowChores()[0]->GetKind(), CDBPaneChore::kOpen);
    gInBackground = true;
    RunSteps(1);
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());
    gInBackground = false;
    RunSteps(1);
    EXPECT_TRUE(PendingRowChores().empty());
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    EXPECT_EQ(a->GetDocument(), app->GetDocuments()->ItemAt(1));

    // A click on an open row in the background brings its document forward later.
    ClickRow(b, 60, 11);
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 2);
    gInBackground = true;
    ClickRow(a, 60, 11);
    ASSERT_EQ(PendingRowChores().size(), 1u);
    EXPECT_EQ(PendingRowChores()[0]->GetKind(), CDBPaneChore::kActivate);
    // A row that goes takes its chore with it.
    a->CloseAndRemoveRow();
    EXPECT_TRUE(PendingRowChores().empty());
    gInBackground = false;
    RunSteps(1);
    EXPECT_EQ(gDocSwitcher->GetRows().size(), 1u);
    EXPECT_EQ(app->GetDocuments()->GetNumItems(), 1);
}

TEST_F(PaletteTest, RowCommandsHideAndShowAndCloseTheDocument)
{
    StartApp();
    CEditDoc* doc = NewNoteFile(Path("a.quillbox"));
    CDBPane* row = gDocSwitcher->GetRows()[0];
    ASSERT_EQ(row->GetDocument(), doc);
    row->DoRowCommand(cmdRowShowHide);
    EXPECT_TRUE(row->IsHidden());
    EXPECT_FALSE(doc->GetWindow()->IsVisible());
    row->DoRowCommand(cmdRowShowHide);
    EXPECT_FALSE(row->IsHidden());
    EXPECT_TRUE(doc->GetWindow()->IsVisible());
    row->DoRowCommand(cmdRowOpenClose);
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());
    EXPECT_EQ(row->GetDocument(), nullptr);
    EXPECT_FALSE(row->IsRowCommandEnabled(cmdRowShowHide));
    EXPECT_EQ(RowNames(), "a.quillbox "); // the row keeps its alias
}

TEST_F(PaletteTest, DraggingARowReordersTheRowsAndOnlyThisProcessesTokensCount)
{
    StartApp();
    MakeFiles({ "a.quillbox", "b.quillbox", "c.quillbox" });
    auto row = [](int i) { return gDocSwitcher->GetRows()[size_t(i)]; };
    struct Case {
        int dragged, target;
        int32_t v; // in the target
        const char* order;
    } cases[] = {
        { 0, 2, 15, "b.quillbox c.quillbox a.quillbox " }, // lower half of the last
        { 2, 0, 3, "c.quillbox a.quillbox b.quillbox " }, // upper half of the first
        { 1, 0, 15, "a.quillbox b.quillbox c.quillbox " }, // the lower half of the row just above: unchanged
        { 0, 1, 3, "a.quillbox b.quillbox c.quillbox " }, // the upper half of the row just below: unchanged
        { 0, 2, 3, "b.quillbox a.quillbox c.quillbox " },
    };
    for (const Case& c : cases) {
        Rebuild({ At("a.quillbox", 0, 1, 0, 0), At("b.quillbox", 0, 1, 0, 0), At("c.quillbox", 0, 1, 0, 0) },
            false);
        EXPECT_TRUE(row(c.target)->DropRow(row(c.dragged)->MakeDragToken(), true, c.v));
        EXPECT_EQ(RowNames(), c.order) << c.dragged << " on " << c.target;
        for (size_t i = 0; i < 3; ++i) {
            Rect32 frame {};
            row(int(i))->GetFrameRect(frame);
            int32_t h = 0, v = 0;
            row(int(i))->FrameToWindowPoint(frame.left, frame.top, h, v);
            EXPECT_EQ(v, kPaletteRowPitch * int32_t(i));
        }
    }
    // Another process's token, a token that names no row, and a point off the row.
    auto token = row(0)->MakeDragToken();
    EXPECT_FALSE(row(2)->DropRow(token, false, 15));
    std::vector<uint8_t> forged(sizeof(void*), 0x5A);
    EXPECT_FALSE(row(2)->DropRow(forged, true, 15));
    EXPECT_FALSE(row(2)->DropRow(token, true, 30));
    EXPECT_EQ(RowNames(), "b.quillbox a.quillbox c.quillbox ");

    // A row dragged to the trash goes.
    row(0)->DragEndedInTrash();
    EXPECT_EQ(RowNames(), "a.quillbox c.quillbox ");
}

TEST_F(PaletteTest, ClosedFilesShowTheirStateIcons)
{
    StartApp();
    MakeFiles({ "plain.quillbox", "sealed.quillbox", "locked.quillbox" });
    oldtest::WriteOldNoteFile(
        Path("Old Notes"), { { FourCC("WSiz"), 400, oldtest::OldWindowRecord(12, 56, true) } });
    RefOf(Path("sealed.quillbox")).SetFileType(kProtectedNoteFileType);
    RefOf(Path("plain.quillbox")).SetLabel(3);
    std::filesystem::permissions(
        Path("locked.quillbox"), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    Rebuild({ At("plain.quillbox", 0, 1, 0, 0), At("sealed.quillbox", 0, 1, 0, 0),
                At("locked.quillbox", 0, 1, 0, 0), At("Old Notes", 0, 1, 0, 0) },
        false);
    const auto& rows = gDocSwitcher->GetRows();
    EXPECT_EQ(rows[0]->GetStateIcon(), kRowIconPlain);
    EXPECT_EQ(rows[1]->GetStateIcon(), kRowIconEncrypted);
    EXPECT_EQ(rows[2]->GetStateIcon(), kRowIconReadOnly);
    EXPECT_EQ(rows[3]->GetStateIcon(), kRowIconReadOnly); // the older format opens read-only
    // The state button shows the file's label colour, closed or open.
    EXPECT_EQ(rows[0]->GetStateButton()->iconLabel, 3);
    EXPECT_EQ(rows[1]->GetStateButton()->iconLabel, 0);
    rows[0]->OpenDatabase();
    ASSERT_NE(rows[0]->GetDocument(), nullptr);
    EXPECT_EQ(rows[0]->GetStateButton()->iconLabel, 3);
    bool marked = false;
    rows[1]->IsRowCommandEnabled(cmdRowEncrypt, &marked);
    EXPECT_TRUE(marked);
    EXPECT_FALSE(rows[0]->IsRemote());
    std::filesystem::permissions(
        Path("locked.quillbox"), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(PaletteTest, OnlyAPaletteThatFloatsOverAllStaysWhileTheApplicationIsInTheBackground)
{
    StartApp();
    for (bool overAll : { false, true }) {
        delete gDocSwitcher;
        gDocSwitcher = new CDocSwitcher(app, overAll);
        gDocSwitcher->ToggleVisible();
        WindowRef w = gDocSwitcher->GetPaletteWindow()->GetMacWindow();
        WindowAttributes attributes = 0;
        GetWindowAttributes(w, &attributes);
        EXPECT_EQ((attributes & kWindowHideOnSuspendAttribute) != 0, !overAll);
        WindowClass cls = 0;
        GetWindowClass(w, &cls);
        EXPECT_EQ(cls, overAll ? WindowClass(kUtilityWindowClass) : WindowClass(kFloatingWindowClass));
        // Closing only hides it; the next toggle shows it again.
        EXPECT_TRUE(gDocSwitcher->Close(false));
        EXPECT_FALSE(gDocSwitcher->IsShown());
        EXPECT_FALSE(gDocSwitcher->GetPaletteWindow()->IsVisible());
        gDocSwitcher->ToggleVisible();
        EXPECT_TRUE(gDocSwitcher->GetPaletteWindow()->IsVisible());
    }
}

TEST_F(PaletteTest, WithThePaletteShownEscapeClosesTheLastDocumentInsteadOfQuitting)
{
    for (bool shown : { true, false }) {
        SCOPED_TRACE(shown);
        StartApp();
        gPrefFile->settings.escapeCloses = 1;
        NewNoteFile(Path("a.quillbox"));
        if (shown)
            gDocSwitcher->ToggleVisible();
        EventRecord event {};
        app->HandleKeyDown(27, 53, &event);
        EXPECT_TRUE(app->GetDocuments()->IsEmpty());
        EXPECT_EQ(app->IsRunning(), shown);
        TearDown();
        SetUp();
    }
}

TEST_F(PaletteTest, ChangingTheStyleMakesThePaletteAgainWithEveryDocumentsRow)
{
    StartApp();
    MakeFiles({ "a.quillbox" });
    CEditDoc* b = NewNoteFile(Path("b.quillbox"));
    CEditDoc* c = NewNoteFile(Path("c.quillbox"));
    c->SetWindowShown(false);
    gPrefFile->settings.paletteFloatsOverAll = 1;
    app->RebuildDocumentSwitcher();
    EXPECT_TRUE(gDocSwitcher->FloatsOverAll());
    EXPECT_EQ(RowNames(), "a.quillbox b.quillbox c.quillbox ");
    const auto& rows = gDocSwitcher->GetRows();
    EXPECT_EQ(rows[0]->GetDocument(), nullptr);
    EXPECT_EQ(rows[1]->GetDocument(), b);
    EXPECT_EQ(rows[2]->GetDocument(), c);
    EXPECT_TRUE(rows[2]->IsHidden());
    EXPECT_FALSE(rows[1]->IsHidden());
}

TEST_F(PaletteTest, RowsDraggedWithTheMouseMoveAndARowDraggedToATrashGoes)
{
    StartApp();
    MakeFiles({ "a.quillbox", "b.quillbox", "c.quillbox" });
    Rebuild(
        { At("a.quillbox", 0, 1, 0, 0), At("b.quillbox", 0, 1, 0, 0), At("c.quillbox", 0, 1, 0, 0) }, false);
    ShowPalette();
    auto row = [](int i) { return gDocSwitcher->GetRows()[size_t(i)]; };
    // a, pressed on its name, to the lower half of c.
    Point from = GlobalOf(row(0), 60, 11);
    MouseDrag(from, { Point { short(from.v + 6), from.h }, GlobalOf(row(2), 60, 16) });
    EXPECT_EQ(RowNames(), "b.quillbox c.quillbox a.quillbox ");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(row(i)->GetInsertionMark(), 0) << i; // no line left behind
    EXPECT_TRUE(app->GetDocuments()->IsEmpty()); // a drag opens nothing

    // c to a document window's delete-page button, a trash of this program.
    CEditDoc* doc = NewNoteFile(Path("d.quillbox"));
    RunSteps(2);
    CPane* trash = doc->GetPanes().deletePageButton;
    ASSERT_NE(trash, nullptr);
    ASSERT_EQ(RowNames(), "b.quillbox c.quillbox a.quillbox d.quillbox ");
    // Its state button dragged there does nothing of its own.
    from = GlobalOf(row(1)->GetStateButton(), 6, 6);
    MouseDrag(from, { Point { short(from.v + 6), from.h }, GlobalOf(trash, 8, 8) });
    EXPECT_EQ(RowNames(), "b.quillbox c.quillbox a.quillbox d.quillbox ");
    from = GlobalOf(row(1), 60, 11);
    MouseDrag(from, { Point { short(from.v + 6), from.h }, GlobalOf(trash, 8, 8) });
    EXPECT_EQ(RowNames(), "b.quillbox a.quillbox d.quillbox ");
    EXPECT_EQ(app->GetDocuments()->GetNumItems(), 1);
}

TEST_F(PaletteTest, NoteFilesDroppedOnARowBecomeRowsThereAndOnTheIconOpen)
{
    StartApp();
    MakeFiles({ "a.quillbox", "b.quillbox", "new.quillbox", "opened.quillbox" });
    Rebuild({ At("a.quillbox", 0, 1, 0, 0), At("b.quillbox", 0, 1, 0, 0) }, false);
    ShowPalette();
    CDBPane* a = gDocSwitcher->GetRows()[0];
    // The lower half of a: a new pinned row below it; dropped again, nothing changes.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(qb::drag::headless::DragFromOutside(
                      FileDrag(Path("new.quillbox")), { GlobalOf(a, 60, 4), GlobalOf(a, 60, 16) }),
            noErr);
    EXPECT_EQ(RowNames(), "a.quillbox new.quillbox b.quillbox ");
    EXPECT_TRUE(gDocSwitcher->GetRows()[1]->IsPinned());
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());
    // A text file is no row.
    WriteBytes(Path("plain.txt"), { 'h', 'i' });
    EXPECT_EQ(qb::drag::headless::DragFromOutside(FileDrag(Path("plain.txt")), { GlobalOf(a, 60, 16) }),
        dragNotAcceptedErr);

    // The application's icon in the header opens a note file, which so gets its row.
    Rect content {};
    gDocSwitcher->GetPaletteWindow()->GetContentRectGlobal(content);
    Point icon { short(content.bottom - 8), short(content.left + 12) };
    EXPECT_EQ(qb::drag::headless::DragFromOutside(FileDrag(Path("opened.quillbox")), { icon }), noErr);
    RunSteps(2);
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    CEditDoc* opened = app->GetDocuments()->ItemAt(1);
    EXPECT_EQ(NameOf(opened), "opened.quillbox");
    EXPECT_EQ(gDocSwitcher->RowOfDocument(opened), gDocSwitcher->GetRows().back());

    // Anything else goes to the current document, at its note database's root.
    const int16_t before = RootDropEntries(opened);
    gDocSwitcher->GetPaletteWindow()->GetContentRectGlobal(content); // a row taller now
    icon = Point { short(content.bottom - 8), short(content.left + 12) };
    EXPECT_EQ(qb::drag::headless::DragFromOutside(TextDrag("dropped"), { icon }), noErr);
    EXPECT_EQ(qb::drag::headless::DragFromOutside(FileDrag(Path("plain.txt")), { icon }), noErr);
    EXPECT_EQ(RootDropEntries(opened), before + 2);
    // Right of the icon the header takes nothing.
    EXPECT_EQ(qb::drag::headless::DragFromOutside(
                  TextDrag("missed"), { Point { icon.v, short(content.left + 60) } }),
        dragNotAcceptedErr);
    EXPECT_EQ(RootDropEntries(opened), before + 2);
}

TEST_F(PaletteTest, TheStateButtonTakesDropsForItsOpenDocumentAndSpringsItsHiddenWindowOpen)
{
    StartApp();
    MakeFiles({ "closed.quillbox" });
    CEditDoc* doc = NewNoteFile(Path("open.quillbox"));
    RunSteps(2);
    ShowPalette();
    CDBPane* closed = gDocSwitcher->GetRows()[0];
    CDBPane* open = gDocSwitcher->GetRows()[1];
    ASSERT_EQ(open->GetDocument(), doc);
    const int16_t before = RootDropEntries(doc);
    EXPECT_EQ(qb::drag::headless::DragFromOutside(
                  TextDrag("onto the state"), { GlobalOf(open->GetStateButton(), 5, 5) }),
        noErr);
    EXPECT_EQ(RootDropEntries(doc), before + 1);
    EXPECT_EQ(
        qb::drag::headless::DragFromOutside(TextDrag("closed"), { GlobalOf(closed->GetStateButton(), 5, 5) }),
        dragNotAcceptedErr);

    // Resting on the button for 60 ticks, or Space, shows the hidden window.
    CDBButton* button = open->GetStateButton();
    for (bool bySpace : { false, true }) {
        doc->SetWindowShown(false);
        ASSERT_FALSE(doc->GetWindow()->IsVisible());
        button->DragEntered(nullptr);
        if (bySpace) {
            DragStatus key { kDragStatusKey, ' ', 0 };
            button->HandleCommandEvent(cmdDragStatus, reinterpret_cast<EventRecord*>(&key));
        } else {
            button->DragMoved(Point { 5, 5 }, nullptr);
            qb::headless::AdvanceTicks(CDBButton::kSpringTicks - 1);
            button->DragMoved(Point { 5, 5 }, nullptr);
            EXPECT_FALSE(doc->GetWindow()->IsVisible());
            qb::headless::AdvanceTicks(1);
            button->DragMoved(Point { 5, 5 }, nullptr);
        }
        EXPECT_TRUE(doc->GetWindow()->IsVisible()) << bySpace;
        EXPECT_TRUE(button->IsPressedByDrag());
        button->DragExited(nullptr);
        EXPECT_FALSE(button->IsPressedByDrag());
    }
}

// Looks at the file while the dialog runs its event loop: whether this process holds a lock.
class LockWatch : public CChore {
public:
    explicit LockWatch(std::string path)
        : path(std::move(path))
    {
    }
    void Perform(int32_t*) override
    {
        ++runs;
        held = held || qb::forks::HoldsLock(path);
    }
    std::string path;
    int runs = 0;
    bool held = false;
};

TEST_F(PaletteTest, TheInfoOfAClosedFileReadsItWithoutALockOrAChangedByte)
{
    StartApp();
    MakeFiles({ "writable.quillbox", "locked.quillbox" });
    std::filesystem::permissions(
        Path("locked.quillbox"), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    oldtest::WriteOldNoteFile(
        Path("Old Notes"), { { FourCC("WSiz"), 400, oldtest::OldWindowRecord(12, 56, true) } });
    const std::string folder = std::filesystem::path(Path("x")).parent_path().string();
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const char* name : { "writable.quillbox", "locked.quillbox", "Old Notes" }) {
        SCOPED_TRACE(name);
        const std::string path = Path(name);
        Rebuild({ At(name, 0, 1, 0, 0) }, false);
        CDBPane* row = gDocSwitcher->GetRows()[0];
        ASSERT_EQ(row->GetDocument(), nullptr);
        const Bytes bytes = ReadBytes(path);
        const auto modified = std::filesystem::last_write_time(path);
        const std::vector<std::string> before = listing();
        NoteFileInfo info = ClosedNoteFileInfo(RefOf(path));
        EXPECT_EQ(info.name, name);
        EXPECT_GT(info.version, 0);
        LockWatch watch(path);
        app->AddIdleChore(&watch);
        qb::headless::KeyDownChar(kVK_Return, 13, 0, 20); // OK, after a few idle turns
        row->DoRowCommand(cmdRowInfo);
        app->RemoveIdleChore(&watch);
        EXPECT_EQ(qb::headless::PendingInput(), 0u); // the dialog ran and took the key
        EXPECT_GT(watch.runs, 0);
        EXPECT_FALSE(watch.held);
        EXPECT_EQ(ReadBytes(path), bytes);
        EXPECT_EQ(std::filesystem::last_write_time(path), modified);
        EXPECT_EQ(listing(), before); // no sidecar, lock or converted copy made
        EXPECT_TRUE(app->GetDocuments()->IsEmpty());
        EXPECT_EQ(row->GetDocument(), nullptr);
    }
    std::filesystem::permissions(
        Path("locked.quillbox"), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(PaletteTest, ARowOfAFileOnANetworkFileSystemIsRemote)
{
    StartApp();
    MakeFiles({ "near.quillbox", "far.quillbox" });
    qb::files::SetFileSystemTypeSource([](const std::string& path, uint64_t& type) {
        type = path.ends_with("far.quillbox") ? 0x6969 : 0xEF53; // NFS, else a local disk
        return true;
    });
    prefrecords::Location away;
    away.alias = AwayAliasBytes();
    away.pinned = away.isRow = 1;
    Rebuild({ At("near.quillbox", 0, 1, 0, 0), At("far.quillbox", 0, 1, 0, 0), away }, false);
    const auto& rows = gDocSwitcher->GetRows();
    EXPECT_FALSE(rows[0]->IsRemote());
    EXPECT_TRUE(rows[1]->IsRemote());
    EXPECT_TRUE(rows[2]->IsRemote());
    // Mounted: no parentheses; the absent volume's file in parentheses.
    EXPECT_EQ(RowNames(), "near.quillbox far.quillbox (Away.quillbox) ");
    // The remote mark stands left of the menu arrow of the remote rows only, dimmed while the
    // file's volume is absent.
    ShowPalette();
    short width = 0, height = 0;
    rows[1]->GetSize(width, height);
    const short markH = short(width - 32 + 6), markV = 7 + 6;
    EXPECT_EQ(PixelOf(rows[0], markH, markV), PixelOf(rows[0], short(markH - 12), markV));
    EXPECT_NE(PixelOf(rows[1], markH, markV), PixelOf(rows[0], markH, markV));
    EXPECT_NE(PixelOf(rows[2], markH, markV), PixelOf(rows[0], markH, markV));
    EXPECT_NE(PixelOf(rows[2], markH, markV), PixelOf(rows[1], markH, markV));
    rows[1]->OpenDatabase();
    ASSERT_NE(rows[1]->GetDocument(), nullptr);
    EXPECT_TRUE(rows[1]->IsRemote());
    qb::files::SetFileSystemTypeSource(nullptr);
}

TEST_F(PaletteTest, AHiddenPaletteShowsForAWindowGoingIntoItAndHidesWhenItComesBack)
{
    StartApp();
    CEditDoc* doc = NewNoteFile(Path("a.quillbox"));
    RunSteps(2);
    ASSERT_FALSE(gDocSwitcher->IsShown());
    doc->SetWindowShown(false);
    EXPECT_TRUE(gDocSwitcher->IsShown());
    EXPECT_TRUE(app->IsPaletteShownForZoom());
    doc->SetWindowShown(true);
    EXPECT_FALSE(gDocSwitcher->IsShown());
    // Shown by the user, it stays.
    app->HandleCommand(cmdTogglePalette);
    doc->SetWindowShown(false);
    doc->SetWindowShown(true);
    EXPECT_TRUE(gDocSwitcher->IsShown());
    EXPECT_FALSE(app->IsPaletteShownForZoom());
}

TEST_F(PaletteTest, ShowOrHideIsOffForADocumentWithoutAWindow)
{
    StartApp();
    MakeFiles({ "a.quillbox" });
    CDBPane* row = gDocSwitcher->GetRows()[0];
    TestDoc windowless; // never initialised: no window
    row->AttachDocument(&windowless);
    EXPECT_FALSE(row->IsRowCommandEnabled(cmdRowShowHide));
    row->DoRowCommand(cmdRowShowHide);
    row->AttachDocument(nullptr);
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

// A press held still for half a second opens the row's menu, on the row or on its state
// button; a shorter one is a click. The menu's second item is the pin.
TEST_F(PaletteTest, APressHeldOnARowOpensItsMenu)
{
    StartApp();
    MakeFiles({ "a.quillbox" });
    CEditDoc* doc = NewNoteFile(Path("b.quillbox"));
    RunSteps(2);
    ShowPalette();
    CDBPane* closed = gDocSwitcher->GetRows()[0];
    CDBPane* open = gDocSwitcher->GetRows()[1];
    ASSERT_EQ(open->GetDocument(), doc);
    struct Case {
        const char* what;
        CDBPane* row;
        CPane* at;
        uint32_t heldTicks;
        bool menu;
    } cases[] = {
        { "a row held", closed, closed, 40, true },
        { "a state button held", open, open->GetStateButton(), 40, true },
        { "a row pressed briefly", closed, closed, 5, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool pinned = c.row->IsPinned();
        if (c.menu)
            qb::menus::ScriptNextChoice(long(6000) << 16 | 2);
        Point p = c.at == c.row ? GlobalOf(c.row, 60, 11) : GlobalOf(c.at, 8, 8);
        qb::headless::MouseDown(p);
        qb::headless::MouseUp(p, 0, 1, c.heldTicks);
        for (int i = 0; i < 60 && qb::headless::PendingInput(); ++i) { // one tick a turn
            gIdleSleepTicks = 1;
            app->RunOneEventCycle();
        }
        EXPECT_EQ(qb::headless::PendingInput(), 0u);
        RunSteps(1);
        EXPECT_EQ(c.row->IsPinned(), c.menu ? !pinned : pinned);
        if (!c.menu) {
            EXPECT_NE(c.row->GetDocument(), nullptr); // the click opened the file
        }
    }
}

// The application's icon in the header: drawn pressed while a drag is over it, blended toward
// grey in the background; a press released on it brings the application forward.
TEST_F(PaletteTest, TheHeaderIconShowsDragsAndTheBackgroundAndAReleaseOnItComesForward)
{
    StartApp();
    ShowPalette();
    CDBToolPane* header = gDocSwitcher->GetHeader();
    auto icon = [&] { return PixelOf(header, 12, 10); };
    header->RedrawAppIcon();
    const uint32_t normal = icon();
    EXPECT_NE(normal, PixelOf(header, 60, 10)); // an icon, not the strip's face
    header->DragEntered(nullptr);
    EXPECT_TRUE(header->IsAppIconPressed());
    const uint32_t pressed = icon();
    EXPECT_NE(pressed, normal);
    header->DragExited(nullptr);
    EXPECT_EQ(icon(), normal);
    app->SuspendDirectors();
    const uint32_t blended = icon();
    EXPECT_NE(blended, normal);
    EXPECT_NE(blended, pressed);
    app->ResumeDirectors();
    EXPECT_EQ(icon(), normal);

    const Point on = GlobalOf(header, 12, 10), off = GlobalOf(header, 60, 10);
    for (bool releasedOnIt : { true, false }) {
        SCOPED_TRACE(releasedOnIt);
        gFrontRequests = 0;
        qb::process::SetBringToFront(CountFrontRequest);
        gInBackground = true;
        MouseDrag(on, { releasedOnIt ? on : off });
        qb::process::SetBringToFront(nullptr);
        gInBackground = false;
        EXPECT_EQ(gFrontRequests, releasedOnIt ? 1 : 0);
        EXPECT_FALSE(header->IsAppIconPressed());
    }
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

// The palette's width follows a press dragged on the header's grow handle or within a row's
// last 8 pixels, kept to 80 through 200; a row pressed there neither opens nor pins.
TEST_F(PaletteTest, ThePaletteIsResizedFromItsGrowHandleOrARowsRightEdge)
{
    StartApp();
    MakeFiles({ "a.quillbox" });
    ShowPalette();
    CDBPane* row = gDocSwitcher->GetRows()[0];
    auto paletteWidth = [] {
        Rect content {};
        gDocSwitcher->GetPaletteWindow()->GetContentRectGlobal(content);
        return content.right - content.left;
    };
    struct Case {
        const char* what;
        bool onHeader;
        short dh;
        int width;
    } cases[] = {
        { "the grow handle, past the narrowest", true, -300, 80 },
        { "the row's edge, wider", false, 30, 110 },
        { "the row's edge, past the widest", false, 200, 200 },
        { "the grow handle, narrower", true, -50, 150 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        short width = 0, height = 0;
        CPane* pane = c.onHeader ? static_cast<CPane*>(gDocSwitcher->GetHeader()) : row;
        pane->GetSize(width, height);
        const Point from = c.onHeader ? GlobalOf(pane, short(width - 7), short(height - 6))
                                      : GlobalOf(pane, short(width - 3), 11);
        MouseDrag(from, { Point { from.v, short(from.h + c.dh) } });
        EXPECT_EQ(paletteWidth(), c.width);
        row->GetSize(width, height);
        EXPECT_EQ(width, c.width + 2); // the rows follow
    }
    EXPECT_TRUE(app->GetDocuments()->IsEmpty());
    EXPECT_TRUE(row->IsPinned());
}

} // namespace
} // namespace apptest

namespace apptest {
namespace {

class GivenPassword : public CPasswordPrompt {
public:
    bool AskPassword(bool, Str255 password) override
    {
        qb::text::PStrFromString(password, "secret");
        return true;
    }
    void ShowWrongPassword() override { }
};

// The row menu's encryption item toggles the database's encryption of the row's open document,
// and the row's state icon and mark follow it.
TEST_F(PaletteTest, TheRowsEncryptionItemTogglesTheDatabasesEncryption)
{
    StartApp();
    GivenPassword prompt;
    CPasswordPrompt* previous = GetPasswordPrompt();
    SetPasswordPrompt(&prompt);
    CEditDoc* doc = NewNoteFile(Path("a.quillbox"));
    RunSteps(2);
    CDBPane* row = gDocSwitcher->RowOfDocument(doc);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->IsRowCommandEnabled(cmdRowEncrypt));
    for (bool on : { true, false }) {
        SCOPED_TRACE(on);
        row->DoRowCommand(cmdRowEncrypt);
        EXPECT_EQ(doc->GetNoteDataBase()->IsEncrypted(), on);
        EXPECT_EQ(row->GetStateIcon(), on ? kRowIconEncrypted : kRowIconPlain);
        bool marked = !on;
        row->IsRowCommandEnabled(cmdRowEncrypt, &marked);
        EXPECT_EQ(marked, on);
    }
    // Encrypted by other means (the document's own menu): the state icon follows too.
    doc->GetNoteDataBase()->SetEncrypted(true);
    EXPECT_EQ(row->GetStateIcon(), kRowIconEncrypted);
    doc->GetNoteDataBase()->SetEncrypted(false);
    EXPECT_EQ(row->GetStateIcon(), kRowIconPlain);
    // A read-only file's database is locked: the item is off.
    MakeFiles({ "ro.quillbox" });
    std::filesystem::permissions(
        Path("ro.quillbox"), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    CDBPane* readOnly = gDocSwitcher->GetRows().back();
    readOnly->OpenDatabase();
    ASSERT_NE(readOnly->GetDocument(), nullptr);
    EXPECT_FALSE(readOnly->IsRowCommandEnabled(cmdRowEncrypt));
    std::filesystem::permissions(
        Path("ro.quillbox"), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    SetPasswordPrompt(previous);
}

} // namespace
} // namespace apptest
