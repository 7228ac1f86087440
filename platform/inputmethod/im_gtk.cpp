// The GtkIMContext binding: one input method context per top-level window, fed every key
// event of that window (through the backend's key filter) while a document is active. The
// context's signals become updates of the active document's input area. A key the input
// method turns straight into its own character (plain typing with the simple context) is left
// to the ordinary key path.
#include "platform/inputmethod/im_core.h"

#include "platform/backend/backend.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace qb::inputmethod {
namespace {

// Sits between GTK's contexts and the active document. Signals go straight on to the document,
// except commits raised while a key is being filtered: those are held until Filter knows whether
// the key itself will deliver the text.
class GtkBinding final : public detail::Binding {
public:
    // Keyed by top-level window, with one owned reference per context. The windows are not kept
    // alive; OnWindowGone removes the entry.
    std::map<GdkWindow*, GtkIMContext*> contexts;
    // Borrowed from contexts and set or cleared together with focusedWindow. Null until a key
    // arrives for an active document.
    GtkIMContext* focused = nullptr;
    GdkWindow* focusedWindow = nullptr;
    // True only while gtk_im_context_filter_keypress runs; it tells the signal handlers that a key
    // caused them.
    bool inFilter = false;
    bool preeditSeen = false; // the input method composed during the current filter
    std::string commits; // confirmed during the current filter

    GtkBinding() { qb::backend::SetNativeKeyFilter(Filter); }

    // The contexts stay in the map for reuse. Filter gives focus back at the next key, so nothing
    // is needed on activation.
    void Deactivated() override
    {
        if (focused)
            gtk_im_context_focus_out(focused);
        focused = nullptr;
        focusedWindow = nullptr;
    }

    void Reset() override
    {
        if (focused)
            gtk_im_context_reset(focused);
    }

    void CaretMoved() override
    {
        Point p;
        SInt16 h = 0;
        if (!focused || !focusedWindow || !detail::CaretLocation(&p, &h))
            return;
        gint x = 0, y = 0;
        gdk_window_get_origin(focusedWindow, &x, &y);
        // Moves the global caret into window coordinates; p.v is its bottom edge, so the top lies
        // h higher. With the window at (100, 50), a caret at h 340, v 290 and line height 16, the
        // result is x 240, y 224, 1 by 16.
        GdkRectangle r { p.h - x, p.v - h - y, 1, std::max<int>(h, 1) };
        gtk_im_context_set_cursor_location(focused, &r);
    }

    GtkIMContext* ContextFor(GdkWindow* w)
    {
        auto it = contexts.find(w);
        if (it != contexts.end())
            return it->second;
        GtkIMContext* c = gtk_im_multicontext_new();
        gtk_im_context_set_client_window(c, w);
        g_signal_connect(c, "commit", G_CALLBACK(OnCommit), this);
        // Start shares the handler for changes, which reads the current text afresh whatever
        // signal brought it there.
        g_signal_connect(c, "preedit-start", G_CALLBACK(OnPreeditChanged), this);
        g_signal_connect(c, "preedit-changed", G_CALLBACK(OnPreeditChanged), this);
        g_signal_connect(c, "preedit-end", G_CALLBACK(OnPreeditEnd), this);
        g_signal_connect(c, "retrieve-surrounding", G_CALLBACK(OnRetrieveSurrounding), this);
        // Lets the entry go when the window does; otherwise a later window at the same address
        // would find a stale context.
        g_object_weak_ref(G_OBJECT(w), OnWindowGone, this);
        contexts[w] = c;
        return c;
    }

    // True means the key is used up; false passes it to the ordinary key path, as happens when no
    // document is active.
    static bool Filter(void* nativeEvent, void*)
    {
        try {
            auto* self = Instance();
            auto* k = static_cast<GdkEventKey*>(nativeEvent);
            if (!self || !k || !k->window || !detail::HasActiveClient())
                return false;
            GdkWindow* top = gdk_window_get_toplevel(k->window);
            GtkIMContext* c = self->ContextFor(top);
            // Focus follows the keys: the first key from another top-level window moves it there.
            if (c != self->focused) {
                if (self->focused)
                    gtk_im_context_focus_out(self->focused);
                self->focused = c;
                self->focusedWindow = top;
                gtk_im_context_focus_in(c);
            }
            // Sampled before filtering, because the signals raised inside the call can start or
            // end composing.
            bool composingBefore = detail::Composing();
            self->inFilter = true;
            self->preeditSeen = false;
            self->commits.clear();
            bool handled = gtk_im_context_filter_keypress(c, k);
            self->inFilter = false;
            // A moved-from string has unspecified contents, hence the clear that follows.
            std::string committed = std::move(self->commits);
            self->commits.clear();
            if (!handled)
                return false;
            // Only a key press with no composing before, during or after it can be plain typing.
            // If the key for e commits "e", the key event delivers it; if it commits "é", the two
            // differ and the commit is sent below.
            if (!composingBefore && !self->preeditSeen && !detail::Composing() && k->type == GDK_KEY_PRESS) {
                gunichar u = gdk_keyval_to_unicode(k->keyval);
                // Zeroed because g_unichar_to_utf8 writes no terminator; it needs at most 6 bytes.
                gchar same[8] = {};
                if (u)
                    g_unichar_to_utf8(u, same);
                if (u && committed == same)
                    return false; // plain typing: the key event carries it
            }
            // Sent once the filter has returned, so the document sees any composing changes from
            // this key before the confirmed text.
            if (!committed.empty())
                detail::Committed(committed);
            return true;
        } catch (...) {
            return false;
        }
    }

    static void OnCommit(GtkIMContext*, gchar* str, gpointer data)
    {
        // GTK calls the signal handlers from C, so exceptions are stopped here and not allowed to
        // unwind through it.
        try {
            auto* self = static_cast<GtkBinding*>(data);
            std::string s = str ? str : "";
            // Appends, since one key may commit more than once. A commit outside a key goes to the
            // document at once.
            if (self->inFilter)
                self->commits += s;
            else
                detail::Committed(s);
        } catch (...) {
        }
    }

    static void OnPreeditChanged(GtkIMContext* c, gpointer data)
    {
        try {
            auto* self = static_cast<GtkBinding*>(data);
            if (self->inFilter)
                self->preeditSeen = true;
            // The string and the attribute list are handed over to this function, which releases
            // both.
            gchar* str = nullptr;
            PangoAttrList* attrs = nullptr;
            gint cursor = 0;
            gtk_im_context_get_preedit_string(c, &str, &attrs, &cursor);
            std::string text = str ? str : "";
            std::vector<detail::Segment> segments;
            if (attrs) {
                // Pango counts bytes while Segment counts characters: in "éa", byte 2 is character
                // 1. The clamp is needed because an open-ended range reaches far past the text.
                // The cursor is already in characters.
                auto chars = [&](gint byte) {
                    byte = std::clamp<gint>(byte, 0, gint(text.size()));
                    return int(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + byte));
                };
                PangoAttrIterator* it = pango_attr_list_get_iterator(attrs);
                do {
                    gint s = 0, e = 0;
                    pango_attr_iterator_range(it, &s, &e);
                    bool highlighted = pango_attr_iterator_get(it, PANGO_ATTR_BACKGROUND) != nullptr;
                    auto* ul
                        = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE));
                    bool underlined = ul && ul->value != PANGO_UNDERLINE_NONE;
                    // Unstyled stretches are skipped, and so is the range that starts at the end
                    // of the text. A background colour marks the part being converted.
                    if ((highlighted || underlined) && s < gint(text.size()))
                        segments.push_back({ chars(s), chars(e), highlighted });
                } while (pango_attr_iterator_next(it));
                pango_attr_iterator_destroy(it);
                pango_attr_list_unref(attrs);
            }
            g_free(str);
            detail::PreeditChanged(text, cursor, segments);
        } catch (...) {
        }
    }

    static void OnPreeditEnd(GtkIMContext*, gpointer data)
    {
        try {
            auto* self = static_cast<GtkBinding*>(data);
            // Keeps the key that ends composing from being taken for plain typing in Filter.
            if (self->inFilter)
                self->preeditSeen = true;
            detail::PreeditEnded();
        } catch (...) {
        }
    }

    static gboolean OnRetrieveSurrounding(GtkIMContext* c, gpointer)
    {
        try {
            std::string text = detail::SurroundingText();
            // The last argument is the caret as a byte index, placed here after the whole text.
            gtk_im_context_set_surrounding(c, text.c_str(), gint(text.size()), gint(text.size()));
            return TRUE;
        } catch (...) {
            return FALSE;
        }
    }

    static void OnWindowGone(gpointer data, GObject* gone)
    {
        try {
            auto* self = static_cast<GtkBinding*>(data);
            // The window is already being destroyed, so its pointer serves only as a map key.
            auto* w = reinterpret_cast<GdkWindow*>(gone);
            auto it = self->contexts.find(w);
            if (it == self->contexts.end())
                return;
            GtkIMContext* c = it->second;
            self->contexts.erase(it);
            if (self->focused == c) {
                // Otherwise Deactivated, Reset or CaretMoved would use the context after its
                // release.
                self->focused = nullptr;
                self->focusedWindow = nullptr;
            }
            // Handlers are cut off before the reference is dropped, so nothing the context emits
            // afterwards reaches this object.
            g_signal_handlers_disconnect_matched(c, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, self);
            g_object_unref(c);
        } catch (...) {
        }
    }

    static GtkBinding* Instance();
};

GtkBinding* gGtk = nullptr;
GtkBinding* GtkBinding::Instance() { return gGtk; }

} // namespace

// Makes the binding once and returns the same one from then on. Without a default display it
// returns null, and a later call tries again.
detail::Binding* detail::MakeGtkBinding()
{
    if (!gGtk && gdk_display_get_default())
        gGtk = new GtkBinding;
    return gGtk;
}

} // namespace qb::inputmethod
