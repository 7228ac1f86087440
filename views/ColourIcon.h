// Colour icons ("cicn") drawn with their masks in several states: normal, selected (with a
// second icon or a darkening tint), ghosted, disabled and with a label colour; with an optional
// three-dimensional shadow ring, a mask that can grow with its button, and a linked icon drawn
// with it. Icons are shared: AcquireCachedIcon hands out one icon per resource ID with a
// reference count, and ReleaseCachedIcon deletes it with its last user. Drawing goes through a
// cached offscreen when the port is not buffered, so that the icon and its effects appear at once.
#pragma once

#include "framework/Bureaucrat.h"
#include "platform/icons/icons.h"

enum : short {
    kIconNormal = 0,
    kIconSelected = 1,
    kIconGhosted = 2,
    kIconDisabled = 0x08, // a bit, combined with one of the states above
};

class CEIcon : public CBureaucrat {
public:
    static CEIcon* AcquireCachedIcon(short iconID, short hiliteID);
    static void ReleaseCachedIcon(CEIcon* icon);

    // Raises the resource error when an icon is missing.
    CEIcon(short iconID, short hiliteID);
    ~CEIcon() override;

    // The mask (and the linked icon's, moved by its offset), with the icon's top-left at (0, 0).
    void GetRegion(RgnHandle region);
    // state: kIconNormal, kIconSelected or kIconGhosted, with kIconDisabled; label 1-7 or 0.
    void Draw(short h, short v, short state, short label);
    void DrawShadow(short h, short v, bool pressed);
    void SetOptions(bool shadowFromImage, bool paintShadowWithIcon, bool patternedDisable, bool insetMask);
    // Stretches the mask to a larger rectangle (both ways larger).
    void ScaleTo(const Rect& newRect);

    short GetIconID() const { return iconID; }
    short GetRefCount() const { return refCount; }
    const Rect& GetIconRect() const { return iconRect; }
    bool HasHiliteIcon() const { return hasHiliteIcon; }
    bool IsRectangular() const { return isRectangular; }
    bool HasEmptyBorder() const { return hasEmptyBorder; }
    RgnHandle GetLightRegion() const { return lightRgn; }
    RgnHandle GetShadeRegion() const { return shadeRgn; }

    // Set directly by the icon's users.
    RGBColor selectColour { 0x6666, 0x6666, 0x6666 };
    bool drawDirect = false;
    bool lightTint = true;
    CEIcon* linkedIcon = nullptr;
    short linkedVOffset = 0;
    short linkedHOffset = 0;

private:
    // What drawing at (h, v) covers: the icon's rectangle (with its empty border) and those of
    // the linked icons at their places.
    Rect DrawnBounds(short h, short v) const;
    void DisposeAll();
    void MakeShadowRegions();
    CIconHandle ReadIcon(short id);

    short iconID = 0;
    short hiliteIconID = 0;
    short refCount = 0;
    CIconHandle itsIcon = nullptr;
    CIconHandle itsHiliteIcon = nullptr;
    Rect iconRect {};
    RgnHandle maskRgn = nullptr;
    RgnHandle lightRgn = nullptr;
    RgnHandle shadeRgn = nullptr;
    bool hasHiliteIcon = false;
    bool isRectangular = false;
    bool hasEmptyBorder = false;
    bool shadowFromImage = false;
    bool paintShadowWithIcon = false;
    bool patternedDisable = true;
    bool insetMask = true;
    bool shadowValid = false;
};
