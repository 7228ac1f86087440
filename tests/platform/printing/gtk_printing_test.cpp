// Printing with the gtk backend under an X server: the page setup dialog runs (answered from a
// timer), and a document goes through GtkPrintOperation to GTK's file printer. Skips without
// DISPLAY.
#include "platform/printing/printing.h"
#include "platform/printing/printinternal.h"

#include "platform/backend/backend.h"
#include "support/gtk/start_backend.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The fixture opens a printing session with one page format and one settings object. SetUp and
// TearDown bracket each test, so no test calls PMBegin or PMEnd itself.
class GtkPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A non-null result is the reason the backend cannot run. GTEST_SKIP returns from SetUp at
        // once, so format and settings then stay null.
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        ASSERT_EQ(PMBegin(), noErr);
        ASSERT_EQ(PMNewPageFormat(&format), noErr);
        ASSERT_EQ(PMNewPrintSettings(&settings), noErr);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp skipped or failed, so either pointer can still
        // be null here.
        if (format)
            PMDisposePageFormat(format);
        if (settings)
            PMDisposePrintSettings(settings);
        PMEnd();
    }
    PMPageFormat format = nullptr;
    PMPrintSettings settings = nullptr;
};

// Answers the first dialog that shows with `response`.
gboolean Answer(gpointer data)
{
    gint response = GPOINTER_TO_INT(data);
    GList* all = gtk_window_list_toplevels();
    bool answered = false;
    // Toplevels that are not dialogs, or not yet on screen, are passed over.
    for (GList* l = all; l && !answered; l = l->next)
        if (GTK_IS_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data))) {
            gtk_dialog_response(GTK_DIALOG(l->data), response);
            answered = true;
        }
    // This frees the list only; the windows belong to GTK.
    g_list_free(all);
    // Continuing retries every 100 ms until a dialog is mapped. Removing the source after one
    // answer keeps it from answering a later dialog.
    return answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST_F(GtkPrinting, PageSetupDialogAnswers)
{
    // The timer is armed first because the dialog call does not return until it is answered.
    g_timeout_add(100, Answer, GINT_TO_POINTER(GTK_RESPONSE_OK));
    Boolean accepted = false;
    EXPECT_EQ(PMPageSetupDialog(format, &accepted), noErr);
    EXPECT_TRUE(accepted);
    // The first timer removed itself, so the second dialog needs its own. accepted is still true
    // here, so the call must write false.
    g_timeout_add(100, Answer, GINT_TO_POINTER(GTK_RESPONSE_CANCEL));
    EXPECT_EQ(PMPageSetupDialog(format, &accepted), noErr);
    EXPECT_FALSE(accepted);
}

TEST_F(GtkPrinting, DocumentGoesToTheFilePrinter)
{
    std::string out = std::string(std::getenv("HOME")) + "/gtk-print.pdf";
    gchar* uri = g_filename_to_uri(out.c_str(), nullptr, nullptr);
    gtk_print_settings_set_printer(settings->settings, "Print to File");
    gtk_print_settings_set(settings->settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings->settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    // GtkPrintSettings keeps its own copy of the string.
    g_free(uri);

    PMPrintContext context = nullptr;
    ASSERT_EQ(PMBeginDocument(settings, format, &context), noErr);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(PMBeginPage(context, nullptr), noErr);
        GrafPtr port = nullptr, saved = nullptr;
        PMGetGrafPtr(context, &port);
        GetPort(&saved);
        SetPort(port);
        Rect r { 10, 10, 100, 100 };
        PaintRect(&r);
        SetPort(saved);
        ASSERT_EQ(PMEndPage(context), noErr);
    }
    ASSERT_EQ(PMEndDocument(context), noErr);
    // The file printer writes in the background of the GLib loop.
    gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    std::string pdf;
    while (g_get_monotonic_time() < end) {
        // Runs what is pending without blocking, so the deadline is still checked.
        while (g_main_context_iteration(nullptr, FALSE)) { }
        std::ifstream f(out, std::ios::binary);
        pdf.assign(std::istreambuf_iterator<char>(f), {});
        // A PDF ends with this marker, so a half-written file is read again.
        if (pdf.find("%%EOF") != std::string::npos)
            break;
        g_usleep(20000);
    }
    // After a timeout pdf may be empty, and the comparison then fails.
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
    std::filesystem::remove(out);
}

} // namespace
