/*
 * Undoing itself is left to the engine's own stacks; a task keeps two modification counts that
 * tell which of the engine's actions belong to it. A change reaches PostUndoTask, which widens the
 * current task while it is still the application's last one, or else makes a new one, and then
 * calls Apply to record the count and broadcast. Pane and task hold plain pointers to each other,
 * so the destructor calls TaskGone to cut the link.
 */
#include "textpanes/SteTextTask.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/quickdraw/quickdraw.h"
#include "textengine/textengine.h"
#include "textpanes/SteText.h"

#include <algorithm>

namespace {

// Drawing off and the pen hidden for a run of undos or redos; both come back however the run
// ends, and the pane is redrawn once.
class QuietRun {
public:
    QuietRun(CSteText* pane)
        : itsPane(pane)
    {
        noDraw = SteFeatureFlag(kSteFeatureNoDraw, 1, pane->GetEngine());
        HidePen();
    }
    ~QuietRun()
    {
        ShowPen();
        SteFeatureFlag(kSteFeatureNoDraw, noDraw ? 1 : 0, itsPane->GetEngine());
        itsPane->InvalidateFrame();
    }
    QuietRun(const QuietRun&) = delete;
    QuietRun& operator=(const QuietRun&) = delete;

private:
    CSteText* itsPane;
    SInt16 noDraw;
};

bool IsReplacement(SInt16 kind) { return kind == kSteActionReplace || kind == kSteActionReplaceContinued; }

} // namespace

// ---- CSteTextTask

CSteTextTask::CSteTextTask(CSteText* pane, short name, UInt32 before)
    : CTask(name)
    , countBefore(before)
    , countAfter(UInt32(SteGetModCount(pane->GetEngine())))
    , itsPane(pane)
{
    pane->TaskCreated(this);
}

CSteTextTask::~CSteTextTask()
{
    if (itsPane)
        itsPane->TaskGone(this);
}

void CSteTextTask::Apply()
{
    if (!itsPane)
        return;
    undone = false;
    // A reused task comes here after each change and its upper bound follows: made with a count of
    // 3 before, it may span 3 to 4 and then 3 to 5.
    countAfter = UInt32(SteGetModCount(itsPane->GetEngine()));
    NotifyTextChanged(true);
}

void CSteTextTask::Commit()
{
    // After an undo the engine's count lies below countAfter; lowering the bound to it makes
    // CanRedo refuse what was undone.
    if (itsPane)
        countAfter = std::min(countAfter, UInt32(SteGetModCount(itsPane->GetEngine())));
}

void CSteTextTask::ToggleUndone()
{
    CTask::ToggleUndone();
    if (!itsPane)
        return;
    SteInstance* engine = itsPane->GetEngine();
    itsPane->BecomeTarget(true);
    itsPane->PrepareToDraw();
    if (SteGetUndoKindAt(1, engine) == kSteActionReplaceContinued) {
        // A run of replacements (one 0x402 and the 0x802s that continued it) goes in one step.
        QuietRun quiet(itsPane);
        for (;;) {
            // The kind is read before the undo, because afterwards position 1 names the next older
            // action. With 0x802, 0x802, 0x402 from the top, three actions are undone and the loop
            // stops at the 0x402, even if another replacement lies below. The count check stops it
            // at the task's first change.
            const SInt16 kind = SteGetUndoKindAt(1, engine);
            RaiseOnOSErr(SteUndo(engine));
            if (kind == kSteActionReplace || !IsReplacement(SteGetUndoKindAt(1, engine))
                || countBefore >= UInt32(SteGetModCount(engine)))
                break;
        }
    } else {
        RaiseOnOSErr(SteUndo(engine));
    }
    itsPane->RecalcScrollUnits();
    itsPane->NoteCountPosted();
    NotifyTextChanged(false);
}

void CSteTextTask::Redo()
{
    undone = false;
    if (!itsPane)
        return;
    SteInstance* engine = itsPane->GetEngine();
    itsPane->BecomeTarget(true);
    itsPane->PrepareToDraw();
    if (IsReplacement(SteGetUndoKindAt(-1, engine))
        && SteGetUndoKindAt(-2, engine) == kSteActionReplaceContinued) {
        QuietRun quiet(itsPane);
        do
            RaiseOnOSErr(SteRedo(engine));
        while (SteGetUndoKindAt(-1, engine) == kSteActionReplaceContinued
            && UInt32(SteGetModCount(engine)) < countAfter);
    } else {
        RaiseOnOSErr(SteRedo(engine));
        if (engine->selStart != engine->selEnd)
            itsPane->InvalidateFrame(); // drawn selected
    }
    itsPane->RecalcScrollUnits();
    itsPane->NoteCountPosted();
    NotifyTextChanged(true);
}

bool CSteTextTask::CanUndo() const
{
    // The pane's tasks share one engine stack, so a waiting action is not enough: the count must
    // also lie above this task's start.
    return itsPane && SteGetUndoKindAt(1, itsPane->GetEngine()) != 0
        && UInt32(SteGetModCount(itsPane->GetEngine())) > countBefore;
}

bool CSteTextTask::CanRedo() const
{
    return itsPane && SteGetUndoKindAt(-1, itsPane->GetEngine()) != 0
        && countAfter > UInt32(SteGetModCount(itsPane->GetEngine()));
}

short CSteTextTask::UndoTextIndexOfKind(SInt16 kind, short nameIndex)
{
    switch (kind) {
    case kSteActionInsertDate:
    case kSteActionInsertTime:
    case kSteActionReplace:
    case kSteActionReplaceContinued:
        // The mask folds 0x402 and 0x802 into one entry: with nameIndex 1, 0x400 gives 13, 0x401
        // gives 14 and both replacements give 15, following 1 to 12 for the engine's kinds.
        return short(nameIndex + (kind & 0x3FF) + 12);
    default:
        return kind >= 1 && kind <= 12 ? short(nameIndex + kind - 1) : nameIndex;
    }
}

short CSteTextTask::GetUndoTextIndex(bool forRedo) const
{
    const SInt16 action = itsPane ? SteGetUndoKindAt(forRedo ? -1 : 1, itsPane->GetEngine()) : 0;
    if (action == 0) {
        ReportAssertionFailure("action != steAKNone", "CSteTextTask", __LINE__);
        return GetNameIndex();
    }
    return UndoTextIndexOfKind(action, GetNameIndex());
}

void CSteTextTask::NotifyTextChanged(bool done)
{
    if (!itsPane)
        return;
    TextChangeInfo info;
    info.inEffect = done ? 1 : 0;
    itsPane->BroadcastChange(kTextChanged, &info);
}

// ---- The pane's side

void CSteText::TaskCreated(CSteTextTask* task) { itsLiveTasks.push_back(task); }

void CSteText::TaskGone(CSteTextTask* task)
{
    if (itsCurrentTask == task)
        itsCurrentTask = nullptr;
    if (itsLastTask == task)
        itsLastTask = nullptr;
    std::erase(itsLiveTasks, task);
    // With the last task gone, no task is left to undo or redo the engine's actions, so they are
    // dropped.
    if (itsLiveTasks.empty() && itsEngine)
        SteClearUndo(itsEngine);
}

void CSteText::BeginChange()
{
    // While the current task is still the last one, typing may go on in the open action. Otherwise
    // that action is closed, so that the coming change starts one of its own.
    if (!itsEngine || (itsCurrentTask && gApplication && gApplication->GetLastTask() == itsCurrentTask))
        return;
    if (itsEngine->inputStart < 0) // composing goes on in the action it began in
        SteCloseTypingAction(itsEngine);
}

void CSteText::PostUndoTask(SInt32 countBefore)
{
    if (!itsUndoEnabled || !gApplication) {
        SetDirty(true);
        TextChangeInfo info;
        BroadcastChange(kTextChanged, &info);
        NoteCountPosted();
        return;
    }
    CSteTextTask* task = itsCurrentTask;
    if (!task || gApplication->GetLastTask() != task) {
        itsCurrentTask = nullptr;
        task = new CSteTextTask(this, CSteTextTask::kNameIndex, UInt32(countBefore));
        itsCurrentTask = task;
        itsLastTask = task;
    }
    NoteCountPosted();
    NotifyTaskDone(task);
    task->Apply();
}

void CSteText::PostTaskOfItsOwn(CSteTextTask* task)
{
    if (!itsUndoEnabled || !gApplication) {
        // Deleting the task unlinks it through TaskGone. PostUndoTask then takes its branch
        // without undo, as the same condition holds there.
        delete task;
        PostUndoTask(SteGetModCount(itsEngine));
        return;
    }
    // With no current task, the next ordinary change gets a new task instead of widening this one.
    itsCurrentTask = nullptr;
    itsLastTask = task;
    NoteCountPosted();
    NotifyTaskDone(task);
    task->Apply();
}

// The count last posted stands for the count before the change, capped so that it cannot exceed
// the engine's present count.
void CSteText::NoteTextChanged() { PostUndoTask(std::min(itsCountPosted, SteGetModCount(itsEngine))); }

void CSteText::NoteCountPosted() { itsCountPosted = itsEngine ? SteGetModCount(itsEngine) : 0; }
