// Event references: class, kind, time and typed parameters.
#include "platform/events/events_internal.h"

#include <cstring>

// Keeps an event as a class, a kind, a time and a list of named parameters stored as raw bytes,
// with a reference count that decides when it is freed. Setting a parameter copies the caller's
// bytes in; reading copies them out, converting between integer-like types when the type asked for
// differs from the stored one. A parameter that holds another event owns one reference to it, so
// setting, copying and freeing an event each adjust the inner event's count.
struct OpaqueEventRef {
    UInt32 eventClass = 0;
    UInt32 eventKind = 0;
    EventTime when = 0;
    EventAttributes attributes = 0;
    int refCount = 1;
    struct Param {
        EventParamName name;
        EventParamType type;
        std::vector<uint8_t> data;
    };
    // At most one entry per name, because SetEventParameter replaces an entry whose name matches.
    std::vector<Param> params;
};

namespace {

// Integer-like parameter types: byte size and signedness, for coercion between them.
struct IntType {
    EventParamType type;
    int size;
    bool isSigned;
};
constexpr IntType kIntTypes[] = {
    { typeSInt16, 2, true },
    { typeUInt16, 2, false },
    { typeSInt32, 4, true },
    { typeUInt32, 4, false },
    { typeMouseButton, 2, false },
    { typeMouseWheelAxis, 2, false },
    { typeWindowPartCode, 2, true },
    { typeClickActivationResult, 4, false },
    { typeBoolean, 1, false },
};

const IntType* IntTypeOf(EventParamType t)
{
    for (const auto& i : kIntTypes)
        if (i.type == t)
            return &i;
    return nullptr;
}

int64_t ReadInt(const IntType& t, const uint8_t* p)
{
    switch (t.size) {
    case 1:
        return t.isSigned ? int64_t(int8_t(p[0])) : int64_t(p[0]);
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return t.isSigned ? int64_t(int16_t(v)) : int64_t(v);
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return t.isSigned ? int64_t(int32_t(v)) : int64_t(v);
    }
    }
}

// Range check made before WriteInt narrows the value: 70000 read from a typeUInt32 lies outside
// typeSInt16 (-32768 to 32767), so the coercion fails instead of wrapping.
bool Fits(const IntType& t, int64_t v)
{
    if (t.type == typeBoolean)
        return true; // any non-zero value is true
    int bits = t.size * 8;
    if (t.isSigned)
        return v >= -(int64_t(1) << (bits - 1)) && v < (int64_t(1) << (bits - 1));
    return v >= 0 && v < (int64_t(1) << bits);
}

void WriteInt(const IntType& t, int64_t v, std::vector<uint8_t>& out)
{
    out.resize(size_t(t.size));
    if (t.type == typeBoolean) {
        out[0] = v != 0;
    } else if (t.size == 2) {
        uint16_t u = uint16_t(v);
        std::memcpy(out.data(), &u, 2);
    } else {
        uint32_t u = uint32_t(v);
        std::memcpy(out.data(), &u, 4);
    }
}

// Gives back the reference a parameter holds on an inner event. The test on type and size matches
// the one in SetEventParameter, so a reference is released only where one was taken.
void ReleaseParamRefs(OpaqueEventRef::Param& p)
{
    if (p.type == typeEventRef && p.data.size() == sizeof(EventRef)) {
        EventRef inner;
        std::memcpy(&inner, p.data.data(), sizeof inner);
        ReleaseEvent(inner);
    }
}

} // namespace

OSStatus CreateEvent(
    void*, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes flags, EventRef* outEvent)
{
    if (!outEvent)
        return paramErr;
    auto* e = new OpaqueEventRef;
    e->eventClass = eventClass;
    e->eventKind = kind;
    // A time of zero or less means now.
    e->when = when > 0 ? when : GetCurrentEventTime();
    e->attributes = flags;
    *outEvent = e;
    return noErr;
}

EventRef CopyEvent(EventRef event)
{
    if (!event)
        return nullptr;
    auto* e = new OpaqueEventRef(*event);
    // The member-wise copy brought the source's count along; the new event starts with its caller
    // as the one owner.
    e->refCount = 1;
    for (auto& p : e->params)
        if (p.type == typeEventRef && p.data.size() == sizeof(EventRef)) {
            EventRef inner;
            std::memcpy(&inner, p.data.data(), sizeof inner);
            // Both events now hold the same inner pointer and each will release it, so the copy
            // needs a reference of its own.
            RetainEvent(inner);
        }
    return e;
}

EventRef RetainEvent(EventRef event)
{
    if (event)
        ++event->refCount;
    return event;
}

void ReleaseEvent(EventRef event)
{
    if (!event || --event->refCount > 0)
        return;
    for (auto& p : event->params)
        ReleaseParamRefs(p);
    delete event;
}

UInt32 GetEventClass(EventRef e) { return e ? e->eventClass : 0; }
UInt32 GetEventKind(EventRef e) { return e ? e->eventKind : 0; }
EventTime GetEventTime(EventRef e) { return e ? e->when : 0; }

OSStatus SetEventTime(EventRef e, EventTime when)
{
    if (!e)
        return paramErr;
    e->when = when;
    return noErr;
}

OSStatus SetEventParameter(
    EventRef e, EventParamName name, EventParamType type, UInt32 size, const void* data)
{
    if (!e || (size && !data))
        return paramErr;
    OpaqueEventRef::Param fresh { name, type, std::vector<uint8_t>(size) };
    if (size)
        std::memcpy(fresh.data.data(), data, size);
    if (type == typeEventRef && size == sizeof(EventRef)) {
        EventRef inner;
        std::memcpy(&inner, data, sizeof inner);
        // Taken before the old value is released below: setting the same inner event again could
        // otherwise free it, if this parameter held its last reference.
        RetainEvent(inner);
    }
    for (auto& p : e->params)
        if (p.name == name) {
            ReleaseParamRefs(p);
            p = std::move(fresh);
            return noErr;
        }
    e->params.push_back(std::move(fresh));
    return noErr;
}

// An inner event comes out as a bare pointer with no reference added; a caller that keeps it
// beyond this event's life must call RetainEvent.
OSStatus GetEventParameter(EventRef e, EventParamName name, EventParamType desiredType,
    EventParamType* outActualType, UInt32 bufferSize, UInt32* outActualSize, void* outData)
{
    if (!e)
        return paramErr;
    const OpaqueEventRef::Param* found = nullptr;
    for (const auto& p : e->params)
        if (p.name == name)
            found = &p;
    if (!found)
        return eventParameterNotFoundErr;
    const std::vector<uint8_t>* bytes = &found->data;
    EventParamType actual = found->type;
    std::vector<uint8_t> coerced;
    if (desiredType != typeWildCard && desiredType != found->type) {
        const IntType* from = IntTypeOf(found->type);
        const IntType* to = IntTypeOf(desiredType);
        // The stored size is whatever the setter passed, so it must match the type before ReadInt
        // reads that many bytes.
        if (!from || !to || int(found->data.size()) != from->size)
            return errAECoercionFail;
        int64_t v = ReadInt(*from, found->data.data());
        if (!Fits(*to, v))
            return errAECoercionFail;
        WriteInt(*to, v, coerced);
        bytes = &coerced;
        actual = desiredType;
    }
    if (outActualType)
        *outActualType = actual;
    // The full size, even when the buffer is smaller: a 4-byte value read into 2 bytes reports 4,
    // copies 2 and still returns noErr. A null outData asks for type and size alone.
    if (outActualSize)
        *outActualSize = UInt32(bytes->size());
    if (outData && bufferSize)
        std::memcpy(outData, bytes->data(), std::min<size_t>(bufferSize, bytes->size()));
    return noErr;
}

EventTime GetCurrentEventTime() { return double(qb::backend::NowMicros()) / 1e6; }

namespace qb::events {

// Microseconds become seconds, so 2500000 gives 2.5; zero or less ends up as the current time
// through CreateEvent. The caller owns the returned reference.
EventRef MakeEvent(UInt32 cls, UInt32 kind, int64_t micros)
{
    EventRef e = nullptr;
    CreateEvent(nullptr, cls, kind, double(micros) / 1e6, 0, &e);
    return e;
}

} // namespace qb::events
