// Loadable bundles and application preferences of the core-foundation subset. There are no
// system bundles to load here: creating one fails, so callers report -4960 and go on. The one
// preference the program reads, "AppleAntiAliasingThreshold", answers 9.
#pragma once

#include "platform/text/cfstring.h"
#include "platform/text/cfurl.h"

struct OpaqueCFBundle;
using CFBundleRef = OpaqueCFBundle*;

CFBundleRef CFBundleCreate(CFAllocatorRef alloc, CFURLRef bundleURL); // always null
Boolean CFBundleLoadExecutable(CFBundleRef bundle); // false
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName); // null

#define kCFPreferencesCurrentApplication CFSTR("kCFPreferencesCurrentApplication")

// The integer preference of the application; 0 with *keyExistsAndHasValidFormat false for
// keys that are not set.
CFIndex CFPreferencesGetAppIntegerValue(
    CFStringRef key, CFStringRef applicationID, Boolean* keyExistsAndHasValidFormat);
