// The undo task of a styled text pane: one task of the application's undo chain that stands
// for the pane's most recent changes and undoes and redoes them on the engine's own stacks.
// The engine's modification count before the first change and after the last one bound what
// the task may undo and redo. Undoing and redoing broadcast 'ABS1' from the pane.
#pragma once

#include "framework/Task.h"
#include "platform/base/types.h"

class CSteText;

// Kinds of action groups the program closes itself, beside the engine's kinds 1 to 12.
enum : SInt16 {
    kSteActionDrop = 6,
    kSteActionInsertDate = 0x400,
    kSteActionInsertTime = 0x401,
    kSteActionReplace = 0x402,
    kSteActionReplaceContinued = 0x802, // continues the replacement before it
};

class CSteTextTask : public CTask {
public:
    static constexpr short kNameIndex = 1; // "STR#" 130

    CSteTextTask(CSteText* pane, short nameIndex, UInt32 countBefore);
    ~CSteTextTask() override;

    void Apply() override;
    void ToggleUndone() override;
    void Redo() override;
    bool CanUndo() const override;
    bool CanRedo() const override;
    void Commit() override;
    short GetUndoTextIndex(bool forRedo) const override;
    virtual void NotifyTextChanged(bool done);

    CSteText* GetPane() const { return itsPane; }
    void ForgetPane() { itsPane = nullptr; }
    UInt32 GetCountBefore() const { return countBefore; }
    UInt32 GetCountAfter() const { return countAfter; }

    // The "STR#" 130 entry that names an action of the kind, for a task of the name index.
    static short UndoTextIndexOfKind(SInt16 kind, short nameIndex = kNameIndex);

private:
    UInt32 countBefore;
    UInt32 countAfter;
    CSteText* itsPane;
};
