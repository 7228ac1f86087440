// CPrinterCarbon: the printer over the printing system's page format and print settings: page
// setup and print dialogs, page and paper rectangles, the stored page format, and the print
// loop, which asks the document which pages to print and lets it draw each one.
#pragma once

#include "platform/printing/printing.h"
#include "views/Printer.h"

class CPrinterCarbon : public CPrinter {
public:
    CPrinterCarbon(CDocument* document, Handle storedPageFormat, bool oldPrintRecord);
    ~CPrinterCarbon() override;

    bool OpenPrintManager(bool reportFailure) override;
    void ClosePrintManager() override;
    void GetPageRects(Rect* paper, Rect* page, short* hRes, short* vRes) override;
    double GetScale() override;
    bool RunPageSetupDialog() override;
    bool RunPrintDialog() override;
    bool ResetPrintSettings() override;
    void PrintDocument() override;

    virtual PMPageFormat ValidatePageFormat();
    virtual Handle FlattenPageFormat();

    PMPageFormat GetPageFormat() const { return itsPageFormat; }
    PMPrintSettings GetPrintSettings() const { return itsPrintSettings; }

private:
    Handle itsFlatPageFormat = nullptr; // owned
    PMPageFormat itsPageFormat = nullptr;
    PMPrintSettings itsPrintSettings = nullptr;
    short itsSavedResFile = -1; // current when the printing system was opened
};
