// Saving and restoring the current port's drawing state around theme drawing. The state is
// only ours: pen, colours, patterns and text settings of the port.
#include "platform/appearance/appearance.h"

#include "platform/quickdraw/quickdraw.h"

// A snapshot of port fields with no note of which port they came from, so restoring writes to
// whatever port is current then. The two pixel patterns are kept as handles, not contents, so they
// must outlive the snapshot.
struct OpaqueThemeDrawingState {
    PenState pen;
    PixPatHandle penPixPat = nullptr;
    RGBColor fore;
    RGBColor back;
    Pattern backPat;
    PixPatHandle backPixPat = nullptr;
    short textFont = 0;
    Style textFace = 0;
    short textMode = 0;
    short textSize = 0;
};

namespace {

GrafPtr CurrentPort()
{
    GrafPtr port = nullptr;
    GetPort(&port);
    return port;
}

} // namespace

OSStatus GetThemeDrawingState(ThemeDrawingState* outState)
{
    if (!outState)
        return paramErr;
    *outState = nullptr;
    GrafPtr port = CurrentPort();
    if (!port)
        return paramErr;
    // The caller owns this object until it passes it to DisposeThemeDrawingState, or to
    // SetThemeDrawingState with inDisposeNow set.
    auto* s = new OpaqueThemeDrawingState;
    GetPenState(&s->pen);
    s->penPixPat = port->pnPixPat;
    s->fore = port->rgbFgColor;
    s->back = port->rgbBkColor;
    s->backPat = port->bkPat;
    s->backPixPat = port->bkPixPat;
    s->textFont = port->txFont;
    s->textFace = port->txFace;
    s->textMode = port->txMode;
    s->textSize = port->txSize;
    *outState = s;
    return noErr;
}

OSStatus SetThemeDrawingState(ThemeDrawingState s, Boolean inDisposeNow)
{
    if (!s)
        return paramErr;
    // Without a current port nothing is restored, yet the state is still freed on request and the
    // result is noErr.
    if (GrafPtr port = CurrentPort()) {
        SetPenState(&s->pen);
        // Written after SetPenState, so the saved handle wins whatever that call leaves in the
        // field.
        port->pnPixPat = s->penPixPat;
        RGBForeColor(&s->fore);
        RGBBackColor(&s->back);
        port->bkPat = s->backPat;
        port->bkPixPat = s->backPixPat;
        TextFont(s->textFont);
        TextFace(s->textFace);
        TextMode(s->textMode);
        TextSize(s->textSize);
    }
    if (inDisposeNow)
        delete s;
    return noErr;
}

OSStatus DisposeThemeDrawingState(ThemeDrawingState s)
{
    // Deleting null does nothing, so a null state is accepted here, unlike in
    // SetThemeDrawingState.
    delete s;
    return noErr;
}

OSStatus NormalizeThemeDrawingState()
{
    if (!CurrentPort())
        return paramErr;
    PenNormal();
    RGBColor black { 0, 0, 0 }, white { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBForeColor(&black);
    RGBBackColor(&white);
    Pattern w;
    GetQDGlobalsWhite(&w);
    BackPat(&w);
    return noErr;
}
