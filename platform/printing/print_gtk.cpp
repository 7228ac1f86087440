// Printing with GTK: the page setup and print dialogs of GTK's Unix printing, and jobs through
// GtkPrintOperation. Signal handlers never let an exception through.
#include "platform/printing/printinternal.h"

#include "platform/backend/backend.h"
#include "platform/events/event_hooks.h"

#include <gtk/gtkunixprint.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace qb::printing::gtk {

namespace {

// What DrawPage needs to paint a page. It borrows the page list and lives on SendJob's stack, so
// it holds good only while the print operation runs inside that call.
struct Job {
    const std::vector<Page>* pages;
    Geometry geometry;
};

void DrawPage(GtkPrintOperation*, GtkPrintContext* context, gint pageNumber, gpointer data) noexcept
{
    // GTK calls this handler from C code, and an exception leaving a noexcept function would end
    // the program, so a page that throws is left as far as it got.
    try {
        auto* job = static_cast<Job*>(data);
        // GTK counts pages from 0, as the vector does; a number outside the list draws nothing.
        if (pageNumber < 0 || size_t(pageNumber) >= job->pages->size())
            return;
        // Without the full page, the context's origin is the printable page's top-left, in points.
        PaintPage(
            gtk_print_context_get_cairo_context(context), (*job->pages)[size_t(pageNumber)], job->geometry);
    } catch (...) {
    }
}

// Writes the page range and copies into s. Pages here count from 1, GTK's ranges from 0 with both
// ends included: first 3, last 5 becomes {2, 4}. A last page before the first is raised to it, so
// 5 to 2 prints page 5 alone.
void ApplyRange(GtkPrintSettings* s, UInt32 first, UInt32 last, UInt32 copies)
{
    if (last == kPMPrintAllPages) {
        gtk_print_settings_set_print_pages(s, GTK_PRINT_PAGES_ALL);
    } else {
        GtkPageRange range { int(first) - 1, int(std::max(first, last)) - 1 };
        gtk_print_settings_set_print_pages(s, GTK_PRINT_PAGES_RANGES);
        gtk_print_settings_set_page_ranges(s, &range, 1);
    }
    gtk_print_settings_set_n_copies(s, int(copies));
}

} // namespace

OSStatus RunPageSetupDialog(PMPageFormat format, bool& accepted)
{
    qb::backend::Current(); // GTK is started with the backend
    GtkWidget* dialog = gtk_page_setup_unix_dialog_new(nullptr, nullptr);
    gtk_page_setup_unix_dialog_set_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog), format->setup);
    // gtk_dialog_run spins its own main loop. The Begin and End calls bracket it and have to stay
    // paired whether the user accepts or cancels.
    qb::events::BeginToolkitModal();
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    accepted = response == GTK_RESPONSE_OK;
    if (accepted) {
        GtkPageSetup* s = gtk_page_setup_unix_dialog_get_page_setup(GTK_PAGE_SETUP_UNIX_DIALOG(dialog));
        SetSetup(format, s);
        g_object_unref(s);
    }
    gtk_widget_destroy(dialog);
    qb::events::EndToolkitModal();
    return noErr;
}

// Unlike the page format, which is only read, the settings are rewritten with the user's choices,
// and only on OK. Closing the dialog in another way leaves them untouched.
OSStatus RunPrintDialog(PMPrintSettings settings, PMPageFormat format, bool& accepted)
{
    qb::backend::Current();
    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, nullptr);
    auto* d = GTK_PRINT_UNIX_DIALOG(dialog);
    // The range goes into a copy, so a cancelled dialog leaves no trace in the caller's GTK
    // settings.
    GtkPrintSettings* s = gtk_print_settings_copy(settings->settings);
    ApplyRange(s, settings->first, settings->last, settings->copies);
    gtk_print_unix_dialog_set_settings(d, s);
    g_object_unref(s);
    gtk_print_unix_dialog_set_page_setup(d, format->setup);
    gtk_print_unix_dialog_set_embed_page_setup(d, FALSE);
    qb::events::BeginToolkitModal();
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    accepted = response == GTK_RESPONSE_OK;
    if (accepted) {
        GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(d);
        // SendJob later reads this name back from the settings and looks the printer up again by
        // it.
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(d))
            gtk_print_settings_set_printer(chosen, gtk_printer_get_name(printer));
        // Start from all pages; only a choice of page ranges narrows this below.
        settings->first = 1;
        settings->last = kPMPrintAllPages;
        if (gtk_print_settings_get_print_pages(chosen) == GTK_PRINT_PAGES_RANGES) {
            gint n = 0;
            GtkPageRange* ranges = gtk_print_settings_get_page_ranges(chosen, &n);
            if (n > 0) {
                // The settings hold just one first and one last page, so several ranges are folded
                // into the span around them: {0, 1} and {4, 5} give lo 0 and hi 5, stored as pages
                // 1 to 6.
                int lo = ranges[0].start, hi = ranges[0].end;
                for (gint i = 1; i < n; ++i) {
                    lo = std::min(lo, ranges[i].start);
                    hi = std::max(hi, ranges[i].end);
                }
                // Back from 0-based indexes to pages from 1; a negative start counts as page 1.
                settings->first = UInt32(std::max(lo, 0) + 1);
                settings->last = UInt32(std::max(hi, lo) + 1);
            }
            g_free(ranges);
        }
        settings->copies = UInt32(std::clamp(gtk_print_settings_get_n_copies(chosen), 1, 999));
        // The format of ownership is one reference per settings object: the old one is dropped and
        // chosen, a new object from the dialog, takes its place without another ref.
        g_object_unref(settings->settings);
        settings->settings = chosen;
    }
    gtk_widget_destroy(dialog);
    qb::events::EndToolkitModal();
    return noErr;
}

namespace {

constexpr gint64 kFindPrinterMicros = 5 * G_USEC_PER_SEC;

// Looks for a printer among those GTK's print backends list. A print backend may never finish
// listing (no print server), so the search is bounded in time.
struct Finder {
    std::string name; // empty: the default printer (else the first real one)
    // The finder owns a reference to both printers; ReleaseFinder drops them.
    GtkPrinter* found = nullptr;
    GtkPrinter* fallback = nullptr;
    bool done = false;
    // Set once FindPrinter has returned before the listing ended. From then on the finder belongs
    // to OnListed.
    bool abandoned = false;
};

void ReleaseFinder(Finder* f)
{
    if (f->found)
        g_object_unref(f->found);
    if (f->fallback)
        g_object_unref(f->fallback);
    delete f;
}

// Called for each printer listed; TRUE ends the enumeration, FALSE asks for the next one.
gboolean OnPrinter(GtkPrinter* printer, gpointer data) noexcept
{
    auto* f = static_cast<Finder*>(data);
    if (f->abandoned || f->found)
        return TRUE;
    const char* name = gtk_printer_get_name(printer);
    bool wanted = f->name.empty() ? gtk_printer_is_default(printer) : (name && f->name == name);
    if (wanted) {
        f->found = GTK_PRINTER(g_object_ref(printer));
        return TRUE;
    }
    // With no name given, remember the first printer that is not virtual, in case none turns out
    // to be the default. A named printer that is missing gets no such substitute.
    if (f->name.empty() && !f->fallback && !gtk_printer_is_virtual(printer))
        f->fallback = GTK_PRINTER(g_object_ref(printer));
    return FALSE;
}

// Runs when the enumeration is over. Whichever of this and FindPrinter finishes last frees the
// finder, so it is deleted once.
void OnListed(gpointer data) noexcept
{
    auto* f = static_cast<Finder*>(data);
    if (f->abandoned)
        ReleaseFinder(f);
    else
        f->done = true;
}

// A new reference to the printer, or null.
GtkPrinter* FindPrinter(const std::string& name)
{
    // On the heap because the listing can outlast this call and its callbacks still use the
    // finder.
    auto* f = new Finder;
    f->name = name;
    // FALSE means do not wait: the remaining callbacks arrive through the main context, which the
    // loop below has to run.
    gtk_enumerate_printers(OnPrinter, f, OnListed, FALSE);
    gint64 end = g_get_monotonic_time() + kFindPrinterMicros;
    while (!f->found && !f->done && g_get_monotonic_time() < end) {
        // A blocking iteration could sleep past the deadline if no event came, so this one polls
        // and rests 5 ms when there was nothing to do.
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(5000);
    }
    GtkPrinter* p = f->found ? f->found : f->fallback;
    // The caller's own reference, taken before ReleaseFinder drops the finder's.
    if (p)
        g_object_ref(p);
    if (f->done)
        ReleaseFinder(f);
    else
        f->abandoned = true; // released when the listing ends
    return p;
}

} // namespace

// Finds the printer, then runs a GtkPrintOperation that calls DrawPage for each page. The run is
// synchronous, which is why job and pages can be passed by address.
OSStatus SendJob(const std::vector<Page>& pages, PMPrintSettings settings, PMPageFormat format)
{
    qb::backend::Current();
    Job job { &pages, GeometryOf(format) };
    GtkPrintSettings* s = gtk_print_settings_copy(settings->settings);
    // The document already chose its pages: all of them go out.
    ApplyRange(s, 1, kPMPrintAllPages, settings->copies);
    const char* chosen = gtk_print_settings_get_printer(s);
    GtkPrinter* printer = FindPrinter(chosen ? chosen : "");
    if (!printer) {
        g_object_unref(s);
        return kPMGeneralError; // no printer to print on
    }
    // Without a chosen name, this pins the job to the default or fallback printer just found.
    gtk_print_settings_set_printer(s, gtk_printer_get_name(printer));
    // The file printer (chosen in the print dialog) writes the PDF itself: export.
    std::string exportPath;
    if (gtk_printer_is_virtual(printer)) {
        // Both strings belong to s, so they are used before s is released.
        const char* uri = gtk_print_settings_get(s, GTK_PRINT_SETTINGS_OUTPUT_URI);
        const char* fmt = gtk_print_settings_get(s, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT);
        gchar* path = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
        // A missing format counts as PDF. With another format, or a URI that is no local file,
        // exportPath stays empty and the job takes the ordinary print action.
        if (path && (!fmt || std::strcmp(fmt, "pdf") == 0))
            exportPath = path;
        g_free(path);
    }
    g_object_unref(printer);

    GtkPrintOperation* op = gtk_print_operation_new();
    gtk_print_operation_set_print_settings(op, s);
    g_object_unref(s);
    gtk_print_operation_set_default_page_setup(op, format->setup);
    gtk_print_operation_set_n_pages(op, gint(pages.size()));
    gtk_print_operation_set_unit(op, GTK_UNIT_POINTS);
    gtk_print_operation_set_use_full_page(op, FALSE);
    g_signal_connect(op, "draw-page", G_CALLBACK(DrawPage), &job);
    // This action prints without showing a dialog.
    GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT;
    if (!exportPath.empty()) {
        gtk_print_operation_set_export_filename(op, exportPath.c_str());
        action = GTK_PRINT_OPERATION_ACTION_EXPORT;
    }
    GError* error = nullptr;
    GtkPrintOperationResult result = gtk_print_operation_run(op, action, nullptr, &error);
    // Callers learn only the kind of result; the error's text is dropped.
    g_clear_error(&error);
    g_object_unref(op);
    if (result == GTK_PRINT_OPERATION_RESULT_CANCEL)
        return kPMCancel;
    return result == GTK_PRINT_OPERATION_RESULT_ERROR ? OSStatus(kPMGeneralError) : OSStatus(noErr);
}

} // namespace qb::printing::gtk
