// A user's export of a page in several styles, as RTF and as plain text, through Save As and its
// save dialog with the format choice: the RTF file holds the text with its control words, the
// plain text file the page's text in UTF-8. Both files then come back through File > Open as
// new pages of a second note file open beside the first, the RTF one in the page's styles run
// by run: font, size, face and colour.
#include "session.h"
#include "x_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFileMenu = 1, kOpenRow = 2, kSaveAsRow = 12; // File's rows, separators counted
// The Text menu's items and those of their submenus, as in the menu resources.
constexpr int kTextMenu = 4, kFontItem = 1, kSizeItem = 2, kStyleItem = 3, kColourItem = 5;
constexpr int kSecondFont = 2, kSize24 = 6, kBold = 2, kItalic = 3, kRed = 3;
// A point of the page's first line.
constexpr int kPageLineX = 12, kPageLineY = 70;

constexpr uint16_t kRedHigh = 0xDD00; // the Colour menu's red, as Describe shows it

const char kText[] = "Plain bold italic big red font";
constexpr int kPlainRadioTop = 24, kRtfRadioTop = 44; // the format choice's radio buttons

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The custom area of a GTK save dialog: the white box nearest the dialog's bottom at x = 12
// (the program's items drawn on white, below the file list). Left and top in the dialog.
bool CustomArea(session::Session& s, unsigned long dialog, int& left, int& top)
{
    const session::Pixels p = s.WaitStill(dialog);
    if (p.Empty())
        return false;
    int y = p.height - 1;
    while (y > 0 && p.At(12, y) != 0xFFFFFF)
        --y;
    while (y > 0 && p.At(12, y - 1) == 0xFFFFFF)
        --y;
    left = 12;
    while (left > 0 && p.At(left - 1, y + 2) == 0xFFFFFF)
        --left;
    top = y;
    return y > 0;
}

// Chooses File's item `row` with the window in front and returns the file chooser titled
// `title` that it opens (0 when none comes, the screen saved as <step>-failed).
unsigned long OpenChooser(
    session::Session& s, unsigned long window, int row, const std::string& title, const std::string& step)
{
    const std::vector<unsigned long> before = xdriver::TopWindows(false);
    s.Focus(window);
    // A click into the page brings the window back to the front after the last file dialog.
    xdriver::Click(window, 100, 200);
    s.WaitStill(window);
    if (!s.Menu(window, kFileMenu, row))
        return 0;
    // Found by its title: the database palette, shown late under load, is a new window too.
    const unsigned long dialog = s.WaitNewWindow(before, title);
    if (!dialog)
        s.Shot(0, step + "-failed");
    return dialog;
}

// Save As with the format choice: the radio button at `radioTop` of the added items, the path
// typed into the name field; waits for the file.
void ExportPage(
    session::Session& s, unsigned long window, int radioTop, const std::string& path, const std::string& step)
{
    const unsigned long dialog = OpenChooser(s, window, kSaveAsRow, "Save", step);
    ASSERT_NE(dialog, 0u) << s.Log();
    int left = 0, top = 0;
    ASSERT_TRUE(CustomArea(s, dialog, left, top));
    xdriver::Click(dialog, left + 40, top + radioTop + 8);
    xdriver::Keys("ctrl+a");
    xdriver::TypeText(path);
    ASSERT_TRUE(s.WaitTypedName(dialog));
    s.Shot(dialog, step);
    xdriver::Keys("Return");
    ASSERT_TRUE(session::WaitFor(60, [&] {
        return !session::Session::Shown(dialog) && !Bytes(path).empty();
    })) << s.Log();
}

// File > Open with `path` typed into the chooser (Ctrl+L opens its location field); waits for
// the chooser to go. The page is taken in by the command itself, before the program reads its
// next event, so later keys and menus find it there.
void ImportPage(session::Session& s, unsigned long window, const std::string& path, const std::string& step)
{
    const unsigned long dialog = OpenChooser(s, window, kOpenRow, "Open", step);
    ASSERT_NE(dialog, 0u) << s.Log();
    s.WaitStill(dialog);
    xdriver::Keys("ctrl+l");
    xdriver::TypeText(path);
    ASSERT_TRUE(s.WaitTypedName(dialog));
    s.Shot(dialog, step + "-chooser");
    xdriver::Keys("Return");
    ASSERT_TRUE(session::WaitFor(60, [&] { return !session::Session::Shown(dialog); })) << s.Log();
    s.Focus(window);
    s.WaitStill(window);
    s.Shot(window, step + "-page");
}

// A run as "TEXT: font F size S face C colour R,G,B" (the colour's high bytes).
std::string Describe(const progtest::StyleRun& run)
{
    return run.text + ": font " + std::to_string(run.font) + " size " + std::to_string(run.size) + " face "
        + std::to_string(run.face) + " colour " + std::to_string(run.red >> 8) + ","
        + std::to_string(run.green >> 8) + "," + std::to_string(run.blue >> 8);
}

// The runs of the page named `name` in the saved note file at `path`; false (with `why`) when
// the file cannot be read or holds no such page.
bool SavedRuns(
    const std::string& path, const std::string& name, std::vector<progtest::StyleRun>& runs, std::string& why)
{
    progtest::SavedTree tree;
    std::vector<std::vector<progtest::StyleRun>> pages;
    if (!progtest::ReadTree(path, tree, why) || !progtest::ReadPageRuns(path, pages, why))
        return false;
    size_t page = 0;
    for (const progtest::SavedEntry& e : tree.entries) {
        if (e.topic)
            continue;
        if (e.name == name && page < pages.size()) {
            runs = pages[page];
            return true;
        }
        ++page;
    }
    why = "no page " + name + " in " + path;
    return false;
}

std::vector<std::string> Described(const std::vector<progtest::StyleRun>& runs)
{
    std::vector<std::string> all;
    for (const progtest::StyleRun& run : runs)
        all.push_back(Describe(run));
    return all;
}

TEST(SessionExportImport, ThePageGoesOutAsRtfAndAsPlainTextAndComesIntoAnotherFile)
{
    session::Session s("4");
    ASSERT_TRUE(s.Ready()) << s.Why();
    const std::string source = s.Document("Export.quillbox"), target = s.Document("Import.quillbox");
    progtest::MakeNoteFileOf(source, { { "Styled", kText } });
    progtest::MakeNoteFileOf(target, { { "Here before", "Its own text" } });

    ASSERT_TRUE(s.Start({ source, target })) << s.Log();
    const unsigned long window = s.WaitWindow("Export");
    const unsigned long second = s.WaitWindow("Import");
    ASSERT_TRUE(window && second) << s.Log();
    // Apart, with room on the right for the menus' submenus.
    xdriver::MoveWindow(window, 260, 40);
    xdriver::MoveWindow(second, 260, 420);

    // A word in each style, through the Text menu.
    // The second file's window opened last, in front: a first click brings the first's forward.
    s.Focus(window);
    xdriver::Click(window, 100, 200);
    s.WaitStill(window);
    xdriver::Click(window, kPageLineX, kPageLineY);
    const int length = int(sizeof kText) - 1;
    session::SelectByKeys(length, 6, 10);
    ASSERT_TRUE(s.Menu(window, kTextMenu, kStyleItem, kBold));
    session::SelectByKeys(length, 11, 17);
    ASSERT_TRUE(s.Menu(window, kTextMenu, kStyleItem, kItalic));
    session::SelectByKeys(length, 18, 21);
    ASSERT_TRUE(s.Menu(window, kTextMenu, kSizeItem, kSize24));
    session::SelectByKeys(length, 22, 25);
    ASSERT_TRUE(s.Menu(window, kTextMenu, kColourItem, kRed));
    session::SelectByKeys(length, 26, 30);
    ASSERT_TRUE(s.Menu(window, kTextMenu, kFontItem, kSecondFont));
    s.WaitStill(window);
    s.Shot(window, "1-styled-page");

    const std::string rtf = s.Document("page.rtf"), text = s.Document("page.txt");
    ExportPage(s, window, kRtfRadioTop, rtf, "2-save-as-rtf");
    ExportPage(s, window, kPlainRadioTop, text, "3-save-as-text");
    const std::string rtfBytes = Bytes(rtf);
    EXPECT_EQ(rtfBytes.rfind("{\\rtf1", 0), 0u) << rtfBytes;
    for (const char* part : { "{\\b bold}", "{\\i italic}", "{\\fs48 big}", "{\\cf1 red}" })
        EXPECT_NE(rtfBytes.find(part), std::string::npos) << part << " in " << rtfBytes;
    EXPECT_EQ(Bytes(text), kText); // UTF-8, and the page has no line ending to turn into LF

    // Both files in as pages of the second note file, which is then saved, as is the first.
    ImportPage(s, second, rtf, "4-1-open-rtf");
    ImportPage(s, second, text, "4-2-open-text");
    for (const auto& [w, step] :
        { std::pair { second, "4-3-saved-second" }, { window, "4-4-saved-first" } }) {
        s.Focus(w);
        xdriver::Click(w, 100, 200);
        s.WaitStill(w);
        xdriver::Keys("ctrl+s");
        s.WaitStill(w);
        s.Shot(w, step);
    }
    EXPECT_TRUE(s.Quit(window)) << s.Log();

    // The first file keeps the page as styled: a styled word after each plain run.
    std::vector<progtest::StyleRun> styled, fromRtf, fromText, before;
    std::string why;
    ASSERT_TRUE(SavedRuns(source, "Styled", styled, why)) << why;
    ASSERT_EQ(styled.size(), 10u) << ::testing::PrintToString(Described(styled));
    const progtest::StyleRun plain = styled[0];
    EXPECT_EQ(plain.text, "Plain ");
    EXPECT_EQ(plain.face, 0);
    for (size_t i = 2; i < styled.size(); i += 2) {
        progtest::StyleRun space = plain;
        space.text = " ";
        EXPECT_EQ(Describe(styled[i]), Describe(space));
    }
    auto styledAs = [&](const std::string& word, auto change) {
        progtest::StyleRun run = plain;
        run.text = word;
        change(run);
        return Describe(run);
    };
    EXPECT_EQ(Describe(styled[1]), styledAs("bold", [](progtest::StyleRun& r) { r.face = 1; }));
    EXPECT_EQ(Describe(styled[3]), styledAs("italic", [](progtest::StyleRun& r) { r.face = 2; }));
    EXPECT_EQ(Describe(styled[5]), styledAs("big", [](progtest::StyleRun& r) { r.size = 24; }));
    EXPECT_EQ(Describe(styled[7]), styledAs("red", [](progtest::StyleRun& r) {
        r.red = kRedHigh;
        r.green = r.blue = 0;
    }));
    EXPECT_NE(styled[9].font, plain.font);
    EXPECT_EQ(Describe(styled[9]), styledAs("font", [&](progtest::StyleRun& r) { r.font = styled[9].font; }));

    // The RTF page in the second file: the same runs, and the CR its last \par is read as.
    ASSERT_TRUE(SavedRuns(target, "page.rtf", fromRtf, why)) << why;
    ASSERT_FALSE(fromRtf.empty());
    std::string& last = fromRtf.back().text;
    ASSERT_EQ(last.back(), '\r') << ::testing::PrintToString(Described(fromRtf));
    last.pop_back();
    if (last.empty())
        fromRtf.pop_back();
    EXPECT_EQ(Described(fromRtf), Described(styled)) << rtfBytes;
    // The text page: the text in one style; the page there before is there still.
    ASSERT_TRUE(SavedRuns(target, "page.txt", fromText, why)) << why;
    ASSERT_EQ(fromText.size(), 1u) << ::testing::PrintToString(Described(fromText));
    EXPECT_EQ(fromText[0].text, kText);
    EXPECT_TRUE(SavedRuns(target, "Here before", before, why)) << why;
}

} // namespace
