// A user's print of a topic to a PDF file: the print pop-up's scope set to the current topic,
// Command-P, and the print dialog's file printer with a file chosen. The PDF has a sheet for each
// page of that topic and none of the file's other topic, each with the page's name in its header
// and its number in its footer, as the note file's page layout has them by default.
#include "session.h"
#include "x_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 3;
constexpr int kPrintButtonX = 207, kPrintButtonY = 35; // the window's print pop-up button
constexpr int kCurrentTopicRow = 4;
// The print dialog: its first printer row, the file button of the file printer, Print.
constexpr int kFilePrinterX = 82, kFilePrinterY = 86, kFileButtonX = 160, kFileButtonY = 296;
constexpr int kPrintX = 580, kPrintY = 486;

// What a command prints, or "" when it cannot run.
std::string Output(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p)
        return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p.get())) > 0;)
        out.append(buffer, n);
    return out;
}

// Bands of a sheet rendered at 72 dpi (a point a pixel), in points from the paper's top:
// the top margin holds the header, the bottom margin the page number.
// The body's ink of a page of one line ends within this many points of the body's top.
constexpr int kOneLineDepth = 40;
constexpr int kHeaderTop = 0, kHeaderBottom = 72, kBodyTop = 72, kBodyBottom = 720, kFooterTop = 720,
              kFooterBottom = 792;

struct Sheet {
    int width = 0, height = 0;
    std::vector<uint8_t> gray;
    std::vector<uint8_t> Band(int topPoints, int bottomPoints) const
    {
        const int top = std::min(height, topPoints), bottom = std::min(height, bottomPoints);
        return std::vector<uint8_t>(gray.begin() + top * width, gray.begin() + bottom * width);
    }
};

// A binary grey map ("P5", 255 levels) as pdftoppm writes it.
Sheet ReadSheet(const std::string& path)
{
    Sheet sheet;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int levels = 0;
    if (!(in >> magic >> sheet.width >> sheet.height >> levels) || magic != "P5" || levels != 255)
        return Sheet {};
    in.get();
    sheet.gray.resize(size_t(sheet.width) * size_t(sheet.height));
    if (!in.read(reinterpret_cast<char*>(sheet.gray.data()), std::streamsize(sheet.gray.size())))
        return Sheet {};
    return sheet;
}

long Ink(const std::vector<uint8_t>& band)
{
    return std::count_if(band.begin(), band.end(), [](uint8_t g) { return g < 0x80; });
}

// Where a band's ink lies, in points from its left and top edges: its columns [left, right)
// and its rows [0, bottom); all 0 for none.
struct InkBox {
    int left = 0, right = 0, bottom = 0;
};
InkBox InkIn(const std::vector<uint8_t>& band, int width)
{
    InkBox box { width, 0, 0 };
    for (size_t i = 0; i < band.size(); ++i)
        if (band[i] < 0x80) {
            const int x = int(i % size_t(width)), y = int(i / size_t(width));
            box = { std::min(box.left, x), std::max(box.right, x + 1), std::max(box.bottom, y + 1) };
        }
    return box.right ? box : InkBox {};
}

bool Shown(const std::string& title, unsigned long& window)
{
    window = 0;
    for (unsigned long w : xdriver::TopWindows(false))
        if (xdriver::Title(w) == title)
            window = w;
    return window != 0;
}

TEST(SessionPrint, ATopicPrintsToPdfWithHeadersAndPageNumbers)
{
    ASSERT_FALSE(Output("command -v pdftoppm").empty() || Output("command -v pdfinfo").empty())
        << "no pdftoppm or pdfinfo (poppler-utils)";
    session::Session s("5");
    ASSERT_TRUE(s.Ready()) << s.Why();
    // The printed topic, shown at the start, has pages of one short line, named by 6, 12 and 18
    // letters; the other topic's page, before it in the file, fills much of a sheet.
    const std::string path = s.Document("Print.quillbox");
    progtest::NamedPages printed, other;
    for (int page = 1; page <= kPages; ++page)
        printed.emplace_back(std::string(size_t(page) * 6, 'N'), "The printed topic's text.");
    std::string otherText;
    while (otherText.size() < 3000)
        otherText += "Text of the other topic, which is not to be printed. ";
    other.emplace_back("Not printed", otherText);
    progtest::MakeNoteFileOfTopics(path, { { "Other", other }, { "Printed", printed } }, 1);
    ASSERT_TRUE(s.Start({ path })) << s.Log();
    const unsigned long window = s.WaitWindow("Print.quillbox");
    ASSERT_NE(window, 0u) << s.Log();

    // The scope: the current topic, from the pop-up that a press held on the print button opens.
    std::vector<unsigned long> before = s.Popups();
    int wx = 0, wy = 0, ww = 0, wh = 0;
    ASSERT_TRUE(xdriver::Geometry(window, wx, wy, ww, wh));
    xdriver::MovePointer(wx + kPrintButtonX, wy + kPrintButtonY);
    xdriver::Button(1, true);
    const unsigned long popup = s.WaitPopup(before);
    if (!popup)
        xdriver::Button(1, false);
    ASSERT_NE(popup, 0u);
    const std::vector<session::Box> rows = s.MenuRows(popup);
    ASSERT_GE(rows.size(), size_t(kCurrentTopicRow));
    int px = 0, py = 0, pw = 0, ph = 0;
    ASSERT_TRUE(xdriver::Geometry(popup, px, py, pw, ph));
    xdriver::MovePointer(
        px + rows[kCurrentTopicRow - 1].CentreX(), py + rows[kCurrentTopicRow - 1].CentreY());
    s.Shot(0, "1-print-popup");
    xdriver::Button(1, false);

    s.Focus(window);
    xdriver::Keys("ctrl+p");
    unsigned long dialog = 0;
    ASSERT_TRUE(session::WaitFor(60, [&] { return Shown("Print", dialog); })) << s.Log();
    s.Focus(dialog);
    s.WaitStill(dialog);
    xdriver::Click(dialog, kFilePrinterX, kFilePrinterY); // the file printer
    s.WaitStill(dialog);
    // Its file, chosen with the button beside "File:".
    const std::string pdf = s.Document("topic.pdf");
    xdriver::Click(dialog, kFileButtonX, kFileButtonY);
    unsigned long chooser = 0;
    ASSERT_TRUE(session::WaitFor(60, [&] { return Shown("Select a filename", chooser); }));
    s.Focus(chooser);
    s.WaitStill(chooser);
    xdriver::Keys("ctrl+a");
    xdriver::TypeText(pdf);
    ASSERT_TRUE(s.WaitTypedName(chooser));
    xdriver::Keys("Return");
    ASSERT_TRUE(session::WaitFor(60, [&] { return !Shown("Select a filename", chooser); }));
    s.Shot(dialog, "2-print-dialog");
    xdriver::Click(dialog, kPrintX, kPrintY);
    ASSERT_TRUE(session::WaitFor(60, [&] { return !Output("pdfinfo '" + pdf + "' 2>/dev/null").empty(); }))
        << s.Log();
    const std::string info = Output("pdfinfo '" + pdf + "'");
    const size_t pagesAt = info.find("Pages:");
    ASSERT_NE(pagesAt, std::string::npos) << info;
    EXPECT_EQ(std::stoi(info.substr(pagesAt + 6)), kPages) << info;

    // The sheets' pixels (the pages are printed as pictures): the name in the top margin, the
    // number in the bottom one, the text between them, one line of it. The names and the
    // numbers differ from sheet to sheet, the text does not.
    Output("pdftoppm -r 72 -gray '" + pdf + "' '" + s.Home() + "/sheet'");
    std::vector<Sheet> sheets;
    for (int page = 1; page <= kPages; ++page) {
        sheets.push_back(ReadSheet(s.Home() + "/sheet-" + std::to_string(page) + ".pgm"));
        ASSERT_FALSE(sheets.back().gray.empty()) << "sheet " << page;
    }
    for (int page = 1; page <= kPages; ++page) {
        const Sheet& sheet = sheets[size_t(page - 1)];
        SCOPED_TRACE("sheet " + std::to_string(page));
        EXPECT_GT(Ink(sheet.Band(kHeaderTop, kHeaderBottom)), 0);
        EXPECT_GT(Ink(sheet.Band(kBodyTop, kBodyBottom)), 0);
        EXPECT_LT(InkIn(sheet.Band(kBodyTop, kBodyBottom), sheet.width).bottom, kOneLineDepth)
            << "not the topic's page";
        EXPECT_GT(Ink(sheet.Band(kFooterTop, kFooterBottom)), 0);
        if (page > 1) {
            // The names grow longer page by page, and their headers wider, from the same left.
            const InkBox header = InkIn(sheet.Band(kHeaderTop, kHeaderBottom), sheet.width);
            const InkBox before
                = InkIn(sheets[size_t(page - 2)].Band(kHeaderTop, kHeaderBottom), sheet.width);
            EXPECT_EQ(header.left, before.left);
            EXPECT_GT(header.right, before.right + 20);
            const Sheet& first = sheets[0];
            EXPECT_NE(sheet.Band(kHeaderTop, kHeaderBottom), first.Band(kHeaderTop, kHeaderBottom));
            EXPECT_EQ(sheet.Band(kBodyTop, kBodyBottom), first.Band(kBodyTop, kBodyBottom));
            EXPECT_NE(sheet.Band(kFooterTop, kFooterBottom), first.Band(kFooterTop, kFooterBottom));
        }
    }
    s.Focus(window);
    EXPECT_TRUE(s.Quit(window)) << s.Log();
}

} // namespace
