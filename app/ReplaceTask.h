// The undoable action of the find commands' replacements in a body text pane: one task for one
// replacement or for every replacement of a Replace All, undone and redone in one step on the
// pane's engine. It covers the engine's changes from its modification count before the first
// replacement to the count after the last.
#pragma once

#include "framework/Task.h"

#include <cstdint>

class CSteText;

class CReplaceTask : public CTask {
public:
    static constexpr short kReplaceNameIndex = 15; // "Replace" in STR# 130

    // The pane's changes since `countBefore` (its engine's modification count then) up to now.
    CReplaceTask(CSteText* pane, int32_t countBefore);

    void ToggleUndone() override;
    void Redo() override;
    bool CanUndo() const override;
    bool CanRedo() const override;

    // Gives the pane a recorded task and the document the task (the framework's last task).
    static CReplaceTask* Post(CSteText* pane, int32_t countBefore);

private:
    void Run(bool undo);

    CSteText* pane; // the pane drops the undo chain as it goes
    void* engine; // the instance the counts belong to
    int32_t countBefore;
    int32_t countAfter;
};
