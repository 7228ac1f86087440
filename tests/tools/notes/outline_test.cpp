// The outline format of the shipped note files: a small tree with every kind of paragraph and
// style, and the faults that stop the build with the line they are on.
#include "tools/notes/outline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

std::vector<notes::Node> Parse(const std::string& text)
{
    std::istringstream in(text);
    // The name given here is the prefix of the fault messages, as in "t.outline:2: ...".
    return notes::ParseOutline(in, "t.outline");
}

TEST(Outline, TopicsPagesParagraphsAndStyles)
{
    const auto roots = Parse("// comment\n"
                             "topic A\n"
                             "  page P\n"
                             "    # Head\n"
                             "    tabs 50 90\n"
                             "    x {b bold}\\t{red y} \\{z\\}\n"
                             "    - item\n"
                             "    picture\n"
                             "\n"
                             "  topic B\n"
                             "page Q\n");
    ASSERT_EQ(roots.size(), 2u);
    // Topic A holds page P and topic B, both indented by two spaces; page Q is back at the margin
    // and so becomes the second root.
    ASSERT_EQ(roots[0].children.size(), 2u);
    EXPECT_TRUE(roots[0].children[1].isTopic);
    EXPECT_FALSE(roots[1].isTopic);
    const auto& body = roots[0].children[0].body;
    // The heading, the line with styles, the bullet and the picture make four. Neither the tabs
    // line nor the blank line becomes a paragraph.
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(body[0].kind, notes::ParagraphKind::Heading);
    // Tab stops hold only for the paragraphs after their line, and the heading stands before it.
    EXPECT_TRUE(body[0].tabs.empty());
    const auto& spans = body[1].spans;
    // The spans are "x ", "bold", a tab, "y" and " {z}": each change of style starts a new one,
    // while escaped braces stay within the plain text around them.
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[0].text, "x ");
    EXPECT_EQ(spans[1].face, notes::kFaceBold);
    EXPECT_EQ(spans[2].text, "\t");
    EXPECT_EQ(spans[3].colour, notes::Colour::Red);
    EXPECT_EQ(spans[4].text, " {z}");
    EXPECT_EQ(body[1].tabs, (std::vector<int> { 50, 90 }));
    EXPECT_EQ(body[2].kind, notes::ParagraphKind::Bullet);
    EXPECT_EQ(body[3].kind, notes::ParagraphKind::Picture);
}

TEST(Outline, FaultsNameTheirLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        { "topic A\n   page P\n", "t.outline:2: indentation is two spaces per level" },
        { "topic A\n    page P\n", "t.outline:2: entry nested deeper than the topic above it" },
        { "note A\n", "t.outline:1: expected \"topic NAME\" or \"page NAME\"" },
        { "page P\n  x {k y}\n", "t.outline:2: unknown style \"k\"" },
        { "page P\n  x {b y\n", "t.outline:2: a style is not closed" },
        { "page P\n  tabs 90 50\n", "t.outline:2: tab stops must be positive and rising" },
        { "\tpage P\n", "t.outline:1: indent with spaces, not tabs" },
    };
    // The whole message is compared, line number included. In the second case, for example, four
    // spaces mean level two, but a topic at the margin only allows level one.
    for (const auto& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

} // namespace
