// Typing under Xvfb: a burst of text with Returns and Tabs typed into a new note file's first
// page, faster than the program takes it, is saved exactly as typed, every key in its place.
#include "session.h"
#include "x_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(SessionTyping, ReturnsAndTabsTypedAmongTextAreSavedInTheOrderTyped)
{
    session::Session s("typing");
    ASSERT_TRUE(s.Ready()) << s.Why();
    const std::string file = s.Document("Typing.quillbox");

    ASSERT_TRUE(s.Start());
    const unsigned long dialog = s.WaitWindow("Save");
    ASSERT_NE(dialog, 0u) << s.Log();
    xdriver::Keys("ctrl+a");
    xdriver::TypeText(file);
    xdriver::Keys("Return");
    const unsigned long window = s.WaitWindow("Typing");
    ASSERT_NE(window, 0u) << s.Log();
    s.WaitStill(window);

    // The caret is in the new page's body: Tab there is a character of the text.
    const std::string typed
        = "Red roses bloom in June.\nWater daily.\tTwice in August.\n\tPrune\tin spring.\n\n";
    xdriver::TypeText(typed);
    xdriver::Keys("ctrl+s");
    s.WaitStill(window);
    s.Shot(window, "01-typed-and-saved");
    ASSERT_TRUE(s.Quit(window)) << s.Log();

    progtest::SavedTree tree;
    std::string why;
    ASSERT_TRUE(progtest::ReadTree(file, tree, why)) << why;
    ASSERT_EQ(tree.entries.size(), 2u);
    std::string expected = typed;
    std::replace(expected.begin(), expected.end(), '\n', '\r'); // a page keeps Return as CR
    EXPECT_EQ(tree.entries[1].text, expected);
}
