/*
 * Keeps the undone state of an action and its links to the neighbouring tasks, so that an undo
 * chain can be walked, cut and freed from any point in it.
 */
#include "framework/Task.h"

#include "framework/Director.h"

CTask::CTask(short nameIndex_)
    : nameIndex(nameIndex_)
{
}

CTask::~CTask()
{
    CDirector::ForgetTask(this); // no director may take a later task at this address for it
    // Everything after this task, then everything before it.
    if (CTask* next = DetachNext())
        delete next;
    // Both links are cleared before the delete, so the recursion runs outwards and does not come
    // back here: deleting B of A-B-C frees C, then A, then B.
    if (CTask* prev = DetachPrev())
        delete prev;
}

void CTask::SetUpTask(short nameIndex_)
{
    nameIndex = nameIndex_;
    undone = false;
}

short CTask::GetNameIndex() const { return nameIndex; }
void CTask::ToggleUndone() { undone = !undone; }
void CTask::Redo() { ToggleUndone(); }
bool CTask::CanUndo() const { return !undone; }
bool CTask::CanRedo() const { return undone; }
short CTask::GetUndoTextIndex(bool) const { return GetNameIndex(); }

void CTask::LinkAfter(CTask* previous)
{
    prevTask = previous;
    if (previous)
        previous->nextTask = this;
}

CTask* CTask::DetachNext()
{
    CTask* next = nextTask;
    if (next)
        next->prevTask = nullptr;
    nextTask = nullptr;
    return next;
}

CTask* CTask::DetachPrev()
{
    CTask* prev = prevTask;
    if (prev)
        prev->nextTask = nullptr;
    prevTask = nullptr;
    return prev;
}
