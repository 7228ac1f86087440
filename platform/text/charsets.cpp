/*
 * Builds single-byte character sets on demand and maps characters to bytes, exactly or by looser
 * and looser steps. FindCharset fills a byte table from an ICU converter or an included table,
 * derives the inverse map and keeps the result for the process, failures included. Find tries the
 * inverse, then the set's own near mappings, then ICU's fallbacks; DefaultFallback adds
 * decomposition, and AppendWithFallbacks ends in '?'. One mutex guards the shared converters, sets
 * and lookup cache; it is recursive because Find holds it while calling FindCharset.
 */
#include "platform/text/charsets.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <map>
#include <memory>
#include <mutex>

namespace qb::text::detail {
namespace {

#include "platform/text/tables/mac_croatian.inc"
#include "platform/text/tables/mac_dingbats.inc"
#include "platform/text/tables/mac_farsi.inc"
#include "platform/text/tables/mac_icelandic.inc"
#include "platform/text/tables/mac_romanian.inc"
#include "platform/text/tables/mac_symbol.inc"

// Each entry sets either icuName or table, and FindCharset reads table only when icuName is null.
struct Source {
    UInt32 base;
    const char* icuName; // ICU converter, or
    const uint16_t* table; // our own table
};

constexpr Source kSources[] = {
    { 0, "macintosh", nullptr },
    { 6, "x-mac-greek", nullptr },
    { 7, "x-mac-cyrillic", nullptr },
    { 29, "x-mac-centraleurroman", nullptr },
    { 33, nullptr, kMacSymbol },
    { 34, nullptr, kMacDingbats },
    { 35, "x-mac-turkish", nullptr },
    { 36, nullptr, kMacCroatian },
    { 37, nullptr, kMacIcelandic },
    { 38, nullptr, kMacRomanian },
    { 0x8C, nullptr, kMacFarsi },
    { 0x98, "x-mac-cyrillic", nullptr },
    { 0x400, "ibm-437", nullptr },
    { 0x410, "ibm-850", nullptr },
    { 0x500, "windows-1252", nullptr },
};

// Near mappings of the Symbol set that its table cannot say: the Greek letters it holds as
// math signs, the serif forms of its duplicate signs and the CJK angle brackets.
constexpr std::pair<char32_t, uint8_t> kSymbolLoose[] = {
    { 0x0394, 0x44 },
    { 0x03A9, 0x57 },
    { 0x00B5, 0x6D },
    { 0xF6DA, 0xD2 },
    { 0xF6D9, 0xD3 },
    { 0xF6DB, 0xD4 },
    { 0x3008, 0xE1 },
    { 0x3009, 0xF1 },
    { 0x2219, 0xB7 },
};

// One open ICU converter per ICU-backed set, kept for the process (used for near mappings).
struct IcuConverter {
    UConverter* cnv = nullptr;
    ~IcuConverter()
    {
        if (cnv)
            ucnv_close(cnv);
    }
};

std::map<std::string, std::unique_ptr<IcuConverter>>& Converters()
{
    static std::map<std::string, std::unique_ptr<IcuConverter>> converters;
    return converters;
}

// Opens a converter once per name. A failed open leaves a null converter in its slot and is not
// tried again. No lock is taken here: the callers already run under gMutex, which must also cover
// their use of the shared converter.
UConverter* OpenConverter(const std::string& name)
{
    auto& slot = Converters()[name];
    if (!slot) {
        slot = std::make_unique<IcuConverter>();
        UErrorCode e = U_ZERO_ERROR;
        slot->cnv = ucnv_open(name.c_str(), &e);
        if (U_FAILURE(e)) {
            slot->cnv = nullptr;
        } else {
            // With the stop callbacks an unmappable character is an error. ICU's default would
            // write a substitute, which would pass for a real mapping.
            ucnv_setFromUCallBack(slot->cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
            ucnv_setToUCallBack(slot->cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
        }
    }
    return slot->cnv;
}

// ICU's one-byte mapping of a character with fallbacks on, or -1.
int IcuFallbackByte(const std::string& name, char32_t cp)
{
    UConverter* cnv = OpenConverter(name);
    if (!cnv || cp > 0x10FFFF)
        return -1;
    UChar buf[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(buf, n, UChar32(cp));
    char out[8];
    UErrorCode e = U_ZERO_ERROR;
    // Fallbacks are on for this one call; the converter stays cached and shared, so the setting is
    // put back.
    ucnv_setFallback(cnv, true);
    int32_t len = ucnv_fromUChars(cnv, out, sizeof out, buf, n, &e);
    ucnv_setFallback(cnv, false);
    if (U_FAILURE(e) || len != 1)
        return -1;
    return uint8_t(out[0]);
}

bool BuildFromIcu(Charset& cs, const char* name)
{
    UConverter* cnv = OpenConverter(name);
    if (!cnv)
        return false;
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        UChar out[4];
        UErrorCode e = U_ZERO_ERROR;
        int32_t len = ucnv_toUChars(cnv, out, 4, &in, 1, &e);
        // A byte that decodes to anything but a single UTF-16 unit is recorded as undefined.
        cs.toUnicode[b] = (U_SUCCESS(e) && len == 1) ? uint16_t(out[0]) : 0xFFFF;
    }
    cs.icuName = name;
    return true;
}

std::recursive_mutex gMutex;
std::map<UInt32, std::unique_ptr<Charset>> gSets; // built sets; null entries for failures

// Negative and positive results of near-mapping lookups, per set.
std::map<const Charset*, std::unordered_map<char32_t, int>> gLooseCache;

} // namespace

// The pointers handed out stay valid, since entries are not erased and each Charset sits in its
// own allocation. gLooseCache relies on this too, as it is keyed by address.
const Charset* FindCharset(UInt32 base)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto it = gSets.find(base);
    if (it != gSets.end())
        return it->second.get();
    std::unique_ptr<Charset> cs;
    for (const Source& s : kSources) {
        if (s.base != base)
            continue;
        cs = std::make_unique<Charset>();
        cs->base = base;
        bool ok = true;
        if (s.icuName) {
            ok = BuildFromIcu(*cs, s.icuName);
        } else {
            for (int b = 0; b < 256; ++b)
                cs->toUnicode[b] = s.table[b];
        }
        if (!ok) {
            cs.reset();
            break;
        }
        // Counting down makes the lowest byte the last one written: if 0x20 and 0xCA both gave
        // U+0020, the inverse would end at 0x20.
        for (int b = 255; b >= 0; --b) {
            if (cs->toUnicode[b] != 0xFFFF)
                cs->exact[cs->toUnicode[b]] = uint8_t(b);
        }
        if (base == 33) {
            for (auto [cp, b] : kSymbolLoose)
                cs->loose[cp] = b;
        }
        break;
    }
    const Charset* result = cs.get();
    // An unknown or failed base is stored as null, so the next request is answered by the lookup
    // at the top.
    gSets[base] = std::move(cs);
    return result;
}

const Charset& RomanCharset()
{
    static const Charset* roman = FindCharset(0);
    if (!roman) {
        // ICU always carries its Mac Roman table; without it nothing here can work.
        static Charset empty;
        return empty;
    }
    return *roman;
}

int Charset::Find(char32_t cp, bool allowLoose) const
{
    auto it = exact.find(cp);
    if (it != exact.end())
        return it->second;
    if (!allowLoose)
        return -1;
    auto l = loose.find(cp);
    if (l != loose.end())
        return l->second;
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    auto& cache = gLooseCache[this];
    auto c = cache.find(cp);
    if (c != cache.end())
        return c->second;
    int b = -1;
    if (!icuName.empty()) {
        b = IcuFallbackByte(icuName, cp);
    } else if (base != 0) {
        // Our own tables: a character Roman maps near one it holds, when this set holds that
        // one too (Ohm sign -> Omega, Greek Delta -> increment).
        int rb = IcuFallbackByte("macintosh", cp);
        if (rb >= 0) {
            if (const Charset* roman = FindCharset(0)) {
                // The Roman byte goes through Roman's table to a character, and that character
                // through this set's inverse to its own byte.
                auto r = exact.find(roman->toUnicode[rb]);
                if (r != exact.end())
                    b = r->second;
            }
        }
    }
    // Keeps the rule that a returned byte also decodes in this set. A miss is cached as -1, so it
    // is worked out once.
    if (b >= 0 && !Defined(uint8_t(b)))
        b = -1;
    cache[cp] = b;
    return b;
}

std::string Charset::DefaultFallback(char32_t cp) const
{
    int b = Find(cp, true);
    if (b >= 0)
        return std::string(1, char(b));
    UErrorCode e = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&e);
    if (U_FAILURE(e) || cp > 0x10FFFF)
        return {};
    UChar buf[32];
    int32_t n = unorm2_getDecomposition(nfkd, UChar32(cp), buf, 32, &e);
    if (U_FAILURE(e) || n <= 0)
        return {};
    std::string out;
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(buf, i, n, c);
        int8_t type = u_charType(c);
        // Marks are dropped, but one other character without a byte abandons the whole result, so
        // no half-converted text is returned.
        if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK)
            continue;
        int cb = Find(char32_t(c), true);
        if (cb < 0)
            return {};
        out += char(cb);
    }
    return out;
}

void Charset::AppendWithFallbacks(std::string& out, char32_t cp) const
{
    int b = Find(cp, false);
    if (b >= 0) {
        out += char(b);
        return;
    }
    std::string f = DefaultFallback(cp);
    out += f.empty() ? std::string("?") : f;
}

} // namespace qb::text::detail
