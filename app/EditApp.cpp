// The application object: start-up, quit and exit, errors in the background, idle time.
#include "app/EditApp.h"

#include "app/AppGlobals.h"
#include "app/BackgroundErrors.h"
#include "app/EditDoc.h"
#include "app/ExtSwitchboard.h"
#include "app/GlobalScrap.h"
#include "app/HelpFile.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "database/Preferences.h"
#include "framework/Bartender.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "framework/ToolboxCalls.h"
#include "platform/files/dates.h"
#include "platform/memory/memory.h"
#include "platform/process/gestalt.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "textpanes/ExtClipboard.h"
#include "textpanes/TextPanePreferences.h"
#include "views/FontMenu.h"
#include "views/ViewLayer.h"
#include "views/ViewPreferences.h"

namespace {

constexpr Size kEmergencyBlockSize = 3000;
constexpr short kSystemCheckList = 603;
constexpr ResType kHelpVersionType = FourCC("HVer");
constexpr short kHelpVersionID = 400;
constexpr short kFormatMenuID = 14;

// The menus whose command keys are matched first, with all their modifiers.
const short kMenuKeyMenus[] = { kFormatMenuID, -1 };

// What the view layer reads of the preferences, kept in step with the preferences file.
CViewPreferences gViewPrefs;

void AllocateEmergencyBlock(Handle& block)
{
    if (!block)
        block = NewHandleCanFail(kEmergencyBlockSize);
}

} // namespace

CEditApp::~CEditApp()
{
    // Only tests get here; the framework's destructor reports it.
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
}

void CEditApp::CreateClipboard() { gScrapDirector = new CExtClipboard(true); }

void CEditApp::CreateMoreServices()
{
    CApplication::CreateMoreServices();
    gApplicationSignature = kApplicationCreator;
}

void CEditApp::BuildMenuBar()
{
    CApplication::BuildMenuBar();
    // The Window menu lists the open documents.
    if (GetResource(FourCC("MENU"), kWindowMenuID)) {
        gMenuBar->AddMenu(kWindowMenuID, true, 0, true);
        gMenuBar->SetDimmingMode(kWindowMenuID, 0);
        gMenuBar->SetUncheckFlag(kWindowMenuID, true);
    }
    if (itsSwitchboard)
        itsSwitchboard->SetMenuKeyMenus(kMenuKeyMenus);
    // There is no system application menu here: Quit stays in menu 1 with its key, and there
    // is no system Preferences item to take out.
}

// ---- Quit and exit ----

bool CEditApp::RequestQuit()
{
    quitRefused = false;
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
        ForgetPreferences();
    } catch (const CException& e) {
        if (e.error != kSilentErr)
            ReportError(e.error, e.message);
        fw::RemoveMenuHighlight();
    } catch (...) {
        ReportError(paramErr, 8);
        fw::RemoveMenuHighlight();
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
