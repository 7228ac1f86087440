// A window's drop site: while a drag is over the window it finds the pane under the pointer that
// accepts the drag, shows and hides that pane's drop hilite, sets the copy or alias cursor,
// scrolls a panorama when the drag rests beyond its edge, passes typed keys to the pane and
// reports every step as a DragStatus; on a drop it runs the target's drop protocol.
#pragma once

#include "platform/events/carbon_events.h"
#include "views/DragDrop.h"

class CPane;
class CPanorama;
class CView;
class CWindow;

extern CView* gDropTarget; // the pane receiving a drop, during the drop only

class CDragDropHandler : public CDragDropCommon {
public:
    CDragDropHandler();
    ~CDragDropHandler() override;
    CDragDropHandler(const CDragDropHandler&) = delete;
    CDragDropHandler& operator=(const CDragDropHandler&) = delete;

    // A view that goes: no drop site keeps it as its target, auto-scroll panorama or the pane
    // a drop is delivered to, so the drag's next move, tick or item never reaches it.
    static void ForgetView(CView* view);

    // Moves the tracking and receive handlers to the window (null: detached).
    void SetWindow(CWindow* window);

    OSErr Track(DragTrackingMessage message);
    OSErr Receive();
    void UpdateCursor(Point globalMouse);
    void AutoScroll(Point globalMouse);
    void UpdateStatus();
    void NoteKey(int16_t kind, uint8_t keyCode, uint8_t character, int16_t modifiers);
    bool GetTypedKey(uint8_t& keyCode, uint8_t& character, int16_t modifiers);
    CView* FindTargetPane(Point globalMouse);
    bool FlavorsAcceptable(CView* pane);
    void UpdateModifiers();
    void SetHilite(bool show);

    CWindow* GetWindow() const { return itsWindow; }
    CView* GetTarget() const { return itsTarget; }
    bool IsMoveWithinSource() const { return moveWithinSource; }
    void ClearMoveWithinSource() { moveWithinSource = false; }
    bool MakesAlias() const { return makeAlias; }
    bool IsDropping() const { return dropping; }
    bool IsHiliteShown() const { return hiliteShown; }
    const DragStatus& GetStatus() const { return status; }

private:
    static OSErr TrackingProc(DragTrackingMessage message, WindowRecord* window, void* handler, DragRef drag);
    static OSErr ReceiveProc(WindowRecord* window, void* handler, DragRef drag);
    static void TimerProc(EventLoopTimerRef timer, void* handler);
    static OSStatus KeyboardProc(EventHandlerCallRef call, EventRef event, void* handler);
    void SendStatus(const DragStatus& s);
    void RemoveTimerAndKeys();
    bool BlockedByOtherModal();

    CWindow* itsWindow = nullptr;
    CView* itsTarget = nullptr;
    CView* itsDropReceiver = nullptr; // the target while Receive delivers the items to it
    CPanorama* autoScrollPanorama = nullptr;
    uint32_t autoScrollTime = 0;
    DragStatus status;
    bool dropping = false;
    bool hiliteWanted = false;
    bool hiliteShown = false;
    bool moveWithinSource = false;
    bool makeAlias = false;
    EventLoopTimerRef timer = nullptr;
    EventHandlerRef keyboardHandler = nullptr;
};
