// The application object: construction and set-up, the services, commands, menu enabling,
// directors, suspending and quitting.
#include "framework/Application.h"

#include "framework/AppleEvent.h"
#include "framework/Bartender.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "framework/Task.h"
#include "framework/ToolboxCalls.h"
#include "framework/ViewLink.h"
#include "platform/appleevents/aeevents.h"
#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/process/gestalt.h"
#include "platform/process/processes.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"

#include <vector>

// Sets up, runs and shuts down the one application object and the globals that stand for its
// services. Construction first resets the globals; the toolbox step then prepares memory,
// environment flags, cursors and the self address, and the services step builds the switchboard,
// error reporter, window-side objects and finally the menu bar. Windows and views are reached
// through a table of hooks, which must be installed before the services step or the desktop,
// clipboard and window placer stay null. Later, commands either act directly or go out as Apple
// events, and quitting asks the directors window by window.
CApplication* gApplication = nullptr;
CDesktop* gDesktop = nullptr;
CClipboard* gScrapDirector = nullptr;
CDecorator* gWindowPlacer = nullptr;
CBartender* gMenuBar = nullptr;
bool gInBackground = false;
OSType gApplicationSignature = FourCC("????");
CursHandle gIBeamCursor = nullptr;
CursHandle gWatchCursor = nullptr;
RgnHandle gScratchRgn = nullptr;
AEAddressDesc gSelfAddress;
EnvironmentFlags gEnvFlags;

namespace {

// Each hook is tested before it is called here, so an unset one just skips its feature.
ViewServices gViewServices;
EndProcessHandler gEndProcessHandler = nullptr;

// The response is written even when Gestalt fails, so callers must look at the result before using
// it. A null response asks only whether the selector is known.
bool Answers(OSType selector, SInt32* response)
{
    SInt32 r = 0;
    bool ok = Gestalt(selector, &r) == noErr;
    if (response)
        *response = r;
    return ok;
}

EnvironmentFlags ReadEnvironment()
{
    EnvironmentFlags env;
    SInt32 r = 0;
    // These four bits (0xE1 together) are set without asking. The four tests below fill in the
    // rest, so a system that answers all of them ends with 0xFF.
    env.flags0 = 0x80 | 0x40 | 0x20 | 0x01;
    if (Answers(gestaltAppleEventsAttr, nullptr))
        env.flags0 |= 0x10;
    if (Answers(gestaltAliasMgrAttr, nullptr))
        env.flags0 |= 0x08;
    if (Answers(gestaltEditionMgrAttr, nullptr))
        env.flags0 |= 0x04;
    if (Answers(gestaltHelpMgrAttr, nullptr))
        env.flags0 |= 0x02;
    env.flags1 = 0x20 | 0x10;
    if (Answers(gestaltOSAttr, &r) && (r & 0x03))
        env.flags1 |= 0x40;
    if (Answers(gestaltAppearanceAttr, &r) && (r & 0x01))
        env.flags1 |= 0x08;
    // The fallbacks stand for the oldest case: Appearance 1.0, one script, system version 0. The
    // Appearance version is therefore filled in even where Appearance is absent; bit 0x08 of
    // flags1 tells whether it is there.
    env.appearanceVersion = Answers(gestaltAppearanceVersion, &r) ? int16_t(r) : int16_t(0x0100);
    env.scriptCount = Answers(gestaltScriptCount, &r) ? int16_t(r) : int16_t(1);
    env.systemVersion = Answers(gestaltSystemVersion, &r) ? int16_t(r & 0xFFFF) : int16_t(0);
    return env;
}

const ViewServices& Views() { return gViewServices; }

// A cursor of the application's resources, kept loaded; a missing one raises memFullErr.
CursHandle LoadCursor(short id)
{
    Handle res = GetResourceCanFail(FourCC("CURS"), id);
    if (!res)
        RaiseException(memFullErr, 0);
    // The globals keep this handle for the life of the application, so the Memory Manager must not
    // purge its contents between uses.
    HNoPurge(res);
    CursHandle cursor = GetCursor(id);
    if (!cursor)
        RaiseException(memFullErr, 0);
    return cursor;
}

// Null means either no hook or no window. Callers treat both alike: the quit loop ends, and the
// menus count as not modal.
CWindow* TopRegularWindow() { return Views().topRegularWindow ? Views().topRegularWindow() : nullptr; }

} // namespace

void SetViewServices(const ViewServices& services) { gViewServices = services; }
const ViewServices& GetViewServices() { return gViewServices; }

[[noreturn]] void EndProcess()
{
    // A handler may leave by its own route, such as an exception; if it returns, ExitToShell still
    // ends the process.
    if (gEndProcessHandler)
        gEndProcessHandler();
    ExitToShell();
}

void SetEndProcessHandler(EndProcessHandler handler) { gEndProcessHandler = handler; }

RGBColor LighterTone(const RGBColor& c)
{
    // Goes halfway to white, rounding down: 0 becomes 32767, 0x8000 becomes 49151, and 65535 stays
    // 65535. The sum can reach 131070, hence the 32-bit step.
    auto half = [](uint16_t v) { return uint16_t((uint32_t(v) + 0xFFFFu) / 2u); };
    return RGBColor { half(c.red), half(c.green), half(c.blue) };
}

// ---- Construction and set-up ----

CApplication::CApplication()
    : CDirectorOwner(nullptr)
    , CAppleEventObject(false)
{
    // Memory, cursors and services are not ready after this form; SetUpApplication has to follow.
    InitGlobals();
}

CApplication::CApplication(short extraMasters, Size rainyDayFund, Size criticalBalance, Size toolboxBalance)
    : CDirectorOwner(nullptr)
    , CAppleEventObject(false)
{
    // Goes as far as the toolbox step only; CreateServices is not run from here.
    InitGlobals();
    SetUpToolbox(extraMasters, rainyDayFund, criticalBalance, toolboxBalance);
}

// Pointers are overwritten, not deleted, so an earlier application object must already be gone.
// The application makes itself the target, which gives commands a receiver before any window
// exists.
void CApplication::InitGlobals()
{
    gApplication = this;
    gTarget = this;
    gDesktop = nullptr;
    gScrapDirector = nullptr;
    gWindowPlacer = nullptr;
    gMenuBar = nullptr;
    gErrorReporter = nullptr;
    gInBackground = false;
    gIdleSleepTicks = 0;
    gApplicationSignature = FourCC("????");
    gUndoOwnerWindow = nullptr;
    itsRunPhase = kRunPhaseStartUp;
    itsRunning = true;
    itsUrgentPending = false;
    itsOpenUntitledAtStart = true;
    // Mode 1 sends commands as Apple events only while recording, so with itsRecording false they
    // start out acting directly.
    itsAppleEventMode = 1;
    itsRecording = false;
    // Nothing may take a click or event of an earlier application object for its own.
    gLastEvent = EventRecord {};
    if (Views().clearLastClicks)
        Views().clearLastClicks();
    fw::SetArrowCursor();
    itsResFile = CurResFile();
}

CApplication::~CApplication()
{
    ReportAssertionFailure("Can't delete application object!", "CApplication_", __LINE__);
    // Only tests get here: leave nothing behind for the next application object.
    while (itsDirectors && !itsDirectors->IsEmpty()) {
        CDirector* director = itsDirectors->FrontItem();
        // Taken off the list before deletion, so the loop gets shorter on each pass and the list
        // never holds a dead pointer.
        itsDirectors->RemoveItem(director);
        delete director;
    }
    RecordTask(nullptr);
    if (itsUrgentChores)
        itsUrgentChores->DeleteAllItemsAndSelf();
    if (itsIdleChores)
        itsIdleChores->DeleteAllItemsAndSelf();
    itsUrgentChores = itsIdleChores = nullptr;
    delete gMenuBar;
    gMenuBar = nullptr;
    delete itsSwitchboard;
    itsSwitchboard = nullptr;
    delete gErrorReporter;
    gErrorReporter = nullptr;
    // Only this class's own procedure is removed; a grow zone installed by other code stays.
    if (GetGrowZone() == &CApplication::GrowZoneProc)
        SetGrowZone(nullptr);
    DisposeHandleAndClear(&itsReserve);
    DisposeHandleAndClear(&itsEmergencyBlock);
    if (gScratchRgn)
        DisposeRgn(gScratchRgn);
    gScratchRgn = nullptr;
    // Disposing also resets the type to typeNull, the state SetUpToolbox looks for before it makes
    // a new address.
    AEDisposeDesc(&gSelfAddress);
    // Cursors are resource handles owned by the Resource Manager, so they are forgotten here, not
    // disposed.
    gIBeamCursor = gWatchCursor = nullptr;
    gDesktop = nullptr;
    gScrapDirector = nullptr;
    gWindowPlacer = nullptr;
    gUndoOwnerWindow = nullptr;
    gApplication = nullptr;
}

void CApplication::SetUpApplication(
    short extraMasters, Size rainyDayFund, Size criticalBalance, Size toolboxBalance)
{
    SetUpToolbox(extraMasters, rainyDayFund, criticalBalance, toolboxBalance);
    CreateServices();
}

void CApplication::SetUpToolbox(
    short extraMasters, Size rainyDayFund, Size criticalBalance, Size toolboxBalance)
{
    // Memory comes first because the later steps allocate, and the environment flags must be read
    // before the Apple event test at the end.
    SetUpMemory(extraMasters, rainyDayFund, criticalBalance, toolboxBalance);
    gEnvFlags = ReadEnvironment();
    // The checks for existing lists, region and address let a second call keep what the first one
    // made.
    if (!itsIdleChores)
        itsIdleChores = new CChoreList(3);
    if (!itsUrgentChores)
        itsUrgentChores = new CChoreList(3);

    gIBeamCursor = LoadCursor(iBeamCursor);
    gWatchCursor = LoadCursor(watchCursor);

    if (!gScratchRgn) {
        gScratchRgn = NewRgn();
        RaiseOnNil(gScratchRgn);
    }
    // The address is a process serial number of two longs, 0 and kCurrentProcess, which names this
    // process without looking up its real number.
    if (gEnvFlags.HasAppleEvents() && gSelfAddress.descriptorType == typeNull) {
        std::vector<uint8_t> bytes;
        qb::ByteWriter w(bytes);
        w.u32(0);
        w.u32(kCurrentProcess);
        RaiseOnOSErr(AECreateDesc(typeProcessSerialNumber, bytes.data(), Size(bytes.size()), &gSelfAddress));
    }
}

// ---- Services ----

void CApplication::CreateServices()
{
    // The error and low-memory alerts must be at hand when memory runs short.
    static const struct {
        ResType type;
        short id;
    } kPreloaded[] = { { FourCC("STR "), 301 }, { FourCC("STR#"), 131 }, { FourCC("STR#"), 129 },
        { FourCC("ALRT"), 128 }, { FourCC("ALRT"), 252 }, { FourCC("ALRT"), 251 } };
    for (const auto& r : kPreloaded) {
        Handle h = GetResourceCanFail(r.type, r.id);
        // A missing resource stops start-up before any service exists, with the same error as a
        // lack of memory.
        if (!h)
            RaiseException(memFullErr, 0);
        HNoPurge(h);
    }
    CreateSwitchboard();
    CreateErrorReporter();
    CreateDesktop();
    CreateClipboard();
    CreateWindowPlacer();
    CreateMoreServices();
    CreateLateServices();
    // The menu bar is made last; EnableMenuCommands copes with a null gMenuBar until then.
    BuildMenuBar();
}

void CApplication::CreateDesktop()
{
    if (Views().makeDesktop)
        gDesktop = Views().makeDesktop();
}

void CApplication::CreateClipboard()
{
    if (Views().makeClipboard)
        gScrapDirector = Views().makeClipboard();
}

void CApplication::CreateWindowPlacer()
{
    if (Views().makeWindowPlacer)
        gWindowPlacer = Views().makeWindowPlacer();
}

void CApplication::CreateSwitchboard()
{
    // The member is set before InitAppleEvents runs, so if that raises, the destructor can still
    // delete the switchboard.
    itsSwitchboard = new CSwitchboard;
    itsSwitchboard->InitAppleEvents();
}

void CApplication::CreateMenuBar() { gMenuBar = new CBartender(1); }

void CApplication::CreateErrorReporter() { gErrorReporter = new CError; }

void CApplication::BuildMenuBar()
{
    CreateMenuBar();
    MenuRef appleMenu = gMenuBar->GetMenuRef(1);
    FW_CHECK(appleMenu != 0, "CApplication_");
    // Start-up cannot go on without menu 1, whose dimming mode is set next.
    if (!appleMenu)
        RaiseException(memFullErr, 0);
    gMenuBar->SetDimmingMode(1, kDimNone);
}

CSwitchboard* CApplication::GetSwitchboard() { return itsSwitchboard; }

// ---- Apple events ----

bool CApplication::RoutesThroughAppleEvents()
{
    // While an Apple event is being handled, commands act directly; otherwise a handler that runs
    // a command would send the application yet another event. Beyond that, mode 2 always routes,
    // mode 1 only while recording, and other values never.
    if (!gEnvFlags.HasAppleEvents() || gCurrentAppleEvent)
        return false;
    return itsAppleEventMode == 2 || (itsAppleEventMode == 1 && itsRecording);
}

bool CApplication::InteractWithUser(bool mustInteract)
{
    // Without a current Apple event the user is working directly, so no permission is needed.
    if (!gCurrentAppleEvent)
        return true;
    OSErr err = gCurrentAppleEvent->InteractWithUser(kMaxSInt32);
    if (err != noErr) {
        // A caller that must interact gets the error raised; one that can do without gets false
        // and carries on. Even after noErr, CanInteract has the last word.
        if (mustInteract)
            RaiseError(err);
        return false;
    }
    return gCurrentAppleEvent->CanInteract(mustInteract);
}

void CApplication::ChooseFileToOpen(CFileSel&)
{
    // Settles only the permission to interact. Outside an Apple event this passes at once.
    if (!InteractWithUser(true))
        RaiseError(errAEEventNotHandled);
}

// ---- Commands ----

void CApplication::HandleCommand(long command)
{
    // Commands outside 0 to 22 are dropped silently, as are those in the range without a case;
    // none is passed on.
    if (command < 0 || command > 22)
        return;
    switch (command) {
    case cmdQuit:
        if (RoutesThroughAppleEvents())
            SendQuitEvent(kAEAsk);
        else
            RequestQuit();
        break;
    case cmdNew:
        fw::SetWatchCursor();
        if (RoutesThroughAppleEvents()) {
            SendCreateElement(FourCC("docu"));
        } else {
            CreateDocument();
        }
        break;
    case cmdOpen:
        // The open dialog and the selection it fills come with the file selection layer,
        // through ChooseFileToOpen and OpenDocument.
        break;
    case cmdUndo:
        Undo();
        break;
    case cmdRedo:
        Redo();
        break;
    case cmdShowClipboard:
        if (Views().showClipboard)
            Views().showClipboard();
        break;
    default:
        break;
    }
}

void CApplication::EnableMenuCommands()
{
    if (!gMenuBar)
        return;
    CWindow* top = TopRegularWindow();
    bool modal = top && Views().isModal && Views().isModal(top);
    gMenuBar->EnableCommand(cmdQuit);
    if (gInBackground) {
        for (long c : { cmdClose, cmdUndo, cmdCut, cmdCopy, cmdPaste, cmdClear })
            gMenuBar->EnableCommand(c);
    } else if (!modal) {
        gMenuBar->EnableCommand(cmdShowClipboard);
    }
    // New and Open depend on the memory reserve and on modality, not on whether the application is
    // in the background.
    if (!itsReserveDrawn && !modal) {
        gMenuBar->EnableCommand(cmdNew);
        gMenuBar->EnableCommand(cmdOpen);
    }
    Str255 text;
    // The default Undo text goes in first; SetUndoRedoTexts replaces it below only when the target
    // owns undo. In the other order the default would wipe out the specific text.
    GetIndString(text, 128, 3);
    gMenuBar->SetCommandText(cmdUndo, text);
    if (itsLastTask && gTarget && gTarget->OwnsUndo()) {
        bool canUndo = false, canRedo = false;
        // Undo is sought from the last task backwards and Redo from the same task forwards, each
        // stopping at the first hit. If the last task cannot be undone but the one before it can,
        // Undo is still enabled.
        for (CTask* t = itsLastTask; t && !canUndo; t = t->PrevTask())
            canUndo = t->CanUndo();
        for (CTask* t = itsLastTask; t && !canRedo; t = t->NextTask())
            canRedo = t->CanRedo();
        if (canUndo)
            gMenuBar->EnableCommand(cmdUndo);
        if (canRedo)
            gMenuBar->EnableCommand(cmdRedo);
        SetUndoRedoTexts();
    }
}

// ---- Directors ----

void CApplication::AddDirector(CDirector* director)
{
    CDirectorOwner::AddDirector(director);
    itsLastDirector = director;
}

void CApplication::RemoveDirector(CDirector* director)
{
    CDirectorOwner::RemoveDirector(director);
    if (itsLastDirector == director)
        itsLastDirector = nullptr; // nothing may reach a deleted director through it
}

bool CApplication::AnyDirectorActive()
{
    if (!itsDirectors)
        return false;
    // List positions count from 1, so the last item is at GetNumItems().
    for (long i = 1; i <= itsDirectors->GetNumItems(); ++i)
        if (itsDirectors->ItemAt(i)->IsActive())
            return true;
    return false;
}

void CApplication::SuspendDirectors()
{
    // A repeated suspend does nothing. The flag is set before the directors are told, so code they
    // call already sees the background state.
    if (gInBackground)
        return;
    gInBackground = true;
    CDirectorOwner::SuspendDirectors();
    BecomeTarget(true);
}

void CApplication::ResumeDirectors()
{
    if (Views().forgetPreparedView)
        Views().forgetPreparedView();
    bool deskAccessory = Views().deskAccessoryInFront && Views().deskAccessoryInFront();
    // With a desk accessory in front the flag stays true, so a later call can still resume the
    // directors.
    if (gInBackground && !deskAccessory) {
        gInBackground = false;
        CDirectorOwner::ResumeDirectors();
    }
}

bool CApplication::RequestQuit()
{
    // Cleared up front and restored only on refusal. Windows closed before the refusal stay
    // closed: if the first director agrees and closes its window but the second refuses, the
    // result is false and the remaining windows stay open.
    itsRunning = false;
    while (CWindow* top = TopRegularWindow()) {
        // The cast gives null for a missing hook, a null supervisor or one that is not a director
        // owner. The loop then stops and quitting goes ahead with that window still open.
        auto* director = dynamic_cast<CDirectorOwner*>(
            Views().windowSupervisor ? Views().windowSupervisor(top) : nullptr);
        if (!director)
            break; // a window without a director: nothing to ask
        if (!director->RequestQuit()) {
            itsRunning = true;
            return false;
        }
        if (TopRegularWindow() == top)
            break; // its director agreed but kept the window: asking again would never end
    }
    return true;
}

void CApplication::RaiseSilentFailure() { RaiseException(kSilentErr, 0); }
