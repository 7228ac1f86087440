// The document window on the gtk backend under an X server: a note file with a tree of topics
// and pages, one page typed into, the browser in the side panel, then the panel slid out; a
// search hit in the body; a page with tab stops under the tab ruler; and the database palette
// with its rows; each as the screen shows it, saved as a screenshot. Skips without DISPLAY.
#include "app/DocSwitcher.h"
#include "app/DocWindow.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "app/PaletteRows.h"
#include "app/SearchText.h"
#include "browser/Browser.h"
#include "database/NoteDataBase.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "support/gtk/start_backend.h"
#include "support/png_dump.h"
#include "support/temp_folder.h"
#include "textpanes/SteText.h"
#include "views/DrawingHelpers.h"
#include "views/Window.h"
#include "views/test_application.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

void SetName(Str255 s, const std::string& name)
{
    s[0] = uint8_t(name.size());
    std::memcpy(s + 1, name.data(), name.size());
}

int DarkPixels(GdkPixbuf* p)
{
    int n = 0, channels = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
    for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(p); ++x) {
            const guchar* px = gdk_pixbuf_get_pixels(p) + y * stride + x * channels;
            n += px[0] + px[1] + px[2] < 3 * 0x60;
        }
    return n;
}

class GtkDocWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        ResFileRefNum ref = -1;
        ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
        qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
        ASSERT_TRUE(temp.Made());
        folder = temp.Path();
    }

    // Each test's application goes with it, with the global scrap file it holds open.
    void TearDown() override { qb::test::DeleteTestApplication(app); }

    void Pump(int millis, const std::function<bool()>& done)
    {
        gint64 end = g_get_monotonic_time() + gint64(millis) * 1000;
        while (g_get_monotonic_time() < end && !done()) {
            gIdleSleepTicks = 1;
            app->RunOneEventCycle();
        }
    }

    // Opens a new note file of that name in the test's folder as a document.
    void NewNoteFile(const char* name)
    {
        FSRef folderRef;
        ASSERT_EQ(qb::files::MakeFSRef(folder, folderRef), noErr);
        CString leaf;
        leaf.AssignUTF8(name);
        CFileSel selection(CFileRef(folderRef, leaf));
        app->OpenNoteFile(selection, true, false);
    }

    // What the screen shows of the window once it has more than `dark` dark pixels; saved.
    int Shoot(CWindow* window, const std::string& name, int dark)
    {
        window->ProcessUpdate();
        GdkPixbuf* screen = nullptr;
        auto shoot = [&] {
            if (screen)
                g_object_unref(screen);
            Rect c;
            window->GetContentRectGlobal(c);
            screen = gdk_pixbuf_get_from_window(
                gdk_get_default_root_window(), c.left, c.top, c.right - c.left, c.bottom - c.top);
        };
        Pump(5000, [&] {
            shoot();
            return screen && DarkPixels(screen) > dark;
        });
        Pump(600, [] { return false; }); // the window manager settles
        shoot();
        int seen = screen ? DarkPixels(screen) : 0;
        std::string path = qb::test::ScreenshotPath(name);
        if (screen && !path.empty()) {
            EXPECT_TRUE(gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr));
        }
        if (screen)
            g_object_unref(screen);
        return seen;
    }

    qb::test::TempFolder temp { "quillbox-docwindow" };
    std::string folder;
    CEditApp* app = nullptr;
};

TEST_F(GtkDocWindow, ADocumentWithATreeAndAPageReachesTheScreenWithAndWithoutItsSidePanel)
{
    app = new CEditApp;
    app->Init();
    ASSERT_EQ(SetBackgroundPattern(500, nullptr), noErr);

    NewNoteFile("Notes.quillbox");
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    CEditDoc* doc = app->GetDocuments()->FrontItem();

    // A small tree: three topics with their pages, the first one open.
    CNoteDataBase* db = doc->GetNoteDataBase();
    Str255 s;
    CDBPage* shown = nullptr;
    for (const char* topicName : { "Recipes", "Travel", "Work" }) {
        SetName(s, topicName);
        CDBTopic* t = db->NewTopic(db->GetNumEntries(), nullptr, s, false);
        for (const char* pageName : { "Bread", "Soup", "Pancakes" }) {
            SetName(s,
                std::string(topicName == std::string("Recipes") ? "" : std::string(topicName) + " ")
                    + pageName);
            CDBPage* p = t->NewPage(t->GetNumEntries(), nullptr, nullptr, s, 0);
            if (!shown && std::string(pageName) == "Soup")
                shown = p;
        }
        t->SetFlags(uint16_t(topicName == std::string("Recipes") ? t->GetFlags() | kTopicExpanded
                                                                 : t->GetFlags() & ~kTopicExpanded));
    }
    ASSERT_NE(shown, nullptr);
    doc->GoToEntry(shown, true, true, true);
    for (char c : std::string("Onions, carrots and a bay leaf.\rSimmer for an hour."))
        doc->GetBody()->HandleTypedKey(c, 0);

    CWindow* window = doc->GetWindow();
    static_cast<CDocWindow*>(window)->SetBoundsRect(Rect { 120, 100, 520, 720 });
    ASSERT_TRUE(doc->IsBrowserShown());
    ASSERT_NE(doc->GetPanes().browser, nullptr);
    const int withPanel = Shoot(window, "docwindow", 400);
    EXPECT_GT(withPanel, 400);

    doc->ToggleBrowser(true);
    EXPECT_FALSE(doc->IsBrowserShown());
    const int without = Shoot(window, "docwindow-side-panel-hidden", 100);
    EXPECT_GT(without, 100);
    EXPECT_LT(without, withPanel); // the tree's names are gone
    ASSERT_TRUE(doc->Close(false));
}

// Typing into the search field shows the hit in the body while the field keeps the focus.
TEST_F(GtkDocWindow, ASearchHitShowsInTheBody)
{
    app = new CEditApp;
    app->Init();
    NewNoteFile("Search.quillbox");
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    CEditDoc* doc = app->GetDocuments()->FrontItem();
    const std::string text = "Onions, carrots and a bay leaf.\rSimmer for an hour, then add the barley.\r"
                             "Serve with bread and butter.";
    CSteText* body = doc->GetBody();
    body->SetTextBytes(text.data(), long(text.size()), false);
    body->SetSelection(0, 0, false);
    CWindow* window = doc->GetWindow();
    static_cast<CDocWindow*>(window)->SetBoundsRect(Rect { 120, 100, 520, 720 });

    auto* search = dynamic_cast<CSearchText*>(doc->GetPanes().search);
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->BecomeTarget(true));
    for (char c : std::string("barley"))
        search->HandleTypedKey(c, 0);
    long start = 0, end = 0;
    body->GetSelectionRange(start, end);
    EXPECT_EQ(start, long(text.find("barley")));
    EXPECT_EQ(end, start + 6);
    EXPECT_EQ(gTarget, search);
    EXPECT_GT(Shoot(window, "docwindow-search-hit", 100), 100);
    ASSERT_TRUE(doc->Close(false));
}

TEST_F(GtkDocWindow, TheTabRulerShowsThePagesTabStopsOverItsText)
{
    app = new CEditApp;
    app->Init();
    ASSERT_EQ(SetBackgroundPattern(500, nullptr), noErr);
    NewNoteFile("Tabs.quillbox");
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    CEditDoc* doc = app->GetDocuments()->FrontItem();
    ASSERT_TRUE(doc->IsRulerShown());

    // Stops at 90, 160 and 230 pixels, then every 48.
    const int16_t list[] = { 3, 48, 90, 160, 230 };
    Handle tabs = NewHandle(sizeof list);
    for (size_t i = 0; i < std::size(list); ++i) {
        (*tabs)[2 * i] = char(uint16_t(list[i]) >> 8);
        (*tabs)[2 * i + 1] = char(list[i] & 0xFF);
    }
    doc->GetPanes().tabRuler->SetUnits(72, 1);
    doc->GetPanes().tabRuler->SetTabs(tabs, false);
    for (char c : std::string("Item\tQuantity\tPrice\tShop\rFlour\t1 kg\t1.20\tMill\rEggs\t6\t2.40\tFarm\r"
                              "Butter\t250 g\t2.10\tDairy\r\tone\ttwo\tthree\tfour\tfive"))
        doc->GetBody()->HandleTypedKey(c, 0);

    CWindow* window = doc->GetWindow();
    static_cast<CDocWindow*>(window)->SetBoundsRect(Rect { 120, 100, 440, 780 });
    EXPECT_GT(Shoot(window, "tab-ruler", 300), 300);
    ASSERT_TRUE(doc->Close(false));
}

// The frame a picture file dragged over the window's background shows, and gone again.
TEST_F(GtkDocWindow, TheDropFrameAroundTheBackgroundShowsAndGoes)
{
    app = new CEditApp;
    app->Init();
    ASSERT_EQ(SetBackgroundPattern(500, nullptr), noErr);
    NewNoteFile("Drops.quillbox");
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    CEditDoc* doc = app->GetDocuments()->FrontItem();
    auto* window = static_cast<CDocWindow*>(doc->GetWindow());
    window->SetBoundsRect(Rect { 120, 100, 440, 700 });
    const int plain = Shoot(window, "docwindow-no-drop-frame", 100);
    window->DragEntered(nullptr);
    const int framed = Shoot(window, "docwindow-drop-frame", plain + 300);
    EXPECT_GT(framed, plain + 300); // two rings of grey dots around the interior
    window->DragExited(nullptr);
    EXPECT_LT(Shoot(window, "docwindow-drop-frame-gone", 0), framed);
    ASSERT_TRUE(doc->Close(false));
}

// A context click on the window's background pops up the background menu there, the current
// pattern marked; the screen around it is saved while the menu is open.
struct MenuShot {
    gint64 start = 0;
    bool saved = false;
    int shown = 0; // per cent of the menu's pixels the screen shows as the menu drew them
    Rect window {};
};

int PerCentShown(GdkPixbuf* screen, const Rect& all, const qb::menus::OpenMenuView& menu)
{
    const int channels = gdk_pixbuf_get_n_channels(screen), stride = gdk_pixbuf_get_rowstride(screen);
    const auto& b = menu.pixels;
    int same = 0, total = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const int sx = menu.bounds.left - all.left + x, sy = menu.bounds.top - all.top + y;
            if (sx < 0 || sy < 0 || sx >= gdk_pixbuf_get_width(screen) || sy >= gdk_pixbuf_get_height(screen))
                continue;
            const guchar* px = gdk_pixbuf_get_pixels(screen) + sy * stride + sx * channels;
            const uint32_t want = *reinterpret_cast<const uint32_t*>(
                reinterpret_cast<const uint8_t*>(b.pixels) + y * b.rowBytes + x * 4);
            ++total;
            same += std::abs(px[0] - int((want >> 16) & 0xFF)) < 16
                && std::abs(px[1] - int((want >> 8) & 0xFF)) < 16 && std::abs(px[2] - int(want & 0xFF)) < 16;
        }
    return total ? same * 100 / total : 0;
}

void ShootOpenMenu(void* data)
{
    auto* shot = static_cast<MenuShot*>(data);
    auto open = qb::menus::OpenMenus();
    if (open.empty() || shot->saved)
        return;
    const gint64 now = g_get_monotonic_time();
    if (!shot->start)
        shot->start = now;
    Rect all = open.front().bounds;
    UnionRect(&all, &shot->window, &all);
    GdkPixbuf* screen = gdk_pixbuf_get_from_window(
        gdk_get_default_root_window(), all.left, all.top, all.right - all.left, all.bottom - all.top);
    shot->shown = screen ? PerCentShown(screen, all, open.front()) : 0;
    // Taken once the menu is on the screen (or after a while, to end the tracking in any case).
    if (shot->shown > 95 || now - shot->start > 6000000) {
        std::string path = qb::test::ScreenshotPath("docwindow-background-menu");
        if (screen && !path.empty()) {
            EXPECT_TRUE(gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr));
        }
        shot->saved = true;
        qb::menus::EndTracking(0);
    }
    if (screen)
        g_object_unref(screen);
}

TEST_F(GtkDocWindow, AContextClickOnTheBackgroundPopsUpTheBackgroundMenu)
{
    app = new CEditApp;
    app->Init();
    ASSERT_EQ(SetBackgroundPattern(500, nullptr), noErr);
    NewNoteFile("Background.quillbox");
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    CEditDoc* doc = app->GetDocuments()->FrontItem();
    auto* window = static_cast<CDocWindow*>(doc->GetWindow());
    window->SetBoundsRect(Rect { 120, 100, 440, 560 });
    EXPECT_GT(Shoot(window, "docwindow-before-background-menu", 100), 100);

    MenuShot shot;
    window->GetContentRectGlobal(shot.window);
    qb::menus::SetTrackingObserver(ShootOpenMenu, &shot);
    MouseInfo click;
    click.where = Point { short(doc->GetHeadHeight() + 20), 2 }; // left of the body
    click.button = 2;
    window->HandleClickEvent(&click);
    qb::menus::SetTrackingObserver(nullptr, nullptr);
    EXPECT_TRUE(shot.saved);
    EXPECT_GT(shot.shown, 95) << "the menu on the screen";
    ASSERT_TRUE(doc->Close(false));
}

// The database palette with an open document, a hidden one and a closed pinned file.
TEST_F(GtkDocWindow, ThePaletteShowsItsRowsOpenHiddenAndClosed)
{
    app = new CEditApp;
    app->Init();
    ASSERT_NE(gDocSwitcher, nullptr);
    // One that floats over all: without a window manager the application never comes to the
    // front, and a palette that hides with it would not show.
    delete gDocSwitcher;
    gDocSwitcher = new CDocSwitcher(app, true);
    for (const char* name : { "Journal.quillbox", "Recipes.quillbox", "Archive.quillbox" })
        NewNoteFile(name);
    ASSERT_EQ(gDocSwitcher->GetRows().size(), 3u);
    CDBPane* hidden = gDocSwitcher->GetRows()[1];
    hidden->DoRowCommand(cmdRowShowHide);
    CDBPane* closed = gDocSwitcher->GetRows()[2];
    closed->SetPinned(true);
    closed->DoRowCommand(cmdRowOpenClose);
    ASSERT_EQ(closed->GetDocument(), nullptr);
    gDocSwitcher->GetRows()[0]->ActivateDocument();
    gDocSwitcher->SetActiveDocument(gDocSwitcher->GetRows()[0]->GetDocument());
    // Shown over the documents: without a window manager nothing keeps it above the window
    // that was brought forward. (Hiding a window showed it for the zoom into its row.)
    if (gDocSwitcher->IsShown())
        gDocSwitcher->ToggleVisible();
    gDocSwitcher->ToggleVisible();
    CWindow* palette = gDocSwitcher->GetPaletteWindow();
    palette->MoveTo(600, 420); // clear of the document windows
    EXPECT_GT(Shoot(palette, "palette-rows", 150), 150);

    // A row dragged over the lower half of the first row: the insertion line at its bottom,
    // as the drag's tracking draws it.
    CDBPane* first = gDocSwitcher->GetRows()[0];
    Rect32 frame {};
    first->GetFrameRect(frame);
    Point lower {};
    first->FrameToPortPoint(Point32 { frame.top + 16, frame.left + 60 }, lower);
    first->DragMoved(lower, nullptr);
    ASSERT_EQ(first->GetInsertionMark(), 2);
    EXPECT_GT(Shoot(palette, "palette-insertion-line", 150), 150);
    first->DragExited(nullptr);
    while (!app->GetDocuments()->IsEmpty())
        ASSERT_TRUE(app->GetDocuments()->FrontItem()->Close(false));
}

} // namespace
