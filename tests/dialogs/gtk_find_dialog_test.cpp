// The find sheet on a window, on the gtk backend under an X server, read back from the screen
// and saved as a screenshot, with every item drawn as the sheet shows. Skips without DISPLAY.
#include "dialogs/FindDialog.h"
#include "framework/Director.h"
#include "platform/text/pstring.h"
#include "views/Pane.h"
#include "views/gtk_app_fixture.h"

#include <gtk/gtk.h>

namespace {

class GtkFindDialog : public qb::test::GtkAppTest { };

// A director that owns a plain window, as a document does.
class WindowOwner : public CDirector {
public:
    using CDirector::CDirector;
    void Take(CWindow* window) { itsWindow = window; }
};

TEST_F(GtkFindDialog, TheSheetReachesTheScreen)
{
    FindSettings state;
    qb::text::PStrFromString(state.findString, "apple pie");
    qb::text::PStrFromString(state.replaceString, "crumble");
    state.findScope = kFindInTopic;
    state.wholeWord = 1;
    auto* owner = new WindowOwner(app);
    Rect bounds { 80, 640, 480, 1140 };
    auto* window = new CWindow(bounds, true, documentProc, false, true, owner);
    owner->Take(window);
    window->Select();
    Pump(500, [] { return false; }); // the window manager has shown the window
    bool closed = false;
    FindDialogTarget target { &state, nullptr, [&](bool) { closed = true; } };
    auto* sheet = new CDlogFind;
    sheet->Init(owner, window, target);
    sheet->StartModeless();
    CWindow* shown = sheet->GetWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(Pump(2000, [&] { return shown->IsReallyActive(); }));
    shown->ProcessUpdate();
    GdkPixbuf* screen = ScreenOnceItShows(shown, [](GdkPixbuf* s) { return DarkPixels(s) > 400; });
    ASSERT_TRUE(screen && DarkPixels(screen) > 400);
    g_object_unref(screen);
    Pump(800, [] { return false; });
    Rect content;
    shown->GetContentRectGlobal(content);
    screen = ShootRect(content);
    ASSERT_NE(screen, nullptr);
    Save(screen, "find-sheet");
    // The check boxes and radio buttons are drawn as the sheet shows, not only once redrawn.
    for (short item : { kMatchCaseItem, kFirstScopeItem }) {
        Rect32 frame;
        auto* pane = dynamic_cast<CPane*>(sheet->FindViewByID(item));
        ASSERT_NE(pane, nullptr);
        pane->GetFrameRect(frame);
        Rect r;
        pane->FrameToWindowRect(frame, r);
        GdkPixbuf* box = gdk_pixbuf_new_subpixbuf(screen, r.left, r.top, r.right - r.left, r.bottom - r.top);
        EXPECT_GT(DarkPixels(box), 20) << "item " << item;
        g_object_unref(box);
    }
    g_object_unref(screen);
    delete sheet;
    EXPECT_FALSE(closed); // deleting is no finish
    delete owner;
}

} // namespace
