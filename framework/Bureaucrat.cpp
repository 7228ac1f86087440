/*
 * Supplies the default links of the command chain: most handlers forward the call unchanged to the
 * supervisor, so it climbs until an override deals with it or the chain ends. Yes-or-no questions
 * that reach the end answer false. The remaining code keeps gTarget valid: taking the target is an
 * exchange between the new and the old object, and a dying target first offers the role to its
 * supervisor.
 */
#include "framework/Bureaucrat.h"

#include "framework/Exceptions.h"

CBureaucrat* gTarget = nullptr;
int32_t gIdleSleepTicks = 0;

CBureaucrat::CBureaucrat(CBureaucrat* supervisor)
    : itsSupervisor(supervisor)
{
}

CBureaucrat::~CBureaucrat()
{
    AnnounceDestruction();
    if (gTarget == this)
        gTarget = nullptr; // never leave the target naming a destroyed object
}

void CBureaucrat::AnnounceDestruction()
{
    // The flag is set before anything is sent, so a repeated or nested call does nothing. With the
    // default BecomeTarget, a dying target sends its resigned notice, the supervisor sends
    // became-target, and only then does the dying notice go out.
    if (itsAnnounced)
        return;
    itsAnnounced = true;
    if (gTarget == this && itsSupervisor)
        itsSupervisor->BecomeTarget(true);
    BroadcastChange(kBureaucratDying, nullptr);
}

void CBureaucrat::BroadcastChange(long reason, void* info)
{
    // The supervisor hears first, with the info pointer as given.
    if (itsSupervisor)
        itsSupervisor->OnProviderChange(this, reason, info);
    CCollaborator::BroadcastChange(reason, info);
}

void CBureaucrat::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    // The original provider is passed on, not this object, so bureaucrats higher up can tell who
    // changed.
    if (itsSupervisor)
        itsSupervisor->OnProviderChange(provider, reason, info);
}

void CBureaucrat::NotifyTaskDone(CTask* task)
{
    if (FW_CHECK(itsSupervisor, "CBureaucrat"))
        itsSupervisor->NotifyTaskDone(task);
}

void CBureaucrat::RecordTask(CTask* task)
{
    if (FW_CHECK(itsSupervisor, "CBureaucrat"))
        itsSupervisor->RecordTask(task);
}

bool CBureaucrat::OwnsUndo() { return itsSupervisor ? itsSupervisor->OwnsUndo() : false; }

void CBureaucrat::SetDirty(bool dirty)
{
    if (itsSupervisor)
        itsSupervisor->SetDirty(dirty);
}

bool CBureaucrat::IsDirty() { return itsSupervisor ? itsSupervisor->IsDirty() : false; }

void CBureaucrat::NotifyTaskUndone(CTask* task)
{
    if (itsSupervisor)
        itsSupervisor->NotifyTaskUndone(task);
}

// Below the application every bureaucrat has a supervisor; the application overrides these.
void CBureaucrat::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    if (itsSupervisor)
        itsSupervisor->HandleKeyDown(character, keyCode, event);
}

void CBureaucrat::HandleAutoKey(char character, uint8_t keyCode, EventRecord* event)
{
    if (itsSupervisor)
        itsSupervisor->HandleAutoKey(character, keyCode, event);
}

void CBureaucrat::HandleKeyUp(char character, uint8_t keyCode, EventRecord* event)
{
    if (itsSupervisor)
        itsSupervisor->HandleKeyUp(character, keyCode, event);
}

void CBureaucrat::HandleCommand(long command)
{
    if (itsSupervisor)
        itsSupervisor->HandleCommand(command);
}

void CBureaucrat::HandleCommandEvent(long command, EventRecord* event)
{
    if (itsSupervisor)
        itsSupervisor->HandleCommandEvent(command, event);
}

// Not forwarded: by default the caller's tick count stays as it is.
void CBureaucrat::LowerIdleSleep(int32_t*) { }

void CBureaucrat::EnableMenuCommands()
{
    if (itsSupervisor)
        itsSupervisor->EnableMenuCommands();
}

bool CBureaucrat::BecomeTarget(bool become)
{
    gIdleSleepTicks = 0;
    // Resigning only announces itself; gTarget is changed by the object that takes over.
    if (!become) {
        BroadcastChange(kBureaucratResignedTarget, nullptr);
        return true;
    }
    if (gTarget == this)
        return true;
    CBureaucrat* old = gTarget;
    gTarget = this;
    // gTarget already names the new object here, so whoever hears the old one's resignation sees
    // the new target. An override that refuses by returning false gets the target back, and no
    // became-target notice is sent.
    if (old && !old->BecomeTarget(false)) {
        gTarget = old;
        return false;
    }
    BroadcastChange(kBureaucratBecameTarget, nullptr);
    return true;
}
