// What documents ask of the view layer above the framework: the title and the scripting focus
// of a window, and the printer and print pane of Parts of the view layer (a CPrinter over the
// printing system and a CPane that draws the pages). The view layer installs these services
// when it starts; without them a document has no printer.
#pragma once

#include "platform/base/types.h"
#include "platform/quickdraw/qdtypes.h"

class CAppleEventObject;
class CDocument;
class CPane;
class CPrinter;
class CWindow;

struct DocumentServices {
    void (*windowTitle)(CWindow* window, Str255 out) = nullptr;
    CAppleEventObject* (*windowFocusObject)(CWindow* window) = nullptr;

    // The printer over the printing system for a document (a stored page format or null).
    CPrinter* (*makePrinter)(CDocument* document, Handle pageFormat, bool oldPrintRecord) = nullptr;
    void (*deletePrinter)(CPrinter* printer) = nullptr;
    void (*getPageRect)(CPrinter* printer, Rect* page) = nullptr;
    bool (*havePagination)(CPrinter* printer) = nullptr;
    void (*clearPagination)(CPrinter* printer) = nullptr;
    void (*getStripCounts)(CPrinter* printer, short* rows, short* columns) = nullptr;
    bool (*doPageSetup)(CPrinter* printer) = nullptr;
    bool (*doPrint)(CPrinter* printer) = nullptr;

    // The print pane.
    void (*setUpPageStrips)(CPane* pane, CPrinter* printer, short pageWidth, short pageHeight) = nullptr;
    void (*resetPrintLayout)(CPane* pane) = nullptr;
    void (*beginPrinting)(CPane* pane, short* firstPage, short* lastPage) = nullptr;
    void (*drawPrintedPage)(CPane* pane, short page, short pageWidth, short pageHeight, CPrinter* printer)
        = nullptr;
    void (*endPrinting)(CPane* pane) = nullptr;
};

void SetDocumentServices(const DocumentServices& services);
const DocumentServices& GetDocumentServices();
