// Session 7: the clipboard between the program and another: styled text (bold, a colour, a
// size) copied in a page is pasted by the other program as RTF and as plain text; the RTF it
// then copies, a word of its own put in, is pasted back into the page with its styles and that
// word, which the saved file keeps.
#include "outside_peer_run.h"
#include "session.h"
#include "x_driver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The menu bar's titles and the Text menu's items, as in the menu resources.
constexpr int kTextMenu = 4;
constexpr int kSizeItem = 2, kStyleItem = 3, kColourItem = 5;
constexpr int kBoldItem = 2, kRedItem = 3, kSize24Item = 6;
// A point of the page's first line.
constexpr int kPageLineX = 12;
constexpr int kPageLineY = 70;

const char kText[] = "Plain bold red big";
// What the other program copies back: its own word, in italic, for the first one.
const char kOwnWord[] = "Outer";
const char kTextBack[] = "Outer bold red big";

// The style of the character at `offset` of the page's saved runs, as "face F size S colour R,G,B"
// (the colour's high bytes).
std::string StyleAt(const std::vector<progtest::StyleRun>& page, size_t offset)
{
    for (const auto& run : page) {
        if (offset < run.text.size())
            return "face " + std::to_string(run.face) + " size " + std::to_string(run.size) + " colour "
                + std::to_string(run.red >> 8) + "," + std::to_string(run.green >> 8) + ","
                + std::to_string(run.blue >> 8);
        offset -= run.text.size();
    }
    return "none";
}

// `style` (as StyleAt gives it) with the value after `key` set to `value`, or as it is for "".
std::string With(std::string style, const std::string& key, const std::string& value)
{
    if (value.empty())
        return style;
    const size_t at = style.find(key) + key.size() + 1;
    const size_t end = style.find(' ', at);
    return style.replace(at, end == std::string::npos ? std::string::npos : end - at, value);
}

TEST(SessionClipboard, StyledTextGoesToAnotherProgramAndComesBackWithItsStyles)
{
    session::Session s("7");
    ASSERT_TRUE(s.Ready()) << s.Why();
    const std::string path = s.Document("Styles.quillbox");
    progtest::MakeNoteFileOf(path, { { "Styled", kText } });
    ASSERT_TRUE(s.Start({ path }));
    const unsigned long w = s.WaitWindow("Styles.quillbox");
    ASSERT_TRUE(w) << s.Log();
    xdriver::MoveWindow(w, 260, 40);
    session::OutsidePeer peer;
    const unsigned long outside = peer.Start(s, "Outside", "nothing yet");
    ASSERT_TRUE(outside) << "the outside program did not start";
    xdriver::MoveWindow(outside, 260, 420);
    s.WaitStill(w);

    // "bold" bold, "red" red, "big" 24 points, through the Text menu.
    xdriver::Click(w, kPageLineX, kPageLineY);
    session::SelectByKeys(int(sizeof kText), 6, 10);
    ASSERT_TRUE(s.Menu(w, kTextMenu, kStyleItem, kBoldItem));
    session::SelectByKeys(int(sizeof kText), 11, 14);
    ASSERT_TRUE(s.Menu(w, kTextMenu, kColourItem, kRedItem));
    session::SelectByKeys(int(sizeof kText), 15, 18);
    ASSERT_TRUE(s.Menu(w, kTextMenu, kSizeItem, kSize24Item));
    s.WaitStill(w);
    s.Shot(0, "1-styled");

    // Copied whole, pasted by the other program as RTF and as plain text.
    xdriver::Keys("ctrl+a");
    xdriver::Keys("ctrl+c");
    ASSERT_TRUE(session::WaitFor(10, [] { return xdriver::SelectionOwner("CLIPBOARD") != 0; }))
        << "the copy was never offered";
    const unsigned long ours = xdriver::SelectionOwner("CLIPBOARD");
    std::string rtf, plain;
    ASSERT_TRUE(peer.Paste(rtf, plain));
    s.Shot(0, "2-pasted-outside");
    EXPECT_EQ(plain, kText);
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    for (const char* part : { "{\\b bold}", "{\\cf1 red}", "\\red221\\green0\\blue0;", "{\\fs48 big}" })
        EXPECT_NE(rtf.find(part), std::string::npos) << part << " in " << rtf;

    // Its RTF, copied there with a word of its own, pasted back after the text: the styles and
    // the word came through, which only the other program's copy has.
    ASSERT_TRUE(peer.Copy(kOwnWord));
    // Once the server has the other program as the owner, the program is told before it sees the
    // keys that follow.
    ASSERT_TRUE(session::WaitFor(10, [&] {
        const unsigned long owner = xdriver::SelectionOwner("CLIPBOARD");
        return owner != 0 && owner != ours;
    }));
    xdriver::Click(w, kPageLineX, kPageLineY + 60); // below the text: at its end
    xdriver::Keys("Return");
    const session::Pixels before = s.WaitStill(w);
    xdriver::Keys("ctrl+v");
    ASSERT_TRUE(s.WaitChange(w, before)) << "the paste showed nothing\n" << s.Log();
    s.Shot(0, "3-pasted-back");
    xdriver::Keys("ctrl+s");
    s.WaitStill(w);
    // Read back once the program has quit, never while it may be writing the file.
    ASSERT_TRUE(s.Quit(w)) << s.Log();
    std::vector<std::vector<progtest::StyleRun>> pages;
    std::string why;
    ASSERT_TRUE(progtest::ReadPageRuns(path, pages, why)) << why;
    ASSERT_EQ(pages.size(), 1u);
    std::string all;
    for (const auto& run : pages[0])
        all += run.text;
    EXPECT_EQ(all, std::string(kText) + "\r" + kTextBack + "\r"); // with the RTF's last paragraph end
    // The words as they were styled here, and the same again as they came back.
    const auto& page = pages[0];
    const size_t back = sizeof kText; // after the text and the return
    const std::string plainStyle = StyleAt(page, 0);
    EXPECT_EQ(plainStyle.substr(0, 7), "face 0 ");
    struct Word {
        size_t offset;
        std::string face, size, colour; // empty: as the plain text's
    };
    const Word words[] = { { 6, "1", "", "" }, { 11, "", "", "221,0,0" }, { 15, "", "24", "" } };
    for (const Word& word : words) {
        const std::string expected
            = With(With(With(plainStyle, "face", word.face), "size", word.size), "colour", word.colour);
        EXPECT_EQ(StyleAt(page, word.offset), expected) << "styled here, at " << word.offset;
        EXPECT_EQ(StyleAt(page, back + word.offset), expected) << "come back, at " << word.offset;
    }
    // The other program's own word italic, the space after it as the plain text.
    EXPECT_EQ(StyleAt(page, back), With(plainStyle, "face", "2"));
    EXPECT_EQ(StyleAt(page, back + sizeof kOwnWord - 1), plainStyle);
}

} // namespace
