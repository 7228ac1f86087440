/*
 * Keeps the tree of directors below the application and runs their windows, activation, undo state
 * and closing. Each owner lists its directors with the last activated one in front; activation
 * travels up from a director to its supervisors, while suspending and closing go down the lists. A
 * director that closes deletes itself, and its destructor takes it off its supervisor's list,
 * which may close the supervisor in turn. Window work goes through the optional functions of
 * GetViewServices, so each is tested before its use. The undo owner window and the application's
 * recorded task are shared by all directors.
 */
#include "framework/Director.h"

#include "framework/AppleEvent.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/ViewLink.h"

// The window to which the application's undo chain belongs, or null. It is compared by address, so
// it must be reset when that window goes.
CWindow* gUndoOwnerWindow = nullptr;

// ---- CDirectorOwner ----

CDirectorOwner::CDirectorOwner(CBureaucrat* supervisor)
    : CBureaucrat(supervisor)
{
}

CDirectorOwner::~CDirectorOwner()
{
    // A director removes itself from this list as it goes (which deletes the list with the
    // last one), so take them one at a time from the front.
    while (itsDirectors && !itsDirectors->IsEmpty()) {
        CDirector* director = itsDirectors->FrontItem();
        itsDirectors->RemoveItem(director);
        delete director;
    }
    delete itsDirectors;
    itsDirectors = nullptr;
}

void CDirectorOwner::AddDirector(CDirector* director)
{
    if (!itsDirectors)
        itsDirectors = new CPtrArray<CDirector>(3);
    itsDirectors->AppendItem(director);
}

void CDirectorOwner::RemoveDirector(CDirector* director)
{
    if (!itsDirectors)
        return;
    itsDirectors->RemoveItem(director);
    // A list that runs empty is deleted, because CDirector::RemoveDirector reads a null list as no
    // sub-directors left. The member is cleared before the deletion.
    if (itsDirectors->IsEmpty()) {
        CPtrArray<CDirector>* list = itsDirectors;
        itsDirectors = nullptr;
        delete list;
    }
}

void CDirectorOwner::OnDirectorActivated(CDirector* director)
{
    if (itsDirectors)
        itsDirectors->MoveItemToFront(director);
    itsActive = true;
}

void CDirectorOwner::OnDirectorDeactivated(CDirector*) { itsActive = false; }

void CDirectorOwner::SuspendDirectors()
{
    if (itsDirectors)
        itsDirectors->ForEach([](void* d) { static_cast<CDirector*>(d)->SuspendDirectors(); });
}

void CDirectorOwner::ResumeDirectors()
{
    if (itsDirectors)
        itsDirectors->ForEach([](void* d) { static_cast<CDirector*>(d)->ResumeDirectors(); });
}

bool CDirectorOwner::RequestQuit() { return Close(true); }

bool CDirectorOwner::Close(bool quitting)
{
    // A director that closes takes itself off the list, so the loop then meets a new front one.
    // The first refusal ends it, and those already closed stay closed.
    while (itsDirectors && !itsDirectors->IsEmpty()) {
        if (!itsDirectors->FrontItem()->Close(quitting))
            return false;
    }
    return true;
}

// ---- CDirector ----

CDirector::CDirector(CBureaucrat* supervisor)
    : CDirectorOwner(nullptr)
    , itsTargetView(this)
{
    // The base was given no supervisor, so the link and the entry in the supervisor's list are
    // both made here.
    if (supervisor)
        AttachToSupervisor(supervisor);
}

void CDirector::AttachToSupervisor(CBureaucrat* supervisor)
{
    SetSupervisor(supervisor);
    if (auto* owner = dynamic_cast<CDirectorOwner*>(supervisor))
        owner->AddDirector(this);
}

CDirector::~CDirector()
{
    itsClosing = true; // losing its last sub-director below must not close it a second time
    const ViewServices& views = GetViewServices();
    // A window under another supervisor is left alone. The member is cleared before the deletion,
    // so calls that come back meanwhile find no window.
    if (itsWindow && OwnsWindow(itsWindow)) {
        CWindow* window = itsWindow;
        itsWindow = nullptr;
        if (views.deleteWindow)
            views.deleteWindow(window);
    }
    itsWindow = nullptr;
    RecordTask(nullptr); // empties the application's undo chain
    // Sub-directors go while this director still stands, so that their notices travel up the
    // whole chain; then this director hands the target on and announces its end while its
    // supervisor surely exists: removing it may close a supervisor left with nothing.
    while (itsDirectors && !itsDirectors->IsEmpty()) {
        CDirector* director = itsDirectors->FrontItem();
        itsDirectors->RemoveItem(director);
        delete director;
    }
    AnnounceDestruction();
    // The pointer is dropped before the removal, since RemoveDirector may delete the supervisor.
    CBureaucrat* supervisor = itsSupervisor;
    itsSupervisor = nullptr;
    if (auto* owner = dynamic_cast<CDirectorOwner*>(supervisor))
        owner->RemoveDirector(this);
}

void CDirector::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    // WindowActivated calls BecomeTarget on itsTargetView, so a dying view must be replaced at
    // once; the director itself stands in.
    if (reason == kBureaucratDying && provider == itsTargetView) {
        itsTargetView = this;
        CBureaucrat::OnProviderChange(provider, reason, info);
        return;
    }
    // Remembers which view gets the target back at the next activation. Directors are passed over,
    // a pane counts only if its window is this director's, and a bureaucrat for which no window is
    // found is taken as it is.
    if (reason == kBureaucratBecameTarget) {
        if (!itsActive)
            return;
        if (dynamic_cast<CDirector*>(provider))
            return;
        auto* bureaucrat = dynamic_cast<CBureaucrat*>(provider);
        if (!bureaucrat)
            return;
        const ViewServices& views = GetViewServices();
        CWindow* paneWindow = nullptr;
        if (views.paneWindow && views.paneWindow(bureaucrat, &paneWindow)) {
            if (OwnsWindow(paneWindow))
                itsTargetView = bureaucrat;
        } else {
            itsTargetView = bureaucrat;
        }
        return;
    }
    CBureaucrat::OnProviderChange(provider, reason, info);
}

// ---- Undo bookkeeping ----

void CDirector::NotifyTaskDone(CTask* task)
{
    if (gUndoOwnerWindow != itsWindow && gApplication)
        gApplication->RecordTask(nullptr); // another window's chain is discarded
    // Remembers the task that ended the clean state. With A and then B done, undoing B leaves the
    // flag set and undoing A clears it in NotifyTaskUndone.
    if (!itsDirty) {
        itsDirty = true;
        itsCleanTask = task;
    }
    gUndoOwnerWindow = task ? itsWindow : nullptr;
    if (gApplication)
        gApplication->RecordTask(task);
}

void CDirector::RecordTask(CTask* task)
{
    if (gUndoOwnerWindow != itsWindow && gApplication)
        gApplication->RecordTask(nullptr);
    gUndoOwnerWindow = task ? itsWindow : nullptr;
    if (gApplication)
        gApplication->RecordTask(task);
}

bool CDirector::OwnsUndo()
{
    if (!itsWindow)
        return false;
    // A missing view service counts as a no, as top is then null or visible false.
    const ViewServices& views = GetViewServices();
    CWindow* top = views.topRegularWindow ? views.topRegularWindow() : nullptr;
    bool visible = views.isVisible ? views.isVisible(itsWindow) : false;
    return top == itsWindow && gUndoOwnerWindow == itsWindow && visible;
}

void CDirector::SetDirty(bool dirty)
{
    itsDirty = dirty;
    CBureaucrat::SetDirty(dirty);
}

bool CDirector::IsDirty() { return itsDirty ? true : CBureaucrat::IsDirty(); }

void CDirector::NotifyTaskUndone(CTask* task)
{
    // The flag is flipped, not cleared, so a second notice for the same task makes the director
    // dirty again.
    if (task && task == itsCleanTask)
        itsDirty = !itsDirty;
    CBureaucrat::NotifyTaskUndone(task);
}

void CDirector::ForgetTask(CTask* task)
{
    if (!task || !gApplication)
        return;
    // Every director hangs below the application; walk the whole tree.
    struct Walker {
        static void Visit(CDirectorOwner* owner, CTask* t)
        {
            // A later task could get the address of the forgotten one and be taken for
            // itsCleanTask in NotifyTaskUndone.
            if (auto* d = dynamic_cast<CDirector*>(owner); d && d->itsCleanTask == t)
                d->itsCleanTask = nullptr;
            if (CPtrArray<CDirector>* list = owner->GetDirectors())
                for (long i = 1; i <= list->GetNumItems(); ++i)
                    Visit(list->ItemAt(i), t);
        }
    };
    Walker::Visit(gApplication, task);
}

// ---- Commands ----

void CDirector::HandleCommand(long command)
{
    if (command == cmdClose) {
        const ViewServices& views = GetViewServices();
        if (itsWindow && views.closeWindow)
            views.closeWindow(itsWindow);
        return;
    }
    CBureaucrat::HandleCommand(command);
}

void CDirector::EnableMenuCommands()
{
    CBureaucrat::EnableMenuCommands();
    if ((itsWindow || (itsDirectors && !itsDirectors->IsEmpty())) && gMenuBar)
        gMenuBar->EnableCommand(cmdClose);
}

// ---- Sub-directors, activation, closing ----

void CDirector::RemoveDirector(CDirector* director)
{
    CDirectorOwner::RemoveDirector(director);
    // With neither window nor sub-directors the director has nothing left to direct and closes.
    // That can delete it, so nothing may follow this call.
    if (!itsWindow && !itsDirectors)
        Close(false);
}

void CDirector::OnDirectorActivated(CDirector* director)
{
    CDirectorOwner::OnDirectorActivated(director);
    // Each level moves its own branch to the front, so the front items lead down to the active
    // director.
    if (auto* owner = dynamic_cast<CDirectorOwner*>(itsSupervisor))
        owner->OnDirectorActivated(this);
}

void CDirector::OnDirectorDeactivated(CDirector*)
{
    itsActive = false;
    if (auto* owner = dynamic_cast<CDirectorOwner*>(itsSupervisor))
        owner->OnDirectorDeactivated(this);
}

void CDirector::SuspendDirectors() { CDirectorOwner::SuspendDirectors(); }
void CDirector::ResumeDirectors() { CDirectorOwner::ResumeDirectors(); }

bool CDirector::Close(bool quitting)
{
    // Closing the last sub-director comes back here through RemoveDirector; the flag keeps that
    // call from deleting the director a second time.
    if (itsClosing)
        return false;
    itsClosing = true;
    try {
        if (!CDirectorOwner::Close(quitting)) {
            itsClosing = false;
            return false;
        }
    } catch (...) {
        itsClosing = false;
        throw;
    }
    // After true the object is gone, so a caller must not touch it again, and directors must be
    // created with new.
    delete this;
    return true;
}

void CDirector::CloseWindow(CWindow* window)
{
    // The director's own window is left to its destructor, so it is not deleted here.
    if (window && window == itsWindow) {
        Close(false);
        return;
    }
    const ViewServices& views = GetViewServices();
    // The chain of a window that goes is discarded with it, so that no later window at the same
    // address is taken for its owner.
    if (window && window == gUndoOwnerWindow)
        RecordTask(nullptr);
    if (window && views.deleteWindow)
        views.deleteWindow(window);
    if (!itsWindow && !itsDirectors)
        Close(false);
}

void CDirector::HandleCloseEvent(CAppleEvent* event)
{
    if (event)
        event->CheckRequiredParams();
    // This may delete the director, so the event is checked before it.
    CloseWindow(itsWindow);
}

void CDirector::WindowActivated()
{
    if (!itsActive) {
        // Set before BecomeTarget, because OnProviderChange ignores target notices while the
        // director is inactive.
        itsActive = true;
        const ViewServices& views = GetViewServices();
        bool floating = itsWindow && views.isFloating && views.isFloating(itsWindow);
        if (itsWindow && !floating) {
            if (!itsTargetView->BecomeTarget(true))
                return; // refused: the supervisor is not told
            gIdleSleepTicks = 0;
        }
    }
    if (auto* owner = dynamic_cast<CDirectorOwner*>(itsSupervisor))
        owner->OnDirectorActivated(this);
}

void CDirector::WindowDeactivated()
{
    if (itsActive) {
        itsActive = false;
        // Only a target that is the director itself is handed up; a view that is the target keeps
        // it. A refusal leaves the supervisor untold.
        if (gTarget == this && itsSupervisor && !itsSupervisor->BecomeTarget(true))
            return;
    }
    if (auto* owner = dynamic_cast<CDirectorOwner*>(itsSupervisor))
        owner->OnDirectorDeactivated(this);
}

void CDirector::OnWindowActivate(CWindow*) { WindowActivated(); }
void CDirector::OnWindowDeactivate(CWindow*) { WindowDeactivated(); }
bool CDirector::IsActive() { return itsActive; }

bool CDirector::OwnsWindow(CWindow* window)
{
    if (!window)
        return false;
    const ViewServices& views = GetViewServices();
    // Without the service no window counts as owned, and the destructor then deletes none.
    return views.windowSupervisor && views.windowSupervisor(window) == this;
}

CWindow* CDirector::GetWindow() { return itsWindow; }

CView* CDirector::FindViewByID(long viewID)
{
    const ViewServices& views = GetViewServices();
    if (!itsWindow || !views.findSubviewByID)
        return nullptr;
    return views.findSubviewByID(itsWindow, viewID);
}

CBureaucrat* CDirector::GetRootOwner()
{
    CBureaucrat* b = this;
    // Gives null if the chain ends before it reaches the application.
    while (b && b != gApplication)
        b = b->GetSupervisor();
    return b;
}

void CDirector::SetName(ConstStr255Param name)
{
    const ViewServices& views = GetViewServices();
    if (itsWindow && views.setTitle)
        views.setTitle(itsWindow, name);
}
