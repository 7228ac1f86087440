// Apple events: creation, attributes and parameters, the handler table, dispatch, sending to
// ourselves, replies, interaction with the user, and the entry points for events that arrive
// from outside code.
#pragma once

#include <functional>

#include "platform/appleevents/aedesc.h"

struct EventRecord;
struct MacRegion;
struct NMRec;

using AEEventHandlerProcPtr
    = OSErr (*)(const AppleEvent* theAppleEvent, AppleEvent* reply, SRefCon handlerRefcon);
using AEEventHandlerUPP = AEEventHandlerProcPtr;
using AEIdleProcPtr = Boolean (*)(EventRecord* theEvent, long* sleepTime, MacRegion*** mouseRgn);
using AEIdleUPP = AEIdleProcPtr;
using AEFilterProcPtr
    = Boolean (*)(EventRecord* theEvent, long returnID, long transactionID, const AEAddressDesc* sender);
using AEFilterUPP = AEFilterProcPtr;

inline AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr p) { return p; }
inline void DisposeAEEventHandlerUPP(AEEventHandlerUPP) { }
inline AEIdleUPP NewAEIdleUPP(AEIdleProcPtr p) { return p; }
inline void DisposeAEIdleUPP(AEIdleUPP) { }

// --- Events ---
// A return ID of kAutoGenerateReturnID takes the next from a process-wide counter. The target
// (may be null) becomes the "addr" attribute.
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEAddressDesc* target,
    AEReturnID returnID, AETransactionID transactionID, AppleEvent* result);

// Parameters. Reading marks a parameter as read, which "miss" reports on.
OSErr AEPutParamPtr(
    AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr, Size dataSize);
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetParamDesc(
    const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result);
OSErr AESizeOfParam(
    const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize);
OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword);

// Attributes. "miss" is computed: the first parameter not yet read that is not listed in "optk",
// as "type"; errAEDescNotFound when every required parameter was read.
OSErr AEPutAttributePtr(
    AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr, Size dataSize);
OSErr AEPutAttributeDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetAttributeDesc(
    const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result);
OSErr AESizeOfAttribute(
    const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize);

// --- Handler table ---
// Dispatch looks for (class, ID), then (class, "****"), ("****", ID) and ("****", "****"), in the
// application table first; a handler answering errAEEventNotHandled passes the event on to the
// system table.
OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
    SRefCon handlerRefcon, Boolean isSysHandler);
// A null handler removes whatever is installed for the pair.
OSErr AERemoveEventHandler(
    AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler, Boolean isSysHandler);
OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP* handler,
    SRefCon* handlerRefcon, Boolean isSysHandler);

// --- Sending ---
// Events addressed to ourselves ("psn " {0, kCurrentProcess} or our own, "sign" of our signature)
// run their handler synchronously. kAEWaitReply hands the reply back; kAEQueueReply posts it as an
// "aevt"/"ansr" event; kAENoReply gives the handler a null reply. kAEDontExecute records without
// running the handler; kAEDontRecord runs without recording. A handler's error reaches the sender
// as the reply's "errn"; AESend itself reports only delivery errors. Other targets go to the
// foreign-send hook (procNotFound without one).
OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode,
    AESendPriority sendPriority, long timeOutInTicks, AEIdleUPP idleProc, AEFilterUPP filterProc);

// The event being handled (a copy of the descriptor, not to be disposed), or a null descriptor.
OSErr AEGetTheCurrentEvent(AppleEvent* theAppleEvent);

// Hands the oldest posted event (see qb::ae::PostAppleEvent) to the handler table. The event
// record itself is not read. errAENotAppleEvent when nothing is pending.
OSErr AEProcessAppleEvent(const EventRecord* theEventRecord);

// --- Interaction ---
// There is no remote sender: interaction is allowed unless the event being handled was sent with
// kAENeverInteract, or came from outside while only interaction with ourselves is allowed.
OSErr AEInteractWithUser(long timeOutInTicks, NMRec* nmReqPtr, AEIdleUPP idleProc);
OSErr AESetInteractionAllowed(AEInteractAllowed level);
OSErr AEGetInteractionAllowed(AEInteractAllowed* level);

namespace qb::ae {

// Hands an incoming event to the handler table now, as AEProcessAppleEvent does for posted events.
// `reply` may be a null descriptor (no reply wanted) or an event made with MakeReplyEvent. The
// handler's result is returned and, when it is an error, also put into the reply as "errn".
OSErr DispatchAppleEvent(const AppleEvent* event, AppleEvent* reply);

// The "aevt"/"ansr" reply to an event: same return and transaction IDs.
OSErr MakeReplyEvent(const AppleEvent* event, AppleEvent* reply);

// Queues an event from outside code (or a queued reply); takes over *event (left null). When
// given, onReply receives the reply and the handler's result after dispatch.
using ReplyCallback = std::function<void(const AppleEvent* reply, OSErr handlerResult)>;
OSErr PostAppleEvent(AppleEvent* event, ReplyCallback onReply = {});
bool HasPendingAppleEvents();

// Our own address for AESend.
void SetOwnProcess(const ProcessSerialNumber& psn);
void SetOwnSignature(OSType signature);

// Recording: called with every event sent to ourselves without kAEDontRecord, before it runs.
using RecordingHook = std::function<void(const AppleEvent* event, AESendMode mode)>;
void SetRecordingHook(RecordingHook hook);

// Events for other processes. Without a hook they fail with procNotFound.
using ForeignSendHook
    = std::function<OSErr(const AppleEvent* event, AppleEvent* reply, AESendMode mode, long timeOutInTicks)>;
void SetForeignSendHook(ForeignSendHook hook);

// Test hook: forgets every handler, coercion handler, accessor, callback, hook and pending event.
void ResetAppleEventState();

} // namespace qb::ae
