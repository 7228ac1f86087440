// An undoable action. Recorded tasks form one doubly linked chain kept by the application;
// deleting any task of a chain deletes all of it.
#pragma once

#include "framework/LongQD.h"

#include <cstdint>

class CTask {
public:
    explicit CTask(short nameIndex = 0);
    virtual ~CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    void SetUpTask(short nameIndex);

    virtual short GetNameIndex() const;
    virtual void Apply() { }
    virtual void ToggleUndone();
    virtual void Redo();
    virtual bool CanUndo() const;
    virtual bool CanRedo() const;
    virtual void Commit() { }
    virtual short GetUndoTextIndex(bool forRedo) const;

    // Chain links, kept by the application's undo chain.
    CTask* PrevTask() const { return prevTask; }
    CTask* NextTask() const { return nextTask; }
    void LinkAfter(CTask* previous); // previous <-> this
    CTask* DetachNext(); // unlinks and returns the next task (or null)
    CTask* DetachPrev(); // unlinks and returns the previous task (or null)

protected:
    int16_t nameIndex;
    bool undone = false;
    CTask* prevTask = nullptr;
    CTask* nextTask = nullptr;
};

class CMouseTask : public CTask {
public:
    explicit CMouseTask(short nameIndex = 0)
        : CTask(nameIndex)
    {
    }
    void SetUpMouseTask(short nameIndex) { SetUpTask(nameIndex); }
    // What a pane's mouse tracking reports, in the pane's frame coordinates: the start, each
    // point while the button is down, and the point of the release.
    virtual void MouseTaskHookA(const Point32& /*start*/) { }
    virtual void MouseTaskHookB(
        const Point32& /*current*/, const Point32& /*previous*/, const Point32& /*start*/)
    {
    }
    virtual void MouseTaskHookC(
        const Point32& /*current*/, const Point32& /*previous*/, const Point32& /*start*/)
    {
    }
};
