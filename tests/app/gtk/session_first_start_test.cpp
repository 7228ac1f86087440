// Session 1: the first start with no note file. The first-run dialog makes a new note file in
// the home's Documents; the user moves and enlarges the window, names the first topic and page,
// types styled text into the page with the Text menu's Font, Size and Style submenus, sets a
// tab stop on its ruler, drops a picture file from another program onto it, makes a second page
// and a second topic with a page of its own, each named and with text typed, saves and quits.
// Started again on the file, the tree, the texts and their styles, the ruler, the picture and
// the window are back, on screen and in the file.
#include "outside_peer_run.h"
#include "session.h"
#include "session_deadline.h"
#include "session_drag_steps.h"
#include "x_driver.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Menu bar titles and items (1-based, separators counted).
enum { kTitleNote = 3, kTitleText = 4, kTitleTopics = 6 };
enum { kNoteNewPage = 1 };
enum { kTopicsNewTopic = 1, kTopicsRenameTopic = 2 };
enum { kTextFont = 1, kTextSize = 2, kTextStyle = 3 };
enum { kSize12 = 3, kSize24 = 6 };
enum { kStylePlain = 1, kStyleBold = 2, kStyleItalic = 3 };

// Where things are in the document window (window coordinates): the page's title field, a
// point of its body below the text, the ruler above the body, and the grow handle from the
// bottom-right corner.
constexpr int kTitleX = 90, kTitleY = 34;
constexpr int kBodyX = 60, kBodyBelowTextY = 200;
constexpr int kDropFrameX = 8; // the body's drop frame, blue while a drag is over it
constexpr int kRulerY = 59, kRulerClickX = 120;
constexpr int kRulerLeft = 9; // a tab stop's position 0 on the ruler
constexpr int kGrowInset = 5, kGrowX = 120, kGrowY = 90;
// The outline's rows, on the right, a row's text this far from the window's right edge.
constexpr int kOutlineFromRight = 115, kOutlineRowY = 82, kRowHeight = 19;
// The page's pane and header end this far from the window's right edge, the outline beyond.
constexpr int kPageFromRight = 185;
// The strips above and below the panes; the pixels of the title's caret, shown or not as it
// blinks.
constexpr int kMenuStripHeight = 20, kFooterHeight = 32, kCaretPixels = 14;
constexpr char kObjectCharacter = 0x01; // an embedded object's place in the text
// The entry name dialog's OK button.
constexpr int kNameOKX = 290, kNameOKY = 112;

// The picture dropped onto the page: one colour that nothing else on the screen has.
constexpr int kPictureWidth = 40, kPictureHeight = 30;
constexpr uint32_t kPictureColour = 0x20A040;

void WritePicture(const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPictureWidth, kPictureHeight);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = kPictureColour;
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

// The body's drop frame, a line of the highlight colour inside its left edge, shows that the
// page takes the drag over it.
bool ShowsDropFrame(const session::Pixels& p)
{
    if (p.width <= kDropFrameX || p.height <= kBodyBelowTextY + 20)
        return false;
    for (int y = kBodyBelowTextY - 20; y < kBodyBelowTextY + 20; ++y) {
        const uint32_t c = p.At(kDropFrameX, y);
        if (int(c & 0xFF) - int(c >> 16) < 0x60)
            return false;
    }
    return true;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long CountColour(const session::Pixels& p, uint32_t colour)
{
    long n = 0;
    for (uint32_t c : p.data)
        n += c == colour;
    return n;
}

} // namespace

TEST(SessionFirstStart, ANewNoteFileKeepsItsTreeTextsRulerPictureAndWindow)
{
    session::Session s("1");
    ASSERT_TRUE(s.Ready()) << s.Why();
    session::Deadline deadline(s, 240);
    const std::string file = s.Document("Garden Notes.quillbox");
    const std::string picture = s.Home() + "/Pictures/leaf.png";
    fs::create_directories(fs::path(picture).parent_path());
    WritePicture(picture);

    deadline.Step("the first start");
    ASSERT_TRUE(s.Start());
    // No note file yet: the program asks where to make one.
    const unsigned long dialog = s.WaitWindow("Save");
    ASSERT_NE(dialog, 0u) << s.Log();
    s.Shot(dialog, "01-new-file-dialog");
    xdriver::Keys("ctrl+a");
    xdriver::TypeText(file);
    ASSERT_TRUE(s.WaitTypedName(dialog));
    s.Shot(dialog, "02-new-file-typed");
    xdriver::Keys("Return");
    unsigned long window = s.WaitWindow("Garden Notes");
    ASSERT_NE(window, 0u) << s.Log();
    EXPECT_TRUE(fs::exists(file));
    s.Shot(0, "03-new-note-file");

    deadline.Step("the window moved and enlarged");
    xdriver::MoveWindow(window, 300, 120);
    s.WaitStill(window);
    int x0, y0, w00, h00;
    ASSERT_TRUE(xdriver::Geometry(window, x0, y0, w00, h00));
    xdriver::Drag(
        window, w00 - kGrowInset, h00 - kGrowInset, w00 - kGrowInset + kGrowX, h00 - kGrowInset + kGrowY);
    s.WaitStill(window);
    s.Shot(0, "04-window-moved");
    int w0 = 0, h0 = 0;

    deadline.Step("the topic renamed");
    ASSERT_TRUE(s.Menu(window, kTitleTopics, kTopicsRenameTopic));
    unsigned long name = s.WaitWindow("Name", 20);
    ASSERT_NE(name, 0u) << s.Log();
    s.Shot(name, "05-topic-name-asked");
    xdriver::Keys("ctrl+a");
    xdriver::TypeText("Flowers");
    s.Shot(name, "05-topic-name");
    xdriver::Click(name, kNameOKX, kNameOKY);
    ASSERT_TRUE(session::WaitFor(20, [] { return xdriver::FindWindow("Name") == 0; }));

    deadline.Step("the page named");
    xdriver::Click(window, kTitleX, kTitleY);
    xdriver::Keys("ctrl+a");
    xdriver::TypeText("Roses");
    xdriver::Click(window, kBodyX, kBodyBelowTextY);
    s.Shot(window, "06-page-named");

    deadline.Step("the styled text");

    ASSERT_TRUE(s.Menu(window, kTitleText, kTextSize, kSize24));
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextStyle, kStyleBold));
    xdriver::TypeText("Red roses");
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextStyle, kStylePlain));
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextSize, kSize12));
    xdriver::TypeText(" bloom in June. ");
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextFont, 2));
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextStyle, kStyleItalic));
    xdriver::TypeText("Water daily");
    s.Shot(window, "07-styled-page");

    deadline.Step("a tab stop set on the ruler");
    xdriver::Click(window, kRulerClickX, kRulerY);
    s.Shot(window, "08-tab-stop");

    deadline.Step("a picture file dropped onto the page");
    session::OutsidePeer peer;
    const unsigned long outside = peer.StartWithFile(s, "Pictures", picture);
    ASSERT_TRUE(outside) << "the outside program did not start";
    xdriver::MoveWindow(outside, 300, 600);
    xdriver::Click(outside, 150, 120);
    s.WaitStill(window);
    s.Shot(0, "09-picture-file");
    ASSERT_TRUE(session::DragTo(
        s, { outside, 150, 20 }, { window, kBodyX, kBodyBelowTextY },
        [&] { return ShowsDropFrame(s.Capture(window)); }, "10-picture-over-page"))
        << "the page never showed the drag";
    const bool drawn
        = session::WaitFor(15, [&] { return CountColour(s.Capture(window), kPictureColour) > 0; });
    EXPECT_TRUE(drawn) << "the dropped picture was not drawn";
    s.Shot(0, "11-picture-dropped");

    deadline.Step("a second page");
    // Back to the page, which became inactive when the other program took the focus: the keys
    // go to the window clicked, as a window manager has it.
    s.Focus(window);
    xdriver::Click(window, kBodyX, kBodyBelowTextY);
    s.WaitStill(window);
    // A new page named in the title field, then its text typed.
    auto nameAndType = [&](const char* name, const char* text) {
        xdriver::Click(window, kTitleX, kTitleY);
        xdriver::Keys("ctrl+a");
        xdriver::TypeText(name);
        xdriver::Click(window, kBodyX, kBodyBelowTextY);
        xdriver::TypeText(text);
    };
    ASSERT_TRUE(s.Menu(window, kTitleNote, kNoteNewPage));
    s.Shot(window, "12-new-page");
    nameAndType("Tulips", "Plant the bulbs in autumn.");
    s.Shot(window, "13-second-page");

    deadline.Step("a second topic");
    ASSERT_TRUE(s.Menu(window, kTitleTopics, kTopicsNewTopic));
    name = s.WaitWindow("Name", 20);
    ASSERT_NE(name, 0u) << s.Log();
    xdriver::Keys("ctrl+a");
    xdriver::TypeText("Vegetables");
    s.Shot(name, "14-topic-name");
    xdriver::Click(name, kNameOKX, kNameOKY);
    ASSERT_TRUE(session::WaitFor(20, [] { return xdriver::FindWindow("Name") == 0; }));
    s.Shot(window, "15-new-topic");
    ASSERT_TRUE(s.Menu(window, kTitleNote, kNoteNewPage));
    nameAndType("Beans", "Sow after the last frost.");
    s.Shot(window, "16-third-page");

    // The first page shown again, from the outline, so that the file opens on it; saved.
    deadline.Step("the quit");
    xdriver::Click(window, w00 + kGrowX - kOutlineFromRight, kOutlineRowY + kRowHeight);
    s.WaitStill(window);
    // The keys in the page's title, as when the file is opened.
    xdriver::Click(window, kTitleX, kTitleY);
    xdriver::Keys("ctrl+s");
    const session::Pixels shownBefore = s.WaitStill(window);
    s.Shot(window, "17-saved");
    ASSERT_TRUE(xdriver::Geometry(window, x0, y0, w0, h0));
    EXPECT_GE(CountColour(shownBefore, kPictureColour), kPictureWidth * kPictureHeight);
    ASSERT_TRUE(s.Quit(window)) << s.Log();

    progtest::SavedTree tree;
    std::string why;
    ASSERT_TRUE(progtest::ReadTree(file, tree, why)) << why;
    // Two topics of the file's root, the first with two pages, the second with one.
    std::vector<std::tuple<int, bool, std::string>> shape;
    for (const progtest::SavedEntry& e : tree.entries)
        shape.emplace_back(e.depth, e.topic, e.name);
    EXPECT_EQ(shape,
        (std::vector<std::tuple<int, bool, std::string>> { { 1, true, "Flowers" }, { 2, false, "Roses" },
            { 2, false, "Tulips" }, { 1, true, "Vegetables" }, { 2, false, "Beans" } }));
    ASSERT_EQ(tree.entries.size(), 5u);
    const progtest::SavedEntry& roses = tree.entries[1];
    EXPECT_EQ(tree.entries[2].text, "Plant the bulbs in autumn.");
    EXPECT_EQ(tree.entries[4].text, "Sow after the last frost.");
    // The first page: its text in three styles, the picture's character after it.
    EXPECT_EQ(roses.text, std::string("Red roses bloom in June. Water daily") + kObjectCharacter);
    ASSERT_GE(roses.runs.size(), 3u);
    EXPECT_EQ(roses.runs[0].start, 0);
    EXPECT_EQ(roses.runs[0].size, 24);
    EXPECT_EQ(roses.runs[0].face, 1); // bold
    EXPECT_EQ(roses.runs[1].start, 9);
    EXPECT_EQ(roses.runs[1].size, 12);
    EXPECT_EQ(roses.runs[1].face, 0);
    EXPECT_EQ(roses.runs[2].start, 25);
    EXPECT_EQ(roses.runs[2].face, 2); // italic
    EXPECT_NE(roses.runs[2].font, roses.runs[1].font);
    // The ruler's one tab stop where it was clicked.
    EXPECT_TRUE(tree.rulerShown);
    EXPECT_EQ(roses.tabPositions, std::vector<int> { kRulerClickX - kRulerLeft });
    // The picture: an object of the note file's store, a copy of the dropped file in its folder.
    ASSERT_EQ(roses.objects, std::vector<std::string> { "KVTO" });
    ASSERT_FALSE(roses.objectFiles[0].empty());
    EXPECT_EQ(fs::path(roses.objectFiles[0]).parent_path(), fs::path(s.Document("Garden Notes data")));
    EXPECT_EQ(Bytes(roses.objectFiles[0]), Bytes(picture));
    // The window's place and size as it was on the screen (its interior, below the menu strip),
    // the size as enlarged.
    EXPECT_EQ(tree.windowLeft, x0);
    EXPECT_EQ(tree.windowRight - tree.windowLeft, w0);
    EXPECT_EQ(tree.windowBottom, y0 + h0);
    EXPECT_EQ(std::vector<int>({ w0, h0 }), std::vector<int>({ w00 + kGrowX, h00 + kGrowY }));

    // Started again on the file: the window as it was, its page showing what it showed before
    // the quit: the first page's name, text, ruler and picture, give or take the title's caret.
    deadline.Step("the second start");
    ASSERT_TRUE(s.Start({ file }));
    window = s.WaitWindow("Garden Notes");
    ASSERT_NE(window, 0u) << s.Log();
    const session::Pixels reopened = s.WaitStill(window);
    s.Shot(window, "18-reopened");
    int x1, y1, w1, h1;
    ASSERT_TRUE(xdriver::Geometry(window, x1, y1, w1, h1));
    EXPECT_EQ(std::vector<int>({ x0, y0, w0, h0 }), std::vector<int>({ x1, y1, w1, h1 }));
    EXPECT_GE(CountColour(reopened, kPictureColour), kPictureWidth * kPictureHeight);
    ASSERT_EQ(reopened.width, shownBefore.width);
    ASSERT_EQ(reopened.height, shownBefore.height);
    long differing = 0;
    for (int y = kMenuStripHeight; y < reopened.height - kFooterHeight; ++y)
        for (int x = 0; x < reopened.width - kPageFromRight; ++x)
            differing += reopened.At(x, y) != shownBefore.At(x, y);
    EXPECT_LE(differing, kCaretPixels);
    ASSERT_TRUE(s.Quit(window)) << s.Log();
}
