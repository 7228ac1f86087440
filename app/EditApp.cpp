// The application object: start-up, quit and exit, errors in the background, idle time.
#include "app/EditApp.h"

#include "app/AppGlobals.h"
#include "app/BackgroundErrors.h"
#include "app/DocSwitcher.h"
#include "app/EditDoc.h"
#include "app/ExtSwitchboard.h"
#include "app/GlobalScrap.h"
#include "app/HelpFile.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Preferences.h"
#include "dialogs/PasswordDialog.h"
#include "framework/Bartender.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "framework/Garbage.h"
#include "framework/ToolboxCalls.h"
#include "platform/files/dates.h"
#include "platform/memory/memory.h"
#include "platform/movies/movies.h"
#include "platform/process/gestalt.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/scrap/scrap.h"
#include "textpanes/ExtClipboard.h"
#include "textpanes/TextMenus.h"
#include "textpanes/TextPanePreferences.h"
#include "views/FontMenu.h"
#include "views/OffScreen.h"
#include "views/ViewLayer.h"
#include "views/ViewPreferences.h"
#include "views/Window.h"

#include <memory>

namespace {

constexpr Size kEmergencyBlockSize = 3000;
constexpr int16_t kFirstMovieVersion = 0x250;
constexpr short kSystemCheckList = 603;
constexpr ResType kHelpVersionType = FourCC("HVer");
constexpr short kHelpVersionID = 400;

// What the view layer reads of the preferences, kept in step with the preferences file.
CViewPreferences gViewPrefs;

void AllocateEmergencyBlock(Handle& block)
{
    if (!block)
        block = NewHandleCanFail(kEmergencyBlockSize);
}

// Enters the movie toolbox once, at the first idle time: starting the media framework takes
// several milliseconds that the first window need not wait for (movies start it themselves
// when one is opened sooner).
class CEnterMoviesChore : public CChore {
public:
    explicit CEnterMoviesChore(CEditApp* app)
        : itsApp(app)
    {
    }
    void Perform(int32_t*) override
    {
        gApplication->RemoveIdleChore(this);
        std::unique_ptr<CEnterMoviesChore> self(this);
        itsApp->EnterMovieToolbox();
    }

private:
    CEditApp* itsApp;
};

} // namespace

CEditApp::~CEditApp()
{
    // Only tests get here; the framework's destructor reports it.
    delete gDocSwitcher;
    if (documents) {
        while (!documents->IsEmpty())
            delete documents->FrontItem(); // each removes itself
        delete documents;
        documents = nullptr;
    }
    if (cursors) {
        for (long i = 1; i <= cursors->GetNumItems(); ++i) {
            DisposeCCursor(cursors->ItemAt(i)->cursor);
            delete cursors->ItemAt(i);
        }
        delete cursors;
        cursors = nullptr;
    }
    delete globalScrapDB;
    globalScrapDB = gGlobalScrapDB = nullptr;
    delete scrapNoteFile;
    scrapNoteFile = nullptr;
    ForgetPreferences();
    gPatchColourIcon = nullptr; // it reaches this object
}

void CEditApp::ForgetPreferences()
{
    // Note files read the preferences' layout and formats: they stop before these go.
    CNoteFile::SetLayoutDefaults(nullptr, nullptr);
    if (gPrefs == &gViewPrefs)
        UseStandInPreferences();
    gTextPaneSettings = nullptr;
    delete gPrefFile;
    gPrefFile = nullptr;
}

// ---- Start-up ----

void CEditApp::Init()
{
    // 1. The lists.
    documents = new CPtrArray<CEditDoc>(3);
    cursors = new CPtrArray<CachedCursor>(3);
    currentDocument = recentDocument = nullptr;

    // 2. The framework's set-up, with the view layer's desktop, clipboard and placer.
    InstallViewLayer();
    SetUpApplication(7, 75000, 40000, 20000);
    // Note files ask for their passwords through the program's dialog.
    InstallPasswordDialog();

    // 3. The system check.
    SInt32 carbon = 0;
    if (gEnvFlags.systemVersion < 0x1000 || Gestalt(gestaltCarbonVersion, &carbon) != noErr
        || carbon < 0x130) {
        if (gErrorReporter)
            gErrorReporter->PostAlert(kSystemCheckList, 1);
        EndProcess();
    }

    // 7, 8. The random seed from the clock, the emergency block and the arrow.
    UInt32 now = 0;
    GetDateTime(&now);
    qd.randSeed = SInt32(now);
    AllocateEmergencyBlock(itsEmergencyBlock);
    fw::SetArrowCursor();

    // 9. The find state (the preferences replace scope and options).
    gFindSettings = FindSettings {};

    // 10, 11. Services and preferences, then the global scrap.
    InitServices();
    OpenGlobalScrap();

    // 13, 14. The menus built from resources and the system, then the movie toolbox (at the
    // first idle time).
    BuildStartUpMenus();
    AddIdleChore(new CEnterMoviesChore(this));

    // Last, the palette, which reopens the note files open at the last quit.
    CreatePalette(true);
}

void CEditApp::EnterMovieToolbox()
{
    ReadMovieToolboxVersion();
    if (gQuickTimeVersion >= kFirstMovieVersion)
        moviesEntered = EnterMovies() == noErr;
}

void CEditApp::CreatePalette(bool reopen)
{
    delete gDocSwitcher;
    gDocSwitcher = new CDocSwitcher(this, gPrefFile && gPrefFile->settings.paletteFloatsOverAll);
    gDocSwitcher->RestoreState(reopen);
}

void CEditApp::RebuildPalette()
{
    if (gDocSwitcher)
        gDocSwitcher->SaveState();
    CreatePalette(false);
    for (long i = 1; documents && i <= documents->GetNumItems(); ++i) {
        CEditDoc* doc = documents->ItemAt(i);
        gDocSwitcher->AddDocument(doc, nullptr, false);
        gDocSwitcher->SetDocumentHidden(doc, doc->GetWindow() && !doc->GetWindow()->IsVisible());
    }
    gDocSwitcher->SetActiveDocument(currentDocument);
}

void CEditApp::InitServices()
{
    ReadStartUpFlags();
    OpenApplicationHelpFile();
    Handle version = GetResource(kHelpVersionType, kHelpVersionID);
    RaiseOnNilResource(version);
    gHelpVersion = GetHandleSize(version) >= 2
        ? int16_t((uint8_t((*version)[0]) << 8) | uint8_t((*version)[1]))
        : int16_t(0);
    CNoteFile::SetApplicationHelpVersion(gHelpVersion);

    auto* prefs = new CPrefFile;
    try {
        prefs->Init();
        prefs->ReadPrefs(); // with the database locations
    } catch (...) {
        delete prefs;
        throw;
    }
    gPrefFile = prefs;
    gTextPaneSettings = &prefs->settings;
    gFindSettings.matchCase = prefs->settings.findMatchCase;
    gFindSettings.wholeWord = prefs->settings.findWholeWords;
    gFindSettings.findScope = prefs->settings.findScope;
    gViewPrefs.liveScrolling = prefs->settings.liveScrolling;
    gPrefs = &gViewPrefs;
    CNoteFile::SetLayoutDefaults(prefs->pageLayout, prefs->formats);

    gFontMenu = nullptr;
    if (prefs->settings.fontMenuListsFonts)
        BuildFontMenu();
    else
        UpdateFontMenuItem();

    if (gHasColour)
        SetStartUpBackground();
}

void CEditApp::OpenGlobalScrap()
{
    GlobalScrap scrap = OpenGlobalScrapFile();
    scrapNoteFile = scrap.file;
    globalScrapDB = gGlobalScrapDB = scrap.database;
}

void CEditApp::CreateSwitchboard()
{
    itsSwitchboard = new CExtSwitchboard;
    itsSwitchboard->InitAppleEvents();
    InstallDisplayChangeHandler();
}

void CEditApp::CreateClipboard() { gScrapDirector = new CExtClipboard(true); }

void CEditApp::CreateMoreServices()
{
    CApplication::CreateMoreServices();
    gApplicationSignature = kApplicationCreator;
}

// ---- Quit and exit ----

bool CEditApp::RequestQuit()
{
    quitRefused = false;
    if (gDocSwitcher)
        gDocSwitcher->SaveState();
    if (gPrefFile)
        gPrefFile->WritePrefs();
    // The documents close first to last, before the framework asks the other windows.
    while (documents && !documents->IsEmpty()) {
        if (!documents->FrontItem()->Close(true)) {
            quitRefused = true;
            itsRunning = true;
            return false;
        }
    }
    return CApplication::RequestQuit();
}

void CEditApp::CleanUpBeforeExit()
{
    try {
        if (gScrapDirector)
            FlushScrapPromises();
        if (globalScrapDB) {
            if (scrapNoteFile && !scrapNoteFile->IsReadOnly())
                globalScrapDB->Flush();
            delete globalScrapDB;
            globalScrapDB = gGlobalScrapDB = nullptr;
        }
        delete scrapNoteFile;
        scrapNoteFile = nullptr;
        delete gDocSwitcher;
        ForgetPreferences();
    } catch (const CException& e) {
        if (e.error != kSilentErr)
            ReportError(e.error, e.message);
        fw::RemoveMenuHighlight();
    } catch (...) {
        ReportError(paramErr, 8);
        fw::RemoveMenuHighlight();
    }
    if (moviesEntered) {
        ExitMovies();
        moviesEntered = false;
    }
    CApplication::CleanUpBeforeExit();
}

// ---- Errors ----

void CEditApp::ReportError(OSErr error, long message)
{
    if (!gInBackground) {
        CApplication::ReportError(error, message);
        return;
    }
    if (error == kSilentErr)
        return;
    QueueErrorReport(error, message);
    fw::Beep(3);
}

void CEditApp::QueueErrorReport(OSErr error, long message)
{
    if (error == kSilentErr)
        return;
    AddIdleChore(new CReportErrChore(error, int32_t(message)));
}

// ---- Idle time ----

void CEditApp::LowerIdleSleep(int32_t* ticks)
{
    AllocateEmergencyBlock(itsEmergencyBlock);
    CApplication::LowerIdleSleep(ticks);
}

// ---- Memory ----

void CEditApp::FreeMemoryFor(Size bytes)
{
    Size grow = 0;
    auto enough = [&] { return MaxMem(&grow) >= bytes; };
    UnloadScrap();
    if (enough())
        return;
    COffScr::PurgeUnused();
    if (enough())
        return;
    // The application itself records no task: there is no undo chain of its own to drop.
    FreeGarbageMemory(bytes, [](Size wanted) {
        Size growable = 0;
        return MaxMem(&growable) >= wanted;
    });
    if (enough())
        return;
    if (!cursors)
        return;
    for (long i = 1; i <= cursors->GetNumItems(); ++i)
        DisposeCCursor(cursors->ItemAt(i)->cursor);
    cursors->DeleteAllItems();
}
