// Building scripts in tests: descriptors, object specifiers and Apple events sent to our own
// process, with the reply's error number, error text and result.
#pragma once

#include "platform/appleevents/aeevents.h"
#include "platform/appleevents/aeobjects.h"

#include <string>

namespace qbtest {

AEDesc CodeDesc(DescType type, OSType code); // "type", "enum", "abso", ...
AEDesc LongDesc(long value);
AEDesc BoolDesc(bool value);
AEDesc TextDesc(const std::string& text);
AEDesc NullDesc();
std::string DescText(const AEDesc* desc);
OSType DescCode(const AEDesc* desc);
long DescLong(const AEDesc* desc);

// An object specifier; the container ("null" for the application) and the key data are disposed.
AEDesc Specifier(DescType cls, AEDesc container, DescType form, AEDesc key);
AEDesc PropertySpecifier(DescType property, AEDesc container);
AEDesc RangeSpecifier(DescType cls, AEDesc container, long first, long last);

// An event to this process; a given direct object is put and disposed.
AppleEvent SelfEvent(AEEventClass cls, AEEventID id, AEDesc* direct = nullptr);
void PutParam(AppleEvent* event, AEKeyword key, AEDesc value); // disposes the value

struct ScriptReply {
    OSErr error = noErr; // the reply's "errn"
    std::string errorText; // its "errs"
    AEDesc result; // its "----" ("null" when none); the caller disposes it
};
// Sends with a reply and waits; the event is disposed.
ScriptReply SendScript(AppleEvent* event);

// The class and ID of an event.
std::pair<OSType, OSType> EventCodes(const AppleEvent* event);

} // namespace qbtest
