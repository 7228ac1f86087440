// Icons: colour icons ("cicn"), icon families and suites ("ICN#", "icl4", "icl8", "ics#",
// "ics4", "ics8"), plain icons ("ICON") and small icons ("SICN"), plotted with alignment and
// transforms. Plotting goes through the current port's bits procedure (so pictures record it)
// with the icon's mask as the mask region.
//
// Transforms are ours: a label multiplies by the label colour, selected darkens halfway toward
// black, disabled (and offline, open) blends halfway toward the port's background colour.
#pragma once

#include "platform/icons/icondata.h"
#include "platform/quickdraw/quickdraw.h"

enum : OSErr { noSuchIconErr = -2582 };

using IconAlignmentType = SInt16;
enum : IconAlignmentType {
    kAlignNone = 0x00, // stretched to fill the rectangle
    kAlignVerticalCenter = 0x01,
    kAlignTop = 0x02,
    kAlignBottom = 0x03,
    kAlignHorizontalCenter = 0x04,
    kAlignAbsoluteCenter = 0x05,
    kAlignCenterTop = 0x06,
    kAlignCenterBottom = 0x07,
    kAlignLeft = 0x08,
    kAlignCenterLeft = 0x09,
    kAlignTopLeft = 0x0A,
    kAlignBottomLeft = 0x0B,
    kAlignRight = 0x0C,
    kAlignCenterRight = 0x0D,
    kAlignTopRight = 0x0E,
    kAlignBottomRight = 0x0F,
    atNone = kAlignNone,
    atVerticalCenter = kAlignVerticalCenter,
    atTop = kAlignTop,
    atBottom = kAlignBottom,
    atHorizontalCenter = kAlignHorizontalCenter,
    atAbsoluteCenter = kAlignAbsoluteCenter,
    atCenterTop = kAlignCenterTop,
    atCenterBottom = kAlignCenterBottom,
    atLeft = kAlignLeft,
    atCenterLeft = kAlignCenterLeft,
    atTopLeft = kAlignTopLeft,
    atBottomLeft = kAlignBottomLeft,
    atRight = kAlignRight,
    atCenterRight = kAlignCenterRight,
    atTopRight = kAlignTopRight,
    atBottomRight = kAlignBottomRight,
};

using IconTransformType = SInt16;
enum : IconTransformType {
    kTransformNone = 0x00,
    kTransformDisabled = 0x01,
    kTransformOffline = 0x02,
    kTransformOpen = 0x03,
    kTransformLabel1 = 0x0100,
    kTransformLabel2 = 0x0200,
    kTransformLabel3 = 0x0300,
    kTransformLabel4 = 0x0400,
    kTransformLabel5 = 0x0500,
    kTransformLabel6 = 0x0600,
    kTransformLabel7 = 0x0700,
    kTransformSelected = 0x4000,
    kTransformSelectedDisabled = 0x4001,
    kTransformSelectedOffline = 0x4002,
    kTransformSelectedOpen = 0x4003,
    ttNone = kTransformNone,
    ttDisabled = kTransformDisabled,
    ttOffline = kTransformOffline,
    ttOpen = kTransformOpen,
    ttLabel1 = kTransformLabel1,
    ttLabel2 = kTransformLabel2,
    ttLabel3 = kTransformLabel3,
    ttLabel4 = kTransformLabel4,
    ttLabel5 = kTransformLabel5,
    ttLabel6 = kTransformLabel6,
    ttLabel7 = kTransformLabel7,
    ttSelected = kTransformSelected,
    ttSelectedDisabled = kTransformSelectedDisabled,
    ttSelectedOffline = kTransformSelectedOffline,
    ttSelectedOpen = kTransformSelectedOpen,
};

using IconSelectorValue = UInt32;
enum : IconSelectorValue {
    kSelectorLarge1Bit = 0x00000001,
    kSelectorLarge4Bit = 0x00000002,
    kSelectorLarge8Bit = 0x00000004,
    kSelectorSmall1Bit = 0x00000100,
    kSelectorSmall4Bit = 0x00000200,
    kSelectorSmall8Bit = 0x00000400,
    kSelectorAllLargeData = 0x000000FF,
    kSelectorAllSmallData = 0x0000FF00,
    kSelectorAllAvailableData = 0xFFFFFFFF,
    svLarge1Bit = kSelectorLarge1Bit,
    svLarge4Bit = kSelectorLarge4Bit,
    svLarge8Bit = kSelectorLarge8Bit,
    svSmall1Bit = kSelectorSmall1Bit,
    svSmall4Bit = kSelectorSmall4Bit,
    svSmall8Bit = kSelectorSmall8Bit,
    svAllLargeData = kSelectorAllLargeData,
    svAllSmallData = kSelectorAllSmallData,
    svAllAvailableData = kSelectorAllAvailableData,
};

// An icon suite: a handle of ours holding the member data handles.
using IconSuiteRef = Handle;

// A colour icon in memory. iconPMap describes the pixels in iconData and holds the colour
// table (pmTable, which may be patched in place); the mask and one-bit image rows follow the
// record in the handle, and iconMask/iconBMap point at them (fix the pointers up with
// qb::icons::CIconBits after the handle may have moved).
struct CIcon {
    PixMap iconPMap;
    BitMap iconMask;
    BitMap iconBMap;
    Handle iconData = nullptr;
    int16_t iconMaskData[1] = { 0 };
};
using CIconPtr = CIcon*;
using CIconHandle = CIcon**;

// Colour icons.
CIconHandle GetCIcon(SInt16 iconID); // "cicn" resource; null when missing or damaged
void DisposeCIcon(CIconHandle theIcon);
void PlotCIcon(const Rect* theRect, CIconHandle theIcon);
OSErr PlotCIconHandle(
    const Rect* theRect, IconAlignmentType align, IconTransformType transform, CIconHandle theCIcon);

// Plain and small icons.
Handle GetIcon(SInt16 iconID); // "ICON" resource
void PlotIcon(const Rect* theRect, Handle theIcon);
OSErr PlotIconHandle(
    const Rect* theRect, IconAlignmentType align, IconTransformType transform, Handle theIcon);
OSErr PlotSICNHandle(
    const Rect* theRect, IconAlignmentType align, IconTransformType transform, Handle theSICN);

// Icon suites.
OSErr NewIconSuite(IconSuiteRef* theIconSuite);
OSErr AddIconToSuite(Handle theIconData, IconSuiteRef theSuite, ResType theType);
OSErr GetIconFromSuite(Handle* theIconData, IconSuiteRef theSuite, ResType theType);
OSErr GetIconSuite(IconSuiteRef* theIconSuite, SInt16 theResID, IconSelectorValue selector);
OSErr DisposeIconSuite(IconSuiteRef theIconSuite, Boolean disposeData); // resources are left alone
OSErr SetSuiteLabel(IconSuiteRef theSuite, SInt16 theLabel);
SInt16 GetSuiteLabel(IconSuiteRef theSuite);
OSErr PlotIconSuite(
    const Rect* theRect, IconAlignmentType align, IconTransformType transform, IconSuiteRef theIconSuite);
OSErr PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform, SInt16 theResID);
// The area the suite's mask covers when plotted in iconRect, and a hit test against it.
OSErr IconSuiteToRgn(
    RgnHandle theRgn, const Rect* iconRect, IconAlignmentType align, IconSuiteRef theIconSuite);
Boolean PtInIconSuite(Point testPt, const Rect* iconRect, IconAlignmentType align, IconSuiteRef theIconSuite);

namespace qb::icons {

// A colour icon from stored "cicn" bytes (null when they are damaged or memory runs out).
CIconHandle NewCIconFromData(const uint8_t* data, size_t size);
// Points iconMask and iconBMap at the rows inside the handle; returns the mask rows.
const uint8_t* CIconBits(CIconHandle icon);
// The icon as it would plot untransformed, through its current colour table.
bool CIconPixels(CIconHandle icon, IconPixels& out);

// The suite member that plotting in a rectangle of this size uses, as decoded pixels.
bool SuitePixels(IconSuiteRef suite, int width, int height, IconPixels& out);

// Where an icon of width x height goes in r: kAlignNone fills r; otherwise the icon keeps
// its aspect, shrunk to fit when r is smaller, placed by the alignment.
Rect AlignIcon(const Rect& r, int width, int height, IconAlignmentType align);

// A transformed copy (background: the colour disabled icons fade toward).
IconPixels Transform(const IconPixels& icon, IconTransformType transform, const RGBColor& background);

// The colours of labels 1-7.
RGBColor LabelColor(int label);
void SetLabelColor(int label, const RGBColor& color);

// Plots pixels (alpha = mask) into the current port.
OSErr PlotPixels(const Rect& r, IconAlignmentType align, IconTransformType transform, const IconPixels& icon);
// The area the mask of pixels plotted in r covers.
OSErr MaskRegionOf(const IconPixels& icon, const Rect& r, IconAlignmentType align, RgnHandle dst);

} // namespace qb::icons
