// An object in the chain of command: what it does not handle itself (keys, commands, menu
// enabling, undo bookkeeping, change notices) it passes to its supervisor. One bureaucrat at a
// time is the command target.
#pragma once

#include "framework/Collaborator.h"

#include <cstdint>

struct EventRecord;
class CTask;
class CBureaucrat;

constexpr long kBureaucratBecameTarget = ReasonCode("BUR0");
constexpr long kBureaucratResignedTarget = ReasonCode("BUR1");
constexpr long kBureaucratDying = ReasonCode("BUR2");

extern CBureaucrat* gTarget;

// Ticks the application may sleep in its next wait for an event; 0 makes the wait return at once.
extern int32_t gIdleSleepTicks;

class CBureaucrat : public CCollaborator {
public:
    explicit CBureaucrat(CBureaucrat* supervisor = nullptr);
    ~CBureaucrat() override;

    void BroadcastChange(long reason, void* info) override;
    void EmptyHookA() override { }
    void EmptyHookB() override { }
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

    virtual void NotifyTaskDone(CTask* task);
    virtual void RecordTask(CTask* task);
    virtual bool OwnsUndo();
    virtual void SetDirty(bool dirty);
    virtual bool IsDirty();
    virtual void NotifyTaskUndone(CTask* task);
    virtual void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event);
    virtual void HandleAutoKey(char character, uint8_t keyCode, EventRecord* event);
    virtual void HandleKeyUp(char character, uint8_t keyCode, EventRecord* event);
    virtual void HandleCommand(long command);
    virtual void HandleCommandEvent(long command, EventRecord* event);
    virtual void LowerIdleSleep(int32_t* ticks);
    virtual void EnableMenuCommands();
    virtual bool BecomeTarget(bool become);

    void SetSupervisor(CBureaucrat* supervisor) { itsSupervisor = supervisor; }
    CBureaucrat* GetSupervisor() const { return itsSupervisor; }

protected:
    // The first two steps of destruction, done once: when this is the target, the supervisor
    // becomes the target; then "BUR2" is broadcast. A subclass whose destruction may delete its
    // supervisor calls it early; the destructor calls it otherwise.
    void AnnounceDestruction();

    CBureaucrat* itsSupervisor;

private:
    bool itsAnnounced = false;
};
