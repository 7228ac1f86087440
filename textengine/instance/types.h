// Records, status codes, state and feature bits and hook procedure types of the styled text
// engine. Every operation of the engine takes the instance (or a view) last and returns a
// 16-bit status, 0 for success.
#pragma once

#include "framework/LongQD.h"
#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/qdtypes.h"

#include <cstdint>

struct SteInstance;
struct SteView;
struct SteObject;
struct SteAction;

// ---- Status codes ----
enum : OSErr {
    kSteHiddenTextRefused = 129, // a deletion next to hidden text was refused (nothing deleted)
    kSteNoViewErr = -9465,
    kSteBadValueErr = -9466,
    kSteTabOrderErr = -9467,
    kSteTooManyTabsErr = -9468,
    kSteOddUnicodeErr = -9469,
    kSteCannotSetErr = -9470,
    kSteBadSizeErr = -9471,
    kSteDuplicateErr = -9472,
    kSteEncodingErr = -9473,
    kSteReadOnlyErr = -9476,
    kSteNoObjectErr = -9477,
    kSteNoHandlerErr = -9478,
    kSteGroupOpenErr = -603, // an undo group is open (or, for closing, none is)
    kSteNothingToUndoErr = -10015,
};

constexpr UInt32 kSteSignature = FourCC("OEDE");
constexpr UInt32 kSteVersion = 0x02106001;

// ---- Feature bits (bit numbers, as SteFeatureFlag takes them) ----
enum : SInt16 {
    kSteFeatureAutoScroll = 0,
    kSteFeatureCaretTimer = 1,
    kSteFeatureOutlineHilite = 2,
    kSteFeatureReadOnly = 5,
    kSteFeatureUndo = 6,
    kSteFeatureSmartCutPaste = 7,
    kSteFeatureNoRecalc = 9,
    kSteFeatureTempMem = 10,
    kSteFeatureKept11 = 11,
    kSteFeatureNoDraw = 12,
    kSteFeatureMonoStyled = 13,
    kSteFeatureMultiUndo = 14,
    kSteFeatureShowHidden = 15,
    kSteFeatureMarginSelect = 16,
    kSteFeatureNoHangingTab = 28,
    kSteFeatureNoKeyScript = 29,
    kSteFeatureKept30 = 30,
    kSteFeatureNoColors = 31,
};
constexpr UInt32 SteFeatureMask(SInt16 bit) { return UInt32(1) << bit; }

// ---- State bits ----
enum : UInt32 {
    kSteStateAppearance = 0x200,
    kSteStateSystem10 = 0x400,
    kSteStateGroupOpen = 0x4000,
    kSteStateScrollDue = 0x10000,
    kSteStateActive = 0x100000,
    kSteStateTypingValid = 0x200000,
    kSteStateAnchorIsEnd = 0x400000,
    kSteStateTracking = 0x800000,
    kSteStateCaretShown = 0x1000000,
    kSteStateCaretRightToLeft = 0x2000000,
    kSteStateBidi = 0x4000000,
    kSteStateDoubleByte = 0x8000000,
    kSteStateMultiScript = 0x10000000,
};

// ---- Characters with a role in the text ----
constexpr UInt8 kSteCR = 0x0D;
constexpr UInt8 kSteObjectChar = 0x01;

// ---- Character style ----
using SteLocaleRef = const void*; // an interned locale, null for none

enum : UInt8 { // extended style bits
    kSteExtStrike = 0x01,
    kSteExtDoubleStrike = 0x02,
    kSteExtSmallCaps = 0x04,
    kSteExtAllCaps = 0x08,
    kSteExtLowerCase = 0x10,
    kSteExtHidden = 0x20,
    kSteExtEmboss = 0x40,
    kSteExtEngrave = 0x80,
};
constexpr UInt8 kSteFlagRightToLeft = 0x80;

struct SteStyle {
    SInt16 font = 0;
    Style face = 0;
    UInt8 flags = 0; // stored: 0x80 right-to-left; given to a merge with mode 0x200: face mask
    SInt16 size = 0;
    RGBColor color { 0, 0, 0 };
    SteObject* object = nullptr;
    SInt16 markKind = 0;
    SInt16 vShift = 0;
    RGBColor background { 0xFFFF, 0xFFFF, 0xFFFF }; // all 0xFFFF: none
    SInt16 mode = 1; // text transfer mode
    UInt8 extBits = 0;
    UInt8 extMask = 0; // given to a merge with mode 0x800000
    UInt16 underline = 0;
    TextEncoding encoding = 0;
    SteLocaleRef locale = nullptr;
};

// A style with the font metrics the style table keeps for it (the typing style's form too).
struct SteStyleMetrics {
    SInt16 lineHeight = 0;
    SInt16 ascent = 0;
    SteStyle style;
};

struct SteStyleEntry {
    SInt32 refCount = 0;
    SteStyleMetrics m;
};

// Style modes: which fields a merge takes from a given style.
enum : UInt32 {
    kSteModeFont = 0x1,
    kSteModeFace = 0x2,
    kSteModeSize = 0x4,
    kSteModeColor = 0x8,
    kSteModeAddSize = 0x10,
    kSteModeToggleFace = 0x20,
    kSteModeReplaceFace = 0x40,
    kSteModeFontByScript = 0x80,
    kSteModeWithinRuns = 0x100,
    kSteModeFaceMask = 0x200,
    kSteModeExtended = 0x400000,
    kSteModeExtendedMask = 0x800000,
    kSteModeLocale = 0x1000000,
    kSteModeUnderline = 0x2000000,
    kSteModeTransfer = 0x4000000,
    kSteModeBackground = 0x8000000,
    kSteModeShift = 0x10000000,
    kSteModeAddShift = 0x20000000,
    kSteModeMarkKind = 0x40000000,
    kSteModeObject = 0x80000000,
    kSteModeFontFaceSizeColor = 0x4F,
    kSteModeAllButObject = 0x1F40004F,
    kSteModeAll = 0x9F40004F,
};

// ---- Paragraph format ----
struct SteTab {
    Fixed position = 0;
    SInt8 kind = 0; // -2 left, -1 right, 1 centre, 3 decimal (unused slots stay zero)
    UInt8 leader = 0;
};

constexpr SInt32 kSteMaxTabs = 20;

enum : UInt16 {
    kSteLeadingModeMask = 0xF000,
    kSteLeadingAbsolute = 0x1000,
    kSteLeadingAtLeastBit = 0x2000,
    kSteLeadingAtLeast = 0x3000,
    kSteParaFlagsLow = 0x0FFF,
};

struct SteRuler {
    SInt8 justification = 0; // -2 left, -1 right, 0 default, 1 centre, 2 full
    SInt8 direction = 0; // 0 left to right, -1 right to left, 1 default
    UInt8 spare = 0;
    UInt8 border = 0; // 0 none, 1 solid, 2 dotted, 3 thick
    Fixed leftIndent = 0;
    Fixed rightIndent = 0;
    Fixed firstIndent = 0;
    Fixed leading = 0;
    Fixed spaceBefore = 0;
    Fixed spaceAfter = 0;
    UInt16 flags = 0;
    UInt16 flagMask = 0;
    SInt32 tabCount = 0;
    SteTab tabs[kSteMaxTabs];
    SInt32 userValue = 0;
};

struct SteRulerEntry {
    SInt32 refCount = 0;
    SteRuler ruler;
};

// Ruler masks: which fields a merge takes from a given ruler.
enum : UInt32 {
    kSteRulerDirection = 0x1,
    kSteRulerJustification = 0x2,
    kSteRulerLeftIndent = 0x4,
    kSteRulerRightIndent = 0x8,
    kSteRulerFirstIndent = 0x10,
    kSteRulerLeading = 0x20,
    kSteRulerSpaceBefore = 0x40,
    kSteRulerSpaceAfter = 0x80,
    kSteRulerTabs = 0x100,
    kSteRulerSpare = 0x200,
    kSteRulerBorder = 0x400,
    kSteRulerUserValue = 0x800,
    kSteRulerFlags = 0x1000,
    kSteRulerFlagsByMask = 0x2000,
    kSteRulerAddLeftIndent = 0x10000,
    kSteRulerAddRightIndent = 0x20000,
    kSteRulerAddFirstIndent = 0x40000,
    kSteRulerAddLeading = 0x80000,
    kSteRulerAddSpaceBefore = 0x100000,
    kSteRulerAddSpaceAfter = 0x200000,
    kSteRulerAllFields = 0x1FFF,
    kSteRulerLayoutFields = 0x4FF,
};

// ---- Storage records ----
constexpr UInt16 kSteLineParaStart = 0x8000;

struct SteLine {
    SInt32 start = 0;
    SInt32 origin = 0; // top of the line from the destination's top
    UInt16 ascent = 0; // low 15 bits; bit 15 set when the line begins a paragraph
    SInt16 slop = 0; // free pixels left on the line
    Fixed stretch = 0; // extra width per justification unit
};

struct SteRun {
    SInt32 start = 0;
    SInt32 index = 0; // into the style or ruler table; -1 in the sentinel
};

// ---- Lookup records ----
struct SteRunInfo {
    SInt32 start = 0;
    SInt32 end = 0;
    SInt16 lineHeight = 0;
    SInt16 ascent = 0;
    SteStyle style;
};

struct SteShortRunInfo {
    SInt32 start = 0;
    SInt32 end = 0;
    SInt16 lineHeight = 0;
    SInt16 ascent = 0;
    SInt16 font = 0;
    Style face = 0;
    UInt8 flags = 0;
    SInt16 size = 0;
    RGBColor color;
    SteObject* object = nullptr;
};

struct SteRulerInfo {
    SInt32 start = 0;
    SInt32 end = 0;
    SteRuler ruler;
};

struct SteParagraphInfo {
    SInt32 start = 0;
    SInt32 end = 0;
    SInt8 justification = 0;
    SInt8 direction = 0;
    UInt8 spare = 0;
    UInt8 border = 0;
    Fixed leftIndent = 0;
    Fixed rightIndent = 0;
    Fixed firstIndent = 0;
    Fixed leading = 0;
    Fixed spaceBefore = 0;
    Fixed spaceAfter = 0;
    UInt8 reserved[228] = {};
};

// ---- Hook procedures ----
using SteClickLoopProcPtr = Boolean (*)(SteInstance* inst);
using SteScrollProcPtr = void (*)(SteInstance* inst);
using StePreUpdateProcPtr = void (*)(SteInstance* inst);
using StePostUpdateProcPtr = void (*)(
    SteInstance* inst, SInt32 fixLength, SInt32 inputStart, SInt32 inputEnd, SInt32 pinStart, SInt32 pinEnd);
using SteHiddenTextProcPtr = SInt16 (*)(SInt32 offset, SInt16 direction, SteInstance* inst);
using SteDrawTextProcPtr
    = void (*)(Ptr text, SInt16 length, Fixed slop, JustStyleCode runPosition, SteInstance* inst);
using StePixelToCharProcPtr = SInt16 (*)(Ptr text, SInt16 length, Fixed slop, Fixed* width,
    Boolean* leadingEdge, JustStyleCode runPosition, Fixed portionLeft, SteInstance* inst);
using SteCharToPixelProcPtr = SInt16 (*)(Ptr text, SInt16 length, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode runPosition, SInt16 portionLeft, SteInstance* inst);
using SteLineBreakProcPtr = StyledLineBreakCode (*)(
    Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance* inst);
using SteWordBreakProcPtr = void (*)(Ptr text, SInt16 length, SInt16 offset, Boolean leadingEdge,
    OffsetTable offsets, ScriptCode script, SteInstance* inst);
using SteCharByteProcPtr = SInt16 (*)(Ptr text, SInt16 offset, ScriptCode script, SteInstance* inst);
using SteCharTypeProcPtr = SInt16 (*)(Ptr text, SInt16 offset, ScriptCode script, SteInstance* inst);
using SteEraseProcPtr = void (*)(const Rect* r, SteInstance* inst);
using SteDrawMarkProcPtr = void (*)(const Rect* r, SInt16 kind, SteInstance* inst);
using SteTextChangedProcPtr = void (*)(SInt32 offset, SInt32 delta, SteInstance* inst);
// event 0: pushed on top of a stack (also a group that closed or completed), 1: became a member
// of an open group, 2: a group action itself.
using SteUndoEventProcPtr
    = OSErr (*)(SInt16 event, SteAction* action, SteAction* previousTop, SteInstance* inst);
using StePrepareViewProcPtr = void (*)(SteView* view);
using SteFontNameToFamilyProcPtr = OSErr (*)(ConstStr255Param name, SInt16 storedFamily, SInt16* family);
using SteFamilyToFontNameProcPtr = OSErr (*)(SInt16 family, Str255 name);

// The hook slots, in instance order.
struct SteHooks {
    SteClickLoopProcPtr clickLoop = nullptr; // "clik"
    SteScrollProcPtr scroll = nullptr; // "scrl"
    StePreUpdateProcPtr preUpdate = nullptr; // "pre "
    StePostUpdateProcPtr postUpdate = nullptr; // "post"
    SteHiddenTextProcPtr hiddenText = nullptr; // "hidn"
    SteDrawTextProcPtr drawText = nullptr; // "draw"
    StePixelToCharProcPtr pixelToChar = nullptr; // "p2c "
    SteCharToPixelProcPtr charToPixel = nullptr; // "c2p "
    SteLineBreakProcPtr lineBreak = nullptr; // "lbrk"
    SteWordBreakProcPtr wordBreak = nullptr; // "wbrk"
    SteCharByteProcPtr charByte = nullptr; // "cbyt"
    SteCharTypeProcPtr charType = nullptr; // "ctyp"
    SteEraseProcPtr erase = nullptr; // "eras"
    SteDrawMarkProcPtr drawMark = nullptr; // "dtsm"
    SteTextChangedProcPtr textChanged = nullptr; // "flux"
    SteUndoEventProcPtr undoEvent = nullptr; // "undo"
    StePrepareViewProcPtr prepareView = nullptr; // "prep"
    SteFontNameToFamilyProcPtr fontNameToFamily = nullptr; // "fn2f"
    SteFamilyToFontNameProcPtr familyToFontName = nullptr; // "ff2n"
};

// Undo action kinds.
enum : SInt16 {
    kSteActionInsert = 1,
    kSteActionTyping = 2,
    kSteActionCut = 3,
    kSteActionPaste = 4,
    kSteActionClear = 5,
    kSteActionStyle = 7,
    kSteActionRuler = 8,
    kSteActionBackspace = 9,
    kSteActionForwardDelete = 10,
    kSteActionCaseChange = 11,
    kSteActionObjectResize = 12,
    kSteActionOpenGroup = -1,
};

// What an action saves.
enum : UInt16 {
    kSteSavesText = 0x1,
    kSteSavesStyles = 0x2,
    kSteSavesObjects = 0x4,
    kSteSavesRulers = 0x8,
    kSteSavesObjectSize = 0x10,
    kSteSavesAll = 0xF,
    kSteSavesRedoSide = 0x100,
    kSteSavesGroup = 0x200,
};
