// The TextEdit record helpers: line starts, characters and blanks at offsets, and inserting
// words with the spaces that keep them apart.
#include "platform/textedit/textedit.h"
#include "views/TextEditHelpers.h"
#include "views_fixture.h"

#include "platform/memory/memory.h"

namespace vtest {
namespace {

// Checks the TextEdit helpers on a real styled record in a window: first the questions asked about
// an offset, then insertion and deletion. Tests refill the one record through Set, and tables of
// cases cover the ends of the text and offsets beyond them.
class TextEditHelpersTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        CWindow* window = NewDirector()->OpenWindow(R(100, 100, 500, 400));
        // TEStyleNew ties the record to the current port, so the window's port is set first.
        SetPort(window->GetMacPort());
        Rect r { 0, 0, 200, 300 };
        te = TEStyleNew(&r, &r);
    }
    void TearDown() override
    {
        // The record goes before the base class takes down the window it draws in.
        TEDispose(te);
        ViewsTest::TearDown();
    }
    void Set(const std::string& text) { TESetText(text.data(), long(text.size()), te); }
    // The text has no terminator; teLength gives its end.
    std::string Text() { return std::string(*(*te)->hText, size_t((*te)->teLength)); }
    TEHandle te = nullptr;
};

TEST_F(TextEditHelpersTest, LinesCharactersAndBlanksAtOffsets)
{
    Set("one\rtwo\r");
    struct Case {
        long offset;
        bool lineStart;
        long line;
        unsigned char c;
        bool blank;
    };
    for (const Case& c :
        { Case { 0, true, 0, 'o', false }, Case { 2, false, 1, 'e', false }, Case { 3, false, 1, '\r', true },
            Case { 4, true, 1, 't', false }, Case { 8, true, 2, '\r', true },
            Case { 20, true, (*te)->nLines, '\r', true }, Case { -1, false, 0, '\r', true } }) {
        if (c.offset >= 0) {
            EXPECT_EQ(TEIsLineStart(c.offset, te), c.lineStart) << c.offset;
        }
        EXPECT_EQ(TELineOfOffset(c.offset, te), c.line) << c.offset;
        EXPECT_EQ(TECharAt(c.offset, te), c.c) << c.offset;
        EXPECT_EQ(TEIsBlankAt(c.offset, te), c.blank) << c.offset;
    }
    Set("no return");
    // Offset 9 is the end of the text, but no return precedes it.
    EXPECT_FALSE(TEIsLineStart(9, te));
    Set("");
    EXPECT_TRUE(TEIsLineStart(0, te));
}

TEST_F(TextEditHelpersTest, SmartInsertKeepsWordsApart)
{
    struct Case {
        std::string text;
        long offset;
        std::string word, result;
        short spaces;
    };
    // The result tells where a space was added: -1 before the word, 1 after it, 0 nowhere.
    for (const Case& c : { Case { "foo bar", 3, "word", "foo word bar", -1 },
             Case { "foo bar", 4, "word", "foo word bar", 1 }, Case { "foo", 3, "word", "foo word", -1 },
             Case { "bar", 0, "word", "word bar", 1 }, Case { "foo bar", 3, " word", "foo word bar", 0 },
             Case { "foobar", 3, "word", "foowordbar", 0 }, Case { "foo", 3, "", "foo", 0 } }) {
        Set(c.text);
        EXPECT_EQ(TESmartInsert(c.offset, c.word.data(), long(c.word.size()), nullptr, te, true), c.spaces)
            << c.text << " + " << c.word;
        EXPECT_EQ(Text(), c.result) << c.text << " + " << c.word;
        // The selection covers the word alone, without the added space.
        if (!c.word.empty()) {
            long start = (*te)->selStart;
            EXPECT_EQ(Text().substr(size_t(start), c.word.size()), c.word);
            EXPECT_EQ((*te)->selEnd - start, long(c.word.size()));
        }
    }
    Set("delete me");
    TESetSelect(0, 7, te);
    TEDeleteSelection(te);
    EXPECT_EQ(Text(), "me");
}

} // namespace
} // namespace vtest
