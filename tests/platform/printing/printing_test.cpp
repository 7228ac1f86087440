// Printing on the headless backend: page formats, settings, dialogs, flattening, and documents
// written as PDF files.
#include "platform/printing/printing.h"
#include "platform/printing/printing_headless.h"

#include "platform/fonts/fonts.h"
#include "platform/memory/memory.h"
#include "support/pdf_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Each test gets an open printing session, a default format, default settings and an empty record
// of printed documents. The helpers print simple pages and judge the resulting pixels.
class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The backend's state outlives a test, so it is reset first and the output folder is set
        // after that.
        qb::headless::ResetPrinting();
        folder = std::string(std::getenv("HOME")) + "/printed";
        qb::headless::SetPrintOutputFolder(folder);
        ASSERT_EQ(PMBegin(), noErr);
        ASSERT_EQ(PMNewPageFormat(&format), noErr);
        ASSERT_EQ(PMDefaultPageFormat(format), noErr);
        ASSERT_EQ(PMNewPrintSettings(&settings), noErr);
        ASSERT_EQ(PMDefaultPrintSettings(settings), noErr);
    }
    void TearDown() override
    {
        PMDisposePageFormat(format);
        PMDisposePrintSettings(settings);
        PMEnd();
        // The error_code overload does not throw, so a test that printed nothing, and so may have
        // no folder, still tears down quietly.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // The order is top, left, bottom, right, as in a Rect initializer.
    static void ExpectRect(const PMRect& r, double t, double l, double b, double rt)
    {
        EXPECT_DOUBLE_EQ(r.top, t);
        EXPECT_DOUBLE_EQ(r.left, l);
        EXPECT_DOUBLE_EQ(r.bottom, b);
        EXPECT_DOUBLE_EQ(r.right, rt);
    }
    // Prints one page per rectangle, each painted black in port coordinates.
    OSStatus PrintPages(const std::vector<Rect>& rects)
    {
        PMPrintContext context = nullptr;
        // When the document does not begin there is nothing to end, so this is the one early
        // return.
        if (OSStatus err = PMBeginDocument(settings, format, &context))
            return err;
        OSStatus err = noErr;
        for (const Rect& r : rects) {
            // Breaking instead of returning lets PMEndDocument run for every document that began,
            // also after a cancel.
            if ((err = PMBeginPage(context, nullptr)) != noErr)
                break;
            GrafPtr port = nullptr;
            EXPECT_EQ(PMGetGrafPtr(context, &port), noErr);
            // The port that was current is put back before the page ends, so nothing later draws
            // into a port of a finished page.
            GrafPtr saved = nullptr;
            GetPort(&saved);
            SetPort(port);
            PaintRect(&r);
            SetPort(saved);
            if ((err = PMEndPage(context)) != noErr)
                break;
        }
        OSStatus end = PMEndDocument(context);
        // The page error wins over the result of ending the document; a cancel therefore reaches
        // the caller even if the end succeeds.
        return err ? err : end;
    }
    // The top byte is masked off and the rest compared as one number, so the highest colour byte
    // weighs most. For greys, 0x1F1F1F counts as black and 0xE1E1E1 as white, while the shades of
    // a soft edge count as neither.
    static bool Black(uint32_t p) { return (p & 0xFFFFFF) < 0x202020; }
    static bool White(uint32_t p) { return (p & 0xFFFFFF) > 0xE0E0E0; }

    PMPageFormat format = nullptr;
    PMPrintSettings settings = nullptr;
    std::string folder;
};

TEST_F(Printing, DefaultPageIsLetterWithA576By720Page)
{
    PMRect page, paper;
    ASSERT_EQ(PMGetAdjustedPageRect(format, &page), noErr);
    ASSERT_EQ(PMGetAdjustedPaperRect(format, &paper), noErr);
    ExpectRect(page, 0, 0, 720, 576);
    // The origin is the corner of the printable page, so the paper starts at negative coordinates.
    // From -36 to 756 is 792 points and from -18 to 594 is 612, which is US Letter.
    ExpectRect(paper, -36, -18, 756, 594);
    PMResolution res;
    ASSERT_EQ(PMGetResolution(format, &res), noErr);
    EXPECT_EQ(res.hRes, 72);
    double scale = 0;
    ASSERT_EQ(PMGetScale(format, &scale), noErr);
    EXPECT_EQ(scale, 100);
    // Drawing units follow the scale: at 50 % the page holds twice as many.
    ASSERT_EQ(PMSetScale(format, 50), noErr);
    ASSERT_EQ(PMGetAdjustedPageRect(format, &page), noErr);
    // 720 / 0.5 = 1440 and 576 / 0.5 = 1152; the origin stays at the page corner.
    ExpectRect(page, 0, 0, 1440, 1152);
    EXPECT_EQ(PMSetScale(format, 0), kPMValueOutOfRange);
}

TEST_F(Printing, TwoPagesMakeATwoPagePdf)
{
    // Rect lists top, left, bottom, right: the first is 100 wide and 50 high, the second 100 by
    // 100, and they do not overlap.
    ASSERT_EQ(PrintPages({ Rect { 10, 10, 60, 110 }, Rect { 300, 200, 400, 300 } }), noErr);
    auto docs = qb::headless::PrintedDocuments();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].pages, 2);
    EXPECT_DOUBLE_EQ(docs[0].paperWidth, 612);
    std::ifstream f(docs[0].pdfPath, std::ios::binary);
    std::string pdf((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    size_t pages = 0;
    // The page tree node "/Type /Pages" begins with the same text as a page object, so its 12
    // characters are compared to leave it out of the count.
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    EXPECT_EQ(pages, 2u);
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);

    // Each page shows its own drawing, placed inside the margins (18 left, 36 top).
    qb::headless::PrintedPage one = qb::headless::LastDocumentPage(0),
                              two = qb::headless::LastDocumentPage(1);
    // The rendered page has one pixel per point, so paper coordinates can be used as pixel
    // positions.
    ASSERT_EQ(one.width, 612);
    ASSERT_EQ(one.height, 792);
    // The probes are the centres of the two rectangles, (60, 35) and (250, 350), moved by the
    // margins to paper positions (78, 71) and (268, 386). Checking both on both pages shows that
    // no drawing leaks into the other page.
    EXPECT_TRUE(Black(one.At(18 + 60, 36 + 35)));
    EXPECT_TRUE(White(one.At(18 + 250, 36 + 350)));
    EXPECT_TRUE(Black(two.At(18 + 250, 36 + 350)));
    EXPECT_TRUE(White(two.At(18 + 60, 36 + 35)));
    EXPECT_TRUE(White(one.At(10, 10))); // nothing in the margin
}

TEST_F(Printing, ScaleShrinksThePrintedDrawing)
{
    ASSERT_EQ(PMSetScale(format, 50), noErr);
    ASSERT_EQ(PrintPages({ Rect { 0, 0, 200, 200 } }), noErr);
    qb::headless::PrintedPage p = qb::headless::LastDocumentPage(0);
    // 200 units at 50 % cover 100 points, so 95 lies inside the square and 105 outside; the
    // 5-point distance keeps the edge out of the test.
    EXPECT_TRUE(Black(p.At(18 + 95, 36 + 95)));
    EXPECT_TRUE(White(p.At(18 + 105, 36 + 105)));
}

TEST_F(Printing, TextIsPrinted)
{
    PMPrintContext context = nullptr;
    ASSERT_EQ(PMBeginDocument(settings, format, &context), noErr);
    ASSERT_EQ(PMBeginPage(context, nullptr), noErr);
    GrafPtr port = nullptr, saved = nullptr;
    PMGetGrafPtr(context, &port);
    GetPort(&saved);
    SetPort(port);
    TextSize(24);
    MoveTo(20, 60);
    // A Pascal string: the first byte is the length, 5. H is not a hex digit, so the escape ends
    // before it.
    DrawString(reinterpret_cast<const unsigned char*>("\x05HHHHH"));
    SetPort(saved);
    ASSERT_EQ(PMEndPage(context), noErr);
    ASSERT_EQ(PMEndDocument(context), noErr);
    qb::headless::PrintedPage p = qb::headless::LastDocumentPage(0);
    int dark = 0;
    // The box runs from 25 points above the baseline at 60 to just below it, and 100 points across
    // from the pen position. Counting dark pixels, instead of comparing an image, leaves the
    // result independent of the exact font.
    for (int y = 36 + 35; y < 36 + 62; ++y)
        for (int x = 18 + 20; x < 18 + 120; ++x)
            dark += (p.At(x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 100);
}

// Text at a size past what the font engine scales to (20,000 points at 400 %) leaves the
// document's text layer without it, and the pages after it are all there.
TEST_F(Printing, TextPastTheFontEngineLeavesTheRestOfTheDocument)
{
    ASSERT_EQ(PMSetScale(format, 400), noErr);
    PMPrintContext context = nullptr;
    ASSERT_EQ(PMBeginDocument(settings, format, &context), noErr);
    // The oversized text comes first, so the second page shows that printing goes on after it.
    for (short size : { 20000, 12 }) {
        ASSERT_EQ(PMBeginPage(context, nullptr), noErr);
        GrafPtr port = nullptr, saved = nullptr;
        PMGetGrafPtr(context, &port);
        GetPort(&saved);
        SetPort(port);
        TextSize(size);
        MoveTo(10, 40);
        DrawString(reinterpret_cast<const unsigned char*>(size == 12 ? "\x05Plain" : "\x01W"));
        SetPort(saved);
        ASSERT_EQ(PMEndPage(context), noErr);
    }
    ASSERT_EQ(PMEndDocument(context), noErr);
    auto docs = qb::headless::PrintedDocuments();
    ASSERT_EQ(docs.size(), 1u);
    std::vector<std::string> texts = qb::test::PdfPageTexts(docs[0].pdfPath);
    // Both pages must be in the file; the first merely has no W in its text.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].find('W'), std::string::npos);
    EXPECT_NE(texts[1].find("Plain"), std::string::npos);
}

TEST_F(Printing, CancelDuringPrintingSendsNothing)
{
    // Three pages are asked for and the cancel comes at the second, so one finished page has to be
    // thrown away with the document.
    qb::headless::CancelPrintingAtPage(2);
    EXPECT_EQ(PrintPages({ Rect { 0, 0, 10, 10 }, Rect { 0, 0, 10, 10 }, Rect { 0, 0, 10, 10 } }), kPMCancel);
    EXPECT_TRUE(qb::headless::PrintedDocuments().empty());
    // The next document is not cancelled.
    EXPECT_EQ(PrintPages({ Rect { 0, 0, 10, 10 } }), noErr);
    EXPECT_EQ(qb::headless::PrintedDocuments().size(), 1u);
}

TEST_F(Printing, PageBracketsAreChecked)
{
    PMPrintContext context = nullptr;
    ASSERT_EQ(PMBeginDocument(settings, format, &context), noErr);
    // A non-null starting value shows that the failing call clears the pointer.
    GrafPtr port = reinterpret_cast<GrafPtr>(1);
    EXPECT_EQ(PMGetGrafPtr(context, &port), kPMOutOfScope);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(PMEndPage(context), paramErr);
    ASSERT_EQ(PMBeginPage(context, nullptr), noErr);
    // The refused second begin leaves the first page open, as the port can still be fetched.
    EXPECT_EQ(PMBeginPage(context, nullptr), paramErr);
    ASSERT_EQ(PMGetGrafPtr(context, &port), noErr);
    Rect bounds;
    GetPortBounds(port, &bounds);
    EXPECT_EQ(bounds.bottom, 720);
    EXPECT_EQ(bounds.right, 576);
    // Ending the document ends the open page; a document without drawing still has its page.
    EXPECT_EQ(PMEndDocument(context), noErr);
    EXPECT_EQ(qb::headless::PrintedDocuments().size(), 1u);
}

TEST_F(Printing, CallsOutsideTheOpenSystemAreOutOfScope)
{
    // The session is closed while the format still exists, so the errors come from the closed
    // session and not from a bad object.
    ASSERT_EQ(PMEnd(), noErr);
    PMPageFormat f = nullptr;
    EXPECT_EQ(PMNewPageFormat(&f), kPMOutOfScope);
    PMRect r;
    EXPECT_EQ(PMGetAdjustedPageRect(format, &r), kPMOutOfScope);
    EXPECT_EQ(PMError(), kPMOutOfScope);
    // Opened again because TearDown disposes the objects and ends the session.
    ASSERT_EQ(PMBegin(), noErr);
}

TEST_F(Printing, FlattenedFormatRoundTrips)
{
    // The answer is queued before the dialog is called, as the headless dialog has no user to wait
    // for.
    qb::headless::AnswerPageSetupDialog({ true, "iso_a4", 2, 0 });
    Boolean accepted = false;
    ASSERT_EQ(PMPageSetupDialog(format, &accepted), noErr);
    EXPECT_TRUE(accepted);
    ASSERT_EQ(PMSetScale(format, 80), noErr);
    PMRect before;
    ASSERT_EQ(PMGetAdjustedPaperRect(format, &before), noErr);
    // At 80 % each unit is 0.8 points, so the long side of A4 measures about 1052.4 units. That it
    // is the width shows the orientation took effect.
    EXPECT_NEAR(before.right - before.left, 841.89 / 0.8, 0.5); // landscape A4 at 80 %

    Handle flat = nullptr;
    ASSERT_EQ(PMFlattenPageFormat(format, &flat), noErr);
    // The header is 10 bytes: a four-letter tag, a two-byte version and a four-byte length.
    ASSERT_GE(GetHandleSize(flat), 10);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(*flat);
    EXPECT_EQ(std::memcmp(b, "KVPF\0\1", 6), 0);
    // The length is big-endian and counts only what follows the header, so adding 10 must give the
    // whole handle size.
    uint32_t length = uint32_t(b[6]) << 24 | uint32_t(b[7]) << 16 | uint32_t(b[8]) << 8 | b[9];
    EXPECT_EQ(length + 10, uint32_t(GetHandleSize(flat)));

    PMPageFormat back = nullptr;
    ASSERT_EQ(PMUnflattenPageFormat(flat, &back), noErr);
    // Starts as true, so validation has to write false to pass.
    Boolean changed = true;
    ASSERT_EQ(PMValidatePageFormat(back, &changed), noErr);
    EXPECT_FALSE(changed);
    PMRect after;
    ASSERT_EQ(PMGetAdjustedPaperRect(back, &after), noErr);
    ExpectRect(after, before.top, before.left, before.bottom, before.right);
    double scale = 0;
    PMGetScale(back, &scale);
    EXPECT_EQ(scale, 80);
    // The copy and the handle belong to the test; TearDown disposes only the fixture's own
    // objects.
    PMDisposePageFormat(back);
    DisposeHandle(flat);
}

TEST_F(Printing, ForeignOrDamagedFormatsGiveTheDefault)
{
    Handle good = nullptr;
    ASSERT_EQ(PMFlattenPageFormat(format, &good), noErr);
    std::vector<uint8_t> valid(*good, *good + GetHandleSize(good));
    DisposeHandle(good);
    // The vector is taken by value, so each case damages its own copy and valid stays intact.
    auto withLength = [](std::vector<uint8_t> v, uint32_t n) {
        v[6] = uint8_t(n >> 24), v[7] = uint8_t(n >> 16), v[8] = uint8_t(n >> 8), v[9] = uint8_t(n);
        return v;
    };
    std::string tinyPaper
        = "[Page Setup]\nPPDName=\nDisplayName=x\nWidth=1\nHeight=1\nTopMargin=0\nBottomMargin=0\n"
          "LeftMargin=0\nRightMargin=0\nOrientation=portrait\n";
    // The explicit count of 9 keeps the zero bytes that would otherwise end the literal. The text
    // is 128 bytes long, so one last byte completes the big-endian length; a text over 255 bytes
    // would not fit this way.
    std::string tinyBytes = std::string("KVPF\0\1\0\0\0", 9) + char(tinyPaper.size()) + tinyPaper;
    std::vector<uint8_t> tiny(tinyBytes.begin(), tinyBytes.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        { "an old print record", std::vector<uint8_t>(120, 0x11) },
        { "empty", {} },
        { "header only", std::vector<uint8_t>(valid.begin(), valid.begin() + 10) },
        { "length past the end", withLength(valid, uint32_t(valid.size())) },
        { "another version",
            [&] {
                auto v = valid;
                // Byte 5 is the low byte of the version, which is 1 in a format written here.
                v[5] = 2;
                return v;
            }() },
        { "key-file text that is not one",
            withLength({ 'K', 'V', 'P', 'F', 0, 1, 0, 0, 0, 0, '[', 0xFF }, 2) },
        { "a 1-point paper", tiny },
    };
    for (const Case& c : cases) {
        Handle h = NewHandle(Size(c.bytes.size()));
        // An empty vector may have a null data pointer, so nothing is copied for it.
        if (!c.bytes.empty())
            std::memcpy(*h, c.bytes.data(), c.bytes.size());
        PMPageFormat f = nullptr;
        // Unusable bytes are not an error: the call succeeds and hands back a default format,
        // which is why the page rectangle is checked.
        ASSERT_EQ(PMUnflattenPageFormat(h, &f), noErr) << c.what;
        PMRect page;
        ASSERT_EQ(PMGetAdjustedPageRect(f, &page), noErr);
        ExpectRect(page, 0, 0, 720, 576);
        PMDisposePageFormat(f);
        DisposeHandle(h);
    }
    // An old print record gives both objects.
    Handle old = NewHandleClear(120);
    PMPrintSettings s = nullptr;
    PMPageFormat f = nullptr;
    ASSERT_EQ(PMConvertOldPrintRecord(old, &s, &f), noErr);
    EXPECT_NE(s, nullptr);
    EXPECT_NE(f, nullptr);
    PMDisposePrintSettings(s);
    PMDisposePageFormat(f);
    DisposeHandle(old);
}

TEST_F(Printing, PrintSettingsAndTheirDialog)
{
    UInt32 first = 0, last = 0, copies = 0;
    PMGetFirstPage(settings, &first);
    PMGetLastPage(settings, &last);
    PMGetCopies(settings, &copies);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, kPMPrintAllPages);
    EXPECT_EQ(copies, 1u);

    // Answers are used in the order queued: the first dialog is accepted with pages 2 to 5 and 3
    // copies, the second is cancelled.
    qb::headless::AnswerPrintDialog({ true, 2, 5, 3 });
    qb::headless::AnswerPrintDialog({ false });
    Boolean accepted = false;
    ASSERT_EQ(PMPrintDialog(settings, format, &accepted), noErr);
    EXPECT_TRUE(accepted);
    PMGetFirstPage(settings, &first);
    PMGetLastPage(settings, &last);
    PMGetCopies(settings, &copies);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(last, 5u);
    EXPECT_EQ(copies, 3u);
    // A cancelled dialog changes nothing.
    ASSERT_EQ(PMPrintDialog(settings, format, &accepted), noErr);
    EXPECT_FALSE(accepted);
    PMGetLastPage(settings, &last);
    EXPECT_EQ(last, 5u);
    // The cancelled dialog counts as shown too.
    EXPECT_EQ(qb::headless::PrintDialogsShown(), 2u);

    EXPECT_EQ(PMSetCopies(settings, 0, false), kPMValueOutOfRange);
    // Each setter takes its value without looking at the other end of the range, so first = 4 with
    // last = 1 is possible until validation raises last to 4. Zero copies, in contrast, is refused
    // at once.
    EXPECT_EQ(PMSetLastPage(settings, 1, false), noErr);
    EXPECT_EQ(PMSetFirstPage(settings, 4, false), noErr);
    Boolean changed = false;
    ASSERT_EQ(PMValidatePrintSettings(settings, &changed), noErr);
    EXPECT_TRUE(changed); // last before first
    PMGetLastPage(settings, &last);
    EXPECT_EQ(last, 4u);
}

TEST_F(Printing, CancelledPageSetupKeepsTheFormat)
{
    // The cancelled answer carries another paper and orientation, so any part that got through
    // would change the page rectangle.
    qb::headless::AnswerPageSetupDialog({ false, "iso_a4", 2, 50 });
    Boolean accepted = true;
    ASSERT_EQ(PMPageSetupDialog(format, &accepted), noErr);
    EXPECT_FALSE(accepted);
    PMRect page;
    PMGetAdjustedPageRect(format, &page);
    ExpectRect(page, 0, 0, 720, 576);
}

} // namespace
