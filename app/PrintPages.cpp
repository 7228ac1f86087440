// Printing of pages: the printer made with the page format kept in the note file, the print
// requests run after the current event, and the walk that prints, by the page layout's print
// scope, the current page, the current topic, the whole shown database or the selected
// entries, one database page after another through the body.
#include "app/PrintPages.h"

#include "app/BodyText.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "database/DataBase.h"
#include "database/FlavoredData.h"
#include "database/NoteFile.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "database/Topic.h"
#include "framework/AppleEvent.h"
#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/ToolboxCalls.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "textengine/flavors/scrap.h"
#include "textpanes/FlavoredSteText.h"
#include "views/Window.h"

#include <memory>

// Turns a print command into a chore, then drives the printer, which pulls database pages through
// the document's one body view. PerformPrintCommand sets up the scope and print manager,
// BeginPrintRange opens the job and places the walk, AdvanceToPage moves it by NextPrintPage and
// LoadPrintPage, and FinishPrintJob puts the current page back. The walk's place lives in
// printPage, printWalkCursor and printWalkEnd, and printJobOpen says whether there is a job to
// close. While a job is open gPrinting is raised, and the body's text is borrowed, so the dirty
// flag is saved and restored around each load.
int16_t gPrinting = 0;

namespace {

// Not an owner: it points at the chore handed to the application, and the chore clears it on
// running or being destroyed.
CPrintChore* gPendingPrint = nullptr; // queued, not yet run

enum : long {
    cmdPageSetup = 8,
    cmdPrint = 9,
    cmdPrintDialog = 6001,
    cmdPrintAtOnce = 6002,
    cmdPrintSelectedDialog = 6003,
    cmdPrintSelectedAtOnce = 6004,
};
// Any other scope value takes the default branch of BeginPrintRange and walks the whole shown
// database.
constexpr int16_t kScopePage = 0, kScopeTopic = 1, kScopeSelected = 3;

// The page, or a topic above it up to and including `upTo`, is selected.
bool SelectedForPrinting(CDBPage* page, CDBTopic* upTo)
{
    if (page->IsSelected())
        return true;
    for (CDBTopic* topic = page->GetParent(); topic; topic = topic->GetParent()) {
        if (topic->IsSelected())
            return true;
        if (topic == upTo)
            break;
    }
    return false;
}

} // namespace

// ---- The print chore ----

void CPrintChore::Init(CEditDoc* document, long command)
{
    itsDocument = document;
    itsCommand = int32_t(command);
}

// A chore dropped before it ran must not leave the pointer dangling, or later requests would be
// refused. A chore that was never queued leaves another's entry alone.
CPrintChore::~CPrintChore()
{
    if (gPendingPrint == this)
        gPendingPrint = nullptr;
}

void CPrintChore::Perform(int32_t*)
{
    // Cleared before the printing starts, so a request made while this one prints can be queued.
    if (gPendingPrint == this)
        gPendingPrint = nullptr;
    // The document may have closed since the command.
    CEditApp* app = EditApp();
    // The pointer is only compared with the open documents here; it is not followed until it is
    // found among them.
    if (!itsDocument || !app || !app->GetDocuments() || !app->GetDocuments()->Contains(itsDocument))
        return;
    itsDocument->PerformPrintCommand(itsCommand);
}

// Returns false for a command that is not a print command, with nothing sent or queued.
bool QueuePrintCommand(CEditDoc* document, long command)
{
    switch (command) {
    case cmdPageSetup:
    case cmdPrint:
    case cmdPrintDialog:
    case cmdPrintAtOnce:
    case cmdPrintSelectedDialog:
    case cmdPrintSelectedAtOnce:
        break;
    default:
        return false;
    }
    // The event is sent with kAEDontExecute, so it does not do the printing itself; the queued
    // chore below does.
    if (gApplication && gApplication->RoutesThroughAppleEvents())
        document->SendPrintEvent(kAEDontExecute);
    QueuePendingPrint(document, command);
    return true;
}

void QueuePendingPrint(CEditDoc* document, long command)
{
    auto chore = std::make_unique<CPrintChore>();
    chore->Init(document, command);
    // The dialog command runs at once, inside the caller, as does any command when there is no
    // application or urgent chore list to hold it. The local pointer then frees the chore.
    if (command == cmdPrintDialog || !gApplication || !gApplication->GetUrgentChores()) {
        chore->Perform(nullptr);
        return;
    }
    // One request waits at a time: a second is dropped, even for another document or command, and
    // its chore is freed on return.
    if (gPendingPrint)
        return;
    gPendingPrint = chore.get();
    gApplication->AddUrgentChore(chore.release());
}

// Takes the same queue as the menu command, so it is dropped too when a print is already waiting.
// A null event skips the parameter check.
void CEditDoc::PrintFromAppleEvent(CAppleEvent* event)
{
    if (event)
        event->CheckRequiredParams();
    QueuePendingPrint(this, cmdPrint);
}

// ---- The printer and the page setup ----

CPrinter* CEditDoc::GetPrinter()
{
    if (!itsPrinter)
        MakePrinter();
    return itsPrinter;
}

void CEditDoc::MakePrinter()
{
    if (!FW_CHECK(itsNoteFile, "itsNoteFile"))
        return;
    bool isOld = false;
    Handle stored = itsNoteFile->ReadPrinterPrefs(isOld);
    // Frees the stored handle on every way out, including a throw from the printer's constructor.
    struct Dispose {
        Handle h;
        ~Dispose()
        {
            if (h)
                DisposeHandle(h);
        }
    } keep { stored };
    itsPrinter = new CExtPrinter(this, stored, isOld);
}

void CEditDoc::StorePageSetup()
{
    auto* printer = dynamic_cast<CPrinterCarbon*>(itsPrinter);
    if (!printer || !itsNoteFile || itsNoteFile->IsReadOnly())
        return;
    // Remembers whether the manager was opened here, as only then may it be closed here.
    // PerformPrintCommand calls with it already open and closes it itself.
    const bool opened = !printer->IsPrintManagerOpen() && printer->OpenPrintManager(false);
    if (!printer->IsPrintManagerOpen())
        return;
    try {
        itsNoteFile->WritePrinterPrefs(printer->FlattenPageFormat());
    } catch (...) {
        if (opened)
            printer->ClosePrintManager();
        throw;
    }
    if (opened)
        printer->ClosePrintManager();
}

void CEditDoc::PerformPrintCommand(long command)
{
    fw::SetWatchCursor();
    CPrinter* printer = itsNoteFile ? GetPrinter() : nullptr;
    if (!printer)
        return;
    // A reference to the note file's own layout, so the scope set below is what BeginPrintRange
    // and NextPrintPage read during the job.
    PageLayout& layout = itsNoteFile->GetPageLayout();
    const bool selectedOnly = command == cmdPrintSelectedDialog || command == cmdPrintSelectedAtOnce;
    const int16_t oldScope = layout.printScope;
    if (selectedOnly)
        layout.printScope = kScopeSelected;
    // Runs after success and failure alike. FinishPrintJob does nothing if the job was already
    // ended or never begun, as with a page setup.
    auto finish = [&] {
        FinishPrintJob();
        if (selectedOnly && layout.printScope == kScopeSelected)
            layout.printScope = oldScope; // unless the scope was changed meanwhile
        if (printer->IsPrintManagerOpen())
            printer->ClosePrintManager();
    };
    try {
        if (!printer->IsPrintManagerOpen())
            printer->OpenPrintManager(true);
        if (command == cmdPageSetup) {
            // Replaces the watch cursor set above before the dialog comes up.
            InitCursor();
            if (printer->IsPrintManagerOpen() && printer->DoPageSetup())
                StorePageSetup();
        } else if (printer->IsPrintManagerOpen()) {
            if (command == cmdPrintAtOnce || command == cmdPrintSelectedAtOnce) {
                printer->DoPrintWithoutDialog();
            } else {
                printer->DoPrint();
                StorePageSetup();
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// ---- The print walk ----

void CEditDoc::LoadPageIntoBody(CDBPage* page)
{
    if (!itsBody || !page)
        return;
    const bool wasDirty = IsDirty();
    Str255 title {};
    page->GetName(title);
    std::unique_ptr<CFlavoredText> getter(page->NewTextGetter());
    Handle tabs = nullptr;
    // The getter may lend its handle or give it away; only a handle given away, or one read from
    // the note file, is disposed here.
    bool ownTabs = false;
    if (getter && getter->HasFlavor(kTabStopsFlavor))
        tabs = getter->GetFlavorHandle(kTabStopsFlavor, &ownTabs);
    if (!tabs && itsNoteFile) {
        tabs = itsNoteFile->ReadTabs(kDefaultTabsID, false);
        ownTabs = true;
    }
    if (tabs) {
        try {
            itsBody->SetTabStops(tabs); // keeps a copy
        } catch (const CException&) {
            // A damaged list prints with the tab stops the body has.
        }
        if (ownTabs)
            DisposeHandle(tabs);
    }
    itsBody->ClearText();
    itsBody->SetObjectStore(itsNoteFile ? itsNoteFile->GetObjectDB() : nullptr);
    if (getter)
        itsBody->InsertFlavoredText(getter.get(), false);
    itsBody->PurgeUndo();
    if (CSteText* field = itsPanes.title) {
        field->SetTextBytes(title + 1, title[0], false);
        field->PurgeUndo();
    }
    SetDirty(wasDirty); // nothing of a printed page is an edit
}

short CEditDoc::LoadPrintPage(CDBPage* page)
{
    // Set before loading, as NextPrintPage resumes from this page.
    printPage = page;
    if (itsPrinter)
        itsPrinter->ClearPagination();
    LoadPageIntoBody(page);
    const PageLayout& layout = itsNoteFile->GetPageLayout();
    if (layout.printTitle && !layout.titleInHeader) {
        if (auto* body = dynamic_cast<CBodyText*>(itsBody)) {
            // Inserting the heading is an edit to the body, so the flag is put back as in
            // LoadPageIntoBody.
            const bool wasDirty = IsDirty();
            body->InsertTitleHeading();
            SetDirty(wasDirty);
        }
    }
    return CountPages();
}

void CEditDoc::BeginPrintRange(short* firstPage, short* lastPage)
{
    // A reversed range is accepted: 5 to 2 becomes 2 to 5.
    if (*firstPage > *lastPage)
        std::swap(*firstPage, *lastPage);
    CommitPage(false); // before anything changes: a kept failure ends the job here
    dirtyBeforePrint = IsDirty();
    ++gPrinting;
    // From here on FinishPrintJob has something to undo, so the catch below can lower the counter
    // and restore the page.
    printJobOpen = true;
    try {
        if (itsPrinter)
            itsPrinter->ClearPagination();
        if (itsBody && itsBody != gTarget && itsWindow && itsWindow->IsVisible())
            itsBody->BecomeTarget(true);
        auto* body = dynamic_cast<CBodyText*>(itsBody);
        if (body)
            body->HoldPrintedPageNumber(true);
        const PageLayout& layout = itsNoteFile->GetPageLayout();
        printPage = nullptr;
        // A walk leaves printPage null, so the first AdvanceToPage loads its first page. The
        // selected scope walks the whole shown database too, and NextPrintPage passes over what is
        // not selected.
        switch (layout.printScope) {
        case kScopeTopic:
            printWalkEnd = curTopic;
            printWalkCursor = curTopic;
            break;
        case kScopePage:
            printWalkEnd = nullptr;
            printWalkCursor = curTopic;
            printPage = curPage;
            break;
        default:
            printWalkEnd = shownDataBase;
            printWalkCursor = shownDataBase;
            break;
        }
        // Only the single page is laid out here, so only its range can be cut to the real count: 1
        // to 99 on a 3-page text becomes 1 to 3. A walk's total is not known yet.
        if (layout.printScope == kScopePage && printPage && itsBody) {
            if (!textShown) {
                LoadPageIntoBody(printPage);
            } else if (layout.printSelectionOnly) {
                long start = 0, end = 0;
                itsBody->GetSelectionRange(start, end);
                // The selection is copied out with its styles and then replaces the whole body
                // text; FinishPrintJob loads the full page again.
                Handle text = itsBody->CopyTextRange(start, end);
                Handle styles = NewHandle(0);
                OSErr err = text && styles ? SteCopyRangeAsScrap(
                                SInt32(start), SInt32(end), nullptr, styles, nullptr, itsBody->GetEngine())
                                           : OSErr(memFullErr);
                if (err == noErr)
                    itsBody->SetTextWithStyles(*text, GetHandleSize(text), styles, false);
                if (text)
                    DisposeHandle(text);
                if (styles)
                    DisposeHandle(styles);
                // Raised only after both handles are freed; the catch then closes the job.
                RaiseOnOSErr(err);
                itsBody->PurgeUndo();
            }
            if (layout.printTitle && !layout.titleInHeader && body)
                body->InsertTitleHeading();
            SetDirty(dirtyBeforePrint);
            const short count = CountPages();
            if (*lastPage > count)
                *lastPage = count;
        }
        if (body)
            body->SetPrintedPageNumber(1);
    } catch (...) {
        FinishPrintJob();
        throw;
    }
}

// Depth-first walk from the last page printed, or from the cursor at the start. With end topic T
// holding A, S and C, and S holding B, it gives A, goes into S for B, climbs back and gives C.
// After C, entry 3 of 3 in T, it returns null.
CDBPage* CEditDoc::NextPrintPage()
{
    CDBEntry* entry = printPage ? static_cast<CDBEntry*>(printPage) : printWalkCursor;
    const bool selectedOnly = itsNoteFile->GetPageLayout().printScope == kScopeSelected;
    while (entry) {
        CDBEntry* next = nullptr;
        auto* topic = entry->IsTopic() ? static_cast<CDBTopic*>(entry) : nullptr;
        if (topic && topic->GetNumEntries() > 0) {
            printWalkCursor = topic;
            next = topic->GetEntry(1);
        } else {
            // Reached with an end topic that has no entries: there is nothing to print, and
            // climbing would leave the scope.
            if (entry == printWalkEnd)
                return nullptr;
            CDBTopic* cursor = entry->GetParent();
            // Climbs while the entry is the last of its topic, but never above printWalkEnd.
            while (
                cursor && cursor != printWalkEnd && cursor->IndexOfEntry(entry) == cursor->GetNumEntries()) {
                entry = cursor;
                cursor = cursor->GetParent();
            }
            if (!cursor || cursor->IndexOfEntry(entry) >= cursor->GetNumEntries())
                return nullptr;
            printWalkCursor = cursor;
            next = cursor->GetEntry(int16_t(cursor->IndexOfEntry(entry) + 1));
        }
        if (!next)
            return nullptr;
        if (!next->IsTopic()) {
            auto* page = static_cast<CDBPage*>(next);
            if (!selectedOnly || SelectedForPrinting(page, curTopic))
                return page;
        }
        // A topic is entered, and an unselected page stepped past, on the next turn.
        entry = next;
    }
    return nullptr;
}

// Turns a range over the whole job into one within the loaded page. For 4 to 6, a first page of 2
// sheets leaves 2 to 4 and raises the printed number from 1 to 3. If the next has 5 sheets the
// loop stops, and the number becomes 2 + (3 - 1) = 4. Returns false when the range is used up or
// no page is left.
bool CEditDoc::AdvanceToPage(short* firstPage, short* lastPage)
{
    auto* body = dynamic_cast<CBodyText*>(itsBody);
    short count = printPage ? CountPages() : 0;
    const PageLayout& layout = itsNoteFile->GetPageLayout();
    if (*lastPage < *firstPage || (layout.printScope == kScopePage && count < *firstPage))
        return false;
    const bool firstCall = printPage == nullptr;
    while (count < *firstPage) {
        *firstPage = short(*firstPage - count);
        *lastPage = short(*lastPage - count);
        // Only the call that starts a walk adds the skipped sheets to the printed number.
        if (firstCall && body)
            body->SetPrintedPageNumber(short(body->GetPrintedPageNumber() + count));
        CDBPage* next = NextPrintPage();
        if (!next)
            return false;
        count = LoadPrintPage(next);
    }
    if (body)
        body->SetPrintedPageNumber(short(*firstPage + (body->GetPrintedPageNumber() - 1)));
    return true;
}

void CEditDoc::EndPrintJob()
{
    FinishPrintJob();
    CDocument::EndPrintJob();
}

void CEditDoc::FinishPrintJob()
{
    if (!printJobOpen)
        return;
    // Cleared first, so a second call, from EndPrintJob or PerformPrintCommand, returns at once
    // and the counter is lowered once per job.
    printJobOpen = false;
    printPage = nullptr;
    printWalkCursor = nullptr;
    printWalkEnd = nullptr;
    if (auto* body = dynamic_cast<CBodyText*>(itsBody)) {
        body->HoldPrintedPageNumber(false);
        body->ResetPrintLayout();
    }
    if (itsPrinter)
        itsPrinter->ClearPagination();
    // The current page again, shown while the counter is still raised; the counter is lowered
    // whatever the loading does.
    struct Lower {
        ~Lower() { --gPrinting; }
    } lower;
    LoadPage();
    // Follows LoadPage, so that reloading does not change whether the document counts as edited.
    SetDirty(dirtyBeforePrint);
    if (itsPanes.pageArea)
        itsPanes.pageArea->InvalidateFrame();
}
