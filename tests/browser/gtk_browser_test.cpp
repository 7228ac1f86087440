// The outline in a window on the gtk backend under an X server: a topic open, the shown page
// marked, scrolled so that the shown path's lead-in is dotted, as the screen shows it, saved as
// a screenshot; its context menu, and its header strip with the path pop-up open. Skips
// without DISPLAY.
#include "browser/Browser.h"
#include "browser/BrowserContextMenu.h"
#include "browser/BrowserDocument.h"
#include "browser/BrowserHead.h"
#include "browser/BrowserScrollPane.h"
#include "browser/EntryDragTokens.h"
#include "database/DataBase.h"
#include "database/Page.h"
#include "database/database_fixture.h"
#include "framework/Director.h"
#include "platform/drag/drag.h"
#include "platform/quickdraw/quickdraw.h"
#include "support/png_dump.h"
#include "support/pointer/xtest_pointer.h"
#include "views/DragDropHandler.h"
#include "views/ScrollPane.h"
#include "views/Window.h"
#include "views/gtk_app_fixture.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Shows outlines in real windows and judges them by the pixels read back from the screen. A test
// fills databases over an in-memory note file, puts a browser on one with ShowBrowser or by hand,
// then pumps the main loop until the picture has arrived; menus go through ShootOpenMenu, which
// photographs them while they are tracked. Page services are global, so each test installs stubs
// and puts the previous ones back at its end. Teardown has an order: the director goes first and
// takes window and browser with it, then the database they were showing, then the services.
class Document : public CBrowserDocument {
public:
    void GetBrowserFont(short& fontNum, short& fontSize, uint8_t& face) override
    {
        fontNum = 0;
        fontSize = 12;
        face = 0;
    }
    void GoToEntry(CDBEntry*, bool, bool, bool) override { }
    void CommitPage() override { }
};

// Builds a Pascal string: the length in the first byte, then the text without a closing zero. The
// name may have at most 255 bytes, or the length byte would wrap.
void SetName(Str255 s, const std::string& name)
{
    s[0] = uint8_t(name.size());
    std::memcpy(s + 1, name.data(), name.size());
}

// A director that owns the window made for it, so that the window goes with it.
class OwnerDirector : public CDirector {
public:
    using CDirector::CDirector;
    void Own(CWindow* window) { itsWindow = window; }
};

class GtkBrowser : public qb::test::GtkAppTest {
protected:
    // What a menu showed: saved as a screenshot with the window around it, its dark pixels
    // (the items' texts) and its item count.
    struct MenuShot {
        Rect window {};
        const char* name = nullptr;
        // Zero means that no menu has been seen yet; after that it is the monotonic time, in
        // microseconds, of the first sighting.
        gint64 start = 0;
        bool saved = false;
        int dark = 0;
        int items = 0;
    };
    // Runs `open`, which tracks a menu; once the menu has shown for 0.8 s it is shot and the
    // tracking ends.
    static MenuShot ShootOpenMenu(CWindow* window, const char* name, const std::function<void()>& open)
    {
        MenuShot watch;
        watch.name = name;
        window->GetContentRectGlobal(watch.window);
        // open() does not return while the menu is tracked, so the work is done in this observer,
        // called during tracking. It captures nothing and gets its state through the data pointer.
        qb::menus::SetTrackingObserver(
            [](void* data) {
                auto* w = static_cast<MenuShot*>(data);
                auto menus = qb::menus::OpenMenus();
                if (menus.empty())
                    return;
                const gint64 now = g_get_monotonic_time();
                // The clock starts at the first call that finds a menu, not when open() began, so
                // a menu that is slow to appear still gets its full 0.8 s on screen before the
                // shot.
                if (!w->start)
                    w->start = now;
                if (now - w->start < 800000)
                    return;
                w->items = CountMItems(menus[0].menu);
                // The shot covers window and menu together, with a margin of 10 around the menu,
                // cut off at the screen's left and top edges. A window from 220 to 520 and a menu
                // from 280 to 600 give a shot from 220 to 610.
                Rect b = menus[0].bounds, all = w->window;
                all.left = std::max<short>(0, std::min(all.left, short(b.left - 10)));
                all.top = std::max<short>(0, std::min(all.top, short(b.top - 10)));
                all.right = std::max(all.right, short(b.right + 10));
                all.bottom = std::max(all.bottom, short(b.bottom + 10));
                if (GdkPixbuf* shot = ShootRect(all)) {
                    Save(shot, w->name);
                    // The menu is shot a second time on its own, so that text in the window around
                    // it does not add to the count of dark pixels.
                    GdkPixbuf* menu = ShootRect(b);
                    w->dark = menu ? DarkPixels(menu) : 0;
                    if (menu)
                        g_object_unref(menu);
                    g_object_unref(shot);
                    w->saved = true;
                }
                // Reached even if the shot failed, since otherwise open() would go on waiting for
                // a choice; saved then stays false and the caller's check reports it. Zero ends
                // the tracking without choosing an item.
                qb::menus::EndTracking(0);
            },
            &watch);
        open();
        // The observer holds the address of a local, so it is taken away before the function
        // returns.
        qb::menus::SetTrackingObserver(nullptr, nullptr);
        return watch;
    }

    struct Shown {
        CDirector* director; // owns the window; deleting it takes the window and browser away
        CWindow* window;
        CBrowser* browser;
    };
    // A window titled like the program's outline holding a browser of `db` in a scroll pane of
    // the given size and left edge.
    Shown ShowBrowser(CDataBase* db, Rect bounds, short width, short height, short left)
    {
        // The director is made first because the window takes it as its supervisor; Own then
        // closes the circle, so that deleting the director is enough to take everything down.
        auto* director = new OwnerDirector(app);
        auto* window = new CWindow(bounds, true, zoomDocProc, false, true, director);
        director->Own(window);
        const unsigned char title[] = "\x0FQuillbox Outline";
        window->SetTitle(title);
        auto* pane = new CScrollPane(
            window, window, width, height, left, 0, sizFIXEDLEFT, sizELASTIC, false, true, false);
        auto* browser = new CBrowser;
        // The browser is created inside the pane, fitted to its interior and attached before it
        // gets a database; the scroll bounds come last, as they depend on the entries and on the
        // browser's final size. There is no header here, hence the nullptr.
        browser->Init(pane, pane, &document, nullptr);
        browser->FitToEnclosureInterior(true, true);
        pane->AttachPanorama(browser);
        browser->SetDatabase(db);
        browser->UpdateScrollBounds(false);
        return Shown { director, window, browser };
    }

    // Shared by the browsers that the fixture makes. It outlives them, because the tests delete
    // their directors before they end.
    Document document;
};

TEST_F(GtkBrowser, AScrolledOutlineReachesTheScreen)
{
    dbtest::MemoryNoteFile file;
    dbtest::StubServices services;
    CPageServices* previous = SetPageServices(&services);
    auto* db = new CDataBase;
    Str255 s;
    SetName(s, "Notes");
    db->InitDataBase(&file, s);
    db->SetShown(true);
    CDBTopic* open = nullptr;
    for (const char* topicName : { "Recipes", "Travel", "Work", "Reading list" }) {
        SetName(s, topicName);
        CDBTopic* t = db->NewTopic(db->GetNumEntries(), nullptr, s, false);
        for (int i = 1; i <= 6; ++i) {
            SetName(s, std::string(topicName) + " note " + std::to_string(i));
            t->NewPage(t->GetNumEntries(), nullptr, nullptr, s, 0);
        }
        // Masks out the one bit and keeps the topic's other flags. With all topics closed, opening
        // the first one below leaves a single run of pages in the outline.
        t->SetFlags(uint16_t(t->GetFlags() & ~kTopicExpanded));
        if (!open)
            open = t;
    }
    open->SetFlags(uint16_t(open->GetFlags() | kTopicExpanded));
    SetName(s, "Loose note");
    auto* shown = static_cast<CDBNotePage*>(db->NewPage(db->GetNumEntries(), nullptr, nullptr, s, 0));
    shown->MakeCurrent();
    // Entries count from 1, so this is "Recipes note 2", a page inside the open topic whose path
    // line crosses the top edge once the outline is scrolled.
    db->SetCurrentEntry(static_cast<CDBPage*>(open->GetEntry(2)), false);

    // The rectangle is top, left, bottom, right: a content area 280 wide and 260 high. The pane is
    // 270 wide and starts at 10, which leaves a free column at the left, where the path's line is
    // looked for.
    auto [director, window, browser] = ShowBrowser(db, Rect { 140, 120, 400, 400 }, 270, 260, 10);
    // Points here are vertical first, so this scrolls down by 30 and not sideways.
    browser->ScrollToPosition(Point32 { 30, 0 }, false);
    window->ProcessUpdate();

    GdkWindow* root = gdk_get_default_root_window();
    Rect c;
    // Rows may be padded, so the row offset comes from the rowstride and not from width times
    // channels. The result is packed as 0xRRGGBB.
    auto pixel = [](GdkPixbuf* p, int x, int y) {
        const guchar* px
            = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
        return (uint32_t(px[0]) << 16) | (uint32_t(px[1]) << 8) | px[2];
    };
    // The first-level line of the shown path runs in the column left of the outline: dotted
    // over the 11 pixels below the frame's top, solid below.
    Rect32 frame;
    browser->GetFrameRect(frame);
    Point top;
    // The frame's top in window coordinates, one pixel to the left of the frame, which is the
    // column of the line. After scrolling, frame.top is the first visible row and no longer 0.
    browser->FrameToWindowPoint16(Point32 { frame.top, -1 }, top);
    auto leadIn = [&](GdkPixbuf* p, int k) { return pixel(p, top.h, top.v + k); };
    GdkPixbuf* screen = nullptr;
    // Captures the screen again and again for up to 5 s. The picture counts as arrived when the
    // pixel 40 rows down, well below the dotted part, has the line's colour. Each round releases
    // the shot before, and the last one is kept for the checks.
    const bool reached = Pump(5000, [&] {
        if (screen)
            g_object_unref(screen);
        // Asked for in each round, because the window manager may still move the window after it
        // has been opened.
        window->GetContentRectGlobal(c);
        screen = gdk_pixbuf_get_from_window(root, c.left, c.top, c.right - c.left, c.bottom - c.top);
        return screen && leadIn(screen, 40) == 0x9C0063u;
    });
    ASSERT_NE(screen, nullptr);
    std::string path = qb::test::ScreenshotPath("browser-scrolled");
    if (!path.empty()) {
        EXPECT_TRUE(gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr));
    }
    // Checked after saving, so that a run that timed out still leaves its last picture to look at.
    EXPECT_TRUE(reached);
    // The dots repeat every 5 rows. (k + 1) % 5 is below 2 for k = 0, 4, 5, 9 and 10, which have
    // to be white; 1 to 3 and 6 to 8 carry the line's colour, and from 11 on the line is solid.
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ(leadIn(screen, k), k < 11 && (k + 1) % 5 < 2 ? 0xFFFFFFu : 0x9C0063u) << k;
    g_object_unref(screen);
    delete director;
    delete db;
    SetPageServices(previous);
}

TEST_F(GtkBrowser, TheContextMenuOfATopicReachesTheScreen)
{
    dbtest::MemoryNoteFile file;
    dbtest::StubServices services;
    CPageServices* previous = SetPageServices(&services);
    auto* db = new CDataBase;
    Str255 s;
    SetName(s, "Notes");
    db->InitDataBase(&file, s);
    db->SetShown(true);
    CDBTopic* recipes = nullptr;
    for (const char* topicName : { "Recipes", "Travel" }) {
        SetName(s, topicName);
        CDBTopic* t = db->NewTopic(db->GetNumEntries(), nullptr, s, false);
        for (int i = 1; i <= 3; ++i) {
            SetName(s, std::string(topicName) + " note " + std::to_string(i));
            t->NewPage(t->GetNumEntries(), nullptr, nullptr, s, 0);
        }
        if (!recipes)
            recipes = t;
    }
    recipes->SetFlags(uint16_t(recipes->GetFlags() | kTopicSorted));
    db->ClearSelected();
    recipes->SetSelected(true);

    auto [director, window, browser] = ShowBrowser(db, Rect { 140, 220, 440, 520 }, 290, 300, 0);
    window->ProcessUpdate();
    // The condition never holds, so this simply runs the main loop for half a second and lets the
    // window appear before the menu opens over it.
    Pump(500, [] { return false; });

    const Point32 origin = browser->GetEntryOrigin(recipes);
    const MenuShot watch = ShootOpenMenu(window, "browser-context-menu", [&] {
        // A point 9 down and 60 to the right of the topic's origin, so the menu opens at the
        // topic's own row.
        browser->DoContextMenu(Point32 { origin.v + 9, origin.h + 60 }, recipes);
    });
    EXPECT_TRUE(watch.saved);
    // A loose lower limit: it tells a menu with text from an empty frame without depending on the
    // exact shapes of the font.
    EXPECT_GT(watch.dark, 200) << "the items' texts";
    delete director;
    delete db;
    SetPageServices(previous);
}

TEST_F(GtkBrowser, TheHeaderStripShowsThePathToTheRoot)
{
    dbtest::MemoryNoteFile file;
    dbtest::StubServices services;
    CPageServices* previous = SetPageServices(&services);
    auto* db = new CDataBase;
    Str255 s;
    SetName(s, "Notes");
    db->InitDataBase(&file, s);
    db->SetShown(true);
    SetName(s, "Projects");
    // Projects lies at the root and Garden inside it, so the path from the current topic up to the
    // root has three steps.
    CDBTopic* projects = db->NewTopic(0, nullptr, s, false);
    SetName(s, "Garden");
    CDBTopic* garden = projects->NewTopic(0, nullptr, s, false);
    for (const char* name : { "Seeds", "Beds", "Harvest" }) {
        SetName(s, name);
        garden->NewPage(garden->GetNumEntries(), nullptr, nullptr, s, 0);
    }
    db->SetCurrentTopic(garden);

    auto* director = new OwnerDirector(app);
    auto* window = new CWindow(Rect { 140, 220, 460, 520 }, true, zoomDocProc, false, true, director);
    director->Own(window);
    const unsigned char title[] = "\x0FQuillbox Outline";
    window->SetTitle(title);
    auto* pane = new CBrowserScrollPane;
    pane->Init(window, window);
    // The rectangle holds changes to the four edges, so the pane grows by 180 at the bottom and
    // 160 at the right; the next call moves it 20 in from the window's corner.
    pane->ChangeSizeBy(Rect { 0, 0, 180, 160 }, false);
    pane->PlaceInEnclosure(20, 20, false);
    auto* head = new CBrowserHead;
    // The header gets its database before it is handed to the pane, and the browser is given the
    // same header in its Init, so that the two work as a pair.
    head->Init(pane, pane, &document);
    head->SetDatabase(db);
    pane->SetHeader(head);
    auto* browser = new CBrowser;
    browser->Init(pane, pane, &document, head);
    browser->FitToEnclosureInterior(true, true);
    pane->AttachPanorama(browser);
    browser->SetDatabase(db);
    browser->UpdateScrollBounds(false);
    window->ProcessUpdate();
    Pump(500, [] { return false; });

    const MenuShot watch = ShootOpenMenu(window, "browser-path-popup", [&] { head->DoPathPopup(); });
    EXPECT_TRUE(watch.saved);
    // The root counts as a step of the path. The three pages in Garden would also make 3, but the
    // path lists topics alone.
    EXPECT_EQ(watch.items, 3) << "Garden, Projects, Notes";
    EXPECT_GT(watch.dark, 100) << "the items' texts";
    // Tracking was ended with 0, so no item was chosen and the current topic has to be the one set
    // before.
    EXPECT_EQ(db->GetCurrentTopic(), garden);
    delete director;
    delete db;
    SetPageServices(previous);
}

TEST_F(GtkBrowser, TheDropFeedbackReachesTheScreen)
{
    dbtest::MemoryNoteFile file;
    dbtest::StubServices services;
    CPageServices* previous = SetPageServices(&services);
    auto* db = new CDataBase;
    Str255 s;
    SetName(s, "Notes");
    db->InitDataBase(&file, s);
    db->SetShown(true);
    CDBTopic* travel = nullptr;
    for (const char* topicName : { "Recipes", "Travel", "Work" }) {
        SetName(s, topicName);
        CDBTopic* t = db->NewTopic(db->GetNumEntries(), nullptr, s, false);
        for (int i = 1; i <= 3; ++i) {
            SetName(s, std::string(topicName) + " note " + std::to_string(i));
            t->NewPage(t->GetNumEntries(), nullptr, nullptr, s, 0);
        }
        t->SetFlags(uint16_t(t->GetFlags() & ~kTopicExpanded));
        if (std::string(topicName) == "Travel")
            travel = t;
    }
    // Only Travel is open, so its pages have visible rows with gaps between them to drop into.
    travel->SetFlags(uint16_t(travel->GetFlags() | kTopicExpanded));

    auto [director, window, browser] = ShowBrowser(db, Rect { 140, 120, 400, 400 }, 270, 260, 10);
    window->ProcessUpdate();
    Pump(300, [] { return false; });
    // A drag over the outline: the pane's drop hilite and the line of a gap between two pages.
    DragRef drag = nullptr;
    // No real drag takes place; the drag reference exists because the hilite calls need one.
    ASSERT_EQ(NewDrag(&drag), noErr);
    browser->DragEntered(nullptr);
    const Point32 o = browser->GetEntryOrigin(travel->GetEntry(2));
    // Two pixels below the top of the second page's row still belongs to the gap above it, so the
    // position is after an entry and not on one.
    const DBEntryPosition gap = browser->CalcDropPosition(Point32 { o.v + 2, o.h + 40 });
    ASSERT_EQ(gap.mode, kPositionAfterEntry);
    browser->DrawDropFeedback(gap, true);
    RgnHandle hilite = NewRgn();
    browser->GetDropHiliteRgn(hilite);
    // ShowDragHilite draws into the current port, so the window has to be prepared first.
    window->SetPreparedView();
    ShowDragHilite(drag, hilite, true);
    DisposeRgn(hilite);
    // This drawing happens outside a window update, so the buffer is flushed by hand to bring it
    // to the screen.
    QDFlushPortBuffer(GetWindowPort(window->GetMacWindow()), nullptr);

    Point line;
    // The line of the gap is expected at the very top of the second page's row, at the same
    // distance from the left as the drop point.
    browser->FrameToWindowPoint16(Point32 { o.v, o.h + 40 }, line);
    GdkWindow* root = gdk_get_default_root_window();
    Rect c;
    window->GetContentRectGlobal(c);
    GdkPixbuf* screen = nullptr;
    auto dark = [&](GdkPixbuf* p, int x, int y) {
        const guchar* px
            = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
        return px[0] < 128 && px[1] < 128 && px[2] < 128;
    };
    const bool reached = Pump(5000, [&] {
        if (screen)
            g_object_unref(screen);
        screen = gdk_pixbuf_get_from_window(root, c.left, c.top, c.right - c.left, c.bottom - c.top);
        // Either of two neighbouring pixels is enough, so the check does not depend on one exact
        // column.
        return screen && (dark(screen, line.h, line.v) || dark(screen, line.h + 1, line.v));
    });
    ASSERT_NE(screen, nullptr);
    std::string path = qb::test::ScreenshotPath("browser-drop-feedback");
    if (!path.empty()) {
        EXPECT_TRUE(gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr));
    }
    EXPECT_TRUE(reached);
    g_object_unref(screen);
    // The hilite is taken back while both the drag and the window it was drawn in still exist.
    HideDragHilite(drag);
    DisposeDrag(drag);
    delete director;
    delete db;
    SetPageServices(previous);
}

// Notes the entries dropped on its outline while their drag lives (their private flavours
// reach another window of this program).
class DropDocument : public Document {
public:
    void ReceiveDrop(CDragDropHandler* handler, DragItemRef item, bool, bool, DBEntryPosition&) override
    {
        uint8_t bytes[4] = {};
        Size size = 4;
        uint32_t token = 0;
        // The private flavour carries a 4-byte token, which is resolved to its entry at once,
        // during the drop. If the flavour is missing or unreadable nothing is noted, and the
        // test's wait runs out.
        if (GetFlavorData(handler->theDrag, item, FourCC("JWEN"), bytes, &size, 0) == noErr
            && entrytokens::FromBytes(bytes, size, token))
            dropped.push_back(entrytokens::Entry(token));
    }
    std::vector<CDBEntry*> dropped;
};

// Pointer steps played from the main loop every 40 ms, also inside the drag's own loop.
struct PointerScript {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    guint source = 0;
    ~PointerScript()
    {
        // The timer holds a pointer to this object, so it must not outlive it when a test ends
        // before all steps have run.
        if (source)
            g_source_remove(source);
    }
    static gboolean Run(gpointer self)
    {
        auto* s = static_cast<PointerScript*>(self);
        if (s->next >= s->steps.size()) {
            // Returning G_SOURCE_REMOVE already destroys the source; the zero keeps the destructor
            // from removing it a second time.
            s->source = 0;
            return G_SOURCE_REMOVE;
        }
        s->steps[s->next++]();
        return G_SOURCE_CONTINUE;
    }
};

TEST_F(GtkBrowser, APageIsDraggedFromOneOutlineToAnother)
{
    if (!PointerTestAvailable())
        GTEST_SKIP() << "the X server has no test extension";
    dbtest::MemoryNoteFile file;
    dbtest::StubServices services;
    CPageServices* previous = SetPageServices(&services);
    Str255 s;
    CDataBase* dbs[2] = { new CDataBase, new CDataBase };
    for (int i = 0; i < 2; ++i) {
        SetName(s, i == 0 ? "From" : "To");
        dbs[i]->InitDataBase(&file, s);
        dbs[i]->SetShown(true);
        for (const char* name : { "First", "Second" }) {
            SetName(s, name);
            dbs[i]->NewPage(dbs[i]->GetNumEntries(), nullptr, nullptr, s, 0);
        }
    }
    DropDocument target;
    // The windows are set side by side, from 100 to 360 and from 420 to 680, so that neither
    // covers the rows used by the pointer.
    auto from = ShowBrowser(dbs[0], Rect { 100, 100, 360, 360 }, 250, 250, 0);
    auto to = ShowBrowser(dbs[1], Rect { 100, 420, 360, 680 }, 250, 250, 0);
    // Only the second browser gets the noting document, so an entry in its list proves that the
    // drop arrived in the other window.
    to.browser->theDocument = &target;
    CDragDropHandler handlers[2];
    handlers[0].SetWindow(from.window);
    handlers[1].SetWindow(to.window);
    from.window->ProcessUpdate();
    to.window->ProcessUpdate();
    Pump(500, [] { return false; });

    CDBEntry* dragged = dbs[0]->GetEntry(2);
    // Aims at the middle of the entry's row, 40 to the right of its origin, and adds the content
    // area's corner, because the pointer is moved in screen coordinates.
    auto global = [](CBrowser* b, CWindow* w, CDBEntry* e) {
        const Point32 o = b->GetEntryOrigin(e);
        Point p;
        b->FrameToWindowPoint16(Point32 { o.v + b->GetPageRowHeight() / 2, o.h + 40 }, p);
        Rect c;
        w->GetContentRectGlobal(c);
        return Point { short(c.top + p.v), short(c.left + p.h) };
    };
    const Point start = global(from.browser, from.window, dragged);
    const Point end = global(to.browser, to.window, dbs[1]->GetEntry(1));
    PointerScript script;
    script.steps.push_back([=] { PointerMove(start.h, start.v); });
    script.steps.push_back([] { PointerButton(true); });
    for (int i = 1; i <= 8; ++i) {
        script.steps.push_back([=] {
            // Goes there in eight equal parts, so a distance of 320 means 40 for each step, or 200
            // covered at the fifth. The 3 added vertically keeps the pointer from resting exactly
            // on the press point's height.
            PointerMove(start.h + (end.h - start.h) * i / 8, start.v + (end.v - start.v) * i / 8 + 3);
        });
        // Queued behind the fifth move, so the drag image has had one 40 ms tick to follow. The
        // shot is 240 by 80 around that point and is saved for looking at only; nothing is
        // checked.
        if (i == 5) // halfway: the dragged row's image follows the pointer
            script.steps.push_back([=] {
                const short h = short(start.h + (end.h - start.h) * 5 / 8),
                            v = short(start.v + (end.v - start.v) * 5 / 8);
                if (GdkPixbuf* shot
                    = ShootRect(Rect { short(v - 40), short(h - 120), short(v + 40), short(h + 120) })) {
                    Save(shot, "browser-drag-image-screen");
                    g_object_unref(shot);
                }
            });
    }
    // Repeats the eighth move's position, so the pointer rests over the target for one more tick
    // before the button is released.
    script.steps.push_back([=] { PointerMove(end.h, end.v + 3); });
    script.steps.push_back([] { PointerButton(false); });
    script.source = g_timeout_add(40, PointerScript::Run, &script);
    // The script has 13 steps of 40 ms, about half a second, so 8 s leaves ample room; the wait
    // ends with the first drop.
    EXPECT_TRUE(Pump(8000, [&] { return !target.dropped.empty(); }));
    ASSERT_EQ(target.dropped.size(), 1u);
    EXPECT_EQ(target.dropped[0], dragged); // the token named the live entry of the other outline
    Pump(200, [] { return false; });
    // The handlers are locals and outlive the windows deleted next, so they let go of them first.
    handlers[0].SetWindow(nullptr);
    handlers[1].SetWindow(nullptr);
    delete from.director;
    delete to.director;
    delete dbs[0];
    delete dbs[1];
    SetPageServices(previous);
}

} // namespace
