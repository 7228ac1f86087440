/*
 * Runs the Carbon Printing Manager for a document. OpenPrintManager and ClosePrintManager bracket
 * a session with PMBegin and PMEnd and keep track of the current resource file, which a session
 * may change. Within a session, ValidatePageFormat makes or checks the page format first, and the
 * dialogs, measurements and print loop then work from that format and the print settings.
 * PrintDocument alternates between the document, which chooses page ranges and draws, and the
 * printing system, which supplies a port per page. Failures mostly travel as exceptions, while
 * cancelling ends a command quietly.
 */
#include "views/PrinterCarbon.h"

#include "framework/Application.h"
#include "framework/Document.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "framework/ToolboxCalls.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cmath>

namespace {

constexpr const char* kSource = "CPrinterCarbon";

// Turns a failed status into an exception, so that calls can follow one another without a test
// after each.
void RaiseOnPMErr(OSStatus status)
{
    if (status != noErr)
        RaiseError(OSErr(status));
}

// Drops the fraction toward zero: 783.9 becomes 783 and -18.7 becomes -18.
short Truncated(double v) { return short(std::trunc(v)); }

} // namespace

// With a stored format, the session is opened just long enough to decode and validate it. A
// decoding failure is shown to the user but not raised, so the printer still comes into being, and
// ValidatePageFormat makes a default format later if there is none. The stored handle is not
// disposed of here.
CPrinterCarbon::CPrinterCarbon(CDocument* document, Handle storedPageFormat, bool oldPrintRecord)
    : CPrinter(document)
{
    OpenPrintManager(true);
    if (!storedPageFormat)
        return; // the printing system stays open: the first command finds it so
    OSStatus status = noErr;
    if (oldPrintRecord) {
        status = PMConvertOldPrintRecord(storedPageFormat, &itsPrintSettings, &itsPageFormat);
    } else {
        status = PMUnflattenPageFormat(storedPageFormat, &itsPageFormat);
    }
    if (status == noErr && itsPageFormat) {
        Boolean changed = false;
        status = PMValidatePageFormat(itsPageFormat, &changed);
        // Settings exist at this point only if an old print record was converted; the flattened
        // form fills in the page format alone.
        if (status == noErr && itsPrintSettings)
            status = PMValidatePrintSettings(itsPrintSettings, &changed);
    }
    if (status != noErr)
        ShowErrorAlert(OSErr(status), 0);
    ClosePrintManager();
}

CPrinterCarbon::~CPrinterCarbon()
{
    if (itsFlatPageFormat)
        DisposeHandle(itsFlatPageFormat);
    // This must happen here: once the base destructor runs, a virtual call no longer reaches this
    // class's override.
    if (printMgrOpen)
        ClosePrintManager();
    if (itsPageFormat)
        PMDisposePageFormat(itsPageFormat);
    if (itsPrintSettings)
        PMDisposePrintSettings(itsPrintSettings);
}

// Answers whether the printing system is open. Sessions do not nest: if one is open already, the
// call answers true without a second PMBegin, and a single close ends it.
bool CPrinterCarbon::OpenPrintManager(bool reportFailure)
{
    // Read before PMBegin, which may make another resource file current.
    short remembered = CurResFile();
    if (!FW_CHECK(!printMgrOpen, kSource))
        return printMgrOpen;
    printMgrOpen = PMBegin() == noErr;
    if (!printMgrOpen) {
        // When the user can be told, the failure becomes an alert followed by kSilentErr, so the
        // caller gets an exception. Otherwise it gets false.
        if (reportFailure && gApplication && gApplication->InteractWithUser(false)) {
            fw::StandardAlertFromLists(0, 1, 0, 1, 0, 0, 1, 0);
            RaiseError(kSilentErr);
        }
        return false;
    }
    itsSavedResFile = remembered;
    short current = CurResFile();
    printResFile = current == remembered ? -1 : current;
    return true;
}

// Does nothing when no session is open, so a repeated close does no harm. The resource file that
// was current before the session becomes current again.
void CPrinterCarbon::ClosePrintManager()
{
    if (!printMgrOpen)
        return;
    printMgrOpen = false;
    PMEnd();
    printResFile = -1;
    if (itsSavedResFile != -1)
        UseResFile(itsSavedResFile);
}

// Guarantees a page format for the methods that call it first. A missing one is created with
// defaults, an existing one is checked again. The printer keeps ownership of the result.
PMPageFormat CPrinterCarbon::ValidatePageFormat()
{
    FW_CHECK(printMgrOpen, kSource);
    if (!itsPageFormat) {
        RaiseOnPMErr(PMNewPageFormat(&itsPageFormat));
        OSStatus status = PMDefaultPageFormat(itsPageFormat);
        if (status != noErr && gApplication && gApplication->InteractWithUser(true))
            ShowErrorAlert(OSErr(status), 0);
    } else {
        Boolean changed = false;
        RaiseOnPMErr(PMValidatePageFormat(itsPageFormat, &changed));
    }
    return itsPageFormat;
}

// The handle returned still belongs to the printer: the next call or the destructor disposes of
// it, so a caller that keeps the data needs its own copy.
Handle CPrinterCarbon::FlattenPageFormat()
{
    FW_CHECK(printMgrOpen, kSource);
    ValidatePageFormat();
    if (itsFlatPageFormat) {
        DisposeHandle(itsFlatPageFormat);
        // Cleared before flattening, because that may raise and the destructor would then dispose
        // of the old handle a second time.
        itsFlatPageFormat = nullptr;
    }
    RaiseOnPMErr(PMFlattenPageFormat(itsPageFormat, &itsFlatPageFormat));
    return itsFlatPageFormat;
}

// A null pointer skips that result. The three queries come before the first assignment, so an
// error leaves the caller's variables untouched.
void CPrinterCarbon::GetPageRects(Rect* paper, Rect* page, short* hRes, short* vRes)
{
    ValidatePageFormat();
    PMRect paperRect, pageRect;
    PMResolution res;
    RaiseOnPMErr(PMGetAdjustedPaperRect(itsPageFormat, &paperRect));
    RaiseOnPMErr(PMGetAdjustedPageRect(itsPageFormat, &pageRect));
    RaiseOnPMErr(PMGetResolution(itsPageFormat, &res));
    if (paper)
        *paper = Rect { Truncated(paperRect.top), Truncated(paperRect.left), Truncated(paperRect.bottom),
            Truncated(paperRect.right) };
    if (page)
        *page = Rect { Truncated(pageRect.top), Truncated(pageRect.left), Truncated(pageRect.bottom),
            Truncated(pageRect.right) };
    if (hRes)
        *hRes = Truncated(res.hRes);
    if (vRes)
        *vRes = Truncated(res.vRes);
}

double CPrinterCarbon::GetScale()
{
    ValidatePageFormat();
    double scale = 100;
    RaiseOnPMErr(PMGetScale(itsPageFormat, &scale));
    // The printing system speaks in percent, callers in factors: 50 becomes 0.5.
    return scale / 100;
}

bool CPrinterCarbon::RunPageSetupDialog()
{
    ValidatePageFormat();
    Boolean accepted = false;
    RaiseOnPMErr(PMPageSetupDialog(itsPageFormat, &accepted));
    return accepted;
}

bool CPrinterCarbon::RunPrintDialog()
{
    ValidatePageFormat();
    Boolean changed = false;
    if (!itsPrintSettings) {
        RaiseOnPMErr(PMNewPrintSettings(&itsPrintSettings));
        RaiseOnPMErr(PMDefaultPrintSettings(itsPrintSettings));
    } else if (PMValidatePrintSettings(itsPrintSettings, &changed) != noErr) {
        // Settings that no longer validate are reset to defaults instead of stopping the dialog.
        RaiseOnPMErr(PMDefaultPrintSettings(itsPrintSettings));
    }
    UInt32 last = 0;
    // A last page this large stands for the whole document, so the dialog is given "all pages" and
    // not a number.
    if (PMGetLastPage(itsPrintSettings, &last) == noErr && last >= 9999)
        PMSetLastPage(itsPrintSettings, kPMPrintAllPages, false);
    Boolean accepted = false;
    OSStatus status = PMPrintDialog(itsPrintSettings, itsPageFormat, &accepted);
    // Cancelling is an answer, not an error, and comes back as false.
    if (status != noErr && status != kPMCancel)
        RaiseError(OSErr(status));
    return status == noErr && accepted;
}

bool CPrinterCarbon::ResetPrintSettings()
{
    if (!itsPrintSettings)
        RaiseOnPMErr(PMNewPrintSettings(&itsPrintSettings));
    RaiseOnPMErr(PMDefaultPrintSettings(itsPrintSettings));
    PMSetFirstPage(itsPrintSettings, 1, false);
    PMSetLastPage(itsPrintSettings, kPMPrintAllPages, false);
    PMSetCopies(itsPrintSettings, 1, false);
    return true;
}

void CPrinterCarbon::PrintDocument()
{
    ValidatePageFormat();
    if (!itsPrintSettings)
        ResetPrintSettings();
    UInt32 firstRead = 1, lastRead = kPMPrintAllPages;
    RaiseOnPMErr(PMGetFirstPage(itsPrintSettings, &firstRead));
    RaiseOnPMErr(PMGetLastPage(itsPrintSettings, &lastRead));
    short first = short(firstRead);
    // The document works with 16-bit page numbers, so a last page of 32000 or more is passed as
    // 9999, while 31999 goes through unchanged.
    bool allPages = lastRead >= 32000;
    short last = allPages ? short(9999) : short(lastRead);

    Boolean formatChanged = false, settingsChanged = false;
    RaiseOnPMErr(PMValidatePageFormat(itsPageFormat, &formatChanged));
    RaiseOnPMErr(PMValidatePrintSettings(itsPrintSettings, &settingsChanged));
    // The strips were cut for the earlier format; clearing them makes the loop below ask the
    // document for new ones.
    if (formatChanged || settingsChanged)
        ClearPagination();

    itsDocument->BeginPrintRange(&first, &last);
    PMSetFirstPage(itsPrintSettings, 1, false);
    // The job numbers its own pages from 1: document pages 5 to 8 become 1 to 4. An empty range
    // gives 0.
    PMSetLastPage(itsPrintSettings, UInt32(std::max(0, last - first + 1)), false);

    short remembered = printResFile;
    PMPrintContext context = nullptr;
    RaiseOnPMErr(PMBeginDocument(itsPrintSettings, itsPageFormat, &context));
    printResFile = CurResFile();
    bool pageBegun = false;
    try {
        while (itsDocument->AdvanceToPage(&first, &last)) {
            // SetPageRange may change these copies, while first and last stay as AdvanceToPage
            // left them.
            short rangeFirst = first, rangeLast = last;
            try {
                itsDocument->SetPageRange(&rangeFirst, &rangeLast);
                if (!HavePagination())
                    itsDocument->UpdatePageSize();
                if (!HavePagination()) {
                    itsDocument->EndPrinting();
                    break;
                }
                for (short page = rangeFirst; page <= rangeLast; ++page) {
                    RaiseOnPMErr(PMBeginPage(context, nullptr));
                    pageBegun = true;
                    GrafPtr port = nullptr;
                    RaiseOnPMErr(PMGetGrafPtr(context, &port));
                    SetPort(port);
                    Rect bounds;
                    GetPortBounds(port, &bounds);
                    RgnHandle visible = NewRgn(), boundsRgn = NewRgn();
                    GetPortVisibleRegion(port, visible);
                    RectRgn(boundsRgn, &bounds);
                    SectRgn(visible, boundsRgn, visible);
                    SetPortVisibleRegion(port, visible);
                    DisposeRgn(visible);
                    DisposeRgn(boundsRgn);
                    itsDocument->PrintPage(page);
                    // Cleared before PMEndPage, so that if that call fails the handler below does
                    // not end the page again.
                    pageBegun = false;
                    RaiseOnPMErr(PMEndPage(context));
                }
                itsDocument->EndPrinting();
            } catch (...) {
                // Closes the range for the document before the outer handler closes the job.
                itsDocument->EndPrinting();
                throw;
            }
            // Moves past the pages just printed: a range of 3 to 6 starting from 3 continues at 7.
            first = short(first + (rangeLast - rangeFirst + 1));
            if (rangeLast < rangeFirst)
                break; // nothing was printed: no progress can be made
        }
        if (remembered != -1)
            UseResFile(remembered);
        printResFile = remembered;
        OSStatus status = PMEndDocument(context);
        // Tells the handler that the job has ended, so an error raised below does not end it
        // twice.
        context = nullptr;
        itsDocument->EndPrintJob();
        if (status != noErr && status != kPMCancel)
            RaiseError(OSErr(status));
    } catch (const CException& e) {
        if (context) {
            if (pageBegun)
                PMEndPage(context);
            printResFile = remembered;
            PMEndDocument(context);
            itsDocument->EndPrintJob();
        }
        if (allPages)
            PMSetLastPage(itsPrintSettings, kPMPrintAllPages, false);
        // A cancelled job returns as if finished; other errors go on to the caller.
        if (e.error != kPMCancel)
            throw;
        return;
    }
    // Puts back "all pages", which the page count for this job had replaced in the settings.
    if (allPages)
        PMSetLastPage(itsPrintSettings, kPMPrintAllPages, false);
}
