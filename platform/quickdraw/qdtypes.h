// Types and constants of the classic drawing model: patterns, bit and pixel maps, colour tables,
// regions, polygons, pen state, ports, bottleneck procedures, devices and offscreen worlds.
//
// In-memory layout notes (these records are never written to disk as they stand):
// - 32-bit pixels are native-endian 0xAARRGGBB words, alpha always 0xFF (cairo RGB24/ARGB32
//   compatible). 16-bit pixels are native-endian 16-bit words holding x1555 RGB. Pixels of
//   1, 2, 4 and 8 bits are colour-table indices packed most significant bit first.
// - A region handle's block starts with rgnSize and rgnBBox as in the classic region; the shape
//   itself is a pixman 32-bit region owned by the block. Copy regions with CopyRgn, never by
//   duplicating the handle's bytes.
#pragma once

#include "platform/base/types.h"

struct pixman_region32; // pixman_region32_t
struct _cairo; // cairo_t
struct FontInfo; // declared by platform/fonts

// ---------------------------------------------------------------------------------------------
// Patterns, bit maps, colour tables and pixel maps

struct Pattern {
    uint8_t pat[8] = {}; // row 0 first, bit 7 of each byte leftmost
};
using PatPtr = Pattern*;
using PatHandle = Pattern**;
using ConstPatternParam = const Pattern*;

using Bits16 = int16_t[16];

struct BitMap {
    Ptr baseAddr = nullptr;
    int16_t rowBytes = 0; // 0x8000 set: this is really a PixMap; 0xC000: baseAddr is a port's PixMapHandle
    Rect bounds;
};
using BitMapPtr = BitMap*;
using BitMapHandle = BitMap**;

struct ColorSpec {
    int16_t value = 0; // index (or reserved word in device tables)
    RGBColor rgb;
};

struct ColorTable {
    int32_t ctSeed = 0;
    int16_t ctFlags = 0; // kDeviceColorTable: a device's table
    int16_t ctSize = 0; // number of entries minus one
    ColorSpec ctTable[1]; // ctSize + 1 entries follow in the handle
};
// The `ctFlags` bit of a device's table: its entries are taken by position, not by their value.
enum : int16_t { kDeviceColorTable = int16_t(0x8000) };
using CTabPtr = ColorTable*;
using CTabHandle = ColorTable**;

// Byte size of a colour-table block with `entries` entries.
constexpr Size ColorTableBytes(int entries)
{
    return Size(sizeof(ColorTable) + sizeof(ColorSpec) * (entries > 1 ? entries - 1 : 0));
}

// A pixel map is a bit map with depth, format and colour table. `rowBytes` keeps the classic
// 14-bit count with the 0x8000 flag; `longRowBytes`, when non-zero, is the real stride (buffers
// wider than 16383 bytes).
struct PixMap : BitMap {
    int16_t pmVersion = 0;
    int16_t packType = 0;
    int32_t packSize = 0;
    Fixed hRes = 72 << 16;
    Fixed vRes = 72 << 16;
    int16_t pixelType = 0; // 0 = indexed, 16 = RGBDirect
    int16_t pixelSize = 1; // 1, 2, 4, 8, 16 or 32
    int16_t cmpCount = 1;
    int16_t cmpSize = 1;
    OSType pixelFormat = 0;
    CTabHandle pmTable = nullptr;
    void* pmExt = nullptr;
    int32_t longRowBytes = 0;
};
using PixMapPtr = PixMap*;
using PixMapHandle = PixMap**;

enum : int16_t { RGBDirect = 16 };
enum : int16_t { kPixMapFlag = int16_t(0x8000), kPortBitsFlag = int16_t(0xC000) };
// The `rowBytes` field of a pixel map of `stride` bytes a row: the flag and the stride held to
// 14 bits (a wider stride goes in `longRowBytes`).
constexpr int16_t PixMapRowBytesField(int64_t stride)
{
    return int16_t(kPixMapFlag | (stride < 0x3FFF ? stride : 0x3FFF));
}

// Pixel patterns: type 0 = old-style 8 x 8 (pat1Data), 1 = full colour (patMap + patData),
// 2 = one RGB colour (MakeRGBPat).
struct PixPat {
    int16_t patType = 0;
    PixMapHandle patMap = nullptr;
    Handle patData = nullptr;
    Handle patXData = nullptr;
    int16_t patXValid = -1;
    Handle patXMap = nullptr;
    Pattern pat1Data;
};
using PixPatPtr = PixPat*;
using PixPatHandle = PixPat**;

enum : int16_t { kOldPattern = 0, kFullColorPattern = 1, kRGBPattern = 2 };

// ---------------------------------------------------------------------------------------------
// Regions and polygons

struct MacRegion {
    uint16_t rgnSize = 10; // classic encoded size: 10 for empty and rectangular regions
    Rect rgnBBox;
    pixman_region32* qbShape = nullptr; // owned; device coordinates are never stored here
};
using RgnPtr = MacRegion*;
using RgnHandle = MacRegion**;

struct MacPolygon {
    int16_t polySize = 10; // 10 + 4 * number of points
    Rect polyBBox;
    Point polyPoints[1];
};
using PolyPtr = MacPolygon*;
using PolyHandle = MacPolygon**;

// Picture handles are produced and played by platform/pictures.
struct Picture {
    int16_t picSize = 0;
    Rect picFrame;
};
using PicPtr = Picture*;
using PicHandle = Picture**;

// ---------------------------------------------------------------------------------------------
// Pen, faces, modes, colours

struct PenState {
    Point pnLoc;
    Point pnSize;
    int16_t pnMode = 8;
    Pattern pnPat;
};

enum : Style {
    normal = 0,
    bold = 1,
    italic = 2,
    underline = 4,
    outline = 8,
    shadow = 0x10,
    condense = 0x20,
    extend = 0x40,
};

// Transfer modes.
enum : int16_t {
    srcCopy = 0,
    srcOr = 1,
    srcXor = 2,
    srcBic = 3,
    notSrcCopy = 4,
    notSrcOr = 5,
    notSrcXor = 6,
    notSrcBic = 7,
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
    notPatCopy = 12,
    notPatOr = 13,
    notPatXor = 14,
    notPatBic = 15,
    grayishTextOr = 49,
    hilitetransfermode = 50,
    hilite = 50,
    blend = 32,
    addPin = 33,
    addOver = 34,
    subPin = 35,
    transparent = 36,
    addMax = 37,
    adMax = 37,
    subOver = 38,
    adMin = 39,
    ditherCopy = 64,
};

// Classic colour constants for ForeColor/BackColor.
enum : int32_t {
    whiteColor = 30,
    blackColor = 33,
    yellowColor = 69,
    magentaColor = 137,
    redColor = 205,
    cyanColor = 273,
    greenColor = 341,
    blueColor = 409,
};

// Drawing verbs passed to the bottleneck procedures.
enum GrafVerb : int16_t {
    kQDGrafVerbFrame = 0,
    kQDGrafVerbPaint = 1,
    kQDGrafVerbErase = 2,
    kQDGrafVerbInvert = 3,
    kQDGrafVerbFill = 4
};
constexpr GrafVerb frame = kQDGrafVerbFrame;
constexpr GrafVerb paint = kQDGrafVerbPaint;
constexpr GrafVerb erase = kQDGrafVerbErase;
constexpr GrafVerb invert = kQDGrafVerbInvert;
constexpr GrafVerb fill = kQDGrafVerbFill;

// Hilite mode low-memory byte: bit 7 (0x80) clear makes the next invert use the highlight colour.
// hiliteBit numbers it from the low end (BClr), pHiliteBit from the high end (BitClr).
enum : uint8_t { hiliteBit = 7, pHiliteBit = 0, kHiliteBitMask = 0x80 };

// ---------------------------------------------------------------------------------------------
// Bottleneck procedures: every drawing primitive of a port goes through its table.

using QDTextProcPtr = void (*)(short byteCount, const void* textBuf, Point numer, Point denom);
using QDLineProcPtr = void (*)(Point newPt);
using QDRectProcPtr = void (*)(GrafVerb verb, const Rect* r);
using QDRRectProcPtr = void (*)(GrafVerb verb, const Rect* r, short ovalWidth, short ovalHeight);
using QDOvalProcPtr = void (*)(GrafVerb verb, const Rect* r);
using QDArcProcPtr = void (*)(GrafVerb verb, const Rect* r, short startAngle, short arcAngle);
using QDPolyProcPtr = void (*)(GrafVerb verb, PolyHandle poly);
using QDRgnProcPtr = void (*)(GrafVerb verb, RgnHandle rgn);
using QDBitsProcPtr = void (*)(
    const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, short mode, RgnHandle maskRgn);
using QDCommentProcPtr = void (*)(short kind, short dataSize, Handle dataHandle);
using QDTxMeasProcPtr
    = short (*)(short byteCount, const void* textAddr, Point* numer, Point* denom, FontInfo* info);
using QDGetPicProcPtr = void (*)(void* dataPtr, short byteCount);
using QDPutPicProcPtr = void (*)(const void* dataPtr, short byteCount);
using QDOpcodeProcPtr = void (*)(const Rect* fromRect, const Rect* toRect, UInt16 opcode, SInt16 version);

// Universal procedure pointers are plain function pointers here.
using QDTextUPP = QDTextProcPtr;
using QDLineUPP = QDLineProcPtr;
using QDRectUPP = QDRectProcPtr;
using QDRRectUPP = QDRRectProcPtr;
using QDOvalUPP = QDOvalProcPtr;
using QDArcUPP = QDArcProcPtr;
using QDPolyUPP = QDPolyProcPtr;
using QDRgnUPP = QDRgnProcPtr;
using QDBitsUPP = QDBitsProcPtr;
using QDCommentUPP = QDCommentProcPtr;
using QDTxMeasUPP = QDTxMeasProcPtr;
using QDGetPicUPP = QDGetPicProcPtr;
using QDPutPicUPP = QDPutPicProcPtr;
using QDOpcodeUPP = QDOpcodeProcPtr;

struct CQDProcs {
    QDTextUPP textProc = nullptr;
    QDLineUPP lineProc = nullptr;
    QDRectUPP rectProc = nullptr;
    QDRRectUPP rRectProc = nullptr;
    QDOvalUPP ovalProc = nullptr;
    QDArcUPP arcProc = nullptr;
    QDPolyUPP polyProc = nullptr;
    QDRgnUPP rgnProc = nullptr;
    QDBitsUPP bitsProc = nullptr;
    QDCommentUPP commentProc = nullptr;
    QDTxMeasUPP txMeasProc = nullptr;
    QDGetPicUPP getPicProc = nullptr;
    QDPutPicUPP putPicProc = nullptr;
    QDOpcodeUPP opcodeProc = nullptr;
};
using QDProcs = CQDProcs;
using CQDProcsPtr = CQDProcs*;
using QDProcsPtr = CQDProcs*;

inline QDRectUPP NewQDRectUPP(QDRectProcPtr p) { return p; }
inline QDRgnUPP NewQDRgnUPP(QDRgnProcPtr p) { return p; }
inline QDTextUPP NewQDTextUPP(QDTextProcPtr p) { return p; }
inline QDLineUPP NewQDLineUPP(QDLineProcPtr p) { return p; }
inline QDBitsUPP NewQDBitsUPP(QDBitsProcPtr p) { return p; }
inline QDCommentUPP NewQDCommentUPP(QDCommentProcPtr p) { return p; }
inline QDOvalUPP NewQDOvalUPP(QDOvalProcPtr p) { return p; }
inline QDRRectUPP NewQDRRectUPP(QDRRectProcPtr p) { return p; }
inline QDArcUPP NewQDArcUPP(QDArcProcPtr p) { return p; }
inline QDPolyUPP NewQDPolyUPP(QDPolyProcPtr p) { return p; }
inline void DisposeQDRectUPP(QDRectUPP) { }
inline void DisposeQDRgnUPP(QDRgnUPP) { }
inline void DisposeQDTextUPP(QDTextUPP) { }
inline void DisposeQDLineUPP(QDLineUPP) { }
inline void DisposeQDBitsUPP(QDBitsUPP) { }
inline void DisposeQDCommentUPP(QDCommentUPP) { }
inline void DisposeQDOvalUPP(QDOvalUPP) { }
inline void DisposeQDRRectUPP(QDRRectUPP) { }
inline void DisposeQDArcUPP(QDArcUPP) { }
inline void DisposeQDPolyUPP(QDPolyUPP) { }

// ---------------------------------------------------------------------------------------------
// Ports. There is one port record: a colour port. GrafPtr and CGrafPtr name the same type, so the
// classic casts between them compile and do nothing. Window and dialog records derive from it
// (platform/windows), so a window pointer converts to GrafPtr.

struct GrafPort;
using CGrafPort = GrafPort;
using GrafPtr = GrafPort*;
using CGrafPtr = GrafPort*;
using GWorldPtr = GrafPort*;

// Called after drawing touched `bufferRect` (buffer pixel coordinates), so a backend can present.
using QDDamageProcPtr = void (*)(GrafPtr port, const Rect* bufferRect);
// Called by QDFlushPortBuffer; `region` is in local coordinates (null: everything).
using QDFlushProcPtr = void (*)(GrafPtr port, RgnHandle region);

struct GrafPort {
    int16_t device = 0;
    // Classic portBits slot; for colour ports rowBytes is 0xC000 and baseAddr holds portPixMap.
    // GetPortBitMapForCopyBits returns its address.
    BitMap portBits;
    PixMapHandle portPixMap = nullptr;
    int16_t portVersion = int16_t(0xC000);
    Handle grafVars = nullptr;
    int16_t chExtra = 0; // 4.12 fixed point (CharExtra takes 16.16)
    int16_t pnLocHFrac = 0x8000;
    Rect portRect;
    RgnHandle visRgn = nullptr;
    RgnHandle clipRgn = nullptr;
    PixPatHandle bkPixPat = nullptr;
    RGBColor rgbFgColor { 0, 0, 0 };
    RGBColor rgbBkColor { 0xFFFF, 0xFFFF, 0xFFFF };
    Point pnLoc;
    Point pnSize { 1, 1 };
    int16_t pnMode = patCopy;
    PixPatHandle pnPixPat = nullptr;
    PixPatHandle fillPixPat = nullptr;
    int16_t pnVis = 0; // 0 = visible; HidePen decrements, ShowPen increments
    int16_t txFont = 0;
    Style txFace = normal;
    int16_t txMode = srcOr;
    int16_t txSize = 0;
    Fixed spExtra = 0;
    int32_t fgColor = blackColor;
    int32_t bkColor = whiteColor;
    int16_t colrBit = 0;
    int16_t patStretch = 0;
    Handle picSave = nullptr; // non-null while a picture is being recorded (platform/pictures)
    Handle rgnSave = nullptr; // non-null while a region is being recorded (OpenRgn)
    Handle polySave = nullptr; // non-null while a polygon is being recorded (OpenPoly)
    CQDProcsPtr grafProcs = nullptr;

    // Old-style patterns kept beside the pixel patterns (PenPat, BackPat, fill).
    Pattern pnPat;
    Pattern bkPat;
    Pattern fillPat;
    // Colour-port state kept in grafVars on the classic system.
    RGBColor rgbOpColor { 0, 0, 0 };
    RGBColor rgbHiliteColor;
    // Global position of buffer pixel (0, 0): LocalToGlobal(p) = p - bounds.topLeft + globalOffset.
    // Zero for offscreen worlds and for ports over the screen device.
    Point globalOffset;
    bool isOffscreen = false;
    bool ownsPixMap = true; // false when a backend owns the pixel storage
    // Backend hooks (windows): told about drawn areas and asked to flush.
    QDDamageProcPtr damageProc = nullptr;
    QDFlushProcPtr flushProc = nullptr;
    uintptr_t backendRefCon = 0;
    bool bufferDirty = false; // drawn since the last QDFlushPortBuffer
    // Owned by the fonts layer (width cache, current face); released through the port-close hook.
    void* textState = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Devices and offscreen worlds

struct GDevice;
using GDPtr = GDevice*;
using GDHandle = GDevice**;

struct ITab {
    int32_t iTabSeed = 0;
    int16_t iTabRes = 0;
};
using ITabHandle = ITab**;

struct GDevice {
    int16_t gdRefNum = 0;
    int16_t gdID = 0;
    int16_t gdType = 2; // 0 = clut, 1 = fixed, 2 = direct
    ITabHandle gdITable = nullptr;
    int16_t gdResPref = 4;
    Handle gdSearchProc = nullptr;
    Handle gdCompProc = nullptr;
    int16_t gdFlags = 0;
    PixMapHandle gdPMap = nullptr;
    int32_t gdRefCon = 0;
    GDHandle gdNextGD = nullptr;
    Rect gdRect;
    int32_t gdMode = 0;
    Rect qbWorkArea; // the usable part of the device (no panels)
};

// Device types and attribute bits (TestDeviceAttribute).
enum : int16_t { clutType = 0, fixedType = 1, directType = 2 };
enum : int16_t {
    gdDevType = 0,
    interlacedDevice = 2,
    hwMirroredDevice = 4,
    roundedDevice = 5,
    hasAuxMenuBar = 6,
    burstDevice = 7,
    ext32Device = 8,
    ramInit = 10,
    mainScreen = 11,
    allInit = 12,
    screenDevice = 13,
    noDriver = 14,
    screenActive = 15,
};

// DeviceLoop.
using DeviceLoopFlags = UInt32;
enum : DeviceLoopFlags { singleDevices = 1, dontMatchSeeds = 2, allDevices = 4 };
using DeviceLoopDrawingProcPtr
    = void (*)(short depth, short deviceFlags, GDHandle targetDevice, long userData);
using DeviceLoopDrawingUPP = DeviceLoopDrawingProcPtr;
inline DeviceLoopDrawingUPP NewDeviceLoopDrawingUPP(DeviceLoopDrawingProcPtr p) { return p; }
inline void DisposeDeviceLoopDrawingUPP(DeviceLoopDrawingUPP) { }

using GWorldFlags = UInt32;
enum : GWorldFlags {
    pixPurge = 1 << 0,
    noNewDevice = 1 << 1,
    useTempMem = 1 << 2,
    keepLocal = 1 << 3,
    useDistantHdwrMem = 1 << 4,
    useLocalHdwrMem = 1 << 5,
    pixelsPurgeable = 1 << 6,
    pixelsLocked = 1 << 7,
    mapPix = 1 << 16,
    newDepth = 1 << 17,
    alignPix = 1 << 18,
    newRowBytes = 1 << 19,
    reallocPix = 1 << 20,
    clipPix = 1 << 28,
    stretchPix = 1 << 29,
    ditherPix = 1 << 30,
    gwFlagErr = 1u << 31,
};
using GWorldPtrFlags = GWorldFlags;

// ---------------------------------------------------------------------------------------------
// Cursor record (drawn by platform/icons; the arrow lives in the drawing globals).

struct Cursor {
    Bits16 data = {};
    Bits16 mask = {};
    Point hotSpot;
};
using CursPtr = Cursor*;
using CursHandle = Cursor**;

// The drawing globals.
struct QDGlobals {
    long randSeed = 1;
    BitMap screenBits;
    Cursor arrow;
    Pattern dkGray;
    Pattern ltGray;
    Pattern gray;
    Pattern black;
    Pattern white;
    GrafPtr thePort = nullptr;
};

using QDErr = OSErr;
