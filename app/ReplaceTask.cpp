/*
 * Steps a run of engine changes back or forward on the engine's own undo and redo stacks until the
 * modification count reaches a recorded bound. Post must come after the replacements, because the
 * constructor takes the engine's count at that moment as the end of the run. ToggleUndone and Redo
 * share Run, which first asks CanUndo or CanRedo.
 */
#include "app/ReplaceTask.h"

#include "framework/Exceptions.h"
#include "textengine/editing/undo.h"
#include "textengine/instance/instance.h"
#include "textpanes/SteText.h"

CReplaceTask::CReplaceTask(CSteText* textPane, int32_t before)
    : CTask(kReplaceNameIndex)
    , pane(textPane)
    , engine(textPane->GetEngine())
    , countBefore(before)
    , countAfter(SteGetModCount(textPane->GetEngine()))
{
}

CReplaceTask* CReplaceTask::Post(CSteText* pane, int32_t countBefore)
{
    auto* task = new CReplaceTask(pane, countBefore);
    pane->SetLastTask(task);
    pane->NotifyTaskDone(task);
    return task;
}

bool CReplaceTask::CanUndo() const
{
    // The counts mean something for one engine instance alone, so a pane with a different engine
    // by now refuses the task.
    SteInstance* inst = pane ? pane->GetEngine() : nullptr;
    return !undone && inst == engine && inst->undoStack && SteGetModCount(inst) > countBefore;
}

bool CReplaceTask::CanRedo() const
{
    SteInstance* inst = pane ? pane->GetEngine() : nullptr;
    return undone && inst == engine && inst->redoStack && SteGetModCount(inst) < countAfter;
}

void CReplaceTask::ToggleUndone() { Run(true); }

void CReplaceTask::Redo() { Run(false); }

void CReplaceTask::Run(bool undo)
{
    if (undo ? !CanUndo() : !CanRedo())
        return;
    SteInstance* inst = pane->GetEngine();
    undone = undo;
    const SInt16 noDraw = SteFeatureFlag(kSteFeatureNoDraw, 1, inst);
    OSErr err = noErr;
    // Every action of the run, back to the count before (or forward to the count after).
    while (err == noErr) {
        // With counts 5 and 8, undo steps while the count is above 5, redo while it is below 8.
        const int32_t count = SteGetModCount(inst);
        if (undo ? (count <= countBefore || !inst->undoStack) : (count >= countAfter || !inst->redoStack))
            break;
        err = undo ? SteUndo(inst) : SteRedo(inst);
    }
    SteFeatureFlag(kSteFeatureNoDraw, noDraw ? 1 : 0, inst);
    pane->InvalidateFrame();
    pane->RecalcScrollUnits();
    pane->NoteTextChanged();
    // Raised last, so that a failed step still leaves the drawing flag restored and the pane
    // refreshed.
    if (err != noErr)
        RaiseError(err);
}
