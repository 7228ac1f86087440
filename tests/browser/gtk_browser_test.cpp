// The outline alone in a window on the gtk backend under an X server: a topic open, the shown
// page marked, scrolled so that the shown path's lead-in is dotted, as the screen shows it,
// saved as a screenshot. Skips without DISPLAY.
#include "browser/Browser.h"
#include "browser/BrowserDocument.h"
#include "database/DataBase.h"
#include "database/Page.h"
#include "database/database_fixture.h"
#include "framework/Director.h"
#include "support/png_dump.h"
#include "views/ScrollPane.h"
#include "views/Window.h"
#include "views/gtk_app_fixture.h"

#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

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

void SetName(Str255 s, const std::string& name)
{
    s[0] = uint8_t(name.size());
    std::memcpy(s + 1, name.data(), name.size());
}

class GtkBrowser : public qb::test::GtkAppTest { };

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
        t->SetFlags(uint16_t(t->GetFlags() & ~kTopicExpanded));
        if (!open)
            open = t;
    }
    open->SetFlags(uint16_t(open->GetFlags() | kTopicExpanded));
    SetName(s, "Loose note");
    auto* shown = static_cast<CDBNotePage*>(db->NewPage(db->GetNumEntries(), nullptr, nullptr, s, 0));
    shown->MakeCurrent();
    db->SetCurrentEntry(static_cast<CDBPage*>(open->GetEntry(2)), false);

    auto* director = new CDirector(app);
    auto* window = new CWindow(Rect { 140, 120, 400, 400 }, true, zoomDocProc, false, true, director);
    const unsigned char title[] = "\x0FQuillbox Outline";
    window->SetTitle(title);
    Document document;
    auto* pane
        = new CScrollPane(window, window, 270, 260, 10, 0, sizFIXEDLEFT, sizELASTIC, false, true, false);
    auto* browser = new CBrowser;
    browser->Init(pane, pane, &document, nullptr);
    browser->FitToEnclosureInterior(true, true);
    pane->AttachPanorama(browser);
    browser->SetDatabase(db);
    browser->UpdateScrollBounds(false);
    browser->ScrollToPosition(Point32 { 30, 0 }, false);
    window->ProcessUpdate();

    GdkWindow* root = gdk_get_default_root_window();
    Rect c;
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
    browser->FrameToWindowPoint16(Point32 { frame.top, -1 }, top);
    auto leadIn = [&](GdkPixbuf* p, int k) { return pixel(p, top.h, top.v + k); };
    GdkPixbuf* screen = nullptr;
    const bool reached = Pump(5000, [&] {
        if (screen)
            g_object_unref(screen);
        window->GetContentRectGlobal(c);
        screen = gdk_pixbuf_get_from_window(root, c.left, c.top, c.right - c.left, c.bottom - c.top);
        return screen && leadIn(screen, 40) == 0x9C0063u;
    });
    ASSERT_NE(screen, nullptr);
    std::string path = qb::test::ScreenshotPath("browser-scrolled");
    if (!path.empty()) {
        EXPECT_TRUE(gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr));
    }
    EXPECT_TRUE(reached);
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ(leadIn(screen, k), k < 11 && (k + 1) % 5 < 2 ? 0xFFFFFFu : 0x9C0063u) << k;
    g_object_unref(screen);
    delete director;
    delete db;
    SetPageServices(previous);
}

} // namespace
