// What the program draws reaches the screen when a text file is taken in through File > Open,
// looked at before anything else is clicked or focused: the screen is set beside the program's
// own painting of its window buffer (Session::Repainted).
#include "session.h"
#include "x_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum { kFileMenu = 1, kOpenRow = 2 };

session::Pixels Area(const session::Pixels& p, int left, int top, int right, int bottom)
{
    session::Pixels area;
    area.width = right - left;
    for (int y = top; y < bottom; ++y, ++area.height)
        for (int x = left; x < right; ++x)
            area.data.push_back(p.At(x, y));
    return area;
}

// The page's body, left of the outline and between the ruler and the window's foot.
session::Pixels Body(const session::Pixels& p) { return Area(p, 0, 64, 230, p.height - 40); }
// The page counter at the window's foot ("1 / 1").
session::Pixels Counter(const session::Pixels& p) { return Area(p, 30, p.height - 24, 100, p.height - 6); }

// Whether the two pictures differ at most by a blinking caret: a run of one column no taller than
// a 24-point line. (A page left undrawn differs in many columns.)
::testing::AssertionResult ACaretApart(const session::Pixels& a, const session::Pixels& b)
{
    if (a.width != b.width || a.height != b.height || a.Empty())
        return ::testing::AssertionFailure()
            << "sizes " << a.width << "x" << a.height << " and " << b.width << "x" << b.height;
    int left = a.width, right = -1, top = a.height, bottom = -1;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0 || (right - left < 2 && bottom - top < 32))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "they differ from (" << left << ", " << top << ") to (" << right << ", " << bottom << ")";
}

// Ctrl+S and the note file written again: the program has handled every key typed before.
bool Save(const std::string& file)
{
    std::error_code ec;
    const fs::file_time_type before = fs::last_write_time(file, ec);
    xdriver::Keys("ctrl+s");
    return session::WaitFor(60, [&] {
        std::error_code e;
        const fs::file_time_type now = fs::last_write_time(file, e);
        return !e && now != before;
    });
}

TEST(SessionRedraw, APageTakenInThroughFileOpenShowsBeforeAnyClick)
{
    session::Session s("redraw-open");
    ASSERT_TRUE(s.Ready()) << s.Why();
    const std::string file = s.Document("Export.quillbox");
    progtest::MakeNoteFile(file, 1, 60);
    const std::string text = s.Document("taken.txt");
    std::ofstream(text) << "Taken in from a text file.";
    ASSERT_TRUE(s.Start({ file })) << s.Log();
    const unsigned long window = s.WaitWindow("Export");
    ASSERT_NE(window, 0u) << s.Log();
    s.WaitStill(window);
    xdriver::Click(window, 100, 200);
    const session::Pixels before = s.WaitStill(window);

    const std::vector<unsigned long> windows = xdriver::TopWindows(false);
    ASSERT_TRUE(s.Menu(window, kFileMenu, kOpenRow));
    const unsigned long dialog = s.WaitNewWindow(windows, "Open");
    ASSERT_NE(dialog, 0u) << s.Log();
    // Ctrl+L opens the chooser's location field, which takes the typed path.
    const session::Pixels chooser = s.WaitStill(dialog);
    xdriver::Keys("ctrl+l");
    ASSERT_TRUE(s.WaitChange(dialog, chooser));
    s.WaitStill(dialog);
    xdriver::TypeText(text);
    ASSERT_TRUE(s.WaitTypedName(dialog));
    s.Shot(dialog, "1-chooser");
    xdriver::Keys("Return");
    ASSERT_TRUE(session::WaitFor(60, [&] { return !session::Session::Shown(dialog); })) << s.Log();

    // Nothing clicked or focused since: the window shows the new page, its body and counter
    // changed, and all the program drew is on the screen. (The save only tells when the
    // program is done with the file: the window had the keyboard back when the chooser went.)
    ASSERT_TRUE(Save(file)) << s.Log();
    const session::Pixels shown = s.WaitStill(window);
    s.Shot(window, "2-taken-in");
    EXPECT_FALSE(ACaretApart(Body(before), Body(shown)));
    EXPECT_FALSE(ACaretApart(Counter(before), Counter(shown)));
    EXPECT_TRUE(ACaretApart(shown, s.Repainted(window)));
    s.Shot(window, "3-repainted");
    ASSERT_TRUE(s.Quit(window)) << s.Log();
}

} // namespace
