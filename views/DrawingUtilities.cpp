/*
 * Supplies dialog decorations, screen depth, region insets, highlight colours and a way to mute
 * drawing, all working on the current port or a given one. GetMaxDepthForRect underlies the
 * shading decisions: the group box uses it to choose between coloured and plain lines. Muting
 * comes as an install and a restore call that share one save record.
 */
#include "views/DrawingUtilities.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/appearance/appearance.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/DialogItems.h"
#include "views/DrawingHelpers.h"

#include <algorithm>

namespace {

constexpr DialogItemType kItemDisabledBit = 0x80;
const QDRectUPP gNullRectUPP = &NullRectProc;
const QDRgnUPP gNullRgnUPP = &NullRgnProc;

} // namespace

void DrawGroupBoxFrame(DialogRef dialog, DialogItemIndex boxItem, DialogItemIndex titleItem)
{
    Rect box;
    GetDialogItemRect(dialog, boxItem, box);
    const short top = box.top, left = box.left, bottom = box.bottom, right = box.right;
    // Without a title the frame is closed at the top left. With one, the top edge stops 2 pixels
    // right of the text and the left edge starts 8 pixels down: a title at 20 that is 50 wide ends
    // the line at 72. The width is measured in the port's current font.
    short outerStart = top, innerStart = short(top + 1);
    short outerGap = short(left + 1), innerGap = short(left + 2);
    if (titleItem) {
        Str255 title;
        GetDialogItemString(dialog, titleItem, title);
        Rect titleBox;
        GetDialogItemRect(dialog, titleItem, titleBox);
        outerGap = innerGap = short(titleBox.left + StringWidth(title) + 2);
        outerStart = innerStart = short(top + 8);
    }
    short depth = GetMaxDepthForRect(box);
    bool plain = depth < 3; // also -1: on no screen
    // Each side is a dark and a light line one pixel apart, which together look like an engraved
    // groove.
    DrawBevelLine(left, outerStart, left, short(bottom - 1), false, plain);
    DrawBevelLine(short(left + 1), innerStart, short(left + 1), short(bottom - 2), true, plain);
    DrawBevelLine(short(left + 1), bottom, right, bottom, true, plain);
    DrawBevelLine(short(left + 2), short(bottom - 1), short(right - 1), short(bottom - 1), false, plain);
    DrawBevelLine(right, short(bottom - 1), right, short(top + 1), true, plain);
    DrawBevelLine(short(right - 1), short(bottom - 2), short(right - 1), short(top + 2), false, plain);
    DrawBevelLine(short(right - 1), top, outerGap, top, false, plain);
    DrawBevelLine(short(right - 1), short(top + 1), innerGap, short(top + 1), true, plain);
}

void DrawDefaultButtonRing(DialogRef dialog, DialogItemIndex item)
{
    if (!dialog)
        RaiseException(256, 0);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect r;
    GetDialogItem(dialog, item, &type, &h, &r);
    // Four pixels out with a pen 3 thick leaves a gap of one pixel between button and ring.
    InsetRect(&r, -4, -4);
    PenSize(3, 3);
    if (type & kItemDisabledBit) {
        if (gEnvFlags.HasColorQuickDraw()) {
            RGBColor grey { 0x8000, 0x8000, 0x8000 };
            RGBForeColor(&grey);
        } else {
            Pattern gray;
            PenPat(GetQDGlobalsGray(&gray));
        }
    }
    FrameRoundRect(&r, 16, 16);
    // Undoes both ways of greying, the colour and the pen pattern.
    ForeColor(blackColor);
    PenNormal();
}

short GetMaxDepthForRect(const Rect& r)
{
    if (!gEnvFlags.HasColorQuickDraw())
        return 1;
    // Drawing in a buffered port lands in its buffer, so the buffer's depth decides and not the
    // screens'.
    if (QDIsPortBuffered(qd.thePort))
        return GetPortDepth(qd.thePort);
    Rect global = r;
    Point topLeft { global.top, global.left }, bottomRight { global.bottom, global.right };
    LocalToGlobal(&topLeft);
    LocalToGlobal(&bottomRight);
    global = Rect { topLeft.v, topLeft.h, bottomRight.v, bottomRight.h };
    // The deepest screen touched wins: a rectangle across 1-bit and 8-bit screens gives 8. With
    // none touched, -1 remains.
    short deepest = -1;
    for (GDHandle device = GetDeviceList(); device; device = GetNextDevice(device)) {
        if (!TestDeviceAttribute(device, screenDevice) || !TestDeviceAttribute(device, screenActive))
            continue;
        Rect common;
        if (SectRect(&global, &(*device)->gdRect, &common) && (*device)->gdPMap)
            deepest = std::max(deepest, GetPixDepth((*device)->gdPMap));
    }
    return deepest;
}

void InsetRegionAxes(RgnHandle region, short amount, bool separately)
{
    if (!separately) {
        InsetRgn(region, amount, amount);
        return;
    }
    RgnHandle copy = NewRgn();
    if (!copy)
        RaiseError(memFullErr);
    // The copy must be taken before the region changes, as each is inset along one axis only.
    CopyRgn(region, copy);
    InsetRgn(copy, 0, amount);
    InsetRgn(region, amount, 0);
    // Growing a 10 by 10 square by 2 joins 14 by 10 with 10 by 14, a cross without corners.
    // Shrinking keeps what both share, 6 by 6.
    if (amount <= 0)
        UnionRgn(region, copy, region);
    else
        SectRgn(region, copy, region);
    DisposeRgn(copy);
}

void NullRectProc(GrafVerb, const Rect*) { }
void NullRgnProc(GrafVerb, RgnHandle) { }

void SetNullDrawingProcs(NullDrawingSave& save, bool install)
{
    if (!install) {
        SetPortGrafProcs(save.port, save.previous);
        return;
    }
    // The port will point into save, so the record must outlive the installation and be passed
    // back to restore it.
    save.port = qd.thePort;
    // Starts from the standard procedures, so text and lines still draw; only rectangles and
    // regions are muted.
    SetStdCProcs(&save.procs);
    save.procs.rectProc = gNullRectUPP;
    save.procs.rgnProc = gNullRgnUPP;
    save.previous = GetPortGrafProcs(save.port);
    SetPortGrafProcs(save.port, &save.procs);
}

OSStatus GetHiliteOrThemeColour(CGrafPtr port, bool lighter, RGBColor& colour)
{
    // Theme brushes need Appearance 1.1. On older systems, or when the theme call fails, the
    // port's highlight colour serves, and its lighter form is the midpoint to white: 0x6666 gives
    // 0xB332.
    if (gEnvFlags.appearanceVersion >= 0x0110) {
        ThemeBrush brush = lighter ? kThemeBrushSecondaryHighlightColor : kThemeBrushPrimaryHighlightColor;
        if (GetThemeBrushAsColor(brush, 32, true, &colour) == noErr)
            return noErr;
    }
    GetPortHiliteColor(port, &colour);
    if (lighter)
        colour = RGBColor { uint16_t((uint32_t(colour.red) + 0xFFFF) / 2),
            uint16_t((uint32_t(colour.green) + 0xFFFF) / 2), uint16_t((uint32_t(colour.blue) + 0xFFFF) / 2) };
    return noErr;
}
