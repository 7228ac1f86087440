// The export dialog on the gtk backend under an X server: the file chooser shows the added
// items (the format pop-up and the check box) under its own controls, drawn from their dialog;
// saved as a screenshot while it is up, then cancelled. Skips without DISPLAY.
#include "app/EditApp.h"
#include "app/ExportDialog.h"
#include "framework/FileSel.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "support/gtk/mapped_file_chooser.h"
#include "support/gtk/start_backend.h"
#include "support/png_dump.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct Look {
    bool shown = false;
    bool clicked = false;
    bool shot = false;
    int attempts = 0;
    int extraWidth = 0, extraHeight = 0;
    int darkPixels = 0; // in the added items' area: their frames and texts
};

// Counts the dark pixels of the extra widget's drawing area in a shot of the chooser.
int DarkPixels(GdkPixbuf* shot, GtkWidget* chooser, GtkWidget* area)
{
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(area, chooser, 0, 0, &x, &y))
        return 0;
    const int width = gtk_widget_get_allocated_width(area), height = gtk_widget_get_allocated_height(area);
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    int dark = 0;
    for (int v = y; v < y + height && v < gdk_pixbuf_get_height(shot); ++v)
        for (int h = x; h < x + width && h < gdk_pixbuf_get_width(shot); ++h) {
            const guchar* p = pixels + v * stride + h * channels;
            dark += p[0] < 96 && p[1] < 96 && p[2] < 96;
        }
    return dark;
}

GtkWidget* FindDrawingArea(GtkWidget* widget)
{
    if (GTK_IS_DRAWING_AREA(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* l = children; l && !found; l = l->next)
        found = FindDrawingArea(GTK_WIDGET(l->data));
    g_list_free(children);
    return found;
}

gboolean LookAtDialog(gpointer data)
{
    auto* look = static_cast<Look*>(data);
    if (++look->attempts > 100)
        return G_SOURCE_REMOVE;
    GtkWidget* chooser = qb::test::MappedFileChooser();
    if (!chooser)
        return G_SOURCE_CONTINUE;
    if (!look->shown) { // a turn for the window system to paint it
        look->shown = true;
        return G_SOURCE_CONTINUE;
    }
    GtkWidget* extra = gtk_file_chooser_get_extra_widget(GTK_FILE_CHOOSER(chooser));
    GtkWidget* area = extra ? FindDrawingArea(extra) : nullptr;
    if (area && !look->clicked) {
        // The user clicks the RTF radio button (its box at 12, 44 in the items' dialog).
        look->clicked = true;
        GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
        press->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
        press->button.button = 1;
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(area, gtk_widget_get_toplevel(area), 20, 52, &x, &y);
        press->button.x = 20;
        press->button.y = 52;
        press->button.x_root = x;
        press->button.y_root = y;
        press->button.device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        gtk_widget_event(area, press);
        gdk_event_free(press);
        return G_SOURCE_CONTINUE; // shot after the redraw
    }
    if (area) {
        look->extraWidth = gtk_widget_get_allocated_width(area);
        look->extraHeight = gtk_widget_get_allocated_height(area);
    }
    GdkWindow* window = gtk_widget_get_window(chooser);
    const int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
    if (GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, width, height)) {
        if (area)
            look->darkPixels = DarkPixels(pixbuf, chooser, area);
        const std::string path = qb::test::ScreenshotPath("export-dialog");
        look->shot = path.empty() || gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(pixbuf);
    }
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

TEST(GtkExportDialog, TheFileChooserShowsTheAddedItems)
{
    if (const char* why = qb::test::StartGtkBackend())
        GTEST_SKIP() << why;
    ResFileRefNum ref = -1;
    ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
    qb::dialogs::SetResponder([](DialogRef, qb::dialogs::ModalKind) { return DialogItemIndex(1); });
    qb::test::TempFolder temp { "quillbox-export-dialog" };
    ASSERT_TRUE(temp.Made());
    auto* app = new CEditApp;
    app->Init();

    // The chooser opens in the working folder: the test's own.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.Path());
    Look look;
    g_timeout_add(100, LookAtDialog, &look);
    CFileSel selection;
    const unsigned char name[] = { 13, 'S', 'h', 'o', 'p', 'p', 'i', 'n', 'g', ' ', 'l', 'i', 's', 't' };
    ExportTextDialog(selection, nullptr, name, true);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(look.shot);
    EXPECT_FALSE(selection.IsValid());
    EXPECT_GT(look.extraWidth, 100);
    EXPECT_GT(look.extraHeight, 20);
    EXPECT_GT(look.darkPixels, 50); // the items' texts and frames, not an empty area
    EXPECT_TRUE(look.clicked);
    EXPECT_EQ(TheExportDialog().choice, ExportDialogState::kRTF); // the click reached the item
}

} // namespace
