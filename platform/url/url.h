// URLs and the file manager.
//
// Internet Config's URL calls: ICParseURL finds the URL around a selection in text; ICLaunchURL
// opens it with the desktop's default application, for the schemes http, https, mailto and
// ftp only (anything else, file: included, is refused).
//
// Documents are opened with their default application, but executables, scripts, desktop
// entries, installers and packages never are. Revealing shows an item in the file manager
// (org.freedesktop.FileManager1), or opens its folder. The file manager is also the target of
// the "odoc" and "mvis" events addressed to the signature "MACS".
//
// Headless, nothing is launched: see url_headless.h.
#pragma once

#include "platform/appleevents/aeevents.h"
#include "platform/base/errors.h"
#include "platform/base/types.h"

#include <string>

struct OpaqueICInstance;
using ICInstance = OpaqueICInstance*;

enum : OSStatus {
    icPrefNotFoundErr = -666,
    icPermErr = -667, // a URL whose scheme may not be launched
    icPrefDataErr = -668,
    icInternalErr = -669, // the desktop could not open it
    icTruncatedErr = -670,
    icNoURLErr = -673, // no URL in the text
};

OSStatus ICStart(ICInstance* inst, OSType signature);
OSStatus ICStop(ICInstance inst);
// text is Mac Roman; selStart/selEnd give the selection (or the insertion point) and come back
// as the URL's span. The URL (with "mailto:" or "http://" added to bare addresses and host
// names, or the hint's scheme) replaces the contents of `url`.
OSStatus ICParseURL(ICInstance inst, ConstStr255Param hint, const void* data, long len, long* selStart,
    long* selEnd, Handle url);
OSStatus ICLaunchURL(
    ICInstance inst, ConstStr255Param hint, const void* data, long len, long* selStart, long* selEnd);

namespace qb::url {

// The URL found in `text` (UTF-8 or ASCII) around [start, end); empty when there is none.
std::string FindURL(const std::string& text, const std::string& hintScheme, long& start, long& end);
bool SchemeAllowed(const std::string& url);

// icPermErr for a refused scheme.
OSStatus LaunchURL(const std::string& url);
// fnfErr for a missing item, permErr for one that could run code.
OSStatus OpenDocument(const std::string& path);
OSStatus Reveal(const std::string& path);
// Whether opening the item with its default application could run code.
bool MightRunCode(const std::string& path);

// Installs the foreign-send hook that takes "aevt"/"odoc" and "misc"/"mvis" addressed to the
// file manager ("sign" "MACS"): each item of the direct object (a file descriptor) is opened or
// revealed. Other events go to `next` (procNotFound without one).
void InstallFileManagerTarget(qb::ae::ForeignSendHook next = {});

} // namespace qb::url
