// Session 1: the first start with no note file. The first-run dialog makes a new note file in
// the home's Documents; the user types styled text into its first page with the Text menu's
// Font, Size and Style submenus, saves and quits. Started again on the file, the text, its
// styles and the window are back, on screen and in the file.
#include "session.h"
#include "x_driver.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Menu bar titles and items (1-based, separators counted).
enum { kTitleText = 4 };
enum { kTextFont = 1, kTextSize = 2, kTextStyle = 3 };
enum { kSize12 = 3, kSize24 = 6 };
enum { kStylePlain = 1, kStyleBold = 2, kStyleItalic = 3 };

} // namespace

TEST(SessionFirstStart, ANewNoteFileKeepsItsStyledTextAndWindow)
{
    session::Session s("1");
    ASSERT_TRUE(s.Ready()) << s.Why();
    const std::string file = s.Document("Garden Notes.quillbox");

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
    s.Shot(window, "03-new-note-file");

    // The new note file shows its first page, the caret in its body: styled text from the
    // Text menu's submenus.
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextSize, kSize24));
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextStyle, kStyleBold));
    xdriver::TypeText("Red roses");
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextStyle, kStylePlain));
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextSize, kSize12));
    xdriver::TypeText(" bloom in June. ");
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextFont, 2));
    ASSERT_TRUE(s.Menu(window, kTitleText, kTextStyle, kStyleItalic));
    xdriver::TypeText("Water daily");
    s.Shot(window, "04-styled-page");
    xdriver::Keys("ctrl+s");
    const session::Pixels shownBefore = s.WaitStill(window);
    s.Shot(window, "05-saved");
    int x0, y0, w0, h0;
    ASSERT_TRUE(xdriver::Geometry(window, x0, y0, w0, h0));
    ASSERT_TRUE(s.Quit(window)) << s.Log();

    progtest::SavedTree tree;
    std::string why;
    ASSERT_TRUE(progtest::ReadTree(file, tree, why)) << why;
    // The tree a new note file starts with, its page holding the text in three styles.
    ASSERT_EQ(tree.entries.size(), 2u);
    EXPECT_TRUE(tree.entries[0].topic);
    const progtest::SavedEntry& page = tree.entries[1];
    EXPECT_FALSE(page.topic);
    EXPECT_EQ(page.text, "Red roses bloom in June. Water daily");
    ASSERT_EQ(page.runs.size(), 3u);
    EXPECT_EQ(page.runs[0].start, 0);
    EXPECT_EQ(page.runs[0].size, 24);
    EXPECT_EQ(page.runs[0].face, 1); // bold
    EXPECT_EQ(page.runs[1].start, 9);
    EXPECT_EQ(page.runs[1].size, 12);
    EXPECT_EQ(page.runs[1].face, 0);
    EXPECT_EQ(page.runs[2].start, 25);
    EXPECT_EQ(page.runs[2].face, 2); // italic
    EXPECT_NE(page.runs[2].font, page.runs[1].font);
    // The window's place and width as it was on the screen (its interior, below the menu strip).
    EXPECT_EQ(tree.windowLeft, x0);
    EXPECT_EQ(tree.windowRight - tree.windowLeft, w0);

    // Started again on the file: the window as it was.
    ASSERT_TRUE(s.Start({ file }));
    window = s.WaitWindow("Garden Notes");
    ASSERT_NE(window, 0u) << s.Log();
    const session::Pixels reopened = s.WaitStill(window);
    s.Shot(window, "06-reopened");
    int x1, y1, w1, h1;
    ASSERT_TRUE(xdriver::Geometry(window, x1, y1, w1, h1));
    EXPECT_EQ(std::vector<int>({ x0, y0, w0, h0 }), std::vector<int>({ x1, y1, w1, h1 }));
    // The page's body shows the text it showed before the quit: the same ink, give or take
    // the caret (the title field may take the focus instead).
    auto bodyInk = [](const session::Pixels& p) {
        session::Pixels area;
        area.width = 230;
        for (int y = 64; y < p.height - 40; ++y, ++area.height)
            for (int x = 0; x < area.width; ++x)
                area.data.push_back(p.At(x, y));
        return long(area.Dark());
    };
    EXPECT_GT(bodyInk(shownBefore), 500);
    EXPECT_NEAR(bodyInk(reopened), bodyInk(shownBefore), 40);
    ASSERT_TRUE(s.Quit(window)) << s.Log();
}
