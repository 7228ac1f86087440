// Undo: actions that save what a range held before a change, undo and redo stacks (single- or
// multi-level), groups, typing coalescing and the modification count.
#pragma once

#include "textengine/instance/instance.h"

struct SteAction {
    SteAction* next = nullptr; // the next older action on the stack, or the next group member
    SInt16 kind = 0;
    UInt16 saves = 0;
    SteInstance* owner = nullptr;
    SInt32 offset = 0;
    SInt32 newLength = 0; // what the range holds now (removed by undo)
    SInt32 oldLength = 0; // the saved text (put back by undo)
    SInt32 selStart = 0;
    SInt32 selEnd = 0;
    Handle text = nullptr; // the saved bytes
    Handle styles = nullptr; // SteSavedStyleRun entries
    Handle objects = nullptr; // the range's objects as "SOUP"
    Handle rulers = nullptr; // SteSavedRuler entries
    SteAction* members = nullptr; // of a group, newest first
    SteObject* object = nullptr; // of an object-size action (not owned)
    SInt16 objectHeight = 0;
    SInt16 objectWidth = 0;
    SInt16 objectBaseline = 0;
    bool typingClosed = false; // a typing action that later keys may no longer extend
};

// ---- Public ----
OSErr SteUndo(SteInstance* inst);
OSErr SteRedo(SteInstance* inst);
void SteClearUndo(SteInstance* inst);
// Takes back the newest action of its stack (or of the open group on top) for a change that did
// not happen; any other action is left.
void SteDropAction(SteAction* action);
OSErr SteBeginActionGroup(SteInstance* inst);
OSErr SteEndActionGroup(SInt16 kind, SteInstance* inst);
SInt16 SteGetUndoInfo(Boolean* redo, const SteInstance* inst);
SInt16 SteGetUndoKindAt(SInt32 n, const SteInstance* inst);
SInt32 SteGetModCount(const SteInstance* inst);
void SteResetModCount(SteInstance* inst);
SInt16 SteGetActionKind(const SteAction* action);
UInt16 SteGetActionSaves(const SteAction* action);
Boolean SteIsRedoAction(const SteAction* action);

// ---- Engine-internal ----
// Called before every undoable change. When the action cannot be made, the change still goes
// ahead but both stacks are cleared, so no older action can restore a range that moved.
void SteRecordAction(
    SInt32 start, SInt32 end, SInt32 newLength, SInt16 kind, UInt16 saves, SteInstance* inst);
OSErr SteNewAction(SInt32 start, SInt32 end, SInt32 newLength, SInt16 kind, UInt16 saves, SteInstance* inst,
    SteAction** out);
OSErr StePushAction(SteAction* action);
OSErr StePerformAction(SteAction* action);
SteAction* SteDisposeAction(SteAction* action);
void SteDisposeActionList(SteAction** stack);
