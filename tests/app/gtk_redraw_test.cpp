// What the document window draws reaches the screen on the gtk backend under an X server: typed
// words (given to the pane, and typed on the keyboard through the X server) wrapping onto a new
// line in another size, a page shown straight after a modal GTK dialog, and a text file taken in
// through the Open command's file chooser. The screen's pixels of the body are compared with the
// window's own. Skips without DISPLAY.
#include "app/DocWindow.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "gtk/x_driver.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/files.h"
#include "platform/quickdraw/qdhooks.h"
#include "platform/resources/resources.h"
#include "support/gtk/mapped_file_chooser.h"
#include "support/gtk/start_backend.h"
#include "support/png_dump.h"
#include "support/temp_folder.h"
#include "textpanes/SteText.h"
#include "views/Window.h"
#include "views/test_application.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace {

class GtkRedraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        ResFileRefNum ref = -1;
        ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
        qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
        ASSERT_TRUE(temp.Made());
        app = new CEditApp;
        app->Init();
        FSRef folderRef;
        ASSERT_EQ(qb::files::MakeFSRef(temp.Path(), folderRef), noErr);
        CString leaf;
        leaf.AssignUTF8("Redraw.quillbox");
        CFileSel selection(CFileRef(folderRef, leaf));
        app->OpenNoteFile(selection, true, false);
        ASSERT_EQ(app->GetDocuments()->GetNumItems(), 1);
        doc = app->GetDocuments()->FrontItem();
        body = doc->GetBody();
        window = doc->GetWindow();
        static_cast<CDocWindow*>(window)->SetBoundsRect(Rect { 60, 40, 560, 700 });
    }

    void TearDown() override
    {
        if (doc)
            doc->Close(false);
        qb::test::DeleteTestApplication(app);
    }

    // A 24-point line, and the caret after it set for 12-point italics.
    void CaretAfterALargeLine()
    {
        const std::string first = "Red roses bloom in June.\r";
        body->BecomeTarget(true);
        body->SetTextBytes(first.data(), long(first.size()), true);
        body->SetSelection(0, long(first.size()), false);
        body->SetFontSize(24);
        body->SetSelection(long(first.size()), long(first.size()), false);
        body->SetFontSize(12);
        body->SetFace(italic);
    }

    void Pump(int millis, const std::function<bool()>& done)
    {
        gint64 end = g_get_monotonic_time() + gint64(millis) * 1000;
        while (g_get_monotonic_time() < end && !done()) {
            gIdleSleepTicks = 1;
            app->RunOneEventCycle();
        }
    }

    // The body's pixels in the window's buffer that the screen does not show.
    int UnshownPixels(bool save = false, const std::string& name = {})
    {
        window->SetPreparedView();
        qb::qd::PixelBuffer buf;
        if (!qb::qd::GetPortPixels(window->GetMacPort(), &buf))
            return -1;
        Rect32 frame;
        body->GetFrameRect(frame);
        Rect r;
        body->FrameToWindowRect(frame, r);
        Rect content;
        window->GetContentRectGlobal(content);
        GdkPixbuf* screen = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), content.left + r.left,
            content.top + r.top, r.right - r.left, r.bottom - r.top);
        if (!screen)
            return -1;
        const int channels = gdk_pixbuf_get_n_channels(screen), stride = gdk_pixbuf_get_rowstride(screen);
        int unshown = 0;
        for (int v = r.top; v < r.bottom; ++v)
            for (int h = r.left; h < r.right; ++h) {
                const guchar* px
                    = gdk_pixbuf_get_pixels(screen) + (v - r.top) * stride + (h - r.left) * channels;
                const uint32_t shown = (uint32_t(px[0]) << 16) | (uint32_t(px[1]) << 8) | px[2];
                unshown += (qb::qd::ReadPixelARGB(buf, h + buf.bounds.left, v + buf.bounds.top) & 0xFFFFFF)
                    != shown;
            }
        if (save) {
            const std::string path = qb::test::ScreenshotPath(name);
            if (!path.empty())
                gdk_pixbuf_save(screen, path.c_str(), "png", nullptr, nullptr);
        }
        g_object_unref(screen);
        return unshown;
    }

    // Waits for the screen to show the body as the window drew it, through the program's own
    // event cycles; the pixels it does not show.
    int WaitShown(const std::string& name)
    {
        int unshown = -1;
        Pump(20000, [&] { return (unshown = UnshownPixels()) == 0; });
        UnshownPixels(true, name);
        return unshown;
    }

    qb::test::TempFolder temp { "quillbox-redraw" };
    CEditApp* app = nullptr;
    CEditDoc* doc = nullptr;
    CSteText* body = nullptr;
    CWindow* window = nullptr;
};

TEST_F(GtkRedraw, AWordWrappingInASmallerSizeReachesTheScreen)
{
    CaretAfterALargeLine();
    ASSERT_EQ(WaitShown("redraw-before-typing"), 0);
    const long lines = body->GetLineCount();
    std::string typed;
    while (typed.size() < 150)
        typed += "Water daily and twice a week ";
    for (char c : typed) {
        body->HandleTypedKey(c, 0);
        Pump(10, [] { return false; }); // the screen is painted between the keys
    }
    ASSERT_GT(body->GetLineCount(), lines);
    EXPECT_EQ(WaitShown("redraw-typed-wrap"), 0);
}

// The same words typed on the keyboard, through the X server and the window's key handling.
TEST_F(GtkRedraw, AWordTypedOnTheKeyboardWrappingInASmallerSizeReachesTheScreen)
{
    ASSERT_TRUE(xdriver::Open());
    CaretAfterALargeLine();
    ASSERT_EQ(WaitShown("redraw-before-keys"), 0);
    const unsigned long x = xdriver::FindWindow("Redraw");
    ASSERT_NE(x, 0u);
    xdriver::Focus(x); // the server has moved the focus before the keys below arrive
    const long lines = body->GetLineCount();
    std::string typed;
    while (typed.size() < 150)
        typed += "Water daily and twice a week ";
    for (char c : typed) {
        xdriver::TypeText(std::string(1, c));
        const long length = body->GetTextLength();
        Pump(5000, [&] { return body->GetTextLength() > length; });
    }
    ASSERT_GT(body->GetLineCount(), lines);
    EXPECT_EQ(WaitShown("redraw-keys-wrap"), 0);
    xdriver::Close();
}

gboolean Respond(gpointer dialog)
{
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    return G_SOURCE_REMOVE;
}

TEST_F(GtkRedraw, APageShownStraightAfterAModalDialogReachesTheScreen)
{
    ASSERT_EQ(WaitShown("redraw-before-dialog"), 0);
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        "Open", nullptr, GTK_DIALOG_MODAL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 500, 400);
    gtk_window_move(GTK_WINDOW(dialog), 80, 80); // over the document window
    g_timeout_add(500, Respond, dialog);
    EXPECT_EQ(gtk_dialog_run(GTK_DIALOG(dialog)), GTK_RESPONSE_ACCEPT);
    gtk_widget_destroy(dialog);
    const std::string text = "A page taken in from a file, shown at once.\rIts second line.";
    body->SetTextBytes(text.data(), long(text.size()), true);
    EXPECT_EQ(WaitShown("redraw-after-dialog"), 0);
}

// Chooses the file in the first GTK file chooser on the screen, once there is one.
struct Choice {
    std::string path;
    bool made = false;
};

gboolean ChooseInFileChooser(gpointer data)
{
    auto* choice = static_cast<Choice*>(data);
    GtkWidget* chooser = qb::test::MappedFileChooser();
    if (!chooser)
        return G_SOURCE_CONTINUE;
    // The chooser selects the file once it has read the folder; it is accepted then.
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    gchar* selected = gtk_file_chooser_get_filename(fc);
    const bool ready = selected && choice->path == selected;
    g_free(selected);
    if (!ready) {
        gtk_file_chooser_set_filename(fc, choice->path.c_str());
        return G_SOURCE_CONTINUE;
    }
    choice->made = true;
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    return G_SOURCE_REMOVE;
}

TEST_F(GtkRedraw, AFileTakenInThroughTheOpenCommandIsShownAtOnce)
{
    ASSERT_EQ(WaitShown("redraw-before-open"), 0);
    Choice choice { temp.Path() + "/taken.txt" };
    ASSERT_TRUE(g_file_set_contents(choice.path.c_str(), "Taken in from a text file.", -1, nullptr));
    const guint source = g_timeout_add(200, ChooseInFileChooser, &choice);
    app->HandleCommand(cmdOpen);
    if (!choice.made)
        g_source_remove(source);
    ASSERT_TRUE(choice.made);
    ASSERT_EQ(body->GetTextLength(), 26); // the new page is shown
    EXPECT_EQ(WaitShown("redraw-after-open"), 0);
}

} // namespace
