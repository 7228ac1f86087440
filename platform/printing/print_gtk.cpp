// Printing with GTK: the page setup and print dialogs of GTK's Unix printing, and jobs through
// GtkPrintOperation. Signal handlers never let an exception through.
#include "platform/printing/printinternal.h"

#include "platform/backend/backend.h"

#include <gtk/gtkunixprint.h>

#include <algorithm>

namespace qb::printing::gtk {

namespace {

struct Job {
    const std::vector<Page>* pages;
    Geometry geometry;
};

void DrawPage(GtkPrintOperation*, GtkPrintContext* context, gint pageNumber, gpointer data) noexcept
{
    try {
        auto* job = static_cast<Job*>(data);
        if (pageNumber < 0 || size_t(pageNumber) >= job->pages->size())
            return;
        // Without the full page, the context's origin is the printable page's top-left, in points.
        PaintPage(gtk_print_context_get_cairo_context(context), (*job->pages)[size_t(pageNumber)], job->geometry);
    } catch (...) {
    }
}

void ApplyRange(GtkPrintSettings* s, UInt32 first, UInt32 last, UInt32 copies)
{
    if (last == kPMPrintAllPages) {
        gtk_print_settings_set_print_pages(s, GTK_PRINT_PAGES_ALL);
    } else {
        GtkPageRange range{int(first) - 1, int(std::max(first, last)) - 1};
        gtk_print_settings_set_print_pages(s, GTK_PRINT_PAGES_RANGES);
        gtk_print_settings_set_page_ranges(s, &range, 1);
    }
    gtk_print_settings_set_n_copies(s, int(copies));
}

} // namespace

OSStatus RunPageSetupDialog(PMPageFormat format, bool& accepted)
{
    qb::backend::Current();  // GTK is started with the backend
    GtkWidget* dialog = gtk_page_setup_unix_dialog_new(nullptr, nullptr);
    gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog), format->setup);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    accepted = response == GTK_RESPONSE_OK;
    if (accepted) {
        GtkPageSetup* s = gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog));
        SetSetup(format, s);
        g_object_unref(s);
    }
    gtk_widget_destroy(dialog);
    return noErr;
}

OSStatus RunPrintDialog(PMPrintSettings settings, PMPageFormat format, bool& accepted)
{
    qb::backend::Current();
    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, nullptr);
    auto* d = GTK_PRINT_UNIX_DIALOG(dialog);
    GtkPrintSettings* s = gtk_print_settings_copy(settings->settings);
    ApplyRange(s, settings->first, settings->last, settings->copies);
    gtk_print_unix_dialog_set_settings(d, s);
    g_object_unref(s);
    gtk_print_unix_dialog_set_page_setup(d, format->setup);
    gtk_print_unix_dialog_set_embed_page_setup(d, FALSE);
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    accepted = response == GTK_RESPONSE_OK;
    if (accepted) {
        GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(d);
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(d))
            gtk_print_settings_set_printer(chosen, gtk_printer_get_name(printer));
        settings->first = 1;
        settings->last = kPMPrintAllPages;
        if (gtk_print_settings_get_print_pages(chosen) == GTK_PRINT_PAGES_RANGES) {
            gint n = 0;
            GtkPageRange* ranges = gtk_print_settings_get_page_ranges(chosen, &n);
            if (n > 0) {
                int lo = ranges[0].start, hi = ranges[0].end;
                for (gint i = 1; i < n; ++i) {
                    lo = std::min(lo, ranges[i].start);
                    hi = std::max(hi, ranges[i].end);
                }
                settings->first = UInt32(std::max(lo, 0) + 1);
                settings->last = UInt32(std::max(hi, lo) + 1);
            }
            g_free(ranges);
        }
        settings->copies = UInt32(std::clamp(gtk_print_settings_get_n_copies(chosen), 1, 999));
        g_object_unref(settings->settings);
        settings->settings = chosen;
    }
    gtk_widget_destroy(dialog);
    return noErr;
}

OSStatus SendJob(const std::vector<Page>& pages, PMPrintSettings settings, PMPageFormat format)
{
    qb::backend::Current();
    Job job{&pages, GeometryOf(format)};
    GtkPrintOperation* op = gtk_print_operation_new();
    // The document already chose its pages: all of them go out.
    GtkPrintSettings* s = gtk_print_settings_copy(settings->settings);
    ApplyRange(s, 1, kPMPrintAllPages, settings->copies);
    gtk_print_operation_set_print_settings(op, s);
    g_object_unref(s);
    gtk_print_operation_set_default_page_setup(op, format->setup);
    gtk_print_operation_set_n_pages(op, gint(pages.size()));
    gtk_print_operation_set_unit(op, GTK_UNIT_POINTS);
    gtk_print_operation_set_use_full_page(op, FALSE);
    g_signal_connect(op, "draw-page", G_CALLBACK(DrawPage), &job);
    GError* error = nullptr;
    GtkPrintOperationResult result = gtk_print_operation_run(op, GTK_PRINT_OPERATION_ACTION_PRINT, nullptr, &error);
    g_clear_error(&error);
    g_object_unref(op);
    if (result == GTK_PRINT_OPERATION_RESULT_CANCEL)
        return kPMCancel;
    return result == GTK_PRINT_OPERATION_RESULT_ERROR ? OSStatus(kPMGeneralError) : OSStatus(noErr);
}

} // namespace qb::printing::gtk
