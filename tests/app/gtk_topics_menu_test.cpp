// Menus of the document window on the gtk backend under an X server, pulled down from the
// window's menu bar by a real press (X test extension) with their submenus opened by moving the
// pointer: the Topics menu of a note file with topics inside topics, and the label and text
// colour menus with their painted icons; the screen is saved as a screenshot. Skips without
// DISPLAY or the extension.
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "database/NoteDataBase.h"
#include "database/Page.h"
#include "database/Topic.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "support/gtk/start_backend.h"
#include "support/png_dump.h"
#include "support/pointer/xtest_pointer.h"
#include "support/temp_folder.h"
#include "views/Window.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const unsigned char* Name(const char* text)
{
    static unsigned char buf[256];
    buf[0] = uint8_t(std::strlen(text));
    std::memcpy(buf + 1, text, buf[0]);
    return buf;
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

Point Centre(const Rect& r) { return Point { short((r.top + r.bottom) / 2), short((r.left + r.right) / 2) }; }

// Where the tracking is and what it has shown: the items to point at, one per level, and the
// screenshot's name.
struct Watch {
    std::vector<MenuItemIndex> path;
    std::string name;
    gint64 start = 0;
    size_t step = 0;
    bool saved = false;
    int menusShown = 0;
    int dark = 0;
    int coloured = 0;
};

int ColouredPixels(GdkPixbuf* p)
{
    int n = 0, channels = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
    for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(p); ++x) {
            const guchar* px = gdk_pixbuf_get_pixels(p) + y * stride + x * channels;
            n += std::max({ px[0], px[1], px[2] }) - std::min({ px[0], px[1], px[2] }) > 0x60;
        }
    return n;
}

void Observe(void* data)
{
    auto* w = static_cast<Watch*>(data);
    auto open = qb::menus::OpenMenus();
    if (open.empty() || w->saved)
        return;
    const gint64 now = g_get_monotonic_time();
    if (!w->start)
        w->start = now;
    const gint64 since = now - w->start;
    // Each level's item in turn, a little more than half a second apart.
    auto itemCentre = [](const qb::menus::OpenMenuView& m, MenuItemIndex item) {
        const Rect r = qb::menus::PopUpItemRect(m.menu, 0, 0, 1, item);
        const Rect first = qb::menus::PopUpItemRect(m.menu, 0, 0, 1, 1);
        return Point { short(m.bounds.top + (r.top - first.top) + (r.bottom - r.top) / 2 + 4),
            short(m.bounds.left + 30) };
    };
    const gint64 due = 300000 + 600000 * gint64(w->step);
    if (w->step < w->path.size()) {
        if (since > due && open.size() >= w->step + 1) {
            const Point p = itemCentre(open[w->step], w->path[w->step]);
            PointerMove(p.h, p.v);
            ++w->step;
        }
    } else if (since > due + 100000 && open.size() >= w->path.size() + 1) {
        Rect all = open[0].bounds;
        for (const auto& m : open) {
            all.left = std::min(all.left, m.bounds.left);
            all.top = std::min(all.top, m.bounds.top);
            all.right = std::max(all.right, m.bounds.right);
            all.bottom = std::max(all.bottom, m.bounds.bottom);
        }
        all.left = short(std::max(0, all.left - 160));
        all.top = short(std::max(0, all.top - 60));
        all.right = short(all.right + 20);
        all.bottom = short(all.bottom + 20);
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(
            gdk_get_default_root_window(), all.left, all.top, all.right - all.left, all.bottom - all.top);
        if (shot) {
            std::string path = qb::test::ScreenshotPath(w->name);
            if (!path.empty()) {
                EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr));
            }
            w->dark = DarkPixels(shot);
            w->coloured = ColouredPixels(shot);
            g_object_unref(shot);
        }
        w->menusShown = int(open.size());
        w->saved = true;
        qb::menus::EndTracking(0);
    }
    if (since > 8000000) {
        qb::menus::EndTracking(0); // give up
    }
}

class GtkDocMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        if (!PointerTestAvailable())
            GTEST_SKIP() << "no X test extension";
        ResFileRefNum ref = -1;
        ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
        qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
        ASSERT_TRUE(temp.Made());
    }
    void TearDown() override { qb::menus::SetTrackingObserver(nullptr, nullptr); }

    void Pump(int millis, const std::function<bool()>& done)
    {
        gint64 end = g_get_monotonic_time() + gint64(millis) * 1000;
        while (g_get_monotonic_time() < end && !done()) {
            gIdleSleepTicks = 1;
            app->RunOneEventCycle();
        }
    }

    // Pulls the menu down from the document window's bar with a real press and lets the
    // observer walk its levels until the screenshot is saved.
    void PullDown(CEditDoc* doc, short menuID, Watch& watch)
    {
        CWindow* window = doc->GetWindow();
        window->Select();
        WindowRef mac = window->GetMacWindow();
        Rect title {};
        Pump(5000, [&] {
            title = qb::menus::TitleRect(mac, menuID);
            return !EmptyRect(&title);
        });
        ASSERT_FALSE(EmptyRect(&title)) << "menu " << menuID << " is in the window's bar";
        Pump(800, [] { return false; });
        qb::menus::SetTrackingObserver(Observe, &watch);
        const Point at = Centre(title);
        PointerMove(at.h, at.v);
        Pump(500, [] { return false; });
        PointerButton(true);
        Pump(10000, [&] { return watch.saved; });
        PointerButton(false);
        qb::menus::SetTrackingObserver(nullptr, nullptr);
        Pump(300, [] { return false; });
    }

    qb::test::TempFolder temp { "quillbox-topics-menu" };
    // One application serves the tests of the process, as in the program.
    static void StartApp()
    {
        if (app)
            return;
        app = new CEditApp;
        app->Init();
    }
    static inline CEditApp* app = nullptr;
};

TEST_F(GtkDocMenus, TheTopicsMenuPullsDownWithItsSubmenus)
{
    StartApp();
    FSRef folderRef;
    ASSERT_EQ(qb::files::MakeFSRef(temp.Path(), folderRef), noErr);
    CString leaf;
    leaf.AssignUTF8("Notes.quillbox");
    CFileSel selection(CFileRef(folderRef, leaf));
    app->OpenNoteFile(selection, true, false);
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    CEditDoc* doc = app->GetDocuments()->FrontItem();

    CNoteDataBase* db = doc->GetNoteDataBase();
    CDBTopic* recipes = db->NewTopic(db->GetNumEntries(), nullptr, Name("Recipes"), false);
    recipes->NewTopic(0, nullptr, Name("Bread"), false);
    CDBTopic* soups = recipes->NewTopic(1, nullptr, Name("Soups"), false);
    for (const char* n : { "Winter", "Summer", "Quick" })
        soups->NewTopic(soups->GetNumEntries(), nullptr, Name(n), false);
    recipes->NewTopic(2, nullptr, Name("Cakes"), false);
    CDBTopic* travel = db->NewTopic(db->GetNumEntries(), nullptr, Name("Travel"), false);
    travel->NewTopic(0, nullptr, Name("Italy"), false);
    for (const char* n : { "Work", "Garden" })
        db->NewTopic(db->GetNumEntries(), nullptr, Name(n), false);
    // A page in "Winter": the chain of its topic is marked.
    auto* winter = static_cast<CDBTopic*>(soups->GetEntry(1));
    doc->GoToEntry(winter->NewPage(0, nullptr, nullptr, Name("Leek soup"), 0), true, true, true);

    // "Recipes" (item 13 of the Topics menu, after the file's own topic), then "Soups".
    Watch watch;
    watch.path = { 13, 2 };
    watch.name = "topics-menu";
    PullDown(doc, CEditDoc::kTopicsMenuID, watch);
    EXPECT_TRUE(watch.saved);
    EXPECT_EQ(watch.menusShown, 3); // the Topics menu, Recipes' and Soups' submenus
    EXPECT_GT(watch.dark, 300) << "the items' texts";
    ASSERT_TRUE(doc->Close(false));
}

TEST_F(GtkDocMenus, TheLabelAndColourMenusShowTheirIconsInTheirColours)
{
    StartApp();
    FSRef folderRef;
    ASSERT_EQ(qb::files::MakeFSRef(temp.Path(), folderRef), noErr);
    CString leaf;
    leaf.AssignUTF8("Labels.quillbox");
    CFileSel selection(CFileRef(folderRef, leaf));
    app->OpenNoteFile(selection, true, false);
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
    CEditDoc* doc = app->GetDocuments()->FrontItem();

    // The Note menu's "Label" item (13, its separators counted) opens the label menu.
    Watch watch;
    watch.path = { 13 };
    watch.name = "label-menu-icons";
    PullDown(doc, 1101, watch);
    EXPECT_TRUE(watch.saved);
    EXPECT_EQ(watch.menusShown, 2);
    EXPECT_GT(watch.coloured, 7 * 60) << "seven coloured label icons";

    // The Text menu's "Colour" item (5) opens the text colours, each with its icon.
    Watch colours;
    colours.path = { 5 };
    colours.name = "colour-menu-icons";
    PullDown(doc, 15, colours);
    EXPECT_TRUE(colours.saved);
    EXPECT_EQ(colours.menusShown, 2);
    EXPECT_GT(colours.coloured, 7 * 60) << "the coloured icons";
    ASSERT_TRUE(doc->Close(false));
}

} // namespace
