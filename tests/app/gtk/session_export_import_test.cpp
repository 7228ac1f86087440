// A user's export of a bold page, as RTF and as plain text, through Save As and its save dialog
// with the format choice: the RTF file holds the text with its bold control word, the plain
// text file the page's text in UTF-8. Both files then come back through File > Open as new
// pages of the document, the RTF one still bold.
#include "session.h"
#include "x_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFileMenu = 1, kOpenRow = 2, kSaveAsRow = 12; // File's rows, separators counted
constexpr int kTextMenu = 4, kStyleItem = 3, kBoldItem = 2;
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

TEST(SessionExportImport, ThePageGoesOutAsRtfAndAsPlainText)
{
    session::Session s("4");
    ASSERT_TRUE(s.Ready()) << s.Why();
    const std::string source = s.Document("Export.quillbox");
    progtest::MakeNoteFile(source, 1, 60);
    std::vector<std::string> pages;
    std::string why;
    ASSERT_TRUE(progtest::ReadPageTexts(source, pages, why)) << why;
    ASSERT_EQ(pages.size(), 1u);
    const std::string page = pages[0]; // one paragraph, no line ending

    ASSERT_TRUE(s.Start({ source })) << s.Log();
    const unsigned long window = s.WaitWindow("Export");
    ASSERT_NE(window, 0u) << s.Log();

    // The whole page bold.
    session::Pixels shown = s.WaitStill(window);
    xdriver::Keys("ctrl+a");
    ASSERT_TRUE(s.WaitChange(window, shown));
    shown = s.WaitStill(window);
    ASSERT_TRUE(s.Menu(window, kTextMenu, kStyleItem, kBoldItem));
    ASSERT_TRUE(s.WaitChange(window, shown));
    s.Shot(window, "1-bold-page");

    const std::string rtf = s.Document("page.rtf"), text = s.Document("page.txt");
    ExportPage(s, window, kRtfRadioTop, rtf, "2-save-as-rtf");
    ExportPage(s, window, kPlainRadioTop, text, "3-save-as-text");
    const std::string rtfBytes = Bytes(rtf);
    EXPECT_EQ(rtfBytes.rfind("{\\rtf1", 0), 0u) << rtfBytes;
    EXPECT_NE(rtfBytes.find("\\b"), std::string::npos) << rtfBytes;
    EXPECT_NE(rtfBytes.find("Words of page text 0"), std::string::npos) << rtfBytes;
    EXPECT_EQ(Bytes(text), page); // UTF-8, and the page has no line ending to turn into LF

    // Both files back in as pages of the same document, then saved.
    ImportPage(s, window, rtf, "4-1-open-rtf");
    ImportPage(s, window, text, "4-2-open-text");
    s.Focus(window);
    xdriver::Click(window, 100, 200);
    s.WaitStill(window);
    xdriver::Keys("ctrl+s");
    s.WaitStill(window);
    s.Shot(window, "4-3-saved");
    EXPECT_TRUE(s.Quit(window)) << s.Log();

    progtest::SavedTree tree;
    ASSERT_TRUE(progtest::ReadTree(source, tree, why)) << why;
    const progtest::SavedEntry* fromRtf = nullptr;
    const progtest::SavedEntry* fromText = nullptr;
    for (const progtest::SavedEntry& e : tree.entries) {
        if (!e.topic && e.name == "page.rtf")
            fromRtf = &e;
        if (!e.topic && e.name == "page.txt")
            fromText = &e;
    }
    ASSERT_TRUE(fromRtf && fromText) << tree.entries.size() << " entries";
    // The RTF file ends its last paragraph with \par though the page had no line ending, and
    // reading it back takes that mark in as a plain CR after the text.
    EXPECT_EQ(fromRtf->text, page + "\r");
    EXPECT_EQ(fromText->text, page);
    ASSERT_FALSE(fromRtf->runs.empty());
    for (const progtest::SavedRun& run : fromRtf->runs) {
        if (run.start < static_cast<long>(page.size())) {
            EXPECT_TRUE(run.face & 1) << "run at " << run.start << " is not bold";
        }
    }
}

} // namespace
