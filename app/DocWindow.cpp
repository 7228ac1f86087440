/*
 * Adds a document window's own title, size limit, move, resize and zoom behaviour on top of
 * CWindow. The topic and database names are kept apart from the plain title, and SetTitle joins
 * them into the text shown. Resizing and zooming ask the document to set the size limits again
 * afterwards. Zooming works with three rectangles, the standard, the alternative and the previous
 * one, and stores the current bounds as the previous one each time.
 */
#include "app/DocWindow.h"

#include "app/AppGlobals.h"
#include "app/EditDoc.h"
#include "database/Preferences.h"
#include "framework/Application.h"
#include "framework/Bureaucrat.h"
#include "framework/Exceptions.h"
#include "platform/backend/keycodes.h"
#include "platform/events/carbon_events.h"
#include "views/Desktop.h"
#include "views/WindowConstraints.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr short kDocWindowID = 600;
constexpr uint32_t kTitleClickModifiers = cmdKey | optionKey | controlKey;
constexpr uint32_t kDividerResizeModifiers = cmdKey | shiftKey | optionKey;

void CopyPString(Str255 to, ConstStr255Param from) { std::memcpy(to, from, size_t(from[0]) + 1); }

// Cuts what does not fit in the 255 characters of a Pascal string: with 250 already there, 5 of 10
// new bytes are copied.
void AppendPString(Str255 to, const unsigned char* bytes, size_t length)
{
    size_t n = std::min(length, size_t(255 - to[0]));
    std::memcpy(to + 1 + to[0], bytes, n);
    to[0] = uint8_t(to[0] + n);
}

} // namespace

void CDocWindow::Init(CEditDoc* document, bool show)
{
    itsDocument = document;
    InitFromResource(kDocWindowID, false, gDesktop, document);
    topicName[0] = 0;
    // The base class is named because the override would return itsTitle, not the title the window
    // was created with.
    CWindow::GetTitle(databaseName);
    // The standard state of a window as large as its limits allow starts as the user state too.
    Point ideal = StandardStateSize();
    IsWindowInStandardState(macWindow, &ideal, &standardState);
    userState = standardState;
    SetFirstClickActs(false);
    hasContextMenu = true; // the background menu
    if (show)
        Select();
}

Rect CDocWindow::GetGlobalInterior()
{
    Rect r;
    GetContentRectGlobal(r);
    return r;
}

void CDocWindow::SetBoundsRect(const Rect& r)
{
    MoveWindow(macWindow, r.left, r.top, false);
    SizeWindow(macWindow, short(r.right - r.left), short(r.bottom - r.top), false);
}

void CDocWindow::SetTitles(ConstStr255Param topic, ConstStr255Param database)
{
    CopyPString(topicName, topic);
    CopyPString(databaseName, database);
    // SetTitle copies its argument into itsTitle, so passing itsTitle itself would have memcpy
    // copy a buffer onto itself. The local copy avoids that.
    Str255 title;
    CopyPString(title, itsTitle);
    SetTitle(title);
}

void CDocWindow::SetTitle(ConstStr255Param title)
{
    CopyPString(itsTitle, title);
    Str255 shown;
    CopyPString(shown, topicName);
    AppendPString(shown, reinterpret_cast<const unsigned char*>(" ["), 2);
    AppendPString(shown, databaseName + 1, databaseName[0]);
    AppendPString(shown, reinterpret_cast<const unsigned char*>("]"), 1);
    CWindow::SetTitle(shown);
}

void CDocWindow::GetTitle(Str255 title) { CopyPString(title, itsTitle); }

void CDocWindow::SetSizeLimits(const Rect& limits)
{
    CWindow::SetSizeLimits(limits);
    // The window manager keeps them while it resizes the window itself.
    HISize minimum { float(limits.left), float(limits.top) };
    HISize maximum { float(limits.right), float(limits.bottom) };
    if (macWindow)
        SetWindowResizeLimits(macWindow, &minimum, &maximum);
}

void CDocWindow::MoveRecorded(EventRecord* event)
{
    bool front = gDesktop && gDesktop->GetTopWindow() == this;
    // Such a click never moves the window, even when there is no target to take the command.
    if (event && (event->modifiers & kTitleClickModifiers) && front && !gInBackground) {
        if (gTarget)
            gTarget->HandleCommand(kTopicsPopUpCommand);
        return;
    }
    CWindow::MoveRecorded(event);
}

void CDocWindow::ResizeRecorded(EventRecord* event)
{
    // The modifiers choose the document's limits for this one resize, so they must be set before
    // the base class runs and reset after it.
    bool dividerMode = event && (event->modifiers & kDividerResizeModifiers);
    if (itsDocument)
        itsDocument->SetWindowSizeLimits(dividerMode);
    CWindow::ResizeRecorded(event);
    if (itsDocument)
        itsDocument->SetWindowSizeLimits(false);
}

void CDocWindow::ZoomRecorded(short part) { ZoomWithModifiers(part, GetCurrentKeyModifiers()); }

void CDocWindow::ZoomWithModifiers(short part, uint32_t modifiers)
{
    if (gPrefFile && gPrefFile->settings.plainZoom) {
        CWindow::ZoomRecorded(part);
        return;
    }
    Point ideal = StandardStateSize();
    IsWindowInStandardState(macWindow, &ideal, &standardState);
    // The previous rectangle is read before the current one replaces it, which makes repeated
    // plain zooms swap the two.
    Rect target = userState;
    Rect current = GetGlobalInterior();
    userState = current;
    if (modifiers & optionKey) {
        if (modifiers & cmdKey) {
            // When the window is already at the rectangle asked for, the target stays the previous
            // one, so the same keys lead back.
            if (!EqualRect(&current, &alternativeState))
                target = alternativeState;
        } else if (!EqualRect(&current, &standardState)) {
            target = standardState;
        }
    }
    // The browser's share does not count as page area. The alternative rectangle is 250 wide, so
    // an allowance of 100 leaves 150 and the right edge moves from 300 to 400.
    if (target.right - target.left - browserAllowance < kMinPageAreaWidth)
        target.right = short(target.left + kMinPageAreaWidth + browserAllowance);
    ConstrainWindowRect(target);
    RaiseOnOSErr(OSErr(SetWindowIdealUserState(macWindow, &target)));
    // Zooming in goes to the user state just set, so this call serves the standard and alternative
    // rectangles too, whatever part was clicked.
    Zoom(inZoomIn);
    if (itsDocument)
        itsDocument->SetWindowSizeLimits(false);
}
