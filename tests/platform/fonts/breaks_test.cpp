// Line breaks, word breaks, truncation and trailing blanks, as tables over a monospaced family
// (every character of Monaco is one width, so widths are counts of characters).
#include "platform/fonts/fonts.h"
#include "platform/fonts/text_measure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qb::fonts::TextStyle;

// Font number 4 is Monaco; the tables below hold only while this style is monospaced.
const TextStyle kMono { 4, normal, 10 };

const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// One character's width in Fixed, measured rather than written down, so the tables can count in
// characters whatever the font's real pixel width is.
Fixed Cell() { return qb::fonts::TextWidthFixed(kMono, U("m"), 1); }

// A break offset counts from the start of the text, not of the run, and may lie before the run. In
// "aaa bbbccc" the run "ccc" starts at 7; with one cell left it does not fit, and its word began
// at 4, so the answer is 4. When the run starts the line there is nothing to go back to, so "yy"
// in one cell is cut at 4 instead.
TEST(LineBreak, EndsEachLineAfterTheLastWordThatFitsOrCutsALongWord)
{
    struct Case {
        const char* text;
        SInt32 start, end; // the run (end -1: the text's end)
        double cells; // width available, in characters
        bool startsLine;
        StyledLineBreakCode code;
        SInt32 offset;
    } cases[] = {
        { "hello world foo", 0, -1, 8, true, smBreakWord, 6 }, // "hello " stays
        { "hello world foo", 0, -1, 15, true, smBreakOverflow, 15 }, // all fits
        { "hello world foo", 0, -1, 20, true, smBreakOverflow, 15 },
        { "hello world foo", 0, -1, 11, true, smBreakWord, 12 }, // the space hangs past the width
        { "abc    def", 0, -1, 4, true, smBreakWord, 7 }, // all the blanks stay on the line
        { "abcdefghij", 0, -1, 4, true, smBreakChar, 4 }, // one long word is cut
        { "abcdefghij", 0, -1, 0, true, smBreakChar, 1 }, // a line keeps at least one byte
        { "abcdefghij", 0, -1, 4.5, true, smBreakChar, 4 },
        { "ab\rcd ef", 0, -1, 40, true, smBreakWord, 3 }, // a return ends the line
        { "aaa bbbccc", 7, -1, 1, false, smBreakWord, 4 }, // the word began in an earlier run
        { "aaa bbbccc", 7, -1, 3, false, smBreakOverflow, 10 },
        { "aaa bbb ccc", 8, -1, 0, false, smBreakWord, 8 }, // the run itself moves down
        { "xx yy", 3, 5, 1, true, smBreakChar, 4 }, // a first run cannot go back
        { "", 0, 0, 5, true, smBreakOverflow, 0 },
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        SInt32 len = SInt32(text.size());
        SInt32 end = c.end < 0 ? len : c.end;
        SCOPED_TRACE(testing::Message()
            << '"' << c.text << "\" run " << c.start << ".." << end << " cells " << c.cells);
        // Converted to Fixed after multiplying, so a fraction of a cell survives: 4.5 cells is
        // wider than four characters but still holds only four.
        Fixed width = Fixed(c.cells * Cell());
        // The offset works in both directions: nonzero going in marks the first run on a line, and
        // coming out it is the break position.
        SInt32 offset = c.startsLine ? 1 : 0;
        StyledLineBreakCode code
            = qb::fonts::StyledLineBreak(kMono, U(text), len, c.start, end, &width, &offset);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(offset, c.offset);
        // On overflow the call takes the run's width off the width it was given, leaving the room
        // for the next run: 15 characters in 20 cells leave 5.
        if (code == smBreakOverflow) {
            EXPECT_EQ(width, Fixed(c.cells * Cell()) - Fixed(end - c.start) * Cell());
        }
    }
}

// The leading flag picks the side of the offset to look at. At 5, just after "Hello", false takes
// the word before it (0 to 5) and true takes the comma (5 to 6). At the text's end, 28, true finds
// nothing and gives 28, 28, while false finds the final "y".
TEST(WordBreaks, FindTheWordOrBlankRunAroundEachOffset)
{
    const std::string text = "Hello, world  can't 3.14 x\xCA"
                             "y";
    struct Case {
        SInt16 offset;
        bool leading;
        SInt16 first, second;
    } cases[] = {
        { 0, true, 0, 5 },
        { 3, true, 0, 5 },
        { 5, false, 0, 5 },
        { 5, true, 5, 6 },
        { 6, true, 6, 7 },
        { 7, true, 7, 12 },
        { 12, true, 12, 14 },
        { 13, false, 12, 14 },
        { 16, true, 14, 19 },
        { 21, true, 20, 24 },
        { 0, false, 0, 0 },
        { 28, true, 28, 28 },
        { 28, false, 27, 28 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " leading " << c.leading);
        OffsetTable table;
        // Filled with nonzero values so that the check below proves the call itself wrote the zero
        // entry that follows the result.
        table[1] = OffPair { 9, 9 };
        FindWordBreaks(text.data(), SInt16(text.size()), c.offset, c.leading, nullptr, table, 0);
        EXPECT_EQ(table[0].offFirst, c.first);
        EXPECT_EQ(table[0].offSecond, c.second);
        EXPECT_EQ(table[1].offFirst, 0);
    }
    OffsetTable empty;
    FindWordBreaks("", 0, 0, true, nullptr, empty, 0);
    EXPECT_EQ(empty[0].offFirst, 0);
    EXPECT_EQ(empty[0].offSecond, 0);
}

// The ellipsis uses up one cell of the width. In the middle case the odd character goes to the
// front: 6 cells leave 5 characters, 3 from the start and 2 from the end.
TEST(Truncation, ShortensTextToTheWidthWithAnEllipsisAtTheEndOrMiddle)
{
    struct Case {
        const char* text;
        int cells;
        TruncCode where;
        SInt16 result;
        const char* out;
    } cases[] = {
        { "abcdefghij", 10, truncEnd, NotTruncated, "abcdefghij" },
        { "abcdefghij", 20, truncMiddle, NotTruncated, "abcdefghij" },
        { "abcdefghij", 5, truncEnd, Truncated, "abcd\xC9" },
        { "abcdefghij", 9, truncEnd, Truncated, "abcdefgh\xC9" },
        { "abcdefghij", 5, truncMiddle, Truncated, "ab\xC9ij" },
        { "abcdefghij", 6, truncMiddle, Truncated, "abc\xC9ij" },
        { "abcdefghij", 1, truncEnd, Truncated, "\xC9" },
        { "abcdefghij", 0, truncEnd, Truncated, "" },
        { "", 0, truncEnd, NotTruncated, "" },
    };
    // The expected strings count the ellipsis as one cell, so the table means nothing if its width
    // differs.
    ASSERT_EQ(qb::fonts::TextWidthFixed(kMono, U("\xC9"), 1), Cell());
    int cell = FixedRound(Cell());
    for (const Case& c : cases) {
        SCOPED_TRACE(
            testing::Message() << '"' << c.text << "\" in " << c.cells << " cells, where " << c.where);
        // A writable copy, since the text is shortened in place. The string keeps its old size;
        // only len tells how much of it is still valid.
        std::string buf = c.text;
        SInt16 len = SInt16(buf.size());
        SInt16 r = qb::fonts::TruncText(
            kMono, SInt16(c.cells * cell), reinterpret_cast<uint8_t*>(buf.data()), &len, c.where);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(buf.substr(0, size_t(len)), c.out);
        EXPECT_LE(FixedRound(qb::fonts::TextWidthFixed(kMono, U(buf), size_t(len))), c.cells * cell);
    }
    // A negative length is reported as an error, not treated as empty text.
    SInt16 len = -1;
    char dummy[2] = {};
    EXPECT_EQ(qb::fonts::TruncText(kMono, 10, reinterpret_cast<uint8_t*>(dummy), &len, truncEnd), TruncErr);
}

TEST(VisibleLength, TrailingBlanksAreNotCounted)
{
    struct Case {
        const char* text;
        SInt32 visible;
    } cases[] = { { "abc  \r", 3 }, { "   ", 0 }, { "", 0 }, { "a b", 3 }, { "a\t\n", 1 }, { " x", 2 },
        { "x\xCA", 2 } };
    // Blanks inside the text count, as in "a b". Byte 0xCA counts as visible even at the end,
    // although it separates words in the word break table above.
    for (const Case& c : cases)
        EXPECT_EQ(VisibleLength(c.text, SInt32(std::string(c.text).size())), c.visible) << c.text;
    EXPECT_EQ(VisibleLength(nullptr, 5), 0);
}

} // namespace
