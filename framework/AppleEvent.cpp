/*
 * Wraps the Apple Event Manager for both directions: reading the event being handled, and building
 * and sending events to other processes. Manager error codes become exceptions, except where a
 * caller is meant to see an absent value or a result code. Incoming wrappers form a stack through
 * gCurrentAppleEvent, each paired with an object mark, so they must be destroyed in the reverse
 * order of their making. The direct object and insertion location are resolved when first asked
 * for and then kept as tokens that the wrapper owns. An outgoing event is addressed, filled with
 * parameters and then sent; a waiting send keeps the reply for the later reply getters.
 */
#include "framework/AppleEvent.h"

#include "framework/AppleEventHandlers.h"
#include "framework/AppleEventObject.h"
#include "framework/Application.h"
#include "framework/Collection.h"
#include "framework/DescUtilities.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "framework/ToolboxCalls.h"
#include "platform/base/byteio.h"
#include "platform/process/processes.h"
#include "platform/text/numbers.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Top of the stack of wrappers, linked through itsPrevious. Reset pushes; the destructor, or the
// constructor when it fails, pops.
CAppleEvent* gCurrentAppleEvent = nullptr;

namespace {

bool IsSpecifierTree(const AEDesc* desc);

// A list whose items are all object specifiers (or such lists), and not empty.
bool IsListOfSpecifiers(const AEDesc* list)
{
    // An empty list does not count as specifiers, so GetDirectObjectToken hands it on as a plain
    // value instead of resolving it.
    long count = 0;
    if (AECountItems(list, &count) != noErr || count < 1)
        return false;
    for (long i = 1; i <= count; ++i) {
        AEDesc item;
        if (AEGetNthDesc(list, i, typeWildCard, nullptr, &item) != noErr)
            return false;
        // Recurses through IsSpecifierTree for nested lists. The item is a copy made by the
        // manager, so it is disposed before either outcome.
        bool specifier = IsSpecifierTree(&item);
        AEDisposeDesc(&item);
        if (!specifier)
            return false;
    }
    return true;
}

bool IsSpecifierTree(const AEDesc* desc)
{
    if (desc->descriptorType == typeObjectSpecifier)
        return true;
    return desc->descriptorType == typeAEList && IsListOfSpecifiers(desc);
}

// Resolves a specifier, or each specifier of a (nested) list into a list of the same shape.
void ResolveTree(AEDesc* specifier, void*, AEDesc* token) { ResolveObjectSpecifier(specifier, token); }

// Called from a destructor, where an escaping exception would end the program, so whatever the
// check throws is swallowed here.
void DisposeQuietly(AEDesc* desc)
{
    OSErr err = AEDisposeDesc(desc);
    try {
        FW_CHECK(err == noErr, "CAppleEvent");
    } catch (...) {
    }
}

// Reads the code by byte position, not through a cast, so the bytes 'c', 'o', 'r', 'e' give 'core'
// whatever the host's byte order.
OSType CodeOf(const uint8_t bytes[4]) { return qb::ByteReader(bytes, 4).u32(); }

} // namespace

// ---- CAppleEvent ----

CAppleEvent::CAppleEvent() { Reset(); }

CAppleEvent::CAppleEvent(const AppleEvent* event, AppleEvent* reply, long refcon)
{
    Reset();
    try {
        SetEvent(event, reply, refcon);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the link and the
        // mark made by Reset are undone here. Both tokens are still null and need no disposal.
        gCurrentAppleEvent = itsPrevious;
        CAppleEventObject::PopObjectMark();
        throw;
    }
}

void CAppleEvent::Reset()
{
    itsEvent = nullptr;
    itsReply = nullptr;
    itsRefCon = 0;
    itsEventClass = itsEventID = 0;
    itsInteracted = itsDirectIsSpecifier = false;
    // A null token means "not resolved yet" to GetDirectObjectToken and GetInsertionLocation.
    AEInitializeDesc(&itsDirectToken);
    AEInitializeDesc(&itsInsertionToken);
    itsInsertionPosition = 0;
    // The mark first: a refused mark (too many nested events) must leave no wrapper linked.
    CAppleEventObject::PushObjectMark();
    itsPrevious = gCurrentAppleEvent;
    gCurrentAppleEvent = this;
}

CAppleEvent::~CAppleEvent()
{
    // Unlinks unconditionally, which is right only while this wrapper is the innermost one.
    gCurrentAppleEvent = itsPrevious;
    try {
        CAppleEventObject::PopObjectMark();
    } catch (...) {
    }
    DisposeQuietly(&itsDirectToken);
    DisposeQuietly(&itsInsertionToken);
}

// Reads the class and ID once, so that their getters cannot fail later; a missing attribute raises
// here. Tokens already resolved are not cleared, so the event must be set before any token is
// asked for.
void CAppleEvent::SetEvent(const AppleEvent* event, AppleEvent* reply, long refcon)
{
    itsEvent = event;
    itsReply = reply;
    itsRefCon = refcon;
    uint8_t bytes[4];
    GetAttributePtr(keyEventClassAttr, typeType, 4, bytes);
    itsEventClass = CodeOf(bytes);
    GetAttributePtr(keyEventIDAttr, typeType, 4, bytes);
    itsEventID = CodeOf(bytes);
}

OSType CAppleEvent::GetEventClass() { return itsEventClass; }
OSType CAppleEvent::GetEventID() { return itsEventID; }
const AppleEvent* CAppleEvent::GetEvent() { return itsEvent; }
AppleEvent* CAppleEvent::GetReply() { return itsReply; }
long CAppleEvent::GetRefCon() { return itsRefCon; }

bool CAppleEvent::GetDirectObjectToken(AEDesc* token)
{
    // Resolves on the first call only; later calls return the kept token. A missing direct object
    // raises from GetParamDesc.
    if (itsDirectToken.descriptorType == typeNull) {
        AEDesc direct;
        GetParamDesc(keyDirectObject, typeWildCard, &direct);
        bool specifier = IsSpecifierTree(&direct);
        if (specifier) {
            try {
                // The result goes straight into the member, while the unresolved descriptor is
                // disposed on success and on failure alike. The specifier flag is set only after
                // this has succeeded.
                MapDescList(&direct, ResolveTree, nullptr, &itsDirectToken);
            } catch (...) {
                AEDisposeDesc(&direct);
                throw;
            }
            AEDisposeDesc(&direct);
        } else {
            itsDirectToken = direct; // a plain value is never taken for a token
        }
        itsDirectIsSpecifier = specifier;
    }
    *token = itsDirectToken;
    return itsDirectIsSpecifier;
}

void CAppleEvent::GetInsertionLocation(bool required, AEDesc* token, OSType* position)
{
    if (itsInsertionToken.descriptorType == typeNull) {
        AEDesc location;
        // When the parameter cannot be read and is not required, the caller gets the null token
        // and position 0, and nothing is kept, so the next call looks again.
        OSErr err = AEGetParamDesc(itsEvent, keyAEInsertHere, typeInsertionLoc, &location);
        if (err != noErr) {
            if (required)
                RaiseError(err);
            *token = itsInsertionToken;
            *position = itsInsertionPosition;
            return;
        }
        CWatchDesc watchLocation(&location);
        CoerceDescInPlaceOrThrow(typeAERecord, &location);
        AEDesc object;
        RaiseOnOSErr(AEGetKeyDesc(&location, keyAEObject, typeWildCard, &object));
        CWatchDesc watchObject(&object);
        // A null object stays null and is resolved as such; anything else has to be, or become, an
        // object specifier.
        if (object.descriptorType != typeNull)
            CoerceDescInPlaceOrThrow(typeObjectSpecifier, &object);
        // Used when the record names no position. Any failure other than an absent key raises
        // instead of falling back to this.
        OSType pos = kAEBeginning;
        uint8_t bytes[4];
        Size size = 0;
        err = AEGetKeyPtr(&location, keyAEPosition, typeEnumerated, nullptr, bytes, 4, &size);
        if (err == noErr) {
            if (size != 4)
                RaiseError(errAECorruptData);
            pos = CodeOf(bytes);
        } else if (err != errAEDescNotFound) {
            RaiseError(err);
        }
        AEDesc resolved;
        ResolveObjectSpecifier(&object, &resolved);
        // An insertion needs one place, so a result that stands for several objects is refused.
        // From here on the resolved token is disposed by hand before each raise, since on success
        // it passes to the member.
        if (resolved.descriptorType == typeAEList || CAppleEventObject::IsTokenOfList(&resolved)) {
            AEDisposeDesc(&resolved);
            RaiseError(errAENotASingleObject);
        }
        if (pos != kAEBefore && pos != kAEAfter && pos != kAEReplace && pos != kAEBeginning
            && pos != kAEEnd) {
            AEDisposeDesc(&resolved);
            RaiseError(errAECorruptData);
        }
        // Kept only after every check has passed, so a call that raised leaves the wrapper
        // unresolved.
        itsInsertionToken = resolved;
        itsInsertionPosition = pos;
    }
    *token = itsInsertionToken;
    *position = itsInsertionPosition;
}

CArray* CAppleEvent::GetParamArray(const AEDescList* list, DescType type, long itemSize)
{
    auto* array = new CArray(itemSize, 3);
    try {
        long count = 0;
        CountListItems(list, &count);
        // At least one byte, because a negative item size converted to size_t would ask for an
        // enormous buffer.
        std::vector<uint8_t> buffer(size_t(std::max<long>(itemSize, 1)));
        for (long i = 1; i <= count; ++i) {
            Size actual = 0;
            RaiseOnOSErr(AEGetNthPtr(list, i, type, nullptr, nullptr, buffer.data(), itemSize, &actual));
            // The manager copies at most itemSize bytes but reports the item's full size. With an
            // item size of 4, a 6-byte item is therefore refused here and not silently cut.
            if (actual != itemSize)
                RaiseError(errAETypeError);
            array->AppendItem(buffer.data());
        }
    } catch (...) {
        // The caller owns the array only once it is returned, so a failure part of the way through
        // frees it here.
        delete array;
        throw;
    }
    return array;
}

void CAppleEvent::GetListParam(AEKeyword key, AEDescList* out) { GetParamDesc(key, typeAEList, out); }

CArray* CAppleEvent::GetListParamArray(AEKeyword key, DescType type, long itemSize)
{
    AEDescList list;
    GetListParam(key, &list);
    CWatchDesc watch(&list);
    // The list is needed only while its items are copied into the array, so the watch can dispose
    // it on return.
    return GetParamArray(&list, type, itemSize);
}

// The manager sets this attribute while a required parameter is still unread, so "not found" is
// the good result. Ask only after reading the parameters; any other error counts as not having
// them all.
bool CAppleEvent::GotRequiredParams()
{
    AEDesc missed;
    OSErr err = AEGetAttributeDesc(itsEvent, keyMissedKeywordAttr, typeWildCard, &missed);
    if (err == noErr)
        AEDisposeDesc(&missed);
    return err == errAEDescNotFound;
}

void CAppleEvent::CheckRequiredParams()
{
    if (!GotRequiredParams())
        RaiseError(errAEParamMissed);
}

OSErr CAppleEvent::InteractWithUser(long timeout)
{
    // One granted request serves the whole event while the program stays in front. In the
    // background the manager is asked again, even after an earlier grant.
    if (!gInBackground && itsInteracted)
        return noErr;
    OSErr err = AEInteractWithUser(timeout, nullptr, AppleEventIdleProc);
    if (err == noErr)
        itsInteracted = true;
    return err;
}

// The sender's interaction level decides: never-interact refuses; can- and always-interact
// (and an event that says nothing) allow it.
bool CAppleEvent::CanInteract(bool)
{
    uint8_t bytes[4];
    Size size = 0;
    // An attribute that is absent, unreadable or of the wrong size counts as permission.
    if (AEGetAttributePtr(itsEvent, keyInteractLevelAttr, typeSInt32, nullptr, bytes, 4, &size) != noErr
        || size != 4)
        return true;
    // The mask drops the other send mode bits: 0x13 becomes 0x10, which is kAENeverInteract, so
    // the answer is false.
    return (qb::ByteReader(bytes, 4).s32() & kAEInteractMask) != kAENeverInteract;
}

void CAppleEvent::GetAttributeDesc(AEKeyword key, DescType type, AEDesc* out)
{
    RaiseOnOSErr(AEGetAttributeDesc(itsEvent, key, type, out));
}

void CAppleEvent::GetAttributePtr(AEKeyword key, DescType type, long size, void* buffer)
{
    Size actual = 0;
    RaiseOnOSErr(AEGetAttributePtr(itsEvent, key, type, nullptr, buffer, size, &actual));
    // The size must match exactly: a shorter value would leave part of the buffer unset, and a
    // longer one would have been cut.
    if (actual != size)
        RaiseError(errAETypeError);
}

void CAppleEvent::GetParamDesc(AEKeyword key, DescType type, AEDesc* out)
{
    RaiseOnOSErr(AEGetParamDesc(itsEvent, key, type, out));
}

void CAppleEvent::GetParamPtr(AEKeyword key, DescType type, long size, void* buffer)
{
    Size actual = 0;
    RaiseOnOSErr(AEGetParamPtr(itsEvent, key, type, nullptr, buffer, size, &actual));
    if (actual != size)
        RaiseError(errAETypeError);
}

namespace {

// Only "not found" means absent. A parameter that is there but cannot be coerced to the wanted
// type raises, so a malformed event is not mistaken for one that leaves the option out.
bool AECheckOptional(OSErr err)
{
    if (err == noErr)
        return true;
    if (err == errAEDescNotFound)
        return false;
    RaiseError(err);
}

} // namespace

bool CAppleEvent::GetOptionalParamDesc(AEKeyword key, DescType type, AEDesc* out)
{
    AEDesc read;
    if (!AECheckOptional(AEGetParamDesc(itsEvent, key, type, &read)))
        return false; // the output stays as it was
    *out = read;
    return true;
}

bool CAppleEvent::GetOptionalParamPtr(AEKeyword key, DescType type, long size, void* buffer)
{
    Size actual = 0;
    if (!AECheckOptional(AEGetParamPtr(itsEvent, key, type, nullptr, buffer, size, &actual)))
        return false;
    // An absent parameter leaves the buffer alone, but by the time a wrong size raises, the buffer
    // may already have been written.
    if (actual != size)
        RaiseError(errAETypeError);
    return true;
}

OSType CAppleEvent::GetParamCode(AEKeyword key, DescType type)
{
    uint8_t bytes[4];
    GetParamPtr(key, type, 4, bytes);
    return CodeOf(bytes);
}

bool CAppleEvent::GetOptionalParamCode(AEKeyword key, DescType type, OSType* code)
{
    uint8_t bytes[4];
    // Read into local bytes first, so the caller's default in `code` survives when the parameter
    // is absent.
    if (!GetOptionalParamPtr(key, type, 4, bytes))
        return false;
    *code = CodeOf(bytes);
    return true;
}

// ---- OutgoingEvent ----

OutgoingEvent::OutgoingEvent(AEEventClass eventClass, AEEventID eventID, const ProcessSerialNumber* process)
{
    // The two halves are written one after the other, high first, instead of copying the struct,
    // so the address bytes do not depend on the host's byte order.
    std::vector<uint8_t> bytes;
    qb::ByteWriter w(bytes);
    w.u32(process->highLongOfPSN);
    w.u32(process->lowLongOfPSN);
    Make(eventClass, eventID, typeProcessSerialNumber, bytes.data(), 8);
}

OutgoingEvent::OutgoingEvent(AEEventClass eventClass, AEEventID eventID, OSType signature)
{
    std::vector<uint8_t> bytes;
    qb::ByteWriter(bytes).u32(signature);
    Make(eventClass, eventID, typeApplSignature, bytes.data(), 4);
}

void OutgoingEvent::Make(
    AEEventClass eventClass, AEEventID eventID, DescType targetType, const void* target, Size size)
{
    // Both start null: the first SendAndWait disposes the reply before sending, and GetErrorString
    // takes a null reply to mean that none came.
    AEInitializeDesc(&itsEvent);
    AEInitializeDesc(&itsReply);
    AEAddressDesc address;
    CreateDescOrThrow(targetType, target, size, &address);
    CWatchDesc watch(&address);
    RaiseOnOSErr(AECreateAppleEvent(
        eventClass, eventID, &address, kAutoGenerateReturnID, kAnyTransactionID, &itsEvent));
}

OutgoingEvent::~OutgoingEvent()
{
    AEDisposeDesc(&itsEvent);
    AEDisposeDesc(&itsReply);
}

void OutgoingEvent::PutParamPtr(AEKeyword key, DescType type, const void* buffer, Size size)
{
    RaiseOnOSErr(AEPutParamPtr(&itsEvent, key, type, buffer, size));
}

void OutgoingEvent::PutParamDesc(AEKeyword key, AEDesc* desc, bool disposeAfter)
{
    // With disposeAfter the descriptor is gone before any error is raised, so the caller must not
    // dispose it again after a failure.
    OSErr err = AEPutParamDesc(&itsEvent, key, desc);
    if (disposeAfter)
        AEDisposeDesc(desc);
    RaiseOnOSErr(err);
}

void OutgoingEvent::PutInsertionLocation(AEDesc* object, OSType position, bool disposeObject)
{
    AERecord record;
    // Errors are carried along in `err`, not raised at once: each step runs only if the ones
    // before it worked, while the object (if asked) and the record are disposed on every path. The
    // raise comes last.
    OSErr err = AECreateList(nullptr, 0, true, &record);
    if (err == noErr)
        err = AEPutKeyDesc(&record, keyAEObject, object);
    if (disposeObject)
        AEDisposeDesc(object);
    std::vector<uint8_t> bytes;
    qb::ByteWriter(bytes).u32(position);
    if (err == noErr)
        err = AEPutKeyPtr(&record, keyAEPosition, typeEnumerated, bytes.data(), 4);
    if (err == noErr)
        err = AEPutParamDesc(&itsEvent, keyAEInsertHere, &record);
    AEDisposeDesc(&record);
    RaiseOnOSErr(err);
}

long OutgoingEvent::SendAndWait(long timeout, AESendMode mode)
{
    // Drops the reply of an earlier send, so the same event can be sent again without leaking it.
    AEDisposeDesc(&itsReply);
    // A failure to send raises, whereas an error reported by the receiver comes back as the return
    // value; callers have to handle both.
    RaiseOnOSErr(AESend(
        &itsEvent, &itsReply, mode | kAEWaitReply, kAENormalPriority, timeout, AppleEventIdleProc, nullptr));
    uint8_t bytes[4];
    Size size = 0;
    OSErr err = AEGetParamPtr(&itsReply, keyErrorNumber, typeSInt32, nullptr, bytes, 4, &size);
    if (err == errAEDescNotFound)
        return 0;
    RaiseOnOSErr(err);
    if (size != 4)
        RaiseError(errAECorruptData);
    return qb::ByteReader(bytes, 4).s32();
}

void OutgoingEvent::SendNoReply(AESendMode mode)
{
    // The reply is a local, disposed before any raise. itsReply is not touched, so GetErrorString
    // still refers to the last waiting send.
    AppleEvent reply;
    OSErr err = AESend(&itsEvent, &reply, mode | kAENoReply, kAENormalPriority, kAEDefaultTimeout,
        AppleEventIdleProc, nullptr);
    AEDisposeDesc(&reply);
    RaiseOnOSErr(err);
}

void OutgoingEvent::GetErrorString(Str255 out)
{
    out[0] = 0;
    if (itsReply.descriptorType == typeNull)
        return;
    Size size = 0;
    // The text is read in place behind the length byte. The size reported is that of the whole
    // text: a 300-byte message copies 255 bytes and reports 300, which the clamp turns into a
    // valid length. On failure the string stays empty.
    if (AEGetParamPtr(&itsReply, keyErrorString, typeChar, nullptr, out + 1, 255, &size) == noErr)
        out[0] = uint8_t(std::clamp<Size>(size, 0, 255));
}

void OutgoingEvent::GetReplyParamPtr(AEKeyword key, DescType type, void* buffer, Size size)
{
    Size actual = 0;
    RaiseOnOSErr(AEGetParamPtr(&itsReply, key, type, nullptr, buffer, size, &actual));
}

void OutgoingEvent::GetReplyParamDesc(AEKeyword key, DescType type, AEDesc* out)
{
    RaiseOnOSErr(AEGetParamDesc(&itsReply, key, type, out));
}

void OutgoingEvent::SendAndReportError(
    long timeout, AESendMode mode, short alertID, ConstStr255Param extraText)
{
    long error = SendAndWait(timeout, mode);
    if (error == 0)
        return;
    // A Pascal string of length 4 that receives the event ID's bytes in the order they are stored.
    // If the ID cannot be read, its four characters stay zero.
    Str255 id = { 4, 0, 0, 0, 0 };
    uint8_t bytes[4] = {};
    Size size = 0;
    if (AEGetAttributePtr(&itsEvent, keyEventIDAttr, typeType, nullptr, bytes, 4, &size) == noErr)
        std::memcpy(id + 1, bytes, 4);
    Str255 text, number;
    GetErrorString(text);
    NumToString(error, number);
    static const unsigned char kEmpty[] = { 0 };
    fw::SetAlertParams(id, text, number, extraText ? extraText : kEmpty);
    fw::ClassicAlert(0, alertID);
    // The user has already seen the alert, so a silent error unwinds the caller. This method
    // returns normally only when the reply held no error.
    RaiseException(kSilentErr, 0);
}

OSErr OutgoingEvent::FindProcessBySignature(OSType processType, OSType signature, ProcessSerialNumber* out)
{
    // A zero serial number starts the walk at the first process, and each call moves it on to the
    // next. The error at the end of the list is returned as "not found", with `out` untouched.
    ProcessSerialNumber psn { 0, 0 };
    for (;;) {
        OSErr err = GetNextProcess(&psn);
        if (err != noErr)
            return err;
        ProcessInfoRec info;
        info.processInfoLength = 60;
        // A process whose information cannot be read is skipped and does not end the search. Type
        // and signature must both match, and the first match wins.
        if (GetProcessInformation(&psn, &info) == noErr && info.processType == processType
            && info.processSignature == signature) {
            *out = psn;
            return noErr;
        }
    }
}
