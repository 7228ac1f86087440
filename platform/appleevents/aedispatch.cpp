// The handler table, dispatch, sending to ourselves, posted events, interaction and the hooks.
#include "platform/appleevents/aeevents.h"

#include <deque>
#include <vector>

#include "platform/appleevents/aestore.h"
#include "platform/base/byteio.h"

using qb::ByteReader;
using qb::ByteWriter;

using namespace qb::ae::detail;

namespace {

struct HandlerEntry {
    AEEventClass eventClass;
    AEEventID eventID;
    AEEventHandlerUPP handler;
    SRefCon refcon;
};

// A queued event owns its descriptor's storage until AEProcessAppleEvent or ResetAppleEventState
// disposes it. onReply may be empty, which means nobody wants the reply.
struct PendingEvent {
    AppleEvent event;
    qb::ae::ReplyCallback onReply;
};

// All state of the dispatcher, shared by every function below through S(). There is no locking
// here.
struct State {
    std::vector<HandlerEntry> appHandlers;
    std::vector<HandlerEntry> sysHandlers;
    std::vector<AppleEvent> currentEvents; // shallow copies, innermost last
    std::deque<PendingEvent> pending;
    ProcessSerialNumber ownProcess { 0, kCurrentProcess };
    // 0 means no signature has been set, and IsOwnAddress then matches no signature target.
    OSType ownSignature = 0;
    AEInteractAllowed interactionAllowed = kAEInteractWithLocal;
    qb::ae::RecordingHook recordingHook;
    qb::ae::ForeignSendHook foreignSendHook;
};

// The state is built on first use, so handlers can be installed from other static initializers
// without depending on their order.
State& S()
{
    static State state;
    return state;
}

std::vector<HandlerEntry>& Table(bool system) { return system ? S().sysHandlers : S().appHandlers; }

// Compares codes literally: a wildcard matches only an entry installed with that same wildcard.
// Installing and looking up handlers needs this; dispatch uses FindHandler.
const HandlerEntry* FindExact(const std::vector<HandlerEntry>& table, AEEventClass cls, AEEventID id)
{
    for (const HandlerEntry& e : table)
        if (e.eventClass == cls && e.eventID == id)
            return &e;
    return nullptr;
}

// Tries the pairs from most to least specific: class and ID, class with any ID, any class with the
// ID, then any with any. An entry for the whole class thus beats one for the ID alone, whichever
// was installed first.
const HandlerEntry* FindHandler(const std::vector<HandlerEntry>& table, AEEventClass cls, AEEventID id)
{
    const AEEventClass classes[] = { cls, cls, typeWildCard, typeWildCard };
    const AEEventID ids[] = { id, typeWildCard, id, typeWildCard };
    for (int i = 0; i < 4; ++i)
        if (const HandlerEntry* e = FindExact(table, classes[i], ids[i]))
            return e;
    return nullptr;
}

OSErr RunHandler(const HandlerEntry& entry, const AppleEvent* event, AppleEvent* reply)
{
    return Guarded([&] { return entry.handler(event, reply, entry.refcon); });
}

// Codes are stored big-endian, hence the reader instead of a cast. *code is written on failure
// too, so only the returned error tells whether it means anything.
OSErr ReadCode(const AppleEvent* event, AEKeyword key, OSType* code)
{
    Size size = 0;
    uint8_t bytes[4] = {};
    OSErr err = AEGetAttributePtr(event, key, typeType, nullptr, bytes, 4, &size);
    if (err == noErr && size != 4)
        err = errAECorruptData;
    *code = ByteReader(bytes, 4).u32();
    return err;
}

OSErr PutLongParam(AppleEvent* event, AEKeyword key, SInt32 value)
{
    std::vector<uint8_t> bytes;
    ByteWriter(bytes).s32(value);
    return AEPutParamPtr(event, key, typeSInt32, bytes.data(), 4);
}

// Only typeSInt16 is written in two bytes; any other type gets four. The value 1 becomes 00 01 or
// 00 00 00 01. Larger values are narrowed without a check.
OSErr PutAttr(AppleEvent* event, AEKeyword key, DescType type, int64_t value)
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    if (type == typeSInt16)
        w.s16(int16_t(value));
    else
        w.s32(int32_t(value));
    return AEPutAttributePtr(event, key, type, bytes.data(), Size(bytes.size()));
}

// Encodes the process number as eight bytes, high half first, the layout IsOwnAddress reads back.
// The caller disposes the result.
OSErr OwnAddress(AEAddressDesc* out)
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.u32(S().ownProcess.highLongOfPSN);
    w.u32(S().ownProcess.lowLongOfPSN);
    return AECreateDesc(typeProcessSerialNumber, bytes.data(), 8, out);
}

bool IsOwnAddress(const AEAddressDesc* target)
{
    Size size = AEGetDescDataSize(target);
    uint8_t bytes[8] = {};
    if (target->descriptorType == typeProcessSerialNumber && size == 8) {
        AEGetDescData(target, bytes, 8);
        ByteReader r(bytes, 8);
        uint32_t high = r.u32(), low = r.u32();
        // The kCurrentProcess form always means ourselves, even after SetOwnProcess has set a real
        // process number.
        return (high == 0 && low == kCurrentProcess)
            || (high == S().ownProcess.highLongOfPSN && low == S().ownProcess.lowLongOfPSN);
    }
    if (target->descriptorType == typeApplSignature && size == 4) {
        AEGetDescData(target, bytes, 4);
        ByteReader r(bytes, 4);
        // The test against 0 keeps a target signature of 0 from matching while our own is unset.
        return S().ownSignature != 0 && r.u32() == S().ownSignature;
    }
    return false;
}

// A missing attribute, a failed read and a value that is not four bytes long all give the
// fallback, so callers cannot tell these cases apart.
SInt32 ReadLongAttr(const AppleEvent* event, AEKeyword key, SInt32 fallback)
{
    SInt32 v = 0;
    Size size = 0;
    uint8_t bytes[4] = {};
    if (AEGetAttributePtr(event, key, typeSInt32, nullptr, bytes, 4, &size) != noErr || size != 4)
        return fallback;
    ByteReader r(bytes, 4);
    v = r.s32();
    return v;
}

} // namespace

// --- Handler table ---

OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
    SRefCon handlerRefcon, Boolean isSysHandler)
{
    if (!handler)
        return paramErr;
    auto& table = Table(isSysHandler);
    // Replacing in place keeps at most one entry per pair in each table. FindExact and
    // AERemoveEventHandler stop at the first match and rely on that.
    for (HandlerEntry& e : table)
        if (e.eventClass == theAEEventClass && e.eventID == theAEEventID) {
            e.handler = handler;
            e.refcon = handlerRefcon;
            return noErr;
        }
    table.push_back({ theAEEventClass, theAEEventID, handler, handlerRefcon });
    return noErr;
}

OSErr AERemoveEventHandler(
    AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler, Boolean isSysHandler)
{
    auto& table = Table(isSysHandler);
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->eventClass == theAEEventClass && it->eventID == theAEEventID) {
            // A null handler removes whatever is installed for the pair. Otherwise the handler
            // must be the installed one, so a caller cannot remove a replacement put in by someone
            // else.
            if (handler && it->handler != handler)
                return errAEHandlerNotFound;
            table.erase(it);
            return noErr;
        }
    return errAEHandlerNotFound;
}

OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP* handler,
    SRefCon* handlerRefcon, Boolean isSysHandler)
{
    const HandlerEntry* e = FindExact(Table(isSysHandler), theAEEventClass, theAEEventID);
    if (!e)
        return errAEHandlerNotFound;
    if (handler)
        *handler = e->handler;
    if (handlerRefcon)
        *handlerRefcon = e->refcon;
    return noErr;
}

// --- Dispatch ---

namespace qb::ae {

OSErr DispatchAppleEvent(const AppleEvent* event, AppleEvent* reply)
{
    if (!event)
        return paramErr;
    OSType cls = 0, id = 0;
    if (ReadCode(event, keyEventClassAttr, &cls) != noErr || ReadCode(event, keyEventIDAttr, &id) != noErr)
        return errAENotAppleEvent;
    // Handlers always receive a reply pointer. A null descriptor behind it tells them, and the
    // error step below, that no reply is wanted.
    AppleEvent noReply;
    if (!reply)
        reply = &noReply;

    // Pushed before any handler runs so that AEGetTheCurrentEvent and AEInteractWithUser see this
    // event. A handler that sends another event nests one level deeper, and the pop below makes
    // this event current again.
    S().currentEvents.push_back(*event);
    OSErr result = errAEEventNotHandled;
    bool handled = false;
    if (const HandlerEntry* e = FindHandler(S().appHandlers, cls, id)) {
        HandlerEntry entry = *e; // the handler may change the table
        result = RunHandler(entry, event, reply);
        // Only errAEEventNotHandled passes the event on to the system table. Any other result,
        // including a real error, is final. If no handler matches in either table,
        // errAEEventNotHandled is returned.
        handled = result != errAEEventNotHandled;
    }
    if (!handled) {
        if (const HandlerEntry* e = FindHandler(S().sysHandlers, cls, id)) {
            HandlerEntry entry = *e;
            result = RunHandler(entry, event, reply);
        }
    }
    S().currentEvents.pop_back();

    // A failure is recorded in the reply only if the handler did not put its own error number
    // there, so the handler's more specific value wins.
    if (result != noErr && reply->descriptorType != typeNull) {
        Size size = 0;
        if (AESizeOfParam(reply, keyErrorNumber, nullptr, &size) == errAEDescNotFound)
            PutLongParam(reply, keyErrorNumber, result);
    }
    return result;
}

// Builds the empty answer that a handler fills in. It copies the event's return ID and transaction
// ID so that the sender can match the answer to its request. An event lacking either attribute
// yields an error, and reply stays null.
OSErr MakeReplyEvent(const AppleEvent* event, AppleEvent* reply)
{
    if (!event || !reply)
        return paramErr;
    AEInitializeDesc(reply);
    uint8_t rtid[2] = {};
    uint8_t tran[4] = {};
    Size size = 0;
    OSErr err = AEGetAttributePtr(event, keyReturnIDAttr, typeSInt16, nullptr, rtid, 2, &size);
    if (err == noErr)
        err = AEGetAttributePtr(event, keyTransactionIDAttr, typeSInt32, nullptr, tran, 4, &size);
    if (err != noErr)
        return err;
    AEAddressDesc address;
    err = OwnAddress(&address);
    if (err != noErr)
        return err;
    ByteReader r1(rtid, 2), r2(tran, 4);
    AEReturnID returnID = r1.s16();
    // kAutoGenerateReturnID would ask for a fresh ID instead of repeating the event's, so it is
    // replaced by 0.
    err = AECreateAppleEvent(kCoreEventClass, kAEAnswer, &address,
        returnID == kAutoGenerateReturnID ? 0 : returnID, r2.s32(), reply);
    AEDisposeDesc(&address);
    return err;
}

// On success the queue takes over the event's storage and the caller's descriptor becomes null, so
// disposing it afterwards does no harm. On paramErr the caller still owns the event.
OSErr PostAppleEvent(AppleEvent* event, ReplyCallback onReply)
{
    if (!event || event->descriptorType != typeAppleEvent)
        return paramErr;
    S().pending.push_back({ *event, std::move(onReply) });
    AEInitializeDesc(event);
    return noErr;
}

bool HasPendingAppleEvents() { return !S().pending.empty(); }

void SetOwnProcess(const ProcessSerialNumber& psn) { S().ownProcess = psn; }
void SetOwnSignature(OSType signature) { S().ownSignature = signature; }
void SetRecordingHook(RecordingHook hook) { S().recordingHook = std::move(hook); }
void SetForeignSendHook(ForeignSendHook hook) { S().foreignSendHook = std::move(hook); }

// Queued events own their data and must be disposed before the queue is cleared. Their reply
// callbacks are dropped without being called. currentEvents is not touched, since its entries
// belong to dispatches still running.
void ResetAppleEventState()
{
    State& s = S();
    s.appHandlers.clear();
    s.sysHandlers.clear();
    for (PendingEvent& p : s.pending)
        AEDisposeDesc(&p.event);
    s.pending.clear();
    s.ownProcess = { 0, kCurrentProcess };
    s.ownSignature = 0;
    s.interactionAllowed = kAEInteractWithLocal;
    s.recordingHook = nullptr;
    s.foreignSendHook = nullptr;
    detail::ResetCoercionHandlers();
    detail::ResetObjectState();
}

} // namespace qb::ae

// The event record is ignored; each call handles the oldest posted event. With an empty queue it
// returns errAENotAppleEvent, so callers can test HasPendingAppleEvents first.
OSErr AEProcessAppleEvent(const EventRecord*)
{
    if (S().pending.empty())
        return errAENotAppleEvent;
    // The event leaves the queue before it is dispatched, so a handler may post or process further
    // events without meeting this one again.
    PendingEvent p = std::move(S().pending.front());
    S().pending.pop_front();
    AppleEvent reply;
    // Without a callback the reply stays null, and DispatchAppleEvent then adds no error number.
    // If building the reply fails, the event is still dispatched with a null reply.
    if (p.onReply)
        qb::ae::MakeReplyEvent(&p.event, &reply);
    OSErr result = qb::ae::DispatchAppleEvent(&p.event, &reply);
    if (p.onReply) {
        // An exception from the callback is dropped so that both descriptors below are still
        // disposed. The callback only borrows the reply and must duplicate it to keep it.
        try {
            p.onReply(&reply, result);
        } catch (...) {
        }
    }
    AEDisposeDesc(&reply);
    AEDisposeDesc(&p.event);
    return result;
}

OSErr AEGetTheCurrentEvent(AppleEvent* theAppleEvent)
{
    if (!theAppleEvent)
        return paramErr;
    AEInitializeDesc(theAppleEvent);
    // This is a shallow copy sharing the handle of the event being dispatched. The caller must not
    // dispose it, and must duplicate it to use it after the handler returns.
    if (!S().currentEvents.empty())
        *theAppleEvent = S().currentEvents.back();
    return noErr;
}

// --- Sending ---

OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode, AESendPriority,
    long timeOutInTicks, AEIdleUPP, AEFilterUPP)
{
    // Cleared first so that every early return leaves the caller a null reply that can be
    // disposed.
    if (reply)
        AEInitializeDesc(reply);
    if (!theAppleEvent)
        return paramErr;
    AEAddressDesc target;
    OSErr err = AEGetAttributeDesc(theAppleEvent, keyAddressAttr, typeWildCard, &target);
    if (err == errAEDescNotFound)
        return errAEUnknownAddressType;
    if (err != noErr)
        return err;
    bool own = IsOwnAddress(&target);
    AEDisposeDesc(&target);
    if (!own) {
        if (!S().foreignSendHook)
            return procNotFound;
        AppleEvent foreignReply;
        // The hook runs from a local copy, so it may install another hook while it is running.
        qb::ae::ForeignSendHook hook = S().foreignSendHook;
        err = Guarded([&] { return hook(theAppleEvent, &foreignReply, sendMode, timeOutInTicks); });
        // The reply is handed over even when the hook reports an error; the caller then owns it.
        if (reply)
            *reply = foreignReply;
        else
            AEDisposeDesc(&foreignReply);
        return err;
    }

    // The handler gets its own copy, marked with where it came from and how it may interact.
    AppleEvent delivered;
    // From here each step runs only while err is noErr, so the first error is kept and a single
    // cleanup below covers the whole chain.
    err = AEDuplicateDesc(theAppleEvent, &delivered);
    AEAddressDesc from;
    if (err == noErr)
        err = OwnAddress(&from);
    if (err == noErr) {
        err = AEPutAttributeDesc(&delivered, keyOriginalAddressAttr, &from);
        AEDisposeDesc(&from);
    }
    // A send mode without interaction bits is stored as kAECanInteract, the same value
    // AEInteractWithUser assumes when the attribute is missing.
    SInt32 interact = sendMode & kAEInteractMask;
    if (err == noErr)
        err = PutAttr(&delivered, keyEventSourceAttr, typeSInt16, kAESameProcess);
    if (err == noErr)
        err = PutAttr(&delivered, keyInteractLevelAttr, typeSInt32, interact ? interact : kAECanInteract);
    if (err == noErr)
        err = PutAttr(&delivered, keyTimeoutAttr, typeSInt32, timeOutInTicks);
    if (err != noErr) {
        AEDisposeDesc(&delivered);
        return err;
    }

    // Recording comes before the kAEDontExecute test, so an event can be recorded without being
    // run. The hook sees the delivered copy with its added attributes and must not keep it, since
    // it is disposed below.
    if (!(sendMode & kAEDontRecord) && S().recordingHook) {
        qb::ae::RecordingHook hook = S().recordingHook;
        try {
            hook(&delivered, sendMode);
        } catch (...) {
        }
    }
    if (sendMode & kAEDontExecute) {
        AEDisposeDesc(&delivered);
        return noErr;
    }

    AESendMode replyMode = sendMode & kAEReplyMask;
    AppleEvent replyEvent;
    // Other reply modes leave replyEvent null, which tells the handler that nobody will read an
    // answer.
    if (replyMode == kAEWaitReply || replyMode == kAEQueueReply) {
        err = qb::ae::MakeReplyEvent(&delivered, &replyEvent);
        if (err != noErr) {
            AEDisposeDesc(&delivered);
            return err;
        }
    }
    // The handler's result is not returned. If it fails with -43 under kAEWaitReply, AESend gives
    // noErr and the reply's keyErrorNumber holds -43, unless the handler set its own.
    qb::ae::DispatchAppleEvent(&delivered, &replyEvent);
    AEDisposeDesc(&delivered);

    // Exactly one branch settles who owns the reply: the caller, the queue, or nobody. Waiting
    // with a null reply pointer falls through to the disposal.
    if (replyMode == kAEWaitReply && reply)
        *reply = replyEvent;
    else if (replyMode == kAEQueueReply)
        qb::ae::PostAppleEvent(&replyEvent);
    else
        AEDisposeDesc(&replyEvent);
    return noErr;
}

// --- Interaction ---

OSErr AEInteractWithUser(long, NMRec*, AEIdleUPP)
{
    // Outside a dispatch there is no sender to restrict us, so interaction is allowed.
    if (S().currentEvents.empty())
        return noErr;
    const AppleEvent* event = &S().currentEvents.back();
    // The event's own level is checked first, and kAENeverInteract refuses whatever
    // AESetInteractionAllowed chose.
    if ((ReadLongAttr(event, keyInteractLevelAttr, kAECanInteract) & kAEInteractMask) == kAENeverInteract)
        return errAENoUserInteraction;
    SInt32 source = kAEUnknownSource;
    uint8_t bytes[2] = {};
    Size size = 0;
    if (AEGetAttributePtr(event, keyEventSourceAttr, typeSInt16, nullptr, bytes, 2, &size) == noErr
        && size == 2)
        source = ByteReader(bytes, 2).s16();
    bool fromUs = source == kAESameProcess || source == kAEDirectCall;
    // Only kAEInteractWithSelf restricts by source; the other levels accept any. A missing source
    // stays kAEUnknownSource and counts as not from us.
    if (S().interactionAllowed == kAEInteractWithSelf && !fromUs)
        return errAENoUserInteraction;
    return noErr;
}

OSErr AESetInteractionAllowed(AEInteractAllowed level)
{
    // The range test relies on the levels being ordered from kAEInteractWithSelf up to
    // kAEInteractWithAll. A refused value leaves the previous level in force.
    if (level < kAEInteractWithSelf || level > kAEInteractWithAll)
        return paramErr;
    S().interactionAllowed = level;
    return noErr;
}

OSErr AEGetInteractionAllowed(AEInteractAllowed* level)
{
    if (!level)
        return paramErr;
    *level = S().interactionAllowed;
    return noErr;
}
