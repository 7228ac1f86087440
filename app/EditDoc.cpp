// The document of one note file: making and opening the file, building its databases and its
// window, committing the current page, closing, and switching the application out.
#include "app/EditDoc.h"

#include "app/AppGlobals.h"
#include "app/DocButtons.h"
#include "app/DocWindow.h"
#include "app/EditApp.h"
#include "browser/Browser.h"
#include "database/ChangeInfo.h"
#include "database/DataBase.h"
#include "database/FlavoredData.h"
#include "database/HelpDataBase.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/OldFormatNoteFile.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "database/Topic.h"
#include "dialogs/EntryInfoDialog.h"
#include "framework/Bartender.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/Str255Utils.h"
#include "framework/Switchboard.h"
#include "framework/ToolboxCalls.h"
#include "framework/UnicodeString.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/text/numbers.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/SteText.h"
#include "views/DialogLibrary.h"
#include "views/Pane.h"
#include "views/Window.h"

#include <memory>
#include <string>

namespace {

constexpr short kDocStrings = 600;
constexpr short kNewTopicName = 2, kNewPageName = 1, kOldFileSuffix = 37;
constexpr short kErrorList = 1025;
constexpr short kConvertMessage = 10;
constexpr short kConvertButton = 8, kCancelButton = 2, kReadOnlyButton = 9;
constexpr short kCommitFailedMessage = 8, kCommitFailedExplanation = 9, kDropChangesButton = 7;
constexpr short kSuspendSaveModifiers = 0x0100 | 0x1000; // Command or Control

long ErrorMessage(short index) { return MakeMessageCode(kErrorList, index); }

// Raises the error of the file system only for errors other than a missing item.
bool IsMissingItem(OSErr e) { return e == fnfErr || e == dirNFErr || e == nsvErr; }

std::string NameOf(const CFileRef& ref)
{
    CString name;
    ref.GetName(name);
    return name.GetUTF8();
}

void RenameTo(CFileRef& ref, const std::string& name)
{
    CString s;
    s.AssignUTF8(name);
    ref.Rename(s);
}

// "stem suffix.ext" (with " 2", " 3", … before the extension when taken) in the folder.
std::string FreeName(const CFileRef& folder, const std::string& stem, const std::string& ext)
{
    for (int n = 1;; ++n) {
        std::string name = stem + (n > 1 ? " " + std::to_string(n) : std::string()) + ext;
        CString s;
        s.AssignUTF8(name);
        if (!CFileRef(folder, s).Exists())
            return name;
    }
}

void SplitExtension(const std::string& name, std::string& stem, std::string& ext)
{
    const std::string want = kNoteFileExtension;
    if (name.size() > want.size() && name.compare(name.size() - want.size(), want.size(), want) == 0) {
        stem = name.substr(0, name.size() - want.size());
        ext = want;
    } else {
        stem = name;
        ext.clear();
    }
}

std::string IndexedString(short list, short index)
{
    Str255 s;
    GetIndString(s, list, index);
    char c[256];
    Str255ToTerminated(c, s);
    return c;
}

// The old file steps aside under its name plus the suffix and the converted file takes its
// former name; `old` then designates the old file under its new name. When either rename
// fails, the old file keeps or gets back its name and the converted file goes.
void SwapInConverted(CFileRef& old, CFileRef& converted)
{
    CFileRef folder;
    old.GetParent(folder);
    const std::string oldName = NameOf(old);
    std::string stem, ext;
    SplitExtension(oldName, stem, ext);
    try {
        RenameTo(old, FreeName(folder, stem + IndexedString(kDocStrings, kOldFileSuffix), ext));
    } catch (...) {
        converted.Delete();
        throw;
    }
    try {
        RenameTo(converted, oldName);
    } catch (...) {
        try {
            RenameTo(old, oldName);
            converted.Delete();
        } catch (...) {
        }
        throw;
    }
}

} // namespace

CEditDoc::CEditDoc()
    : CDocument(false)
{
}

CEditDoc::~CEditDoc()
{
    SetBrowserDatabase(nullptr); // the window outlives the databases
    // The info dialogs leave their list as they go, before the list goes with the document.
    CloseInfoDialogs();
    if (savedTabs)
        DisposeHandle(savedTabs);
    for (Handle style : { headStyle, bodyStyle })
        if (style)
            DisposeHandle(style);
    if (docFormats)
        DisposeFormatList(docFormats);
    delete itsNoteDataBase; // with its trash and search results
    itsNoteDataBase = nullptr;
    delete helpDataBase;
    helpDataBase = nullptr;
    if (itsFile == itsNoteFile)
        itsFile = nullptr;
    delete itsNoteFile;
    itsNoteFile = nullptr;
    if (CEditApp* app = EditApp())
        app->RemoveDocument(this);
}

void CEditDoc::Init(CEditApp*, bool silently)
{
    // The fields are cleared where the class declares them.
    EnsurePrinter(true);
    openSilently = silently;
}

void CEditDoc::InitPrinting()
{
    // The printer itself is made when printing needs it.
    pageWidth = 576;
    pageHeight = 720;
}

bool CEditDoc::IsNoteFileReadOnly() const { return itsNoteFile && itsNoteFile->IsReadOnly(); }

// ---- Making and opening ----

void CEditDoc::CheckNotOpen(const CFileRef& file)
{
    CEditApp* app = EditApp();
    if (CEditDoc* other = app ? app->FindDocumentForFile(file) : nullptr) {
        if (other != this && other->GetWindow() && gDesktop)
            if (CWindow* w = other->GetWindow())
                w->Select();
        RaiseException(kSilentErr, 0);
    }
    try {
        if (file.IsInTrash())
            RaiseException(kFileInTrashErr, ErrorMessage(11));
    } catch (const CException& e) {
        if (e.error == kFileInTrashErr || !IsMissingItem(e.error))
            throw;
    }
}

void CEditDoc::NewFile(CFileSel& selection)
{
    if (!selection.IsValid())
        RaiseException(kNoFileSelectionErr, ErrorMessage(3));
    CFileRef ref = selection.GetFileRef();
    // New note files carry the program's extension: the file to replace is the one with it.
    std::string stem, ext;
    SplitExtension(NameOf(ref), stem, ext);
    if (ext.empty()) {
        CFileRef folder;
        ref.GetParent(folder);
        CString withExtension;
        withExtension.AssignUTF8(stem + kNoteFileExtension);
        ref = CFileRef(folder, withExtension);
    }
    CheckNotOpen(ref);
    if (ref.Exists()) {
        // The save dialog asked before replacing; a file this process holds stays.
        CEditApp* app = EditApp();
        if (app && app->IsFileHeld(ref))
            RaiseError(opWrErr);
        ref.Delete();
    }
    auto file = std::make_unique<CNoteFile>();
    file->Init(false, true);
    file->SpecifyFileRef(ref);
    file->OpenNoteFile(false);
    itsNoteFile = file.release();
    itsFile = itsNoteFile;
    BuildDatabases(true);
}

void CEditDoc::OpenFile(CFileSel& selection)
{
    if (!selection.IsValid())
        RaiseException(kNoFileSelectionErr, ErrorMessage(3));
    CFileRef ref = selection.GetFileRef();
    auto file = std::make_unique<CNoteFile>();
    file->Init(false, true);
    file->SpecifyFileRef(ref);
    CheckNotOpen(ref);
    if (file->NeedsConversion()) {
        bool older = file->IsOldFormat();
        file.reset();
        short answer = 3;
        if (!gInBackground && !openSilently) {
            fw::SetArrowCursor();
            Str255 name;
            TerminatedToStr255(name, NameOf(ref).c_str());
            const unsigned char empty[1] = { 0 };
            ParamText(name, empty, empty, empty);
            answer = StandardAlert(kAlertNoteAlert, nullptr, kConvertMessage, 0, kConvertButton,
                kCancelButton, kReadOnlyButton, 1, 2);
        }
        if (answer == 2 || answer == 0)
            RaiseException(kSilentErr, 0);
        if (answer == 1) {
            ConvertOldNoteFile(ref, older);
            file = std::make_unique<CNoteFile>();
            file->Init(false, true);
        } else if (older) {
            auto oldFile = std::make_unique<COldFormatNoteFile>();
            oldFile->Init();
            file = std::move(oldFile);
        } else {
            file = std::make_unique<CNoteFile>();
            file->Init(true, true);
        }
        file->SpecifyFileRef(ref);
    }
    file->OpenNoteFile(file->IsReadOnly());
    itsNoteFile = file.release();
    itsFile = itsNoteFile;
    BuildDatabases(false);
}

void CEditDoc::ConvertOldNoteFile(CFileRef& file, bool olderFormat)
{
    if (olderFormat) {
        ConvertOlderFormat(file);
        return;
    }
    CFileRef folder;
    file.GetParent(folder);
    const std::string oldName = NameOf(file);
    std::string stem, ext;
    SplitExtension(oldName, stem, ext);
    CString convertedName;
    convertedName.AssignUTF8(FreeName(folder, "KVT Converted DB", ext));
    CFileRef converted(folder, convertedName);
    try {
        file.CopyFile(converted);
    } catch (...) {
        if (converted.Exists())
            converted.Delete();
        throw;
    }
    CFileRef old = file;
    SwapInConverted(old, converted);
    file = converted;
    // Opening the copy brings it up to the current version; a copy that cannot be opened is
    // no conversion: the old file is put back.
    try {
        CNoteFile probe;
        probe.Init(false, true);
        probe.SpecifyFileRef(file);
        probe.OpenNoteFile(false);
        probe.Close(true);
    } catch (...) {
        try {
            file.Delete();
            RenameTo(old, oldName);
            file = old;
        } catch (...) {
        }
        throw;
    }
}

void CEditDoc::ConvertOlderFormat(CFileRef& file)
{
    CFileRef folder;
    file.GetParent(folder);
    CString convertedName;
    convertedName.AssignUTF8(FreeName(folder, "KVT Converted DB", kNoteFileExtension));
    CFileRef converted(folder, convertedName);
    try {
        COldFormatNoteFile oldFile;
        oldFile.Init();
        oldFile.SpecifyFileRef(file);
        oldFile.OpenNoteFile(true);
        CNoteFile newFile;
        newFile.Init(false, true);
        newFile.SpecifyFileRef(converted);
        newFile.OpenNoteFile(false);
        {
            CNoteDataBase oldBase;
            oldBase.Init(&oldFile);
            CNoteDataBase newBase;
            newBase.Init(&newFile);
            newBase.MarkUnlimited(true);
            for (int16_t i = 1; i <= oldBase.GetNumEntries(); ++i)
                newBase.InsertCopyOf(int16_t(i - 1), oldBase.GetEntry(i), i == oldBase.GetCurrentIndex());
            newBase.MarkUnlimited(false);
            newBase.Flush();
        }
        newFile.GetGeneralPrefs() = oldFile.GetGeneralPrefs();
        FormatList formats = oldFile.ReadFormats(false);
        try {
            newFile.WriteFormats(formats);
        } catch (...) {
            DisposeFormatList(formats);
            throw;
        }
        DisposeFormatList(formats);
        if (Handle printer = oldFile.ReadOldPrinterPrefs()) {
            try {
                newFile.WriteOldPrinterPrefs(printer);
            } catch (...) {
                DisposeHandle(printer);
                throw;
            }
            DisposeHandle(printer);
        }
        newFile.GetPageLayout() = oldFile.GetPageLayout();
        newFile.TouchDates();
        newFile.Flush();
        newFile.Close(true);
        oldFile.Close(true);
    } catch (...) {
        // Nothing of the conversion stays; the old file was only read.
        if (converted.Exists())
            converted.Delete();
        throw;
    }
    SwapInConverted(file, converted);
    // A location the palette kept for the old file (which a file alias would follow to the
    // backup) now names the converted file, the one the user goes on with. The conversion is
    // done by now: a preferences file that cannot be written leaves the location to the
    // palette, which writes its rows again at quit.
    if (gPrefFile) {
        try {
            gPrefFile->ReplaceOldDBLocation(file, converted);
        } catch (const CException&) {
        }
    }
    file = converted;
}

void CEditDoc::BuildDatabases(bool newFile)
{
    if (!FW_CHECK(itsNoteFile, "itsNoteFile"))
        return;
    itsNoteDataBase = new CNoteDataBase;
    itsNoteDataBase->Init(itsNoteFile);
    theTrashDataBase = itsNoteDataBase->GetTrash();
    theSearchDataBase = itsNoteDataBase->GetSearchResults();
    if (newFile) {
        Str255 topicName, pageName;
        GetIndString(topicName, kDocStrings, kNewTopicName);
        GetIndString(pageName, kDocStrings, kNewPageName);
        CDBTopic* topic = itsNoteDataBase->NewTopic(1, nullptr, topicName, true);
        topic->NewPage(1, nullptr, nullptr, pageName, kMakeCurrent);
    }
    helpDataBase = new CHelpDataBase;
    try {
        helpDataBase->Init(itsNoteFile);
    } catch (...) {
        delete helpDataBase;
        helpDataBase = nullptr;
        throw;
    }
    BuildWindow();
    ShowDatabase(itsNoteDataBase);
    FinishWindow();
    if (!openSilently && itsWindow) {
        itsWindow->Select();
        if (itsBody && curPage)
            itsBody->BecomeTarget(true);
        else
            BecomeTarget(true);
    }
}

// ---- Showing databases and going to entries ----

void CEditDoc::ShowDatabase(CDataBase* db)
{
    if (!db || db == shownDataBase)
        return;
    CommitPage(false);
    CDataBase* old = shownDataBase;
    ToggleDataBaseButtons(db);
    try {
        if (old) {
            old->SetShown(false);
            CancelDependency(old);
        }
        DependUpon(db);
        shownDataBase = db;
        db->SetShown(false);
        // The shown notice makes the database's current topic and page the document's; an
        // enciphered database whose password is refused raises here.
        db->SetShown(true);
    } catch (...) {
        ToggleDataBaseButtons(old);
        CancelDependency(db);
        shownDataBase = old;
        if (old) {
            DependUpon(old);
            old->SetShown(false);
            old->SetShown(true);
        }
        throw;
    }
    // The browser hears the database's notices before the document.
    SetBrowserDatabase(db);
    CancelDependency(db);
    DependUpon(db);
    if (old)
        old->SetShown(false);
    TakeShownEntry();
    RebuildTopicsMenu();
}

void CEditDoc::ToggleDataBaseButtons(CDataBase* db)
{
    for (CDocDBButton* button : itsPanes.dataBaseButtons)
        if (button)
            button->SetToggleState(db && button->GetDataBase() == db);
}

void CEditDoc::TakeShownEntry()
{
    if (!shownDataBase)
        return;
    // The entry the root shows, followed down its current entries: a page and its topic, or
    // a topic that shows no page.
    CDBEntry* shown = shownDataBase->GetCurrentPage();
    auto* page = dynamic_cast<CDBPage*>(shown);
    CDBTopic* topic = page ? page->GetParent() : dynamic_cast<CDBTopic*>(shown);
    if (!topic)
        topic = shownDataBase;
    if (page == curPage && topic == curTopic && (textShown || !page))
        return;
    curTopic = topic;
    curPage = page;
    LoadPage();
    UpdatePageNumber(true);
    UpdateTitle();
    UpdateButtons();
}

void CEditDoc::GoToEntry(CDBEntry* entry, bool select, bool silent, bool expand)
{
    if (!FW_CHECK(entry, "anEntry"))
        return;
    CommitPage(false);
    if (!entry->IsKeyAvailable()) {
        // Without the password: a topic whose current page is enciphered goes to its first
        // readable entry when it has one; an enciphered page, or a topic without one, asks.
        bool ask = entry->IsEncrypted();
        if (entry->IsTopic()) {
            auto* topic = static_cast<CDBTopic*>(entry);
            CDBEntry* current = topic->GetCurrentPage();
            if (ask || (current != topic && current->IsEncrypted()))
                ask = !topic->SelectFirstReadableEntry();
        }
        if (ask) {
            if (silent)
                return;
            entry->RequireKey();
        }
    }
    CDataBase* db = entry->GetDataBase();
    if (db == shownDataBase && curPage)
        curPage->MakeCurrent(); // the database remembers the page being left
    if (select)
        db->ClearSelected();
    if (!entry->IsWithinCurrentTopic()) {
        auto* asTopic = dynamic_cast<CDBTopic*>(entry);
        db->SetCurrentTopic(FindCommonTopic(db->GetCurrentTopic(), asTopic ? asTopic : entry->GetParent()));
    }
    entry->MakeCurrent();
    if (expand)
        for (CDBTopic* t = db->GetCurrentTopic(); t; t = t->GetParent())
            if (!t->IsExpanded())
                t->SetFlags(uint16_t(t->GetFlags() | kTopicExpanded));
    if (db != shownDataBase) {
        ShowDatabase(db);
        if (browserShown && itsPanes.browser)
            itsPanes.browser->ScrollToSelection();
    } else {
        TakeShownEntry();
    }
    if (select)
        db->SelectCurrentEntry();
}

// ---- Committing ----

bool CEditDoc::DropChangesAfter(OSErr error, long message)
{
    Str255 text, number;
    GetErrorMessage(error, message, text);
    if (text[0] == 0)
        GetIndString(text, 301, 1);
    NumToString(error, number);
    const unsigned char empty[1] = { 0 };
    ParamText(text, number, empty, empty);
    short answer = StandardAlert(kAlertStopAlert, nullptr, kCommitFailedMessage, kCommitFailedExplanation,
        kCancelButton, kDropChangesButton, 0, 1, 0);
    return answer == 2;
}

bool CEditDoc::CommitPage(bool quiet)
{
    if (!curPage)
        return true;
    bool critical = gApplication ? gApplication->CriticalAllocation() : false;
    if (gApplication)
        gApplication->SetCriticalAllocation(true);
    struct Restore {
        bool was;
        ~Restore()
        {
            if (gApplication)
                gApplication->SetCriticalAllocation(was);
        }
    } restore { critical };
    try {
        UpdateSelectionFromText();
        if (!IsNoteFileReadOnly()) {
            if (TabStopsChanged())
                SetDirty(true);
            if (IsDirty())
                StoreTitle();
            // A page left unwritten keeps its edit until it can be written or the user is asked.
            if (IsDirty() && !StorePage()) {
                if (quiet)
                    return false;
                RaiseException(kSilentErr, 0);
            }
            SetDirty(false);
        }
        return true;
    } catch (const CException& e) {
        if (e.error != kSilentErr && !gInBackground) {
            if (DropChangesAfter(e.error, e.message)) {
                SetDirty(false);
                return true;
            }
            if (quiet)
                return false;
            RaiseException(kSilentErr, 0);
        }
        if (quiet)
            return false;
        throw;
    }
}

// ---- Closing ----

bool CEditDoc::Close(bool quitting)
{
    if (closing)
        return false;
    BroadcastChange(kDocumentClosing, nullptr);
    if (itsNoteFile) {
        if (gApplication)
            gApplication->SetCriticalAllocation(true);
        // A page that could not be written keeps the document open, with its changes, unless
        // the user dropped them.
        if (!CommitPage(true))
            return false;
    }
    closing = true;
    try {
        if (itsWindow && itsWindow->IsVisible())
            SaveWindowState();
        SetBrowserDatabase(nullptr); // the browser keeps its scroll place in the database
        CloseInfoDialogs();
        if (itsNoteDataBase) {
            if (!IsNoteFileReadOnly())
                itsNoteDataBase->Flush();
            delete itsNoteDataBase;
            itsNoteDataBase = nullptr;
            theTrashDataBase = nullptr;
            theSearchDataBase = nullptr;
            shownDataBase = nullptr;
            curTopic = nullptr;
            curPage = nullptr;
        }
        if (helpDataBase) {
            // Only the help tree's view state would be lost: the close goes on.
            try {
                if (!IsNoteFileReadOnly())
                    helpDataBase->Flush();
            } catch (...) {
            }
            delete helpDataBase;
            helpDataBase = nullptr;
        }
        if (itsNoteFile) {
            itsNoteFile->Close(true);
            if (itsFile == itsNoteFile)
                itsFile = nullptr;
            delete itsNoteFile;
            itsNoteFile = nullptr;
        }
    } catch (...) {
        closing = false;
        throw;
    }
    // The window deletes the panes; a successful close deletes this document too, so nothing
    // of it is touched after. A refused close keeps the window and its panes.
    // The Topics menu leaves the bar with the document; the next active document puts its own.
    if (gMenuBar && gMenuBar->IndexOfMenu(kTopicsMenuID) >= 0)
        gMenuBar->RemoveMenuFromBar(kTopicsMenuID);
    CSteText* body = itsBody;
    DocWindowPanes panes = itsPanes;
    itsBody = nullptr;
    itsPanes = DocWindowPanes();
    if (!CDocument::Close(quitting)) {
        itsBody = body;
        itsPanes = panes;
        closing = false;
        return false;
    }
    return true;
}

// ---- Switching out ----

void CEditDoc::SuspendDirectors()
{
    if (itsNoteFile && !itsNoteFile->IsReadOnly() && itsNoteDataBase) {
        try {
            if (gApplication)
                gApplication->SetCriticalAllocation(true);
            CommitPage(false);
            bool saveNow = (gPrefFile && gPrefFile->settings.saveOnSuspend)
                || (gLastEvent.modifiers & kSuspendSaveModifiers) != 0;
            if (saveNow) {
                itsNoteDataBase->Flush();
                itsNoteFile->Flush();
            }
        } catch (const CException& e) {
            if (e.error != kSilentErr)
                throw;
        }
    }
    CDocument::SuspendDirectors();
}
