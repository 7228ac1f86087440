// The walk over a line's style runs in display order that measuring, hit testing and drawing
// share, and the saved drawing state of a port.
#pragma once

#include "textengine/instance/instance.h"

// One run clipped to one line, as the walk hands it on.
struct StePortion {
    SInt32 lineIndex;
    const SteLine* line;
    SInt32 lineStart;
    SInt32 lineEnd; // the next line's start
    const SteStyleMetrics* style;
    const SteRuler* ruler;
    Ptr text; // the portion's first byte
    SInt32 start;
    SInt32 length; // 0 for hidden text without feature 15
    JustStyleCode runPosition;
    bool first; // the line's first portion
    bool last; // the line's last portion
};

// Returns true to stop the walk over the rest of that line.
using SteRunPortionProc
    = Boolean (*)(const StePortion& portion, SteInstance* inst, SteView* view, void* context);

void SteForEachRun(SInt32 firstLine, SInt32 lastLine, SteRunPortionProc proc, void* context, SteView* view);

struct SteSavedPortState {
    GrafPtr port = nullptr;
    GrafPtr portSet = nullptr;
    PenState pen;
    SInt16 font = 0;
    Style face = 0;
    SInt16 size = 0;
    RGBColor foreColor;
    RGBColor backColor;
    SInt16 textMode = 1;
};
// Makes the port current, sets the pen normal and text mode 1 (srcOr).
void SteSavePortState(GrafPtr port, SteSavedPortState* state);
void SteRestorePortState(const SteSavedPortState* state);

// Sets the current port's font, face and size to the style's (the font resolved).
void SteUseStyleInPort(const SteStyle& style);
// Applies case conversion of small caps, all caps and lower case in place; returns true when
// the bytes were changed and must be restored from `saved`.
bool SteConvertCaseInPlace(const SteStyle& style, Ptr text, SInt32 length, Handle* saved);
void SteRestoreCase(Ptr text, SInt32 length, Handle* saved);
