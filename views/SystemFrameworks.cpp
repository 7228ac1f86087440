/*
 * Finds a bundle in the system disk's frameworks folder, loads its code, and calls one function
 * from it to switch QuickDraw text. The search goes from folder reference to path, folder URL,
 * bundle URL and bundle, and each URL is released once the next object has been asked for. The
 * caller's pointer is cleared first and set only after the code has loaded, so it stays null on
 * failure.
 */
#include "views/SystemFrameworks.h"

#include "platform/files/files.h"

namespace {
constexpr UInt32 kQuartzTextDrawingAndMeasuring = 7;
using SwapTextFlagsFunc = UInt32 (*)(UInt32 flags);
} // namespace

OSStatus LoadSystemFramework(CFStringRef bundleName, CFBundleRef* bundle)
{
    if (!bundle)
        return paramErr;
    *bundle = nullptr;
    FSRef folder;
    OSErr err = FSFindFolder(kOnSystemDisk, kFrameworksFolderType, false, &folder);
    if (err != noErr)
        return err;
    std::string path;
    if (qb::files::PathOf(folder, path) != noErr)
        return kFrameworkNotLoaded;
    CFURLRef folderURL = qb::cf::URLCreateFromPath(path, true);
    if (!folderURL)
        return kFrameworkNotLoaded;
    CFURLRef bundleURL = CFURLCreateCopyAppendingPathComponent(nullptr, folderURL, bundleName, true);
    CFRelease(folderURL);
    if (!bundleURL)
        return kFrameworkNotLoaded;
    CFBundleRef made = CFBundleCreate(nullptr, bundleURL);
    CFRelease(bundleURL);
    if (!made)
        return kFrameworkNotLoaded;
    if (!CFBundleLoadExecutable(made)) {
        // The bundle exists but its code did not load, so the reference is dropped here.
        CFRelease(reinterpret_cast<CFTypeRef>(made));
        return kFrameworkNotLoaded;
    }
    *bundle = made;
    return noErr;
}

OSStatus EnableQuartzTextSmoothing()
{
    CFBundleRef services = nullptr;
    OSStatus status = LoadSystemFramework(CFSTR("ApplicationServices.framework"), &services);
    if (status != noErr)
        return status;
    auto swap = reinterpret_cast<SwapTextFlagsFunc>(
        CFBundleGetFunctionPointerForName(services, CFSTR("SwapQDTextFlags")));
    if (!swap)
        return kFrameworkNotLoaded;
    swap(kQuartzTextDrawingAndMeasuring);
    return noErr; // the bundle stays loaded
}
