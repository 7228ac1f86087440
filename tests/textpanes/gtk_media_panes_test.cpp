// Media panes on the screen (gtk backend, under Xvfb): a picture fitted to its pane, a movie
// with its controller bar, and an HTML page; each is kept as a screenshot.
#include "framework/Director.h"
#include "framework/FileRef.h"
#include "gtk_app_fixture.h"
#include "platform/images/imagecodec.h"
#include "platform/pictures/pictures.h"
#include "support/temp_folder.h"
#include "support/test_media.h"
#include "textpanes/HTMLPane.h"
#include "textpanes/MediaPicture.h"
#include "textpanes/MoviePane.h"

#include <fstream>

namespace {

CFileRef RefOf(const std::string& path)
{
    FSSpec spec;
    qb::files::MakeFSSpec(path, spec);
    return CFileRef(spec);
}

// A media pane showing one picture.
class PicturePane : public CMediaPane {
public:
    PicturePane(CView* enclosure, short w, short h, PicHandle picture)
        : picture(picture)
    {
        InitMediaPane(enclosure, enclosure, w, h, 0, 0, sizELASTIC, sizELASTIC);
    }
    // The pane owns the picture handed to its constructor: it goes with the pane, so a test that
    // passes one in must not kill it as well.
    ~PicturePane() override { KillPicture(picture); }
    void CloseContent() override { }
    // The picture's frame is moved to the origin and scaled, and the casts to short cut fractions
    // off. A frame 160 wide and 90 high at 2.5 gives right 400 and bottom 225.
    void GetScaledBounds(Rect& r, double scale) override
    {
        Rect f;
        QDGetPictureBounds(picture, &f);
        r = Rect { 0, 0, short((f.bottom - f.top) * scale), short((f.right - f.left) * scale) };
    }
    void SetContentBounds(const Rect& r) override { content = r; }
    void DrawIfVisible(const Rect*) override
    {
        Rect32 f;
        GetFrameRect(f);
        Rect frame;
        FrameToPortRect(f, frame);
        // The whole frame is erased first because the picture may cover only part of it: fitted,
        // it fills 225 of the 300 rows, and the rest would keep old pixels.
        EraseRect(&frame);
        DrawMediaPicture(picture, content);
    }
    PicHandle picture;
    Rect content {};
};

class GtkMediaPanes : public qb::test::GtkAppTest {
protected:
    void SetUp() override
    {
        GtkAppTest::SetUp();
        // A skip in the base class only leaves the base's own SetUp, so it has to be asked for
        // here before a window is made; director and window then stay null.
        if (IsSkipped())
            return;
        director = new CDirector(app);
        window = new CWindow(Rect { 60, 60, 360, 460 }, true, zoomDocProc, false, true, director);
        ASSERT_TRUE(folder.Made());
    }
    // Draws the window, waits until the screen shows `colour` at (h, v) and keeps the shot.
    void Shoot(const std::string& name, int h, int v, uint32_t colour)
    {
        window->ProcessUpdate();
        GdkPixbuf* screen = ScreenOnceItShows(window, [&](GdkPixbuf* s) { return Pixel(s, h, v) == colour; });
        // A fatal assertion leaves only this helper, not the test that called it. The tests call
        // Shoot as their last step, so nothing runs on after a failed shot.
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(Pixel(screen, h, v), colour) << name;
        Save(screen, name);
        g_object_unref(screen);
    }

    CDirector* director = nullptr;
    CWindow* window = nullptr;
    qb::test::TempFolder folder { "gtk-media" };
};

TEST_F(GtkMediaPanes, PictureFittedToThePane)
{
    Rect frame { 0, 0, 90, 160 };
    window->SetPreparedView();
    // QuickDraw records the clip in the picture, and a very large clip region can overflow when
    // the picture is scaled, so it is narrowed to the frame before recording starts.
    ClipRect(&frame);
    PicHandle pic = OpenPicture(&frame);
    RGBColor red { 0xFFFF, 0x2000, 0x2000 }, blue { 0x2000, 0x4000, 0xFFFF };
    Rect left { 0, 0, 90, 80 }, right { 0, 80, 90, 160 }, dot { 30, 60, 60, 100 };
    RGBForeColor(&red);
    PaintRect(&left);
    RGBForeColor(&blue);
    PaintRect(&right);
    ForeColor(blackColor);
    PaintOval(&dot);
    ClosePicture();
    auto* pane = new PicturePane(window, 400, 300, pic);
    // Fit takes the smaller of the two ratios, 400 / 160 = 2.5 against 300 / 90 = 3.33, so the
    // width fills the pane and the height does not.
    pane->SetZoomMode(kZoomFit);
    pane->ApplyZoom();
    EXPECT_EQ(pane->content.right - pane->content.left, 400); // 160 x 90 enlarged 2.5 times
    EXPECT_EQ(pane->content.bottom - pane->content.top, 225);
    // At 390 the point lies in the blue half only if the picture was enlarged, since unscaled it
    // ends at 160. The colour is the high byte of each component of `blue`.
    Shoot("media-picture-fit", 390, 10, 0x2040FF);
}

TEST_F(GtkMediaPanes, MovieWithItsControllerBar)
{
    std::string path = folder.Path() + "/bars.avi";
    ASSERT_TRUE(qb::test::MakeMovieFile(path, 320, 240));
    auto* pane = new CMoviePane;
    pane->InitMoviePane(window, window, 400, 300, 0, 0, sizELASTIC, sizELASTIC);
    pane->LoadFile(RefOf(path));
    Rect bar = qb::movies::BarRect(pane->GetController());
    // The bar starts right below the movie's 240 rows, so the movie is shown unscaled in the 300
    // high pane; the pixel read below lies three rows into the bar.
    EXPECT_EQ(bar.top, 240);
    Shoot("media-movie-bar", 300, 243, 0xDDDDDD);
}

TEST_F(GtkMediaPanes, HtmlPage)
{
    qb::images::Raster img;
    img.width = img.height = 24;
    img.argb.assign(24 * 24, 0xFF20A040);
    std::vector<uint8_t> png;
    ASSERT_EQ(qb::images::EncodeImage(img, qb::images::Kind::PNG, png), noErr);
    // The page names the image without a path, so it has to lie in the page's folder before the
    // page is loaded. The temporary stream closes at the end of the statement, which puts the
    // bytes in the file.
    std::ofstream(folder.Path() + "/leaf.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::ofstream(folder.Path() + "/page.html")
        << "<html><head><style>h1 { color: #224488 } .box { background-color: #ffe090; border: 2px solid "
           "#c08000;"
           " padding: 6px }</style></head><body><h1>Garden notes</h1><p>The <b>tomatoes</b> need <i>water</i>"
           " every morning; see <a href='other.html'>the watering plan</a>.</p><div class='box'>"
           "<img src='leaf.png'> Seeds arrive on Friday.</div><ul><li>Basil</li><li>Mint</li></ul>"
           "<table><tr><th>Bed</th><th>Plant</th></tr><tr><td>1</td><td>Beans</td></tr></table></body></"
           "html>";
    auto* pane = new CHTMLPane;
    pane->InitHTMLPane(window, window, 400, 300, 0, 0, sizELASTIC, sizELASTIC);
    pane->LoadFile(RefOf(folder.Path() + "/page.html"));
    Point link;
    // Finding the link shows that the page was read and laid out; the point itself is not used.
    ASSERT_TRUE(qb::html::FindLink(pane->GetRenderer(), "watering", link));
    Shoot("html-page", 380, 290, 0xFFFFFF);
}

} // namespace
