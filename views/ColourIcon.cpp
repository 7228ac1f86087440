// Colour icons: reading, the shared icon list, drawing in each state, shadows and scaling.
#include "views/ColourIcon.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/PtrArray.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"
#include "views/OffScreen.h"

#include <algorithm>

namespace {

// Hands out colour icons from one shared, reference-counted list and paints them with the effects
// of their state. The constructor moves an icon's rectangle and mask to (0, 0), and drawing then
// shifts copies of them to the requested place. Draw plots the image, lays the state's tint over
// it through the mask and has the linked icon draw itself too; that recursion has no limit, so
// links must not form a circle. DrawShadow is a separate call that builds its two regions when
// shadowValid is false, so code that changes the mask or the shadow options must clear that flag.
CList<CEIcon>& IconList()
{
    static auto* list = new CList<CEIcon>(3); // lives to the end of the process
    return *list;
}

void Grey(uint16_t level)
{
    RGBColor c { level, level, level };
    RGBForeColor(&c);
}

// A region handle that is disposed of when the scope ends.
class ScopedRgn {
public:
    ScopedRgn()
        : rgn_(NewRgn())
    {
        RaiseOnNil(rgn_);
    }
    ~ScopedRgn() { DisposeRgn(rgn_); }
    ScopedRgn(const ScopedRgn&) = delete;
    ScopedRgn& operator=(const ScopedRgn&) = delete;
    operator RgnHandle() const { return rgn_; }

private:
    RgnHandle rgn_;
};

// Copies the icon's pixels (as they plot untransformed) onto dst through a region with a mode.
void CopyIconPixels(CIconHandle icon, const Rect& dst, short mode, RgnHandle region)
{
    qb::icons::IconPixels pixels;
    if (!qb::icons::CIconPixels(icon, pixels) || pixels.empty())
        return;
    PixMap pm {};
    int32_t stride = pixels.width * 4;
    pm.baseAddr = reinterpret_cast<Ptr>(pixels.argb.data());
    pm.rowBytes = PixMapRowBytesField(stride);
    // The rowBytes field of a pixel map has room for strides up to 0x3FFF, so wider images pass
    // theirs in longRowBytes. A width of 4095 gives 16380 and fits; 4096 gives 16384 and does not.
    pm.longRowBytes = stride > 0x3FFF ? stride : 0;
    pm.bounds = Rect { 0, 0, short(pixels.height), short(pixels.width) };
    pm.pixelType = RGBDirect;
    pm.pixelSize = 32;
    pm.cmpCount = 3;
    pm.cmpSize = 8;
    CopyBits(static_cast<const BitMap*>(&pm), GetPortBitMapForCopyBits(qd.thePort), &pm.bounds, &dst, mode,
        region);
}

} // namespace

// ---- The shared icons

CEIcon* CEIcon::AcquireCachedIcon(short iconID, short hiliteID)
{
    CList<CEIcon>& list = IconList();
    CEIcon* icon = nullptr;
    for (long i = 1; i <= list.GetNumItems() && !icon; ++i) {
        CEIcon* candidate = list.ItemAt(i);
        // Both IDs must agree: the same icon with another hilite icon is a separate entry with its
        // own count.
        if (candidate && candidate->itsIcon && candidate->iconID == iconID
            && candidate->hiliteIconID == hiliteID)
            icon = candidate;
    }
    if (!icon) {
        icon = new CEIcon(iconID, hiliteID);
        try {
            list.AppendItem(icon);
        } catch (...) {
            delete icon;
            throw;
        }
    }
    // A new icon arrives here with a count of 0, so its first user makes it 1; a found one goes up
    // by one. Each acquire needs its own release.
    ++icon->refCount;
    return icon;
}

void CEIcon::ReleaseCachedIcon(CEIcon* icon)
{
    if (!icon)
        return;
    // The destructor takes the icon out of the shared list, so a later request for the same IDs
    // reads the resources again. The linked icon is not released with it and stays the business of
    // whoever set it.
    if (--icon->refCount <= 0)
        delete icon;
}

// ---- Construction

CIconHandle CEIcon::ReadIcon(short id)
{
    CIconHandle icon = GetCIcon(id);
    if (!icon) {
        // GetCIcon can return null while ResError reports no error; resNotFound then stands in, so
        // that the exception carries a real error code.
        OSErr err = ResError();
        RaiseException(err != noErr ? err : OSErr(resNotFound), 0);
    }
    return icon;
}

CEIcon::CEIcon(short iconID, short hiliteID)
    : CBureaucrat(nullptr)
    , iconID(iconID)
    , hiliteIconID(hiliteID)
{
    // The destructor does not run for an object whose constructor throws, so the handler below has
    // to free whatever was already read.
    try {
        itsIcon = ReadIcon(iconID);
        if (hiliteID != iconID) {
            itsHiliteIcon = ReadIcon(hiliteID);
            hasHiliteIcon = true;
        }
        qb::icons::CIconBits(itsIcon);
        iconRect = (*itsIcon)->iconPMap.bounds;
        maskRgn = NewRgn();
        RaiseOnNil(maskRgn);
        // The mask bitmap is passed by a pointer into the handle's block, which must not move
        // while the region is built.
        HLock(reinterpret_cast<Handle>(itsIcon));
        OSErr err = BitMapToRegion(maskRgn, &(*itsIcon)->iconMask);
        HUnlock(reinterpret_cast<Handle>(itsIcon));
        RaiseOnOSErr(err);
        Rect maskBounds {};
        GetRegionBounds(maskRgn, &maskBounds);
        // The mask has to move first: the next call sets iconRect's left and top to 0, and the
        // distance would be lost.
        OffsetRgn(maskRgn, short(-iconRect.left), short(-iconRect.top));
        OffsetRect(&iconRect, short(-iconRect.left), short(-iconRect.top));
        GetRegionBounds(maskRgn, &maskBounds);
        // A mask that starts at least one pixel in from the left and top has an empty border,
        // which is cut off. A 32 by 32 icon gets the rectangle (0, 0) to (30, 30), and a mask
        // pixel at (1, 1) moves to (0, 0).
        if (!EmptyRect(&maskBounds) && maskBounds.left >= 1 && maskBounds.top >= 1) {
            hasEmptyBorder = true;
            InsetRect(&iconRect, 1, 1);
            OffsetRect(&iconRect, -1, -1);
            OffsetRgn(maskRgn, -1, -1);
        }
        isRectangular = IsRegionRectangular(maskRgn);
    } catch (...) {
        DisposeAll();
        throw;
    }
}

CEIcon::~CEIcon()
{
    IconList().RemoveItem(this);
    DisposeAll();
}

void CEIcon::DisposeAll()
{
    if (itsIcon)
        DisposeCIcon(itsIcon);
    if (itsHiliteIcon)
        DisposeCIcon(itsHiliteIcon);
    itsIcon = itsHiliteIcon = nullptr;
    for (RgnHandle* rgn : { &maskRgn, &lightRgn, &shadeRgn }) {
        if (*rgn)
            DisposeRgn(*rgn);
        *rgn = nullptr;
    }
}

// ---- Regions and options

void CEIcon::GetRegion(RgnHandle region)
{
    CopyRgn(maskRgn, region);
    if (linkedIcon) {
        ScopedRgn linked;
        linkedIcon->GetRegion(linked);
        OffsetRgn(linked, linkedHOffset, linkedVOffset);
        UnionRgn(region, linked, region);
    }
}

void CEIcon::SetOptions(bool fromImage, bool paintWithIcon, bool patterned, bool inset)
{
    shadowFromImage = fromImage;
    paintShadowWithIcon = paintWithIcon;
    patternedDisable = patterned;
    insetMask = inset;
    // MakeShadowRegions reads two of these options, so the cached regions may no longer fit. A
    // cached icon is shared, so new options show for its other users as well.
    shadowValid = false;
}

void CEIcon::ScaleTo(const Rect& newRect)
{
    short newWidth = short(newRect.right - newRect.left);
    short oldWidth = short(iconRect.right - iconRect.left);
    short newHeight = short(newRect.bottom - newRect.top);
    // Both sides must grow strictly; a rectangle with one side equal or smaller leaves the icon as
    // it was.
    if (!FW_CHECK(newWidth > oldWidth && newHeight > (iconRect.bottom - iconRect.top), "CEIcon"))
        return;
    // The mapping needs the old rectangle as its source, so iconRect is replaced only afterwards.
    MapRgn(maskRgn, &iconRect, &newRect);
    iconRect = newRect;
    isRectangular = IsRegionRectangular(maskRgn);
    shadowValid = false;
}

// ---- Drawing

Rect CEIcon::DrawnBounds(short h, short v) const
{
    Rect bounds = iconRect;
    if (hasEmptyBorder)
        InsetRect(&bounds, -1, -1);
    OffsetRect(&bounds, h, v);
    if (linkedIcon) {
        Rect linked = linkedIcon->DrawnBounds(short(h + linkedHOffset), short(v + linkedVOffset));
        UnionRect(&bounds, &linked, &bounds);
    }
    return bounds;
}

void CEIcon::Draw(short h, short v, short state, short label)
{
    CGrafPtr port = qd.thePort;
    if (!port || GetPortPenVisibility(port) < 0)
        return;
    // Removes the disabled bit and leaves the base state: 9 (selected and disabled) gives kind 1
    // with disabled true.
    const short kind = short(state & 0xF7);
    const bool disabled = (state & kIconDisabled) != 0;
    // The comparison is with the whole state, so selected together with disabled plots the normal
    // icon, not the hilite icon.
    CIconHandle icon = (state == kIconSelected && hasHiliteIcon) ? itsHiliteIcon : itsIcon;
    const bool colour = gEnvFlags.HasColorQuickDraw();
    RGBColor savedBack = kRGBWhite;
    if (colour)
        GetBackColor(&savedBack);

    // Plots the full image, including a border the constructor cut off: (0, 0) to (30, 30) grows
    // to (-1, -1) to (31, 31), which keeps the pixels lined up with the shifted mask.
    Rect target = iconRect;
    if (hasEmptyBorder)
        InsetRect(&target, -1, -1);
    OffsetRect(&target, h, v);
    // The offscreen holds the linked icons as well: they are drawn into it and copied with it.
    const Rect area = DrawnBounds(h, v);
    {
        ScopedRgn vis;
        GetPortVisibleRegion(port, vis);
        if (!RectInRgn(&area, vis))
            return;
    }

    // QuickDraw tints copied pixels with the port's colours unless these are black on white. The
    // old background colour was saved above and comes back at the end; the foreground is left
    // black.
    ForeColor(blackColor);
    BackColor(whiteColor);
    COffScr* offscreen = nullptr;
    // Without an offscreen, because the port is buffered, drawDirect is set or none could be
    // obtained, the same steps draw straight into the port.
    if (!drawDirect && !QDIsPortBuffered(port)) {
        offscreen = COffScr::Obtain(area);
        if (offscreen)
            offscreen->Lock(Point { area.top, area.left });
    }
    const short depth = offscreen ? offscreen->GetDepth() : GetMaxDepthForRect(target);
    const bool deep = depth > 2;

    ScopedRgn rgn, inset, drawn;
    CopyRgn(maskRgn, rgn);
    OffsetRgn(rgn, h, v);
    CopyRgn(rgn, inset);
    if (insetMask)
        InsetRgn(inset, 1, 1);
    CopyRgn(rgn, drawn);

    // The icon itself.
    CGrafPtr drawPort = qd.thePort;
    qb::icons::CIconBits(icon);
    if (depth <= 2) {
        CopyMask(&(*icon)->iconBMap, &(*icon)->iconMask, GetPortBitMapForCopyBits(drawPort),
            &(*icon)->iconBMap.bounds, &(*icon)->iconMask.bounds, &target);
    } else if (drawDirect) {
        CopyIconPixels(icon, target, subPin, rgn);
    } else if (label >= 1 && label <= 7) {
        // The label transforms are multiples of 256, so label 2 becomes 0x0200. Labels outside 1
        // to 7 plot the plain icon.
        PlotCIconHandle(&target, kAlignNone, IconTransformType(label * 256), icon);
    } else {
        PlotCIcon(&target, icon);
    }

    // The effects of the state.
    if (kind == kIconSelected && !hasHiliteIcon) {
        if (deep) {
            // subPin subtracts the colour from each component and stops at the black set as the
            // limit. With the default 0x6666, white 0xFFFF becomes 0x9999 and 0x4000 becomes 0.
            RGBForeColor(&selectColour);
            OpColor(&kRGBBlack);
            PenMode(subPin);
            PaintRgn(inset);
        } else {
            InvertRgn(inset);
        }
    } else if (kind == kIconGhosted && deep) {
        RGBBackColor(&kRGBBlack);
        RGBForeColor(lightTint ? &gShadeBase : &savedBack);
        // The weight of 0x6666 is 40 percent of full scale: the result is 40 percent tint and 60
        // percent icon. A black pixel under a white tint becomes 0x6666. At depths of 2 or less
        // ghosting has no effect.
        RGBColor op { 0x6666, 0x6666, 0x6666 };
        OpColor(&op);
        PenMode(blend);
        PaintRgn(rgn);
    }
    if (disabled) {
        Pattern gray;
        GetQDGlobalsGray(&gray);
        if (deep) {
            // addPin adds the grey and stops at white: with 0x7777, 0x4444 becomes 0xBBBB and
            // 0xA000 becomes 0xFFFF. The stronger 0x9999 goes through a grey pattern, whose
            // background pixels add black and so change nothing.
            Grey(patternedDisable ? 0x9999 : 0x7777);
            if (patternedDisable)
                PenPat(&gray);
            RGBBackColor(&kRGBBlack);
            OpColor(&kRGBWhite);
            PenMode(addPin);
        } else {
            // With few colours there is nothing to add to, so the pattern turns part of the pixels
            // white instead.
            ForeColor(whiteColor);
            PenPat(&gray);
            PenMode(patOr);
        }
        PaintRgn(inset);
    }
    PenNormal();

    if (linkedIcon) {
        // Selection is not passed on, but ghosting and disabling are: state 9 becomes 8, and state
        // 2 stays 2.
        short linkedState
            = short((kind == kIconSelected ? short(kIconNormal) : kind) | (state & kIconDisabled));
        linkedIcon->Draw(short(h + linkedHOffset), short(v + linkedVOffset), linkedState, label);
        ScopedRgn linked;
        linkedIcon->GetRegion(linked);
        OffsetRgn(linked, short(h + linkedHOffset), short(v + linkedVOffset));
        UnionRgn(drawn, linked, drawn);
    }

    // The effects leave their own colours and pen behind, which would tint the copy from the
    // offscreen.
    ForeColor(blackColor);
    BackColor(whiteColor);
    PenNormal();
    if (offscreen) {
        Rect all {};
        GetRegionBounds(drawn, &all);
        UnionRect(&all, &target, &all);
        offscreen->CopyMasked(drawn, all, all);
        offscreen->Unlock();
        COffScr::Release(offscreen);
    }
    if (colour)
        RGBBackColor(&savedBack);
}

void CEIcon::MakeShadowRegions()
{
    if (!lightRgn)
        lightRgn = NewRgn();
    if (!shadeRgn)
        shadeRgn = NewRgn();
    RaiseOnNil(lightRgn);
    RaiseOnNil(shadeRgn);
    ScopedRgn ring, upperLeft, inner;
    // The ring is the one-pixel band just outside the icon. Around a 30 by 30 rectangle it is 32 *
    // 32 - 30 * 30 = 124 pixels.
    if (isRectangular) {
        Rect outer = iconRect;
        InsetRect(&outer, -1, -1);
        RectRgn(ring, &outer);
        RectRgn(inner, &iconRect);
        DiffRgn(ring, inner, ring);
    } else {
        CopyRgn(maskRgn, ring);
        InsetRegionAxes(ring, -1, !paintShadowWithIcon);
        DiffRgn(ring, maskRgn, ring);
    }
    if (shadowFromImage) {
        qb::icons::CIconBits(itsIcon);
        HLock(reinterpret_cast<Handle>(itsIcon));
        BitMapToRegion(upperLeft, &(*itsIcon)->iconBMap);
        HUnlock(reinterpret_cast<Handle>(itsIcon));
        Rect b = (*itsIcon)->iconPMap.bounds;
        OffsetRgn(upperLeft, short(-b.left - 1), short(-b.top - 1));
    } else {
        // The triangle of the top-left corner: along the top edge to one pixel short of the
        // right, down the diagonal to one pixel above the bottom on the left.
        Rect outer = iconRect;
        InsetRect(&outer, -1, -1);
        // For a 30 by 30 icon w and hgt are both 31: the first row is 31 pixels wide, the next 30,
        // and the last one 1. The ring then divides into 61 light and 63 shaded pixels.
        const int w = outer.right - 1 - outer.left;
        const int hgt = outer.bottom - 1 - outer.top;
        ScopedRgn row;
        for (int y = 0; y < hgt; ++y) {
            int rowWidth = hgt > 0 ? w * (hgt - y) / hgt : 0;
            if (rowWidth <= 0)
                continue;
            SetRectRgn(row, outer.left, short(outer.top + y), short(outer.left + rowWidth),
                short(outer.top + y + 1));
            UnionRgn(upperLeft, row, upperLeft);
        }
    }
    SectRgn(ring, upperLeft, lightRgn);
    DiffRgn(ring, upperLeft, shadeRgn);
    shadowValid = true;
}

void CEIcon::DrawShadow(short h, short v, bool pressed)
{
    if (!gEnvFlags.HasColorQuickDraw() || !qd.thePort)
        return;
    Rect target = iconRect;
    InsetRect(&target, -1, -1);
    OffsetRect(&target, h, v);
    if (GetMaxDepthForRect(target) <= 2)
        return;
    if (!shadowValid)
        MakeShadowRegions();
    ScopedRgn light, shade;
    // The cached regions stay at the icon's own origin; copies are moved, so the next call can use
    // them again.
    CopyRgn(lightRgn, light);
    CopyRgn(shadeRgn, shade);
    OffsetRgn(light, h, v);
    OffsetRgn(shade, h, v);
    // Pressing swaps the two effects, not the regions. On a face of 0x8888 the plain shadow gives
    // 0xCCCC where it lightens and 0x4444 where it darkens.
    auto paint = [&](RgnHandle region, bool lighten) {
        OpColor(lighten ? &kRGBWhite : &kRGBBlack);
        if (paintShadowWithIcon) {
            // The image is stretched two pixels beyond the icon on each side, so that it has
            // pixels to offer under the ring.
            Rect grown = target;
            InsetRect(&grown, -1, -1);
            CopyIconPixels(itsIcon, grown, lighten ? addPin : subPin, region);
        } else {
            Grey(0x4444);
            PenMode(lighten ? addPin : subPin);
            PaintRgn(region);
        }
    };
    paint(light, !pressed);
    paint(shade, pressed);
    PenNormal();
    ForeColor(blackColor);
}
