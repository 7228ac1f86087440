// The application's undo chain: recording tasks, walking back and forth, and the texts of the
// Undo and Redo items.
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/Task.h"
#include "framework/ViewLink.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends entry `index` of "STR#" 130 (a task's name), cutting the text at 255 bytes.
void AppendTaskName(Str255 text, short index)
{
    Str255 name;
    GetIndString(name, 130, index);
    // With 250 bytes in text there is room for 5, so a name of 10 bytes loses its last 5.
    size_t room = 255 - text[0];
    size_t n = std::min<size_t>(name[0], room);
    std::memcpy(text + 1 + text[0], name + 1, n);
    text[0] = uint8_t(text[0] + n);
}

} // namespace

// Takes ownership of the task and makes it the current one; null clears the whole chain. With
// A-B-C recorded and C and B undone, the current task is B: recording D deletes C, then B, commits
// A and links D after it.
void CApplication::RecordTask(CTask* task)
{
    if (!itsLastTask) {
        itsLastTask = task;
        return;
    }
    if (!task) {
        CTask* chain = itsLastTask;
        itsLastTask = nullptr;
        delete chain; // deleting any task deletes the whole chain
        return;
    }
    if (CTask* tail = itsLastTask->DetachNext())
        delete tail; // the redo tail
    // Tested after the redo tail is gone, because extending the current task also makes the later
    // ones obsolete.
    if (task == itsLastTask)
        return; // a task extended in place
    while (itsLastTask && !itsLastTask->CanUndo()) {
        // Detached first, since the destructor would otherwise delete the earlier tasks too.
        CTask* previous = itsLastTask->DetachPrev();
        delete itsLastTask;
        itsLastTask = previous;
    }
    if (itsLastTask) {
        itsLastTask->Commit();
        task->LinkAfter(itsLastTask);
    }
    itsLastTask = task;
}

// The current task may itself be undone already, so the search starts with it and goes back to the
// nearest one that can be undone. That one becomes current even though it is now undone, which is
// where Redo starts looking.
void CApplication::Undo()
{
    const ViewServices& views = GetViewServices();
    if ((views.deskAccessoryInFront && views.deskAccessoryInFront()) || !itsLastTask)
        return;
    CTask* task = itsLastTask;
    while (!task->CanUndo()) {
        if (!task->PrevTask()) {
            ReportAssertionFailure("lastTask->prevTask", "CApplication_", __LINE__);
            return;
        }
        task = task->PrevTask();
    }
    itsLastTask = task;
    task->ToggleUndone();
    if (!task->CanUndo() && gTarget)
        gTarget->NotifyTaskUndone(task);
}

void CApplication::Redo()
{
    if (!itsLastTask)
        return;
    CTask* task = itsLastTask;
    while (!task->CanRedo()) {
        if (!task->NextTask()) {
            ReportAssertionFailure("lastTask->nextTask", "CApplication_", __LINE__);
            return;
        }
        task = task->NextTask();
    }
    itsLastTask = task;
    // The target is told before the redo here but after the toggle in Undo, so in both cases it
    // sees the task in its undone state.
    if (!task->CanUndo() && gTarget)
        gTarget->NotifyTaskUndone(task);
    task->Redo();
}

void CApplication::SetUndoRedoTexts()
{
    if (!gMenuBar)
        return;
    Str255 text;
    GetIndString(text, 128, 3);
    if (!AnyDirectorActive()) {
        gMenuBar->SetCommandText(cmdUndo, text);
        return;
    }
    Str255 redo;
    GetIndString(redo, 128, 4);
    // Starts at the current task, which is the next to redo if it was just undone.
    for (CTask* t = itsLastTask; t; t = t->NextTask()) {
        if (t->CanRedo()) {
            AppendTaskName(redo, t->GetUndoTextIndex(true));
            break;
        }
    }
    gMenuBar->SetCommandText(cmdRedo, redo);
    for (CTask* t = itsLastTask; t; t = t->PrevTask()) {
        if (t->CanUndo()) {
            AppendTaskName(text, t->GetUndoTextIndex(false));
            break;
        }
    }
    gMenuBar->SetCommandText(cmdUndo, text);
}
