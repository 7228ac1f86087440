// The engine instance and its views: creation, disposal, replacing the text, views, feature
// bits and the hook slots. Owners treat both records as opaque and go through the functions.
#pragma once

#include "textengine/instance/memory.h"
#include "textengine/instance/types.h"

#include "platform/collections/collections.h"
#include "platform/events/carbon_events.h"

struct SteView {
    SteView* next = nullptr;
    SteInstance* owner = nullptr;
    GrafPtr port = nullptr;
    Rect32 viewRect;
    Rect32 destRect; // the text's frame: top = origin of line 0, width = layout width
    SInt32 margin = 0; // destination left minus view left at creation, at least 0
    RgnHandle viewRgn = nullptr;
    RgnHandle hiliteRgn = nullptr;
    RGBColor hiliteColor;
    SInt16 inactiveMode = 0; // 0 automatic, 1 hilite, 2 outline, 3 none
    uintptr_t value = 0; // free for the owner
};

struct SteInstance {
    UInt32 signature = 0;
    UInt32 version = 0;
    Handle text = nullptr;
    Handle lines = nullptr; // SteLine, line count + 1 (sentinel)
    Handle styles = nullptr; // SteStyleEntry, style count
    Handle styleRuns = nullptr; // SteRun, style run count + 1 (sentinel)
    Handle rulers = nullptr; // SteRulerEntry, ruler count
    Handle paraRuns = nullptr; // SteRun, paragraph run count + 1 (sentinel)
    SInt32 textLength = 0;
    SInt32 lineCount = 0;
    SInt32 styleCount = 0;
    SInt32 styleRunCount = 0;
    SInt32 rulerCount = 0;
    SInt32 paraRunCount = 0;
    SInt32 crCount = 0;
    SInt32 selStart = 0;
    SInt32 selEnd = 0;
    SteView* views = nullptr;
    SteView* currentView = nullptr;
    UInt32 state = 0;
    UInt32 features = 0;
    UInt32 caretTick = 0;
    UInt32 lastClickTime = 0;
    SInt32 trackingTimeout = 0;
    SInt32 lastClickOffset = 0;
    SInt32 anchorStart = 0;
    SInt32 anchorEnd = 0;
    UInt8 pendingLeadByte = 0;
    UInt8 lastClickEdge = 0;
    UInt16 clickCount = 0;
    uintptr_t refCon = 0;
    Collection properties = nullptr;
    uintptr_t inputDocument = 0;
    SInt32 inputStart = -1;
    SInt32 inputEnd = -1;
    SteAction* undoStack = nullptr;
    SteAction* redoStack = nullptr;
    SInt32 modCount = 0;
    SteStyleMetrics typingStyle;
    SteHooks hooks;
    Fixed defaultTabWidth = 0;
    SInt32 widestLine = 0;
    EventLoopTimerRef caretTimer = nullptr;
    SteObject* firstObject = nullptr;
    SteObject* lastObject = nullptr; // the list's sentinel
    SteObject* hoveredObject = nullptr;
    Handle objectHandlers = nullptr;
    // Where a change of paragraph formats reaches beyond the edited range: the next
    // recalculating redraw lays the lines out through it (-1: nothing pending).
    SInt32 relayoutEnd = -1;
};

// ---- Creation and disposal ----
OSErr SteCreate(const Rect32* destRect, const Rect32* viewRect, UInt32 features, SteInstance** out);
void SteDispose(SteInstance* inst);
// Takes ownership of the handle; the caller recalculates afterwards.
OSErr SteUseText(Handle text, SteInstance* inst);
UInt32 SteGetVersion();
// True while the record carries the signature and version of a live instance.
Boolean SteIsValidInstance(const SteInstance* inst);

// ---- Views ----
OSErr SteNewView(
    GrafPtr port, const Rect32* destRect, const Rect32* viewRect, SteInstance* inst, SteView** out);
void SteDisposeView(SteView* view);

// ---- Feature bits and hooks ----
// Action 1 sets, 0 clears, -2 toggles, anything else queries; returns the previous state.
SInt16 SteFeatureFlag(SInt16 bit, SInt16 action, SteInstance* inst);
inline bool SteHasFeature(const SteInstance* inst, SInt16 bit)
{
    return (inst->features & SteFeatureMask(bit)) != 0;
}
void SteInstallDefaultHooks(SteInstance* inst);

SInt32 SteCountCRs(const void* text, SInt32 length);
void SteDisposeStyleObjects(SteInstance* inst);

// ---- Typed access to the storage ----
inline SteLine* SteLinesOf(const SteInstance* inst) { return SteArray<SteLine>(inst->lines); }
inline SteRun* SteStyleRunsOf(const SteInstance* inst) { return SteArray<SteRun>(inst->styleRuns); }
inline SteRun* SteParaRunsOf(const SteInstance* inst) { return SteArray<SteRun>(inst->paraRuns); }
inline SteStyleEntry* SteStyleTableOf(const SteInstance* inst)
{
    return SteArray<SteStyleEntry>(inst->styles);
}
inline SteRulerEntry* SteRulerTableOf(const SteInstance* inst)
{
    return SteArray<SteRulerEntry>(inst->rulers);
}
inline UInt8* SteTextOf(const SteInstance* inst) { return reinterpret_cast<UInt8*>(*inst->text); }
