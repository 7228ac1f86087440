// The selection with its anchor, the caret and its blinking, and activation.
#pragma once

#include "textengine/instance/instance.h"

void SteSetSelection(SInt32 anchor, SInt32 activeEnd, SteInstance* inst);
Boolean SteViewCanHiliteIncrementally(const SteView* view);
void SteDrawCaret(SInt32 offset, SInt16 direction, Boolean split, SteView* view);
void SteToggleCaret(SteInstance* inst);
// Hides the caret when it is shown.
void SteHideCaret(SteInstance* inst);
void SteIdle(UInt32* ticksToNextBlink, SteInstance* inst);
void SteCaretTimerProc(EventLoopTimerRef timer, void* inst);
OSErr SteInstallCaretTimer(SteInstance* inst);
OSErr SteRemoveCaretTimer(SteInstance* inst);
void SteActivate(SteInstance* inst);
void SteDeactivate(SteInstance* inst);
Boolean SteIsActive(const SteInstance* inst);
