/*
 * Implements strings held as UTF-16 units, and the retain, release and equality calls that URLs
 * share with them. The create functions convert their input and pass it to NewString, which gives
 * an object with a count of 1 that the caller must release. Editing calls first ask Writable and,
 * where the text may grow, cut it afterwards with Fit. Constant strings sit in a locked table and
 * are marked immortal, which takes them out of the counting.
 */
#include "platform/text/cfstring.h"

#include "platform/text/cfobject.h"
#include "platform/text/utf.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

// The pointer arrives as void, so this cast only works while Object is the first base of each
// reference type. The const is dropped because the count changes even through a const reference.
qb::cf::Object* Obj(CFTypeRef cf)
{
    return const_cast<qb::cf::Object*>(static_cast<const qb::cf::Object*>(cf));
}

// The units of bytes in a byte encoding; false when they are not valid there.
bool Decode(const char* bytes, size_t n, CFStringEncoding encoding, std::u16string& out)
{
    switch (encoding) {
    case kCFStringEncodingMacRoman:
        out = qb::text::RomanToUTF16(bytes, n);
        return true;
    case kCFStringEncodingASCII:
        // Bytes from 0x80 up are refused, so the plain widening below cannot sign-extend a
        // negative char.
        for (size_t i = 0; i < n; ++i)
            if (uint8_t(bytes[i]) >= 0x80)
                return false;
        out.assign(bytes, bytes + n);
        return true;
    case kCFStringEncodingUTF8:
        if (!qb::text::IsValidUTF8(std::string_view(bytes, n)))
            return false;
        out = qb::text::UTF8ToUTF16(std::string_view(bytes, n));
        return true;
    default:
        return false;
    }
}

// Takes over the units and returns a new object with a count of 1, or null when the object cannot
// be allocated.
CFMutableStringRef NewString(std::u16string chars, bool isMutable, CFIndex maxLength)
{
    auto* s = new (std::nothrow) OpaqueCFString;
    if (!s)
        return nullptr;
    // The limit counts UTF-16 units: "abcdef" with a limit of 4 becomes "abcd".
    if (isMutable && maxLength > 0 && chars.size() > size_t(maxLength))
        chars.resize(size_t(maxLength));
    s->chars = std::move(chars);
    s->isMutable = isMutable;
    // A negative limit is stored as 0, no limit; immutable strings have 0 as well.
    s->maxLength = isMutable ? std::max<CFIndex>(maxLength, 0) : 0;
    return s;
}

void Fit(CFMutableStringRef s)
{
    if (s->maxLength > 0 && s->chars.size() > size_t(s->maxLength))
        s->chars.resize(size_t(s->maxLength));
}

// The check is made at run time because a cast can turn a constant reference into a mutable one.
bool Writable(CFMutableStringRef s) { return s && s->kind == qb::cf::Object::Kind::String && s->isMutable; }

} // namespace

CFTypeRef CFRetain(CFTypeRef cf)
{
    if (cf && !Obj(cf)->immortal)
        ++Obj(cf)->refCount;
    return cf;
}

void CFRelease(CFTypeRef cf)
{
    if (!cf)
        return;
    qb::cf::Object* o = Obj(cf);
    if (o->immortal)
        return;
    // The virtual destructor picks the right type; for a URL it also frees the cached string.
    if (--o->refCount <= 0)
        delete o;
}

// An immortal object reports 1 however often it was retained, since its count does not move.
CFIndex CFGetRetainCount(CFTypeRef cf) { return cf ? Obj(cf)->refCount : 0; }

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b)
        return true;
    // The kinds must match before the casts below, which trust them.
    if (!a || !b || Obj(a)->kind != Obj(b)->kind)
        return false;
    if (Obj(a)->kind == qb::cf::Object::Kind::String)
        return static_cast<const OpaqueCFString*>(Obj(a))->chars
            == static_cast<const OpaqueCFString*>(Obj(b))->chars;
    return static_cast<const OpaqueCFURL*>(Obj(a))->text == static_cast<const OpaqueCFURL*>(Obj(b))->text;
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars)
{
    // Zero characters are allowed with a null pointer and give an empty string.
    if (numChars < 0 || (numChars > 0 && !chars))
        return nullptr;
    return NewString(std::u16string(chars, chars + numChars), false, 0);
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding)
{
    if (!cStr)
        return nullptr;
    std::u16string u;
    if (!Decode(cStr, std::strlen(cStr), encoding, u))
        return nullptr;
    return NewString(std::move(u), false, 0);
}

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr, CFStringEncoding encoding)
{
    if (!pStr)
        return nullptr;
    std::u16string u;
    // The length comes from the first byte, so zero bytes within the text are kept, unlike in the
    // C string version.
    if (!Decode(reinterpret_cast<const char*>(pStr + 1), pStr[0], encoding, u))
        return nullptr;
    return NewString(std::move(u), false, 0);
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str)
{
    if (!str)
        return nullptr;
    // An immutable string cannot change, so the copy is the same object with one more reference;
    // the caller still owes a release.
    if (!str->isMutable)
        return static_cast<CFStringRef>(CFRetain(str));
    return NewString(str->chars, false, 0);
}

CFIndex CFStringGetLength(CFStringRef str) { return str ? CFIndex(str->chars.size()) : 0; }

UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx)
{
    if (!str || idx < 0 || size_t(idx) >= str->chars.size())
        return 0;
    return str->chars[size_t(idx)];
}

void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer)
{
    if (!str || !buffer || range.location < 0 || range.length <= 0)
        return;
    // With 5 units, a range at 3 of length 10 copies 2, and one that starts past the end copies
    // none. Subtracting from the size avoids the overflow that location plus length could have.
    size_t from = std::min(size_t(range.location), str->chars.size());
    size_t n = std::min(size_t(range.length), str->chars.size() - from);
    std::copy_n(str->chars.data() + from, n, buffer);
}

Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!str || !buffer || bufferSize <= 0)
        return false;
    std::string out;
    switch (encoding) {
    case kCFStringEncodingUTF8:
        out = qb::text::UTF16ToUTF8(str->chars);
        break;
    case kCFStringEncodingASCII:
        for (char16_t c : str->chars) {
            if (c >= 0x80)
                return false;
            out += char(c);
        }
        break;
    case kCFStringEncodingMacRoman:
        out = qb::text::UTF16ToRoman(str->chars);
        // Converting back and comparing reveals any character that was lost on the way to Roman.
        if (qb::text::RomanToUTF16(out.data(), out.size()) != str->chars)
            return false; // a character Roman lacks
        break;
    default:
        return false;
    }
    // One byte more for the terminator: 5 bytes of text need a buffer of 6. On failure the buffer
    // is left untouched.
    if (out.size() + 1 > size_t(bufferSize))
        return false;
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = '\0';
    return true;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags)
{
    // A null string compares like an empty one.
    std::u16string_view x = a ? std::u16string_view(a->chars) : std::u16string_view();
    std::u16string_view y = b ? std::u16string_view(b->chars) : std::u16string_view();
    // Plain unit order, with the options ignored: "Z" (0x5A) comes before "a" (0x61).
    int c = x.compare(y);
    return c < 0 ? kCFCompareLessThan : c > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex maxLength)
{
    return NewString({}, true, maxLength);
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex maxLength, CFStringRef str)
{
    return NewString(str ? str->chars : std::u16string(), true, maxLength);
}

void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex numChars)
{
    if (!Writable(str) || !chars || numChars <= 0)
        return;
    // Appends everything and cuts afterwards: "abcd" plus "efg" with a limit of 5 leaves "abcde".
    str->chars.append(chars, size_t(numChars));
    Fit(str);
}

void CFStringAppend(CFMutableStringRef str, CFStringRef appended)
{
    if (!Writable(str) || !appended)
        return;
    std::u16string copy = appended->chars; // appended may be str itself
    str->chars += copy;
    Fit(str);
}

void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement)
{
    if (!Writable(str))
        return;
    // The replacement may be the string itself, so it is copied before the old text goes. Null
    // empties the string.
    std::u16string copy = replacement ? replacement->chars : std::u16string();
    str->chars = std::move(copy);
    Fit(str);
}

void CFStringDelete(CFMutableStringRef str, CFRange range)
{
    if (!Writable(str) || range.location < 0 || range.length <= 0)
        return;
    // The range is cut to the string as in CFStringGetCharacters. Text only gets shorter here, so
    // Fit is not needed.
    size_t from = std::min(size_t(range.location), str->chars.size());
    str->chars.erase(from, std::min(size_t(range.length), str->chars.size() - from));
}

namespace qb::cf {

CFStringRef ConstantString(const char* utf8)
{
    static std::mutex m;
    // The map owns the objects through pointers, so an address handed out stays valid after the
    // lock is released and while other constants are added.
    static std::map<std::string, std::unique_ptr<OpaqueCFString>> constants;
    std::string key = utf8 ? utf8 : "";
    std::lock_guard<std::mutex> lock(m);
    // The first request for a text inserts a null pointer here, which the block below fills.
    std::unique_ptr<OpaqueCFString>& s = constants[key];
    if (!s) {
        s = std::make_unique<OpaqueCFString>();
        s->chars = text::UTF8ToUTF16(key);
        // Without this, a caller's CFRelease would delete an object the map still owns.
        s->immortal = true;
    }
    return s.get();
}

CFStringRef StringFromUTF8(std::string_view utf8)
{
    if (!text::IsValidUTF8(utf8))
        return nullptr;
    return NewString(text::UTF8ToUTF16(utf8), false, 0);
}

// Unlike the UTF-8 version this checks nothing: the units are taken as they are.
CFStringRef StringFromUTF16(std::u16string_view utf16) { return NewString(std::u16string(utf16), false, 0); }

std::string StringToUTF8(CFStringRef str) { return str ? text::UTF16ToUTF8(str->chars) : std::string(); }

std::u16string StringToUTF16(CFStringRef str) { return str ? str->chars : std::u16string(); }

} // namespace qb::cf
