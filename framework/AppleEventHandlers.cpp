/*
 * Connects the Apple Event Manager to the application's scripting objects. An incoming event
 * passes through RunAppleEventHandler, which wraps it, runs one of five bodies that choose the
 * object to receive it, and fills the reply. Resolving an object specifier runs the other way:
 * AEResolve calls back into the accessor, comparison, counting and marking callbacks, which turn
 * tokens into live objects and forward the request to them. Exceptions raised by the objects
 * become OSErr codes before control returns to the manager. The resolve flags are shared state
 * that affects later resolutions, including those nested inside a comparison.
 */
#include "framework/AppleEventHandlers.h"

#include "framework/AppleEvent.h"
#include "framework/AppleEventObject.h"
#include "framework/Application.h"
#include "framework/DescUtilities.h"
#include "framework/ErrorReport.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/text/charclass.h"
#include "platform/text/compare.h"

#include <cstring>
#include <vector>

namespace {

short gResolveFlags = kAEIDoMinimum;
// Lives for the whole run, because GetErrorDescCallback hands out its address and not a copy.
AEDesc gErrorDesc;

// The accessor's arguments while it maps over a list of containers.
struct AccessorParams {
    DescType desiredClass;
    DescType containerClass;
    DescType keyForm;
    // Borrowed from the arguments of ObjectAccessorCallback, so the struct is usable only during
    // that one call.
    const AEDesc* keyData;
    long refcon;
};

// A callback's answer: noErr, a CException's code, or -1708 for anything else.
template <typename F> OSErr Answer(F&& work)
{
    // The callbacks do their work inside this try because no exception may travel through the
    // Apple Event Manager that called them.
    try {
        work();
        return noErr;
    } catch (const CException& e) {
        return e.error;
    } catch (...) {
        return errAEEventNotHandled;
    }
}

CAppleEventObject* App()
{
    // The bodies rely on a pointer that is not null; with no application object the event is
    // refused instead.
    CAppleEventObject* app = ApplicationObject();
    if (!app)
        RaiseEventNotHandled();
    return app;
}

// Adapter for a mapping helper that passes its context untyped: the pointer given along with this
// function must be the CAppleEvent itself.
void HandleOnTokenMap(AEDesc* token, void* event, AEDesc* result)
{
    HandleEventOnToken(token, static_cast<CAppleEvent*>(event), result);
}

void SendToTokenProc(AEDesc* token, void* event)
{
    SendEventToToken(token, static_cast<CAppleEvent*>(event));
}

void AccessorOnToken(AEDesc* containerToken, void* context, AEDesc* result)
{
    // The object behind the container token makes the element token, so the container's class
    // decides how its elements are found.
    const auto* p = static_cast<const AccessorParams*>(context);
    CAppleEventObject::GetTokenObject(containerToken)
        ->GetElementToken(
            p->desiredClass, containerToken, p->containerClass, p->keyForm, p->keyData, result, p->refcon);
}

// ---- Bodies ----

void AppEventBody(CAppleEvent* event, AEDesc* result) { App()->HandleAppleEvent(event, result); }

// When the direct object names objects, the event goes to them and `result` stays null; a command
// that has to answer something belongs to DirectObjectEventBody. Otherwise the application handles
// the event and may fill the result.
void ObjectOrAppEventBody(CAppleEvent* event, AEDesc* result)
{
    AEDesc token;
    if (event->GetDirectObjectToken(&token))
        ForEachDescItem(&token, SendToTokenProc, event);
    else
        App()->HandleAppleEvent(event, result);
}

void DirectObjectEventBody(CAppleEvent* event, AEDesc* result)
{
    AEDesc token;
    bool specifier = event->GetDirectObjectToken(&token);
    AEDesc target = token;
    // GetTokenObject reads a null descriptor as the application, so blanking the target is what
    // routes the event there.
    if (!specifier)
        AEInitializeDesc(&target); // the application reads the plain value itself
    MapDescList(&target, HandleOnTokenMap, event, result);
}

void CreateElementEventBody(CAppleEvent* event, AEDesc* result)
{
    AEDesc token;
    OSType position = 0;
    event->GetInsertionLocation(false, &token, &position);
    if (token.descriptorType == typeNull)
        return App()->HandleAppleEvent(event, result);
    CAppleEventObject* target = CAppleEventObject::GetTokenObject(&token);
    // A new element placed before, after or instead of an object becomes its sibling, so the
    // container has to create it. For other positions, such as the beginning, the named object
    // creates it inside itself. "Before paragraph 3" therefore goes to the object that holds the
    // paragraphs.
    if (position == kAEBefore || position == kAEAfter || position == kAEReplace) {
        target = target->GetContainer();
        if (!target)
            RaiseEventNotHandled();
    }
    target->HandleAppleEvent(event, result);
}

void TargetEventBody(CAppleEvent* event, AEDesc* result)
{
    // These commands name no receiver, so the object that has the focus takes them; with no focus
    // the event counts as not handled.
    CAppleEventObject* focus = App()->GetFocusObject();
    if (!focus)
        RaiseEventNotHandled();
    focus->HandleAppleEvent(event, result);
}

// ---- Comparison ----

std::vector<uint8_t> DataOf(const AEDesc* desc)
{
    // A negative size is raised to 0, since its conversion to size_t would otherwise ask for an
    // enormous buffer. An empty descriptor skips the read because data() may then be null.
    std::vector<uint8_t> bytes(size_t(std::max<Size>(AEGetDescDataSize(desc), 0)));
    if (!bytes.empty())
        AEGetDescData(desc, bytes.data(), Size(bytes.size()));
    return bytes;
}

// A copy of the descriptor's data coerced to `type`.
std::vector<uint8_t> CoercedData(const AEDesc* desc, DescType type)
{
    if (desc->descriptorType == type)
        return DataOf(desc);
    AEDesc coerced;
    RaiseOnOSErr(AECoerceDesc(desc, type, &coerced));
    // Set only after the coercion succeeded, so it never releases a descriptor that was not
    // filled.
    CWatchDesc watch(&coerced);
    return DataOf(&coerced);
}

// Turns a three-way result into the operator's answer. For 3 against 3.5, c is -1, so less-than
// and less-or-equal are true and the other three are false. An operator outside these five, such
// as "contains" on numbers, is refused.
bool Ordered(DescType op, int c)
{
    switch (op) {
    case kAELessThan:
        return c < 0;
    case kAELessThanEquals:
        return c <= 0;
    case kAEEquals:
        return c == 0;
    case kAEGreaterThan:
        return c > 0;
    case kAEGreaterThanEquals:
        return c >= 0;
    default:
        RaiseEventNotHandled();
    }
}

// The bytes of the character that starts at `offset` (a whole character of the system script).
size_t CharacterLength(const std::vector<uint8_t>& text, size_t offset)
{
    // Starts at one byte so that the search loop in CompareTexts always moves on, then grows while
    // the next byte belongs to the same character. It stops at four bytes or at the end of the
    // text.
    size_t n = 1;
    auto* base = reinterpret_cast<Ptr>(const_cast<uint8_t*>(text.data() + offset));
    while (offset + n < text.size() && n < 4) {
        short type = CharacterByteType(base, short(n), ScriptCode(-1)); // the system script
        if (type != smLastByte && type != smMiddleByte)
            break;
        ++n;
    }
    return n;
}

// Texts of any length: lengths and offsets are sizes, never 16-bit values.
bool CompareTexts(DescType op, const AEDesc* first, const AEDesc* second)
{
    std::vector<uint8_t> a = CoercedData(first, typeChar), b = CoercedData(second, typeChar);
    size_t na = a.size(), nb = b.size();
    // An empty search text matches everywhere, and testing nb first keeps memcmp away from the
    // data pointer of an empty vector.
    auto same = [&](size_t at) { return nb == 0 || std::memcmp(a.data() + at, b.data(), nb) == 0; };
    switch (op) {
    case kAEBeginsWith:
        return na >= nb && same(0);
    case kAEEndsWith:
        return na >= nb && same(na - nb);
    case kAEContains:
        // The sizes are unsigned: without this test na - nb would wrap to a huge number and the
        // loop would read past the text.
        if (na < nb)
            return false;
        // Stepping by whole characters keeps a match from starting on the trailing byte of a
        // multi-byte character. With single-byte text, na = 5 and nb = 2, the starts tried are 0,
        // 1, 2 and 3.
        for (size_t at = 0; at <= na - nb; at += CharacterLength(a, at))
            if (same(at))
                return true;
        return false;
    default:
        return Ordered(op, qb::text::RelText(a.data(), na, b.data(), nb, true, true));
    }
}

double DoubleOf(const AEDesc* desc)
{
    // Both operands are widened to the same type, so an integer can be compared with a
    // floating-point value; one that cannot be coerced raises.
    std::vector<uint8_t> bytes = CoercedData(desc, typeIEEE64BitFloatingPoint);
    if (bytes.size() != 8)
        RaiseError(errAECorruptData);
    // The value is built as a 64-bit pattern and copied into the double, which avoids a pointer
    // cast between unrelated types.
    uint64_t bits = qb::ByteReader(bytes.data(), 8).u64();
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

} // namespace

// ---- Running a handler ----

OSErr RunAppleEventHandler(const AppleEvent* event, AppleEvent* reply, long refcon, AppleEventBody body)
{
    // Stays null if building the wrapper raises, so the delete at the end then does nothing.
    CAppleEvent* wrapper = nullptr;
    AEDesc result;
    AEInitializeDesc(&result);
    OSErr error = noErr;
    long message = 0;
    // A sender that wants no reply supplies a null descriptor, which cannot take parameters; both
    // the result and the error text depend on this test.
    bool replies = reply && reply->descriptorType != typeNull;
    try {
        wrapper = gApplication ? gApplication->NewAppleEvent(event, reply, refcon)
                               : new CAppleEvent(event, reply, refcon);
        body(wrapper, &result);
        // Kept inside the try so that a failure to store the result becomes the error of the whole
        // event.
        if (result.descriptorType != typeNull && replies)
            RaiseOnOSErr(AEPutParamDesc(reply, keyDirectObject, &result));
    } catch (const CException& e) {
        error = e.error;
        message = e.message;
    } catch (...) {
        error = errAEEventNotHandled;
    }
    if (error != noErr && replies) {
        // The text is only an addition to the reply: a failure while making it is swallowed, and
        // the original error code is still returned.
        try {
            Str255 text;
            GetErrorMessage(error, message, text);
            // A Pascal string: text[0] is the length and the characters start at text + 1. An
            // empty message adds no parameter.
            if (text[0])
                AEPutParamPtr(reply, keyErrorString, typeChar, text + 1, text[0]);
        } catch (...) {
        }
    }
    // Runs after success and failure alike, and apart from the first try, so that a raise during
    // cleanup does not change the error already decided.
    try {
        AEDisposeDesc(&result);
        delete wrapper;
    } catch (...) {
    }
    return error;
}

OSErr AppEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon)
{
    return RunAppleEventHandler(event, reply, long(refcon), AppEventBody);
}

OSErr ObjectOrAppEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon)
{
    return RunAppleEventHandler(event, reply, long(refcon), ObjectOrAppEventBody);
}

OSErr DirectObjectEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon)
{
    return RunAppleEventHandler(event, reply, long(refcon), DirectObjectEventBody);
}

OSErr CreateElementEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon)
{
    return RunAppleEventHandler(event, reply, long(refcon), CreateElementEventBody);
}

OSErr TargetEventHandler(const AppleEvent* event, AppleEvent* reply, SRefCon refcon)
{
    return RunAppleEventHandler(event, reply, long(refcon), TargetEventBody);
}

// ---- Resolution ----

void ResolveObjectSpecifier(const AEDesc* specifier, AEDesc* token)
{
    // Calls back into the accessor and the other callbacks before it returns.
    // ObjectCompareCallback may call this function again for an operand, so resolutions can nest.
    OSErr err = AEResolve(specifier, gResolveFlags, token);
    if (err != noErr) {
        // Leaves a descriptor the caller can dispose of without asking whether the resolution
        // worked; ObjectCompareCallback depends on that.
        AEInitializeDesc(token);
        RaiseError(err);
    }
}

short SetResolveFlags(short flags)
{
    // Returned so that a caller can change the flags for one resolution and then put them back.
    short previous = gResolveFlags;
    gResolveFlags = flags;
    return previous;
}

void HandleEventOnToken(AEDesc* token, CAppleEvent* event, AEDesc* result)
{
    CAppleEventObject::GetTokenObject(token)->HandleAppleEvent(event, result);
}

void SendEventToToken(AEDesc* token, CAppleEvent* event)
{
    // The body that uses this has no place for an answer, so a handler that produces one breaks
    // the rule checked below.
    AEDesc noResult;
    AEInitializeDesc(&noResult);
    CWatchDesc watch(&noResult);
    HandleEventOnToken(token, event, &noResult);
    FW_CHECK(noResult.descriptorType == typeNull, "CAppleEventObject");
}

// ---- Callbacks ----

OSErr ObjectAccessorCallback(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
    DescType keyForm, const AEDesc* keyData, AEDesc* token, SRefCon refcon)
{
    AccessorParams params { desiredClass, containerClass, keyForm, keyData, long(refcon) };
    // Set before any work, so a failed access does not leave the manager with an unfilled token.
    AEInitializeDesc(token);
    return Answer([&] { MapDescList(const_cast<AEDesc*>(containerToken), AccessorOnToken, &params, token); });
}

OSErr ObjectCompareCallback(DescType op, const AEDesc* first, const AEDesc* second, Boolean* result)
{
    // Both start as null so that the two disposals at the end are valid on every path, including
    // operands that needed no resolving and a comparison that raised.
    AEDesc resolvedFirst, resolvedSecond;
    AEInitializeDesc(&resolvedFirst);
    AEInitializeDesc(&resolvedSecond);
    OSErr err = Answer([&] {
        const AEDesc* a = first;
        const AEDesc* b = second;
        if (a->descriptorType == typeObjectSpecifier) {
            ResolveObjectSpecifier(a, &resolvedFirst);
            a = &resolvedFirst;
        }
        if (b->descriptorType == typeObjectSpecifier) {
            ResolveObjectSpecifier(b, &resolvedSecond);
            b = &resolvedSecond;
        }
        // The second argument of Compare keeps the operands in order. For "5 < token" the token's
        // object is asked with false, so it tests 5 against its own value and not the reverse.
        bool answer = false;
        // A token is taken only when it names a live object the program gave an ID; any other
        // "Tokn" descriptor (from outside, or stale) fails the comparison.
        if (a->descriptorType == typeObjectToken)
            CAppleEventObject::GetTokenObject(a)->Compare(op, true, b, &answer);
        else if (b->descriptorType == typeObjectToken)
            CAppleEventObject::GetTokenObject(b)->Compare(op, false, a, &answer);
        else
            answer = CompareDescs(op, a, b);
        *result = answer;
    });
    AEDisposeDesc(&resolvedFirst);
    AEDisposeDesc(&resolvedSecond);
    return err;
}

OSErr ObjectCountCallback(DescType desiredClass, DescType, const AEDesc* container, long* count)
{
    return Answer([&] {
        // A list has to be caught here because GetTokenObject refuses it: a list holds tokens but
        // is not one itself.
        if (container->descriptorType == typeAEList)
            CountListItems(container, count);
        else
            CAppleEventObject::GetTokenObject(container)->CountElementsOfClass(desiredClass, count);
    });
}

// The container's object makes the mark token; the two marking callbacks below then talk to the
// object behind that token and not to the container.
OSErr GetMarkTokenCallback(const AEDesc* containerToken, DescType, AEDesc* markToken)
{
    return Answer([&] { CAppleEventObject::GetTokenObject(containerToken)->MakeMarkToken(markToken); });
}

OSErr MarkCallback(const AEDesc* token, const AEDesc* markToken, long markCount)
{
    return Answer([&] { CAppleEventObject::GetTokenObject(markToken)->MarkObject(token, markCount); });
}

OSErr AdjustMarksCallback(long newStart, long newStop, const AEDesc* markToken)
{
    return Answer([&] { CAppleEventObject::GetTokenObject(markToken)->AdjustMarks(newStart, newStop); });
}

OSErr GetErrorDescCallback(AEDesc** out)
{
    *out = &gErrorDesc;
    return noErr;
}

// ---- Installation ----

void InstallFrameworkAppleEventHandlers()
{
    // Choosing the family decides who receives an event. For example, delete and save go to the
    // named objects without collecting a result, get-data does collect one, and cut or paste
    // follows the focus.
    static const struct {
        AEEventClass eventClass;
        AEEventID eventID;
        AEEventHandlerUPP handler;
    } kHandlers[] = {
        { kCoreEventClass, kAEOpenApplication, AppEventHandler },
        { kCoreEventClass, kAEOpenDocuments, AppEventHandler },
        { kCoreEventClass, kAEPrintDocuments, ObjectOrAppEventHandler },
        { kCoreEventClass, kAEQuitApplication, AppEventHandler },
        { kAECoreSuite, kAEClone, DirectObjectEventHandler },
        { kAECoreSuite, kAEClose, ObjectOrAppEventHandler },
        { kAECoreSuite, kAECountElements, DirectObjectEventHandler },
        { kAECoreSuite, kAECreateElement, CreateElementEventHandler },
        { kAECoreSuite, kAEDelete, ObjectOrAppEventHandler },
        { kAECoreSuite, kAEDoObjectsExist, AppEventHandler },
        { kAECoreSuite, kAEGetData, DirectObjectEventHandler },
        { kAECoreSuite, kAEGetDataSize, DirectObjectEventHandler },
        { kAECoreSuite, kAEMove, DirectObjectEventHandler },
        { kAECoreSuite, kAESave, ObjectOrAppEventHandler },
        { kAECoreSuite, kAESetData, DirectObjectEventHandler },
        { kCoreEventClass, kAENotifyStartRecording, AppEventHandler },
        { kCoreEventClass, kAENotifyStopRecording, AppEventHandler },
        { kCoreEventClass, kAEApplicationDied, AppEventHandler },
        { kAEMiscStandards, kAEBeginTransaction, AppEventHandler },
        { kAEMiscStandards, kAECopy, TargetEventHandler },
        { kAEMiscStandards, kAECut, TargetEventHandler },
        { kAEMiscStandards, kAEDoScript, AppEventHandler },
        { kAEMiscStandards, kAEEndTransaction, AppEventHandler },
        { kAEMiscStandards, kAEIsUniform, AppEventHandler },
        { kAEMiscStandards, kAEPaste, TargetEventHandler },
        { kAEMiscStandards, kAERedo, TargetEventHandler },
        { kAEMiscStandards, kAERevert, ObjectOrAppEventHandler },
        { kAEMiscStandards, kAETransactionTerminated, AppEventHandler },
        { kAEMiscStandards, kAEUndo, TargetEventHandler },
        { kASAppleScriptSuite, kGetAETE, AppEventHandler },
        // Activation from outside arrives through the session bus as this event.
        { kAEMiscStandards, kAEActivate, AppEventHandler },
    };
    // The final false selects the application's own dispatch table, not the system's. The first
    // failure raises and leaves the earlier entries installed.
    for (const auto& h : kHandlers)
        RaiseOnOSErr(AEInstallEventHandler(h.eventClass, h.eventID, h.handler, 0, false));
}

void InstallFrameworkObjectAccessors()
{
    // The wildcards make one accessor serve every class in every container; telling them apart is
    // left to the container's GetElementToken.
    RaiseOnOSErr(AEInstallObjectAccessor(typeWildCard, typeWildCard, ObjectAccessorCallback, 0, false));
}

void InstallFrameworkObjectCallbacks()
{
    // The null in third place means that no token disposal callback is registered, so the manager
    // does not ask this code to release tokens.
    RaiseOnOSErr(AESetObjectCallbacks(ObjectCompareCallback, ObjectCountCallback, nullptr,
        GetMarkTokenCallback, MarkCallback, AdjustMarksCallback, GetErrorDescCallback));
}

bool CompareDescs(DescType op, const AEDesc* first, const AEDesc* second)
{
    // The order of these tests sets the meaning: one text operand is enough to compare both as
    // text, so the text "10" and the number 9 are compared by characters and not by value.
    if (IsTextDescType(first) || IsTextDescType(second))
        return CompareTexts(op, first, second);
    if (IsNumericDescType(first) || IsNumericDescType(second)) {
        double a = DoubleOf(first), b = DoubleOf(second);
        return Ordered(op, a < b ? -1 : a > b ? 1 : 0);
    }
    // Beyond text and numbers there is no order to test, so anything but equality is refused.
    if (op != kAEEquals)
        RaiseEventNotHandled();
    if (IsBooleanDescType(first) || IsBooleanDescType(second))
        return CoercedData(first, typeBoolean) == CoercedData(second, typeBoolean);
    if (first->descriptorType == typeNull && second->descriptorType == typeNull)
        return true;
    std::vector<uint8_t> a, b;
    // Raw bytes mean the same thing only within one type. The second value is tried in the first
    // one's type, then the first in the second's; if neither works, the comparison is refused and
    // not answered with false.
    if (first->descriptorType == second->descriptorType) {
        a = DataOf(first);
        b = DataOf(second);
    } else {
        AEDesc coerced;
        if (AECoerceDesc(second, first->descriptorType, &coerced) == noErr) {
            a = DataOf(first);
            b = DataOf(&coerced);
        } else if (AECoerceDesc(first, second->descriptorType, &coerced) == noErr) {
            a = DataOf(&coerced);
            b = DataOf(second);
        } else {
            RaiseEventNotHandled();
        }
        // Reached only when one of the two coercions has filled the descriptor.
        AEDisposeDesc(&coerced);
    }
    return a == b;
}
