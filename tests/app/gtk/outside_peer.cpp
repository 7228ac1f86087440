// Another program on the desktop, for the sessions that drag and copy between it and ours: plain
// GTK 3, no code of ours. A window titled by --title with a strip to drag from and a text view.
//   outside_peer --title T --out DIR [--text TEXT] [--rtf FILE] [--file FILE]
// - The strip is a drag source of TEXT (text/plain, UTF8_STRING) and, given --rtf, of that
//   file's bytes as text/rtf; given --file, it drags that file alone (text/uri-list), as a file
//   manager does.
// - The window is a drop target: of a drag it takes every one of text/uri-list, text/rtf and
//   text/plain that is offered, shows the plain text (or the list) in the text view and writes
//   DIR/dropped: for each type "== TYPE LENGTH\n" and the bytes. The files of a URI list are
//   copied into DIR/received/ first, as a receiver of a file promise does.
// - SIGUSR1 puts TEXT (text/plain, UTF8_STRING) and the RTF (text/rtf) on the clipboard, then
//   writes DIR/copied; SIGUSR2 pastes the clipboard's text/rtf and text/plain into
//   DIR/pasted-rtf and DIR/pasted-plain (empty when it has none), then writes DIR/pasted;
//   what it pasted is what its next copy puts on the clipboard. When DIR/own holds a word as
//   the copy is asked for, the copy puts that word, italic in the RTF, in place of the text's
//   first word: what comes back is then the outside program's own, not the bytes it was given.
// DIR/over counts the positions of the drag over the window answered so far (removed by the
// test to wait for the next drag). Every file appears whole (written beside and renamed), so a
// test waits for it to exist.
#include <gio/gio.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string gOut;
std::string gText;
std::string gRtf;
std::string gFileUri; // the file the strip drags, or empty
GtkWidget* gView = nullptr;

// The types a drop is read as, in the order they are asked for.
const char* const kDropTypes[]
    = { "text/uri-list", "text/rtf", "text/plain;charset=utf-8", "UTF8_STRING", "text/plain" };

void WriteWhole(const std::string& leaf, const std::string& bytes)
{
    const std::string path = gOut + "/" + leaf;
    const std::string part = path + ".part";
    g_file_set_contents(part.c_str(), bytes.data(), gssize(bytes.size()), nullptr);
    g_rename(part.c_str(), path.c_str());
}

void Show(const std::string& text)
{
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(gView)), text.c_str(), -1);
}

std::string Bytes(GtkSelectionData* sd)
{
    const gint length = gtk_selection_data_get_length(sd);
    const guchar* data = gtk_selection_data_get_data(sd);
    return length > 0 && data ? std::string(reinterpret_cast<const char*>(data), size_t(length))
                              : std::string();
}

// ---- dropping ----

struct Drop {
    std::vector<std::string> wanted; // offered types still to read
    std::string record;
    std::string shown;
    guint time = 0;
};
Drop* gDrop = nullptr;

void CopyReceived(const std::string& list)
{
    const std::string folder = gOut + "/received";
    g_mkdir_with_parents(folder.c_str(), 0700);
    gchar** uris = g_uri_list_extract_uris(list.c_str());
    for (gchar** u = uris; u && *u; ++u) {
        GFile* from = g_file_new_for_uri(*u);
        gchar* leaf = g_file_get_basename(from);
        GFile* to = g_file_new_for_path((folder + "/" + (leaf ? leaf : "file")).c_str());
        g_file_copy(from, to, G_FILE_COPY_OVERWRITE, nullptr, nullptr, nullptr, nullptr);
        g_object_unref(to);
        g_free(leaf);
        g_object_unref(from);
    }
    g_strfreev(uris);
}

void AskNext(GtkWidget* widget, GdkDragContext* context)
{
    if (gDrop->wanted.empty()) {
        Show(gDrop->shown);
        WriteWhole("dropped", gDrop->record);
        gtk_drag_finish(context, TRUE, FALSE, gDrop->time);
        delete gDrop;
        gDrop = nullptr;
        return;
    }
    gtk_drag_get_data(widget, context, gdk_atom_intern(gDrop->wanted.front().c_str(), FALSE), gDrop->time);
}

// The drag now over the window and the positions of it answered, counted in DIR/over.
GdkDragContext* gOverContext = nullptr;
int gOverCount = 0;

gboolean OnDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    if (context != gOverContext)
        gOverCount = 0;
    gOverContext = context;
    WriteWhole("over", std::to_string(++gOverCount));
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void OnDragLeave(GtkWidget*, GdkDragContext*, guint, gpointer) { gOverContext = nullptr; }

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    gOverContext = nullptr;
    delete gDrop;
    gDrop = new Drop;
    gDrop->time = time;
    for (const char* type : kDropTypes)
        for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next) {
            gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(l->data));
            const bool offered = name && std::strcmp(name, type) == 0;
            g_free(name);
            if (offered) {
                gDrop->wanted.emplace_back(type);
                break;
            }
        }
    AskNext(widget, context);
    return TRUE;
}

void OnDragDataReceived(
    GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* sd, guint, guint, gpointer)
{
    if (!gDrop || gDrop->wanted.empty())
        return;
    const std::string type = gDrop->wanted.front();
    gDrop->wanted.erase(gDrop->wanted.begin());
    const std::string bytes = Bytes(sd);
    if (type == "text/uri-list")
        CopyReceived(bytes);
    gDrop->record += "== " + type + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
    if (gDrop->shown.empty() || type.rfind("text/plain", 0) == 0)
        gDrop->shown = bytes;
    AskNext(widget, context);
}

// ---- dragging ----

void OnDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* sd, guint info, guint, gpointer)
{
    const std::string& bytes = info == 2 ? gFileUri : info == 1 ? gRtf : gText;
    gtk_selection_data_set(sd, gtk_selection_data_get_target(sd), 8,
        reinterpret_cast<const guchar*>(bytes.data()), gint(bytes.size()));
}

std::vector<GtkTargetEntry> Offers()
{
    if (!gFileUri.empty())
        return { { const_cast<gchar*>("text/uri-list"), 0, 2 } };
    std::vector<GtkTargetEntry> t { { const_cast<gchar*>("text/plain;charset=utf-8"), 0, 0 },
        { const_cast<gchar*>("UTF8_STRING"), 0, 0 }, { const_cast<gchar*>("text/plain"), 0, 0 } };
    if (!gRtf.empty())
        t.push_back({ const_cast<gchar*>("text/rtf"), 0, 1 });
    return t;
}

// ---- the clipboard ----

void OnClipboardGet(GtkClipboard*, GtkSelectionData* sd, guint info, gpointer)
{
    OnDragDataGet(nullptr, nullptr, sd, info, 0, nullptr);
}

void OnClipboardClear(GtkClipboard*, gpointer) { }

// The text's first word (up to its first space) replaced by `word` in the text, and in the
// RTF, where the body follows the font and colour tables, its last occurrence by `word` in italic.
void PutOwnWord(const std::string& word)
{
    const std::string first = gText.substr(0, gText.find(' '));
    if (first.empty())
        return;
    gText.replace(0, first.size(), word);
    const size_t at = gRtf.rfind(first);
    if (at != std::string::npos)
        gRtf.replace(at, first.size(), "{\\i " + word + "}");
}

gboolean OnCopy(gpointer)
{
    gchar* own = nullptr;
    if (g_file_get_contents((gOut + "/own").c_str(), &own, nullptr, nullptr))
        PutOwnWord(own);
    g_free(own);
    std::vector<GtkTargetEntry> t = Offers();
    gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), t.data(), guint(t.size()),
        OnClipboardGet, OnClipboardClear, nullptr);
    WriteWhole("copied", "");
    return G_SOURCE_CONTINUE;
}

gboolean OnPaste(gpointer)
{
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    for (const auto& [type, leaf] :
        { std::pair { "text/rtf", "pasted-rtf" }, { "text/plain", "pasted-plain" } }) {
        std::string bytes;
        if (GtkSelectionData* sd = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(type, FALSE))) {
            bytes = Bytes(sd);
            gtk_selection_data_free(sd);
        }
        WriteWhole(leaf, bytes);
        // What was pasted is what the next copy puts back.
        if (bytes.empty())
            continue;
        if (std::strcmp(type, "text/plain") == 0) {
            gText = bytes;
            Show(bytes);
        } else {
            gRtf = bytes;
        }
    }
    WriteWhole("pasted", "");
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    std::string title = "Outside";
    std::string dragged; // what the strip shows
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--title")
            title = value;
        else if (flag == "--out")
            gOut = value;
        else if (flag == "--text")
            gText = value;
        else if (flag == "--rtf") {
            gchar* bytes = nullptr;
            gsize size = 0;
            if (!g_file_get_contents(value.c_str(), &bytes, &size, nullptr))
                return 2;
            gRtf.assign(bytes, size);
            g_free(bytes);
        } else if (flag == "--file") {
            gchar* uri = g_filename_to_uri(value.c_str(), nullptr, nullptr);
            if (!uri)
                return 2;
            gFileUri = std::string(uri) + "\r\n";
            g_free(uri);
            gchar* leaf = g_path_get_basename(value.c_str());
            dragged = leaf;
            g_free(leaf);
        }
    }
    if (gOut.empty())
        return 2;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 220);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* strip = gtk_event_box_new();
    GtkWidget* label = gtk_label_new(("Drag: " + (gFileUri.empty() ? gText : dragged)).c_str());
    gtk_widget_set_size_request(strip, -1, 40);
    gtk_container_add(GTK_CONTAINER(strip), label);
    gView = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(gView), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(gView), GTK_WRAP_CHAR);
    gtk_drag_dest_unset(gView); // drops go to the window's own handler
    gtk_box_pack_start(GTK_BOX(box), strip, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gView, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);

    std::vector<GtkTargetEntry> offers = Offers();
    gtk_drag_source_set(strip, GDK_BUTTON1_MASK, offers.data(), gint(offers.size()), GDK_ACTION_COPY);
    g_signal_connect(strip, "drag-data-get", G_CALLBACK(OnDragDataGet), nullptr);
    gtk_drag_dest_set(window, GtkDestDefaults(0), nullptr, 0, GDK_ACTION_COPY);
    g_signal_connect(window, "drag-motion", G_CALLBACK(OnDragMotion), nullptr);
    g_signal_connect(window, "drag-leave", G_CALLBACK(OnDragLeave), nullptr);
    g_signal_connect(window, "drag-drop", G_CALLBACK(OnDragDrop), nullptr);
    g_signal_connect(window, "drag-data-received", G_CALLBACK(OnDragDataReceived), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGUSR1, OnCopy, nullptr);
    g_unix_signal_add(SIGUSR2, OnPaste, nullptr);
    g_unix_signal_add(
        SIGTERM,
        [](gpointer) -> gboolean {
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
