// The Window menu on the gtk backend under an X server: five documents open (one hidden), the menu pulled
// down from the front window's menu bar, read back from the screen and saved as a screenshot.
// Skips without DISPLAY.
#include "app/DocWindow.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "support/gtk/start_backend.h"
#include "support/png_dump.h"
#include "support/temp_folder.h"
#include "views/Window.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Opens five note files in one application, hides one, and pulls the menu down with MenuSelect,
// which stays in its tracking until something ends it. The observer ends it: called during the
// tracking, it counts the items and takes the picture once, then stops. Shot is its state between
// calls and the way its results get back to the test. The observer has to be set before MenuSelect
// and cleared after it, since it holds the address of a local.
struct Shot {
    GdkWindow* root = nullptr;
    Rect area {}; // the front window with its menu bar
    gint64 start = 0;
    bool saved = false;
    int items = 0;
};

TEST(GtkWindowMenu, TheWindowMenuPulledDownListsTheDocuments)
{
    if (const char* why = qb::test::StartGtkBackend())
        GTEST_SKIP() << why;
    ResFileRefNum ref = -1;
    ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
    qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
    qb::test::TempFolder temp { "quillbox-windowmenu" };
    ASSERT_TRUE(temp.Made());

    auto* app = new CEditApp;
    app->Init();
    FSRef folderRef;
    ASSERT_EQ(qb::files::MakeFSRef(temp.Path(), folderRef), noErr);
    // The names hold ; ^ and (, which the Toolbox's AppendMenu reads as instructions. Read that
    // way, "Travel; 2026" would become two items and upset the count below.
    for (const char* name : { "Recipes.quillbox", "Travel; 2026.quillbox", "Work^0 Home.quillbox",
             "Reading (list).quillbox", "Ideas^1.quillbox" }) {
        CString leaf;
        leaf.AssignUTF8(name);
        CFileSel selection(CFileRef(folderRef, leaf));
        app->OpenNoteFile(selection, true, false);
    }
    ASSERT_EQ(app->GetDocuments()->GetNumItems(), 5);
    app->GetDocuments()->ItemAt(3)->SetWindowShown(false); // shown in parentheses
    CWindow* front = app->GetCurrentDocument()->GetWindow();
    static_cast<CDocWindow*>(front)->SetBoundsRect(Rect { 120, 100, 520, 720 });
    for (int i = 0; i < 40; ++i) {
        gIdleSleepTicks = 1;
        app->RunOneEventCycle();
    }
    app->EnableMenuCommands();

    Rect title = qb::menus::TitleRect(front->GetMacWindow(), kWindowMenuID);
    ASSERT_LT(title.left, title.right);
    Shot shot;
    shot.root = gdk_get_default_root_window();
    Rect content;
    front->GetContentRectGlobal(content);
    // Top, left, bottom, right: a content of 120, 100, 520, 720 gives 80, 96, 524, 724, the 40
    // above taking in the menu bar.
    shot.area = Rect { short(content.top - 40), short(content.left - 4), short(content.bottom + 4),
        short(content.right + 4) };
    qb::menus::SetTrackingObserver(
        [](void* data) {
            auto* s = static_cast<Shot*>(data);
            gint64 now = g_get_monotonic_time();
            if (!s->start)
                s->start = now;
            auto open = qb::menus::OpenMenus();
            // Microseconds: 0.8 s from the first call, so that the open menu has time to be
            // painted.
            if (!open.empty() && !s->saved && now - s->start > 800000) {
                s->items = CountMenuItems(open[0].menu);
                const Rect& a = s->area;
                GdkPixbuf* pixels
                    = gdk_pixbuf_get_from_window(s->root, a.left, a.top, a.right - a.left, a.bottom - a.top);
                if (pixels) {
                    std::string path = qb::test::ScreenshotPath("window-menu");
                    if (!path.empty()) {
                        EXPECT_TRUE(gdk_pixbuf_save(pixels, path.c_str(), "png", nullptr, nullptr));
                    }
                    g_object_unref(pixels);
                }
                // Set even when no pixels came back, so the menu is read once and the tracking
                // ends.
                s->saved = true;
            }
            // After 5 s the tracking ends without a picture, so the test fails on saved and does
            // not hang.
            if (s->saved || now - s->start > 5000000)
                qb::menus::EndTracking(0);
        },
        &shot);
    Point centre { short((title.top + title.bottom) / 2), short((title.left + title.right) / 2) };
    MenuSelect(centre);
    qb::menus::SetTrackingObserver(nullptr, nullptr);
    EXPECT_TRUE(shot.saved);
    // The hidden document keeps its item.
    EXPECT_EQ(shot.items, 5);
    EXPECT_TRUE(app->RequestQuit());
    app->CleanUpBeforeExit();
}

} // namespace
