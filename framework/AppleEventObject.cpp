/*
 * Gives scriptable objects their default behaviour and manages the lifetime of objects made while
 * an event is handled. An event enters at HandleAppleEvent and is dispatched to a method for its
 * command; the defaults either refuse it or build the answer from basics such as GetContainer,
 * CountElementsOfClass and GetElementByIndex. Live objects sit in one newest-first list that works
 * together with a stack of marks: a push remembers the head, and the matching pop deletes the
 * temporary objects added since. Tokens name objects by ID, so a lookup finds nothing once the
 * object is gone.
 */
#include "framework/AppleEventObject.h"

#include "framework/AppleEvent.h"
#include "framework/AppleEventHandlers.h"
#include "framework/Application.h"
#include "framework/DescUtilities.h"
#include "framework/Exceptions.h"
#include "framework/Property.h"
#include "platform/appleevents/aeobjects.h"
#include "platform/appleevents/aetokens.h"
#include "platform/text/compare.h"

#include <utility>

namespace {

constexpr int kEventStackTop = 5; // nested events at most

// Constructors add at this end, so whatever was created after a mark lies between the head and
// that mark.
CAppleEventObject* gObjectHead = nullptr;
// A used entry is the list head at the time of its push. Null is a valid entry: the list was empty
// then, so a pop walks to its end.
CAppleEventObject* gMarks[kEventStackTop] = {};
int16_t gMarkDepth = 0;
// Counted up for each construction and not lowered on destruction, so an old token does not match
// an object created later.
int32_t gNextUniqueID = 0;

// Where going on would be wrong, callers follow a failed check with their own return or raise, so
// they do not depend on what the report does.
void Check(bool condition, const char* text, int line)
{
    if (!condition)
        ReportAssertionFailure(text, "CAppleEventObject", line);
}

// The value type of each base property's object.
bool BasePropertyType(DescType property, DescType* type)
{
    // A code outside this set leaves *type untouched and answers false, which makes
    // GetElementToken go on to the key form.
    switch (property) {
    case FourCC("pbst"):
    case FourCC("pcls"):
    case FourCC("deft"):
        *type = typeType;
        return true;
    case FourCC("pidx"):
    case FourCC("ID  "):
        *type = typeSInt32;
        return true;
    case FourCC("pnam"):
        *type = FourCC("cha ");
        return true;
    default:
        return false;
    }
}

} // namespace

CAppleEventObject* ApplicationObject() { return gApplication; }

CAppleEventObject::CAppleEventObject(bool temporary)
    : itsUniqueID(gNextUniqueID++)
    , itsTemporary(temporary)
{
    LinkObject();
}

CAppleEventObject::~CAppleEventObject()
{
    // gApplication must be changed before the application object is destroyed, or the check
    // reports it. Exceptions are stopped here because a destructor must not raise, and the ID is
    // withdrawn afterwards in either case.
    try {
        Check(static_cast<CAppleEventObject*>(gApplication) != this, "gApplication != this", __LINE__);
        UnlinkObject();
    } catch (...) {
    }
    qb::ae::ForgetTokenObject(this); // its ID no longer names anything
}

// ---- The object list and the mark stack ----

void CAppleEventObject::LinkObject()
{
    itsPrev = nullptr;
    itsNext = gObjectHead;
    if (gObjectHead)
        gObjectHead->itsPrev = this;
    gObjectHead = this;
}

void CAppleEventObject::UnlinkObject()
{
    // The only object in the list has no neighbours, so being the head is what shows that it is
    // linked.
    bool linked = itsPrev || itsNext || gObjectHead == this;
    if (!linked) {
        Check(false, "prev || next || head == this", __LINE__);
        return;
    }
    // Has to run while itsNext is still set, because marks on this object move to that neighbour.
    RemoveFromMarkStack(this);
    if (itsPrev)
        itsPrev->itsNext = itsNext;
    else
        gObjectHead = itsNext;
    if (itsNext)
        itsNext->itsPrev = itsPrev;
    itsPrev = itsNext = nullptr;
}

void CAppleEventObject::RemoveFromMarkStack(CAppleEventObject* object)
{
    if (gMarkDepth < 0 || gMarkDepth > kEventStackTop) {
        Check(false, "stackTop >= 0 && stackTop < ZWF_EVENTSTACKTOP", __LINE__);
        return;
    }
    // A mark on a vanishing object would never be met by the walk in DeleteObjectsUntil, so it
    // moves to the next older object. With the list C, B, A and a mark on B, deleting B moves the
    // mark to A; the pop then disposes of C if it is temporary and stops at A.
    for (int i = 0; i < gMarkDepth; ++i)
        if (gMarks[i] == object)
            gMarks[i] = object->itsNext;
}

void CAppleEventObject::PushObjectMark()
{
    // Levels 0 to 4 exist, so a sixth nested push raises and leaves the stack as it was. Each
    // successful push needs a matching PopObjectMark.
    if (gMarkDepth >= kEventStackTop) {
        Check(false, "stackTop < ZWF_EVENTSTACKTOP", __LINE__);
        RaiseError(errAEEventNotHandled);
    }
    gMarks[gMarkDepth++] = gObjectHead;
}

void CAppleEventObject::PopObjectMark()
{
    if (gMarkDepth <= 0) {
        gMarkDepth = 0;
        Check(false, "stackTop > 0", __LINE__);
        return;
    }
    // Gives up the level before deleting anything. Objects newer than the mark that are not
    // temporary survive and stay in the list.
    CAppleEventObject* mark = gMarks[--gMarkDepth];
    if (gObjectHead)
        gObjectHead->DeleteObjectsUntil(mark);
}

CAppleEventObject* CAppleEventObject::GetListHead() { return gObjectHead; }
int CAppleEventObject::GetMarkDepth() { return gMarkDepth; }

void CAppleEventObject::DeleteObjectsUntil(CAppleEventObject* mark)
{
    // The walk may delete the object it was called on, so from here on it uses only locals.
    // Reaching the end without meeting the mark means that the mark is not among the older
    // objects, and that is reported.
    CAppleEventObject* p = this;
    while (p != mark) {
        if (!p) {
            Check(false, "p", __LINE__);
            return;
        }
        // Read before the disposal, which may free p. Deleting one object must therefore not
        // delete its next older neighbour as well.
        CAppleEventObject* next = p->itsNext;
        p->DisposeIfTemporary();
        p = next;
    }
}

void CAppleEventObject::DisposeIfTemporary()
{
    // The object may be gone after this, so a caller must not use its pointer again unless it
    // knows the object is permanent.
    if (itsTemporary)
        delete this;
}

// ---- Tokens ----

CAppleEventObject* CAppleEventObject::FindTokenObject(const AEDesc* token)
{
    return static_cast<CAppleEventObject*>(qb::ae::TokenDescObject(token));
}

CAppleEventObject* CAppleEventObject::GetTokenObject(const AEDesc* token)
{
    // A null descriptor stands for the application, and the answer is itself null when there is no
    // application object. The other failures differ: a descriptor that is no token is "not
    // handled", while a token whose object is gone is "no such object".
    if (token->descriptorType == typeNull)
        return ApplicationObject();
    if (token->descriptorType != typeObjectToken) {
        Check(false, "IsToken(token)", __LINE__);
        RaiseError(errAEEventNotHandled);
    }
    // Only IDs of live objects name anything; the bytes are never taken as an address.
    CAppleEventObject* object = FindTokenObject(token);
    if (!object)
        RaiseError(errAENoSuchObject);
    return object;
}

void CAppleEventObject::DisposeTokenDesc(AEDesc* token)
{
    // Unlike a plain AEDisposeDesc, this also deletes a temporary object behind the token. The
    // lookup comes first because it needs the descriptor's data.
    if (token->descriptorType == typeObjectToken)
        if (CAppleEventObject* object = FindTokenObject(token))
            object->DisposeIfTemporary();
    AEDisposeDesc(token);
}

bool CAppleEventObject::IsTokenOfList(const AEDesc* token)
{
    // A token without a live object answers false here, where GetTokenObject would raise.
    CAppleEventObject* object = FindTokenObject(token);
    return object && object->RepresentsList();
}

void CAppleEventObject::MakeTokenDesc(AEDesc* out) { RaiseOnOSErr(qb::ae::MakeTokenDesc(this, out)); }

bool CAppleEventObject::RepresentsList() { return false; }

// ---- Events ----

void CAppleEventObject::HandleAppleEvent(CAppleEvent* event, AEDesc* result)
{
    // Dispatches by event class, then by ID. Events without a case, such as close and save, fall
    // through to the raise at the end, so an object that supports them must take them before this
    // method is reached.
    switch (event->GetEventClass()) {
    case kAECoreSuite:
        switch (event->GetEventID()) {
        case kAEClone:
            return Clone(event, result);
        case kAECountElements:
            return CountElements(event, result);
        case kAECreateElement:
            return CreateElement(event, result);
        case kAEDelete:
            return Delete(event, result);
        case kAEGetDataSize:
            return GetDataSize(event, result);
        case kAEGetData:
            return GetData(event, result);
        case kAEMove:
            return Move(event, result);
        case kAESetData:
            return SetData(event, result);
        default:
            break;
        }
        break;
    case kAEMiscStandards:
        switch (event->GetEventID()) {
        case kAECopy:
            return Copy(event, result);
        case kAECut:
            return Cut(event, result);
        case kAEIsUniform:
            return IsUniform(event, result);
        case kAEPaste:
            return Paste(event, result);
        default:
            break;
        }
        break;
    default:
        break;
    }
    RaiseEventNotHandled();
}

// Refusing by default means that the sender learns a command is unsupported, where an empty body
// would look like success.
void CAppleEventObject::Clone(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CAppleEventObject::CreateElement(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CAppleEventObject::Delete(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CAppleEventObject::Move(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CAppleEventObject::SetData(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CAppleEventObject::Cut(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CAppleEventObject::Copy(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CAppleEventObject::Paste(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CAppleEventObject::IsUniform(CAppleEvent*, AEDesc*) { RaiseEventNotHandled(); }
void CAppleEventObject::SetProperty(DescType, const AEDesc*) { RaiseEventNotHandled(); }
// A different error from the refusals around it: the command is understood but could not be
// carried out.
void CAppleEventObject::FailEvent() { RaiseError(errAEEventFailed); }
void CAppleEventObject::CountElementsOfClass(DescType, long*) { RaiseEventNotHandled(); }
void CAppleEventObject::MakeMarkToken(AEDesc*) { RaiseEventNotHandled(); }

void CAppleEventObject::CountElements(CAppleEvent* event, AEDesc* result)
{
    DescType elementClass = event->GetParamCode(keyAEObjectClass, typeType);
    // Comes after the parameter has been read, because it raises for a required one still unread,
    // and before the counting starts.
    event->CheckRequiredParams();
    long count = 0;
    CountElementsOfClass(elementClass, &count);
    CreateLongDesc(typeSInt32, count, result);
}

void CAppleEventObject::GetData(CAppleEvent* event, AEDesc* result)
{
    AEDesc requested;
    AEInitializeDesc(&requested);
    // Leaves the descriptor null when the sender named no type; it is passed on in that state to
    // GetDataDesc and to the coercion.
    event->GetOptionalParamDesc(keyAERequestedType, typeWildCard, &requested);
    CWatchDesc watch(&requested);
    event->CheckRequiredParams();
    GetDataDesc(&requested, result);
    CoerceToRequestedType(&requested, result);
}

// An object with no value of its own answers with a reference to itself.
void CAppleEventObject::GetDataDesc(const AEDesc*, AEDesc* out) { MakeObjectSpecifier(out); }

void CAppleEventObject::GetDataSize(CAppleEvent* event, AEDesc* result)
{
    AEDesc data;
    AEInitializeDesc(&data);
    // Fetches the data in full to measure it, so the size is that of the type the sender
    // requested. Null data counts as 0 bytes.
    GetData(event, &data);
    long size = data.descriptorType == typeNull ? 0 : long(AEGetDescDataSize(&data));
    AEDisposeDesc(&data);
    CreateLongDesc(typeSInt32, size, result);
}

// ---- Properties and elements ----

void CAppleEventObject::GetProperty(DescType property, const AEDesc*, AEDesc* out)
{
    switch (property) {
    case FourCC("ID  "):
        return CreateLongDesc(typeSInt32, itsUniqueID, out);
    case FourCC("deft"):
        return CreateTypeDesc(typeType, GetDefaultType(), out);
    case FourCC("pbst"):
        return CreateTypeDesc(typeType, GetBestType(), out);
    case FourCC("pcls"):
        return CreateTypeDesc(typeType, GetClassCode(), out);
    case FourCC("pidx"):
        return CreateLongDesc(typeSInt32, GetIndex(), out);
    case FourCC("pnam"):
        return GetNameDesc(out);
    default:
        RaiseError(errAECantHandleClass);
    }
}

CAppleEventObject* CAppleEventObject::GetFocusObject() { return nullptr; }

DescType CAppleEventObject::GetBestType() { return GetDefaultType(); }

long CAppleEventObject::GetIndex()
{
    // The index is found by searching, not stored: the container's elements of the same class are
    // walked from 1 until one is this object. In a container of n elements this makes up to n
    // tokens, and the answer can change when elements are added or removed.
    CAppleEventObject* container = GetContainer();
    if (!container) {
        Check(false, "container", __LINE__);
        RaiseEventNotHandled();
    }
    DescType cls = GetClassCode();
    long n = 0;
    container->CountElementsOfClass(cls, &n);
    long i = 1;
    for (; i <= n; ++i) {
        AEDesc token;
        container->GetElementByIndex(cls, i, &token);
        // Asks SameObject and does not compare pointers, since a container may create a new object
        // each time it is asked for the same element.
        bool same = SameObject(FindTokenObject(&token));
        AEDisposeDesc(&token); // the object behind it stays until the event ends
        if (same)
            break;
    }
    // After an unsuccessful search i is n + 1, which this check reports.
    Check(i <= n, "i <= num", __LINE__);
    return i;
}

void CAppleEventObject::GetElementName(Str255)
{
    // A class whose elements are looked up by name, or that answers the name property, must supply
    // its own version.
    Check(false, "!\"GetElementName not defined\"", __LINE__);
    RaiseEventNotHandled();
}

void CAppleEventObject::GetNameDesc(AEDesc* out)
{
    Str255 name;
    GetElementName(name);
    // name[0] is the length and the text starts at name + 1, so a name holds at most 255 bytes.
    CreateDescOrThrow(typeChar, name + 1, name[0], out);
}

void CAppleEventObject::GetElementToken(DescType desiredClass, const AEDesc*, DescType, DescType keyForm,
    const AEDesc* keyData, AEDesc* token, long)
{
    DescType valueType = 0;
    if (desiredClass == typeProperty && BasePropertyType(GetTypeCode(keyData), &valueType)) {
        // The token only refers to the property object, which therefore has to outlive this call
        // and cannot be a local variable.
        auto* property = new CProperty(this, GetTypeCode(keyData), valueType);
        property->MakeTokenDesc(token);
        return;
    }
    switch (keyForm) {
    case formAbsolutePosition: {
        long count = 0;
        CountElementsOfClass(desiredClass, &count);
        // An empty container is refused before the position is resolved, so index 1 or "last"
        // never reaches GetElementByIndex with nothing to find.
        if (count < 1)
            RaiseError(errAEIndexTooLarge);
        long index = 0;
        bool all = false;
        // "any " is uniform over every element, the last one included.
        RaiseOnOSErr(qb::ae::ResolveAbsolutePosition(keyData, count, &index, &all));
        if (!all)
            return GetElementByIndex(desiredClass, index, token);
        // "Every" yields a list of element tokens. It is built in a local descriptor and handed
        // over only when complete, so a failure halfway leaves `token` alone and releases the
        // partial list.
        AEDescList list;
        CreateEmptyList(&list);
        try {
            for (long i = 1; i <= count; ++i) {
                AEDesc element;
                AEInitializeDesc(&element);
                CWatchDesc watch(&element);
                GetElementByIndex(desiredClass, i, &element);
                AppendListDesc(&list, &element);
            }
        } catch (...) {
            AEDisposeDesc(&list);
            throw;
        }
        *token = list;
        return;
    }
    case formName: {
        Str255 name;
        GetDescPString(keyData, name, 255);
        return GetElementByName(desiredClass, name, token);
    }
    case formUniqueID:
        return GetElementByID(desiredClass, GetDescLong(keyData), token);
    default:
        // Ranges have no case above; GetElementsInRange builds them.
        RaiseError(errAENotAnElement);
    }
}

// A container with elements supplies this together with CountElementsOfClass, with indexes running
// from 1. The lookups by name, by ID and by range are all built on these two.
void CAppleEventObject::GetElementByIndex(DescType, long, AEDesc*) { RaiseError(errAENotAnElement); }

void CAppleEventObject::GetElementByName(DescType elementClass, ConstStr255Param name, AEDesc* token)
{
    long count = 0;
    CountElementsOfClass(elementClass, &count);
    // Walks the elements in order, so with duplicate names the lowest index wins. The matching
    // descriptor passes to the caller, while each rejected one is disposed of together with its
    // object if that is temporary.
    for (long i = 1; i <= count; ++i) {
        AEDesc element;
        GetElementByIndex(elementClass, i, &element);
        Str255 elementName;
        try {
            GetTokenObject(&element)->GetElementName(elementName);
        } catch (...) {
            DisposeTokenDesc(&element);
            throw;
        }
        // The two false arguments make the match ignore case and diacritical marks.
        if (EqualString(elementName, name, false, false)) {
            *token = element;
            return;
        }
        DisposeTokenDesc(&element);
    }
    RaiseError(errAENotAnElement);
}

void CAppleEventObject::GetElementByID(DescType elementClass, long id, AEDesc* token)
{
    long count = 0;
    CountElementsOfClass(elementClass, &count);
    for (long i = 1; i <= count; ++i) {
        AEDesc element;
        GetElementByIndex(elementClass, i, &element);
        // Looks the object up without raising, so an element with no live object is skipped and
        // the search goes on.
        CAppleEventObject* object = FindTokenObject(&element);
        if (object && object->GetUniqueID() == id) {
            *token = element;
            return;
        }
        DisposeTokenDesc(&element);
    }
    RaiseError(errAENotAnElement);
}

void CAppleEventObject::GetSelectionToken(DescType desiredClass, const AEDesc* containerToken,
    DescType containerClass, DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon)
{
    // The selection's elements belong to the focus object, so the request is forwarded unchanged;
    // having no focus object means there is no selection to refer to.
    CAppleEventObject* focus = GetFocusObject();
    if (!focus)
        RaiseError(errAENoUserSelection);
    focus->GetElementToken(desiredClass, containerToken, containerClass, keyForm, keyData, token, refcon);
}

void CAppleEventObject::Compare(DescType op, bool thisFirst, const AEDesc* other, bool* result)
{
    // Both sides are read through GetDataDesc with the object's own default type as the request,
    // so two objects are compared by their values and not by identity.
    auto valueOf = [](CAppleEventObject* object, AEDesc* value) {
        AEDesc type;
        CreateTypeDesc(typeType, object->GetDefaultType(), &type);
        CWatchDesc watch(&type);
        object->GetDataDesc(&type, value);
    };
    AEDesc mine, theirs;
    // Both are made null before the watches are set, because `theirs` is filled only when the
    // other operand is a token.
    AEInitializeDesc(&mine);
    AEInitializeDesc(&theirs);
    CWatchDesc watchMine(&mine), watchTheirs(&theirs);
    valueOf(this, &mine);
    const AEDesc* otherValue = other;
    if (other->descriptorType == typeObjectToken) {
        valueOf(GetTokenObject(other), &theirs); // only a token of a live object is taken
        otherValue = &theirs;
    }
    *result = thisFirst ? CompareDescs(op, &mine, otherValue) : CompareDescs(op, otherValue, &mine);
}

// Identity is enough only while an element keeps one object. A class that creates a new object for
// each request must compare what the objects stand for, or GetIndex and the range search will not
// find the element. `other` may be null, since callers pass the lookup result directly.
bool CAppleEventObject::SameObject(CAppleEventObject* other) { return other == this; }

// ---- Specifiers ----

void CAppleEventObject::MakeObjectSpecifier(AEDesc* out)
{
    // Builds the reference from the inside out: this object's class and key, placed in its
    // container's specifier, which is made by the same call one level up. The third element thus
    // becomes its class, position 3 and the container's specifier. The outermost object has no
    // container, so it must supply its own version to end the recursion.
    CAppleEventObject* container = GetContainer();
    if (!container) {
        Check(false, "container", __LINE__);
        RaiseEventNotHandled();
    }
    DescType keyForm = 0;
    AEDesc keyData, containerSpec;
    AEInitializeDesc(&keyData);
    AEInitializeDesc(&containerSpec);
    CWatchDesc watchKey(&keyData), watchContainer(&containerSpec);
    GetIndexDesc(&keyForm, &keyData);
    container->MakeObjectSpecifier(&containerSpec);
    // The false keeps CreateObjSpecifier from disposing of its inputs, which the two watches
    // release.
    RaiseOnOSErr(CreateObjSpecifier(GetClassCode(), &containerSpec, keyForm, &keyData, false, out));
}

void CAppleEventObject::GetIndexDesc(DescType* keyForm, AEDesc* keyData)
{
    *keyForm = formAbsolutePosition;
    // The default names an object by position, which costs the search in GetIndex and stays
    // correct only while the order of the elements does.
    CreateLongDesc(typeSInt32, GetIndex(), keyData);
}

// ---- Events to the application itself ----

void CAppleEventObject::MakeEventToSelf(
    AEEventClass eventClass, AEEventID eventID, bool withObject, AppleEvent* out)
{
    RaiseOnOSErr(AECreateAppleEvent(
        eventClass, eventID, &gSelfAddress, kAutoGenerateReturnID, kAnyTransactionID, out));
    if (!withObject)
        return;
    // On failure the event made above is disposed of before the error goes on. A caller therefore
    // owns `out` only after a normal return, which is why callers set their watch after this call.
    try {
        AEDesc specifier;
        AEInitializeDesc(&specifier);
        CWatchDesc watch(&specifier);
        MakeObjectSpecifier(&specifier);
        RaiseOnOSErr(AEPutParamDesc(out, keyDirectObject, &specifier));
    } catch (...) {
        AEDisposeDesc(out);
        throw;
    }
}

void CAppleEventObject::SendToSelf(
    AEEventClass eventClass, AEEventID eventID, bool withObject, AESendMode mode)
{
    AppleEvent event;
    MakeEventToSelf(eventClass, eventID, withObject, &event);
    CWatchDesc watch(&event);
    // The bits of kAEAlwaysInteract cover the weaker interaction levels, so the OR gives that
    // level whatever `mode` asked for.
    SendEvent(&event, mode | kAEAlwaysInteract);
}

void CAppleEventObject::SendCreateElement(DescType elementClass)
{
    AppleEvent event;
    MakeEventToSelf(kAECoreSuite, kAECreateElement, false, &event);
    CWatchDesc watch(&event);
    // The application needs no insertion location: CreateElementEventBody sends the event to it
    // when none is found.
    if (this != ApplicationObject()) {
        AEDesc specifier, record;
        AEInitializeDesc(&specifier);
        AEInitializeDesc(&record);
        CWatchDesc watchSpec(&specifier), watchRecord(&record);
        MakeObjectSpecifier(&specifier);
        RaiseOnOSErr(AECreateList(nullptr, 0, true, &record));
        RaiseOnOSErr(AEPutKeyDesc(&record, keyAEObject, &specifier));
        AEDesc position;
        // "Beginning" makes this object itself the creator, because CreateElementEventBody goes to
        // the container only for before, after and replace.
        CreateTypeDesc(typeEnumerated, kAEBeginning, &position);
        CWatchDesc watchPosition(&position);
        RaiseOnOSErr(AEPutKeyDesc(&record, keyAEPosition, &position));
        // The container and position are collected in a plain record first, and the finished
        // record is then coerced to the type that an insertion parameter has.
        CoerceDescInPlaceOrThrow(typeInsertionLoc, &record);
        RaiseOnOSErr(AEPutParamDesc(&event, keyAEInsertHere, &record));
    }
    AEDesc cls;
    CreateTypeDesc(typeType, elementClass, &cls);
    CWatchDesc watchClass(&cls);
    RaiseOnOSErr(AEPutParamDesc(&event, keyAEObjectClass, &cls));
    SendEvent(&event, kAEAlwaysInteract);
}

void CAppleEventObject::SendSetProperty(
    DescType property, DescType type, const void* data, long size, AESendMode mode)
{
    // A local object is enough here: the event carries a specifier of the property and not a
    // token, so the receiver does not depend on this object's ID.
    CProperty prop(this, property, type);
    AppleEvent event;
    prop.MakeEventToSelf(kAECoreSuite, kAESetData, true, &event);
    CWatchDesc watch(&event);
    RaiseOnOSErr(AEPutParamPtr(&event, keyAEData, type, data, size));
    SendEvent(&event, mode | kAEAlwaysInteract);
}

// Waits for the handler to finish and raises its error: a routed command that fails is
// reported like the same command done directly, instead of vanishing.
void CAppleEventObject::SendEvent(AppleEvent* event, AESendMode mode)
{
    AppleEvent reply;
    // An event that is sent but not executed has no handler to wait for, so it asks for no reply.
    // The caller's own reply bits are cleared and replaced in either case.
    AESendMode replyMode = (mode & kAEDontExecute) ? kAENoReply : kAEWaitReply;
    RaiseOnOSErr(AESend(event, &reply, (mode & ~kAEReplyMask) | replyMode, kAENormalPriority,
        kAEDefaultTimeout, nullptr, nullptr));
    CWatchDesc watch(&reply);
    uint8_t bytes[4];
    Size size = 0;
    if (reply.descriptorType != typeNull
        && AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, bytes, 4, &size) == noErr
        && size == 4) {
        // The number arrives as four bytes, highest first, and is joined unsigned so that the
        // shifts do not touch a sign bit. FF FF F9 54 becomes -1708.
        int32_t error = int32_t(
            uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
        if (error != noErr)
            RaiseException(OSErr(error), 0);
    }
}

// ---- Ranges ----

void CAppleEventObject::GetElementsInRange(DescType elementClass, const AEDesc* rangeData, AEDesc* token)
{
    long count = 0;
    CountElementsOfClass(elementClass, &count);
    if (count < 1)
        RaiseError(errAEIndexTooLarge);
    AEDesc range;
    // AEGetKeyDesc reads records, so the range descriptor has to be coerced before its two ends
    // can be fetched.
    RaiseOnOSErr(AECoerceDesc(rangeData, typeAERecord, &range));
    CWatchDesc watchRange(&range);
    // Turns one end of the range into an index from 1 to count. The end may be a token, which is
    // searched for among the elements, or a position, which is resolved against the count.
    auto boundary = [&](AEKeyword key) -> long {
        AEDesc b;
        RaiseOnOSErr(AEGetKeyDesc(&range, key, typeWildCard, &b));
        CWatchDesc watch(&b);
        if (b.descriptorType == typeObjectToken) {
            // An element named by its token: only a live object that is one of ours counts.
            CAppleEventObject* element = GetTokenObject(&b);
            for (long i = 1; i <= count; ++i) {
                AEDesc candidate;
                GetElementByIndex(elementClass, i, &candidate);
                bool same = element->SameObject(FindTokenObject(&candidate));
                // Releases only the descriptor: the candidate may be the very object that the
                // boundary token names, so it must not be deleted here.
                AEDisposeDesc(&candidate);
                if (same)
                    return i;
            }
            RaiseError(errAENoSuchObject);
        }
        long index = 0;
        RaiseOnOSErr(qb::ae::ResolveAbsolutePosition(&b, count, &index, nullptr));
        return index;
    };
    long first = boundary(keyAERangeStart), last = boundary(keyAERangeStop);
    // The ends may come in either order: 5 to 2 gives elements 2, 3, 4 and 5. Both ends are
    // included, so equal ends give a list of one.
    if (first > last)
        std::swap(first, last);
    AEDescList list;
    CreateEmptyList(&list);
    // `token` is assigned only after the last element has been added; if an element fails, the
    // partial list is released and the error goes on.
    try {
        for (long i = first; i <= last; ++i) {
            AEDesc element;
            AEInitializeDesc(&element);
            CWatchDesc watch(&element);
            GetElementByIndex(elementClass, i, &element);
            AppendListDesc(&list, &element);
        }
    } catch (...) {
        AEDisposeDesc(&list);
        throw;
    }
    *token = list;
}
