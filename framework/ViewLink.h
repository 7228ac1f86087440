// What the framework asks of the view layer (windows, the desktop, views, the clipboard
// director, the dialog library's alerts), which is built above it. The view layer installs
// these services when it starts; until then there is no desktop and no window, and alerts go
// straight to the Dialog Manager.
#pragma once

#include "platform/base/types.h"
#include "platform/quickdraw/qdtypes.h"

class CBureaucrat;
class CDirector;
class CView;
class CWindow;
class CDesktop;
class CDecorator;
class CClipboard;
class CAppleEventObject;
struct EventRecord;

struct ViewServices {
    // Factories of the application's default services (CDesktop, CClipboard with its window,
    // CDecorator); a program's own factories override CApplication's instead.
    CDesktop* (*makeDesktop)() = nullptr;
    CClipboard* (*makeClipboard)() = nullptr;
    CDecorator* (*makeWindowPlacer)() = nullptr;

    // The desktop: its top regular window, or null.
    CWindow* (*topRegularWindow)() = nullptr;
    // True when a desk accessory's window is in front (window kind below 0).
    bool (*deskAccessoryInFront)() = nullptr;

    // The desktop's regular windows, as the application's elements: their number, and the
    // scripting object of the one at a 1-based index (front first).
    long (*numWindows)() = nullptr;
    CAppleEventObject* (*nthWindowObject)(long index) = nullptr;

    // Windows.
    CBureaucrat* (*windowSupervisor)(CWindow* window) = nullptr; // its director
    bool (*isModal)(CWindow* window) = nullptr;
    bool (*isFloating)(CWindow* window) = nullptr;
    bool (*isVisible)(CWindow* window) = nullptr;
    void (*closeWindow)(CWindow* window) = nullptr; // the window's own Close
    void (*deleteWindow)(CWindow* window) = nullptr; // destroys the window object
    void (*setTitle)(CWindow* window, ConstStr255Param title) = nullptr;
    CView* (*findSubviewByID)(CWindow* window, long viewID) = nullptr;

    // When the bureaucrat is a pane, true with its window in *window; false for others.
    bool (*paneWindow)(CBureaucrat* bureaucrat, CWindow** window) = nullptr;

    // The prepared view is forgotten, so that the next drawing prepares its port again.
    void (*forgetPreparedView)() = nullptr;
    // The last mouse-down and mouse-up records of the views are cleared.
    void (*clearLastClicks)() = nullptr;
    // The screen refresh after an error: every shown window of the desktop is marked for
    // drawing, or one window is drawn at once; the port drawn in is left current.
    void (*redrawDesktop)() = nullptr;
    void (*redrawWindow)(CWindow* window) = nullptr;
    // The view that last computed the cursor region wants the contextual-menu cursor.
    bool (*cursorViewHasContextMenu)() = nullptr;

    // The clipboard director's ShowClipboard, and the director as the application's "pcli"
    // property (null when there is none).
    void (*showClipboard)() = nullptr;
    CAppleEventObject* (*clipboardObject)() = nullptr;

    // One turn of the switchboard: the desktop prepares itself and computes the cursor and
    // the mouse region for the global point; the top regular window is prepared.
    void (*prepareForEvent)(Point globalMouse, RgnHandle mouseRgn) = nullptr;
    // Events that go to windows and views (mouse, update, activate, deactivate).
    void (*mouseDown)(EventRecord* event, RgnHandle mouseRgn) = nullptr;
    void (*mouseUp)(EventRecord* event) = nullptr;
    void (*update)(EventRecord* event) = nullptr;
    void (*activate)(EventRecord* event) = nullptr;
    void (*deactivate)(EventRecord* event) = nullptr;

    // The classic alert routine (0 stop, 1 note, 2 caution, 3 plain) and the standard alert
    // (texts from "STR#" 604 and 605, as the dialog library reads them). Null: the Dialog
    // Manager's own calls.
    short (*classicAlert)(short kind, short alertID) = nullptr;
    short (*standardAlert)(short kind, short messageIndex, short explanationIndex, short defaultTitle,
        short cancelTitle, short otherTitle, short defaultButton, short cancelButton)
        = nullptr;
};

void SetViewServices(const ViewServices& services);
const ViewServices& GetViewServices();
