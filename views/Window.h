// The view at the root of a window's view tree. It owns one toolkit window (kind 1001, the
// object in its reference constant), is enclosed by the desktop and supervised by the director
// that owns it. It keeps what the Window Manager does not: floating, modal and sheet state, size
// limits, positions remembered while parked off screen, the first-click rule and the window's
// callback event handlers. To scripts it is an object of class "cwin", an element of the
// application.
#pragma once

#include "framework/AppleEventObject.h"
#include "platform/base/intlimits.h"
#include "platform/events/carbon_events.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/windows/windows.h"
#include "views/GroupButtons.h"
#include "views/View.h"

class CAppleEvent;

constexpr short kFrameworkWindowKind = 1001;
// No position remembered.
constexpr Point kNoPosition { kMaxSInt16, kMaxSInt16 };

class CWindow : public CView, public CAppleEventObject, public CGroupButtonEnclosure {
public:
    // The framework window of a toolkit window, or null for windows of another kind.
    static CWindow* FromMacWindow(WindowRef window);

    CWindow();
    CWindow(short resID, bool floating, CBureaucrat* supervisor);
    CWindow(const Rect& bounds, bool show, short procID, bool floating, bool hasCloseBox,
        CBureaucrat* supervisor);
    ~CWindow() override;

    void InitFields();
    using CView::InitFromResource;
    void InitFromResource(short resID, bool floating, CView* enclosure, CBureaucrat* supervisor);
    void InitWithParams(const Rect& bounds, bool show, short procID, bool floating, bool hasCloseBox,
        CView* enclosure, CBureaucrat* supervisor);
    void AttachMacWindow();
    // The four callback handlers (window, text input, raw keyboard, mouse) and live resizing.
    void InstallEventHandlers();

    // ---- CView
    void GetFrameRect(Rect32& r) override;
    void GetInteriorRect(Rect32& r) override;
    void GetVisibleRect(Rect32& r) override;
    bool ContainsWindowPoint(Point global) override;
    void Show() override;
    void Hide() override;
    void MakeActive() override;
    void MakeInactive() override;
    void RouteClick(MouseInfo* info) override; // global point
    bool AskSubviewAtPoint(MouseInfo* info) override; // global point
    CView* ForwardToSubviewAtPoint(Point global, bool vertical, long amount, int32_t modifiers) override;
    void TrackCursorRegion(Point global, RgnHandle region) override;
    void SetPreparedView() override;
    void FrameToGlobalRect(const Rect32& frame, Rect& global) override;

    // ---- Operations introduced here, in slot order
    virtual void MakeMacWindowFromResource(short resID);
    virtual void MakeMacWindow(const Rect& bounds, short procID, bool hasCloseBox);
    virtual void Close();
    virtual void CloseDirectly();
    virtual void GetContentRectGlobal(Rect& r);
    virtual bool IsFloating();
    virtual bool IsModal();
    virtual bool IsColourWindow();
    virtual void SetModal(bool isModal);
    virtual void SetTitle(ConstStr255Param title);
    virtual void GetTitle(Str255 title);
    virtual void SetFirstClickActs(bool acts);
    virtual bool FirstClickActs();
    virtual void SetSizeLimits(const Rect& limits);
    virtual void Select();
    virtual void RestoreHiddenPosition();
    virtual void HideRememberingPosition();
    virtual void ShowOrHide(bool show);
    virtual void ShowFloaterAtSavedPosition();
    virtual void HideFloaterSavingPosition();
    virtual void SetFloaterSavedPosition(Point where);
    virtual void MoveRecorded(EventRecord* event);
    virtual void RecordedDrag(EventRecord* event);
    virtual void ResizeRecorded(EventRecord* event);
    virtual void Grow(EventRecord* event);
    virtual void ZoomRecorded(short part);
    virtual void Zoom(short part);
    virtual void MoveTo(short h, short v);
    virtual void SetSize(short width, short height, bool animate);
    virtual void MoveOffScreen();
    virtual void ProcessUpdate();
    virtual void DrawWindowContents(const Rect* area);
    virtual void EraseContent(const Rect* area);
    virtual void HandleCloseEvent(CAppleEvent* event);

    // ---- The window as a scripting object (class "cwin")
    void HandleAppleEvent(CAppleEvent* event, AEDesc* result) override;
    void Clone(CAppleEvent* event, AEDesc* result) override;
    void CountElements(CAppleEvent* event, AEDesc* result) override;
    void Delete(CAppleEvent* event, AEDesc* result) override;
    void GetProperty(DescType property, const AEDesc* requestedTypes, AEDesc* out) override;
    void SetProperty(DescType property, const AEDesc* data) override;
    CAppleEventObject* GetFocusObject() override;
    CAppleEventObject* GetContainer() override;
    DescType GetClassCode() override;
    DescType GetDefaultType() override;
    void GetElementName(Str255 name) override;
    void GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
        DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon) override;
    // The user's moves, resizes, zooms and closes become Apple events while the application
    // routes commands through them and the window is neither floating nor modal.
    bool RecordsActions();

    // Sheets, called on the parent.
    void ShowSheet(WindowRef sheet);
    void ForgetSheet() { shownSheet = nullptr; }
    // A sheet window marks itself with its parent (the subclass that makes sheets does).
    void SetSheetParent(CWindow* parent)
    {
        sheetParent = parent;
        isSheet = parent != nullptr;
    }

    CGContextRef GetCGContext();
    bool IsBlockedByModal();

    // Read access.
    WindowRef GetMacWindow() const { return macWindow; }
    short GetProcID() const { return procID; }
    const Rect& GetSizeLimits() const { return sizeLimits; }
    Point GetHiddenPosition() const { return hiddenPosition; }
    Point GetFloaterPosition() const { return floaterPosition; }
    bool IsSheet() const { return isSheet; }
    CWindow* GetSheetParent() const { return sheetParent; }
    WindowRef GetShownSheet() const { return shownSheet; }
    bool IsDragInside() const { return dragInside; }
    void SetDragInside(bool inside) { dragInside = inside; }

protected:
    // Removes every installed handler; the first failure's status, the rest are removed anyway.
    OSStatus RemoveEventHandlers();
    // Takes the window off the desktop and disposes of the toolkit window with its handlers
    // and context: at the end of the window's life, and when making it fails half-way. Raises
    // nothing.
    void ReleaseMacWindow();
    // Clears the pointers between this window and its sheet or its parent.
    void ForgetSheetRelations();
    // The callback handlers (user data: the window) and their bodies.
    static OSStatus WindowEventProc(EventHandlerCallRef call, EventRef event, void* window);
    static OSStatus TextInputEventProc(EventHandlerCallRef call, EventRef event, void* window);
    static OSStatus RawKeyEventProc(EventHandlerCallRef call, EventRef event, void* window);
    static OSStatus MouseEventProc(EventHandlerCallRef call, EventRef event, void* window);
    OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event);
    OSStatus HandleMouseEvent(EventRef event);
    void DrawForEvent(bool withUpdate);
    // The ideal size of the standard (zoomed-out) state: the largest size the window may take.
    Point StandardStateSize() const;

    WindowRef macWindow = nullptr;
    short procID = 0;
    Rect sizeLimits { 100, 100, kMaxSInt16, kMaxSInt16 };
    bool floating = false;
    bool colourWindow = false;
    bool modal = false;
    bool firstClickActs = false;
    Point hiddenPosition = kNoPosition;
    Point floaterPosition { 40, 40 };
    EventHandlerRef windowHandler = nullptr;
    EventHandlerRef textHandler = nullptr;
    EventHandlerRef keyboardHandler = nullptr;
    EventHandlerRef mouseHandler = nullptr;
    bool dragInside = false;
    bool isSheet = false;
    CWindow* sheetParent = nullptr;
    WindowRef shownSheet = nullptr;
    CGContextRef cgContext = nullptr;
    bool parkedNative = false; // hidden from the window manager while parked off screen
};

// The click-activation answer has already dealt with a click: the content click that follows
// is consumed.
extern bool gSwallowContentClick;
