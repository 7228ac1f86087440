// The application's documents: the list and the Window menu, opening note files and what
// the Finder or the command line hands over, and the application's commands.
#include "app/AppGlobals.h"
#include "app/BackgroundErrors.h"
#include "app/DocSwitcher.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "database/NoteFile.h"
#include "database/Preferences.h"
#include "framework/AppleEvent.h"
#include "framework/Bartender.h"
#include "framework/DescUtilities.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "platform/menus/menus.h"
#include "platform/process/processes.h"
#include "platform/resources/resources.h"
#include "views/DialogLibrary.h"
#include "views/Window.h"

#include <memory>

namespace {

constexpr short kDocStrings = 600;
constexpr short kNewFilePrompt = 5, kNewFileDefaultName = 7;
constexpr short kPrefsFileMessage = 23;
constexpr OSType kPrefsFileType = FourCC("pref");
constexpr OSType kOlderCreator = FourCC("zMKT");

bool IsNoteFileType(OSType type) { return type == kNoteFileType || type == kProtectedNoteFileType; }

} // namespace

// ---- The document list ----

CEditDoc* CEditApp::MakeDocument() { return new CEditDoc; }

void CEditApp::OpenNoteFile(CFileSel& selection, bool newFile, bool silently)
{
    CEditDoc* doc = MakeDocument();
    documents->AppendItem(doc);
    try {
        UpdateWindowMenuItem(doc);
        doc->Init(this, silently);
        if (newFile)
            doc->NewFile(selection);
        else
            doc->OpenFile(selection);
    } catch (...) {
        delete doc; // leaves the list again
        throw;
    }
    if (!silently)
        currentDocument = doc;
    if (!recentDocument)
        recentDocument = doc;
    gIdleSleepTicks = 0;
    UpdateWindowMenuItem(doc);
    if (gDocSwitcher)
        gDocSwitcher->AddDocument(doc, nullptr, false);
}

void CEditApp::UpdateWindowMenuItem(CEditDoc* doc)
{
    if (!gMenuBar || !documents || !gMenuBar->GetMenuRef(kWindowMenuID))
        return;
    long n = documents->IndexOfItem(doc);
    if (n < 1)
        return;
    long command = cmdFirstWindowItem + n - 1;
    Str255 name;
    if (doc->GetNoteFile())
        doc->GetNoteFile()->GetName(name);
    else
        name[0] = 1, name[1] = ' ';
    short menuID = 0;
    MenuRef menu = nullptr;
    short item = 0;
    gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
    if (!menu) {
        MenuRef windows = gMenuBar->GetMenuRef(kWindowMenuID);
        gMenuBar->InsertCommandItem(command, name, kWindowMenuID, CountMItems(windows));
        gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
        if (menu && 48 + n < 256)
            SetItemCmd(menu, item, char(48 + n)); // the digits for the first nine
    }
    gMenuBar->SetCommandText(command, name);
}

void CEditApp::RemoveDocument(CEditDoc* doc)
{
    if (!documents)
        return;
    long n = documents->IndexOfItem(doc);
    if (n < 1)
        return;
    long count = documents->GetNumItems();
    documents->RemoveItem(doc);
    if (gDocSwitcher)
        gDocSwitcher->DocumentClosed(doc);
    if (gMenuBar && gMenuBar->GetMenuRef(kWindowMenuID)) {
        // The items after it move up one place; the last goes.
        for (long i = n; i < count; ++i) {
            Str255 text;
            gMenuBar->GetCommandText(cmdFirstWindowItem + i, text);
            gMenuBar->SetCommandText(cmdFirstWindowItem + i - 1, text);
        }
        gMenuBar->RemoveCommandItem(cmdFirstWindowItem + count - 1);
    }
    if (currentDocument == doc)
        currentDocument = nullptr;
    if (recentDocument == doc)
        recentDocument = documents->IsEmpty() ? nullptr : documents->FrontItem();
}

CEditDoc* CEditApp::FindDocumentForFile(const CFileRef& file) const
{
    for (long i = 1; documents && i <= documents->GetNumItems(); ++i) {
        CEditDoc* doc = documents->ItemAt(i);
        if (doc->GetNoteFile() && doc->GetNoteFile()->HasFileRef()
            && doc->GetNoteFile()->GetFileRef().IsSameFile(file))
            return doc;
    }
    return nullptr;
}

bool CEditApp::IsFileHeld(const CFileRef& file) const
{
    if (FindDocumentForFile(file))
        return true;
    return scrapNoteFile && scrapNoteFile->HasFileRef() && scrapNoteFile->GetFileRef().IsSameFile(file);
}

void CEditApp::OnDirectorActivated(CDirector* director)
{
    if (auto* doc = dynamic_cast<CEditDoc*>(director); doc && documents && documents->IndexOfItem(doc) > 0) {
        currentDocument = recentDocument = doc;
        if (gDocSwitcher)
            gDocSwitcher->SetActiveDocument(doc);
    }
    CApplication::OnDirectorActivated(director);
}

void CEditApp::OnDirectorDeactivated(CDirector* director)
{
    if (director && director == currentDocument) {
        currentDocument = nullptr;
        if (gDocSwitcher)
            gDocSwitcher->SetActiveDocument(nullptr);
    }
    CApplication::OnDirectorDeactivated(director);
}

// ---- Opening what arrives ----

void CEditApp::OpenDocument(CFileSel& selection)
{
    CFileRef ref = selection.GetFileRef();
    if (gInBackground || ModalWindowInFront()) {
        // Opened once the application is in front and no modal window is up.
        if (gInBackground) {
            ProcessSerialNumber self { 0, kCurrentProcess };
            SetFrontProcess(&self);
        }
        AddIdleChore(new COpenDocChore(ref));
        return;
    }
    OSType type = ref.IsFolder() && !ref.IsPackage() ? FourCC("fold") : ref.GetFileType();
    OSType creator = ref.GetCreator();
    if (type == kPrefsFileType) {
        ShowMessageAlert(nullptr, kPrefsFileMessage);
        return;
    }
    if ((IsNoteFileType(type) && (creator == kApplicationCreator || creator == kOlderCreator))
        || ref.IsPackage()) {
        OpenNoteFile(selection, false, false);
        return;
    }
    if (ref.IsInTrash())
        RaiseException(kFileInTrashErr, MakeMessageCode(1025, 11));
    if (!currentDocument)
        CreateDocument();
    // Importing files into a document comes with the import commands; until then nothing
    // else is opened.
    RaiseException(kSilentErr, 0);
}

void CEditApp::OpenDocumentsFromEvent(CAppleEvent* event)
{
    AEDescList list;
    event->GetListParam(keyDirectObject, &list);
    CWatchDesc watch(&list);
    event->CheckRequiredParams();
    long count = 0;
    RaiseOnOSErr(AECountItems(&list, &count));
    try {
        for (long i = 1; i <= count; ++i) {
            AEKeyword key = 0;
            AEDesc item;
            RaiseOnOSErr(AEGetNthDesc(&list, i, typeWildCard, &key, &item));
            CWatchDesc watchItem(&item);
            CFileSel selection { CFileRef(item) };
            OpenDocument(selection);
        }
    } catch (const CException& e) {
        // The sender hears of it, and so does the user, once the event is done.
        QueueErrorReport(e.error, e.message);
        throw;
    }
}

void CEditApp::CreateDocument()
{
    if (gPrefFile && gPrefFile->noDatabaseYet)
        HandleCommand(cmdNewNoteFile);
}

// ---- Commands ----

void CEditApp::AskNoteFile(bool newFile)
{
    CFileSel selection;
    if (newFile) {
        Str255 prompt, name;
        GetIndString(prompt, kDocStrings, kNewFilePrompt);
        GetIndString(name, kDocStrings, kNewFileDefaultName);
        CString defaultName;
        defaultName.AssignPString(name);
        selection.PutFile(prompt, defaultName, kNoteFileType, kApplicationCreator, 0, nullptr, nullptr);
    } else {
        const OSType types[] = { kNoteFileType, kProtectedNoteFileType };
        selection.ChooseFile(types, 2, false);
    }
    if (selection.IsValid())
        OpenNoteFile(selection, newFile, false);
}

void CEditApp::HandleCommand(long command)
{
    switch (command) {
    case cmdNewNoteFile:
        AskNoteFile(true);
        return;
    case cmdOpenNoteFile:
    case cmdOpen:
        AskNoteFile(false);
        return;
    default:
        break;
    }
    if (documents && command >= cmdFirstWindowItem
        && command < cmdFirstWindowItem + documents->GetNumItems()) {
        CEditDoc* doc = documents->ItemAt(command - cmdFirstWindowItem + 1);
        if (CWindow* w = doc->GetWindow())
            w->Select();
        return;
    }
    CApplication::HandleCommand(command);
}

void CEditApp::HandleKeyDown(char character, uint8_t keyCode, EventRecord*)
{
    constexpr char kEscape = 27;
    constexpr uint8_t kEscapeKeyCode = 53;
    if (character != kEscape || keyCode != kEscapeKeyCode || !gPrefFile || !gPrefFile->settings.escapeCloses)
        return;
    // There is no database palette yet: a single document is the last thing open.
    if (!currentDocument || (documents && documents->GetNumItems() == 1))
        HandleCommand(cmdQuit);
    else
        currentDocument->HandleCommand(cmdClose);
}

void CEditApp::EnableMenuCommands()
{
    if (gMenuBar) {
        gMenuBar->EnableCommand(cmdNewNoteFile);
        gMenuBar->EnableCommand(cmdOpenNoteFile);
        gMenuBar->EnableCommand(cmdOpen);
        for (long i = 1; documents && i <= documents->GetNumItems(); ++i) {
            gMenuBar->EnableCommand(cmdFirstWindowItem + i - 1);
            gMenuBar->CheckCommand(cmdFirstWindowItem + i - 1, documents->ItemAt(i) == currentDocument);
        }
    }
    CApplication::EnableMenuCommands();
}
