// The services documents ask of the view layer: window titles and focus, the printer over the
// printing system and the print pane's pagination and drawing.
#include "framework/DocumentLink.h"
#include "views/Pane.h"
#include "views/PrinterCarbon.h"
#include "views/ViewLayer.h"
#include "views/Window.h"

// Fills a table of callbacks through which document code reaches windows, printers and panes, then
// installs it in one step. The lambdas capture nothing: each works only on the objects passed to
// it, so the table holds no state of its own.
void InstallDocumentServices()
{
    DocumentServices d;
    d.windowTitle = [](CWindow* w, Str255 out) { w->GetTitle(out); };
    d.windowFocusObject = [](CWindow* w) { return w->GetFocusObject(); };
    d.makePrinter = [](CDocument* document, Handle format, bool old) -> CPrinter* {
        return new CPrinterCarbon(document, format, old);
    };
    // The counterpart of makePrinter, whose caller gets a bare pointer and has to give it back
    // here; null is ignored.
    d.deletePrinter = [](CPrinter* p) { delete p; };
    // The null arguments drop the other rectangles; only the second one is wanted.
    d.getPageRect = [](CPrinter* p, Rect* page) { p->GetPageRects(nullptr, page, nullptr, nullptr); };
    d.havePagination = [](CPrinter* p) { return p->HavePagination(); };
    d.clearPagination = [](CPrinter* p) { p->ClearPagination(); };
    d.getStripCounts = [](CPrinter* p, short* rows, short* columns) { p->GetStripCounts(rows, columns); };
    d.doPageSetup = [](CPrinter* p) { return p->DoPageSetup(); };
    d.doPrint = [](CPrinter* p) { return p->DoPrint(); };
    d.setUpPageStrips = [](CPane* pane, CPrinter* p, short w, short h) { pane->SetUpPageStrips(p, w, h); };
    d.resetPrintLayout = [](CPane* pane) { pane->ResetPrintLayout(); };
    d.beginPrinting = [](CPane* pane, short* first, short* last) { pane->BeginPrinting(first, last); };
    d.drawPrintedPage = [](CPane* pane, short page, short w, short h, CPrinter* p) {
        pane->DrawPrintedPage(page, w, h, p);
    };
    d.endPrinting = [](CPane* pane) { pane->EndPrinting(); };
    SetDocumentServices(d);
}
