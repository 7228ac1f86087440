// The scrap over a real GtkClipboard (under Xvfb): our flavors reach GTK readers converted, and
// text another owner puts on the clipboard becomes "TEXT" and "utxt". Skips without DISPLAY.
#include "platform/backend/backend.h"
#include "platform/scrap/flavor_mime.h"
#include "platform/scrap/scrap.h"
#include "support/gtk/start_backend.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Puts flavors on the scrap and reads them through GTK's own calls, then gives the selection to
// GTK's text owner and reads the scrap. Claims and changes of owner arrive through the main loop,
// so the test runs it until the expected state appears before it looks. The order of the two
// halves matters: the second recognises the new scrap by comparing it with the reference from the
// first.
class GtkClipboardScrap : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = qb::test::StartGtkBackend())
            GTEST_SKIP() << why;
        clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    }

    // Runs the main loop until `done`, or fails after a long while.
    static bool PumpUntil(const std::function<bool()>& done)
    {
        gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        // An iteration that handled nothing is followed by a sleep of 1 ms, so waiting does not
        // spin, while pending events run without delay.
        while (!done() && g_get_monotonic_time() < end)
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(1000);
        // Asks once more, so a condition met by the last iteration still counts when time has run
        // out.
        return done();
    }

    static std::string Read(ScrapRef s, ScrapFlavorType type)
    {
        Size size = 0;
        if (GetScrapFlavorSize(s, type, &size) != noErr)
            return "<absent>";
        std::string out(size_t(size), '\0');
        GetScrapFlavorData(s, type, &size, out.data());
        out.resize(size_t(size));
        return out;
    }

    GtkClipboard* clipboard = nullptr;
};

TEST_F(GtkClipboardScrap, RoundTripThroughTheSelection)
{
    ASSERT_EQ(ClearCurrentScrap(), noErr);
    ScrapRef s = nullptr;
    ASSERT_EQ(GetCurrentScrap(&s), noErr);
    ASSERT_EQ(PutScrapFlavor(s, FourCC("TEXT"), 0, 11, "hello\rworld"), noErr);
    ASSERT_EQ(PutScrapFlavor(s, FourCC("styl"), 0, 2, "\x00\x01"), noErr);
    ASSERT_EQ(PutScrapFlavor(s, FourCC("KVSO"), kScrapFlavorMaskSenderOnly, 1, "k"), noErr);
    // The selection is claimed from the main loop.
    ASSERT_TRUE(PumpUntil([&] { return gtk_clipboard_get_owner(clipboard) != nullptr; }));

    // The GTK wait calls run the main loop while they wait, which lets this process answer its own
    // request.
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello\nworld");
    g_free(text);
    std::string styl = qb::flavors::PrivateTarget(FourCC("styl"));
    GtkSelectionData* sd = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(styl.c_str(), FALSE));
    ASSERT_NE(sd, nullptr);
    ASSERT_EQ(gtk_selection_data_get_length(sd), 2);
    EXPECT_EQ(gtk_selection_data_get_data(sd)[1], 1);
    gtk_selection_data_free(sd);
    std::string kvso = qb::flavors::PrivateTarget(FourCC("KVSO"));
    sd = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(kvso.c_str(), FALSE));
    // A refused target may come back as null or as data of negative length; either counts as
    // absent.
    EXPECT_TRUE(!sd || gtk_selection_data_get_length(sd) < 0);
    if (sd)
        gtk_selection_data_free(sd);

    // Another owner's text.
    gtk_clipboard_set_text(clipboard, "caf\xC3\xA9\nbar", -1);
    ScrapRef now = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return GetCurrentScrap(&now) == noErr && now != s; }));
    EXPECT_EQ(Read(now, FourCC("TEXT")), "caf\x8E\rbar");
    // Eight units of two bytes, high byte first. The length is given because the literal begins
    // with a NUL.
    EXPECT_EQ(Read(now, FourCC("utxt")), std::string("\0c\0a\0f\0\xE9\0\r\0b\0a\0r", 16));
    EXPECT_EQ(Read(now, FourCC("KVSO")), "<absent>");
}

} // namespace
