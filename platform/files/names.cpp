// File names: Mac Roman (catalog) <-> UTF-8 (disk) through ICU, and comparison at primary
// collation strength.
#include "platform/files/catalog.h"
#include "platform/files/files.h"

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>

namespace qb::files {

namespace {

// Lets unique_ptr release the ICU handle, which must be closed by its own function and not by
// delete.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// The converter is opened on first use and then shared by both Mac Roman conversions. It keeps
// state between calls, so each user resets its direction first. Null when ICU cannot open it; the
// callers then return bdNamErr.
UConverter* Roman()
{
    static std::unique_ptr<UConverter, ConverterCloser> conv = [] {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* c = ucnv_open("macintosh", &status);
        if (U_FAILURE(status))
            return std::unique_ptr<UConverter, ConverterCloser>();
        // Unmappable characters are errors, never substitutes: a lossy name would name another file.
        ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        return std::unique_ptr<UConverter, ConverterCloser>(c);
    }();
    return conv.get();
}

// NFC form of a UTF-16 string (names copied from other systems may be decomposed).
bool Nfc(const std::u16string& in, std::u16string& out)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return false;
    // NFC makes UTF-16 text at most three times as long, so one pass is enough: 10 units get a
    // buffer of 31, with one spare for the terminator. The real length is set afterwards.
    out.resize(in.size() * 3 + 1);
    int32_t n = unorm2_normalize(nfc, reinterpret_cast<const UChar*>(in.data()), int32_t(in.size()),
        reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    if (U_FAILURE(status))
        return false;
    out.resize(size_t(n));
    return true;
}

// Works in two passes: the first has no buffer and only measures, the second converts. Malformed
// UTF-8 gives false.
bool Utf8ToUtf16(const std::string& in, std::u16string& out)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strFromUTF8(nullptr, 0, &len, in.data(), int32_t(in.size()), &status);
    // The measuring pass reports an overflow for any text that is not empty, so that code is
    // expected here. It must be cleared before the second call, since ICU functions do nothing
    // when handed a failed status.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    status = U_ZERO_ERROR;
    out.resize(size_t(len));
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), len, &len, in.data(), int32_t(in.size()), &status);
    return U_SUCCESS(status);
}

// The same two passes in the other direction. An unpaired surrogate cannot be written as UTF-8 and
// gives false.
bool Utf16ToUtf8(const UChar* in, int32_t length, std::string& out)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strToUTF8(nullptr, 0, &len, in, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    status = U_ZERO_ERROR;
    out.resize(size_t(len));
    u_strToUTF8(out.data(), len, &len, in, length, &status);
    return U_SUCCESS(status);
}

// The catalog form uses '/', the disk form ':' (and back).
void SwapSeparators(std::u16string& s)
{
    // Exchanging both characters in one pass makes the function its own inverse: "a/b" becomes
    // "a:b", and a second call restores it.
    for (char16_t& c : s)
        if (c == u'/')
            c = u':';
        else if (c == u':')
            c = u'/';
}

// The limit of 255 counts UTF-8 bytes, not characters, so 130 accented letters of two bytes each
// (260) are refused.
bool LegalDiskName(const std::string& s)
{
    return !s.empty() && s != "." && s != ".." && s.size() <= 255 && s.find('\0') == std::string::npos
        && s.find('/') == std::string::npos;
}

} // namespace

OSErr RomanToDiskName(ConstStr255Param roman, std::string& utf8)
{
    utf8.clear();
    if (!roman || roman[0] == 0)
        return bdNamErr;
    // Byte 0 is the length, so the text starts at 1. A ':' must be refused before the swap, which
    // would turn it into '/', the disk's path separator.
    for (int i = 1; i <= roman[0]; ++i)
        if (roman[i] == ':' || roman[i] == 0)
            return bdNamErr;
    UConverter* conv = Roman();
    if (!conv)
        return bdNamErr;
    std::u16string u(size_t(roman[0]) * 2 + 2, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    // Clears whatever an earlier, perhaps failed, conversion left in the shared converter.
    ucnv_resetToUnicode(conv);
    int32_t n = ucnv_toUChars(conv, reinterpret_cast<UChar*>(u.data()), int32_t(u.size()),
        reinterpret_cast<const char*>(roman + 1), roman[0], &status);
    if (U_FAILURE(status))
        return bdNamErr;
    u.resize(size_t(n));
    SwapSeparators(u);
    std::u16string nfc;
    if (!Nfc(u, nfc) || !Utf16ToUtf8(reinterpret_cast<const UChar*>(nfc.data()), int32_t(nfc.size()), utf8))
        return bdNamErr;
    // Checked last because the length in bytes is known only after conversion. Callers must test
    // the result, as `utf8` holds the refused name here.
    return LegalDiskName(utf8) ? noErr : bdNamErr;
}

OSErr DiskNameToRoman(const std::string& utf8, Str63 roman)
{
    roman[0] = 0;
    std::u16string u, nfc;
    // Composing comes before the Mac Roman step because that set has é but no combining accent:
    // "e" followed by U+0301 would otherwise be unmappable.
    if (!Utf8ToUtf16(utf8, u) || !Nfc(u, nfc))
        return bdNamErr;
    SwapSeparators(nfc);
    UConverter* conv = Roman();
    if (!conv)
        return bdNamErr;
    char out[256];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(conv);
    int32_t n = ucnv_fromUChars(
        conv, out, sizeof out, reinterpret_cast<const UChar*>(nfc.data()), int32_t(nfc.size()), &status);
    // A result that exactly fills the 256 bytes brings only a warning, so it is tested by name.
    // Names over 63 bytes are refused, not cut, and `roman` stays empty.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || n > 63)
        return bdNamErr;
    roman[0] = uint8_t(n);
    std::memcpy(roman + 1, out, size_t(n));
    return noErr;
}

OSErr UnicodeToDiskName(const UniChar* name, UniCharCount length, std::string& utf8)
{
    utf8.clear();
    if (!name || length == 0)
        return bdNamErr;
    // This limit counts UTF-16 units and has its own error. A name within it can still exceed 255
    // bytes on disk, which gives bdNamErr at the end.
    if (length > 255)
        return errFSNameTooLong;
    std::u16string u(name, name + length);
    for (char16_t c : u)
        if (c == u':' || c == 0)
            return bdNamErr;
    SwapSeparators(u);
    std::u16string nfc;
    if (!Nfc(u, nfc) || !Utf16ToUtf8(reinterpret_cast<const UChar*>(nfc.data()), int32_t(nfc.size()), utf8))
        return bdNamErr;
    return LegalDiskName(utf8) ? noErr : bdNamErr;
}

OSErr DiskNameToUnicode(const std::string& utf8, HFSUniStr255& name)
{
    name.length = 0;
    // Names that are not valid UTF-8 are shown with replacement characters.
    UChar buf[256];
    int32_t len = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(buf, 256, &len, utf8.data(), int32_t(utf8.size()), 0xFFFD, nullptr, &status);
    // The buffer holds 256 units, so a name of exactly 256 converts without failure and is caught
    // by the length test.
    if (U_FAILURE(status) || len > 255)
        return errFSNameTooLong;
    std::u16string u(reinterpret_cast<const char16_t*>(buf), size_t(len));
    if (u.size() > 255)
        return errFSNameTooLong;
    SwapSeparators(u);
    name.length = UInt16(u.size());
    std::copy(u.begin(), u.end(), name.unicode);
    return noErr;
}

// Primary strength compares base letters only, so "Résumé" equals "resume". Without a collator, or
// when the comparison fails, the names must match byte for byte.
bool NamesEqualIgnoringCaseAndMarks(const std::string& a, const std::string& b)
{
    static std::unique_ptr<UCollator, CollatorCloser> coll = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open("", &status);
        if (U_FAILURE(status))
            return std::unique_ptr<UCollator, CollatorCloser>();
        ucol_setStrength(c, UCOL_PRIMARY);
        return std::unique_ptr<UCollator, CollatorCloser>(c);
    }();
    if (!coll)
        return a == b;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r
        = ucol_strcollUTF8(coll.get(), a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), &status);
    return U_SUCCESS(status) ? r == UCOL_EQUAL : a == b;
}

} // namespace qb::files

namespace qb::files::detail {

// Text that cannot be converted, such as malformed UTF-8, comes back unchanged, so the caller
// still has the name as it is on disk.
std::string NfcUtf8(const std::string& s)
{
    std::u16string u, nfc;
    std::string out;
    if (!Utf8ToUtf16(s, u) || !Nfc(u, nfc)
        || !Utf16ToUtf8(reinterpret_cast<const UChar*>(nfc.data()), int32_t(nfc.size()), out))
        return s;
    return out;
}

} // namespace qb::files::detail
