// Inside platform/printing: the objects behind the opaque types, page geometry, page painting,
// and the two ways of running dialogs and jobs (gtk and headless).
#pragma once

#include "platform/pictures/pictures.h"
#include "platform/printing/printing.h"

#include <gtk/gtk.h>

#include <vector>

struct OpaquePMPageFormat {
    GtkPageSetup* setup = nullptr; // owned
    double scale = 100; // percent
};

struct OpaquePMPrintSettings {
    GtkPrintSettings* settings = nullptr; // owned: printer and its options
    UInt32 first = 1;
    UInt32 last = kPMPrintAllPages;
    UInt32 copies = 1;
};

namespace qb::printing {

bool IsOpen();
// Records the result as PMError's answer and returns it.
OSStatus Result(OSStatus status);

GtkPageSetup* NewDefaultSetup();
// Replaces the page format's setup (taking a reference of its own).
void SetSetup(PMPageFormat format, GtkPageSetup* setup);

// A page in points: the paper, and the printable page within it (after orientation).
struct Geometry {
    double paperWidth = 612, paperHeight = 792;
    double top = 36, left = 18, bottom = 36, right = 18; // margins
    double scale = 100;
    double PageWidth() const { return paperWidth - left - right; }
    double PageHeight() const { return paperHeight - top - bottom; }
};
Geometry GeometryOf(PMPageFormat format);
// The adjusted page rectangle as the printing port's bounds.
Rect PortBounds(const Geometry& g);

// One recorded page.
struct Page {
    PicHandle picture = nullptr;
    Rect bounds;
};

// Paints a page at the cairo context's origin (the printable page's top-left), in points.
void PaintPage(cairo_t* cr, const Page& page, const Geometry& g);
// The page drawn on the paper at 72 dpi (white paper), 0xAARRGGBB pixels.
std::vector<uint32_t> PaperImage(const Page& page, const Geometry& g, int& width, int& height);

// Dialogs and jobs, per backend.
OSStatus RunPageSetupDialog(PMPageFormat format, bool& accepted);
OSStatus RunPrintDialog(PMPrintSettings settings, PMPageFormat format, bool& accepted);
OSStatus SendJob(const std::vector<Page>& pages, PMPrintSettings settings, PMPageFormat format);

namespace headless {
OSStatus RunPageSetupDialog(PMPageFormat format, bool& accepted);
OSStatus RunPrintDialog(PMPrintSettings settings, bool& accepted);
OSStatus SendJob(const std::vector<Page>& pages, PMPrintSettings settings, const Geometry& g);
// True when the job's page `page` (from 1) is where the user cancels.
bool CancelsAt(int page);
void JobStarted();
} // namespace headless

namespace gtk {
OSStatus RunPageSetupDialog(PMPageFormat format, bool& accepted);
OSStatus RunPrintDialog(PMPrintSettings settings, PMPageFormat format, bool& accepted);
OSStatus SendJob(const std::vector<Page>& pages, PMPrintSettings settings, PMPageFormat format);
} // namespace gtk

} // namespace qb::printing
