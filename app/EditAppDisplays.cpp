// The application's own Apple event: a change of the display configuration (screens came,
// went or moved) brings the database palette back onto the screens.
#include "app/AppGlobals.h"
#include "app/DocSwitcher.h"
#include "app/EditApp.h"

#include "database/Preferences.h"
#include "framework/AppleEvent.h"
#include "framework/AppleEventHandlers.h"
#include "framework/Switchboard.h"
#include "platform/appleevents/aecodes.h"
#include "views/Window.h"
#include "views/WindowConstraints.h"

// Listens for the Apple event that reports changed displays and moves the palette's window to a
// constrained place when it comes. Registration needs itsSwitchboard to exist already, and is
// skipped otherwise. Every other Apple event goes on to CApplication.
void CEditApp::InstallDisplayChangeHandler()
{
    if (itsSwitchboard)
        itsSwitchboard->InstallEventHandler(kCoreEventClass, kAEDisplayConfigChanged, AppEventHandler);
}

void CEditApp::HandleAppleEvent(CAppleEvent* event, AEDesc* result)
{
    if (event->GetEventClass() != kCoreEventClass || event->GetEventID() != kAEDisplayConfigChanged) {
        CApplication::HandleAppleEvent(event, result);
        return;
    }
    auto* window = gDocSwitcher ? dynamic_cast<CWindow*>(gDocSwitcher->GetWindow()) : nullptr;
    if (!window)
        return;
    Rect place {};
    // A visible window gives its present place; a hidden one is placed by the rectangle saved in
    // the preferences.
    if (window->IsVisible()) {
        window->GetContentRectGlobal(place);
    } else if (gPrefFile) {
        const int16_t* r = gPrefFile->settings.paletteRect;
        place = Rect { r[0], r[1], r[2], r[3] };
    } else {
        return;
    }
    // Only the corner of the constrained rectangle is used, so the window is moved and not
    // resized.
    ConstrainWindowRect(place);
    window->MoveTo(place.left, place.top);
}
