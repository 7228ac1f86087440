// File dialogs over GtkFileChooserDialog (not the portal chooser: the custom area has to be
// hosted). The type list becomes a filter on the files' stored or inferred types; the custom
// area is a drawing area painted and hit-tested by the dialog library; null events reach the
// event procedure ten times a second. GTK callbacks never let an exception through.
#include "platform/navigation/navinternal.h"

#include "platform/backend/backend.h"
#include "platform/events/event_hooks.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace qb::nav::detail {

namespace {

// Runs one dialog modally, from its first callback to its last. RunGtk lets the event procedure
// adjust the dialog record, builds the chooser from it, then blocks in gtk_dialog_run while OnTick
// and OnPress pass events to the procedure. A wish to end is left in endRequest, and EndIfAsked
// turns it into a dialog response, so the procedure and the user's buttons leave by the same path.
// The signal handlers and the timer share one Running record on RunGtk's stack, so neither may
// outlast that call.
template <typename F> void Guarded(F&& f) noexcept
{
    try {
        f();
    } catch (...) {
    }
}

struct Running {
    NavDialogRef d;
    GtkWidget* dialog;
};

// The event procedure asked for the dialog to end.
void EndIfAsked(const Running& r)
{
    // endRequest is 0 for no request, 1 for accept and 2 for cancel. The response makes
    // gtk_dialog_run return in RunGtk.
    if (r.d->endRequest)
        gtk_dialog_response(
            GTK_DIALOG(r.dialog), r.d->endRequest == 1 ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
}

gboolean Filter(const GtkFileFilterInfo* info, gpointer data) noexcept
{
    // Stays true if the type check throws, so such a file is shown rather than hidden.
    bool ok = true;
    Guarded([&] {
        ok = info && info->filename && TypeMatches(info->filename, static_cast<NavDialogRef>(data)->types);
    });
    return ok;
}

gboolean OnTick(gpointer data) noexcept
{
    Guarded([&] {
        auto* r = static_cast<Running*>(data);
        // The procedure may set endRequest during Idle, so the check comes after it and acts
        // within the same tick.
        Idle(r->d);
        EndIfAsked(*r);
    });
    // Keeps the timer alive; RunGtk removes it by its id.
    return G_SOURCE_CONTINUE;
}

gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) noexcept
{
    Guarded([&] {
        auto* r = static_cast<Running*>(data);
        if (r->d->customWindow && Host().paint)
            Host().paint(r->d->customWindow, cr);
    });
    return TRUE;
}

gboolean OnPress(GtkWidget* widget, GdkEventButton* ev, gpointer data) noexcept
{
    Guarded([&] {
        auto* r = static_cast<Running*>(data);
        // This return leaves only the lambda, so OnPress still reports the press as handled.
        if (ev->button != 1 || !r->d->customWindow || !Host().itemAt)
            return;
        // Point takes the vertical value first: a press at x 30, y 12 becomes {12, 30}. The hit
        // test needs coordinates local to the area, while the event sent below carries screen
        // coordinates.
        Point local { int16_t(ev->y), int16_t(ev->x) };
        SInt16 item = Host().itemAt(r->d->customWindow, local);
        if (item > 0) {
            ItemHit(r->d, item, Point { int16_t(ev->y_root), int16_t(ev->x_root) });
            gtk_widget_queue_draw(widget); // the item may show a new value
            EndIfAsked(*r);
        }
    });
    return TRUE;
}

const char* DefaultTitle(__NavDialog::Kind k)
{
    switch (k) {
    case __NavDialog::Kind::Save:
        return "Save";
    case __NavDialog::Kind::ChooseFolder:
        return "Choose a Folder";
    default:
        return "Open";
    }
}

const char* DefaultAction(__NavDialog::Kind k)
{
    switch (k) {
    case __NavDialog::Kind::Save:
        return "_Save";
    case __NavDialog::Kind::ChooseFolder:
        return "_Choose";
    default:
        return "_Open";
    }
}

GtkWidget* ExtraArea(Running& r)
{
    NavDialogRef d = r.d;
    // An area needs both an added item list and a negotiated size above zero; either one alone
    // shows nothing.
    bool hasArea = d->itemList && d->customRect.right > 0 && d->customRect.bottom > 0;
    if (d->message.empty() && !hasArea)
        return nullptr;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    if (!d->message.empty()) {
        GtkWidget* label = gtk_label_new(d->message.c_str());
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    }
    if (hasArea) {
        GtkWidget* area = gtk_drawing_area_new();
        gtk_widget_set_size_request(area, d->customRect.right, d->customRect.bottom);
        gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK);
        g_signal_connect(area, "draw", G_CALLBACK(OnDraw), &r);
        g_signal_connect(area, "button-press-event", G_CALLBACK(OnPress), &r);
        gtk_box_pack_start(GTK_BOX(box), area, FALSE, FALSE, 0);
    }
    gtk_widget_show_all(box);
    return box;
}

std::vector<std::string> Chosen(GtkFileChooser* fc)
{
    std::vector<std::string> paths;
    // GTK hands over the list and its strings, so each name is freed once copied and the nodes are
    // freed at the end.
    GSList* files = gtk_file_chooser_get_filenames(fc);
    for (GSList* l = files; l; l = l->next) {
        paths.push_back(static_cast<const char*>(l->data));
        g_free(l->data);
    }
    g_slist_free(files);
    return paths;
}

} // namespace

OSStatus RunGtk(NavDialogRef d)
{
    qb::backend::Current(); // GTK is started with the backend
    // Has to come before the widgets are built: the procedure may set the folder, the save name or
    // the custom area during these first callbacks, and the code below reads them from d.
    Prepare(d);
    GtkFileChooserAction action = d->kind == __NavDialog::Kind::Save ? GTK_FILE_CHOOSER_ACTION_SAVE
        : d->kind == __NavDialog::Kind::ChooseFolder                 ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = !d->title.empty() ? d->title : !d->client.empty() ? d->client : DefaultTitle(d->kind);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, action,
        d->cancelLabel.empty() ? "_Cancel" : d->cancelLabel.c_str(), GTK_RESPONSE_CANCEL,
        d->actionLabel.empty() ? DefaultAction(d->kind) : d->actionLabel.c_str(), GTK_RESPONSE_ACCEPT,
        nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(fc, TRUE);
    if (!d->folder.empty())
        gtk_file_chooser_set_current_folder(fc, d->folder.c_str());
    if (d->flags & kNavAllowInvisibleFiles)
        gtk_file_chooser_set_show_hidden(fc, TRUE);
    if (d->kind == __NavDialog::Kind::Save) {
        gtk_file_chooser_set_do_overwrite_confirmation(fc, !(d->flags & kNavDontConfirmReplacement));
        gtk_file_chooser_set_current_name(fc, d->saveName.c_str());
    }
    if (d->kind == __NavDialog::Kind::Open) {
        gtk_file_chooser_set_select_multiple(fc, (d->flags & kNavAllowMultipleFiles) != 0);
        // An empty type list or a "****" entry admits every file, so no filter is installed.
        bool anyFile = d->types.empty()
            || std::find(d->types.begin(), d->types.end(), FourCC("****")) != d->types.end();
        if (!anyFile) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, "Documents");
            gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_FILENAME, Filter, d, nullptr);
            gtk_file_chooser_add_filter(fc, filter); // takes the floating reference
            gtk_file_chooser_set_filter(fc, filter);
        }
    }
    Running running { d, dialog };
    if (GtkWidget* extra = ExtraArea(running))
        gtk_file_chooser_set_extra_widget(fc, extra);
    guint tick = g_timeout_add(100, OnTick, &running);
    qb::events::BeginToolkitModal();
    // If the procedure asked to end during Prepare, the dialog is never run and the response comes
    // straight from endRequest.
    gint response = d->endRequest ? (d->endRequest == 1 ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL)
                                  : gtk_dialog_run(GTK_DIALOG(dialog));
    // The timer uses both the dialog and the local record, so it must stop before either goes
    // away.
    g_source_remove(tick);
    std::vector<std::string> paths;
    // The selection is read while the chooser still exists; it is destroyed next.
    if (response == GTK_RESPONSE_ACCEPT)
        paths = Chosen(fc);
    gtk_widget_destroy(dialog);
    qb::events::EndToolkitModal();
    // An accept with no path is reported as a cancel. The final callbacks run after the chooser is
    // destroyed and the toolkit's modal state has ended.
    Finish(d, response == GTK_RESPONSE_ACCEPT && !paths.empty(), paths);
    return noErr;
}

} // namespace qb::nav::detail
