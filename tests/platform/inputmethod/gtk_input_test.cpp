// The GtkIMContext binding with GTK's own simple input method under an X server: key events
// reach it through the backend's key filter; composing with Ctrl+Shift+U becomes updates of the
// input area and the composed character is confirmed, while plain typing stays key events.
// Skips without DISPLAY.
#include "platform/backend/backend.h"
#include "platform/inputmethod/inputmethod.h"
#include "support/gtk/start_backend.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Client : qb::inputmethod::Client {
    std::vector<std::pair<std::string, SInt32>> updates;
    OSStatus UpdateActiveInputArea(
        const std::string& text, SInt32 fixed, const std::vector<qb::inputmethod::InputRange>&) override
    {
        updates.emplace_back(text, fixed);
        return noErr;
    }
    OSStatus OffsetToPoint(SInt32, Point* global, SInt16* h) override
    {
        *global = Point { 40, 40 };
        *h = 14;
        return noErr;
    }
    OSStatus GetSelectedText(std::string* text) override
    {
        text->clear();
        return noErr;
    }
};

class GtkInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_realize(window);
        InterfaceTypeList types = { kTextService };
        ASSERT_EQ(NewTSMDocument(1, types, &doc, 0), noErr);
        qb::inputmethod::SetDocumentClient(doc, &client);
        ASSERT_EQ(ActivateTSMDocument(doc), noErr);
    }
    void TearDown() override
    {
        if (doc)
            DeleteTSMDocument(doc);
        if (window)
            gtk_widget_destroy(window);
    }

    // Offers a key press (and its release) to the backend's key filter; true when it took the press.
    bool Key(guint keyval, guint state = 0)
    {
        auto filter = qb::backend::GetNativeKeyFilter();
        EXPECT_NE(filter, nullptr);
        bool taken = false;
        for (GdkEventType type : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
            GdkEvent* e = gdk_event_new(type);
            e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
            e->key.keyval = keyval;
            e->key.state = state;
            e->key.time = GDK_CURRENT_TIME;
            GdkKeymapKey* keys = nullptr;
            gint n = 0;
            if (gdk_keymap_get_entries_for_keyval(
                    gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &n)
                && n)
                e->key.hardware_keycode = guint16(keys[0].keycode);
            g_free(keys);
            gdk_event_set_device(
                e, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
            bool t = filter && filter(&e->key, nullptr);
            if (type == GDK_KEY_PRESS)
                taken = t;
            gdk_event_free(e);
        }
        return taken;
    }

    // Ctrl+Shift+U, then the modifiers let go: the simple input method waits for hex digits.
    void StartHex()
    {
        EXPECT_TRUE(Key(GDK_KEY_U, GDK_CONTROL_MASK | GDK_SHIFT_MASK));
        Key(GDK_KEY_Shift_L, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
        Key(GDK_KEY_Control_L, GDK_CONTROL_MASK);
    }

    GtkWidget* window = nullptr;
    TSMDocumentID doc = nullptr;
    Client client;
};

TEST_F(GtkInput, ComposesAndConfirmsThroughTheSimpleInputMethod)
{
    EXPECT_FALSE(Key(GDK_KEY_a)); // plain typing stays a key event
    EXPECT_TRUE(client.updates.empty());

    StartHex();
    EXPECT_TRUE(Key(GDK_KEY_e));
    EXPECT_TRUE(Key(GDK_KEY_9));
    ASSERT_GE(client.updates.size(), 3u);
    EXPECT_EQ(client.updates.back().second, 0); // still composing
    EXPECT_NE(client.updates.back().first.find("e9"), std::string::npos) << client.updates.back().first;

    EXPECT_TRUE(Key(GDK_KEY_space));
    ASSERT_FALSE(client.updates.empty());
    EXPECT_EQ(client.updates.back().first, "\x8E"); // e-acute in Roman
    EXPECT_EQ(client.updates.back().second, 1);
}

TEST_F(GtkInput, FixConfirmsWhatIsComposed)
{
    StartHex();
    Key(GDK_KEY_4);
    size_t before = client.updates.size();
    ASSERT_GT(before, 0u);
    std::string composed = client.updates.back().first;
    ASSERT_EQ(FixTSMDocument(doc), noErr);
    ASSERT_EQ(client.updates.size(), before + 1); // the reset tells nothing more
    EXPECT_EQ(client.updates.back().first, composed);
    EXPECT_EQ(client.updates.back().second, SInt32(composed.size()));
    EXPECT_FALSE(Key(GDK_KEY_b)); // the input method starts afresh
}

} // namespace
