// Tracking and receive handlers of windows, and the tracker that sends them the messages of a
// drag moving over our windows.
#include "platform/drag/drag_internal.h"

#include "platform/windows/windows.h"

#include <algorithm>

namespace qb::drag {
namespace {

// Keeps two lists of window handlers, one for tracking and one for receiving, and turns mouse
// positions into calls to them. The drag loops call NoteMouse first, so that handlers see the
// current mouse and attributes, then Tracker::Move, and finish with Drop or Leave. Tracker
// remembers the window it last reported and derives enter and leave messages from the change. For
// copies the matching handlers, so a handler may install or remove others while messages are being
// sent.
struct Handler {
    void* proc = nullptr;
    WindowRecord* window = nullptr; // null: every window without its own
    void* refCon = nullptr;
    // The window is left out on purpose of comparison: one proc with the same refCon installed on
    // windows A and B counts as the same handler when the drag crosses between them.
    bool operator==(const Handler& o) const { return proc == o.proc && refCon == o.refCon; }
};

std::vector<Handler> gTracking;
std::vector<Handler> gReceive;

OSErr Install(std::vector<Handler>& list, void* proc, WindowRecord* w, void* refCon)
{
    if (!proc)
        return paramErr;
    // The key is proc plus window; a different refCon does not make a second installation
    // possible.
    for (auto& h : list)
        if (h.proc == proc && h.window == w)
            return duplicateHandlerErr;
    list.push_back({ proc, w, refCon });
    if (w)
        AttachWindow(w);
    return noErr;
}

OSErr Remove(std::vector<Handler>& list, void* proc, WindowRecord* w)
{
    auto it = std::find_if(
        list.begin(), list.end(), [&](const Handler& h) { return h.proc == proc && h.window == w; });
    if (it == list.end())
        return handlerNotFoundErr;
    list.erase(it);
    return noErr;
}

// A window's own handlers (most recent last), then the ones for every window.
std::vector<Handler> For(const std::vector<Handler>& list, WindowRecord* w)
{
    std::vector<Handler> out;
    // Over no window there are no handlers, not even the ones installed for every window.
    if (!w)
        return out;
    for (auto& h : list)
        if (h.window == w)
            out.push_back(h);
    for (auto& h : list)
        if (!h.window)
            out.push_back(h);
    return out;
}

bool Contains(const std::vector<Handler>& list, const Handler& h)
{
    return std::find(list.begin(), list.end(), h) != list.end();
}

// The handler's result is ignored and exceptions are swallowed, so one failing handler cannot keep
// the message from the rest.
void Send(const Handler& h, DragTrackingMessage message, WindowRecord* w, DragRef d)
{
    try {
        reinterpret_cast<DragTrackingHandlerUPP>(h.proc)(message, w, h.refCon, d);
    } catch (...) {
    }
}

} // namespace

void ResetHandlersForTesting()
{
    gTracking.clear();
    gReceive.clear();
}

WindowRecord* WindowAt(Point global)
{
    WindowPtr w = nullptr;
    WindowPartCode part = FindWindow(global, &w);
    return part != inDesk ? w : nullptr;
}

void NoteMouse(DragRef d, WindowRecord* w, Point p, SInt16 modifiers)
{
    d->mouse = p;
    d->modifiers = modifiers;
    if (d->fromOutside)
        return;
    // Keeps just the has-left bit, which stays set once earned. Going from the sender window to
    // another and back ends with all three bits set.
    d->attributes &= kDragHasLeftSenderWindow;
    if (w)
        d->attributes |= kDragInsideSenderApplication;
    if (w && w == d->senderWindow)
        d->attributes |= kDragInsideSenderWindow;
    else if (d->senderWindow)
        d->attributes |= kDragHasLeftSenderWindow;
}

// Example: H belongs to window A, G to every window. Moving from A to B sends leave-window to H
// and G, leave-handler to H, then enter-window and in-window to G.
void Tracker::Move(DragRef d, WindowRecord* w)
{
    if (current_ && !IsValidWindowPtr(current_))
        current_ = nullptr; // disposed during the drag: no messages for it
    if (w != current_) {
        WindowRecord* old = current_;
        std::vector<Handler> before = For(gTracking, old), after = For(gTracking, w);
        for (auto& h : before)
            Send(h, kDragTrackingLeaveWindow, old, d);
        for (auto& h : before)
            if (!Contains(after, h))
                Send(h, kDragTrackingLeaveHandler, old, d);
        current_ = w;
        for (auto& h : after)
            if (!Contains(before, h))
                Send(h, kDragTrackingEnterHandler, w, d);
        for (auto& h : after)
            Send(h, kDragTrackingEnterWindow, w, d);
    }
    if (current_)
        for (auto& h : For(gTracking, current_))
            Send(h, kDragTrackingInWindow, current_, d);
}

// Harmless when repeated: with no current window, nothing is sent.
void Tracker::Leave(DragRef d) { Move(d, nullptr); }

OSErr Tracker::Drop(DragRef d)
{
    if (current_ && !IsValidWindowPtr(current_))
        current_ = nullptr;
    OSErr result = dragNotAcceptedErr;
    if (current_) {
        // The first receive handler that returns noErr takes the drop and later ones are not
        // asked. One that throws counts as a refusal.
        for (auto& h : For(gReceive, current_)) {
            OSErr st = dragNotAcceptedErr;
            try {
                st = reinterpret_cast<DragReceiveHandlerUPP>(h.proc)(current_, h.refCon, d);
            } catch (...) {
            }
            if (st == noErr) {
                result = noErr;
                break;
            }
        }
    }
    // Leave messages go out after the receive handlers have run, whether or not the drop was
    // taken.
    Leave(d);
    return result;
}

} // namespace qb::drag

using namespace qb::drag;

OSErr InstallTrackingHandler(DragTrackingHandlerUPP handler, WindowRecord* w, void* refCon)
{
    return Install(gTracking, reinterpret_cast<void*>(handler), w, refCon);
}

OSErr InstallReceiveHandler(DragReceiveHandlerUPP handler, WindowRecord* w, void* refCon)
{
    return Install(gReceive, reinterpret_cast<void*>(handler), w, refCon);
}

// Pass the same window, or null, as at installation; otherwise the result is handlerNotFoundErr.
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP handler, WindowRecord* w)
{
    return Remove(gTracking, reinterpret_cast<void*>(handler), w);
}

OSErr RemoveReceiveHandler(DragReceiveHandlerUPP handler, WindowRecord* w)
{
    return Remove(gReceive, reinterpret_cast<void*>(handler), w);
}
