// A user's find and replace through the whole note file: the find sheet with the whole note file
// as its scope, Replace All on each page the search comes to (Replace All works within the page
// it is on), Find Next between them; every page changes on screen and in the saved file, and one
// Command-Z takes back the last page's replacements at once.
#include "session.h"
#include "x_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 3;
// The Edit menu (title 2): Replace All is its 15th row, separators counted (the items shown only
// while Shift is held are not in the menu on screen).
constexpr int kEditMenu = 2, kReplaceAllItem = 15;

int Count(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++n;
    return n;
}

std::vector<std::string> Saved(const std::string& path)
{
    std::vector<std::string> texts;
    std::string why;
    EXPECT_TRUE(progtest::ReadPageTexts(path, texts, why)) << why;
    return texts;
}

TEST(SessionFindReplace, ReplaceAllOnEveryPageThenUndoInOneStep)
{
    session::Session s("3");
    ASSERT_TRUE(s.Ready()) << s.Why();
    const std::string path = s.Document("Replace.quillbox");
    progtest::MakeNoteFile(path, kPages, 60); // "Words of page text 0. Words of page text 1. ..."
    const std::vector<std::string> before = Saved(path);
    ASSERT_EQ(before.size(), size_t(kPages));
    const int hits = Count(before[0], "page");
    ASSERT_GT(hits, 1);

    ASSERT_TRUE(s.Start({ path })) << s.Log();
    const unsigned long window = s.WaitWindow("Replace");
    ASSERT_NE(window, 0u) << s.Log();
    s.Shot(window, "1-opened");

    // The find sheet: the find text, the replacement, case sensitive (the page names "Page n"
    // stay as they are), the whole note file.
    session::Pixels shown = s.WaitStill(window);
    xdriver::Keys("ctrl+f");
    const unsigned long sheet = s.WaitWindow("Find and Replace", 10);
    ASSERT_NE(sheet, 0u) << s.Log();
    xdriver::Click(sheet, 200, 24); // the find text (item 4)
    xdriver::TypeText("page");
    xdriver::Click(sheet, 200, 52); // the replacement (item 16)
    xdriver::TypeText("leaf");
    xdriver::Click(sheet, 24, 88); // case sensitive (item 8)
    xdriver::Click(sheet, 228, 140); // the whole note file (item 14)
    s.Shot(sheet, "2-find-sheet");
    xdriver::Click(sheet, 368, 198); // Find (item 1)
    ASSERT_TRUE(session::WaitFor(10, [&] { return xdriver::FindWindow("Find and Replace") == 0; }));
    s.Focus(window);

    // Replace All on the page of the first hit, then on each next page Find Next goes to.
    for (int page = 1; page <= kPages; ++page) {
        if (page > 1) {
            shown = s.WaitStill(window);
            xdriver::Keys("ctrl+g");
            ASSERT_TRUE(s.WaitChange(window, shown)) << "Find Next did not go to page " << page;
        }
        shown = s.WaitStill(window);
        ASSERT_TRUE(s.Menu(window, kEditMenu, kReplaceAllItem));
        ASSERT_TRUE(s.WaitChange(window, shown)) << "Replace All changed nothing on page " << page;
        s.Shot(window, "3-replaced-page-" + std::to_string(page));
    }

    xdriver::Keys("ctrl+s");
    std::vector<std::string> saved;
    ASSERT_TRUE(session::WaitFor(30, [&] {
        saved = Saved(path);
        return saved.size() == size_t(kPages) && Count(saved.back(), "leaf") == hits;
    })) << s.Log();
    for (int i = 0; i < kPages; ++i) {
        EXPECT_EQ(Count(saved[size_t(i)], "page"), 0) << "page " << i + 1 << ": " << saved[size_t(i)];
        EXPECT_EQ(Count(saved[size_t(i)], "leaf"), hits) << "page " << i + 1 << ": " << saved[size_t(i)];
    }

    // One Command-Z takes back every replacement of the page at once.
    shown = s.WaitStill(window);
    xdriver::Keys("ctrl+z");
    ASSERT_TRUE(s.WaitChange(window, shown));
    s.Shot(window, "4-undone");
    xdriver::Keys("ctrl+s");
    ASSERT_TRUE(session::WaitFor(30,
        [&] {
            saved = Saved(path);
            return saved.size() == size_t(kPages) && saved.back() == before.back();
        }))
        << "after one Undo the last page reads: " << (saved.empty() ? "" : saved.back());
    for (int i = 0; i + 1 < kPages; ++i)
        EXPECT_EQ(Count(saved[size_t(i)], "leaf"), hits) << "page " << i + 1 << ": " << saved[size_t(i)];

    EXPECT_TRUE(s.Quit(window)) << s.Log();
}

} // namespace
