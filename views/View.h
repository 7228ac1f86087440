// The base of everything visible: a bureaucrat in a tree of views (an enclosure and subviews in
// back-to-front order), with visibility and activity flags, click and wheel routing down the
// tree, the cursor region, and the one prepared view whose port, origin and clip are set.
//
// Coordinates: window coordinates are the local coordinates of the window's port with origin
// (0, 0); a view's frame coordinates are window coordinates plus its origin; global coordinates
// are the screen's.
#pragma once

#include "framework/Bureaucrat.h"
#include "framework/LongQD.h"
#include "framework/PtrArray.h"
#include "platform/base/byteio.h"
#include "platform/quickdraw/qdtypes.h"
#include "views/DragDrop.h"

#include <cstdint>

class CView;

// A click as the window's mouse handler builds it and passes it down the tree.
struct MouseInfo {
    Point where; // global at the desktop, window coordinates below a window
    int16_t button = 1; // 1 is the primary button
    int32_t clickCount = 1;
    int32_t modifiers = 0;
    uint32_t when = 0; // ticks
    bool isUp = false;
};

extern CView* gLastClickedView; // the view that last took a routed click
extern int16_t gClickCount; // the click count of that click
extern CView* gCursorView; // the view that computed the last cursor region
// The last mouse-down and mouse-up, from the window handlers and from the event queue.
extern MouseInfo gLastMouseDown;
extern MouseInfo gLastMouseUp;
// Held above 0 while controls must not draw; an update clears it.
extern int16_t gControlDrawHold;

// The global position of a point in the port's local coordinates with origin (0, 0).
Point PortPointToGlobal(GrafPtr port, Point where);

class CView : public CBureaucrat, public CDragDrop {
public:
    // A drawing method: draws an area given in the prepared port's coordinates (may be null).
    using DrawMethod = void (CView::*)(const Rect* area);
    using ViewTest = bool (*)(CView* view, void* data);

    CView();
    CView(CView* enclosure, CBureaucrat* supervisor);
    ~CView() override;

    void SetEnclosureAndSupervisor(CView* enclosure, CBureaucrat* supervisor);

    // ---- Operations introduced here, in slot order
    // Loads the template resource and reads it with InitFromTemplate.
    virtual void InitFromResource(ResType resType, short resID, CView* enclosure, CBureaucrat* supervisor);
    // Reads the view part of a template: visible, active and wants-clicks (three s16).
    virtual void InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data);
    virtual bool IsVisible();
    virtual bool IsReallyActive();
    virtual bool IsReallyVisible();
    virtual GrafPtr GetMacPort();
    virtual void GetOrigin(int32_t& h, int32_t& v);
    virtual void GetFrameRect(Rect32& frame);
    virtual void GetInteriorRect(Rect32& interior);
    virtual void GetVisibleRect(Rect32& visible);
    virtual bool ContainsWindowPoint(Point where);
    virtual void SetWantsClicks(bool wants);
    virtual bool WantsClicks();
    virtual void SetCanBecomeTarget(bool can);
    virtual bool CanBecomeTarget();
    virtual void SetViewID(long id);
    virtual long GetViewID();
    virtual void SetLongCoordinates(bool useLong);
    virtual void Show();
    virtual void Hide();
    virtual void MakeActive();
    virtual void MakeInactive();
    virtual void RouteClick(MouseInfo* info);
    virtual void HandleClickEvent(MouseInfo* info);
    virtual void OnPress(Point where, int16_t modifiers, uint32_t when);
    virtual bool IsClickNear(Point previousWhere, Point where);
    virtual void HandleMouseUp(MouseInfo* info);
    virtual bool AskSubviewAtPoint(MouseInfo* info);
    // The mouse wheel: forwarded to the subview at the point; the view that took it, or null.
    virtual CView* ForwardToSubviewAtPoint(Point where, bool vertical, long amount, int32_t modifiers);
    virtual void TrackCursorRegion(Point where, RgnHandle region);
    virtual void SetDefaultCursor(Point where, RgnHandle region);
    virtual void AddSubview(CView* view);
    virtual void RemoveSubview(CView* view);
    virtual CView* FindSubviewAt(Point where);
    virtual void FrameToWindowPoint(int32_t h, int32_t v, int32_t& wh, int32_t& wv);
    virtual CView* FindSubviewByID(long id);
    virtual CView* FindSubviewMatching(ViewTest test, void* data);
    virtual void SetPreparedView();
    virtual void FrameToGlobalRect(const Rect32& frame, Rect& global);
    virtual void DrawOnEachDevice(DrawMethod method, const Rect* area);
    virtual void GrowVerticallyAt(int32_t position, int32_t delta);

    // The click counting of RouteClick, also used by the desktop for clicks outside windows.
    void CountClick(MouseInfo* info);

    // The prepared view is forgotten (a prepared pane restores its environment first).
    static void ForgetPreparedView();
    static CView* cPreparedView;

    // Read access.
    CView* GetEnclosure() const { return itsEnclosure; }
    CList<CView>* GetSubviews() const { return itsSubviews; }
    long CountSubviews() const { return itsSubviews ? itsSubviews->GetNumItems() : 0; }
    bool UsesLongCoordinates() const { return usesLongCoordinates; }
    bool HasContextMenu() const { return hasContextMenu; }
    bool GetActiveFlag() const { return active; }
    // Sets the flag alone, to take effect when the enclosure activates.
    void SetActiveFlag(bool on) { active = on; }

protected:
    GrafPtr itsPort = nullptr;
    CView* itsEnclosure = nullptr;
    CList<CView>* itsSubviews = nullptr;
    bool visible = false;
    bool active = false;
    bool wantsClicks = false;
    bool canBeTarget = false;
    int32_t viewID = 0;
    bool usesLongCoordinates = false;
    bool hasContextMenu = false;
};
