/*
 * Wraps the Apple event calls so that tests can nest them: small makers return descriptors, the
 * specifier functions combine these into object references, and SelfEvent and PutParam build an
 * event for SendScript to deliver. Ownership moves along that path, as each step disposes the
 * descriptors it takes in. The Desc readers only look at theirs, so the caller still has to
 * dispose them.
 */
#include "support/script_events.h"

#include "platform/base/byteio.h"

#include <vector>

namespace qbtest {

AEDesc CodeDesc(DescType type, OSType code)
{
    std::vector<uint8_t> bytes;
    qb::ByteWriter(bytes).u32(code);
    AEDesc d;
    AECreateDesc(type, bytes.data(), 4, &d);
    return d;
}

AEDesc LongDesc(long value)
{
    std::vector<uint8_t> bytes;
    qb::ByteWriter(bytes).s32(int32_t(value));
    AEDesc d;
    AECreateDesc(typeSInt32, bytes.data(), 4, &d);
    return d;
}

AEDesc BoolDesc(bool value)
{
    uint8_t b = value;
    AEDesc d;
    AECreateDesc(typeBoolean, &b, 1, &d);
    return d;
}

AEDesc TextDesc(const std::string& text)
{
    AEDesc d;
    AECreateDesc(typeChar, text.data(), Size(text.size()), &d);
    return d;
}

AEDesc NullDesc()
{
    AEDesc d;
    AEInitializeDesc(&d);
    return d;
}

// Reads from a coerced copy, so a descriptor of another type also works where a coercion to text
// exists.
std::string DescText(const AEDesc* desc)
{
    AEDesc text;
    if (AECoerceDesc(desc, typeChar, &text) != noErr)
        return "<not text>";
    std::string out(size_t(AEGetDescDataSize(&text)), '\0');
    AEGetDescData(&text, out.data(), Size(out.size()));
    AEDisposeDesc(&text);
    return out;
}

OSType DescCode(const AEDesc* desc)
{
    // Starts as zeros, so bytes that are not filled in read as 0.
    uint8_t bytes[4] = {};
    AEGetDescData(desc, bytes, 4);
    return qb::ByteReader(bytes, 4).u32();
}

long DescLong(const AEDesc* desc)
{
    AEDesc value;
    if (AECoerceDesc(desc, typeSInt32, &value) != noErr)
        return -999999;
    // DescCode gives the four bytes as an unsigned number; the step through int32_t restores the
    // sign, so 0xFFFFFFFF becomes -1 and not 4294967295 where long has 64 bits.
    long v = long(int32_t(DescCode(&value)));
    AEDisposeDesc(&value);
    return v;
}

AEDesc Specifier(DescType cls, AEDesc container, DescType form, AEDesc key)
{
    AEDesc out;
    AEInitializeDesc(&out);
    CreateObjSpecifier(cls, &container, form, &key, true, &out);
    return out;
}

AEDesc PropertySpecifier(DescType property, AEDesc container)
{
    return Specifier(typeProperty, container, formPropertyID, CodeDesc(typeType, property));
}

AEDesc RangeSpecifier(DescType cls, AEDesc container, long first, long last)
{
    AEDesc here, there, start, stop, range;
    AECreateDesc(typeCurrentContainer, nullptr, 0, &here);
    AECreateDesc(typeCurrentContainer, nullptr, 0, &there);
    start = Specifier(cls, here, formAbsolutePosition, LongDesc(first));
    stop = Specifier(cls, there, formAbsolutePosition, LongDesc(last));
    CreateRangeDescriptor(&start, &stop, true, &range);
    return Specifier(cls, container, formRange, range);
}

AppleEvent SelfEvent(AEEventClass cls, AEEventID id, AEDesc* direct)
{
    // A process serial number is two 32-bit halves; 0 and kCurrentProcess together address the
    // running process itself.
    std::vector<uint8_t> psn;
    qb::ByteWriter w(psn);
    w.u32(0);
    w.u32(kCurrentProcess);
    AEAddressDesc self;
    AECreateDesc(typeProcessSerialNumber, psn.data(), 8, &self);
    AppleEvent e;
    AECreateAppleEvent(cls, id, &self, kAutoGenerateReturnID, kAnyTransactionID, &e);
    AEDisposeDesc(&self);
    if (direct) {
        AEPutParamDesc(&e, keyDirectObject, direct);
        AEDisposeDesc(direct);
    }
    return e;
}

void PutParam(AppleEvent* event, AEKeyword key, AEDesc value)
{
    AEPutParamDesc(event, key, &value);
    AEDisposeDesc(&value);
}

ScriptReply SendScript(AppleEvent* event)
{
    ScriptReply r;
    // Set to a null descriptor before sending, so the caller can dispose the result even after the
    // early return.
    AEInitializeDesc(&r.result);
    AppleEvent reply;
    OSErr err = AESend(
        event, &reply, kAEWaitReply | kAECanInteract, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
    AEDisposeDesc(event);
    if (err != noErr) {
        r.error = err;
        return r;
    }
    uint8_t bytes[4];
    Size size = 0;
    // A send that worked can still carry an error from the handler, which travels inside the reply
    // as a parameter.
    if (AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, nullptr, bytes, 4, &size) == noErr && size == 4)
        r.error = OSErr(qb::ByteReader(bytes, 4).s32());
    AEGetParamDesc(&reply, keyDirectObject, typeWildCard, &r.result);
    AEDesc text;
    if (AEGetParamDesc(&reply, keyErrorString, typeChar, &text) == noErr) {
        r.errorText = DescText(&text);
        AEDisposeDesc(&text);
    }
    AEDisposeDesc(&reply);
    return r;
}

std::pair<OSType, OSType> EventCodes(const AppleEvent* event)
{
    // Zeros stand for a code that could not be read.
    uint8_t c[4] = {}, i[4] = {};
    Size n = 0;
    AEGetAttributePtr(event, keyEventClassAttr, typeType, nullptr, c, 4, &n);
    AEGetAttributePtr(event, keyEventIDAttr, typeType, nullptr, i, 4, &n);
    return { qb::ByteReader(c, 4).u32(), qb::ByteReader(i, 4).u32() };
}

} // namespace qbtest
