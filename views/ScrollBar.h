// A scroll bar: the control that shows and changes one coordinate of a panorama's position in a
// scroll pane. Made from "CNTL" 300, 16 pixels thick. Arrow and page clicks are tracked with the
// control's action procedure; a thumb drag scrolls once on release or, with the live-scrolling
// preference, continuously, finding for each mouse position the value that puts the thumb under
// the mouse.
#pragma once

#include "views/Control.h"

class CScrollBar;
// Called with the bar and the value change after its thumb moved.
using ScrollBarThumbFunc = void (*)(CScrollBar* bar, short change);

constexpr short kScrollBarControlID = 300;
constexpr short kScrollBarThickness = 16;

class CScrollBar : public CControl {
public:
    CScrollBar();
    CScrollBar(
        CView* enclosure, CBureaucrat* supervisor, bool vertical, short length, long hEncl, long vEncl);

    void SetUpScrollBar(
        CView* enclosure, CBureaucrat* supervisor, bool vertical, short length, long hEncl, long vEncl);
    void MakeScrollControl(bool vertical, short length);

    // ---- Operations introduced here, in slot order
    virtual void SetThumbFunc(ScrollBarThumbFunc func);
    virtual void SetViewSize(long size); // the proportional thumb
    virtual long GetViewSize();

    // ---- CControl
    void DrawIfVisible(const Rect* area) override;
    void OnPress(Point where, int16_t modifiers, uint32_t when) override;
    void DoThumbDragged(short change) override;
    void OffsetBy(int32_t dh, int32_t dv, bool redraw) override;

    // Follows the mouse from a press on the thumb (window coordinates), scrolling as it moves.
    void TrackThumbLive(Point start);

    bool IsVertical() const { return vertical; }

protected:
    // Sets the value without drawing and answers where the thumb's leading edge then lies.
    virtual int ThumbEdgeFor(long value);

    bool vertical = false;
    ScrollBarThumbFunc itsThumbFunc = nullptr;
};
