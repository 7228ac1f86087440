// Printing of pages: each print scope walks its pages in browser order through the body, page
// ranges count on across database pages, every way a job ends shows the current page again,
// clean, and the page setup is kept in the note file (never in a read-only one).
#include "app_fixture.h"

#include "app/PrintPages.h"
#include "browser/Browser.h"
#include "browser/BrowserContextMenu.h"
#include "database/DataBase.h"
#include "database/FlavoredData.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "database/Topic.h"
#include "dialogs/PreferencesDialog.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/memory/memory.h"
#include "platform/printing/printing.h"
#include "platform/printing/printing_headless.h"
#include "platform/text/pstring.h"
#include "support/pdf_text.h"
#include "support/png_dump.h"
#include "textpanes/SteText.h"

#include <cairo.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace apptest {
namespace {

constexpr long cmdPageSetup = 8, cmdPrint = 9, cmdPrintAtOnce = 6002, cmdPrintSelectedAtOnce = 6004;

CDBPage* NotePage(CDBTopic* topic, const std::string& name, const std::string& text)
{
    Str255 pname;
    qb::text::PStrFromString(pname, name);
    CFlavoredMemoryText body(text);
    return topic->NewPage(topic->GetNumEntries(), nullptr, &body, pname, 0);
}

CDBTopic* Topic(CDBTopic* parent, const std::string& name)
{
    Str255 pname;
    qb::text::PStrFromString(pname, name);
    return parent->NewTopic(parent->GetNumEntries(), nullptr, pname, false);
}

// Lines of a page's text, each carrying the page's marker.
std::string Lines(const std::string& marker, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += marker + " line " + std::to_string(i) + "\r";
    return text;
}

class PrintPagesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        StartApp();
        qb::headless::ResetPrinting();
        qb::headless::SetPrintOutputFolder(Path("printed"));
        doc = NewNoteFile(Path("print.quillbox"));
        // Topic A: pages a1, a2, topic A1 with page a3, then page a4; topic B: page b1.
        CDataBase* db = doc->GetShownDataBase();
        topicA = Topic(db, "A");
        a1 = NotePage(topicA, "a1", "Marker-a1 first page");
        a2 = NotePage(topicA, "a2", "Marker-a2");
        a3 = NotePage(Topic(topicA, "A1"), "a3", "Marker-a3");
        a4 = NotePage(topicA, "a4", "Marker-a4");
        topicB = Topic(db, "B");
        b1 = NotePage(topicB, "b1", "Marker-b1");
        doc->GoToEntry(a1, true, false, false);
        doc->GetBody()->SetSelection(3, 9, false);
        RunSteps(2);
    }
    PageLayout& Layout() { return doc->GetNoteFile()->GetPageLayout(); }
    // The command's chore runs after the event; what it raises reaches the run loop.
    OSErr Print(long command)
    {
        doc->HandleCommand(command);
        try {
            RunSteps(2);
        } catch (const CException& e) {
            return e.error;
        }
        return noErr;
    }
    // The markers of the last document's pages, one string per PDF page.
    std::vector<std::string> PrintedMarkers()
    {
        std::vector<std::string> markers;
        auto printed = qb::headless::PrintedDocuments();
        if (printed.empty())
            return markers;
        std::vector<std::string> texts = qb::test::PdfPageTexts(printed.back().pdfPath);
        EXPECT_EQ(int(texts.size()), printed.back().pages);
        const std::regex marker("Marker-([a-z0-9]+)");
        for (const std::string& text : texts) {
            std::smatch m;
            markers.push_back(std::regex_search(text, m, marker) ? m[1].str() : "-");
        }
        return markers;
    }
    // The current page is shown again as it was, the document clean and no job running.
    void ExpectRestored(const std::string& text)
    {
        EXPECT_EQ(doc->GetCurrentPage(), a1);
        EXPECT_EQ(BodyText(doc), text);
        long start = 0, end = 0;
        doc->GetBody()->GetSelectionRange(start, end);
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 9);
        EXPECT_FALSE(doc->IsDirty());
        EXPECT_EQ(gPrinting, 0);
    }
    TestDoc* doc = nullptr;
    CDBTopic *topicA = nullptr, *topicB = nullptr;
    CDBPage *a1 = nullptr, *a2 = nullptr, *a3 = nullptr, *a4 = nullptr, *b1 = nullptr;
};

TEST_F(PrintPagesTest, EachScopePrintsItsPagesInBrowserOrder)
{
    long pages = 0;
    doc->GetShownDataBase()->CountEntries(&pages);
    doc->GetShownDataBase()->ForEachEntryDeep([](CDBEntry* e) { e->SetSelected(false); });
    a2->SetSelected(true);
    topicB->SetSelected(true);
    struct Case {
        int16_t scope;
        std::vector<std::string> markers; // "-": a page of the note file's own
    };
    std::vector<std::string> all(size_t(pages) - 5, "-");
    for (const char* m : { "a1", "a2", "a3", "a4", "b1" })
        all.push_back(m);
    const Case cases[] = {
        { 0, { "a1" } },
        { 1, { "a1", "a2", "a3", "a4" } },
        { 2, all },
        { 3, { "a2", "b1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scope " << c.scope);
        Layout().printScope = c.scope;
        Print(cmdPrintAtOnce);
        EXPECT_EQ(PrintedMarkers(), c.markers);
        ExpectRestored("Marker-a1 first page");
        if (c.scope == 1) {
            // The topic's print, kept for a look: the PDF, and its last page as an image.
            std::string shot = qb::test::ScreenshotPath("print-topic");
            if (!shot.empty()) {
                qb::headless::PrintedPage page = qb::headless::LastDocumentPage(3);
                cairo_surface_t* image = cairo_image_surface_create_for_data(
                    reinterpret_cast<unsigned char*>(page.pixels.data()), CAIRO_FORMAT_ARGB32, page.width,
                    page.height, page.width * 4);
                EXPECT_EQ(cairo_surface_write_to_png(image, shot.c_str()), CAIRO_STATUS_SUCCESS);
                cairo_surface_destroy(image);
                shot.replace(shot.size() - 4, 4, ".pdf");
                std::filesystem::copy_file(qb::headless::PrintedDocuments().back().pdfPath, shot,
                    std::filesystem::copy_options::overwrite_existing);
            }
        }
    }
    // The title as a heading above each page's text: the pages loaded stay clean.
    Layout().printTitle = 1;
    Layout().titleInHeader = 0;
    Layout().printScope = 1;
    Print(cmdPrintAtOnce);
    auto headed = qb::test::PdfPageTexts(qb::headless::PrintedDocuments().back().pdfPath);
    ASSERT_EQ(headed.size(), 4u);
    EXPECT_EQ(headed[1].rfind("a2\n", 0), 0u) << headed[1];
    EXPECT_FALSE(doc->dirtiedByPrintLoad);
    ExpectRestored("Marker-a1 first page");
    Layout().printTitle = 0;
    // The drop on the print button prints the selected entries once; the scope stays.
    Layout().printScope = 1;
    Print(cmdPrintSelectedAtOnce);
    EXPECT_EQ(PrintedMarkers(), (std::vector<std::string> { "a2", "b1" }));
    EXPECT_EQ(Layout().printScope, 1);
    // Two requests in one event make one job; the print pop-up's Print item prints too.
    const size_t jobs = qb::headless::PrintedDocuments().size();
    doc->HandleCommand(cmdPrintAtOnce);
    doc->HandleCommand(cmdPrintAtOnce);
    RunSteps(2);
    EXPECT_EQ(qb::headless::PrintedDocuments().size(), jobs + 1);
    const size_t dialogs = qb::headless::PrintDialogsShown();
    doc->ApplyPrintChoice(cmdPrint);
    RunSteps(2);
    EXPECT_EQ(qb::headless::PrintDialogsShown(), dialogs + 1);
    EXPECT_EQ(qb::headless::PrintedDocuments().size(), jobs + 2);
    // Only the selection, and the title as a heading above the text.
    Layout().printScope = 0;
    Layout().printSelectionOnly = 1;
    Layout().printTitle = 1;
    Layout().titleInHeader = 0;
    Print(cmdPrintAtOnce);
    auto printed = qb::headless::PrintedDocuments();
    std::vector<std::string> texts = qb::test::PdfPageTexts(printed.back().pdfPath);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("a1"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("ker-a1"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[0].find("first"), std::string::npos) << texts[0];
    ExpectRestored("Marker-a1 first page");
}

TEST_F(PrintPagesTest, TheOutlinesPrintCommandPrintsItsSelectionThroughTheDialog)
{
    doc->GetShownDataBase()->ForEachEntryDeep([](CDBEntry* e) { e->SetSelected(false); });
    a3->SetSelected(true);
    b1->SetSelected(true);
    CBrowser* browser = doc->GetPanes().browser;
    ASSERT_NE(browser, nullptr);
    const size_t dialogs = qb::headless::PrintDialogsShown();
    EntryMenuInfo info;
    browser->DoEntryCommand(cmdPrintEntries, info);
    RunSteps(2);
    EXPECT_EQ(qb::headless::PrintDialogsShown(), dialogs + 1);
    EXPECT_EQ(PrintedMarkers(), (std::vector<std::string> { "a3", "b1" }));
    ExpectRestored("Marker-a1 first page");
}

TEST_F(PrintPagesTest, APageRangeCountsOnAcrossDatabasePages)
{
    // a1 fills two printed pages, a2 three: pages 3 to 5 are a2's, numbered from 3.
    doc->GoToEntry(a2, true, false, false);
    const std::string second = Lines("Marker-a2", 160);
    doc->GetBody()->SetTextBytes(second.data(), long(second.size()), true);
    doc->SetDirty(true);
    doc->GoToEntry(a1, true, false, false);
    const std::string text = Lines("Marker-a1", 75);
    doc->GetBody()->SetTextBytes(text.data(), long(text.size()), true);
    doc->SetDirty(true);
    doc->GetBody()->SetSelection(3, 9, false);
    RunSteps(2);
    Layout().printScope = 1;
    Layout().printPageNumbers = 1;
    Layout().pageNumbersInFooter = 1;
    Layout().printTitle = 1;
    Layout().titleInHeader = 1;
    qb::headless::AnswerPrintDialog({ true, 1, 2, 1 });
    Print(cmdPrint);
    ASSERT_EQ(PrintedMarkers(), (std::vector<std::string> { "a1", "a1" })) << "a1 must fill two pages";
    qb::headless::AnswerPrintDialog({ true, 3, 5, 1 });
    Print(cmdPrint);
    auto printed = qb::headless::PrintedDocuments();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed.back().pages, 3);
    std::vector<std::string> texts = qb::test::PdfPageTexts(printed.back().pdfPath);
    ASSERT_EQ(texts.size(), 3u);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NE(texts[i].find("- " + std::to_string(i + 3) + " -"), std::string::npos) << texts[i];
        EXPECT_NE(texts[i].find("Marker-a2"), std::string::npos) << texts[i];
        EXPECT_EQ(texts[i].find("Marker-a1"), std::string::npos) << texts[i];
    }
    EXPECT_NE(texts[0].find("Marker-a2 line 1\n"), std::string::npos) << texts[0];
    // All pages: the walk ends with the topic, long before page 9999.
    qb::headless::AnswerPrintDialog({ true, 1, kPMPrintAllPages, 1 });
    Print(cmdPrint);
    std::vector<std::string> markers = PrintedMarkers();
    ASSERT_GE(markers.size(), 5u);
    EXPECT_EQ(markers.back(), "a4");
    ExpectRestored(text);
}

// A job that fails or is cancelled, wherever it stops, shows the current page again as it was.
TEST_F(PrintPagesTest, AFailedOrCancelledJobRestoresThePageOnEveryPath)
{
    struct Case {
        const char* what;
        int cancelAtPage; // 0: not cancelled
        int failLoadAt; // 0: the loads succeed
        bool failCommit;
        OSErr raised; // what reaches the run loop's error alert
        int printed; // pages sent before the failure (0: no document)
    };
    const Case cases[] = {
        { "cancelled mid-job", 2, 0, false, noErr, 0 },
        { "the first page load fails", 0, 1, false, memFullErr, 0 },
        { "a page load fails mid-job", 0, 3, false, memFullErr, 2 },
        { "the page cannot be written first", 0, 0, true, kSilentErr, 0 },
    };
    Layout().printScope = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t jobsBefore = qb::headless::PrintedDocuments().size();
        alerts.clear();
        doc->printLoads = 0;
        doc->failPrintLoadAt = c.failLoadAt;
        doc->failStore = c.failCommit;
        if (c.cancelAtPage)
            qb::headless::CancelPrintingAtPage(c.cancelAtPage);
        std::string text = "Marker-a1 first page";
        if (c.failCommit) {
            // An edit that cannot be written stays, and the document stays dirty.
            doc->GetBody()->SetSelection(0, 0, false);
            Type(doc, "X");
            doc->GetBody()->SetSelection(3, 9, false);
            text = "X" + text;
        }
        EXPECT_EQ(Print(cmdPrintAtOnce), c.raised);
        auto printed = qb::headless::PrintedDocuments();
        ASSERT_EQ(printed.size(), jobsBefore + (c.printed ? 1 : 0));
        if (c.printed) {
            EXPECT_EQ(printed.back().pages, c.printed);
        }
        EXPECT_EQ(!alerts.empty(), c.failCommit); // the commit's own alert
        EXPECT_EQ(BodyText(doc), text);
        long start = 0, end = 0;
        doc->GetBody()->GetSelectionRange(start, end);
        EXPECT_EQ(start, 3);
        EXPECT_EQ(end, 9);
        EXPECT_EQ(gPrinting, 0);
        EXPECT_EQ(doc->IsDirty(), c.failCommit);
        EXPECT_EQ(doc->GetCurrentPage(), a1);
        doc->failStore = false;
        doc->failPrintLoadAt = 0;
    }
    // The next job prints all of it.
    Print(cmdPrintAtOnce);
    EXPECT_EQ(PrintedMarkers().back(), "b1");
}

// The flattened page format of a default page whose key is given another value.
Handle FlatFormatWith(const std::string& key, const std::string& value)
{
    EXPECT_EQ(PMBegin(), noErr);
    PMPageFormat format = nullptr;
    PMNewPageFormat(&format);
    PMDefaultPageFormat(format);
    Handle flat = nullptr;
    PMFlattenPageFormat(format, &flat);
    PMDisposePageFormat(format);
    PMEnd();
    const size_t header = 10;
    std::string text(*flat + header, size_t(GetHandleSize(flat)) - header);
    text = std::regex_replace(text, std::regex(key + "=[^\n]*"), key + "=" + value);
    SetHandleSize(flat, Size(header + text.size()));
    const uint32_t length = uint32_t(text.size());
    const unsigned char be[4]
        = { uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length) };
    std::memcpy(*flat + 6, be, 4);
    std::memcpy(*flat + header, text.data(), text.size());
    return flat;
}

Rect PageRectOf(CPrinter* printer)
{
    const bool opened = !printer->IsPrintManagerOpen() && printer->OpenPrintManager(false);
    Rect paper {}, page {};
    printer->GetPageRects(&paper, &page, nullptr, nullptr);
    if (opened)
        printer->ClosePrintManager();
    return page;
}

TEST_F(PrintPagesTest, ThePageSetupIsKeptInTheNoteFileButNeverInAReadOnlyOne)
{
    // A4 accepted in the page setup: stored, and the page after reopening.
    qb::headless::AnswerPageSetupDialog({ true, "iso_a4", 0, 0 });
    Print(cmdPageSetup);
    const Rect a4 = PageRectOf(doc->GetPrinter());
    EXPECT_NE(a4.right - a4.left, 576);
    EXPECT_FALSE(doc->IsDirty());
    const std::string path = Path("print.quillbox");
    doc->Close(false);
    ASSERT_EQ(OpenNoteFile(path, &doc), noErr);
    const Rect reopened = PageRectOf(doc->GetPrinter());
    EXPECT_EQ(reopened.right - reopened.left, a4.right - a4.left);
    EXPECT_EQ(reopened.bottom - reopened.top, a4.bottom - a4.top);
    doc->Close(false);

    // Opened read-only: the page setup applies to the open document and prints, but nothing
    // is written.
    SetFileVersion(path, 518, 16);
    alertAnswer = 3;
    ASSERT_EQ(OpenNoteFile(path, &doc), noErr);
    ASSERT_TRUE(doc->IsNoteFileReadOnly());
    const Bytes before = ReadBytes(path);
    qb::headless::AnswerPageSetupDialog({ true, "na_letter", 0, 0 });
    Print(cmdPageSetup);
    EXPECT_EQ(PageRectOf(doc->GetPrinter()).right - PageRectOf(doc->GetPrinter()).left, 576);
    const size_t jobs = qb::headless::PrintedDocuments().size();
    Print(cmdPrint);
    EXPECT_EQ(qb::headless::PrintedDocuments().size(), jobs + 1);
    doc->Close(false);
    EXPECT_EQ(ReadBytes(path), before);
}

// The preferences dialog while it runs modally, or null.
CDlogPref* RunningPreferences()
{
    CPtrArray<CDirector>* directors = gApplication ? gApplication->GetDirectors() : nullptr;
    for (long i = 1; directors && i <= directors->GetNumItems(); ++i)
        if (auto* prefs = dynamic_cast<CDlogPref*>(directors->ItemAt(i)))
            return prefs;
    return nullptr;
}

// The document's preferences (1005) and the print pop-up's Margins item (1033) run the dialog
// with the printer's page format: Margins on the margins page; OK repaginates, and the
// preferences also keep the page setup in the note file. The print manager is closed after.
TEST_F(PrintPagesTest, ThePreferencesKeepThePageSetupAndMarginsOpensOnTheMarginsPage)
{
    CPrinter* printer = doc->GetPrinter();
    ASSERT_NE(printer, nullptr);
    // A4 chosen in the printer's own page setup, not yet stored. (A printer made without a
    // stored page format starts with its print manager open.)
    if (!printer->IsPrintManagerOpen()) {
        ASSERT_TRUE(printer->OpenPrintManager(false));
    }
    qb::headless::AnswerPageSetupDialog({ true, "iso_a4", 0, 0 });
    ASSERT_TRUE(printer->DoPageSetup());
    printer->ClosePrintManager();
    const Rect a4 = PageRectOf(printer);
    ASSERT_NE(a4.right - a4.left, 576);
    struct Case {
        const char* what;
        long command;
        bool ok;
        short page, subPage;
        bool stored;
    };
    const Case cases[] = {
        { "margins, Cancel", 1033, false, 2, 3, false },
        { "margins, OK", 1033, true, 2, 3, false },
        { "preferences, Cancel", 1005, false, 0, 3, false },
        { "preferences, OK", 1005, true, 0, 3, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(printer->IsPrintManagerOpen());
        ASSERT_TRUE(printer->OpenPrintManager(false));
        printer->SetUniformStrips(1, 1); // paginated
        printer->ClosePrintManager();
        ASSERT_TRUE(printer->HavePagination());
        // (The dialog shows page 2 only when it has the printer's page format.)
        short page = -1, subPage = -1;
        qb::headless::Call([&] {
            if (CDlogPref* prefs = RunningPreferences()) {
                page = prefs->GetPage();
                subPage = prefs->GetSubPage();
            }
        });
        if (c.ok)
            qb::headless::KeyDownChar(kVK_Return, 13);
        else
            qb::headless::KeyDownChar(kVK_Escape, 27);
        if (c.command == 1033)
            doc->ApplyPrintChoice(c.command);
        else
            doc->HandleCommand(c.command);
        EXPECT_EQ(qb::headless::PendingInput(), 0u);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(subPage, c.subPage);
        EXPECT_EQ(printer->HavePagination(), !c.ok);
        EXPECT_FALSE(printer->IsPrintManagerOpen());
        bool old = false;
        Handle stored = doc->GetNoteFile()->ReadPrinterPrefs(old);
        EXPECT_EQ(stored != nullptr, c.stored);
        if (stored)
            DisposeHandle(stored);
    }
    // The stored page setup is the page after reopening.
    const std::string path = Path("print.quillbox");
    doc->Close(false);
    ASSERT_EQ(OpenNoteFile(path, &doc), noErr);
    const Rect reopened = PageRectOf(doc->GetPrinter());
    EXPECT_EQ(reopened.right - reopened.left, a4.right - a4.left);
    EXPECT_EQ(reopened.bottom - reopened.top, a4.bottom - a4.top);
}

// A stored page format the printer cannot use, or the old print record, gives the default page.
TEST_F(PrintPagesTest, AStoredFormatWithoutPaperGivesTheDefaultPage)
{
    struct Case {
        const char* what;
        const char* key;
        const char* value;
        bool oldRecord;
    };
    const Case cases[] = {
        { "no paper width", "PaperWidth", "0", false },
        { "a negative paper height", "PaperHeight", "-279.4", false },
        { "the old print record", "PaperWidth", "100", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDoc* fresh = NewNoteFile(Path(std::string("format-") + c.key + ".quillbox"));
        Handle flat = FlatFormatWith(c.key, c.value);
        if (c.oldRecord)
            fresh->GetNoteFile()->WriteOldPrinterPrefs(flat);
        else
            fresh->GetNoteFile()->WritePrinterPrefs(flat);
        DisposeHandle(flat);
        const Rect page = PageRectOf(fresh->GetPrinter());
        EXPECT_EQ(page.right - page.left, 576);
        EXPECT_EQ(page.bottom - page.top, 720);
        fresh->Close(false);
    }
}

} // namespace
} // namespace apptest
