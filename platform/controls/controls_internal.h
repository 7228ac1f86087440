// Internal to platform/controls: the state beside each ControlRecord, the kinds, their geometry,
// drawing and hit testing.
#pragma once

#include "platform/controls/controls.h"
#include "platform/menus/chrome.h"

namespace qb::controls {

enum class Kind { PushButton, CheckBox, RadioButton, ScrollBar, PopupButton, GroupBox, SizeBox };

struct ControlState {
    Kind kind = Kind::PushButton;
    SInt16 procID = 0;
    bool windowFont = false;
    bool live = false; // a scroll bar that moves its value while the thumb is dragged
    SInt32 value = 0;
    SInt32 minimum = 0;
    SInt32 maximum = 0;
    SInt32 viewSize = 0;
    bool isDefault = false;
    bool isCancel = false;
    bool secondary = false; // group boxes
    // Pop-up buttons.
    MenuRef menu = nullptr;
    SInt16 menuID = 0;
    SInt16 titleWidth = 0;
    ControlColorUPP colorProc = nullptr;
    // While a thumb is dragged without live tracking: where it shows (-1: at its value).
    int dragThumb = -1;
};

ControlState* StateOf(ControlRef control); // null when not a live control

// The fields of a "CNTL" template.
struct ControlTemplate {
    Rect bounds;
    SInt16 value = 0;
    bool visible = false;
    SInt16 maximum = 0;
    SInt16 minimum = 0;
    SInt16 procID = 0;
    SInt32 refCon = 0;
    Str255 title = {};
};
// False when the data is too short for the template.
bool ParseControlTemplate(const uint8_t* data, size_t size, ControlTemplate& out);
Kind KindFor(SInt16 procID);
// Copies the state's values into the record's classic fields.
void SyncRecord(ControlRef control);

// Scroll bar geometry along the bar, from its start edge (top or left).
struct BarGeometry {
    bool vertical = true;
    short length = 0;
    short thickness = 0;
    short arrow = 0; // length of each arrow
    short trackStart = 0; // = arrow
    short trackEnd = 0; // = length - arrow
    short thumbLength = 0; // 0: no thumb
    short thumbStart = 0;
};
BarGeometry Geometry(ControlRef control);
// The value whose thumb starts at `thumbStart` (along the bar).
SInt32 ValueForThumb(ControlRef control, const BarGeometry& g, int thumbStart);
// A part's rectangle in window coordinates (empty when the control has no such part).
Rect PartRect(ControlRef control, ControlPartCode part);
// The part under a point (window coordinates) whatever the highlight, 0 when none.
ControlPartCode HitPart(ControlRef control, Point p);

// Draws a visible control into its window's port, keeping the port's state.
void DrawControl(ControlRef control);
void EraseControl(ControlRef control); // erases its structure and adds it to the update region
short DefaultRingOutset();

// The text style of titles.
void UseTitleFont(ControlRef control);

} // namespace qb::controls
