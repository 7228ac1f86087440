// The classic drawing model: ports, regions, pens, patterns, shapes, transfer modes, colour,
// copying, offscreen worlds, pixel maps and devices, over our own 32-bit rasteriser.
//
// Text drawing and measurement (DrawText, DrawString, TextWidth, GetFontInfo...) are in
// platform/fonts; pictures (OpenPicture, DrawPicture...) in platform/pictures. Both reach the
// port through the bottleneck table declared here and the hooks in qdhooks.h.
#pragma once

#include "platform/base/errors.h"
#include "platform/quickdraw/qdtypes.h"

// Status codes of the drawing layer are in platform/base/errors.h (cDepthErr, rgnTooBigErr...).

// The drawing globals (qd.thePort follows SetPort).
extern QDGlobals qd;

// ---------------------------------------------------------------------------------------------
// Start-up and errors
void InitGraf(void* globalPtr); // idempotent; the drawing layer also starts itself on first use
OSErr QDError();
long Random(); // -32767..32767, from qd.randSeed

// ---------------------------------------------------------------------------------------------
// Ports
void OpenPort(GrafPtr port);
void InitPort(GrafPtr port);
// Gives back what the port owns, such as its regions, but not the port record, whose storage
// belongs to the caller.
void ClosePort(GrafPtr port);
void OpenCPort(CGrafPtr port);
void InitCPort(CGrafPtr port);
void CloseCPort(CGrafPtr port);
CGrafPtr CreateNewPort(); // a port over the main screen device (no pixels)
void DisposePort(CGrafPtr port);

void SetPort(GrafPtr port);
// Pairs with SetPort to save and restore: fetch the current port before switching, then set it
// back, since drawing calls take their target from that shared global.
void GetPort(GrafPtr* port);
GrafPtr GetQDGlobalsThePort();
Boolean QDSwapPort(CGrafPtr inNewPort, CGrafPtr* outOldPort);

// Renumbers local coordinates without moving pixels. FillWithMode tiles patterns from the pixel
// map's top left corner, not from local (0, 0), so a new origin does not shift their phase.
void SetOrigin(short h, short v);
void PortSize(short width, short height);
void MovePortTo(short leftGlobal, short topGlobal);
void SetPortBits(const BitMap* bm);
void SetPortPix(PixMapHandle pm);
// Replaces the clip rather than narrowing it. DrawingClip then intersects three areas: with pixel
// bounds 0..100, a visible region of 10..60 and a clip of 50..90 across, only 50..60 is drawn.
void ClipRect(const Rect* r);
void GetClip(RgnHandle rgn);
// While the visible and clip regions are one rectangle each, ClipRectWithin finds the drawing clip
// without building a region, and text coverage can use PrepareDirectCoverage. A clip of several
// rectangles makes that call return false.
void SetClip(RgnHandle rgn);

// The pixel map's bounds link the two systems, global being local minus the bounds' top left. With
// bounds starting at h -100, v -50, local (10, 20) becomes global (110, 70).
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);
void AddPt(Point src, Point* dst);
// Subtracts src from dst and leaves the result in dst, so the order of the arguments decides the
// sign.
void SubPt(Point src, Point* dst);
void SetPt(Point* pt, short h, short v);
Boolean EqualPt(Point a, Point b);
// Scales a size by the ratio of the two rectangles and ignores where they lie, while MapPt moves a
// position from one to the other. From 10 x 10 to 20 x 30, h 2 and v 3 scale to 4 and 9.
void ScalePt(Point* pt, const Rect* srcRect, const Rect* dstRect);
void MapPt(Point* pt, const Rect* srcRect, const Rect* dstRect);
void MapRect(Rect* r, const Rect* srcRect, const Rect* dstRect);
void MapRgn(RgnHandle rgn, const Rect* srcRect, const Rect* dstRect);
void MapPoly(PolyHandle poly, const Rect* srcRect, const Rect* dstRect);

// Port accessors.
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
void SetPortBounds(CGrafPtr port, const Rect* rect);
PixMapHandle GetPortPixMap(CGrafPtr port);
// ResolveBits tells the kinds of bitmap apart by the top two bits of rowBytes: both set means
// baseAddr holds a PixMapHandle, only the top one means the record is itself a PixMap, and neither
// means plain 1-bit pixels. Code that reads baseAddr directly must make the same test first.
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn); // copies into visRgn, returns it
void SetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn);
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn);
void SetPortClipRegion(CGrafPtr port, RgnHandle clipRgn);
RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* color);
RGBColor* GetPortBackColor(CGrafPtr port, RGBColor* color);
RGBColor* GetPortOpColor(CGrafPtr port, RGBColor* color);
RGBColor* GetPortHiliteColor(CGrafPtr port, RGBColor* color);
PixPatHandle GetPortBackPixPat(CGrafPtr port, PixPatHandle backPattern); // copies, returns it
PixPatHandle GetPortPenPixPat(CGrafPtr port, PixPatHandle penPattern);
PixPatHandle GetPortFillPixPat(CGrafPtr port, PixPatHandle fillPattern);
short GetPortTextFont(CGrafPtr port);
Style GetPortTextFace(CGrafPtr port);
short GetPortTextMode(CGrafPtr port);
short GetPortTextSize(CGrafPtr port);
short GetPortChExtra(CGrafPtr port);
Fixed GetPortSpExtra(CGrafPtr port);
short GetPortFracHPenLocation(CGrafPtr port);
short GetPortPenVisibility(CGrafPtr port);
Point* GetPortPenSize(CGrafPtr port, Point* penSize);
SInt32 GetPortPenMode(CGrafPtr port);
Point* GetPortPenLocation(CGrafPtr port, Point* penLocation);
CQDProcsPtr GetPortGrafProcs(CGrafPtr port);
void SetPortGrafProcs(CGrafPtr port, CQDProcsPtr procs);
short GetPortDepth(CGrafPtr port);
Boolean IsPortRegionBeingDefined(CGrafPtr port);
Boolean IsPortPictureBeingDefined(CGrafPtr port);
Boolean IsPortPolyBeingDefined(CGrafPtr port);
Boolean IsPortOffscreen(CGrafPtr port);
Boolean IsPortColor(CGrafPtr port);
Boolean IsValidPort(CGrafPtr port);
void SetPortTextFont(CGrafPtr port, short txFont);
void SetPortTextFace(CGrafPtr port, StyleParameter face);
void SetPortTextSize(CGrafPtr port, short txSize);
void SetPortTextMode(CGrafPtr port, short mode);
void SetPortOpColor(CGrafPtr port, const RGBColor* opColor);
void SetPortPenSize(CGrafPtr port, Point penSize);
void SetPortPenMode(CGrafPtr port, SInt32 penMode);
void SetPortPenPixPat(CGrafPtr port, PixPatHandle penPattern);
void SetPortFillPixPat(CGrafPtr port, PixPatHandle fillPattern);
void SetPortBackPixPat(CGrafPtr port, PixPatHandle backPattern);
void SetPortFracHPenLocation(CGrafPtr port, short pnLocHFrac);

// Drawing globals accessors.
BitMap* GetQDGlobalsScreenBits(BitMap* screenBits);
Cursor* GetQDGlobalsArrow(Cursor* arrow);
Pattern* GetQDGlobalsDarkGray(Pattern* pat);
Pattern* GetQDGlobalsLightGray(Pattern* pat);
Pattern* GetQDGlobalsGray(Pattern* pat);
Pattern* GetQDGlobalsBlack(Pattern* pat);
Pattern* GetQDGlobalsWhite(Pattern* pat);
long GetQDGlobalsRandomSeed();
void SetQDGlobalsRandomSeed(long seed);

// Bottleneck procedures.
void SetStdProcs(QDProcs* procs);
// Fills in the whole table with the standard procedures, so a caller can replace just the entries
// it needs before installing the table with SetPortGrafProcs.
void SetStdCProcs(CQDProcs* procs);
void StdText(short byteCount, const void* textBuf, Point numer, Point denom); // forwards to the fonts layer
short StdTxMeas(short byteCount, const void* textAddr, Point* numer, Point* denom, FontInfo* info);
void StdLine(Point newPt);
void StdRect(GrafVerb verb, const Rect* r);
void StdRRect(GrafVerb verb, const Rect* r, short ovalWidth, short ovalHeight);
void StdOval(GrafVerb verb, const Rect* r);
void StdArc(GrafVerb verb, const Rect* r, short startAngle, short arcAngle);
void StdPoly(GrafVerb verb, PolyHandle poly);
void StdRgn(GrafVerb verb, RgnHandle rgn);
void StdBits(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, short mode, RgnHandle maskRgn);
void StdComment(short kind, short dataSize, Handle dataHandle);
void PicComment(short kind, short dataSize, Handle dataHandle);

// Buffered ports (windows): present pending drawing now.
Boolean QDIsPortBuffered(CGrafPtr port);
// DamageBox sets the dirty flag for a non-empty box before it looks for a damageProc, so a port
// without one is still marked as drawn.
Boolean QDIsPortBufferDirty(CGrafPtr port);
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);
// A cairo context over the port's pixels in local coordinates, clipped to clip and visible
// region. Release with QDEndCGContext (or cairo_destroy).
using CGContextRef = _cairo*;
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context);
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context);
OSStatus CreateCGContextForPort(CGrafPtr port, CGContextRef* context);

// ---------------------------------------------------------------------------------------------
// Text state of the port (drawing and measuring are in platform/fonts)
void TextFont(short font);
void TextFace(StyleParameter face);
// DrawCoverageMask reads the mode this way: srcOr and srcBic blend by coverage, srcCopy also
// paints the background where coverage is 0, and srcXor and hilite cannot blend, so they act only
// on pixels with coverage of 128 or more.
void TextMode(short mode);
void TextSize(short size);
void SpaceExtra(Fixed extra);
void CharExtra(Fixed extra);

// ---------------------------------------------------------------------------------------------
// Pen and line drawing
void HidePen();
// Undoes one HidePen. The two move a counter, so they nest and must balance; the pen draws again
// only once the count is back to zero.
void ShowPen();
void GetPen(Point* pt);
void GetPenState(PenState* pnState);
void SetPenState(const PenState* pnState);
void PenSize(short width, short height);
// NormalizeMode folds modes 8 to 15 onto 0 to 7, so patXor (10) acts as srcXor (2). The ditherCopy
// bit is dropped, and a mode it does not know becomes srcCopy.
void PenMode(short mode);
void PenPat(const Pattern* pat);
void PenNormal();
void MoveTo(short h, short v);
void Move(short dh, short dv);
void LineTo(short h, short v);
void Line(short dh, short dv);

// Patterns.
void BackPat(const Pattern* pat);
// Writes one byte for each pair of hex digits and knows nothing of the size of the target, so the
// caller must make sure it fits: 16 digits fill an 8-byte Pattern.
void StuffHex(void* thingPtr, ConstStr255Param s);
PatHandle GetPattern(short patID); // "PAT " resource
void GetIndPattern(Pattern* thePat, short patternListID, short index); // "PAT#" entry, 1-based

// ---------------------------------------------------------------------------------------------
// Colour
void ForeColor(long color);
void BackColor(long color);
void ColorBit(short whichBit);
// White and black, which drawing code names everywhere.
inline constexpr RGBColor kRGBWhite { 0xFFFF, 0xFFFF, 0xFFFF };
inline constexpr RGBColor kRGBBlack { 0, 0, 0 };

void RGBForeColor(const RGBColor* color);
// Set black on white before copying an image unchanged. When ApplyColor colourises a srcCopy with
// other colours, black source pixels take the foreground, white ones the background, and the rest
// a bitwise mix of both.
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
// Arith uses each channel as the weight for blend, the ceiling for addPin and the floor for
// subPin. A weight of 0x8000 blends source 255 over 0 to 128; a ceiling of 0xC000 holds 150 + 100
// at 192.
void OpColor(const RGBColor* color);
// HiliteSwap exchanges the background and highlight pixel values and leaves other pixels alone, so
// highlighting the same area twice restores it.
void HiliteColor(const RGBColor* color);
void GetCPixel(short h, short v, RGBColor* cPix);
// The colour read back can differ, as the buffer's depth limits it. At 16 bits a channel keeps
// five bits: 0x87 is stored as 16 and expands to 0x84.
void SetCPixel(short h, short v, const RGBColor* cPix);
Boolean GetPixel(short h, short v); // true when the pixel is not white (black in 1-bit terms)
void Index2Color(long index, RGBColor* color);
// Surface::FromARGB finds an indexed value by the smallest squared distance, weighting red 3,
// green 4 and blue 2, with the lower index winning a tie. In the standard 2-bit table, grey 0x80
// is 42 from 0xAA and 43 from 0x55, so it gives index 1.
long Color2Index(const RGBColor* color);
void InvertColor(RGBColor* color);
Boolean RealColor(const RGBColor* color);
Boolean GetGray(GDHandle device, const RGBColor* backGround, RGBColor* foreGround);
// The grey ids are 32 plus the depth, each ramp running from white to black in equal steps: 34
// gives 0xFFFF, 0xAAAA, 0x5555 and 0.
CTabHandle GetCTable(short ctID); // 1, 2, 4, 8 (standard), 33, 34, 36, 40 (grey ramps)
void DisposeCTable(CTabHandle ctab);
long GetCTSeed();
void MakeITable(CTabHandle cTabH, ITabHandle iTabH, short res);
// Call this after editing a table's entries in place: its new seed is how anything that cached the
// old colours learns that they are stale.
void CTabChanged(CTabHandle ctab);

// The highlight mode and colour (low-memory globals).
UInt8 LMGetHiliteMode();
// Clearing the highlight bit makes the next invert use the highlight colour. ResetHiliteAfterUse
// sets the bit again after drawing in hilite mode, so clear it before each such call.
void LMSetHiliteMode(UInt8 value);
void LMGetHiliteRGB(RGBColor* hiliteRGBValue);
void LMSetHiliteRGB(const RGBColor* hiliteRGBValue);

// ---------------------------------------------------------------------------------------------
// Rectangles
void SetRect(Rect* r, short left, short top, short right, short bottom);
void OffsetRect(Rect* r, short dh, short dv);
// Moves all four sides, so the width changes by twice dh: 100 wide inset by 3 leaves 94. Negative
// amounts enlarge the rectangle.
void InsetRect(Rect* r, short dh, short dv);
Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect);
void UnionRect(const Rect* src1, const Rect* src2, Rect* dstRect);
// The left and top edges are inside, the right and bottom ones outside: a rectangle from 0 to 10
// holds h 9 but not 10.
Boolean PtInRect(Point pt, const Rect* r);
void Pt2Rect(Point pt1, Point pt2, Rect* dstRect);
void PtToAngle(const Rect* r, Point pt, short* angle);
Boolean EqualRect(const Rect* rect1, const Rect* rect2);
Boolean EmptyRect(const Rect* r);

void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
// In 32-bit pixels an all-on srcXor fill flips the 24 colour bits, so 0x123456 becomes 0xEDCBA9
// and a second call brings it back.
void InvertRect(const Rect* r);
// Patterns are anchored to the pixel buffer, not to r, so neighbouring fills join without a seam.
void FillRect(const Rect* r, const Pattern* pat);

void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FillOval(const Rect* r, const Pattern* pat);

void FrameRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void PaintRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void EraseRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void InvertRoundRect(const Rect* r, short ovalWidth, short ovalHeight);
void FillRoundRect(const Rect* r, short ovalWidth, short ovalHeight, const Pattern* pat);

// Angles in degrees, 0 = 12 o'clock, clockwise; relative to the rectangle (45 = its corner).
void FrameArc(const Rect* r, short startAngle, short arcAngle);
void PaintArc(const Rect* r, short startAngle, short arcAngle);
void EraseArc(const Rect* r, short startAngle, short arcAngle);
void InvertArc(const Rect* r, short startAngle, short arcAngle);
void FillArc(const Rect* r, short startAngle, short arcAngle, const Pattern* pat);

// ---------------------------------------------------------------------------------------------
// Polygons
PolyHandle OpenPoly();
// Ends the recording begun by OpenPoly; the lines drawn in between become the points of the handle
// OpenPoly returned, which the caller later frees with KillPoly.
void ClosePoly();
void KillPoly(PolyHandle poly);
void OffsetPoly(PolyHandle poly, short dh, short dv);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void InvertPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pat);

// ---------------------------------------------------------------------------------------------
// Regions
RgnHandle NewRgn();
void OpenRgn();
// Stores the outline collected since OpenRgn in dstRgn, which must already have been made with
// NewRgn.
void CloseRgn(RgnHandle dstRgn);
void DisposeRgn(RgnHandle rgn);
void CopyRgn(RgnHandle srcRgn, RgnHandle dstRgn);
void SetEmptyRgn(RgnHandle rgn);
void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom);
void RectRgn(RgnHandle rgn, const Rect* r);
void OffsetRgn(RgnHandle rgn, short dh, short dv);
void InsetRgn(RgnHandle rgn, short dh, short dv); // negative amounts outset
void SectRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
void UnionRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
// Takes B away from A, so swapping the sources changes the result, unlike the other three
// operations. dstRgn may be one of the sources.
void DiffRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
void XorRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
Boolean RectInRgn(const Rect* r, RgnHandle rgn); // true when they intersect
Boolean PtInRgn(Point pt, RgnHandle rgn);
Boolean EqualRgn(RgnHandle rgnA, RgnHandle rgnB);
Boolean EmptyRgn(RgnHandle rgn);
Boolean IsRegionRectangular(RgnHandle rgn);
Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds);
OSErr BitMapToRegion(
    RgnHandle region, const BitMap* bMap); // set bits (or non-white pixels) become the region
void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);

// ---------------------------------------------------------------------------------------------
// Pixel patterns and colour fills
PixPatHandle NewPixPat();
void DisposePixPat(PixPatHandle pp);
void CopyPixPat(PixPatHandle srcPP, PixPatHandle dstPP);
void MakeRGBPat(PixPatHandle pp, const RGBColor* myColor);
PixPatHandle GetPixPat(short patID); // "ppat" resource
// Call this after changing the pattern's map or data directly. PixPatSampler refuses a pattern
// whose data handle is shorter than rowBytes times height, and the fill then draws nothing: 16
// rows of 16 bytes need 256.
void PixPatChanged(PixPatHandle ppat);
// FillRegionWithMode, when given no pattern, prefers the port's pixel pattern to its plain one. A
// pattern of the old type, or one without a map or data, is drawn from its 8 x 8 pat1Data instead.
void PenPixPat(PixPatHandle pp);
void BackPixPat(PixPatHandle pp);
void FillCRect(const Rect* r, PixPatHandle pp);
void FillCOval(const Rect* r, PixPatHandle pp);
void FillCRoundRect(const Rect* r, short ovalWidth, short ovalHeight, PixPatHandle pp);
void FillCArc(const Rect* r, short startAngle, short arcAngle, PixPatHandle pp);
void FillCRgn(RgnHandle rgn, PixPatHandle pp);
void FillCPoly(PolyHandle poly, PixPatHandle pp);

// ---------------------------------------------------------------------------------------------
// Copying and scrolling
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect,
    short mode, RgnHandle maskRgn);
void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
    const Rect* maskRect, const Rect* dstRect);
void CopyDeepMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
    const Rect* maskRect, const Rect* dstRect, short mode, RgnHandle maskRgn);
// Pixels shifted out of r are lost, and the strip uncovered is filled with the background pattern
// and returned in updateRgn for the caller to redraw.
void ScrollRect(const Rect* r, short dh, short dv, RgnHandle updateRgn);

// ---------------------------------------------------------------------------------------------
// Pixel maps
PixMapHandle NewPixMap(); // no pixels; depth and table of the current device
void DisposePixMap(PixMapHandle pm);
// Copies the description, not the image: afterwards both maps point at the same pixels.
void CopyPixMap(PixMapHandle srcPM, PixMapHandle dstPM);
Rect* GetPixBounds(PixMapHandle pm, Rect* bounds);
short GetPixDepth(PixMapHandle pm);
Ptr GetPixBaseAddr(PixMapHandle pm);
// PixMapRowBytes prefers a positive longRowBytes and otherwise masks off the two flag bits of
// rowBytes, so 0x8140 means 320 bytes. Use this rather than the raw field.
long GetPixRowBytes(PixMapHandle pm);
Boolean IsPixMapColorTable(PixMapHandle pm);

// ---------------------------------------------------------------------------------------------
// Offscreen worlds
QDErr NewGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle cTable,
    GDHandle aGDevice, GWorldFlags flags);
// Takes the address of the caller's pointer because the world may be replaced; pointers and pixel
// map handles taken from the old one must be fetched again.
GWorldFlags UpdateGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect,
    CTabHandle cTable, GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr offscreenGWorld);
// Save both the port and the device here before drawing offscreen, and hand both back to SetGWorld
// afterwards; restoring the port alone can leave the wrong device current.
void GetGWorld(CGrafPtr* port, GDHandle* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);
GDHandle GetGWorldDevice(GWorldPtr offscreenGWorld);
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);
// False means the pixels have been purged, so the caller must not draw and has to rebuild them
// first. Keep the lock for as long as the base address is in use, then call UnlockPixels.
Boolean LockPixels(PixMapHandle pm);
void UnlockPixels(PixMapHandle pm);
GWorldFlags GetPixelsState(PixMapHandle pm);
void SetPixelsState(PixMapHandle pm, GWorldFlags state);
void AllowPurgePixels(PixMapHandle pm);
void NoPurgePixels(PixMapHandle pm);
Boolean PixMap32Bit(PixMapHandle pm);

// ---------------------------------------------------------------------------------------------
// Devices
GDHandle GetGDevice();
void SetGDevice(GDHandle gd);
GDHandle GetMainDevice();
GDHandle GetDeviceList();
// Steps through the list that GetDeviceList starts; a null result ends the loop.
GDHandle GetNextDevice(GDHandle curDevice);
GDHandle GetMaxDevice(const Rect* globalRect); // the deepest device the rectangle touches
Boolean TestDeviceAttribute(GDHandle gdh, short attribute);
// Calls drawingProc for the devices that drawingRgn touches, so the procedure can suit its drawing
// to each one's depth and may run several times for one update.
void DeviceLoop(RgnHandle drawingRgn, DeviceLoopDrawingUPP drawingProc, long userData, DeviceLoopFlags flags);
short QDGetDeviceDepth(GDHandle gdh); // helper: the device's pixel depth
RgnHandle GetGrayRgn(); // every device's work area (shared region; do not dispose)
Boolean HasDepth(GDHandle gdh, short depth, short whichFlags, short flags);
