// The Control Manager: controls drawn by us in their window's port (local coordinates of the
// window, as the classic ones). Kinds by definition ID (procID >> 4): push buttons, check boxes
// and radio buttons (0 and 23: low 4 bits 0, 1, 2; +8 uses the window's font), scroll bars
// (1 and 24; 386 tracks its thumb live), pop-up buttons (25 and 63), group boxes (10) and the
// size box (27).
//
// A control is a ControlRecord in a handle; the classic fields are kept up to date (values
// clamped to 16 bits there; the 32-bit calls keep the whole value). Each window keeps its
// controls in a list (controlList, front first); disposing of the window disposes of them.
#pragma once

#include "platform/menus/menus.h"
#include "platform/windows/windows.h"

namespace qb::controls {
struct ControlState;
}

struct ControlRecord;
using ControlHandle = ControlRecord**;
using ControlRef = ControlHandle;
using ControlPartCode = SInt16;
using ControlActionProcPtr = void (*)(ControlRef theControl, ControlPartCode partCode);
using ControlActionUPP = ControlActionProcPtr;
inline ControlActionUPP NewControlActionUPP(ControlActionProcPtr p) { return p; }
inline void DisposeControlActionUPP(ControlActionUPP) { }
// Passed as TrackControl's action: use the control's own action procedure (SetControlAction).
inline const ControlActionUPP kControlUseOwnAction = reinterpret_cast<ControlActionUPP>(intptr_t(-1));

// Called with kControlMsgSetUpBackground before a control draws its background.
using ControlColorProcPtr
    = OSStatus (*)(ControlRef inControl, SInt16 inMessage, SInt16 inDrawDepth, Boolean inDrawInColor);
using ControlColorUPP = ControlColorProcPtr;
inline ControlColorUPP NewControlColorUPP(ControlColorProcPtr p) { return p; }
inline void DisposeControlColorUPP(ControlColorUPP) { }

struct ControlRecord {
    ControlHandle nextControl = nullptr;
    WindowRef contrlOwner = nullptr;
    Rect contrlRect;
    UInt8 contrlVis = 0; // 255 visible
    UInt8 contrlHilite = 0; // 0 active, 1..253 the part pressed, 255 inactive
    SInt16 contrlValue = 0;
    SInt16 contrlMin = 0;
    SInt16 contrlMax = 0;
    Handle contrlDefProc = nullptr;
    Handle contrlData = nullptr;
    ControlActionUPP contrlAction = nullptr;
    SRefCon contrlRfCon = 0;
    Str255 contrlTitle = {};
    qb::controls::ControlState* qbState = nullptr;
};

// Definition IDs.
enum : SInt16 {
    pushButProc = 0,
    checkBoxProc = 1,
    radioButProc = 2,
    useWFont = 8,
    scrollBarProc = 16,
    kControlGroupBoxTextTitleProc = 160,
    kControlGroupBoxSecondaryTextTitleProc = 164,
    kControlPushButtonProc = 368,
    kControlCheckBoxProc = 369,
    kControlRadioButtonProc = 370,
    kControlScrollBarProc = 384,
    kControlScrollBarLiveProc = 386,
    kControlPopupButtonProc = 400,
    kControlSizeBoxProc = 440,
    popupMenuProc = 1008,
};
// Pop-up button variants (added to the definition ID).
enum : SInt16 {
    kControlPopupFixedWidthVariant = 1,
    kControlPopupVariableWidthVariant = 2,
    kControlPopupUseWFontVariant = 8
};

// Part codes.
enum : ControlPartCode {
    kControlNoPart = 0,
    kControlLabelPart = 1,
    kControlMenuPart = 2,
    kControlButtonPart = 10,
    kControlCheckBoxPart = 11,
    kControlRadioButtonPart = 11,
    kControlUpButtonPart = 20,
    kControlDownButtonPart = 21,
    kControlPageUpPart = 22,
    kControlPageDownPart = 23,
    kControlIndicatorPart = 129,
    kControlDisabledPart = 254,
    kControlInactivePart = 255,
    kControlEntireControl = 0,
    kControlStructureMetaPart = -1,
    kControlContentMetaPart = -2,
    inButton = 10,
    inCheckBox = 11,
    inUpButton = 20,
    inDownButton = 21,
    inPageUp = 22,
    inPageDown = 23,
    inThumb = 129,
};

// Messages of SendControlMessage.
enum : SInt16 {
    drawCntl = 0,
    testCntl = 1,
    calcCRgns = 2,
    initCntl = 3,
    dispCntl = 4,
    posCntl = 5,
    thumbCntl = 6,
    dragCntl = 7,
    autoTrack = 8,
    calcCntlRgn = 10,
    calcThumbRgn = 11,
    drawThumbOutline = 12,
    kControlMsgDrawGhost = 13,
    kControlMsgCalcBestRect = 14,
    kControlMsgSetUpBackground = 23,
};

// Check box and radio values.
enum : SInt32 {
    kControlCheckBoxUncheckedValue = 0,
    kControlCheckBoxCheckedValue = 1,
    kControlCheckBoxMixedValue = 2
};

// Data tags.
enum : ResType {
    kControlPushButtonDefaultTag = FourCC("dflt"), // Boolean
    kControlPushButtonCancelTag = FourCC("cncl"), // Boolean
    kControlPopupButtonMenuHandleTag = FourCC("mhan"), // MenuRef
    kControlPopupButtonMenuRefTag = FourCC("mhan"),
    kControlPopupButtonMenuIDTag = FourCC("mnid"), // SInt16
    kControlScrollBarShowsArrowsTag = FourCC("arro"), // Boolean
};

enum : OSErr {
    errControlDoesntSupportFocus = -30582,
    errUnknownControl = -30584,
    errDataNotSupported = -30583,
    errInvalidPartCode = -30588,
    errControlIsNotEmbedder = -30590,
    errDataSizeMismatch = -30591,
    errItemNotControl = -30596,
};

// ---- Making and disposing ----
ControlHandle NewControl(WindowRef owningWindow, const Rect* boundsRect, ConstStr255Param controlTitle,
    Boolean initiallyVisible, SInt16 initialValue, SInt16 minimumValue, SInt16 maximumValue, SInt16 procID,
    SRefCon controlReference);
// From "CNTL": bounds, value, visible, max, min, procID, refCon, title. Null with ResError
// when it is missing or damaged.
ControlHandle GetNewControl(SInt16 resourceID, WindowRef owningWindow);
void DisposeControl(ControlHandle theControl);
void KillControls(WindowRef theWindow);
Boolean IsValidControlHandle(ControlHandle theControl);

// ---- Drawing ----
void DrawControls(WindowRef theWindow);
void Draw1Control(ControlHandle theControl);
void UpdateControls(WindowRef inWindow, RgnHandle inUpdateRegion); // the controls meeting the region (local)
void ShowControl(ControlHandle theControl);
void HideControl(ControlHandle theControl);
OSErr SetControlVisibility(
    ControlHandle inControl, Boolean inIsVisible, Boolean inDoDraw); // no drawing unless asked
Boolean IsControlVisible(ControlHandle inControl);
void HiliteControl(ControlHandle theControl, ControlPartCode hiliteState);
UInt16 GetControlHilite(ControlHandle control);
Boolean IsControlActive(ControlHandle inControl);
Boolean IsControlHilited(ControlHandle control);
OSErr ActivateControl(ControlHandle inControl);
OSErr DeactivateControl(ControlHandle inControl);
// Called with kControlMsgSetUpBackground before a control erases its background.
OSStatus SetControlColorProc(ControlHandle inControl, ControlColorUPP inProc);

// ---- Position and size (local coordinates of the window) ----
void MoveControl(ControlHandle theControl, SInt16 h, SInt16 v);
void SizeControl(ControlHandle theControl, SInt16 w, SInt16 h);
Rect* GetControlBounds(ControlHandle control, Rect* bounds);
void SetControlBounds(ControlHandle control, const Rect* bounds);
// The structure (with a default ring), the content, the indicator or another part.
OSStatus GetControlRegion(ControlHandle inControl, ControlPartCode inPart, RgnHandle outRegion);
// The size the control wants for its title; baselineOffset: from the bottom to the baseline.
OSErr GetBestControlRect(ControlHandle inControl, Rect* outRect, SInt16* outBaseLineOffset);

// ---- Values and fields ----
void SetControlValue(ControlHandle theControl, SInt16 newValue); // clamped to min..max; redraws
SInt16 GetControlValue(ControlHandle theControl);
void SetControlMinimum(ControlHandle theControl, SInt16 newMinimum);
SInt16 GetControlMinimum(ControlHandle theControl);
void SetControlMaximum(ControlHandle theControl, SInt16 newMaximum);
SInt16 GetControlMaximum(ControlHandle theControl);
void SetControl32BitValue(ControlHandle theControl, SInt32 newValue);
SInt32 GetControl32BitValue(ControlHandle theControl);
void SetControl32BitMinimum(ControlHandle theControl, SInt32 newMinimum);
SInt32 GetControl32BitMinimum(ControlHandle theControl);
void SetControl32BitMaximum(ControlHandle theControl, SInt32 newMaximum);
SInt32 GetControl32BitMaximum(ControlHandle theControl);
// The proportional thumb of scroll bars (0: a fixed square thumb).
void SetControlViewSize(ControlHandle theControl, SInt32 newViewSize);
SInt32 GetControlViewSize(ControlHandle theControl);
void SetControlTitle(ControlHandle theControl, ConstStr255Param title);
void GetControlTitle(ControlHandle theControl, Str255 title);
void SetControlReference(ControlHandle theControl, SRefCon data);
SRefCon GetControlReference(ControlHandle theControl);
inline void SetCRefCon(ControlHandle c, SRefCon data) { SetControlReference(c, data); }
inline SRefCon GetCRefCon(ControlHandle c) { return GetControlReference(c); }
void SetControlAction(ControlHandle theControl, ControlActionUPP actionProc);
ControlActionUPP GetControlAction(ControlHandle theControl);
WindowRef GetControlOwner(ControlHandle control);
SInt16 GetControlProcID(ControlHandle control); // the definition ID it was made with

OSErr SetControlData(
    ControlHandle inControl, ControlPartCode inPart, ResType inTagName, Size inSize, const void* inData);
OSErr GetControlData(ControlHandle inControl, ControlPartCode inPart, ResType inTagName, Size inBufferSize,
    void* inBuffer, Size* outActualSize);
OSErr GetControlDataSize(
    ControlHandle inControl, ControlPartCode inPart, ResType inTagName, Size* outMaxSize);

// Pop-up buttons.
void SetControlPopupMenuHandle(ControlHandle control, MenuRef popupMenu);
MenuRef GetControlPopupMenuHandle(ControlHandle control);
void SetControlPopupMenuID(ControlHandle control, SInt16 menuID);
SInt16 GetControlPopupMenuID(ControlHandle control);

// The classic messages: calcThumbRgn and calcCntlRgn fill the region `param` points to (a
// RgnHandle) with the indicator or the whole control; testCntl takes a Point packed as
// (v << 16) | h and answers the part; drawCntl draws. Others answer 0.
SInt32 SendControlMessage(ControlHandle inControl, SInt16 inMessage, void* inParam);

// ---- Clicks (points in the window's local coordinates) ----
ControlPartCode FindControl(Point testPoint, WindowRef theWindow, ControlHandle* theControl);
ControlHandle FindControlUnderMouse(Point inWhere, WindowRef inWindow, ControlPartCode* outPart);
ControlPartCode TestControl(ControlHandle theControl, Point testPoint); // 0 for hidden and inactive controls
// Follows the mouse from a press in a part until the release; returns the part released in (0:
// outside). Buttons highlight while the pointer is inside; arrows and page parts call the
// action procedure over and over while pressed (with 0 while the pointer is outside); the
// indicator follows the pointer (live scroll bars set the value and call the action with the
// indicator part as it moves; the others set it at the release). `actionProc` null: none;
// kControlUseOwnAction: the control's own.
ControlPartCode TrackControl(ControlHandle theControl, Point startPoint, ControlActionUPP actionProc);
ControlPartCode HandleControlClick(
    ControlHandle inControl, Point inWhere, EventModifiers inModifiers, ControlActionUPP inAction);

namespace qb::controls {

// Width of scroll bars, and of arrows along them.
constexpr short kScrollBarWidth = 16;

// The controls of a window, front first.
std::vector<ControlRef> ControlsOf(WindowRef window);

} // namespace qb::controls
