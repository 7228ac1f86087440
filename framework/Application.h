// The one application object: the end of the chain of command, owner of the top-level
// directors, of the framework's services, of the run loop and its chores, of the memory
// reserve and of the undo chain. A program derives its own class, overrides the factories and
// hooks, and drives it from its entry: its initialiser calls SetUpApplication (7, 75000,
// 40000, 20000) and does its own set-up; then RunUntilQuit, then CleanUpBeforeExit.
#pragma once

#include "framework/AppleEventObject.h"
#include "framework/Chore.h"
#include "framework/Director.h"
#include "platform/appleevents/aedesc.h"
#include "platform/base/types.h"
#include "platform/quickdraw/qdtypes.h"

#include <cstdint>

class CSwitchboard;
class CBartender;
class CError;
class CDesktop;
class CClipboard;
class CDecorator;
class CFileSel;
class CTask;
class CAppleEvent;

// What the environment offers, filled once from Gestalt at set-up.
struct EnvironmentFlags {
    uint8_t flags0 = 0; // 0x80, 0x40 colour QuickDraw, 0x20, 0x10 Apple events, 0x08 aliases,
                        // 0x04 editions, 0x02 help, 0x01
    uint8_t flags1 = 0; // 0x40 "os  " bit 0 or 1, 0x20, 0x10, 0x08 Appearance Manager
    int16_t appearanceVersion = 0;
    int16_t scriptCount = 0;
    int16_t systemVersion = 0;

    bool HasColorQuickDraw() const { return flags0 & 0x40; }
    bool HasAppleEvents() const { return flags0 & 0x10; }
    bool HasAppearance() const { return flags1 & 0x08; }
};

enum : int16_t { kRunPhaseStartUp = 0, kRunPhaseRunning = 1, kRunPhaseEnded = 2 };

// Commands the framework itself knows.
enum : long {
    cmdQuit = 1,
    cmdNew = 2,
    cmdOpen = 3,
    cmdClose = 4,
    cmdUndo = 16,
    cmdRedo = 17,
    cmdCut = 18,
    cmdCopy = 19,
    cmdPaste = 20,
    cmdClear = 21,
    cmdShowClipboard = 22,
};

class CApplication;

extern CApplication* gApplication;
extern CDesktop* gDesktop;
extern CClipboard* gScrapDirector;
extern CDecorator* gWindowPlacer;
extern CBartender* gMenuBar;
extern CError* gErrorReporter;
extern bool gInBackground;
extern OSType gApplicationSignature;
extern CursHandle gIBeamCursor; // "CURS" 1
extern CursHandle gWatchCursor; // "CURS" 4
extern RgnHandle gScratchRgn;
extern AEAddressDesc gSelfAddress;
extern EnvironmentFlags gEnvFlags;

class CApplication : public CDirectorOwner, public CAppleEventObject {
public:
    CApplication();
    CApplication(short extraMasters, Size rainyDayFund, Size criticalBalance, Size toolboxBalance);
    ~CApplication() override; // the application object is never deleted

    void SetUpApplication(short extraMasters, Size rainyDayFund, Size criticalBalance, Size toolboxBalance);
    void SetUpToolbox(short extraMasters, Size rainyDayFund, Size criticalBalance, Size toolboxBalance);
    void SetUpMemory(short extraMasters, Size rainyDayFund, Size criticalBalance, Size toolboxBalance);

    // ---- Services
    virtual void CreateServices();
    virtual void CreateDesktop();
    virtual void CreateClipboard();
    virtual void CreateWindowPlacer();
    virtual void CreateSwitchboard();
    virtual void CreateMenuBar();
    virtual void CreateErrorReporter();
    virtual void CreateMoreServices() { }
    virtual void BuildMenuBar();
    virtual void CreateLateServices() { }

    // ---- Undo
    virtual void SetUndoRedoTexts();

    // ---- Apple events: the application's own operations
    virtual CAppleEvent* NewAppleEvent(const AppleEvent* event, AppleEvent* reply, long refcon);
    virtual void HandleGetTerminology(CAppleEvent* event);
    virtual void HandleQuitEvent(CAppleEvent* event);
    virtual void SendQuitEvent(OSType saveOption);
    virtual bool RoutesThroughAppleEvents();
    virtual void OpenDocumentsFromEvent(CAppleEvent* event);
    virtual bool InteractWithUser(bool mustInteract);
    virtual CSwitchboard* GetSwitchboard();

    // ---- Memory reserve
    virtual void SetCanFail(bool canFail);
    virtual void SetCriticalAllocation(bool critical);
    virtual bool ReleaseReserveMemory(Size bytesNeeded);
    virtual void FreeMemoryFor(Size) { }
    virtual void ReserveReplenished() { }
    [[noreturn]] virtual void RaiseMemFull();

    // ---- Run loop
    virtual void RunUntilQuit();
    virtual void RunGuarded();
    virtual void Run();
    virtual void ReportError(OSErr error, long message);
    virtual void PrepareToRun() { }
    virtual void RunOneEventCycle();
    virtual void BeginRunning();
    virtual void StartUp(bool fromAppleEvent);
    virtual void Idle();
    virtual void CleanUpBeforeExit() { }
    [[noreturn]] virtual void RaiseSilentFailure();
    virtual short GetRunPhase();

    // ---- Documents
    virtual void CreateDocument() { }
    virtual void OpenDocument(CFileSel&) { }
    virtual void ChooseFileToOpen(CFileSel& selection);

    // ---- Chores
    virtual void AddIdleChore(CChore* chore);
    virtual void RemoveIdleChore(CChore* chore);
    virtual void AddUrgentChore(CChore* chore);

    // ---- The application as the root of the object model
    void HandleAppleEvent(CAppleEvent* event, AEDesc* result) override;
    void CreateElement(CAppleEvent* event, AEDesc* result) override;
    void GetProperty(DescType property, const AEDesc* requestedTypes, AEDesc* out) override;
    CAppleEventObject* GetFocusObject() override;
    CAppleEventObject* GetContainer() override { return nullptr; }
    DescType GetClassCode() override { return FourCC("capp"); }
    DescType GetDefaultType() override { return typeObjectSpecifier; }
    void GetElementName(Str255 name) override;
    void GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
        DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon) override;
    void GetElementByIndex(DescType elementClass, long index, AEDesc* token) override;
    void CountElementsOfClass(DescType elementClass, long* count) override;
    void MakeObjectSpecifier(AEDesc* out) override;

    // ---- Overrides of the chain of command and the director owner
    void RecordTask(CTask* task) override;
    void HandleKeyDown(char, uint8_t, EventRecord*) override { }
    void HandleAutoKey(char, uint8_t, EventRecord*) override { }
    void HandleKeyUp(char, uint8_t, EventRecord*) override { }
    void HandleCommand(long command) override;
    void HandleCommandEvent(long, EventRecord*) override { }
    void EnableMenuCommands() override;
    void AddDirector(CDirector* director) override;
    void RemoveDirector(CDirector* director) override;
    void SuspendDirectors() override;
    void ResumeDirectors() override;
    bool RequestQuit() override;

    // Chores aimed at a bureaucrat that is being destroyed ("BUR2") are dropped.
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

    // Queues an idle chore that later sends the command (with the event, when given) to the
    // target; reached through ScheduleTargetedChore and ScheduleTargetedCommandEvent.
    virtual void PostDelayedCommand(CBureaucrat* target, long command);
    virtual void PostDelayedCommandEvent(CBureaucrat* target, long command, EventRecord* event);
    // Redraws the screen after an exception ended an event cycle or a callback: the desktop,
    // then the top regular window at once, the pen shown again, the menu title unhighlighted.
    // Raises nothing.
    virtual void RefreshScreen();

    // The memory manager's grow-zone procedure.
    static long GrowZoneProc(Size bytesNeeded);

    // Read access.
    bool IsRunning() const { return itsRunning; }
    bool CanFail() const { return itsCanFail; }
    bool CriticalAllocation() const { return itsCriticalAllocation; }
    bool ReserveDrawn() const { return itsReserveDrawn; }
    Handle GetReserve() const { return itsReserve; }
    CTask* GetLastTask() const { return itsLastTask; }
    CDirector* GetLastDirector() const { return itsLastDirector; }
    Handle& EmergencyBlock() { return itsEmergencyBlock; }
    CChoreList* GetIdleChores() const { return itsIdleChores; }
    CChoreList* GetUrgentChores() const { return itsUrgentChores; }

protected:
    void InitGlobals();
    void GrowReserveBack();
    void Undo();
    void Redo();
    bool AnyDirectorActive();

    CSwitchboard* itsSwitchboard = nullptr;
    CChoreList* itsIdleChores = nullptr;
    CChoreList* itsUrgentChores = nullptr;
    bool itsUrgentPending = false;
    bool itsRunning = true;
    int16_t itsRunPhase = kRunPhaseStartUp;
    int32_t itsRainyDayFund = 0;
    int32_t itsCriticalBalance = 0;
    int32_t itsToolboxBalance = 0;
    Handle itsReserve = nullptr;
    bool itsReserveDrawn = false;
    bool itsLowMemoryWarned = false;
    bool itsCanFail = false;
    bool itsCriticalAllocation = false;
    bool itsOpenUntitledAtStart = true;
    CTask* itsLastTask = nullptr;
    int16_t itsResFile = 0;
    uint8_t itsAppleEventMode = 1; // 0 never, 1 while recording, 2 always
    bool itsRecording = false;
    CDirector* itsLastDirector = nullptr;
    Handle itsEmergencyBlock = nullptr;
};

// Set by the global allocator while it calls the system allocator: the grow zone then keeps
// the reserve.
extern bool gInAllocator;

// Ends the process at once (the classic ExitToShell). Tests install a handler that throws
// instead; it must not return.
[[noreturn]] void EndProcess();
using EndProcessHandler = void (*)();
void SetEndProcessHandler(EndProcessHandler handler);

// A colour halfway between `c` and white, each component (c + 0xFFFF) / 2 computed in 32 bits.
RGBColor LighterTone(const RGBColor& c);
