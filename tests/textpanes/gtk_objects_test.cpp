// A picture embedded in a text pane on the gtk backend under an X server: the object selected
// after its frame's corner was dragged larger and its content cropped, and its menu popped up over it by a
// double click, as the screen shows them, saved as screenshots. Skips without DISPLAY.
#include "database/ObjectDB.h"
#include "framework/Director.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"
#include "support/temp_folder.h"
#include "textengine/textengine.h"
#include "textpanes/EmbeddedObject.h"
#include "textpanes/EmbeddedPicture.h"
#include "textpanes/ObjectHandlers.h"
#include "textpanes/PictureDrawer.h"
#include "textpanes/SteText.h"
#include "views/gtk_app_fixture.h"

#include <fstream>

namespace {

// A store over a folder of its own, without a note file.
class FolderStore : public CObjectDB {
public:
    explicit FolderStore(std::string folder)
        : CObjectDB(nullptr)
        , folder(std::move(folder))
    {
        loaded = true;
    }
    std::string FolderPath() const override { return folder; }
    void Write() override { }
    int32_t AddPictureFile(const std::vector<uint8_t>& bytes)
    {
        objindex::Entry e;
        e.id = 0x00300000;
        e.name = "picture.pict";
        std::ofstream(folder + "/" + e.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        entries.push_back(e);
        return e.id;
    }

private:
    std::string folder;
};

// Stripes of colour, 60 high and 100 wide, in a picture file (512-byte header first).
std::vector<uint8_t> StripedPictureFile()
{
    Rect frame { 0, 0, 60, 100 };
    PicHandle pic = OpenPicture(&frame);
    const RGBColor colours[] = { { 0xDDDD, 0x2222, 0x2222 }, { 0xFFFF, 0xBBBB, 0 },
        { 0x2222, 0x9999, 0x3333 }, { 0x2222, 0x4444, 0xCCCC } };
    for (int i = 0; i < 4; ++i) {
        Rect stripe { 0, short(i * 25), 60, short(i * 25 + 25) };
        RGBForeColor(&colours[i]);
        PaintRect(&stripe);
    }
    ForeColor(blackColor);
    ClosePicture();
    std::vector<uint8_t> file(512, 0);
    file.insert(file.end(), *reinterpret_cast<Handle>(pic),
        *reinterpret_cast<Handle>(pic) + GetHandleSize(reinterpret_cast<Handle>(pic)));
    KillPicture(pic);
    return file;
}

std::vector<uint8_t> Reference(int32_t id)
{
    std::vector<uint8_t> b;
    qb::ByteWriter w(b);
    w.s16(257);
    w.s16(0x10);
    w.u32(FourCC("PICT"));
    w.s32(34);
    for (short v : { 0, 0, 60, 100 })
        w.s16(v);
    w.s32(0);
    w.s32(id);
    w.u32(0);
    w.s16(0);
    return b;
}

class GtkObjects : public qb::test::GtkAppTest {
protected:
    void TearDown() override
    {
        qb::menus::SetTrackingObserver(nullptr, nullptr);
        delete director;
        delete store;
        GtkAppTest::TearDown();
    }
    qb::test::TempFolder folder { "quillbox-gtkobj" };
    FolderStore* store = nullptr;
    CDirector* director = nullptr;
};

TEST_F(GtkObjects, AResizedPictureAndItsMenuReachTheScreen)
{
    ASSERT_TRUE(folder.Made());
    director = new CDirector(app);
    auto* window = new CWindow(Rect { 140, 120, 360, 520 }, true, zoomDocProc, false, true, director);
    window->SetPreparedView(); // the picture is recorded in the window's port
    store = new FolderStore(folder.Path());
    const int32_t id = store->AddPictureFile(StripedPictureFile());
    const unsigned char title[] = "\x13Quillbox Text Pane";
    window->SetTitle(title);
    auto* pane
        = new CSteText(window, director, 380, 200, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, 0, false, true, true);
    pane->SetObjectStore(store);
    const char* text = "A picture in the text: ";
    pane->SetTextBytes(text, long(strlen(text)), false);
    const long at = pane->GetTextLength();
    pane->SetSelection(at, at, false);
    Handle record = nullptr;
    const std::vector<uint8_t> bytes = Reference(id);
    ASSERT_EQ(PtrToHand(bytes.data(), &record, long(bytes.size())), noErr);
    ASSERT_EQ(SteInsertObject(FourCC("KVTO"), record, Point { 0, 0 }, pane->GetEngine()), noErr);
    SteObject* engineObject = nullptr;
    ASSERT_EQ(SteFindObjectAt(SInt32(at), &engineObject, pane->GetEngine()), noErr);
    CEmbeddedObject* object = PaneObjectOf(engineObject);
    ASSERT_NE(object, nullptr);
    pane->BecomeTarget(true);
    pane->SetSelection(at, at + 1, false);
    // The bottom-right handle dragged 40 right and 24 down with Shift: in proportion.
    pane->PrepareToDraw();
    object->ResizeTo(10, object->GetContentRect(), object->GetFrameSize(), Point { 24, 40 }, true);
    EXPECT_EQ(object->GetFrameSize().h, 140);
    EXPECT_EQ(object->GetFrameSize().v, 84);
    // Then the content's bottom-right handle crops it; the frame keeps its size and shows the
    // selection around the content.
    object->ResizeTo(19, object->GetContentRect(), object->GetFrameSize(), Point { -20, -30 }, false);
    EXPECT_EQ(object->GetContentRect().right, 110);
    EXPECT_EQ(object->GetContentRect().bottom, 64);
    EXPECT_EQ(object->GetFrameSize().h, 140);
    pane->InvalidateFrame();
    window->ProcessUpdate();
    Rect32 shown {};
    ASSERT_EQ(SteObjGetFrame(engineObject, &shown), noErr);
    // The first stripe, scaled with the picture, lies at the frame's left.
    auto stripeShows = [&](GdkPixbuf* s) { return Pixel(s, shown.left + 10, shown.top + 40) == 0xDD2222u; };
    GdkPixbuf* screen = ScreenOnceItShows(window, stripeShows);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(stripeShows(screen));
    Save(screen, "textpane-object-handles");
    g_object_unref(screen);

    // A double click on the selected picture pops its menu up; the screen is read while it shows.
    struct Ctx {
        gint64 start = 0;
        bool saved = false;
    } ctx;
    qb::menus::SetTrackingObserver(
        [](void* data) {
            auto* c = static_cast<Ctx*>(data);
            const gint64 now = g_get_monotonic_time();
            if (!c->start)
                c->start = now;
            auto open = qb::menus::OpenMenus();
            if (!open.empty() && !c->saved && now - c->start > 600000) {
                Rect b = open[0].bounds;
                GdkPixbuf* shot = ShootRect(Rect {
                    short(b.top - 120), short(b.left - 120), short(b.bottom + 20), short(b.right + 120) });
                if (shot) {
                    Save(shot, "textpane-object-menu");
                    g_object_unref(shot);
                }
                c->saved = true;
                qb::menus::EndTracking(0);
            }
            if (now - c->start > 5000000)
                qb::menus::EndTracking(0);
        },
        &ctx);
    Rect32 frame {};
    ASSERT_EQ(SteObjGetFrame(engineObject, &frame), noErr);
    MouseInfo click;
    click.where = Point { short((frame.top + frame.bottom) / 2), short((frame.left + frame.right) / 2) };
    click.clickCount = 2;
    pane->PrepareToDraw();
    EXPECT_TRUE(object->Click(click));
    qb::menus::SetTrackingObserver(nullptr, nullptr);
    EXPECT_TRUE(ctx.saved);
}

} // namespace
