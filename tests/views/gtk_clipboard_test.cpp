// The clipboard window on the gtk backend under an X server: a picture larger than the window
// scrolled into its middle, then, after another owner put text on the system clipboard while
// the application was in the background, that text; both as the screen shows them, saved as
// screenshots. Skips without DISPLAY.
#include "framework/Application.h"
#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/scrap/scrap.h"
#include "platform/windows/windows.h"
#include "support/png_dump.h"
#include "views/Clipboard.h"
#include "views/Picture.h"
#include "views/ScrollPane.h"
#include "views/Window.h"
#include "views/gtk_app_fixture.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

namespace {

// A panorama showing the clipboard's text on one line, inside the scroll pane's bars.
class TextShown : public CPanorama {
public:
    TextShown(CScrollPane* enclosure, const Rect32& interior, Handle data)
        : CPanorama(enclosure, enclosure, short(interior.right - interior.left),
            short(interior.bottom - interior.top), 1, 1, sizELASTIC, sizELASTIC)
        , text(*data, *data + GetHandleSize(data))
    {
        DisposeHandle(data);
    }
    void DrawIfVisible(const Rect* area) override
    {
        EraseRect(area);
        TextSize(18);
        MoveTo(10, 30);
        DrawText(text.data(), 0, short(text.size()));
    }
    std::string text;
};

// The clipboard with the content panes a program's own clipboard makes.
class ShowingClipboard : public CClipboard {
public:
    ShowingClipboard()
        : CClipboard(true)
    {
    }
    CPanorama* MakeContentPane(ResType type, Handle data) override
    {
        Rect32 interior;
        itsScrollPane->GetInteriorRect(interior);
        if (type != FourCC("PICT"))
            return new TextShown(itsScrollPane, interior, data);
        auto* pane = new CPicture(itsScrollPane, itsScrollPane, short(interior.right - interior.left),
            short(interior.bottom - interior.top), 1, 1, sizELASTIC, sizELASTIC);
        pane->SetPicture(reinterpret_cast<PicHandle>(data));
        return pane;
    }
};

// 600 by 400, in quarters: red, blue above; green, yellow below.
PicHandle Quarters()
{
    CGrafPtr port = CreateNewPort();
    SetPort(port);
    Rect all { 0, 0, 400, 600 };
    ClipRect(&all);
    PicHandle pic = OpenPicture(&all);
    const RGBColor colours[4]
        = { { 0xFFFF, 0, 0 }, { 0, 0, 0xFFFF }, { 0, 0xC000, 0 }, { 0xFFFF, 0xFFFF, 0 } };
    for (int i = 0; i < 4; ++i) {
        Rect r { short(i / 2 * 200), short(i % 2 * 300), short(i / 2 * 200 + 200), short(i % 2 * 300 + 300) };
        RGBForeColor(&colours[i]);
        PaintRect(&r);
    }
    ClosePicture();
    DisposePort(port);
    return pic;
}

class GtkClipboard : public qb::test::GtkAppTest { };

TEST_F(GtkClipboard, TheWindowShowsAScrolledPictureThenTextOfAnotherOwner)
{
    // Windows earlier tests left on the screen go out of the way.
    for (WindowRef w : qb::windows::AllWindows())
        HideWindow(w);
    ASSERT_NE(gScrapDirector, nullptr); // made at start-up; the program's own kind replaces it
    delete gScrapDirector;
    auto* clip = new ShowingClipboard;
    gScrapDirector = clip;
    clip->NoteScrapState();

    PicHandle pic = Quarters();
    clip->ClearClipboard();
    clip->PutDataAndRefresh(FourCC("PICT"), reinterpret_cast<Handle>(pic));
    KillPicture(pic);
    app->HandleCommand(cmdShowClipboard);
    auto* picture = dynamic_cast<CPicture*>(clip->GetContentPane());
    ASSERT_NE(picture, nullptr);
    // The middle of the picture, where its quarters meet, at (150, 100) of the pane.
    picture->ScrollToPosition(Point32 { 100, 150 }, false);
    CWindow* window = clip->GetWindow();
    window->ProcessUpdate();
    Rect32 interior; // the picture pane's place in the window
    clip->GetScrollPane()->GetInteriorRect(interior);
    int x = int(interior.left) + 150, y = int(interior.top) + 100;
    GdkPixbuf* screen = ScreenOnceItShows(window, [&](GdkPixbuf* s) {
        return Pixel(s, x - 10, y - 10) == 0xFF0000u && Pixel(s, x + 10, y + 10) == 0xFFFF00u;
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Pixel(screen, x - 10, y - 10), 0xFF0000u);
    EXPECT_EQ(Pixel(screen, x + 10, y - 10), 0x0000FFu);
    EXPECT_EQ(Pixel(screen, x - 10, y + 10), 0x00C000u);
    EXPECT_EQ(Pixel(screen, x + 10, y + 10), 0xFFFF00u);
    Save(screen, "views-clipboard-picture");
    g_object_unref(screen);

    // Another application takes the clipboard while this one is in the background (the
    // director is told directly: whether the application is in front depends on the X server).
    clip->SuspendDirectors();
    ScrapRef before = nullptr;
    GetCurrentScrap(&before);
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "Text of another application", -1);
    ASSERT_TRUE(Pump(5000, [&] {
        ScrapRef now = nullptr;
        return GetCurrentScrap(&now) == noErr && now != before;
    }));
    clip->ResumeDirectors();
    auto* text = dynamic_cast<TextShown*>(clip->GetContentPane());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Text of another application");
    window->ProcessUpdate();
    screen = ScreenOnceItShows(window, [&](GdkPixbuf* s) {
        for (int px = 10; px < 120; ++px)
            for (int py = 12; py < 34; ++py)
                if ((Pixel(s, px, py) & 0xFF) < 0x80)
                    return true; // ink of the text
        return false;
    });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Pixel(screen, 200, 120), 0xFFFFFFu); // below the line: nothing
    Save(screen, "views-clipboard-text");
    g_object_unref(screen);
}

} // namespace
