// Printing without a display: scripted dialog answers, documents written as PDF files.
#include "platform/base/intlimits.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictreader.h"
#include "platform/printing/printing_headless.h"
#include "platform/printing/printinternal.h"

#include <cairo-pdf.h>
#include <glib.h>

#include <deque>
#include <filesystem>

namespace {

// The state shared by the scripted dialogs, the job code and the qb::headless calls. Answers are
// queues, used up in the order they were given.
struct HeadlessPrinting {
    std::deque<qb::headless::PageSetupAnswer> pageSetupAnswers;
    std::deque<qb::headless::PrintDialogAnswer> printAnswers;
    int cancelAtPage = 0; // for the next document
    // Taken over from cancelAtPage by JobStarted; 0 means no cancelling.
    int jobCancelAtPage = 0; // for the document being recorded
    size_t pageSetupShown = 0;
    size_t printShown = 0;
    std::string folder;
    std::vector<qb::headless::PrintedDocument> documents;
    // Replaced by each job sent, while documents keeps growing until ResetPrinting.
    std::vector<qb::headless::PrintedPage> lastPages;
    int jobNumber = 0;
};

HeadlessPrinting& H()
{
    static HeadlessPrinting h;
    return h;
}

std::string OutputFolder()
{
    if (!H().folder.empty())
        return H().folder;
    return std::string(g_get_user_cache_dir()) + "/quillbox/printed";
}

// The text a recorded page draws, in drawing order: where each run starts and its size.
struct TextRun {
    Point at;
    int16_t size = 12;
    std::string utf8;
};

// Receives the picture's drawing calls from ReadPicture and keeps only the text. A size stays in
// force for the runs after it until the next textSize.
class TextCollector : public qb::pict::PictSink {
public:
    // A size of zero or less stands for the default of 12.
    void textSize(int16_t size) override { size_ = size > 0 ? size : 12; }
    void text(Point loc, const uint8_t* chars, size_t count) override
    {
        // The picture's bytes are Mac Roman, while cairo wants UTF-8: byte 0x8E becomes the two
        // bytes C3 A9, an e with acute accent. A run that cannot be converted gives null and is
        // left out.
        gchar* utf8 = g_convert(reinterpret_cast<const gchar*>(chars), gssize(count), "UTF-8", "MACINTOSH",
            nullptr, nullptr, nullptr);
        if (utf8)
            runs.push_back({ loc, size_, utf8 });
        g_free(utf8);
    }
    std::vector<TextRun> runs;

private:
    int16_t size_ = 12;
};

// The page's text as PDF text beneath the page's image, so that the document can be searched
// and its text read back; the image covers it.
void DrawTextLayer(cairo_t* cr, const qb::printing::Page& page, const qb::printing::Geometry& g)
{
    if (!page.picture || !*page.picture)
        return;
    TextCollector collector;
    // This points into the handle's block, so the block must not move or be resized while the
    // picture is read; the collector only fills its own vector.
    const auto* bytes = reinterpret_cast<const uint8_t*>(*page.picture);
    qb::pict::ReadPicture(bytes, size_t(GetHandleSize(reinterpret_cast<Handle>(page.picture))), collector);
    const double s = g.scale / 100.0;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (const TextRun& run : collector.runs) {
        // The font engine's ems are at most 65,535 pixels: asked for a larger one, cairo puts the
        // context in error and the rest of the document would not be drawn.
        if (run.size * s > kMaxUInt16)
            continue;
        cairo_set_font_size(cr, run.size * s);
        // From the page's coordinates to points from its top-left corner: with bounds.left 10 and
        // a scale of 50, a run at h 82 starts at (82 - 10) * 0.5 = 36.
        cairo_move_to(cr, (run.at.h - page.bounds.left) * s, (run.at.v - page.bounds.top) * s);
        cairo_show_text(cr, run.utf8.c_str());
    }
    cairo_restore(cr);
}

} // namespace

namespace qb::printing::headless {

OSStatus RunPageSetupDialog(PMPageFormat format, bool& accepted)
{
    HeadlessPrinting& h = H();
    ++h.pageSetupShown;
    // With the queue empty, this default answer accepts and changes nothing.
    qb::headless::PageSetupAnswer a;
    if (!h.pageSetupAnswers.empty()) {
        a = h.pageSetupAnswers.front();
        h.pageSetupAnswers.pop_front();
    }
    accepted = a.accept;
    if (!a.accept)
        return noErr;
    // Changes are made on a copy and handed over in one step by SetSetup.
    GtkPageSetup* s = gtk_page_setup_copy(format->setup);
    if (!a.paper.empty()) {
        GtkPaperSize* paper = gtk_paper_size_new(a.paper.c_str());
        // A new paper also replaces the margins with that paper's defaults.
        gtk_page_setup_set_paper_size_and_default_margins(s, paper);
        gtk_paper_size_free(paper);
    }
    if (a.orientation == 1)
        gtk_page_setup_set_orientation(s, GTK_PAGE_ORIENTATION_PORTRAIT);
    else if (a.orientation == 2)
        gtk_page_setup_set_orientation(s, GTK_PAGE_ORIENTATION_LANDSCAPE);
    SetSetup(format, s);
    g_object_unref(s);
    if (a.scale > 0)
        format->scale = a.scale;
    return noErr;
}

// Takes the next answer as the page setup dialog does. Zero fields leave the setting alone, so an
// answer with only copies 3 keeps the page range.
OSStatus RunPrintDialog(PMPrintSettings settings, bool& accepted)
{
    HeadlessPrinting& h = H();
    ++h.printShown;
    qb::headless::PrintDialogAnswer a;
    if (!h.printAnswers.empty()) {
        a = h.printAnswers.front();
        h.printAnswers.pop_front();
    }
    accepted = a.accept;
    if (!a.accept)
        return noErr;
    if (a.firstPage)
        settings->first = a.firstPage;
    if (a.lastPage)
        settings->last = a.lastPage;
    if (a.copies)
        settings->copies = a.copies;
    return noErr;
}

// Moves the requested cancel page to the starting document and clears the request, so that it
// cancels one document and not the ones after it.
void JobStarted()
{
    HeadlessPrinting& h = H();
    h.jobCancelAtPage = h.cancelAtPage;
    h.cancelAtPage = 0;
}

// Pages count from 1; the test for a value above 0 keeps the unset 0 from matching.
bool CancelsAt(int page) { return H().jobCancelAtPage > 0 && page == H().jobCancelAtPage; }

// Draws each page twice: into the PDF, and as a 72 dpi image kept for LastDocumentPage.
OSStatus SendJob(const std::vector<Page>& pages, PMPrintSettings settings, const Geometry& g)
{
    HeadlessPrinting& h = H();
    std::error_code ec;
    // The error code form does not throw for a folder that cannot be made; cairo then fails to
    // write the file, and the status checks below report it.
    std::filesystem::create_directories(OutputFolder(), ec);
    // The number is used up even if the job fails, so a later job gets a new name.
    std::string path = OutputFolder() + "/job-" + std::to_string(++h.jobNumber) + ".pdf";
    cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), g.paperWidth, g.paperHeight);
    cairo_t* cr = cairo_create(pdf);
    h.lastPages.clear();
    for (const Page& page : pages) {
        cairo_save(cr);
        // Moves the origin from the paper's corner to the printable page's. The save and restore
        // around each page keep these offsets from adding up.
        cairo_translate(cr, g.left, g.top);
        // Has to come before PaintPage, which paints over it.
        DrawTextLayer(cr, page, g);
        PaintPage(cr, page, g);
        cairo_restore(cr);
        cairo_show_page(cr);
        qb::headless::PrintedPage kept;
        kept.pixels = PaperImage(page, g, kept.width, kept.height);
        h.lastPages.push_back(std::move(kept));
    }
    // A context in error has stopped drawing: the document is not all there.
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Finishing writes out what is left of the PDF, so write errors can first show here. The
    // surface's status is therefore read after it, and the context's before the context is
    // destroyed.
    cairo_surface_finish(pdf);
    ok = ok && cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    if (!ok)
        return kPMGeneralError;
    // Only complete documents are listed. The copies are recorded as a number; the PDF holds each
    // page once.
    h.documents.push_back({ path, int(pages.size()), settings->copies, g.paperWidth, g.paperHeight });
    return noErr;
}

} // namespace qb::printing::headless

namespace qb::headless {

void AnswerPageSetupDialog(const PageSetupAnswer& answer) { H().pageSetupAnswers.push_back(answer); }
void AnswerPrintDialog(const PrintDialogAnswer& answer) { H().printAnswers.push_back(answer); }
void CancelPrintingAtPage(int page) { H().cancelAtPage = page; }
size_t PageSetupDialogsShown() { return H().pageSetupShown; }
size_t PrintDialogsShown() { return H().printShown; }
void SetPrintOutputFolder(const std::string& folder) { H().folder = folder; }
std::vector<PrintedDocument> PrintedDocuments() { return H().documents; }

// An index past the last page gives an empty 0 x 0 page, on which At must not be called.
PrintedPage LastDocumentPage(size_t index)
{
    return index < H().lastPages.size() ? H().lastPages[index] : PrintedPage {};
}

void ResetPrinting()
{
    // Folder and job number are saved first, because the assignment below replaces the whole
    // state.
    std::string folder = H().folder;
    int jobs = H().jobNumber;
    H() = HeadlessPrinting {};
    H().folder = folder;
    H().jobNumber = jobs; // file names stay unique within a run
}

} // namespace qb::headless
