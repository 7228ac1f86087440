// Deferred work: a chore has one operation and is queued on the application as idle (run at
// every idle time until it removes itself) or urgent (run once after the current event, then
// deleted).
#pragma once

#include "framework/PtrArray.h"

#include <cstdint>

class CBureaucrat;
struct EventRecord;

class CChore {
public:
    CChore() = default;
    CChore(const CChore&) = delete;
    CChore& operator=(const CChore&) = delete;
    virtual ~CChore() = default;
    // `maxSleep` holds the sleep the chore would like before the next run; it may lower it.
    virtual void Perform(int32_t* maxSleep);
};

// Redraws the menu bar once, at the end of the event cycle in which a title changed.
class CMBarChore : public CChore {
public:
    void Perform(int32_t* maxSleep) override;
};

// An idle chore that sends a command (with an event, when it has one) to a target once, then
// leaves the idle chores and deletes itself. Queued by ScheduleTargetedChore and
// ScheduleTargetedCommandEvent; the application drops those aimed at a bureaucrat that goes.
class CDelayedCmdChore : public CChore {
public:
    CDelayedCmdChore(CBureaucrat* target, long command, EventRecord* event, bool withEvent);
    void Perform(int32_t* maxSleep) override;
    CBureaucrat* GetTarget() const { return itsTarget; }

private:
    int32_t itsCommand;
    EventRecord* itsEvent;
    bool itsWithEvent;
    CBureaucrat* itsTarget;
};

using CChoreList = CPtrArray<CChore>;

// Runs every chore of the list in order and lowers *sleep to the smallest sleep they ask for.
void RunChoreList(CChoreList* list, int32_t* sleep);

// Queues, through the application, an idle chore that later sends the command (and the event)
// to the target; chores aimed at a bureaucrat destroyed first are dropped by the application
// when its "BUR2" notice arrives.
void ScheduleTargetedChore(CBureaucrat* target, long command);
void ScheduleTargetedCommandEvent(CBureaucrat* target, long command, EventRecord* event);
