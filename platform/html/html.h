// The HTML renderer: a reference draws one HTML document into a rectangle of a port, scrolled
// to a location, follows clicked links and reports every new URL to its owner.
//
// Pages are laid out by litehtml through our container. Nothing runs and nothing goes to the
// network: style sheets and images load only from file: URLs inside the folder of the page
// shown. A click on a link to a local HTML file shows that file; any other link is handed to
// URL launching (platform/url, which allows only a few schemes), once, on that click.
#pragma once

#include "platform/base/errors.h"
#include "platform/base/types.h"
#include "platform/events/events.h"
#include "platform/files/files.h"
#include "platform/quickdraw/quickdraw.h"

#include <string>

struct HRReferenceRecord;
using HRReference = HRReferenceRecord*;

enum : OSType { kHRRendererHTML32Type = FourCC("ht32") };

enum : OSStatus {
    hrHTMLRenderingLibNotInstalledErr = -5360,
    hrMiscellaneousExceptionErr = -5361,
    hrUnableToResizeHandleErr = -5362,
    hrURLNotHandledErr = -5363,
};

// What a URL-to-file request looks for.
enum URLSourceType : uint16_t {
    kHRLookingForHTMLSource = 1,
    kHRLookingForImage = 2,
    kHRLookingForEmbedded = 3,
    kHRLookingForImageMap = 4,
    kHRLookingForFrame = 5,
};

// Scroll bar states: 1 the owner scrolls the page, 2 the renderer scrolls itself (a position
// inside a page).
enum : short { kHRScrollbarsOwner = 1, kHRScrollbarsRenderer = 2 };

// Called whenever the reference shows a new URL.
using HRNewURLProcPtr
    = OSStatus (*)(const char* url, const char* targetFrame, Boolean addToHistory, void* refCon);
// Called to turn a link into a file.
using HRURLToFSSpecProcPtr = OSStatus (*)(
    const char* rootURL, const char* linkURL, FSSpec* fsspec, URLSourceType urlSourceType, void* refCon);

OSStatus HRNewReference(HRReference* ref, OSType rendererType, GrafPtr port);
OSStatus HRDisposeReference(HRReference ref);
// In the port's coordinates with its origin at (0, 0) (window coordinates).
OSStatus HRSetRenderingRect(HRReference ref, const Rect* renderingRect);
OSStatus HRSetGrowboxCutout(HRReference ref, Boolean allowCutout);
OSStatus HRSetScrollbarState(HRReference ref, short hState, short vState);
OSStatus HRGoToFile(HRReference ref, const FSSpec* file, Boolean addToHistory, Boolean forceRefresh);
OSStatus HRGoToURL(HRReference ref, const char* url, Boolean addToHistory, Boolean forceRefresh);
// h = width, v = height of the laid-out page.
OSStatus HRGetRenderedImageSize(HRReference ref, Point* size);
OSStatus HRScrollToLocation(HRReference ref, Point* location);
// The region is in window coordinates; the port's origin and clip are kept.
OSStatus HRDraw(HRReference ref, RgnHandle updateRgn);
OSStatus HRActivate(HRReference ref);
OSStatus HRDeactivate(HRReference ref);
// Clicks on the reference's links (true when a link was followed) and mouse moves over them;
// while it scrolls itself (state 2) and is active, the arrow, page, home and end keys.
Boolean HRIsHREvent(HRReference ref, const EventRecord* event);
// Drops every reference's image cache; the bytes freed.
SInt32 HRFreeMemory(Size bytes);

OSStatus HRRegisterNewURLUPP(HRNewURLProcPtr proc, HRReference ref, void* refCon);
OSStatus HRUnregisterNewURLUPP(HRReference ref);
OSStatus HRRegisterURLToFSSpecUPP(HRURLToFSSpecProcPtr proc, HRReference ref, void* refCon);
OSStatus HRUnregisterURLToFSSpecUPP(HRReference ref);
// A local file of a link resolved against the root URL; fnfErr for a URL that names none.
OSStatus HRUtilGetFSSpecFromURL(const char* rootURL, const char* linkURL, FSSpec* file);

namespace qb::html {

// The URL shown, empty when none.
std::string CurrentURL(HRReference ref);
// The window point of the first link whose text contains `text`; false when there is none.
bool FindLink(HRReference ref, const std::string& text, Point& where);
// A click at a window point (what HRIsHREvent does with a mouse-down): true when it was on a link.
bool ClickAt(HRReference ref, Point where);
// Where the page is scrolled to.
Point ScrollLocation(HRReference ref);
// The reference is over a link (its cursor would be the pointing hand).
bool OverLink(HRReference ref);

} // namespace qb::html
