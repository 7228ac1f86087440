// What the application object and the directors ask of the wrapper of the Apple event being
// handled. The wrapper class comes with the framework's Apple event layer, which installs
// these services; until then no event is ever being handled.
#pragma once

#include "platform/base/types.h"

class CAppleEvent;

// The wrapper of the event being handled, null outside every handler.
extern CAppleEvent* gCurrentAppleEvent;

struct AppleEventServices {
    // Asks the Apple Event Manager for permission to interact with the user.
    OSErr (*interactWithUser)(CAppleEvent* event, long timeoutTicks) = nullptr;
    // Whether the user may be involved, judged from the event's interaction level.
    bool (*canInteract)(CAppleEvent* event, bool mustInteract) = nullptr;
    // Raises when a required parameter of the event was not read.
    void (*checkRequiredParams)(CAppleEvent* event) = nullptr;
};

void SetAppleEventServices(const AppleEventServices& services);
const AppleEventServices& GetAppleEventServices();
