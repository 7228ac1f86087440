// The alert of lost-page recovery on the gtk backend under an X server: a note file that was not
// closed, holding a text no page refers to, opens into a recovery topic and says so. The alert
// is read back from the screen and saved as a screenshot. Skips without DISPLAY.
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "support/png_dump.h"
#include "views/gtk_app_fixture.h"

#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/windows/windows.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <string>

namespace {

struct AlertShot {
    gint64 firstSeen = 0;
    bool saved = false;
    int dark = 0;
};
AlertShot gShot;

// Once the alert has been on the screen for a moment: read back, then Return presses OK.
void ShootAlert(EventLoopTimerRef timer, void*)
{
    WindowRef front = FrontWindow();
    if (!front || !qb::dialogs::IsDialog(front))
        return;
    gint64 now = g_get_monotonic_time();
    if (!gShot.firstSeen)
        gShot.firstSeen = now;
    if (now - gShot.firstSeen < 800 * 1000)
        return;
    Rect b;
    GetWindowBounds(front, kWindowContentRgn, &b);
    if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(
            gdk_get_default_root_window(), b.left, b.top, b.right - b.left, b.bottom - b.top)) {
        int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
        for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
                const guchar* p = gdk_pixbuf_get_pixels(shot) + y * stride + x * channels;
                gShot.dark += p[0] + p[1] + p[2] < 3 * 0x40;
            }
        std::string path = qb::test::ScreenshotPath("recovery-alert");
        if (!path.empty())
            gShot.saved = gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(shot);
    }
    RemoveEventLoopTimer(timer);
    PostEvent(keyDown, (UInt32(kVK_Return) << 8) | 13);
}

bool Open(CNoteFile& file, const std::string& folder, const char* leaf)
{
    file.Init(false, true);
    FSRef parent;
    if (qb::files::MakeFSRef(folder, parent) != noErr)
        return false;
    CString name;
    name.AssignUTF8(leaf);
    file.SpecifyFileRef(CFileRef(parent, name));
    file.OpenNoteFile(false);
    return true;
}

class GtkRecoveryAlert : public qb::test::GtkAppTest {
protected:
    void TearDown() override
    {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    std::string folder;
};

TEST_F(GtkRecoveryAlert, RecoveryNamesItsTopicInAnAlert)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillbox-recovery-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    folder = tmpl;
    {
        CNoteFile f;
        ASSERT_TRUE(Open(f, folder, "Journal"));
        Handle lost = NewHandle(0);
        PtrAndHand("Notes from the trip", lost, 19);
        Str255 name = { 8, 'T', 'h', 'e', ' ', 't', 'r', 'i', 'p' };
        f.WriteText(30001, lost, name);
        DisposeHandle(lost);
        f.Flush();
        // The file as it is while open: not closed cleanly.
        std::filesystem::copy_file(folder + "/Journal.quillbox", folder + "/Crashed.quillbox");
        f.Close(true);
    }
    // The alert is answered by the Return key, not by the fixture's responder.
    qb::dialogs::SetResponder(nullptr);
    EventLoopTimerRef timer = nullptr;
    ASSERT_EQ(InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0.05, ShootAlert, nullptr, &timer), noErr);
    CNoteFile f;
    ASSERT_TRUE(Open(f, folder, "Crashed.quillbox"));
    CNoteDataBase db;
    db.Init(&f);
    ASSERT_EQ(db.GetNumEntries(), 1);
    EXPECT_EQ(static_cast<CDBTopic*>(db.GetEntry(1))->GetNumEntries(), 1);
    EXPECT_GT(gShot.dark, 100);
    if (!qb::test::ScreenshotPath("recovery-alert").empty()) {
        EXPECT_TRUE(gShot.saved);
    }
    f.Close(true);
}

} // namespace
