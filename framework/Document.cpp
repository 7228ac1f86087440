/*
 * Gives a window's director a file and a printer, and makes the same operations reachable from
 * menu commands and from Apple events. Menu commands act directly and then, when the application
 * routes through Apple events, send the matching event marked not to be executed. Incoming close,
 * save and print events are unpacked here and end in Close, Save or the print service. Printing
 * goes through one installed table of services, with the page count worked out from the printer's
 * strips. Save and SaveToFile only return false at this level, so a subclass has to do the
 * writing.
 */
#include "framework/Document.h"

#include "framework/AppleEvent.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/DescUtilities.h"
#include "framework/DocumentLink.h"
#include "framework/Exceptions.h"
#include "framework/File.h"
#include "framework/FileElement.h"
#include "framework/FileSel.h"
#include "framework/Property.h"
#include "framework/ToolboxCalls.h"
#include "framework/ViewLink.h"
#include "platform/aliases/filedescs.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/text/compare.h"

#include <cstring>

namespace {

constexpr const char* kSource = "CDocument_";
constexpr DescType kClassDocument = FourCC("docu");
constexpr DescType kClassFile = FourCC("file");
constexpr DescType kPropModified = FourCC("imod");
constexpr DescType kPropName = FourCC("pnam");
constexpr OSErr kTooManyPages = -30870;

enum : long { cmdSave = 5, cmdSaveAs = 6, cmdRevert = 7, cmdPageSetup = 8, cmdPrint = 9 };

// Close takes no save option, so HandleCloseEvent parks the event's option here while Close runs.
OSType gCloseSaveOption = kAEAsk;
DocumentServices gDocumentServices;

// A name that may become the name of a file on disk: not empty, no path separator, never "."
// or "..". Anything else is refused before any file is touched.
bool IsFileName(const CString& name)
{
    long n = name.GetLength();
    if (n == 0 || n > 255)
        return false;
    const UniChar* c = name.GetChars();
    bool onlyPeriods = true;
    for (long i = 0; i < n; ++i) {
        if (c[i] == '/' || c[i] == ':' || c[i] == 0)
            return false;
        if (c[i] != '.')
            onlyPeriods = false;
    }
    // A name of periods alone is refused at any length, so "..." fails as well, while ".a" passes.
    return !onlyPeriods;
}

} // namespace

// The table is copied, so the caller's struct need not outlive the call. Whoever installs
// makePrinter must install the page and print pane functions too: once a document has a printer or
// a print pane, those are called without a null test.
void SetDocumentServices(const DocumentServices& services) { gDocumentServices = services; }
const DocumentServices& GetDocumentServices() { return gDocumentServices; }

OSType GetCloseSaveOption() { return gCloseSaveOption; }
void SetCloseSaveOption(OSType option) { gCloseSaveOption = option; }

// ---- Construction ----

CDocument::CDocument(bool printable)
    : CDirector(gApplication)
    , CAppleEventObject(false)
{
    // During construction virtual calls stop at this class, so the MakePrinter inside InitPrinting
    // is the one below, not a subclass override. A subclass that needs its own can pass false and
    // call EnsurePrinter(true) once it is constructed.
    if (printable)
        CDocument::InitPrinting();
}

CDocument::~CDocument()
{
    if (itsFile)
        delete AssertValidObject(itsFile);
    itsFile = nullptr;
    // CPrinter is only declared here, not defined, so the printer has to be deleted by the service
    // layer that made it.
    if (itsPrinter && gDocumentServices.deletePrinter)
        gDocumentServices.deletePrinter(itsPrinter);
    itsPrinter = nullptr;
}

// Creates at most one printer. If no makePrinter service is installed the pointer stays null, and
// a later call tries again.
void CDocument::EnsurePrinter(bool create)
{
    if (create && !itsPrinter)
        InitPrinting();
}

// ---- Events about the document ----

void CDocument::SendCloseEvent(AESendMode mode) { SendToSelf(kAECoreSuite, kAEClose, true, mode); }

void CDocument::SendPrintEvent(AESendMode mode)
{
    SendToSelf(kCoreEventClass, kAEPrintDocuments, true, mode);
}

void CDocument::SendSaveEvent(bool withFile, AESendMode mode)
{
    if (!FW_CHECK(itsFile, kSource))
        return;
    AppleEvent event;
    MakeEventToSelf(kAECoreSuite, kAESave, true, &event);
    CWatchDesc watch(&event);
    if (withFile) {
        FSSpec spec;
        OSErr err = noErr;
        try {
            err = itsFile->GetFSSpec(&spec);
        } catch (const CException& e) {
            // GetFSSpec may fail by returning a code or by throwing. Both end up in err, so either
            // way the event falls back to the file's own descriptor.
            err = e.error;
        }
        if (err == noErr) {
            UInt8 bytes[qb::aliases::kFSSpecDescSize];
            qb::aliases::FSSpecToBytes(spec, bytes);
            RaiseOnOSErr(AEPutParamPtr(&event, keyAEFile, typeFSS, bytes, sizeof bytes));
        } else {
            // A name without an FSSpec form travels as the file's own descriptor.
            AEDesc file;
            itsFile->GetFileRef().MakeAEDesc(&file);
            CWatchDesc watchFile(&file);
            RaiseOnOSErr(AEPutParamDesc(&event, keyAEFile, &file));
        }
    }
    SendEvent(&event, mode);
}

void CDocument::SendOpenEvent(AESendMode mode)
{
    if (!FW_CHECK(itsFile, kSource))
        return;
    FSSpec spec;
    // Unlike SendSaveEvent there is no fallback: a file without an FSSpec raises here and no event
    // is sent.
    RaiseOnOSErr(itsFile->GetFSSpec(&spec));
    UInt8 bytes[qb::aliases::kFSSpecDescSize];
    qb::aliases::FSSpecToBytes(spec, bytes);
    AEDescList list;
    CreateEmptyList(&list);
    CWatchDesc watchList(&list);
    AppendListPtr(&list, typeFSS, bytes, sizeof bytes);
    AppleEvent event;
    // The open event is addressed to the application, not to this document, and carries the file
    // in a list of one as its direct object.
    ApplicationObject()->MakeEventToSelf(kCoreEventClass, kAEOpenDocuments, false, &event);
    CWatchDesc watch(&event);
    RaiseOnOSErr(AEPutParamDesc(&event, keyDirectObject, &list));
    SendEvent(&event, mode | kAENeverInteract);
}

// Close asks this before it touches the file, so an override that returns false leaves the
// document as it was.
bool CDocument::ConfirmClose(bool) { return true; }

// The base accepts no type at all. A save event that carries one therefore fails before Save,
// unless a subclass overrides this.
void CDocument::SetFileType(OSType) { RaiseException(errAEWrongDataType, 9); }

// ---- Printing ----

void CDocument::InitPrinting()
{
    MakePrinter();
    // Starting values that stand until ReadPageRect measures the printer's real page.
    pageWidth = 576;
    pageHeight = 720;
}

void CDocument::MakePrinter()
{
    if (gDocumentServices.makePrinter)
        itsPrinter = gDocumentServices.makePrinter(this, nullptr, false);
}

// Needs a printer; UpdatePageSize and SetPageRange both test for one first. Only the extent is
// kept: a page from left 18 to right 594 gives a width of 576.
void CDocument::ReadPageRect()
{
    Rect page { 0, 0, 0, 0 };
    gDocumentServices.getPageRect(itsPrinter, &page);
    pageWidth = short(page.right - page.left);
    pageHeight = short(page.bottom - page.top);
}

void CDocument::UpdatePageSize()
{
    if (!itsPrinter)
        return;
    ReadPageRect();
    if (itsPrintPane)
        gDocumentServices.setUpPageStrips(itsPrintPane, itsPrinter, pageWidth, pageHeight);
    else
        gDocumentServices.clearPagination(itsPrinter);
}

// Pagination is worked out on demand: if the printer has none yet, UpdatePageSize sets it up
// before the strips are counted. Without a printer the count is 0.
short CDocument::CountPages()
{
    if (!itsPrinter)
        return 0;
    if (!gDocumentServices.havePagination(itsPrinter)) {
        try {
            UpdatePageSize();
        } catch (...) {
            // A failed set-up may leave the pane half arranged for printing, so its layout is
            // reset before the error travels on.
            if (itsPrintPane)
                gDocumentServices.resetPrintLayout(itsPrintPane);
            throw;
        }
    }
    short rows = 0, columns = 0;
    gDocumentServices.getStripCounts(itsPrinter, &rows, &columns);
    // Multiplied as long and checked before narrowing: 3 rows by 2 columns is 6 pages, but 200 by
    // 200 is 40000, which a short cannot hold.
    long pages = long(rows) * long(columns);
    if (pages > 999) {
        if (itsPrintPane)
            gDocumentServices.resetPrintLayout(itsPrintPane);
        RaiseException(kTooManyPages, 4);
    }
    return short(pages);
}

// Puts the range in order, then cuts its end to the page count: 9 to 2 in a document of 5 pages
// becomes 2 to 5. The start is not cut, so 7 to 9 becomes 7 to 5, an empty range that
// AdvanceToPage refuses. The pane gets the pointers last and may adjust the settled range.
void CDocument::SetPageRange(short* firstPage, short* lastPage)
{
    if (!FW_CHECK(itsPrinter, kSource))
        return;
    ReadPageRect();
    if (*firstPage > *lastPage)
        std::swap(*firstPage, *lastPage);
    short count = CountPages();
    if (*lastPage > count)
        *lastPage = count;
    if (itsPrintPane)
        gDocumentServices.beginPrinting(itsPrintPane, firstPage, lastPage);
}

void CDocument::PrintPage(short page)
{
    if (itsPrintPane)
        gDocumentServices.drawPrintedPage(itsPrintPane, page, pageWidth, pageHeight, itsPrinter);
}

void CDocument::EndPrinting()
{
    if (itsPrintPane)
        gDocumentServices.endPrinting(itsPrintPane);
}

// Lends the document another pane or printer for a job; a null argument keeps its own. There is a
// single saved pair, so calls must not nest, and RestorePrintSource must run before the document
// is deleted, because the destructor deletes whatever itsPrinter holds.
void CDocument::UsePrintSource(CPane* pane, CPrinter* printer)
{
    itsSavedPrintPane = itsPrintPane;
    itsSavedPrinter = itsPrinter;
    if (pane)
        itsPrintPane = pane;
    if (printer)
        itsPrinter = printer;
}

// Call this only after UsePrintSource. Otherwise the saved fields are null and the document would
// lose its pane and printer.
void CDocument::RestorePrintSource()
{
    itsPrintPane = itsSavedPrintPane;
    itsPrinter = itsSavedPrinter;
    itsSavedPrintPane = nullptr;
    itsSavedPrinter = nullptr;
}

// Orders and cuts the range as SetPageRange does, but neither measures the page again nor notifies
// the pane.
void CDocument::BeginPrintRange(short* firstPage, short* lastPage)
{
    if (*firstPage > *lastPage)
        std::swap(*firstPage, *lastPage);
    short count = CountPages();
    if (*lastPage > count)
        *lastPage = count;
}

bool CDocument::AdvanceToPage(short* firstPage, short* lastPage)
{
    // Neither number is changed. With 5 pages, 2 to 5 answers true, and 6 to 5 answers false.
    return *lastPage >= *firstPage && *firstPage <= CountPages();
}

void CDocument::EndPrintJob()
{
    if (itsWindow && GetViewServices().redrawWindow)
        GetViewServices().redrawWindow(itsWindow);
}

// ---- Saving ----

bool CDocument::Save() { return false; }
bool CDocument::SaveToFile(CFileSel&) { return false; }

bool CDocument::SaveAs()
{
    CFileSel selection;
    AskSaveFile(selection);
    // A cancelled or unusable selection ends here, before SaveToFile is called.
    if (selection.GetKind() == CFileSel::kTypeNone || !selection.IsValid())
        return false;
    fw::SetWatchCursor();
    return SaveToFile(selection);
}

void CDocument::AskSaveFile(CFileSel& selection)
{
    Str255 prompt = { 0 };
    if (Handle h = GetResource(FourCC("STR "), 150)) {
        // The copy is bounded by both the resource size and its length byte: a length of 20 copies
        // 21 bytes, but only 10 if the resource holds 10. The zeroed buffer covers the rest.
        std::memcpy(prompt, *h, std::min<size_t>(size_t(GetHandleSize(h)), size_t((*h)[0]) + 1));
    }
    Str255 name;
    GetName(name);
    CString defaultName;
    if (itsFile)
        itsFile->GetNameString(defaultName); // the full Unicode name
    else
        defaultName.AssignPString(name);
    selection.PutFileDefault(prompt, defaultName, fileType);
}

// The file's name wins over the window title; with neither, the result is the empty string.
void CDocument::GetName(Str255 out)
{
    out[0] = 0;
    if (itsFile && itsFile->HasFileRef())
        itsFile->GetName(out);
    else if (itsWindow && gDocumentServices.windowTitle)
        gDocumentServices.windowTitle(itsWindow, out);
}

void CDocument::SetOptionFlag(UInt8 flag) { optionFlag = flag; }

void CDocument::SetName(ConstStr255Param name) { SetNameString(CString(name)); }

// Without a file only the window title changes. Otherwise each check comes before the rename and
// the rename before the title, so an error raised on the way leaves the old title showing.
void CDocument::SetNameString(const CString& name)
{
    Str255 title;
    name.GetPString(title);
    if (!itsFile || !itsFile->HasFileRef()) {
        CDirector::SetName(title);
        return;
    }
    if (!IsFileName(name))
        RaiseError(bdNamErr);
    CFileRef current = itsFile->GetFileRef();
    CFileRef folder;
    current.GetParent(folder);
    CFileRef renamed(folder, name);
    CheckNotOpen(renamed);
    if (current.Exists()) {
        // Never onto another item: only the document's own file may already bear the name
        // (a change of letter case).
        if (renamed.Exists() && !renamed.IsSameFile(current))
            RaiseError(dupFNErr);
        itsFile->RenameString(name);
    }
    CDirector::SetName(title);
}

// There is no result to return, so an override can refuse only by raising, which stops
// SetNameString before the rename.
void CDocument::CheckNotOpen(const CFileRef&) { }

// ---- Closing ----

bool CDocument::Close(bool quitting)
{
    // The question comes first, while the file is still open and a refusal costs nothing.
    if (!ConfirmClose(quitting))
        return false;
    if (itsFile)
        itsFile->CloseFile();
    return CDirector::Close(quitting);
}

void CDocument::RetargetFile(const FSSpec& spec)
{
    // The new file is looked at before the document lets go of its own: a file that cannot
    // be taken leaves the document with its file, and the error goes to the reply.
    CFileRef target(spec);
    if (!target.Exists())
        RaiseError(fnfErr);
    // A package is a folder on disk but counts as a document, so only plain folders are refused.
    if (target.IsFolder() && !target.IsPackage())
        RaiseError(fnfErr);
    // The old reference and open state are kept so that the handler below can put the document
    // back on its file.
    CFileRef previous = itsFile->GetFileRef();
    bool wasOpen = itsFile->IsOpen();
    itsFile->CloseFile();
    try {
        itsFile->SpecifyFSSpec(spec);
        itsFile->Open(fsRdWrPerm);
    } catch (...) {
        try {
            itsFile->CloseFile();
            itsFile->SpecifyFileRef(previous);
            if (wasOpen)
                itsFile->Open(fsRdWrPerm);
        } catch (const CException&) {
        }
        // A second failure during the restore has been swallowed by now, so this passes on the
        // first error, the one that explains why the new file was not taken.
        throw;
    }
}

namespace {

// True when the event's "kfil" names another file than the document's own (volume, folder,
// and the name without regard to case or diacritical marks).
bool NamesAnotherFile(CFile* file, const FSSpec& given)
{
    FSSpec own;
    try {
        // An error code alone does not settle the matter: if a name was filled in, the comparison
        // below still decides.
        if (file->GetFSSpec(&own) != noErr && own.name[0] == 0)
            return true;
    } catch (const CException& e) {
        // A name that Mac OS Roman cannot hold has no FSSpec, so no FSSpec can name it.
        if (e.error == bdNamErr)
            return true;
        throw;
    }
    // Within one folder "Report" and "report" count as the same file, so no switch takes place.
    return !(own.vRefNum == given.vRefNum && own.parID == given.parID
        && EqualString(own.name, given.name, false, false));
}

// When the parameter is absent the result is false and spec is left unset, so callers must test
// the result before using it. A malformed one raises.
bool ReadFileParam(CAppleEvent* event, FSSpec& spec)
{
    UInt8 bytes[qb::aliases::kFSSpecDescSize];
    if (!event->GetOptionalParamPtr(keyAEFile, typeFSS, sizeof bytes, bytes))
        return false;
    RaiseOnOSErr(qb::aliases::FSSpecFromBytes(bytes, sizeof bytes, spec));
    return true;
}

} // namespace

void CDocument::HandleCloseEvent(CAppleEvent* event)
{
    // The optional parameters are read before the check for parameters left unread.
    OSType option = kAEAsk;
    event->GetOptionalParamCode(keyAESaveOptions, typeEnumerated, &option);
    FSSpec spec;
    bool hasFile = ReadFileParam(event, spec);
    event->CheckRequiredParams();
    // The file matters only when saving was asked for. With any other option it has been read,
    // which satisfies the check above, but is ignored.
    if (option == kAEYes && hasFile && itsFile && NamesAnotherFile(itsFile, spec))
        RetargetFile(spec);
    // The earlier value is put back rather than a fixed default, so an option set by an enclosing
    // event survives. The restore uses only a local and a global, and so does not depend on the
    // document still existing after Close.
    OSType previous = gCloseSaveOption;
    gCloseSaveOption = option;
    try {
        Close(false);
    } catch (...) {
        gCloseSaveOption = previous;
        throw;
    }
    gCloseSaveOption = previous;
}

void CDocument::HandleSaveEvent(CAppleEvent* event)
{
    FSSpec spec;
    bool hasFile = ReadFileParam(event, spec);
    OSType type = 0;
    bool hasType = event->GetOptionalParamCode(keyAEFileType, typeType, &type);
    event->CheckRequiredParams();
    if (hasFile && itsFile) {
        if (NamesAnotherFile(itsFile, spec))
            RetargetFile(spec);
    } else if (!hasFile && !itsFile && !event->CanInteract(true)) {
        // There is neither a file to save into nor a user who may be asked for one.
        RaiseError(errAEEventNotHandled);
    }
    // The type is applied after any switch of file and before the save, so it concerns the file
    // about to be written.
    if (hasType)
        SetFileType(type);
    Save();
}

void CDocument::PrintFromAppleEvent(CAppleEvent* event)
{
    event->CheckRequiredParams();
    if (itsPrinter && gDocumentServices.doPrint)
        gDocumentServices.doPrint(itsPrinter);
}

// ---- Commands ----

void CDocument::HandleCommand(long command)
{
    CApplication* app = gApplication;
    bool routed = app && app->RoutesThroughAppleEvents();
    switch (command) {
    case cmdSave: {
        // Read before Save, which may give the document its first file; the event then has to name
        // that file.
        bool hadFile = itsFile != nullptr;
        fw::SetWatchCursor();
        Save();
        // Still without a file means nothing was saved under a name, and SendSaveEvent requires
        // one. The work is already done, so kAEDontExecute sends the event for recording only.
        if (routed && itsFile)
            SendSaveEvent(!hadFile, kAEDontExecute);
        break;
    }
    case cmdSaveAs:
        SaveAs();
        if (routed && itsFile)
            SendSaveEvent(true, kAEDontExecute);
        break;
    case cmdPageSetup:
        if (itsPrinter && gDocumentServices.doPageSetup)
            gDocumentServices.doPageSetup(itsPrinter);
        break;
    case cmdPrint:
        if (itsPrinter && gDocumentServices.doPrint)
            gDocumentServices.doPrint(itsPrinter);
        if (routed)
            SendPrintEvent(kAEDontExecute);
        break;
    default:
        // cmdRevert has no case here, so it also goes up to CDirector unless a subclass handles
        // it.
        CDirector::HandleCommand(command);
        break;
    }
}

void CDocument::EnableMenuCommands()
{
    CDirector::EnableMenuCommands();
    CBartender* bar = gMenuBar;
    if (!bar)
        return;
    bar->EnableCommand(cmdSaveAs);
    if (IsDirty())
        bar->EnableCommand(cmdSave);
    // Reverting needs a file to go back to, so unsaved changes alone are not enough.
    if (IsDirty() && itsFile)
        bar->EnableCommand(cmdRevert);
    if (itsPrinter) {
        bar->EnableCommand(cmdPageSetup);
        bar->EnableCommand(cmdPrint);
    }
}

// ---- The object model ----

CAppleEventObject* CDocument::GetFocusObject()
{
    if (itsWindow && gDocumentServices.windowFocusObject)
        return gDocumentServices.windowFocusObject(itsWindow);
    return nullptr;
}

// Takes the three events the document carries out itself, which leave result untouched; everything
// else goes to the general object handling.
void CDocument::HandleAppleEvent(CAppleEvent* event, AEDesc* result)
{
    OSType cls = event->GetEventClass(), id = event->GetEventID();
    if (cls == kCoreEventClass && id == kAEPrintDocuments)
        return PrintFromAppleEvent(event);
    if (cls == kAECoreSuite && id == kAEClose)
        return HandleCloseEvent(event);
    if (cls == kAECoreSuite && id == kAESave)
        return HandleSaveEvent(event);
    CAppleEventObject::HandleAppleEvent(event, result);
}

void CDocument::Clone(CAppleEvent* event, AEDesc* result) { CAppleEventObject::Clone(event, result); }

CAppleEventObject* CDocument::GetContainer() { return ApplicationObject(); }
DescType CDocument::GetClassCode() { return kClassDocument; }
DescType CDocument::GetDefaultType() { return typeObjectSpecifier; }
void CDocument::GetElementName(Str255 name) { GetName(name); }

void CDocument::GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
    DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon)
{
    // Only the modified flag gets its token here; its boolean type matches what GetProperty later
    // returns for it.
    if (desiredClass == typeProperty && keyForm == formPropertyID && GetTypeCode(keyData) == kPropModified) {
        auto* property = new CProperty(this, kPropModified, typeBoolean);
        property->MakeTokenDesc(token);
        return;
    }
    CAppleEventObject::GetElementToken(
        desiredClass, containerToken, containerClass, keyForm, keyData, token, refcon);
}

void CDocument::GetElementByIndex(DescType elementClass, long index, AEDesc* token)
{
    // Indexes count from 1 and a document has at most one file, in step with CountElementsOfClass.
    // Any other index is left to the base.
    if (elementClass == kClassFile && index == 1 && itsFile) {
        auto* element = new CFileElement(itsFile, this);
        element->MakeTokenDesc(token);
        return;
    }
    CAppleEventObject::GetElementByIndex(elementClass, index, token);
}

void CDocument::CountElementsOfClass(DescType elementClass, long* count)
{
    if (elementClass == kClassFile) {
        *count = itsFile ? 1 : 0;
        return;
    }
    CAppleEventObject::CountElementsOfClass(elementClass, count);
}

void CDocument::GetProperty(DescType property, const AEDesc* requestedTypes, AEDesc* out)
{
    if (property == kPropModified) {
        CreateBooleanDesc(IsDirty(), out);
        return;
    }
    CAppleEventObject::GetProperty(property, requestedTypes, out);
}

void CDocument::SetProperty(DescType property, const AEDesc* data)
{
    if (property == kPropName) {
        Str255 name;
        GetDescPString(data, name, 255);
        // A script that sets the name takes the same path as SetNameString, so it renames the file
        // on disk with all the checks made there.
        SetName(name);
        return;
    }
    CAppleEventObject::SetProperty(property, data);
}
