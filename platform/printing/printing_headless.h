// Test API of printing on the headless backend, in the style of platform/backend/headless.h.
// Dialogs take the next scripted answer; without one, a dialog is accepted as it stands.
// Documents are written as PDF files (one page per recorded page) and their pages kept, at
// 72 dpi, for the last document. Each PDF page carries the text the page drew as PDF text,
// beneath the page's image, so that its text can be read back.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qb::headless {

struct PageSetupAnswer {
    bool accept = true;
    std::string paper; // a paper name ("iso_a4", "na_letter"...), empty: unchanged
    int orientation = 0; // 0 unchanged, 1 portrait, 2 landscape
    double scale = 0; // percent, 0: unchanged
};
void AnswerPageSetupDialog(const PageSetupAnswer& answer);

struct PrintDialogAnswer {
    bool accept = true;
    UInt32 firstPage = 0; // 0: unchanged
    UInt32 lastPage = 0; // 0: unchanged; 0xFFFFFFFF: all
    UInt32 copies = 0; // 0: unchanged
};
void AnswerPrintDialog(const PrintDialogAnswer& answer);

// The user cancels in the progress of the next document when its page `page` (from 1) begins.
void CancelPrintingAtPage(int page);

size_t PageSetupDialogsShown();
size_t PrintDialogsShown();

// Where documents go (default: $XDG_CACHE_HOME/quillbox/printed); files are job-N.pdf.
void SetPrintOutputFolder(const std::string& folder);

struct PrintedDocument {
    std::string pdfPath;
    int pages = 0;
    UInt32 copies = 1;
    double paperWidth = 0, paperHeight = 0; // points
};
std::vector<PrintedDocument> PrintedDocuments();

// A page of the last document as drawn on the paper at 72 dpi: 0xAARRGGBB pixels, row by row.
struct PrintedPage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
PrintedPage LastDocumentPage(size_t index);

// Forgets scripted answers, counts and documents.
void ResetPrinting();

} // namespace qb::headless
