// The scrolling pane behind the panes that show a page's picture, movie or HTML document: the
// content at one of five zoom modes (chosen from a pop-up menu), hand scrolling with the mouse
// and arrow keys, and the list of all media panes, which the run loop offers every event first.
#pragma once

#include "platform/menus/menus.h"
#include "views/Panorama.h"

#include <cstdint>

enum : uint8_t {
    kZoomNatural = 0,
    kZoomHalf = 1,
    kZoomDouble = 2,
    kZoomFit = 3,
    kZoomFill = 4,
};

enum : long {
    cmdZoomNatural = 1400, // to 1404: the five modes
    cmdZoomFill = 1404,
};

constexpr short kZoomMenuID = 35;
constexpr short kHandCursorID = 403;

class CMediaPane : public CPanorama {
public:
    CMediaPane() = default;
    ~CMediaPane() override;
    void InitMediaPane(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing);

    // ---- Operations introduced here, in slot order
    virtual void CloseContent() = 0;
    virtual bool CanZoom() { return true; }
    virtual bool RedrawsOnScroll() { return false; }
    // The content at `scale` of its natural size, at (0, 0) in frame coordinates; empty when
    // there is none.
    virtual void GetScaledBounds(Rect& r, double scale) = 0;
    // Where the content now lies, in port coordinates.
    virtual void SetContentBounds(const Rect& r) = 0;
    // An event offered before dispatch; true when the pane took it.
    virtual bool HandleEventForPane(EventRecord*) { return false; }

    // Lays the content out for the current mode.
    void ApplyZoom();
    // Offers the event to every media pane, the most recently activated first, each only the
    // events of its own window (keys only while it is the target in the front window).
    static bool AnyPaneWants(EventRecord* event);

    uint8_t GetZoomMode() const { return zoomMode; }
    void SetZoomMode(uint8_t mode);
    bool HasNoNaturalSize() const { return noNaturalSize; }

    // ---- CView, CPane and CPanorama
    void FollowEnclosureResize(const Rect& delta) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;
    void HandleClickEvent(MouseInfo* info) override;
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleAutoKey(char character, uint8_t keyCode, EventRecord* event) override;
    void MakeActive() override;

protected:
    // The event belongs to this pane's window (and a key to this pane as the front target).
    bool IsOwnEvent(const EventRecord* event);
    // The content lies wholly inside the frame.
    bool ContentFits();
    // Scrolls to the position clamped to the content; true when it moved.
    bool ScrollClamped(Point32 p, bool redraw);
    // Clicks come in the prepared port's coordinates.
    Point PortToWindowPoint(Point p) const;
    Point PortToGlobalPoint(Point p);
    void PopUpZoomMenu(Point where);
    void HandScroll(Point start);
    // Popup menus open with their top below the click and centred on it.
    static void PopUpAt(MenuRef menu, Point global, short* item);

    uint8_t zoomMode = kZoomNatural;
    bool noNaturalSize = false; // set by a subclass whose content has no natural size
};
