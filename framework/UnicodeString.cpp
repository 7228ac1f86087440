/*
 * Holds a counted UTF-16 string in a buffer it owns and converts it to and from Mac OS Roman,
 * UTF-8, Core Foundation and file-name forms. The assigning methods size the buffer with SetLength
 * and then fill it; those converting from Roman ask for spare room and cut the length to what was
 * really written. Measuring and drawing go through a Roman copy, so they depend on the current
 * port's font, while the stored characters remain Unicode.
 */
#include "framework/UnicodeString.h"

#include "framework/Exceptions.h"
#include "platform/base/intlimits.h"
#include "platform/files/files.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/text/encodings.h"
#include "platform/text/utf.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr OSStatus kCoreFoundationErr = -4960;
constexpr UniChar kEllipsis = 0x2026;

// The Mac OS Roman converters, made once on first use and kept for the life of the process.
struct Converters {
    TextToUnicodeInfo toUnicode = nullptr;
    UnicodeToTextInfo fromUnicode = nullptr;
};

// If the initialiser leaves by an exception, the static stays unmade and the next call tries
// again.
const Converters& SharedConverters()
{
    static Converters converters = [] {
        Converters c;
        TextEncoding roman = CreateTextEncoding(
            kTextEncodingMacRoman, kTextEncodingDefaultVariant, kTextEncodingDefaultFormat);
        RaiseOnOSErr(OSErr(CreateTextToUnicodeInfoByEncoding(roman, &c.toUnicode)));
        RaiseOnOSErr(OSErr(CreateUnicodeToTextInfoByEncoding(roman, &c.fromUnicode)));
        return c;
    }();
    return converters;
}

// The fallback status still means complete output, with substitutes for some characters, so it
// does not count as a failure.
void RaiseUnlessConverted(OSStatus status)
{
    if (status != noErr && status != kTECUsedFallbacksStatus)
        RaiseOnOSErr(OSErr(status));
}

// The Mac OS Roman bytes of the characters, with '?' style fallbacks; never fails.
std::string RomanOf(const UniChar* chars, long count)
{
    if (count <= 0)
        return {};
    return qb::text::UTF16ToRoman(
        std::u16string_view(reinterpret_cast<const char16_t*>(chars), size_t(count)));
}

short RomanWidth(const std::string& roman)
{
    // TextWidth takes a short count, so bytes past 32767 are not measured.
    return TextWidth(roman.data(), 0, short(std::min<size_t>(roman.size(), kMaxSInt16)));
}

} // namespace

CString::CString(const CString& other) { Assign(other); }
CString::CString(ConstStr255Param pString) { AssignPString(pString); }
CString::CString(const char* cString) { AssignCString(cString); }
CString::CString(CFStringRef string) { AssignCFString(string); }
CString::CString(const HFSUniStr255& name) { AssignHFSUniStr255(name); }

CString& CString::operator=(const CString& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

CString::~CString() { delete[] itsBuffer; }

// Keeps the old characters up to the new length; units added beyond them are uninitialised until
// the caller fills them. Shrinking keeps the buffer, while growing replaces it and makes earlier
// pointers into it invalid. Even a length of 0 leaves a non-null buffer, which TruncateToWidth and
// DrawInBox require.
void CString::SetLength(long n)
{
    if (n < 0)
        n = 0;
    if (!itsBuffer || itsCapacity < n) {
        auto* grown = new UniChar[size_t(std::max<long>(n, 1))];
        if (itsBuffer)
            std::memcpy(grown, itsBuffer, size_t(std::min<long>(itsCapacity, n)) * sizeof(UniChar));
        delete[] itsBuffer;
        itsBuffer = grown;
        itsCapacity = int32_t(n);
    }
    itsLength = int32_t(n);
}

void CString::Assign(const CString& other)
{
    if (this == &other)
        return;
    SetLength(other.itsLength);
    if (other.itsLength)
        std::memcpy(itsBuffer, other.itsBuffer, size_t(other.itsLength) * sizeof(UniChar));
}

void CString::AssignUnicode(const UniChar* chars, long count)
{
    SetLength(count);
    // The source may lie in this string's own buffer as long as count fits the capacity; growing
    // has freed the old buffer by now.
    if (count > 0)
        std::memmove(itsBuffer, chars, size_t(count) * sizeof(UniChar));
}

void CString::AssignPString(ConstStr255Param pString)
{
    if (!FW_CHECK(pString, "CString"))
        return;
    // A Roman byte may stand for more than one UniChar: leave room for the fallbacks.
    SetLength(long(pString[0]) * 2 + 1);
    ByteCount converted = 0;
    RaiseUnlessConverted(ConvertFromPStringToUnicode(SharedConverters().toUnicode, pString,
        ByteCount(itsCapacity) * sizeof(UniChar), &converted, itsBuffer));
    // The converter counts bytes, two to a UniChar: 10 plain letters reserve 21 units, convert to
    // 20 bytes and give a length of 10.
    itsLength = int32_t(converted / 2);
}

void CString::AssignCString(const char* cString)
{
    if (!FW_CHECK(cString, "CString"))
        return;
    size_t bytes = std::strlen(cString);
    SetLength(long(bytes) * 2 + 1);
    ByteCount read = 0, converted = 0;
    RaiseUnlessConverted(ConvertFromTextToUnicode(SharedConverters().toUnicode, bytes, cString,
        kUnicodeUseFallbacksMask, 0, nullptr, nullptr, nullptr, ByteCount(itsCapacity) * sizeof(UniChar),
        &read, &converted, itsBuffer));
    itsLength = int32_t(converted / 2);
}

void CString::AssignCFString(CFStringRef string)
{
    // A null reference is taken as an empty string.
    CFIndex length = string ? CFStringGetLength(string) : 0;
    SetLength(length);
    if (length)
        CFStringGetCharacters(string, CFRangeMake(0, length), itsBuffer);
}

void CString::AssignHFSUniStr255(const HFSUniStr255& name)
{
    AssignUnicode(name.unicode, std::min<long>(name.length, 255));
}

void CString::AssignUTF8(const std::string& utf8)
{
    std::u16string units = qb::text::UTF8ToUTF16(utf8);
    AssignUnicode(reinterpret_cast<const UniChar*>(units.data()), long(units.size()));
}

std::string CString::GetUTF8() const
{
    if (!itsLength)
        return {};
    return qb::text::UTF16ToUTF8(
        std::u16string_view(reinterpret_cast<const char16_t*>(itsBuffer), size_t(itsLength)));
}

void CString::Append(const CString& other) { Concatenate(*this, other); }

void CString::Concatenate(const CString& a, const CString& b)
{
    // Built apart because a or b may be this very string, as in Append, and resizing it first
    // would change the length still to be read.
    CString joined;
    joined.SetLength(long(a.itsLength) + b.itsLength);
    if (a.itsLength)
        std::memcpy(joined.itsBuffer, a.itsBuffer, size_t(a.itsLength) * sizeof(UniChar));
    if (b.itsLength)
        std::memcpy(joined.itsBuffer + a.itsLength, b.itsBuffer, size_t(b.itsLength) * sizeof(UniChar));
    Assign(joined);
}

bool CString::Equals(const CString& other) const
{
    // Compares code units, so a precomposed accent and its decomposed form are different. Empty
    // strings are equal without touching their buffers, which may be null.
    return itsLength == other.itsLength
        && (itsLength == 0
            || std::memcmp(itsBuffer, other.itsBuffer, size_t(itsLength) * sizeof(UniChar)) == 0);
}

// The caller owns the returned reference and must release it.
CFStringRef CString::CopyCFString() const
{
    static const UniChar kNothing = 0;
    CFStringRef s = CFStringCreateWithCharacters(nullptr, itsBuffer ? itsBuffer : &kNothing, itsLength);
    if (!s)
        RaiseError(OSErr(kCoreFoundationErr));
    return s;
}

void CString::GetPString(Str255 out) const
{
    out[0] = 0;
    if (!itsLength)
        return;
    OSStatus status = ConvertFromUnicodeToPString(
        SharedConverters().fromUnicode, ByteCount(itsLength) * sizeof(UniChar), itsBuffer, out);
    if (status != noErr && status != kTECUsedFallbacksStatus) {
        // Only a display form is asked for: characters the converter refused become fallbacks.
        std::string roman = RomanOf(itsBuffer, itsLength);
        size_t n = std::min<size_t>(roman.size(), 255);
        std::memcpy(out + 1, roman.data(), n);
        out[0] = UInt8(n);
    }
}

// True when the text was cut. With every character and the ellipsis 10 wide, five characters and a
// width of 35, keep falls from 5 to 2, as 20 + 10 fits, and the result is two characters and the
// ellipsis. If nothing fits, the ellipsis stands alone, even when it is wider than asked.
bool CString::TruncateToWidth(short width)
{
    if (!FW_CHECK(itsBuffer, "CString"))
        return false;
    // Measured in the current port's font through the Roman display form; the kept characters
    // stay the string's own.
    if (RomanWidth(RomanOf(itsBuffer, itsLength)) <= width)
        return false;
    const std::string ellipsis = RomanOf(&kEllipsis, 1);
    long keep = itsLength;
    while (keep > 0 && RomanWidth(RomanOf(itsBuffer, keep) + ellipsis) > width)
        --keep;
    // Never split a surrogate pair.
    if (keep > 0 && itsBuffer[keep - 1] >= 0xD800 && itsBuffer[keep - 1] < 0xDC00)
        --keep;
    SetLength(keep + 1);
    itsBuffer[keep] = kEllipsis;
    return true;
}

// Draws at the pen, clipped to the text's own box, and leaves the pen and clip as they were.
void CString::DrawInBox()
{
    if (!FW_CHECK(itsBuffer, "CString"))
        return;
    std::string roman = RomanOf(itsBuffer, itsLength);
    FontInfo info;
    GetFontInfo(&info);
    Point pen;
    GetPen(&pen);
    short width = RomanWidth(roman);
    Rect box;
    box.left = short(pen.h - 1);
    box.right = short(pen.h + width - 1);
    box.bottom = short(pen.v + info.descent);
    // With the pen at v 50, ascent 12, descent 3 and leading 2, bottom is 53 and top is 36.
    box.top = short(box.bottom - (info.ascent + info.descent + info.leading));
    RgnHandle saved = NewRgn();
    GetClip(saved);
    RgnHandle clip = NewRgn();
    RectRgn(clip, &box);
    // Intersected with the former clip so that drawing cannot spread beyond what was already
    // allowed.
    SectRgn(clip, saved, clip);
    SetClip(clip);
    MoveTo(pen.h, pen.v);
    DrawText(roman.data(), 0, short(std::min<size_t>(roman.size(), kMaxSInt16)));
    SetClip(saved);
    DisposeRgn(clip);
    DisposeRgn(saved);
    // DrawText has moved the pen to the end of the text, so it is put back.
    MoveTo(pen.h, pen.v);
}
