// The program's switchboard: the framework's, with a queue of events the program posts to
// itself. A posted event is returned before the system is asked for one; its value and a copy
// of its text stay at hand while it is handled. Posted activate and deactivate events make the
// window named in their message active or inactive.
#pragma once

#include "framework/Switchboard.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class CExtSwitchboard : public CSwitchboard {
public:
    CExtSwitchboard() = default;
    ~CExtSwitchboard() override = default;

    bool WaitForEvent(EventRecord* event) override;
    void HandleActivate(EventRecord* event) override;
    void HandleDeactivate(EventRecord* event) override;

    // Appends an event with a value and a copy of `length` bytes of `text` (may be null) to
    // the queue. Nothing happens when memory for it cannot be had.
    void PostEvent(const EventRecord& event, int32_t value, const char* text, size_t length);

    // The value and text of the posted event being handled (0 and null for a system event).
    int32_t GetPostedValue() const { return itsPostedValue; }
    const char* GetPostedText() const { return itsPostedText ? itsPostedText->data() : nullptr; }
    size_t PendingPosts() const { return itsQueue.size(); }

private:
    struct PostedEvent {
        EventRecord event;
        int32_t value;
        std::unique_ptr<std::string> text;
    };
    std::deque<PostedEvent> itsQueue;
    int32_t itsPostedValue = 0;
    std::unique_ptr<std::string> itsPostedText;
    bool itsHandlingPosted = false;
};
