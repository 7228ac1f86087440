// The Printing Manager (the older, session-less calls): page formats and print settings, the
// page setup and print dialogs, page geometry, flattening, and the document and page brackets.
//
// A page format is a GTK page setup (paper, orientation, margins) and a scale; print settings
// are GTK print settings with the page range and copies. Geometry is in points (72 dpi):
// the adjusted page rectangle is {0, 0, page height, page width} divided by the scale, the
// paper rectangle the same around it. The printing port of a page is a port of our drawing
// layer over the adjusted page rectangle; what is drawn into it is recorded and, when the
// document ends, drawn again at four times the resolution and painted onto the printer's page
// (gtk: GtkPrintOperation; headless: a PDF file, see printing_headless.h).
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/quickdraw/quickdraw.h"

struct OpaquePMPageFormat;
struct OpaquePMPrintSettings;
struct OpaquePMPrintContext;
using PMPageFormat = OpaquePMPageFormat*;
using PMPrintSettings = OpaquePMPrintSettings*;
using PMPrintContext = OpaquePMPrintContext*;

struct PMRect {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
};

struct PMResolution {
    double hRes = 72;
    double vRes = 72;
};

constexpr UInt32 kPMPrintAllPages = 0xFFFFFFFF;
constexpr PMPageFormat kPMNoPageFormat = nullptr;
constexpr PMPrintSettings kPMNoPrintSettings = nullptr;

enum : OSStatus {
    kPMNoError = 0,
    kPMOutOfScope = -30871, // a call outside PMBegin/PMEnd
    kPMInvalidPrintSettings = -30875,
    kPMInvalidPageFormat = -30876,
    kPMValueOutOfRange = -30877,
};

// ---- The printing system ----
// Calls other than the dispose calls answer kPMOutOfScope unless the system is open. PMBegin
// and PMEnd nest.
OSStatus PMBegin();
OSStatus PMEnd();
OSStatus PMError(); // the last call's result

// ---- Page formats ----
OSStatus PMNewPageFormat(PMPageFormat* pageFormat);
// Letter paper with a 576 x 720 page (margins 18 left and right, 36 top and bottom), portrait,
// 100 %.
OSStatus PMDefaultPageFormat(PMPageFormat pageFormat);
// Brings values the printer cannot take back into range; *result tells whether anything changed.
OSStatus PMValidatePageFormat(PMPageFormat pageFormat, Boolean* result);
OSStatus PMDisposePageFormat(PMPageFormat pageFormat);
// The flattened form: "KVPF", u16 version 1, u32 length, then that many bytes of key-file text
// (the page setup and a print-settings group holding the scale). Unflattening anything else
// gives the default format.
OSStatus PMFlattenPageFormat(PMPageFormat pageFormat, Handle* flatFormat);
OSStatus PMUnflattenPageFormat(Handle flatFormat, PMPageFormat* pageFormat);
// Old print records give the default format and settings.
OSStatus PMConvertOldPrintRecord(
    Handle printRecordHandle, PMPrintSettings* printSettings, PMPageFormat* pageFormat);

// ---- Geometry ----
OSStatus PMGetAdjustedPaperRect(PMPageFormat pageFormat, PMRect* paperRect);
OSStatus PMGetAdjustedPageRect(PMPageFormat pageFormat, PMRect* pageRect);
OSStatus PMGetResolution(PMPageFormat pageFormat, PMResolution* res); // 72 x 72
OSStatus PMGetScale(PMPageFormat pageFormat, double* scale); // percent
OSStatus PMSetScale(PMPageFormat pageFormat, double scale); // 1 to 1000 percent

// ---- Print settings ----
OSStatus PMNewPrintSettings(PMPrintSettings* printSettings);
// First page 1, all pages, one copy.
OSStatus PMDefaultPrintSettings(PMPrintSettings printSettings);
OSStatus PMValidatePrintSettings(PMPrintSettings printSettings, Boolean* result);
OSStatus PMDisposePrintSettings(PMPrintSettings printSettings);
OSStatus PMGetFirstPage(PMPrintSettings printSettings, UInt32* first);
OSStatus PMSetFirstPage(PMPrintSettings printSettings, UInt32 first, Boolean lock);
OSStatus PMGetLastPage(PMPrintSettings printSettings, UInt32* last); // kPMPrintAllPages for all
OSStatus PMSetLastPage(PMPrintSettings printSettings, UInt32 last, Boolean lock);
OSStatus PMGetCopies(PMPrintSettings printSettings, UInt32* copies);
OSStatus PMSetCopies(PMPrintSettings printSettings, UInt32 copies, Boolean lock);

// ---- Dialogs ----
OSStatus PMPageSetupDialog(PMPageFormat pageFormat, Boolean* accepted);
// Shows the page range (all pages when the last page is kPMPrintAllPages), copies and printer.
OSStatus PMPrintDialog(PMPrintSettings printSettings, PMPageFormat constPageFormat, Boolean* accepted);

// ---- The job ----
// Pages are recorded between PMBeginPage and PMEndPage and sent to the printer by
// PMEndDocument: kPMCancel when the user cancelled, kPMGeneralError when printing failed.
OSStatus PMBeginDocument(
    PMPrintSettings printSettings, PMPageFormat pageFormat, PMPrintContext* printContext);
OSStatus PMEndDocument(PMPrintContext printContext);
// pageFrame is accepted and ignored (the page is the adjusted page rectangle).
OSStatus PMBeginPage(PMPrintContext printContext, const PMRect* pageFrame);
OSStatus PMEndPage(PMPrintContext printContext);
// The port of the page begun last; kPMOutOfScope between pages.
OSStatus PMGetGrafPtr(PMPrintContext printContext, GrafPtr* grafPort);
