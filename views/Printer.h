// CPrinter: the abstract printer of a document. It cuts the document's printable area into
// pages by strips (columns of their own widths, rows of their own heights) and drives the page
// setup and print commands, leaving the printing system to a subclass (CPrinterCarbon).
#pragma once

#include "framework/LongQD.h"
#include "platform/base/types.h"
#include "platform/quickdraw/qdtypes.h"

class CDocument;
class CRunArray;

class CPrinter {
public:
    explicit CPrinter(CDocument* document);
    CPrinter(const CPrinter&) = delete;
    CPrinter& operator=(const CPrinter&) = delete;
    virtual ~CPrinter();

    virtual bool OpenPrintManager(bool reportFailure) = 0;
    virtual void ClosePrintManager() = 0;
    virtual void GetPageRects(Rect* paper, Rect* page, short* hRes, short* vRes) = 0;
    virtual double GetScale() = 0;
    virtual bool DoPageSetup();
    virtual void SetPageOrder(UInt8 order);
    virtual bool HavePagination();
    virtual void ClearPagination();
    virtual void SetUniformStrips(long rows, long columns);
    virtual void SetStripWidthToPosition(long strip, long position);
    virtual void SetStripHeightToPosition(long strip, long position);
    virtual void SetAllStripWidths(long width);
    virtual void SetStripWidth(long strip, long width);
    virtual void SetAllStripHeights(long height);
    virtual void SetStripHeight(long strip, long height);
    virtual void GetStripCounts(short* rows, short* columns);
    virtual bool PageToStrips(long page, long* row, long* column); // false for a page that is absent
    virtual void GetPageOrigin(long page, Point32* out);
    virtual void GetPageRect(long page, Rect32* out);
    virtual bool DoPrint();
    virtual bool DoPrintWithoutDialog();
    virtual bool RunPageSetupDialog() = 0;
    virtual bool RunPrintDialog() = 0;
    virtual bool ResetPrintSettings() = 0;
    virtual void PrintDocument() = 0;

    CDocument* GetDocument() const { return itsDocument; }
    UInt8 GetPageOrder() const { return pageOrder; }
    bool IsPrintManagerOpen() const { return printMgrOpen; }
    CRunArray* GetStripWidths() const { return itsStripWidths; }
    CRunArray* GetStripHeights() const { return itsStripHeights; }

protected:
    void UsePrintResFile() const;

    CDocument* itsDocument;
    UInt8 pageOrder = 1; // not 0: down each column first; 0: across each row first
    bool printMgrOpen = false;
    short printResFile = -1; // -1: the application's own file
    CRunArray* itsStripWidths; // the columns
    CRunArray* itsStripHeights; // the rows
};
