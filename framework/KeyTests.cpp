#include "framework/KeyTests.h"

#include "platform/events/carbon_events.h"
#include "platform/events/events.h"
#include "platform/fonts/script.h"
#include "platform/resources/resources.h"

namespace {

constexpr UInt16 kKeyUpFlag = 0x80;
constexpr UInt16 kModifiersButCommand = 0xFE00; // modifier bits 9 to 15

Boolean IsUserCancelEventCallback(EventRef event, void*) { return IsUserCancelEventRef(event); }

EventComparatorUPP InitCancelEventUPP() { return NewEventComparatorUPP(&IsUserCancelEventCallback); }

const EventComparatorUPP gCancelEventUPP = InitCancelEventUPP();

} // namespace

bool IsKeyDown(uint8_t keyCode)
{
    KeyMap keys = {};
    GetKeys(keys);
    return (keys[keyCode / 8] >> (keyCode % 8)) & 1;
}

bool IsCancelKeyEvent(const EventRecord& event)
{
    if (event.what != keyDown && event.what != autoKey)
        return false;
    if (!(event.modifiers & cmdKey))
        return false;
    UInt16 keyCode = UInt16((event.message & keyCodeMask) >> 8);
    UInt16 withModifiers = UInt16((event.modifiers & kModifiersButCommand) | keyCode | kKeyUpFlag);
    // The layout in use stands for the Script Manager's cached one.
    const void* layout = qb::events::CurrentKeyLayout();
    Handle layoutResource = nullptr;
    if (!layout) {
        short keyScript = short(GetScriptManagerVariable(smKeyScript));
        layoutResource = GetResource(FourCC("KCHR"), short(GetScriptVariable(keyScript, smScriptKeys)));
        if (layoutResource)
            layout = *layoutResource;
    }
    if (!layout)
        return (event.message & charCodeMask) == '.';
    UInt32 state = 0;
    UInt32 chars = KeyTranslate(layout, withModifiers, &state);
    if (layoutResource)
        ReleaseResource(layoutResource);
    return ((chars >> 16) & 0xFF) == '.' || (chars & 0xFF) == '.';
}

bool UserCancelPending()
{
    return FindSpecificEventInQueue(GetCurrentEventQueue(), gCancelEventUPP, nullptr) != nullptr;
}
