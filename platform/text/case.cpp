/*
 * Changes case and strips diacritics of 8-bit text in place by passing each byte through a
 * 256-entry table. The tables of a character set are built on first use, by going from byte to
 * Unicode, converting there and looking up the byte of the result, and are then kept. The text
 * calls choose the encoding from a script code and leave the text alone when it is unsupported,
 * while the table getters take an encoding and fall back to Roman.
 */
#include "platform/text/case.h"

#include "platform/text/charsets.h"
#include "platform/text/encodings.h"
#include "platform/text/textkeys.h"

#include <unicode/uchar.h>

#include <array>
#include <map>
#include <mutex>

namespace {

using qb::text::detail::Charset;

// These values index Tables::t and the mapped array in TablesFor, so all three must keep the same
// order.
enum Op { kUpper, kLower, kStrip };

struct Tables {
    std::array<uint8_t, 256> t[3];
};

const Tables& TablesFor(const Charset& cs)
{
    static std::mutex m;
    static std::map<const Charset*, Tables> cache;
    std::lock_guard<std::mutex> lock(m);
    auto it = cache.find(&cs);
    if (it != cache.end())
        return it->second;
    // References into a std::map survive later insertions, so callers may use the tables after the
    // lock is gone; a filled set is not written again.
    Tables& tb = cache[&cs];
    for (int b = 0; b < 256; ++b) {
        // Starts as the identity, so undefined bytes and those without a partner map to
        // themselves.
        for (auto& t : tb.t)
            t[b] = uint8_t(b);
        if (!cs.Defined(uint8_t(b)))
            continue;
        char32_t cp = cs.toUnicode[b];
        // These ICU calls map one character to one, so ß stays ß and does not become SS.
        char32_t mapped[3] = { char32_t(u_toupper(UChar32(cp))), char32_t(u_tolower(UChar32(cp))),
            qb::text::detail::StripMark(cp) };
        for (int op = 0; op < 3; ++op) {
            if (mapped[op] == cp)
                continue;
            int nb = cs.Find(mapped[op], false);
            if (nb >= 0)
                tb.t[op][b] = uint8_t(nb);
        }
    }
    return tb;
}

const Charset& CharsetFor(TextEncoding encoding)
{
    const Charset* cs = qb::text::detail::FindCharset(GetTextEncodingBase(encoding));
    return cs ? *cs : qb::text::detail::RomanCharset();
}

void Apply(Ptr text, short len, ScriptCode script, Op op)
{
    if (!text || len <= 0)
        return;
    TextEncoding e = qb::text::ScriptEncoding(script);
    if (e == kTextEncodingUnknown)
        return;
    const uint8_t* t = TablesFor(CharsetFor(e)).t[op].data();
    uint8_t* p = reinterpret_cast<uint8_t*>(text);
    for (short i = 0; i < len; ++i)
        p[i] = t[p[i]];
}

} // namespace

void UppercaseText(Ptr textPtr, short len, ScriptCode script) { Apply(textPtr, len, script, kUpper); }

void LowercaseText(Ptr textPtr, short len, ScriptCode script) { Apply(textPtr, len, script, kLower); }

void StripDiacritics(Ptr textPtr, short len, ScriptCode script) { Apply(textPtr, len, script, kStrip); }

void UpperString(Str255 theString, Boolean diacSensitive)
{
    if (!theString)
        return;
    Ptr text = reinterpret_cast<Ptr>(theString + 1);
    // Stripping first turns é into e, which the second pass makes E.
    if (!diacSensitive)
        Apply(text, theString[0], 0, kStrip);
    Apply(text, theString[0], 0, kUpper);
}

namespace qb::text {

const uint8_t* UpperTable(TextEncoding encoding) { return TablesFor(CharsetFor(encoding)).t[kUpper].data(); }

const uint8_t* LowerTable(TextEncoding encoding) { return TablesFor(CharsetFor(encoding)).t[kLower].data(); }

const uint8_t* StripTable(TextEncoding encoding) { return TablesFor(CharsetFor(encoding)).t[kStrip].data(); }

TextEncoding ScriptEncoding(ScriptCode script)
{
    if (script == 0 || script == -1 || script == -2)
        return 0;
    // Above zero, the script code itself serves as the encoding number, provided a character set
    // exists for it.
    if (script < 0 || script > 32 || !detail::FindCharset(TextEncoding(script)))
        return kTextEncodingUnknown;
    return TextEncoding(script);
}

} // namespace qb::text
