/*
 * Puts a first-in, first-out queue ahead of the system's events. PostEvent appends to it, and
 * WaitForEvent takes one entry per call and raises itsHandlingPosted. The activate and deactivate
 * handlers read that flag to choose between the posted window and the framework's handling. Flag,
 * value and text last until the next WaitForEvent.
 */
#include "app/ExtSwitchboard.h"

#include "views/Window.h"

bool CExtSwitchboard::WaitForEvent(EventRecord* event)
{
    // Cleared first, so that a system event never shows the value or text of an earlier post.
    itsPostedValue = 0;
    itsPostedText.reset();
    itsHandlingPosted = false;
    if (itsQueue.empty())
        return CSwitchboard::WaitForEvent(event);
    PostedEvent posted = std::move(itsQueue.front());
    itsQueue.pop_front();
    *event = posted.event;
    itsPostedValue = posted.value;
    itsPostedText = std::move(posted.text);
    itsHandlingPosted = true;
    // A posted null event leaves the queue too, but answers false.
    return event->what != nullEvent;
}

namespace {

void SetPostedWindowActive(EventRecord* event, bool active)
{
    CWindow* window = CWindow::FromMacWindow(reinterpret_cast<WindowRef>(event->message));
    if (!window)
        return;
    if (active)
        window->MakeActive();
    else
        window->MakeInactive();
}

} // namespace

void CExtSwitchboard::HandleActivate(EventRecord* event)
{
    if (itsHandlingPosted)
        SetPostedWindowActive(event, true);
    else
        CSwitchboard::HandleActivate(event);
}

void CExtSwitchboard::HandleDeactivate(EventRecord* event)
{
    if (itsHandlingPosted)
        SetPostedWindowActive(event, false);
    else
        CSwitchboard::HandleDeactivate(event);
}

void CExtSwitchboard::PostEvent(const EventRecord& event, int32_t value, const char* text, size_t length)
{
    try {
        PostedEvent posted { event, value, nullptr };
        if (text)
            posted.text = std::make_unique<std::string>(text, length);
        itsQueue.push_back(std::move(posted));
    } catch (...) {
        // A post that cannot be had is dropped.
    }
}
