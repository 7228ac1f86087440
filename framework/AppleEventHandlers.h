// The routines the Apple Event Manager and the object resolution call: the five handler
// families through which every installed event reaches the scripting objects, the object
// accessor and the other resolution callbacks, the resolution of object specifiers, and the
// comparison of two values for whose-tests. The switchboard installs them at start-up.
#pragma once

#include "platform/appleevents/aeevents.h"
#include "platform/appleevents/aeobjects.h"

class CAppleEvent;

using AppleEventBody = void (*)(CAppleEvent* event, AEDesc* result);

// Wraps the event (the application's NewAppleEvent), runs the body, puts its result into the
// reply as "----" and, after a failure, the error text as "errs"; answers the error code.
OSErr RunAppleEventHandler(const AppleEvent* event, AppleEvent* reply, long refcon, AppleEventBody body);

// The handler families.
OSErr AppEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon);
OSErr ObjectOrAppEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon);
OSErr DirectObjectEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon);
OSErr CreateElementEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon);
OSErr TargetEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon);

// The resolution callbacks.
OSErr ObjectAccessorCallback(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
    DescType keyForm, const AEDesc* keyData, AEDesc* token, SRefCon refcon);
OSErr ObjectCompareCallback(DescType op, const AEDesc* first, const AEDesc* second, Boolean* result);
OSErr ObjectCountCallback(
    DescType desiredClass, DescType containerClass, const AEDesc* container, long* count);
OSErr GetMarkTokenCallback(const AEDesc* containerToken, DescType containerClass, AEDesc* markToken);
OSErr MarkCallback(const AEDesc* token, const AEDesc* markToken, long markCount);
OSErr AdjustMarksCallback(long newStart, long newStop, const AEDesc* markToken);
OSErr GetErrorDescCallback(AEDesc** out);

// Installs the handlers in the switchboard's order, then the accessor and the callbacks.
void InstallFrameworkAppleEventHandlers();
void InstallFrameworkObjectAccessors();
void InstallFrameworkObjectCallbacks();

// AEResolve with the resolution flags; an error leaves a "null" token and raises.
void ResolveObjectSpecifier(const AEDesc* specifier, AEDesc* token);
short SetResolveFlags(short flags); // the previous flags

void HandleEventOnToken(AEDesc* token, CAppleEvent* event, AEDesc* result);
void SendEventToToken(AEDesc* token, CAppleEvent* event);

// Compares two values with a whose-test operator: text (of any length), numbers, booleans,
// and other values for equality; an operator the values do not support raises -1708.
bool CompareDescs(DescType op, const AEDesc* first, const AEDesc* second);
