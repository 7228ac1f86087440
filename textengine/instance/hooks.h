// The default procedures of the hook slots.
#pragma once

#include "textengine/instance/instance.h"

// Declares the procedures that SteInstallDefaultHooks puts into empty slots, with signatures that
// must match the slot types. Every one takes the instance as its last argument or, for the click
// loop, as its only one. Two line breakers are offered for one slot, and the number of enabled
// scripts decides between them.
Boolean SteDefaultClickLoop(SteInstance* inst); // auto-scroll while a click is tracked
SInt16 SteDefaultHiddenTextHook(SInt32 offset, SInt16 direction, SteInstance* inst);
void SteDefaultDrawText(Ptr text, SInt16 length, Fixed slop, JustStyleCode runPosition, SteInstance* inst);
SInt16 SteDefaultPixelToChar(Ptr text, SInt16 length, Fixed slop, Fixed* width, Boolean* leadingEdge,
    JustStyleCode runPosition, Fixed portionLeft, SteInstance* inst);
SInt16 SteDefaultCharToPixel(Ptr text, SInt16 length, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode runPosition, SInt16 portionLeft, SteInstance* inst);
// Breaks at bytes up to 32 without asking the script, so it is installed only when no more than
// one script is enabled.
StyledLineBreakCode SteSimpleLineBreak(
    Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance* inst);
StyledLineBreakCode SteDefaultLineBreak(
    Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance* inst);
void SteDefaultWordBreak(Ptr text, SInt16 length, SInt16 offset, Boolean leadingEdge, OffsetTable offsets,
    ScriptCode script, SteInstance* inst);
SInt16 SteDefaultCharByteType(Ptr text, SInt16 offset, ScriptCode script, SteInstance* inst);
SInt16 SteDefaultCharType(Ptr text, SInt16 offset, ScriptCode script, SteInstance* inst);
void SteDefaultErase(const Rect* r, SteInstance* inst);
void SteDefaultDrawInputHilite(const Rect* r, SInt16 kind, SteInstance* inst);
