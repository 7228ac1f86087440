// The pane that holds a panorama with a horizontal and a vertical scroll bar and a size box. It
// keeps the bars' ranges, thumbs and thumb sizes in step with the panorama's bounds, frame and
// position, turns arrow and page clicks into scrolling by steps and thumb drags into scrolling,
// and can show the bars only when the content does not fit.
//
// Control values are 16-bit: each direction has a divisor (bar value = units / divisor, divisor
// = extent / 32767 + 1) so that larger extents still fit.
#pragma once

#include "views/Pane.h"

class CPanorama;
class CScrollBar;
class CSizeBox;
struct ControlRecord;

class CScrollPane : public CPane {
public:
    CScrollPane();
    CScrollPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, bool hasHBar, bool hasVBar, bool hasSizeBox);
    void SetUpScrollPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing, bool hasHBar, bool hasVBar, bool hasSizeBox);
    void MakeScrollBars(bool hasHBar, bool hasVBar, bool hasSizeBox);

    // ---- Operations introduced here, in slot order
    virtual void AttachPanorama(CPanorama* panorama);
    virtual void SetSteps(short h, short v);
    virtual void GetSteps(short& h, short& v);
    virtual void SetOverlap(short h, short v);
    virtual void AdjustScrollBars();
    virtual void UpdateThumbs();
    virtual void SetScrollFlag(bool autoHide);
    virtual void DoHorizontalScroll(short part);
    virtual void DoVerticalScroll(short part);
    virtual void ThumbMoved(short hChange, short vChange);
    virtual void ScrollPanoramaBy(int32_t h, int32_t v);

    // ---- CView and CPane
    void InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data) override;
    void GetInteriorRect(Rect32& interior) override;
    void DrawIfVisible(const Rect* area) override;
    void ChangeSizeBy(const Rect& delta, bool redraw) override;

    // The panorama's frame in units, as the bars were last adjusted.
    void GetFrameUnits(short& h, short& v) const
    {
        h = hFrameUnits;
        v = vFrameUnits;
    }
    void GetDivisors(short& h, short& v) const
    {
        h = hDivisor;
        v = vDivisor;
    }
    CPanorama* GetPanorama() const { return itsPanorama; }
    CScrollBar* GetHBar() const { return itsHBar; }
    CScrollBar* GetVBar() const { return itsVBar; }
    CSizeBox* GetSizeBox() const { return itsSizeBox; }

    // The action procedure of every scroll bar while an arrow or page part is held.
    static void ScrollActionProc(ControlRecord** control, short part);

protected:
    // Whether a bar spans the corner square (its whole side of the interior).
    bool HoldsCorner(CScrollBar* bar);
    // One direction of DoHorizontalScroll and DoVerticalScroll: the units to scroll for a part.
    int32_t ScrollAmountFor(
        short part, short step, short overlap, short frameUnits, int32_t extent, int32_t relative);

    CPanorama* itsPanorama = nullptr;
    CScrollBar* itsHBar = nullptr;
    CScrollBar* itsVBar = nullptr;
    CSizeBox* itsSizeBox = nullptr;
    int32_t hExtent = 0;
    int32_t vExtent = 0;
    short hDivisor = 1;
    short vDivisor = 1;
    short hFrameUnits = 0;
    short vFrameUnits = 0;
    short hStep = 1;
    short vStep = 1;
    short hOverlap = 1;
    short vOverlap = 1;
    bool autoHideBars = false;
};
