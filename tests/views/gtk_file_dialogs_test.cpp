// The open and save dialogs on the gtk backend under an X server: each is shown, saved as a
// screenshot while it is up, and answered the way a user would. Skips without DISPLAY.
#include "framework/Application.h"
#include "framework/FileSel.h"
#include "platform/backend/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "support/gtk/mapped_file_chooser.h"
#include "support/png_dump.h"
#include "support/temp_folder.h"
#include "views/ViewLayer.h"
#include "views/gtk_app_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// What the user does once the dialog is up: looked for among the toplevel windows, shot, then
// answered.
struct UserAction {
    std::string screenshot;
    std::function<void(GtkFileChooser*)> answer;
    bool shown = false;
    bool shot = false;
    int attempts = 0;
};

gboolean ActOnDialog(gpointer data)
{
    auto* action = static_cast<UserAction*>(data);
    if (++action->attempts > 100)
        return G_SOURCE_REMOVE;
    GtkWidget* chooser = qb::test::MappedFileChooser();
    if (!chooser)
        return G_SOURCE_CONTINUE;
    // Give the window system a few turns to paint the dialog.
    if (!action->shown) {
        action->shown = true;
        return G_SOURCE_CONTINUE;
    }
    GdkWindow* window = gtk_widget_get_window(chooser);
    int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
    if (GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, width, height)) {
        std::string path = qb::test::ScreenshotPath(action->screenshot);
        action->shot = path.empty() || gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(pixbuf);
    }
    action->answer(GTK_FILE_CHOOSER(chooser));
    return G_SOURCE_REMOVE;
}

class GtkFileDialogs : public qb::test::GtkAppTest {
protected:
    void SetUp() override
    {
        qb::test::GtkAppTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(folder.Made());
        std::ofstream(dir + "/Shopping list.txt") << "milk";
        std::ofstream(dir + "/Ideas.txt") << "more";
    }
    qb::test::TempFolder folder { "gtk-dialogs" };
    std::string dir = folder.Path();
};

} // namespace

TEST_F(GtkFileDialogs, OpenAndSaveDialogsAreShownAndAnswered)
{
    // The open dialog, started in the folder of a remembered file; the user picks a file.
    {
        CFileSel start(CFileRef([&] {
            FSRef r;
            qb::files::MakeFSRef(dir + "/Ideas.txt", r);
            return r;
        }()));
        UserAction open;
        open.screenshot = "file-dialog-open";
        open.answer = [&](GtkFileChooser* chooser) {
            gtk_file_chooser_set_filename(chooser, (dir + "/Shopping list.txt").c_str());
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        };
        g_timeout_add(100, ActOnDialog, &open);
        const OSType types[] = { FourCC("TEXT") };
        start.ChooseFile(types, 1, false);
        EXPECT_TRUE(open.shot);
        ASSERT_TRUE(start.IsValid());
        EXPECT_EQ(start.GetFileRef().GetPath(), dir + "/Shopping list.txt");
    }

    // The save dialog offers a name; the user types another and saves.
    UserAction save;
    save.screenshot = "file-dialog-save";
    save.answer = [&](GtkFileChooser* chooser) {
        gtk_file_chooser_set_current_name(chooser, "Meeting notes.txt");
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    };
    g_timeout_add(100, ActOnDialog, &save);
    CFileSel sel; // starts where the open dialog's choice was
    CString name;
    name.AssignUTF8("Untitled notes.txt");
    const UInt8 prompt[]
        = { 17, 'S', 'a', 'v', 'e', ' ', 't', 'h', 'e', ' ', 'n', 'o', 't', 'e', 's', ' ', 'a', 's' };
    sel.PutFileDefault(prompt, name, FourCC("TEXT"));
    EXPECT_TRUE(save.shot);
    ASSERT_TRUE(sel.IsValid());
    CFileRef chosen = sel.GetFileRef();
    EXPECT_EQ(chosen.GetPath(), dir + "/Meeting notes.txt");
    EXPECT_FALSE(chosen.Exists());
}
