/*
 * Decides equality of Roman text by one comparison key per byte, and order by an ICU collator with
 * the keys as tie-break. The key tables and the collators are built on first use, one for each
 * pair of sensitivity flags, and shared from then on. RelText asks EqualText first, so its 0 means
 * equality and not merely a tie in the collator; CompareText does the same with raw bytes. The
 * Pascal string calls unpack the length byte and pass on to these.
 */
#include "platform/text/compare.h"

#include "platform/text/charsets.h"
#include "platform/text/textkeys.h"
#include "platform/text/utf.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

namespace qb::text::detail {

// Reduces a character to its base letter by canonical decomposition: U+00C9 splits into E and
// U+0301, and E is returned. The stroked O has no such decomposition, so both its cases are mapped
// by hand.
char32_t StripMark(char32_t cp)
{
    if (cp == 0x00D8)
        return 'O';
    if (cp == 0x00F8)
        return 'o';
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&e);
    if (U_FAILURE(e))
        return cp;
    UChar buf[16];
    int32_t n = unorm2_getDecomposition(nfd, UChar32(cp), buf, 16, &e);
    if (U_FAILURE(e) || n <= 0)
        return cp;
    int32_t i = 0;
    UChar32 first;
    U16_NEXT(buf, i, n, first);
    // A character that starts with a mark has no base letter to fall back on and is kept whole.
    if (u_getCombiningClass(first) != 0)
        return cp;
    while (i < n) {
        UChar32 c;
        U16_NEXT(buf, i, n, c);
        int8_t t = u_charType(c);
        // Anything but marks after the first character means the rest carries meaning, as in a
        // Hangul syllable, which splits into letters.
        if (t != U_NON_SPACING_MARK && t != U_COMBINING_SPACING_MARK && t != U_ENCLOSING_MARK)
            return cp;
    }
    return char32_t(first);
}

// Marks go before case, so with both flags off U+00C9 becomes E and then e. Simple folding gives
// one character for one, which keeps the keys comparable byte by byte.
char32_t CompareKey(char32_t cp, bool caseSensitive, bool diacSensitive)
{
    if (!diacSensitive)
        cp = StripMark(cp);
    if (!caseSensitive)
        cp = char32_t(u_foldCase(UChar32(cp), U_FOLD_CASE_DEFAULT));
    return cp;
}

} // namespace qb::text::detail

namespace {

using qb::text::detail::CompareKey;

// The compare keys of the 256 Roman bytes, per sensitivity (index caseSensitive * 2 + diac).
const std::array<char32_t, 256>& Keys(bool caseSensitive, bool diacSensitive)
{
    static std::once_flag once;
    static std::array<std::array<char32_t, 256>, 4> keys;
    std::call_once(once, [] {
        const uint16_t* roman = qb::text::detail::RomanCharset().toUnicode;
        // Bit 1 of k is case and bit 0 is marks; this must match the index computed in the return
        // below.
        for (int k = 0; k < 4; ++k)
            for (int b = 0; b < 256; ++b)
                keys[k][b] = CompareKey(roman[b], k & 2, k & 1);
    });
    return keys[(caseSensitive ? 2 : 0) + (diacSensitive ? 1 : 0)];
}

// The collation locale: the user's, or the root order on the headless backend and for the
// POSIX locale (whose collation orders by code, not by letter).
std::string CollationLocale()
{
    const char* backend = std::getenv("QUILLBOX_BACKEND");
    if (backend && std::strcmp(backend, "headless") == 0)
        return "";
    std::string loc = uloc_getDefault();
    // Searching backwards from position 0 tests for a prefix, so longer names that begin with the
    // POSIX locale count as well.
    if (loc.empty() || loc.rfind("en_US_POSIX", 0) == 0 || loc == "c" || loc == "C")
        return "";
    return loc;
}

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// Collators per sensitivity; null when ICU cannot make one (then characters alone decide).
UCollator* Collator(bool caseSensitive, bool diacSensitive)
{
    static std::mutex m;
    static std::unique_ptr<UCollator, CollatorCloser> collators[4];
    static bool tried[4] = {};
    int k = (caseSensitive ? 2 : 0) + (diacSensitive ? 1 : 0);
    std::lock_guard<std::mutex> lock(m);
    // A failure is remembered as well as a success, so ICU is asked once per flag pair. A stored
    // collator is not replaced, which lets callers use the pointer after the lock is gone.
    if (!tried[k]) {
        tried[k] = true;
        UErrorCode e = U_ZERO_ERROR;
        UCollator* c = ucol_open(CollationLocale().c_str(), &e);
        if (U_FAILURE(e)) {
            e = U_ZERO_ERROR;
            c = ucol_open("", &e);
        }
        if (U_SUCCESS(e) && c) {
            // Primary strength compares letters, secondary adds marks and tertiary adds case.
            ucol_setStrength(
                c, diacSensitive ? (caseSensitive ? UCOL_TERTIARY : UCOL_SECONDARY) : UCOL_PRIMARY);
            // Tertiary strength would bring the marks in as well, so case without marks uses
            // primary strength plus ICU's separate case level.
            if (caseSensitive && !diacSensitive)
                ucol_setAttribute(c, UCOL_CASE_LEVEL, UCOL_ON, &e);
            collators[k].reset(c);
        }
    }
    return collators[k].get();
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Orders by compare keys, then length.
int KeyOrder(const uint8_t* a, size_t na, const uint8_t* b, size_t nb, const std::array<char32_t, 256>& keys)
{
    size_t n = std::min(na, nb);
    for (size_t i = 0; i < n; ++i) {
        char32_t ka = keys[a[i]];
        char32_t kb = keys[b[i]];
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// Returns 0 both for a tie and when there is no collator, so callers must break the tie
// themselves.
int Collate(const uint8_t* a, size_t na, const uint8_t* b, size_t nb, bool caseSensitive, bool diacSensitive)
{
    UCollator* c = Collator(caseSensitive, diacSensitive);
    if (!c)
        return 0;
    std::u16string ua = qb::text::RomanToUTF16(a, na);
    std::u16string ub = qb::text::RomanToUTF16(b, nb);
    UCollationResult r = ucol_strcoll(c, reinterpret_cast<const UChar*>(ua.data()), int32_t(ua.size()),
        reinterpret_cast<const UChar*>(ub.data()), int32_t(ub.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

size_t PLen(ConstStr255Param s) { return s ? s[0] : 0; }

// A null string counts as empty. It still gets a real address, because memcmp may not be handed a
// null pointer even for zero bytes.
const uint8_t* PData(ConstStr255Param s)
{
    static const uint8_t empty = 0;
    return s ? s + 1 : &empty;
}

} // namespace

namespace qb::text {

bool EqualText(const void* a, size_t aLen, const void* b, size_t bLen, bool caseSensitive, bool diacSensitive)
{
    if (aLen != bLen)
        return false;
    if (aLen == 0)
        return true;
    if (caseSensitive && diacSensitive)
        return std::memcmp(a, b, aLen) == 0;
    const auto& keys = Keys(caseSensitive, diacSensitive);
    for (size_t i = 0; i < aLen; ++i)
        if (keys[Bytes(a)[i]] != keys[Bytes(b)[i]])
            return false;
    return true;
}

int RelText(const void* a, size_t aLen, const void* b, size_t bLen, bool caseSensitive, bool diacSensitive)
{
    if (EqualText(a, aLen, b, bLen, caseSensitive, diacSensitive))
        return 0;
    int c = Collate(Bytes(a), aLen, Bytes(b), bLen, caseSensitive, diacSensitive);
    if (c != 0)
        return c;
    // Cannot give 0: EqualText has already failed, so the lengths or at least one pair of keys
    // differ.
    return KeyOrder(Bytes(a), aLen, Bytes(b), bLen, Keys(caseSensitive, diacSensitive));
}

} // namespace qb::text

Boolean EqualString(
    ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive, Boolean diacSensitive)
{
    return qb::text::EqualText(
        PData(str1), PLen(str1), PData(str2), PLen(str2), caseSensitive, diacSensitive);
}

short RelString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive, Boolean diacSensitive)
{
    return short(
        qb::text::RelText(PData(str1), PLen(str1), PData(str2), PLen(str2), caseSensitive, diacSensitive));
}

short IdenticalString(ConstStr255Param aStr, ConstStr255Param bStr, Handle)
{
    return qb::text::EqualText(PData(aStr), PLen(aStr), PData(bStr), PLen(bStr), true, true) ? 0 : 1;
}

short CompareText(const void* aPtr, const void* bPtr, short aLen, short bLen, Handle)
{
    // A null pointer or a length of zero or less makes that side empty.
    size_t na = aPtr && aLen > 0 ? size_t(aLen) : 0;
    size_t nb = bPtr && bLen > 0 ? size_t(bLen) : 0;
    const uint8_t* a = na ? Bytes(aPtr) : PData(nullptr);
    const uint8_t* b = nb ? Bytes(bPtr) : PData(nullptr);
    if (na == nb && (na == 0 || std::memcmp(a, b, na) == 0))
        return 0;
    int c = Collate(a, na, b, nb, true, true);
    if (c != 0)
        return short(c);
    size_t n = std::min(na, nb);
    int m = n ? std::memcmp(a, b, n) : 0;
    // memcmp promises just a sign, and a large value could narrow to 0 in a short.
    if (m != 0)
        return short(Sign(m));
    // The lengths must differ here, since equal lengths with equal bytes returned above.
    return na < nb ? -1 : 1;
}

short CompareString(ConstStr255Param aStr, ConstStr255Param bStr, Handle itl2Handle)
{
    return CompareText(PData(aStr), PData(bStr), short(PLen(aStr)), short(PLen(bStr)), itl2Handle);
}
