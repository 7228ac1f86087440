// The run loop, idle time and chores.
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "framework/ToolboxCalls.h"
#include "framework/ViewLink.h"
#include "platform/events/events.h"
#include "platform/quickdraw/quickdraw.h"

#include <climits>
#include <memory>

namespace {

constexpr int32_t kDefaultSleep = 600; // ten seconds
constexpr int32_t kContextMenuSleep = 5; // the cursor follows the Control key promptly

void ForgetPreparedView()
{
    // The view services are optional function pointers, so each one is tested before it is called.
    if (GetViewServices().forgetPreparedView)
        GetViewServices().forgetPreparedView();
}

} // namespace

// ---- Chores ----

void CChore::Perform(int32_t*) { }

void CMBarChore::Perform(int32_t*)
{
    fw::RemoveMenuHighlight();
    if (gMenuBar) {
        gMenuBar->RedrawIfChanged();
        gMenuBar->RedrawDone();
    }
}

// Runs each chore once and lowers *sleep to the shortest wait that one of them asks for; it is
// never raised.
void RunChoreList(CChoreList* list, int32_t* sleep)
{
    if (!list)
        return;
    // The iterator survives chores that add or remove chores, themselves included.
    CPtrArrayIterator<CChore> it(list);
    CChore* chore = nullptr;
    while (it.Next(&chore)) {
        // A chore that writes nothing leaves this maximum in place and so has no say in the sleep.
        // Starting from 600, one silent chore and one asking for 30 give 30.
        int32_t wanted = INT32_MAX;
        chore->Perform(&wanted);
        if (wanted < *sleep)
            *sleep = wanted;
    }
}

CDelayedCmdChore::CDelayedCmdChore(CBureaucrat* target, long command, EventRecord* event, bool withEvent)
    : itsCommand(int32_t(command))
    , itsEvent(event)
    , itsWithEvent(withEvent)
    , itsTarget(target)
{
}

void CDelayedCmdChore::Perform(int32_t*)
{
    // Off the list and owned here first, so that the chore goes even when the command raises.
    if (gApplication)
        gApplication->RemoveIdleChore(this);
    std::unique_ptr<CDelayedCmdChore> self(this);
    // Returning here still deletes the chore, through self.
    if (!itsTarget)
        return;
    if (itsWithEvent)
        itsTarget->HandleCommandEvent(itsCommand, itsEvent);
    else
        itsTarget->HandleCommand(itsCommand);
}

void CApplication::PostDelayedCommand(CBureaucrat* target, long command)
{
    AddIdleChore(new CDelayedCmdChore(target, command, nullptr, false));
}

void CApplication::PostDelayedCommandEvent(CBureaucrat* target, long command, EventRecord* event)
{
    AddIdleChore(new CDelayedCmdChore(target, command, event, true));
}

// Drops the delayed commands still waiting for a bureaucrat that is dying, so that none of them is
// later performed on a deleted target.
void CApplication::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    if (reason != kBureaucratDying || !itsIdleChores) {
        CDirectorOwner::OnProviderChange(provider, reason, info);
        return;
    }
    // Runs from the back because RemoveItem closes the gap, which would make a forward walk skip
    // the next chore. The cast yields null for chores of other kinds, and those stay.
    for (long i = itsIdleChores->GetNumItems(); i >= 1; --i) {
        auto* chore = dynamic_cast<CDelayedCmdChore*>(itsIdleChores->ItemAt(i));
        if (chore && chore->GetTarget() == provider) {
            itsIdleChores->RemoveItem(chore);
            delete chore;
        }
    }
}

void ScheduleTargetedChore(CBureaucrat* target, long command)
{
    if (gApplication)
        gApplication->PostDelayedCommand(target, command);
}

void ScheduleTargetedCommandEvent(CBureaucrat* target, long command, EventRecord* event)
{
    if (gApplication)
        gApplication->PostDelayedCommandEvent(target, command, event);
}

void CApplication::AddIdleChore(CChore* chore)
{
    if (!FW_CHECK(itsIdleChores, "CApplication_"))
        return;
    itsIdleChores->AppendItem(chore);
    // With no sleep the next wait returns at once, so the new chore need not sit out a sleep
    // computed before it was added.
    gIdleSleepTicks = 0;
}

// Only takes the chore off the list; deleting it is left to the caller.
void CApplication::RemoveIdleChore(CChore* chore)
{
    if (itsIdleChores)
        itsIdleChores->RemoveItem(chore);
}

// Hands the chore over to RunOneEventCycle, which runs it once after the event step and then
// deletes it.
void CApplication::AddUrgentChore(CChore* chore)
{
    if (!FW_CHECK(itsUrgentChores, "CApplication_"))
        return;
    itsUrgentChores->AppendItem(chore);
    itsUrgentPending = true;
}

// ---- The loop ----

void CApplication::RunUntilQuit()
{
    // The test comes last because itsRunning is set only by a successful start-up inside Run. If
    // an unknown exception breaks out of a running loop, itsRunning is still true and Run is
    // entered again.
    do {
        RunGuarded();
    } while (itsRunning);
}

void CApplication::RunGuarded()
{
    // Remembered from before the call, so that a failure during start-up can be told from one in
    // the running loop, where the phase has already moved on.
    short phase = itsRunPhase;
    try {
        Run();
    } catch (const CException&) {
        // Run handles these itself, so one that arrives here was raised outside its try blocks,
        // for instance while another error was being reported.
        throw;
    } catch (...) {
        ReportError(paramErr, 8);
        fw::RemoveMenuHighlight();
        if (phase == kRunPhaseStartUp && itsRunPhase == kRunPhaseStartUp) {
            // Start-up failed in a way nothing caught: it is not run again. The loop ends, and
            // the program cleans up and ends.
            itsRunning = false;
            itsRunPhase = kRunPhaseEnded;
        }
    }
}

void CApplication::Run()
{
    if (itsRunPhase == kRunPhaseStartUp) {
        try {
            if (!itsSwitchboard)
                CreateServices();
            PrepareToRun();
            BeginRunning();
            // Set last, so a CException from an earlier step does not get as far as starting the
            // loop.
            itsRunning = true;
        } catch (const CException& e) {
            if (e.error != kSilentErr)
                ReportError(e.error, e.message);
            fw::RemoveMenuHighlight();
        }
    }
    itsRunPhase = kRunPhaseRunning;
    // The inner loop runs cycles until quitting. A CException leaves it, is reported unless
    // silent, and the outer loop resumes with a fresh screen as long as itsRunning holds.
    while (itsRunning) {
        try {
            while (itsRunning)
                RunOneEventCycle();
            itsRunPhase = kRunPhaseEnded;
        } catch (const CException& e) {
            if (e.error != kSilentErr)
                ReportError(e.error, e.message);
            RefreshScreen();
        }
    }
    itsRunPhase = kRunPhaseEnded;
}

void CApplication::RefreshScreen()
{
    // The pen of the port just drawn in is shown again: a drawing that failed between hiding
    // and showing it leaves it hidden.
    auto restorePen = [] {
        GrafPtr port = nullptr;
        GetPort(&port);
        // Each ShowPen raises pnVis by one, so a pen hidden twice (-2) takes two calls.
        while (port && port->pnVis < 0)
            ShowPen();
    };
    const ViewServices& views = GetViewServices();
    try {
        ForgetPreparedView();
        if (views.redrawDesktop)
            views.redrawDesktop();
        restorePen();
        CWindow* top = views.topRegularWindow ? views.topRegularWindow() : nullptr;
        if (top && views.redrawWindow) {
            views.redrawWindow(top);
            restorePen();
        }
    } catch (...) {
        // A drawing that fails again is left to the next update.
    }
    fw::RemoveMenuHighlight();
}

void CApplication::ReportError(OSErr error, long message)
{
    // An alert cannot be answered while another application is in front, so only a beep is given
    // there.
    if (gInBackground)
        fw::Beep(3);
    else
        ShowErrorAlert(error, message);
}

void CApplication::BeginRunning() { StartUp(false); }

void CApplication::StartUp(bool fromAppleEvent)
{
    // Discards events queued while starting, such as stray clicks and keys, but keeps disk events.
    FlushEvents(everyEvent & ~diskMask, 0);
    if (!gEnvFlags.HasAppleEvents() && !fromAppleEvent && itsOpenUntitledAtStart && gTarget)
        gTarget->HandleCommand(cmdNew);
}

// Runs one event step, clears the error state it left behind, then performs the urgent chores. If
// the event step throws, the chores keep their place and the pending flag stays set for a later
// cycle.
void CApplication::RunOneEventCycle()
{
    if (itsSwitchboard)
        itsSwitchboard->RunEventStep();
    SetCriticalAllocation(false);
    gLastError = 0;
    gLastMessage = 0;
    if (itsUrgentPending && itsUrgentChores) {
        // Each chore leaves the list before it runs, so one that throws is deleted all the
        // same and never runs again; the others wait for the next cycle.
        while (!itsUrgentChores->IsEmpty()) {
            std::unique_ptr<CChore> chore(itsUrgentChores->FrontItem());
            itsUrgentChores->RemoveItem(chore.get());
            int32_t ignored = INT32_MAX;
            chore->Perform(&ignored);
        }
        // Reached only with the list empty. A chore that throws skips this line, so the flag still
        // stands for those left behind it.
        itsUrgentPending = false;
    }
    ForgetPreparedView();
}

// Finds how long the next wait may sleep: the smallest of the default, the wishes along the chain
// of command and the wishes of the idle chores. If a bureaucrat asks for 30 and a chore for 10,
// the result is 10.
void CApplication::Idle()
{
    GrowReserveBack();
    int32_t sleep = kDefaultSleep;
    if (gEnvFlags.HasAppearance() && gEnvFlags.appearanceVersion >= 0x0110
        && GetViewServices().cursorViewHasContextMenu && GetViewServices().cursorViewHasContextMenu())
        sleep = kContextMenuSleep;
    // Climbs from the target through its supervisors and stops after the application, or where the
    // chain ends.
    for (CBureaucrat* b = gTarget; b; b = b->GetSupervisor()) {
        int32_t wanted = INT32_MAX;
        b->LowerIdleSleep(&wanted);
        if (wanted < sleep)
            sleep = wanted;
        if (b == this)
            break;
    }
    if (itsIdleChores && !itsIdleChores->IsEmpty())
        RunChoreList(itsIdleChores, &sleep);
    gIdleSleepTicks = sleep;
}

short CApplication::GetRunPhase() { return itsRunPhase; }
