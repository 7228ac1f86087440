// What the file manager, the command line or another instance hands over: note files open as
// documents, the preferences file is refused with a word, a file in the Trash is refused, and
// other files and folders are taken into the current document.
#include "app/AppGlobals.h"
#include "app/BackgroundErrors.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "database/EntryPosition.h"
#include "database/NoteDataBase.h"
#include "database/Preferences.h"
#include "framework/AppleEvent.h"
#include "framework/DescUtilities.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "platform/process/processes.h"
#include "views/DialogLibrary.h"

namespace {

constexpr short kPrefsFileMessage = 23;
constexpr OSType kPrefsFileType = FourCC("pref");
constexpr OSType kFolderType = FourCC("fold");
constexpr OSType kOlderCreator = FourCC("zMKT");

bool IsNoteFileType(OSType type) { return type == kNoteFileType || type == kProtectedNoteFileType; }

} // namespace

void CEditApp::OpenDocument(CFileSel& selection)
{
    CFileRef ref = selection.GetFileRef();
    if (ModalWindowInFront()) {
        // Opened once the modal window is gone.
        AddIdleChore(new COpenDocChore(ref));
        return;
    }
    if (gInBackground) {
        // The file opens at once: waiting for an activation the window manager may never give
        // would leave it unopened. The application asks to come forward.
        ProcessSerialNumber self { 0, kCurrentProcess };
        SetFrontProcess(&self);
    }
    OSType type = TakenInType(ref);
    if (type == kPrefsFileType) {
        ShowMessageAlert(nullptr, kPrefsFileMessage);
        return;
    }
    if (IsNoteFileType(type)
        && (ref.GetCreator() == kApplicationCreator || ref.GetCreator() == kOlderCreator)) {
        OpenNoteFile(selection, false, false);
        return;
    }
    if (ref.IsInTrash())
        RaiseException(kFileInTrashErr, MakeMessageCode(1025, 11));
    if (!currentDocument)
        CreateDocument();
    if (!currentDocument)
        RaiseException(kSilentErr, 0);
    DBEntryPosition position;
    position.SetToDataBase(kPositionAtCurrentPage, currentDocument->GetNoteDataBase());
    if (type == kFolderType)
        currentDocument->ImportFolder(ref, false, position);
    else
        currentDocument->ImportFile(ref, false, position);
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
