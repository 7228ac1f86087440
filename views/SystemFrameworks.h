// Loading a framework of the system, and switching QuickDraw text to Quartz smoothing with it.
#pragma once

#include "platform/process/bundles.h"

constexpr OSStatus kFrameworkNotLoaded = -4960;

// Loads the named bundle from the system's frameworks folder into *bundle (owned by the
// caller): 0, -50 without a place for it, the folder's error, or -4960 when it cannot be
// made or loaded.
OSStatus LoadSystemFramework(CFStringRef bundleName, CFBundleRef* bundle);
// Asks the application services framework to draw and measure QuickDraw text through Quartz;
// the status says whether it could. The application goes on either way.
OSStatus EnableQuartzTextSmoothing();
