// Coercion: installed handlers first, then the built-in table.
//
// Built in: numbers among one another ("shor", "long", "comp", "magn", "sing", "doub", "exte";
// an integer target needs an integral value in range); numbers, booleans and four-character
// codes to and from text ("TEXT", "utxt", "utf8", "itxt"); text types among one another;
// "bool" from "true"/"fals", from 0/1 integers and from the codes "true"/"fals", and back;
// four-character codes ("type", "enum", "sign", "prop", "keyw") among one another and from and to
// 4-byte integers; lists of two or four integers to "QDpt" ({h, v}) and "qdrt" ({left, top,
// right, bottom}), as scripts write points and bounds, and back; a list of one item to whatever
// the item coerces to; anything to a list of one item; a record to any record type ("reco",
// "obj ", "insl", ...) by changing its type. File types ("fss ", "fsrf", "furl", "alis") are opaque
// here: the file layer installs handlers for them.
#include "platform/appleevents/aedesc.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/appleevents/aestore.h"
#include "platform/appleevents/aetext.h"
#include "platform/base/byteio.h"

using qb::ByteReader;
using qb::ByteWriter;
#include "platform/memory/memory.h"

using namespace qb::ae::detail;

namespace {

// One installed coercion. Exactly one of descProc and ptrProc is set, by the overload that
// installed it, and CoerceBytes picks the way to call by checking ptrProc.
struct CoercionHandler {
    DescType from;
    DescType to;
    AECoerceDescProcPtr descProc;
    AECoercePtrProcPtr ptrProc;
    SRefCon refcon;
    bool system;
};

// The table is a function-local static, built on first use, so code that runs during static
// initialisation can already install handlers.
std::vector<CoercionHandler>& Handlers()
{
    static std::vector<CoercionHandler> handlers;
    return handlers;
}

// Searches the application's handlers completely before the system ones, so even an application
// entry with two wildcards beats an exact system entry. The returned pointer is good just until
// the table changes.
const CoercionHandler* FindHandler(DescType from, DescType to)
{
    // Read in parallel with `tos`, from most to least specific: exact pair, any source to this
    // target, this source to any target, then any to any.
    const DescType froms[] = { from, typeWildCard, from, typeWildCard };
    const DescType tos[] = { to, to, typeWildCard, typeWildCard };
    for (bool system : { false, true })
        for (int i = 0; i < 4; ++i)
            for (const CoercionHandler& h : Handlers())
                if (h.system == system && h.from == froms[i] && h.to == tos[i])
                    return &h;
    return nullptr;
}

// Keeps at most one entry for a source, target and system flag. A second install replaces the
// first in place, even when one takes a descriptor and the other a pointer.
OSErr InstallHandler(const CoercionHandler& entry)
{
    for (CoercionHandler& h : Handlers())
        if (h.from == entry.from && h.to == entry.to && h.system == entry.system) {
            h = entry;
            return noErr;
        }
    Handlers().push_back(entry);
    return noErr;
}

// --- categories ---

bool IsIntegerType(DescType t)
{
    return t == typeSInt16 || t == typeSInt32 || t == typeSInt64 || t == typeUInt32;
}
bool IsFloatType(DescType t)
{
    return t == typeIEEE32BitFloatingPoint || t == typeIEEE64BitFloatingPoint || t == typeExtended;
}
bool IsNumberType(DescType t) { return IsIntegerType(t) || IsFloatType(t); }
bool IsTextType(DescType t)
{
    return t == typeChar || t == typeUnicodeText || t == typeUTF8Text || t == typeIntlText;
}
bool IsCodeType(DescType t)
{
    return t == typeType || t == typeEnumerated || t == typeApplSignature || t == typeProperty
        || t == typeKeyword;
}
// Types with a fixed meaning that a record is never relabelled to.
bool IsScalarType(DescType t)
{
    return IsNumberType(t) || IsTextType(t) || IsCodeType(t) || t == typeBoolean || t == typeTrue
        || t == typeFalse || t == typeNull || t == typeAEList || t == typeAppleEvent || t == typeQDPoint
        || t == typeQDRectangle || t == typeProcessSerialNumber || t == typeFSS || t == typeFSRef
        || t == typeFileURL || t == typeAlias || t == typeObjectToken || t == typeStyledText || t == typePict;
}

OSErr Make(DescType type, const void* data, size_t size, AEDesc* out)
{
    return MakeDesc(type, data, size, out);
}

// Writes the common Unicode form in the requested text type. With ReadText it makes any pair of
// text types convertible through one intermediate string instead of a routine for each pair.
OSErr MakeText(DescType to, const std::u32string& text, AEDesc* out)
{
    switch (to) {
    case typeChar: {
        std::string s = UnicodeToRoman(text);
        return Make(typeChar, s.data(), s.size(), out);
    }
    case typeIntlText: {
        std::string s = UnicodeToRoman(text);
        std::vector<uint8_t> bytes(4, 0); // Roman script, English
        bytes.insert(bytes.end(), s.begin(), s.end());
        return Make(typeIntlText, bytes.data(), bytes.size(), out);
    }
    case typeUnicodeText: {
        std::vector<uint8_t> bytes = UnicodeToUtf16BE(text);
        return Make(typeUnicodeText, bytes.data(), bytes.size(), out);
    }
    case typeUTF8Text: {
        std::string s = UnicodeToUtf8(text);
        return Make(typeUTF8Text, s.data(), s.size(), out);
    }
    default:
        return errAECoercionFail;
    }
}

OSErr ReadText(DescType type, const uint8_t* data, size_t size, std::u32string& out)
{
    switch (type) {
    case typeChar:
        out = RomanToUnicode(data, size);
        return noErr;
    case typeIntlText:
        // The four bytes of script and language must be there even for empty text. A size of
        // exactly 4 is valid and gives an empty string.
        if (size < 4)
            return errAECorruptData;
        // The two codes are skipped without being looked at, and the rest is read as Roman
        // whatever they say.
        out = RomanToUnicode(data + 4, size - 4);
        return noErr;
    case typeUnicodeText:
        return Utf16BEToUnicode(data, size, out) ? noErr : errAECorruptData;
    case typeUTF8Text:
        out = Utf8ToUnicode(data, size);
        return noErr;
    default:
        return errAECoercionFail;
    }
}

// --- numbers ---

struct Number {
    // Tells which member holds the value: `i` when true, `d` when false. Integers stay apart
    // because a double is exact just up to 2^53, and larger 64-bit values would lose digits.
    bool integral = true;
    int64_t i = 0;
    double d = 0;
    double asDouble() const { return integral ? double(i) : d; }
};

// Decodes a sign bit, a 15-bit exponent biased by 16383 and a 64-bit mantissa whose top bit is the
// integer part, hence the extra -63. For 1.0 the exponent is 16383 and the mantissa 2^63, so the
// result is 2^63 * 2^-63 = 1.
double ExtendedToDouble(const uint8_t* b)
{
    ByteReader r(b, 10);
    uint16_t se = r.u16();
    uint64_t mant = r.u64();
    bool negative = se & 0x8000;
    int exp = se & 0x7FFF;
    double v;
    // The shift drops the explicit integer bit; if any fraction bit remains, the value is not a
    // number, otherwise it is infinite.
    if (exp == 0x7FFF)
        v = (mant << 1) ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    else
        v = std::ldexp(double(mant), exp - 16383 - 63);
    return negative ? -v : v;
}

// Writes exactly 10 bytes to `b`, which the caller must provide.
void DoubleToExtended(double d, uint8_t* b)
{
    // signbit rather than a comparison with zero, so that -0.0 keeps its sign.
    uint16_t se = std::signbit(d) ? 0x8000 : 0;
    uint64_t mant = 0;
    if (std::isnan(d)) {
        se |= 0x7FFF;
        mant = 0xC000000000000000ull;
    } else if (std::isinf(d)) {
        se |= 0x7FFF;
        mant = 0x8000000000000000ull;
    } else if (d != 0) {
        int e = 0;
        double m = std::frexp(std::fabs(d), &e); // d = m * 2^e, 0.5 <= m < 1
        mant = uint64_t(std::ldexp(m, 64));
        // frexp gives a mantissa from 0.5 up to 1, one power of two below the stored form, so the
        // bias is 16382 and not 16383. For 1.0, m is 0.5 and e is 1: the mantissa is 2^63 and the
        // exponent 16383.
        se |= uint16_t(e + 16382);
    }
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.u16(se);
    w.u64(mant);
    std::memcpy(b, bytes.data(), 10);
}

// Expects a number type. The size must match that type exactly; longer data is refused as corrupt,
// not cut.
OSErr ReadNumber(DescType type, const uint8_t* data, size_t size, Number& n)
{
    ByteReader r(data, size);
    size_t want = type == typeSInt16                                                     ? 2
        : type == typeSInt32 || type == typeUInt32 || type == typeIEEE32BitFloatingPoint ? 4
        : type == typeExtended                                                           ? 10
                                                                                         : 8;
    if (size != want)
        return errAECorruptData;
    switch (type) {
    case typeSInt16:
        n.i = r.s16();
        break;
    case typeSInt32:
        n.i = r.s32();
        break;
    case typeUInt32:
        n.i = r.u32();
        break;
    case typeSInt64:
        n.i = int64_t(r.u64());
        break;
    case typeIEEE32BitFloatingPoint:
        n.integral = false;
        n.d = std::bit_cast<float>(r.u32());
        break;
    case typeIEEE64BitFloatingPoint:
        n.integral = false;
        n.d = std::bit_cast<double>(r.u64());
        break;
    case typeExtended:
        n.integral = false;
        n.d = ExtendedToDouble(data);
        break;
    default:
        return errAECoercionFail;
    }
    return noErr;
}

OSErr WriteNumber(const Number& n, DescType to, AEDesc* out)
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    if (IsIntegerType(to)) {
        int64_t v = n.i;
        // The upper test is "at or above 2^63" because the largest 64-bit integer has no exact
        // double, while 2^63 has and would overflow the cast. 3.0 passes and 3.5 fails.
        if (!n.integral) {
            // Only integral values in range become integers.
            if (!std::isfinite(n.d) || n.d != std::trunc(n.d) || n.d < -9223372036854775808.0
                || n.d >= 9223372036854775808.0)
                return errAECoercionFail;
            v = int64_t(n.d);
        }
        int64_t lo = to == typeSInt16 ? INT16_MIN
            : to == typeSInt32        ? INT32_MIN
            : to == typeUInt32        ? 0
                                      : INT64_MIN;
        int64_t hi = to == typeSInt16 ? INT16_MAX
            : to == typeSInt32        ? INT32_MAX
            : to == typeUInt32        ? UINT32_MAX
                                      : INT64_MAX;
        // Refuses instead of wrapping: 40000 becomes a "long" but fails for "shor", whose limit is
        // 32767.
        if (v < lo || v > hi)
            return errAECoercionFail;
        if (to == typeSInt16)
            w.s16(int16_t(v));
        else if (to == typeSInt32)
            w.s32(int32_t(v));
        else if (to == typeUInt32)
            w.u32(uint32_t(v));
        else
            w.u64(uint64_t(v));
    } else if (to == typeIEEE32BitFloatingPoint) {
        double d = n.asDouble();
        // Finite values beyond the range of a float fail, while infinities and NaN pass through.
        // Lost precision is accepted.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            return errAECoercionFail;
        w.u32(std::bit_cast<uint32_t>(float(d)));
    } else if (to == typeIEEE64BitFloatingPoint) {
        w.u64(std::bit_cast<uint64_t>(n.asDouble()));
    } else if (to == typeExtended) {
        // DoubleToExtended writes through a raw pointer, so the vector must have its full size
        // first.
        bytes.resize(10);
        DoubleToExtended(n.asDouble(), bytes.data());
    } else {
        return errAECoercionFail;
    }
    return Make(to, bytes.data(), bytes.size(), out);
}

std::string NumberText(const Number& n)
{
    if (n.integral)
        return std::to_string(n.i);
    char buf[64];
    // Gives the shortest text that reads back as the same double, so 0.5 is "0.5" and 3.0 is "3".
    // That always fits the buffer.
    auto res = std::to_chars(buf, buf + sizeof buf, n.d);
    return std::string(buf, res.ptr);
}

// Accepts a number with blanks around it, and leaves `n` alone on failure.
bool ParseNumber(std::string s, Number& n)
{
    size_t a = s.find_first_not_of(" \t\r\n");
    size_t b = s.find_last_not_of(" \t\r\n");
    if (a == std::string::npos)
        return false;
    s = s.substr(a, b - a + 1);
    // from_chars does not accept a leading plus sign. The string cannot be empty here, since blank
    // text has already returned.
    if (s[0] == '+')
        s.erase(0, 1);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    int64_t i = 0;
    auto ri = std::from_chars(first, last, i);
    // Integers are tried first to stay exact: "42" is integral, while "42.0", "1e3" and integers
    // too long for 64 bits go on to the double. Comparing with `last` rejects leftovers, as in
    // "12abc".
    if (ri.ec == std::errc() && ri.ptr == last) {
        n = Number { true, i, 0 };
        return true;
    }
    double d = 0;
    auto rd = std::from_chars(first, last, d);
    if (rd.ec == std::errc() && rd.ptr == last) {
        n = Number { false, 0, d };
        return true;
    }
    return false;
}

// --- scalar values as Roman text and back ---

OSErr Read4(const uint8_t* data, size_t size, uint32_t& v)
{
    if (size != 4)
        return errAECorruptData;
    ByteReader r(data, size);
    v = r.u32();
    return noErr;
}

// Two errors are kept apart: errAECorruptData for data of the wrong size, errAECoercionFail for a
// sound value that is no boolean. Builtin goes on to other routes after the second but not after
// the first.
OSErr ReadBool(DescType type, const uint8_t* data, size_t size, bool& v)
{
    if (type == typeBoolean) {
        if (size != 1)
            return errAECorruptData;
        // Any nonzero byte counts as true, so callers write a clean 0 or 1 from `v` instead of
        // copying the byte.
        v = data[0] != 0;
        return noErr;
    }
    if (type == typeTrue || type == typeFalse) {
        v = type == typeTrue;
        return noErr;
    }
    if (type == typeEnumerated || type == typeType) {
        uint32_t code = 0;
        OSErr err = Read4(data, size, code);
        if (err != noErr)
            return err;
        if (code != typeTrue && code != typeFalse)
            return errAECoercionFail;
        v = code == typeTrue;
        return noErr;
    }
    if (IsIntegerType(type)) {
        Number n;
        OSErr err = ReadNumber(type, data, size, n);
        if (err != noErr)
            return err;
        // Integers other than 0 and 1 are refused, so 2 does not count as true.
        if (n.i != 0 && n.i != 1)
            return errAECoercionFail;
        v = n.i == 1;
        return noErr;
    }
    return errAECoercionFail;
}

// A non-text scalar as Roman text.
OSErr ScalarToText(DescType type, const uint8_t* data, size_t size, std::string& text)
{
    if (IsNumberType(type)) {
        Number n;
        OSErr err = ReadNumber(type, data, size, n);
        if (err == noErr)
            text = NumberText(n);
        return err;
    }
    if (type == typeBoolean || type == typeTrue || type == typeFalse) {
        bool v = false;
        OSErr err = ReadBool(type, data, size, v);
        if (err == noErr)
            text = v ? "true" : "false";
        return err;
    }
    if (IsCodeType(type)) {
        if (size != 4)
            return errAECorruptData;
        // The code's bytes are stored in reading order already, so they are copied without passing
        // through an integer.
        text.assign(reinterpret_cast<const char*>(data), 4);
        return noErr;
    }
    return errAECoercionFail;
}

// Roman text to a non-text scalar type.
OSErr TextToScalar(const std::string& text, DescType to, AEDesc* out)
{
    if (IsNumberType(to)) {
        Number n;
        if (!ParseNumber(text, n))
            return errAECoercionFail;
        return WriteNumber(n, to, out);
    }
    if (to == typeBoolean) {
        // Case is ignored for ASCII letters, so "TRUE" works. Blanks are not trimmed as they are
        // for numbers, and " true" fails.
        std::string lower;
        for (char c : text)
            lower.push_back(char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        if (lower != "true" && lower != "false")
            return errAECoercionFail;
        uint8_t b = lower == "true";
        return Make(typeBoolean, &b, 1, out);
    }
    if (IsCodeType(to)) {
        // The padding must be in the text: "cut " converts, "cut" does not.
        if (text.size() != 4)
            return errAECoercionFail;
        return Make(to, text.data(), 4, out);
    }
    return errAECoercionFail;
}

OSErr Put4(DescType to, uint32_t v, AEDesc* out)
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.u32(v);
    return Make(to, bytes.data(), 4, out);
}

// --- lists, points and rectangles ---

OSErr ListToShorts(const uint8_t* data, size_t size, size_t wanted, int16_t* values)
{
    AEDesc list;
    OSErr err = MakeDesc(typeAEList, data, size, &list);
    if (err != noErr)
        return err;
    Layout l;
    err = Scan(&list, l);
    // The wanted count must match exactly; a list of three numbers is neither a point nor a
    // rectangle.
    if (err == noErr && (l.kind != Kind::List || l.items.size() != wanted))
        err = errAECoercionFail;
    for (size_t i = 0; err == noErr && i < wanted; ++i) {
        AEDesc item;
        // Items are taken as 32-bit integers and range-checked afterwards, so a coordinate of
        // 40000 fails rather than turning negative.
        err = ItemToDesc(l.items[i], typeSInt32, &item);
        if (err != noErr)
            break;
        Number n;
        err = ReadNumber(typeSInt32, DescBytes(&item), DescSize(&item), n);
        // Disposed before the range check, since `n` already holds the value and a failure below
        // then leaks nothing.
        AEDisposeDesc(&item);
        if (err == noErr && (n.i < INT16_MIN || n.i > INT16_MAX))
            err = errAECoercionFail;
        if (err == noErr)
            values[i] = int16_t(n.i);
    }
    AEDisposeDesc(&list);
    return err;
}

// Builds the list in a local and hands it over at the end, so `out` is not written when an item
// fails.
OSErr ShortsToList(const int16_t* values, size_t count, AEDesc* out)
{
    AEDesc list;
    OSErr err = AECreateList(nullptr, 0, false, &list);
    for (size_t i = 0; err == noErr && i < count; ++i) {
        std::vector<uint8_t> bytes;
        ByteWriter w(bytes);
        // Coordinates are widened to 32 bits, the same integer type that ListToShorts asks for.
        w.s32(values[i]);
        // Index 0 appends, which keeps the items in array order.
        err = AEPutPtr(&list, 0, typeSInt32, bytes.data(), 4);
    }
    if (err != noErr) {
        AEDisposeDesc(&list);
        return err;
    }
    *out = list;
    return noErr;
}

// The order of the tests matters, since later branches rely on earlier ones having returned.
// errAECoercionFail means that no built-in route fits and lets CoerceBytes try containers; any
// other error is final.
OSErr Builtin(DescType type, const uint8_t* data, size_t size, DescType to, AEDesc* out)
{
    // Text among text types, text to scalars, scalars to text.
    if (IsTextType(type) || IsTextType(to)) {
        std::u32string text;
        if (IsTextType(type)) {
            OSErr err = ReadText(type, data, size, text);
            if (err != noErr)
                return err;
            if (IsTextType(to))
                return MakeText(to, text, out);
            return TextToScalar(UnicodeToRoman(text), to, out);
        }
        std::string roman;
        OSErr err = ScalarToText(type, data, size, roman);
        if (err == noErr)
            return MakeText(
                to, RomanToUnicode(reinterpret_cast<const uint8_t*>(roman.data()), roman.size()), out);
        // A source that is no scalar, such as a list with one text item, falls through so that
        // CoerceBytes can still unwrap it.
        if (err != errAECoercionFail)
            return err;
    }
    if (IsNumberType(type) && IsNumberType(to)) {
        Number n;
        OSErr err = ReadNumber(type, data, size, n);
        return err != noErr ? err : WriteNumber(n, to, out);
    }
    if (to == typeBoolean) {
        bool v = false;
        OSErr err = ReadBool(type, data, size, v);
        if (err == noErr) {
            uint8_t b = v;
            return Make(typeBoolean, &b, 1, out);
        }
        // A source with no boolean meaning falls through as well, again leaving one-item lists to
        // the caller.
        if (err != errAECoercionFail)
            return err;
    }
    if (type == typeBoolean || type == typeTrue || type == typeFalse) {
        bool v = false;
        OSErr err = ReadBool(type, data, size, v);
        if (err != noErr)
            return err;
        // True becomes 1 and false 0. Floating targets are not offered and fail below.
        if (IsIntegerType(to))
            return WriteNumber(Number { true, v ? 1 : 0, 0 }, to, out);
        if (to == typeEnumerated || to == typeType)
            return Put4(to, v ? typeTrue : typeFalse, out);
        return errAECoercionFail;
    }
    // Limited to the 4-byte integers, because the code's bits are carried over unchanged; a "shor"
    // or "comp" has a different width.
    if (IsCodeType(to) && (IsCodeType(type) || type == typeSInt32 || type == typeUInt32)) {
        uint32_t v = 0;
        OSErr err = Read4(data, size, v);
        return err != noErr ? err : Put4(to, v, out);
    }
    if (IsCodeType(type) && (to == typeSInt32 || to == typeUInt32)) {
        uint32_t v = 0;
        OSErr err = Read4(data, size, v);
        return err != noErr ? err : Put4(to, v, out);
    }
    if (to == typeQDPoint && type == typeAEList) {
        int16_t hv[2] = {};
        OSErr err = ListToShorts(data, size, 2, hv);
        if (err != noErr)
            return err;
        std::vector<uint8_t> bytes;
        ByteWriter w(bytes);
        // The list is {h, v} but the point stores v first: {10, 20} is written as 20, 10.
        w.s16(hv[1]);
        w.s16(hv[0]);
        return Make(typeQDPoint, bytes.data(), 4, out);
    }
    if (to == typeQDRectangle && type == typeAEList) {
        int16_t ltrb[4] = {};
        OSErr err = ListToShorts(data, size, 4, ltrb);
        if (err != noErr)
            return err;
        std::vector<uint8_t> bytes;
        ByteWriter w(bytes);
        // Swaps within each corner: the list {1, 2, 3, 4}, as left, top, right, bottom, is written
        // as 2, 1, 4, 3.
        w.s16(ltrb[1]);
        w.s16(ltrb[0]);
        w.s16(ltrb[3]);
        w.s16(ltrb[2]);
        return Make(typeQDRectangle, bytes.data(), 8, out);
    }
    if (to == typeAEList && type == typeQDPoint) {
        if (size != 4)
            return errAECorruptData;
        ByteReader r(data, size);
        // Initialisers in one declaration run from left to right, so the reads follow the stored
        // order. As function arguments their order would not be fixed.
        int16_t v = r.s16(), h = r.s16();
        int16_t hv[2] = { h, v };
        return ShortsToList(hv, 2, out);
    }
    if (to == typeAEList && type == typeQDRectangle) {
        if (size != 8)
            return errAECorruptData;
        ByteReader r(data, size);
        int16_t t = r.s16(), l = r.s16(), b = r.s16(), rt = r.s16();
        int16_t ltrb[4] = { l, t, rt, b };
        return ShortsToList(ltrb, 4, out);
    }
    return errAECoercionFail;
}

} // namespace

namespace qb::ae::detail {

// The common path of both public calls: same type, then installed handler, then Builtin, then
// containers. The first three can end the search, and a container step runs just when Builtin
// found no route.
OSErr CoerceBytes(DescType type, const uint8_t* data, size_t size, DescType toType, AEDesc* out)
{
    if (!out)
        return paramErr;
    // Done before anything can fail, so the early error returns leave an empty descriptor that can
    // be disposed of.
    AEInitializeDesc(out);
    // Comes before the handler lookup, so a handler installed from a type to itself is not
    // consulted.
    if (toType == typeWildCard || toType == typeBest || toType == type)
        return MakeDesc(type, data, size, out);

    // A matching handler has the last word: if it fails, its error is returned and the built-in
    // conversion is not tried.
    if (const CoercionHandler* h = FindHandler(type, toType)) {
        CoercionHandler handler = *h; // the handler may change the table
        OSErr err;
        if (handler.ptrProc) {
            err = Guarded(
                [&] { return handler.ptrProc(type, data, Size(size), toType, handler.refcon, out); });
        } else {
            // Descriptor handlers get a temporary copy of the bytes, disposed of whether the call
            // succeeds or not.
            AEDesc from;
            err = MakeDesc(type, data, size, &from);
            if (err == noErr)
                err = Guarded([&] { return handler.descProc(&from, toType, handler.refcon, out); });
            AEDisposeDesc(&from);
        }
        // Throws away whatever the handler may have put in the result before it failed.
        if (err != noErr)
            AEDisposeDesc(out);
        return err;
    }

    OSErr err = Builtin(type, data, size, toType, out);
    if (err != errAECoercionFail)
        return err;

    // Containers: a record changes type; a one-item list coerces its item; anything becomes a
    // one-item list.
    AEDesc probe;
    Kind kind = Kind::List;
    bool container = false;
    // Shorter data is not tested as a container and goes straight to the wrapping step.
    if (size >= 8) {
        err = MakeDesc(type, data, size, &probe);
        if (err != noErr)
            return err;
        container = IsContainer(&probe, &kind);
    }
    if (container && kind == Kind::Record && !IsScalarType(toType)) {
        // The data moves to `out` under its new type, for example from "reco" to "obj ", so the
        // probe must not be disposed of here.
        probe.descriptorType = toType;
        *out = probe;
        return noErr;
    }
    if (container && kind == Kind::List) {
        // The single item is coerced to the target in turn, so a list holding "12" can become a
        // number. Empty and longer lists fail, and no list reaches the wrapping step below.
        Layout l;
        err = Scan(&probe, l);
        if (err == noErr && l.items.size() == 1)
            err = ItemToDesc(l.items[0], toType, out);
        else if (err == noErr)
            err = errAECoercionFail;
        AEDisposeDesc(&probe);
        return err;
    }
    AEDisposeDesc(&probe);
    // A record asked for as a list also arrives here, because typeAEList counts as a fixed type
    // above, and becomes the one item. Whole events are not wrapped.
    if (toType == typeAEList && type != typeAppleEvent) {
        AEDesc list;
        err = AECreateList(nullptr, 0, false, &list);
        if (err != noErr)
            return err;
        err = AEPutPtr(&list, 0, type, data, Size(size));
        if (err != noErr) {
            AEDisposeDesc(&list);
            return err;
        }
        *out = list;
        return noErr;
    }
    return errAECoercionFail;
}

} // namespace qb::ae::detail

OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result)
{
    if (!theAEDesc || !result)
        return paramErr;
    // The result is built in a local, so the source is still intact while it is read even if both
    // pointers are the same. It is stored on failure too.
    AEDesc out;
    OSErr err
        = CoerceBytes(theAEDesc->descriptorType, DescBytes(theAEDesc), DescSize(theAEDesc), toType, &out);
    *result = out;
    return err;
}

OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType, AEDesc* result)
{
    // Null data is allowed when the size is 0; a negative size would turn huge in the cast to
    // size_t.
    if (!result || dataSize < 0 || (dataSize > 0 && !dataPtr))
        return paramErr;
    AEDesc out;
    OSErr err = CoerceBytes(typeCode, static_cast<const uint8_t*>(dataPtr), size_t(dataSize), toType, &out);
    *result = out;
    return err;
}

OSErr AEInstallCoercionHandler(
    DescType fromType, DescType toType, AECoerceDescProcPtr handler, SRefCon refcon, Boolean isSysHandler)
{
    if (!handler)
        return paramErr;
    // Fills descProc and leaves ptrProc null, which is what CoerceBytes checks to choose the call.
    return InstallHandler({ fromType, toType, handler, nullptr, refcon, isSysHandler });
}

OSErr AEInstallCoercionHandler(
    DescType fromType, DescType toType, AECoercePtrProcPtr handler, SRefCon refcon, Boolean isSysHandler)
{
    if (!handler)
        return paramErr;
    return InstallHandler({ fromType, toType, nullptr, handler, refcon, isSysHandler });
}

// Compares literally, unlike FindHandler: a wildcard here removes just an entry installed with
// that wildcard. Returning right after the erase is enough because InstallHandler admits no
// duplicates, and needed because the iterator is then invalid.
OSErr AERemoveCoercionHandler(DescType fromType, DescType toType, Boolean isSysHandler)
{
    auto& hs = Handlers();
    for (auto it = hs.begin(); it != hs.end(); ++it)
        if (it->from == fromType && it->to == toType && it->system == isSysHandler) {
            hs.erase(it);
            return noErr;
        }
    return errAEHandlerNotFound;
}

namespace qb::ae::detail {
// Drops system handlers as well as the application's, so those for file types have to be installed
// again afterwards.
void ResetCoercionHandlers() { Handlers().clear(); }
} // namespace qb::ae::detail
