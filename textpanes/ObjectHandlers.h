// The engine's object handlers of a text pane ('new ', 'free', 'draw', 'strm', 'clik', 'hovr',
// 'alig' for 'KVTO', 'hfs ', 'furl', 'PICT' and 'TIFF'), and the pane's questions about its
// selected object: clicks, cursors.
#pragma once

#include "platform/quickdraw/qdtypes.h"
#include "textengine/instance/instance.h"

class CEmbeddedObject;
class CSteText;
struct MouseInfo;
struct SteObject;

// Fails with the engine's error.
void InstallObjectHandlersOnInstance(SteInstance* inst);
// The pane's object of an engine object (made by these handlers), or null.
CEmbeddedObject* PaneObjectOf(SteObject* object);

// A click the engine passed to an object may fail inside the engine, which cannot carry the
// error: it is kept and raised here once the engine's click has returned (nothing when none).
void RaisePendingObjectClickError();

// The selected object's click, when the selection is exactly one object and the point (local
// to the pane's port) lies in its frame; false otherwise.
bool ClickSelectedEmbeddedObject(CSteText* pane, const MouseInfo& info);
// Over the selected object: its cursor (true); outside it, its frame leaves the mouse region.
bool AdjustCursorOverEmbeddedObject(CSteText* pane, Point where, int32_t modifiers, RgnHandle mouseRgn);
