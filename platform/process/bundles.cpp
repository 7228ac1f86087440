#include "platform/process/bundles.h"

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef) { return nullptr; }

Boolean CFBundleLoadExecutable(CFBundleRef) { return false; }

void* CFBundleGetFunctionPointerForName(CFBundleRef, CFStringRef) { return nullptr; }

CFIndex CFPreferencesGetAppIntegerValue(CFStringRef key, CFStringRef, Boolean* keyExistsAndHasValidFormat)
{
    // Text at or below this size is drawn without anti-aliasing by the callers' rule; the
    // classic default.
    bool known = key && CFEqual(key, CFSTR("AppleAntiAliasingThreshold"));
    if (keyExistsAndHasValidFormat)
        *keyExistsAndHasValidFormat = known;
    return known ? 9 : 0;
}
