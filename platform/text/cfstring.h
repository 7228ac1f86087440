// A small subset of the core-foundation object model: reference-counted objects, immutable
// and mutable UTF-16 strings, and constant strings from literals (CFSTR). URLs are in
// cfurl.h.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <string_view>

using CFIndex = long;
using CFTypeRef = const void*;
using CFAllocatorRef = const void*;
using CFStringEncoding = UInt32;
using CFOptionFlags = unsigned long;
using CFComparisonResult = CFIndex;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
enum : CFComparisonResult { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };

enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingUnicode = 0x0100,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
};

struct CFRange {
    CFIndex location = 0;
    CFIndex length = 0;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange { location, length }; }

struct OpaqueCFString;
using CFStringRef = const OpaqueCFString*;
using CFMutableStringRef = OpaqueCFString*;

// Every object starts with a count of 1; CFRelease of the last reference frees it. Both
// accept null (and do nothing). Constant strings are never freed.
CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFIndex CFGetRetainCount(CFTypeRef cf);
// Same kind and same contents (strings: the same UTF-16 units; URLs: the same URL text).
Boolean CFEqual(CFTypeRef a, CFTypeRef b);

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars);
// Roman, ASCII or UTF-8 bytes; null when they are not valid in the encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CFStringRef CFStringCreateWithPascalString(
    CFAllocatorRef alloc, ConstStr255Param pStr, CFStringEncoding encoding);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef str);
CFIndex CFStringGetLength(CFStringRef str);
UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx); // 0 outside the string
// Copies the units of range (cut to the string) into buffer.
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer);
// Into a zero-terminated buffer in Roman, ASCII or UTF-8; false when it does not fit or a
// character has no form in the encoding.
Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options); // by UTF-16 units

// A mutable string holds at most maxLength units (0: no limit); longer contents are cut.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef str);
void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex numChars);
void CFStringAppend(CFMutableStringRef str, CFStringRef appended);
void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement);
void CFStringDelete(CFMutableStringRef str, CFRange range);

// A constant string of an ASCII or UTF-8 literal: CFSTR("Symbol"). The same text gives the
// same object.
#define CFSTR(literal) (::qb::cf::ConstantString("" literal))

namespace qb::cf {

CFStringRef ConstantString(const char* utf8);

// Conversions for our own code. StringFromUTF8 returns a new reference (null for bad UTF-8).
CFStringRef StringFromUTF8(std::string_view utf8);
CFStringRef StringFromUTF16(std::u16string_view utf16);
std::string StringToUTF8(CFStringRef str);
std::u16string StringToUTF16(CFStringRef str);

} // namespace qb::cf
