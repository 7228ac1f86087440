// A pane that shows a window onto a larger content: bounds and a position in units, and a
// scale in pixels per unit each way. It scrolls by units (moving the bits on screen where it
// can), answers Home, End, Page Up, Page Down and the mouse wheel, scrolls while a drag leaves
// it, keeps sticky subviews fixed to its content, and grows its bounds when a subview grows.
// A scroll pane attached to it shows and drives its position.
//
// Frame coordinates are content pixels: scrolling moves the frame, the visible rectangle and
// the origin by units times scale.
#pragma once

#include "views/Pane.h"

class CScrollPane;

class CPanorama : public CPane {
public:
    CPanorama();
    CPanorama(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing);
    void SetUpPanorama(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing);

    // ---- Operations introduced here, in slot order
    virtual void GetBoundsSize(int32_t& width, int32_t& height);
    virtual void GetRelativePosition(int32_t& h, int32_t& v); // position less the bounds' top-left
    virtual void GetFrameUnits(short& h, short& v);
    virtual void SetBounds(const Rect32& bounds);
    virtual void GetBounds(Rect32& bounds);
    // Stores the position without scrolling or drawing (the content was laid out afresh).
    virtual void SetPosition(const Point32& position);
    virtual void GetPosition(Point32& position);
    virtual void SetScales(short h, short v);
    virtual void GetScales(short& h, short& v);
    virtual void AttachScrollPane(CScrollPane* pane);
    virtual void GetScrollSteps(short& h, short& v);
    virtual void GetBoundsOrigin(Point32& origin);
    virtual void ScrollByUnits(int32_t h, int32_t v, bool redraw);
    virtual void ScrollToPosition(const Point32& position, bool redraw);
    virtual void ScrollToSelection() { }
    // p in frame coordinates, outside the frame while dragging; true when it scrolled.
    virtual bool AutoScrollToPoint(const Point32& p);

    // ---- CView and CPane
    void InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data) override;
    void GetContentExtent(int32_t& width, int32_t& height) override;
    void ResizeFrame(const Rect& delta) override;
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    CView* ForwardToSubviewAtPoint(Point where, bool vertical, long amount, int32_t modifiers) override;
    void GrowVerticallyAt(int32_t position, int32_t delta) override;
    void BeginPrinting(short* firstPage, short* lastPage) override;
    void EndPrinting() override;

    // Draws one printed page given by its rectangle in content pixels: the panorama scrolls to
    // the page without drawing and draws it.
    void DrawPrintedPageAt(const Rect32& pageRect, short pageWidth, short pageHeight);

    CScrollPane* GetScrollPane() const { return itsScrollPane; }

protected:
    void InitPanoramaFields();

    Rect32 bounds {};
    short hScale = 1;
    short vScale = 1;
    Point32 position {};
    Point32 savedPosition {};
    CScrollPane* itsScrollPane = nullptr;
};
