// The CLIPBOARD selection through GtkClipboard. Our offers are made with a private owner
// object, so "owner-change" tells our own changes from another program's. Offers are made
// when the main loop next runs, so that the puts of one copy become one change of owner.
#include "platform/scrap/system_clipboard.h"

#include <gtk/gtk.h>

namespace qb::scrap {
namespace {

// Carries the scrap's target list to the desktop clipboard and fetches other programs' data from
// it. Offer only records the list and schedules an idle callback; Publish then makes this process
// the GTK owner, and OnGet answers later requests through Serve. OnClear and OnOwnerChange notice
// a takeover, drop ours and raise serial, which the scrap compares to see that its view is stale.
// The flags pending and settingNow hold those two handlers back while our own change is under way.
class GtkSystemClipboard final : public SystemClipboard {
public:
    GtkClipboard* clipboard = nullptr;
    GObject* owner = nullptr;
    bool ours = false;
    bool pending = false; // an offer waits for the main loop
    bool settingNow = false;
    guint idle = 0;
    uint64_t serial = 1;
    std::vector<std::string> offered;

    GtkSystemClipboard()
    {
        clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        // gtk_clipboard_get_owner returns this object while our offer stands, so OnOwnerChange can
        // recognise it by comparing pointers.
        owner = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
        g_signal_connect(clipboard, "owner-change", G_CALLBACK(OnOwnerChange), this);
    }

    void Offer(const std::vector<std::string>& targets) override
    {
        if (ours && !pending && targets == offered)
            return; // requests are answered from the scrap as it is now
        offered = targets;
        // Ownership is claimed before GTK has been told, so OwnedByUs is already true for calls
        // made before the idle callback runs. If GTK then refuses, Publish takes the claim back.
        ours = true;
        pending = true;
        if (!idle)
            idle = g_idle_add(OnIdle, this);
    }

    bool OwnedByUs() override { return ours; }
    uint64_t ForeignSerial() override { return serial; }

    std::vector<std::string> ForeignTargets() override
    {
        std::vector<std::string> names;
        if (ours)
            return names;
        GdkAtom* atoms = nullptr;
        gint n = 0;
        if (gtk_clipboard_wait_for_targets(clipboard, &atoms, &n) && atoms) {
            for (gint i = 0; i < n; ++i) {
                gchar* name = gdk_atom_name(atoms[i]);
                if (name)
                    names.emplace_back(name);
                g_free(name);
            }
        }
        g_free(atoms);
        return names;
    }

    bool ForeignData(const std::string& target, std::vector<uint8_t>& out) override
    {
        out.clear();
        if (ours)
            return false;
        GtkSelectionData* sd
            = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target.c_str(), FALSE));
        if (!sd)
            return false;
        gint length = gtk_selection_data_get_length(sd);
        const guchar* data = gtk_selection_data_get_data(sd);
        // GTK reports a failed conversion as a negative length; zero is a successful read of empty
        // data.
        bool ok = length >= 0 && (data || length == 0);
        if (ok && length > 0)
            out.assign(data, data + length);
        gtk_selection_data_free(sd);
        return ok;
    }

    void Store() override
    {
        Publish();
        if (!ours)
            return;
        // A null list tells GTK that all offered targets may be stored.
        gtk_clipboard_set_can_store(clipboard, nullptr, 0);
        gtk_clipboard_store(clipboard);
    }

    void Publish()
    {
        // Store can get here before the idle callback does; removing the source keeps it from
        // firing later for an offer already made.
        if (idle) {
            g_source_remove(idle);
            idle = 0;
        }
        if (!pending)
            return;
        pending = false;
        std::vector<GtkTargetEntry> entries;
        for (size_t i = 0; i < offered.size(); ++i)
            entries.push_back({ const_cast<gchar*>(offered[i].c_str()), 0, guint(i) });
        settingNow = true;
        bool set = gtk_clipboard_set_with_owner(clipboard, entries.empty() ? nullptr : entries.data(),
            guint(entries.size()), OnGet, OnClear, owner);
        settingNow = false;
        if (!set)
            ours = false;
    }

    static gboolean OnIdle(gpointer self)
    {
        try {
            auto* c = static_cast<GtkSystemClipboard*>(self);
            // Cleared first, because Publish would otherwise remove the source that is running
            // now; the return value removes it instead. Exceptions stop here since they must not
            // unwind through GTK's C frames.
            c->idle = 0;
            c->Publish();
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
    }

    static void OnGet(GtkClipboard*, GtkSelectionData* sd, guint, gpointer)
    {
        try {
            // After a set with owner, GTK passes the owner object as user data, not this class, so
            // the instance comes from the global.
            auto* c = Instance();
            gchar* name = gdk_atom_name(gtk_selection_data_get_target(sd));
            std::string target = name ? name : "";
            g_free(name);
            std::vector<uint8_t> bytes;
            if (c && c->Serve(target, bytes))
                gtk_selection_data_set(
                    sd, gtk_selection_data_get_target(sd), 8, bytes.data(), gint(bytes.size()));
        } catch (...) {
        }
    }

    static void OnClear(GtkClipboard*, gpointer)
    {
        try {
            auto* c = Instance();
            if (c && !c->settingNow && !c->pending) {
                c->ours = false;
                ++c->serial;
            }
        } catch (...) {
        }
    }

    static void OnOwnerChange(GtkClipboard* cb, GdkEvent*, gpointer self)
    {
        try {
            auto* c = static_cast<GtkSystemClipboard*>(self);
            if (c->pending || c->settingNow || gtk_clipboard_get_owner(cb) == c->owner)
                return;
            c->ours = false;
            // One takeover may raise the serial both here and in OnClear; the scrap tests only
            // whether it differs.
            ++c->serial;
        } catch (...) {
        }
    }

    static GtkSystemClipboard* Instance();
};

GtkSystemClipboard* gGtk = nullptr;
GtkSystemClipboard* GtkSystemClipboard::Instance() { return gGtk; }

} // namespace

SystemClipboard* MakeGtkClipboard()
{
    if (!gGtk && gdk_display_get_default())
        gGtk = new GtkSystemClipboard;
    return gGtk;
}

} // namespace qb::scrap
