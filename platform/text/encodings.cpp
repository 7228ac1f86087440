// The converter: one loop that decodes the source element by element, maps each element into
// the target (exactly, by a near mapping, or by a fallback) and records where every source
// element landed, so that offset arrays can be translated afterwards.
#include "platform/text/encodings.h"

#include "platform/memory/memory.h"
#include "platform/text/charsets.h"
#include "platform/text/utf.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

using qb::text::detail::Charset;
using qb::text::detail::FindCharset;

namespace {

enum class Kind { SingleByte, UTF16, UTF8 };

// cs is set for SingleByte and null for the Unicode kinds, so the kind must be checked before cs
// is used. The set is not owned: FindCharset keeps it for the process.
struct Codec {
    Kind kind = Kind::SingleByte;
    const Charset* cs = nullptr;
    TextEncoding encoding = 0;
};

bool IsUnicodeBase(TextEncodingBase b) { return b >= 0x100 && b <= 0x10F; }

// Turns an encoding into a codec, and leaves c untouched when it returns false. Unicode bases are
// sorted out first, and of their formats just the 16-bit form and UTF-8 are accepted. For other
// bases the variant and format parts play no role in the choice of set.
bool MakeCodec(TextEncoding e, Codec& c)
{
    TextEncodingBase base = GetTextEncodingBase(e);
    if (IsUnicodeBase(base)) {
        TextEncodingFormat f = GetTextEncodingFormat(e);
        if (f != kUnicode16BitFormat && f != kUnicodeUTF8Format)
            return false;
        c = { f == kUnicodeUTF8Format ? Kind::UTF8 : Kind::UTF16, nullptr, e };
        return true;
    }
    const Charset* cs = FindCharset(base);
    if (!cs)
        return false;
    c = { Kind::SingleByte, cs, e };
    return true;
}

constexpr TextEncoding kUnicode16 = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat);

// ---- Decoding the source ----

enum class Elem { Ok, Partial, Malformed, Undefined };

// bytes is how far Convert moves on in the source. A Partial element leaves it at 0, because the
// loop stops there without consuming anything.
struct Element {
    Elem result = Elem::Ok;
    char32_t cp = 0;
    size_t bytes = 0;
};

Element DecodeAt(const Codec& c, const uint8_t* p, size_t n)
{
    if (n == 0)
        return { Elem::Partial, 0, 0 };
    switch (c.kind) {
    case Kind::SingleByte:
        // An undefined byte still has a length of 1, so Convert can step over it when fallbacks
        // are allowed.
        if (!c.cs->Defined(p[0]))
            return { Elem::Undefined, 0, 1 };
        return { Elem::Ok, c.cs->toUnicode[p[0]], 1 };
    case Kind::UTF8: {
        qb::text::Decoded d = qb::text::DecodeUTF8(p, n);
        if (d.result == qb::text::Decode::Partial)
            return { Elem::Partial, 0, 0 };
        if (d.result == qb::text::Decode::Malformed)
            return { Elem::Malformed, 0, d.length };
        return { Elem::Ok, d.cp, d.length };
    }
    case Kind::UTF16: {
        if (n < 2)
            return { Elem::Partial, 0, 0 };
        UniChar u[2] = {};
        // Two units are enough for a surrogate pair. The copy avoids reading UniChar values from a
        // byte pointer that may not be aligned. With 5 bytes left, two units are looked at; with 1
        // byte left, the unit itself is incomplete.
        size_t units = std::min<size_t>(n / 2, 2);
        std::memcpy(u, p, units * 2);
        qb::text::Decoded d = qb::text::DecodeUTF16(u, units);
        if (d.result == qb::text::Decode::Partial)
            return { Elem::Partial, 0, 0 };
        if (d.result == qb::text::Decode::Malformed)
            return { Elem::Malformed, 0, d.length * 2 };
        // The decoder counts units and the loop counts bytes, so a surrogate pair of 2 units
        // advances the source by 4.
        return { Elem::Ok, d.cp, d.length * 2 };
    }
    }
    return { Elem::Malformed, 0, 1 };
}

// Appends to out without clearing it. UTF-16 is written in the byte order of the machine, as
// DecodeAt reads it.
void EncodeUnicode(Kind kind, char32_t cp, std::string& out)
{
    if (kind == Kind::UTF8) {
        qb::text::AppendUTF8(out, cp);
        return;
    }
    std::u16string u;
    qb::text::AppendUTF16(u, cp);
    out.append(reinterpret_cast<const char*>(u.data()), u.size() * 2);
}

// ---- Fallbacks ----

struct CustomFallback {
    // A null proc means there is no custom fallback, and the options are then ignored. mapping
    // points into the converter object that owns this struct and is set again before each
    // conversion.
    UnicodeToTextFallbackUPP proc = nullptr;
    OptionBits options = 0;
    LogicalAddress info = nullptr;
    const UnicodeMapping* mapping = nullptr;
};

// Asks the custom fallback for a replacement; false when it refuses (or throws).
bool CallCustom(const CustomFallback& fb, char32_t cp, std::string& bytes)
{
    if (!fb.proc)
        return false;
    std::u16string src;
    qb::text::AppendUTF16(src, cp);
    UniChar units[2] = {};
    // src holds one unit, or two for a character above U+FFFF, so it fits the two units handed to
    // the callback.
    std::memcpy(units, src.data(), src.size() * 2);
    UInt8 dest[64];
    ByteCount srcUsed = 0;
    ByteCount destUsed = 0;
    OSStatus st;
    // An exception from the callback counts as a refusal, so it does not unwind through the
    // conversion loop and the caller still gets a status.
    try {
        st = fb.proc(
            units, ByteCount(src.size() * 2), &srcUsed, dest, sizeof dest, &destUsed, fb.info, fb.mapping);
    } catch (...) {
        return false;
    }
    // The reported length is checked before use, since a larger one would make the copy read past
    // dest.
    if (st != noErr || destUsed > sizeof dest)
        return false;
    bytes.assign(reinterpret_cast<const char*>(dest), destUsed);
    return true;
}

// Maps one character into a single-byte set. False: unmappable under these flags.
bool EncodeSingleByte(const Charset& cs, char32_t cp, OptionBits flags, const CustomFallback* fb,
    std::string& bytes, bool& usedFallback)
{
    // An exact byte is preferred, then a near mapping if the flags allow it. Neither counts as a
    // fallback, so a loosely mapped character does not change the final status.
    int b = cs.Find(cp, false);
    if (b < 0 && (flags & kUnicodeLooseMappingsMask))
        b = cs.Find(cp, true);
    if (b >= 0) {
        bytes.assign(1, char(b));
        return true;
    }
    if (!(flags & kUnicodeUseFallbacksMask))
        return false;
    // Without a callback the sequencing options have nothing to order, so the default fallback is
    // used whatever they say.
    OptionBits seq
        = fb && fb->proc ? (fb->options & kUnicodeFallbackSequencingMask) : kUnicodeFallbackDefaultOnly;
    auto custom = [&] { return fb && CallCustom(*fb, cp, bytes); };
    auto deflt = [&] {
        std::string f = cs.DefaultFallback(cp);
        if (f.empty())
            return false;
        bytes = f;
        return true;
    };
    bool ok;
    switch (seq) {
    case kUnicodeFallbackCustomOnly:
        ok = custom();
        break;
    case kUnicodeFallbackCustomFirst:
        ok = custom() || deflt();
        break;
    case kUnicodeFallbackDefaultFirst:
        ok = deflt() || custom();
        break;
    default:
        ok = deflt();
        break;
    }
    // The last resort is '?', except under custom-only sequencing: there a refusal makes the
    // character unmappable, and Convert stops with kTECUnmappableElementErr.
    if (!ok && seq != kUnicodeFallbackCustomOnly) {
        bytes = "?";
        ok = true;
    }
    if (ok)
        usedFallback = true;
    return ok;
}

// ---- The conversion loop ----

struct Target {
    // fallback is borrowed from the converter object and must outlive the Convert call; run
    // targets leave it null.
    Codec codec;
    const CustomFallback* fallback = nullptr;
};

// read and written end on an element boundary, also after an early stop, so a caller can continue
// from read. usedFallback is kept apart from status because a stop code takes precedence there.
// marks grow in source order, which the binary search in ResolveOffsets needs.
struct Result {
    OSStatus status = noErr;
    size_t read = 0;
    size_t written = 0;
    bool usedFallback = false;
    std::vector<std::pair<size_t, size_t>> marks; // (source offset, output offset) per element
    std::vector<TextEncodingRun> runs;
};

// Converts into one target, or (runs != 0) into the first of several that holds each
// character, recording encoding runs.
Result Convert(const Codec& src, const uint8_t* in, size_t inLen, OptionBits flags,
    const std::vector<Target>& targets, bool withRuns, size_t runCapacity, uint8_t* out, size_t outCap)
{
    // Each pass decodes one element, chooses its bytes, checks the room in the output and in the
    // run list, and only then commits. Every break comes before the commit, so the element that
    // caused the stop is neither counted as read nor written.
    Result r;
    int current = -1; // the target of the current run
    bool partial = false;
    std::string bytes;
    while (r.read < inLen) {
        Element e = DecodeAt(src, in + r.read, inLen - r.read);
        // An incomplete character at the end stays unread, so that the caller can supply it again
        // with the bytes that follow. The status is set after the loop.
        if (e.result == Elem::Partial) {
            partial = true;
            break;
        }
        bytes.clear();
        int chosen = 0;
        bool fallback = false;
        if (e.result != Elem::Ok) {
            if (!(flags & kUnicodeUseFallbacksMask)) {
                r.status = e.result == Elem::Undefined ? kTextUndefinedElementErr : kTextMalformedInputErr;
                break;
            }
            // A byte the source set leaves undefined, or a broken sequence: the replacement
            // character, which single-byte targets write as '?'.
            fallback = true;
            // A broken element stays in the current run, as the replacement gives no reason to
            // switch encodings. Before the first run it goes to target 0.
            chosen = withRuns && current >= 0 ? current : 0;
            const Codec& t = targets[chosen].codec;
            if (t.kind == Kind::SingleByte)
                bytes = "?";
            else
                EncodeUnicode(t.kind, 0xFFFD, bytes);
        } else if (!withRuns) {
            const Target& t = targets[0];
            // A Unicode target takes any decoded character, so this branch needs no fallback.
            if (t.codec.kind != Kind::SingleByte) {
                EncodeUnicode(t.codec.kind, e.cp, bytes);
            } else if (!EncodeSingleByte(*t.codec.cs, e.cp, flags, t.fallback, bytes, fallback)) {
                r.status = kTECUnmappableElementErr;
                break;
            }
        } else {
            chosen = -1;
            // With this flag an exact byte in the current target wins over list order. Take the
            // targets Roman and Greek with Greek current: the letter a stays in Greek with the
            // flag, while without it the search restarts at Roman and opens a new run.
            if ((flags & kUnicodeKeepSameEncodingMask) && current >= 0
                && targets[current].codec.cs->Find(e.cp, false) >= 0)
                chosen = current;
            // All targets are tried for an exact byte before any is tried for a near one, so an
            // exact match late in the list beats a loose match early in it.
            for (size_t i = 0; chosen < 0 && i < targets.size(); ++i)
                if (targets[i].codec.cs->Find(e.cp, false) >= 0)
                    chosen = int(i);
            for (size_t i = 0; chosen < 0 && (flags & kUnicodeLooseMappingsMask) && i < targets.size(); ++i)
                if (targets[i].codec.cs->Find(e.cp, true) >= 0)
                    chosen = int(i);
            if (chosen >= 0) {
                // Find tries the exact byte first even when loose ones are allowed, so one call
                // serves both ways of choosing.
                bytes.assign(1, char(targets[chosen].codec.cs->Find(e.cp, true)));
            } else if (flags & kUnicodeUseFallbacksMask) {
                fallback = true;
                // The first target that offers a default fallback takes the character. If none
                // does, '?' goes into the current run, or into target 0 when no run is open yet.
                for (size_t i = 0; chosen < 0 && i < targets.size(); ++i) {
                    std::string f = targets[i].codec.cs->DefaultFallback(e.cp);
                    if (!f.empty()) {
                        chosen = int(i);
                        bytes = f;
                    }
                }
                if (chosen < 0) {
                    chosen = current >= 0 ? current : 0;
                    bytes = "?";
                }
            } else {
                r.status = kTECUnmappableElementErr;
                break;
            }
        }
        // written cannot exceed outCap, because this check precedes each write, so the subtraction
        // does not wrap. With room for 3 bytes of UTF-16, the first unit fits and the second needs
        // 2 of the 1 left: the loop stops as full with written at 2. If nothing fits at all, the
        // minimum-size error is given instead.
        if (bytes.size() > outCap - r.written) {
            r.status = r.written == 0 ? kTECBufferBelowMinimumSizeErr : kTECOutputBufferFullStatus;
            break;
        }
        // A run opens only once its first character is known to fit, so no empty run is recorded
        // for a character that was then refused.
        if (withRuns && chosen != current) {
            if (r.runs.size() >= runCapacity) {
                r.status = kTECArrayFullErr;
                break;
            }
            TextEncodingRun run;
            run.offset = ByteOffset(r.written);
            // Only the base encoding is reported; the variant and format the target was created
            // with are dropped.
            run.textEncoding = CreateTextEncoding(GetTextEncodingBase(targets[chosen].codec.encoding), 0, 0);
            r.runs.push_back(run);
            current = chosen;
        }
        // The mark is taken before the counters move, so it holds the start of the element on both
        // sides. It is added even when a custom fallback gave no bytes, so offsets into that
        // element still resolve.
        r.marks.emplace_back(r.read, r.written);
        if (!bytes.empty())
            std::memcpy(out + r.written, bytes.data(), bytes.size());
        r.written += bytes.size();
        r.read += e.bytes;
        r.usedFallback |= fallback;
    }
    // An error from the loop outranks an incomplete ending, which in turn outranks the note that
    // fallbacks were used.
    if (r.status == noErr && partial)
        r.status = kTECPartialCharErr;
    if (r.status == noErr && r.usedFallback)
        r.status = kTECUsedFallbacksStatus;
    return r;
}

// Translates source offsets into output offsets; stops at the first one past what was read.
ItemCount ResolveOffsets(const Result& r, ItemCount count, const ByteOffset* in, ByteOffset* out)
{
    if (!in || !out)
        return 0;
    ItemCount done = 0;
    for (ItemCount i = 0; i < count; ++i) {
        size_t o = in[i];
        if (o > r.read)
            break;
        // The end of the source has no mark of its own; it corresponds to the end of the output.
        if (o == r.read) {
            out[done++] = ByteOffset(r.written);
            continue;
        }
        // Finds the first mark after o and steps back to the element that contains o, so an offset
        // inside a character maps to that character's start. With marks (0, 0) and (2, 1) and 4
        // bytes read, offset 3 steps back to the second mark and gives 1.
        auto it = std::upper_bound(r.marks.begin(), r.marks.end(), o,
            [](size_t v, const std::pair<size_t, size_t>& m) { return v < m.first; });
        out[done++] = it == r.marks.begin() ? 0 : ByteOffset(std::prev(it)->second);
    }
    return done;
}

} // namespace

// src is the other encoding and dst the Unicode one; OpaqueUnicodeToTextInfo holds them the other
// way round. Both structs are filled by position, so the member order matters to the code that
// creates them.
struct OpaqueTextToUnicodeInfo {
    UnicodeMapping mapping;
    Codec src;
    Codec dst;
};

struct OpaqueUnicodeToTextInfo {
    UnicodeMapping mapping;
    Codec src;
    Codec dst;
    CustomFallback fallback;
};

// targets must hold single-byte codecs alone, because Convert uses their cs without a check when
// it records runs. MakeRunInfo sees to that. The order of the list is the order of preference.
struct OpaqueUnicodeToTextRunInfo {
    Codec src;
    std::vector<Target> targets;
};

namespace {

bool IsUnicodeEncoding(TextEncoding e)
{
    Codec c;
    return MakeCodec(e, c) && c.kind != Kind::SingleByte;
}

// Only the Unicode side has to be Unicode. The other side may be any supported encoding, UTF-8
// included, so a converter can also go from one Unicode form to another.
OSStatus Prepare(const UnicodeMapping* m, Codec& unicode, Codec& other)
{
    if (!m)
        return paramErr;
    if (!IsUnicodeEncoding(m->unicodeEncoding) || !MakeCodec(m->unicodeEncoding, unicode))
        return kTextUnsupportedEncodingErr;
    if (!MakeCodec(m->otherEncoding, other))
        return kTextUnsupportedEncodingErr;
    return noErr;
}

// Builds the object behind all three run constructors. Unsupported and Unicode encodings in the
// list are skipped without an error, and the call fails only when no target is left. The source is
// fixed as 16-bit Unicode.
OSStatus MakeRunInfo(const std::vector<TextEncoding>& wanted, UnicodeToTextRunInfo* out)
{
    if (!out)
        return paramErr;
    *out = nullptr;
    auto* info = new (std::nothrow) OpaqueUnicodeToTextRunInfo;
    if (!info)
        return memFullErr;
    MakeCodec(kUnicode16, info->src);
    std::vector<TextEncoding> list = wanted;
    // An empty request means the default order, so callers that end up with an empty list by
    // accident must catch that beforehand.
    if (list.empty())
        for (TextEncodingBase b : qb::text::kDefaultRunOrder)
            list.push_back(CreateTextEncoding(b, 0, 0));
    for (TextEncoding e : list) {
        Codec c;
        if (MakeCodec(e, c) && c.kind == Kind::SingleByte)
            info->targets.push_back({ c, nullptr });
    }
    // The object has not been handed out yet, so it is deleted here, and the caller's variable
    // stays null.
    if (info->targets.empty()) {
        delete info;
        return kTextUnsupportedEncodingErr;
    }
    *out = info;
    return noErr;
}

// Compares the length byte first, then folds A to Z on both sides. Other bytes must match exactly,
// and a null name matches nothing.
bool EqualsIgnoringCase(ConstStr255Param p, const char* name)
{
    size_t n = std::strlen(name);
    if (!p || p[0] != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char a = p[1 + i];
        unsigned char b = static_cast<unsigned char>(name[i]);
        if (a >= 'A' && a <= 'Z')
            a = a - 'A' + 'a';
        if (b >= 'A' && b <= 'Z')
            b = b - 'A' + 'a';
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

// ---- Script information ----

OSStatus UpgradeScriptInfoToTextEncoding(
    ScriptCode script, LangCode, RegionCode region, ConstStr255Param fontName, TextEncoding* oEncoding)
{
    if (!oEncoding)
        return paramErr;
    // A known font name decides alone, before the script is even checked for validity. Other names
    // have no effect.
    if (fontName && fontName[0]) {
        if (EqualsIgnoringCase(fontName, "Symbol")) {
            *oEncoding = CreateTextEncoding(kTextEncodingMacSymbol, 0, 0);
            return noErr;
        }
        if (EqualsIgnoringCase(fontName, "Zapf Dingbats")) {
            *oEncoding = CreateTextEncoding(kTextEncodingMacDingbats, 0, 0);
            return noErr;
        }
        if (EqualsIgnoringCase(fontName, "VT100")) {
            *oEncoding = CreateTextEncoding(kTextEncodingMacVT100, 0, 0);
            return noErr;
        }
    }
    if (script == kTextScriptDontCare || script == -1 || script == -2) // system or current script
        script = 0;
    if (script < 0 || script > 32)
        return paramErr;
    // Script codes 0 to 32 are used directly as base encodings. The result is not checked against
    // the sets that can be converted, so a success here does not mean that a converter can be
    // made.
    TextEncodingBase base = TextEncodingBase(script);
    if (region != kTextRegionDontCare) {
        // A region refines only the script it is listed under: 48 selects Farsi with script 4 and
        // changes nothing with script 0. A region that is not listed leaves the base as it was.
        if (script == 0) {
            switch (region) {
            case 20:
                base = kTextEncodingMacGreek;
                break;
            case 21:
            case 47:
                base = kTextEncodingMacIcelandic;
                break;
            case 24:
                base = kTextEncodingMacTurkish;
                break;
            case 25:
            case 66:
            case 68:
                base = kTextEncodingMacCroatian;
                break;
            case 39:
                base = kTextEncodingMacRomanian;
                break;
            case 50:
            case 75:
            case 76:
            case 77:
            case 79:
                base = kTextEncodingMacCeltic;
                break;
            case 81:
                base = kTextEncodingMacGaelic;
                break;
            default:
                break;
            }
        } else if (script == 4 && region == 48) {
            base = kTextEncodingMacFarsi;
        } else if (script == 7 && region == 62) {
            base = kTextEncodingMacUkrainian;
        } else if (script == 28 && region == 78) {
            base = kTextEncodingMacInuit;
        }
    }
    *oEncoding = CreateTextEncoding(base, 0, 0);
    return noErr;
}

OSStatus RevertTextEncodingToScriptInfo(
    TextEncoding iEncoding, ScriptCode* oScript, LangCode* oLanguage, Str255 oFontName)
{
    TextEncodingBase base = GetTextEncodingBase(iEncoding);
    ScriptCode script;
    const char* font = "";
    // The reverse of the direct mapping above. The Roman variants further down all give script 0
    // without a font name, so converting back without a region yields plain Roman. Symbol,
    // Dingbats and VT100 survive the round trip through their font names.
    if (base <= 32) {
        script = ScriptCode(base);
    } else if (base <= 41) { // Symbol, Dingbats and the Roman variants use the Roman script
        script = 0;
        if (base == kTextEncodingMacSymbol)
            font = "Symbol";
        else if (base == kTextEncodingMacDingbats)
            font = "Zapf Dingbats";
    } else if (base == kTextEncodingMacFarsi) {
        script = 4;
    } else if (base == kTextEncodingMacUkrainian) {
        script = 7;
    } else if (base == kTextEncodingMacInuit) {
        script = 28;
    } else if (base == kTextEncodingMacVT100) {
        script = 32;
        font = "VT100";
    } else if (base == kTextEncodingMacHFS) {
        script = 0;
    } else {
        // Leaves before any output is written, so the caller's variables keep their old values. On
        // success each output is optional.
        return paramErr;
    }
    if (oScript)
        *oScript = script;
    if (oLanguage)
        *oLanguage = kTextLanguageDontCare;
    if (oFontName) {
        // The longest name has 13 characters, so it fits the length byte; the empty name gives a
        // length of 0.
        size_t n = std::strlen(font);
        oFontName[0] = uint8_t(n);
        std::memcpy(oFontName + 1, font, n);
    }
    return noErr;
}

// ---- Text to Unicode ----

OSStatus CreateTextToUnicodeInfo(ConstUnicodeMappingPtr m, TextToUnicodeInfo* out)
{
    if (!out)
        return paramErr;
    *out = nullptr;
    Codec unicode, other;
    OSStatus st = Prepare(m, unicode, other);
    if (st != noErr)
        return st;
    // The mapping is copied, so the caller's structure is not needed afterwards. The other
    // encoding becomes the source here.
    auto* info = new (std::nothrow) OpaqueTextToUnicodeInfo { *m, other, unicode };
    if (!info)
        return memFullErr;
    *out = info;
    return noErr;
}

OSStatus CreateTextToUnicodeInfoByEncoding(TextEncoding iEncoding, TextToUnicodeInfo* out)
{
    UnicodeMapping m;
    m.unicodeEncoding = kUnicode16;
    m.otherEncoding = iEncoding;
    return CreateTextToUnicodeInfo(&m, out);
}

OSStatus ChangeTextToUnicodeInfo(TextToUnicodeInfo info, ConstUnicodeMappingPtr m)
{
    if (!info)
        return paramErr;
    // The new codecs are prepared in locals, so a mapping that is refused leaves the converter
    // working as before.
    Codec unicode, other;
    OSStatus st = Prepare(m, unicode, other);
    if (st != noErr)
        return st;
    info->mapping = *m;
    info->src = other;
    info->dst = unicode;
    return noErr;
}

OSStatus DisposeTextToUnicodeInfo(TextToUnicodeInfo* info)
{
    if (!info)
        return paramErr;
    // Deleting a null converter does nothing. Clearing the caller's variable means that a second
    // call with it deletes null.
    delete *info;
    *info = nullptr;
    return noErr;
}

OSStatus ConvertFromTextToUnicode(TextToUnicodeInfo info, ByteCount iSourceLen,
    ConstLogicalAddress iSourceStr, OptionBits flags, ItemCount iOffsetCount, const ByteOffset iOffsetArray[],
    ItemCount* oOffsetCount, ByteOffset oOffsetArray[], ByteCount iOutputBufLen, ByteCount* oSourceRead,
    ByteCount* oUnicodeLen, UniChar oUnicodeStr[])
{
    if (oOffsetCount)
        *oOffsetCount = 0;
    // A null buffer is accepted only together with a length of 0. The counts for bytes read and
    // written are required.
    if (!info || !oSourceRead || !oUnicodeLen || (iSourceLen && !iSourceStr)
        || (iOutputBufLen && !oUnicodeStr))
        return paramErr;
    // No custom fallback is attached, because the target is Unicode and has room for every
    // character. The output length is in bytes, two for each UniChar.
    std::vector<Target> targets { { info->dst, nullptr } };
    Result r = Convert(info->src, static_cast<const uint8_t*>(iSourceStr), iSourceLen, flags, targets, false,
        0, reinterpret_cast<uint8_t*>(oUnicodeStr), iOutputBufLen);
    *oSourceRead = ByteCount(r.read);
    *oUnicodeLen = ByteCount(r.written);
    // Offsets are translated even after an early stop, but only as far as the source was read; the
    // count tells how many were filled in.
    ItemCount n = ResolveOffsets(r, iOffsetCount, iOffsetArray, oOffsetArray);
    if (oOffsetCount)
        *oOffsetCount = n;
    return r.status;
}

OSStatus ConvertFromPStringToUnicode(TextToUnicodeInfo info, ConstStr255Param iPascalStr,
    ByteCount iOutputBufLen, ByteCount* oUnicodeLen, UniChar oUnicodeStr[])
{
    if (!iPascalStr)
        return paramErr;
    ByteCount read = 0;
    // With fallbacks on, an undefined byte becomes U+FFFD and does not end the conversion. The
    // number of bytes read is not passed on, so after a full buffer the caller cannot tell from
    // the outputs where to resume.
    return ConvertFromTextToUnicode(info, iPascalStr[0], iPascalStr + 1, kUnicodeUseFallbacksMask, 0, nullptr,
        nullptr, nullptr, iOutputBufLen, &read, oUnicodeLen, oUnicodeStr);
}

// ---- Unicode to text ----

OSStatus CreateUnicodeToTextInfo(ConstUnicodeMappingPtr m, UnicodeToTextInfo* out)
{
    if (!out)
        return paramErr;
    *out = nullptr;
    Codec unicode, other;
    OSStatus st = Prepare(m, unicode, other);
    if (st != noErr)
        return st;
    // Source and target are swapped compared with CreateTextToUnicodeInfo, and the custom fallback
    // starts out empty.
    auto* info = new (std::nothrow) OpaqueUnicodeToTextInfo { *m, unicode, other, {} };
    if (!info)
        return memFullErr;
    *out = info;
    return noErr;
}

OSStatus CreateUnicodeToTextInfoByEncoding(TextEncoding iEncoding, UnicodeToTextInfo* out)
{
    UnicodeMapping m;
    m.unicodeEncoding = kUnicode16;
    m.otherEncoding = iEncoding;
    return CreateUnicodeToTextInfo(&m, out);
}

OSStatus ChangeUnicodeToTextInfo(UnicodeToTextInfo info, ConstUnicodeMappingPtr m)
{
    if (!info)
        return paramErr;
    Codec unicode, other;
    OSStatus st = Prepare(m, unicode, other);
    if (st != noErr)
        return st;
    info->mapping = *m;
    info->src = unicode;
    info->dst = other;
    return noErr;
}

OSStatus DisposeUnicodeToTextInfo(UnicodeToTextInfo* info)
{
    if (!info)
        return paramErr;
    delete *info;
    *info = nullptr;
    return noErr;
}

OSStatus SetFallbackUnicodeToText(
    UnicodeToTextInfo info, UnicodeToTextFallbackUPP proc, OptionBits options, LogicalAddress infoPtr)
{
    if (!info)
        return paramErr;
    // A null proc removes the custom fallback. The info pointer is stored as it is and handed to
    // each callback, so it must stay valid for as long as the converter may use it.
    info->fallback.proc = proc;
    info->fallback.options = options;
    info->fallback.info = infoPtr;
    return noErr;
}

OSStatus ConvertFromUnicodeToText(UnicodeToTextInfo info, ByteCount iUnicodeLen, const UniChar iUnicodeStr[],
    OptionBits flags, ItemCount iOffsetCount, const ByteOffset iOffsetArray[], ItemCount* oOffsetCount,
    ByteOffset oOffsetArray[], ByteCount iOutputBufLen, ByteCount* oInputRead, ByteCount* oOutputLen,
    LogicalAddress oOutputStr)
{
    if (oOffsetCount)
        *oOffsetCount = 0;
    if (!info || !oInputRead || !oOutputLen || (iUnicodeLen && !iUnicodeStr)
        || (iOutputBufLen && !oOutputStr))
        return paramErr;
    // Callbacks receive the converter's own copy of the mapping, so one made after
    // ChangeUnicodeToTextInfo sees the new encodings.
    info->fallback.mapping = &info->mapping;
    std::vector<Target> targets { { info->dst, &info->fallback } };
    Result r = Convert(info->src, reinterpret_cast<const uint8_t*>(iUnicodeStr), iUnicodeLen, flags, targets,
        false, 0, static_cast<uint8_t*>(oOutputStr), iOutputBufLen);
    *oInputRead = ByteCount(r.read);
    *oOutputLen = ByteCount(r.written);
    ItemCount n = ResolveOffsets(r, iOffsetCount, iOffsetArray, oOffsetArray);
    if (oOffsetCount)
        *oOffsetCount = n;
    return r.status;
}

OSStatus ConvertFromUnicodeToPString(
    UnicodeToTextInfo info, ByteCount iUnicodeLen, const UniChar iUnicodeStr[], Str255 oPascalStr)
{
    if (!info || !oPascalStr || (iUnicodeLen && !iUnicodeStr))
        return paramErr;
    // The result is a valid empty string before the conversion starts.
    oPascalStr[0] = 0;
    info->fallback.mapping = &info->mapping;
    std::vector<Target> targets { { info->dst, &info->fallback } };
    Result r = Convert(info->src, reinterpret_cast<const uint8_t*>(iUnicodeStr), iUnicodeLen,
        kUnicodeUseFallbacksMask, targets, false, 0, oPascalStr + 1, 255);
    // The capacity passed in was 255, the most a length byte can express, so the cast loses
    // nothing.
    oPascalStr[0] = uint8_t(r.written);
    // Running out of room is the expected way to shorten a long text and counts as success. The
    // stop code has displaced the fallback status, so usedFallback is asked to restore it.
    if (r.status == kTECOutputBufferFullStatus || r.status == kTECBufferBelowMinimumSizeErr)
        return r.usedFallback ? OSStatus(kTECUsedFallbacksStatus) : OSStatus(noErr); // cut at 255 bytes
    return r.status;
}

// ---- Unicode to text runs ----

OSStatus CreateUnicodeToTextRunInfo(ItemCount n, const UnicodeMapping mappings[], UnicodeToTextRunInfo* out)
{
    if (n && !mappings)
        return paramErr;
    // Only the other encoding of each mapping is used, as MakeRunInfo fixes the source format
    // itself.
    std::vector<TextEncoding> list;
    for (ItemCount i = 0; i < n; ++i)
        list.push_back(mappings[i].otherEncoding);
    return MakeRunInfo(list, out);
}

OSStatus CreateUnicodeToTextRunInfoByEncoding(
    ItemCount n, const TextEncoding encodings[], UnicodeToTextRunInfo* out)
{
    if (n && !encodings)
        return paramErr;
    return MakeRunInfo(std::vector<TextEncoding>(encodings, encodings + n), out);
}

OSStatus CreateUnicodeToTextRunInfoByScriptCode(
    ItemCount n, const ScriptCode scripts[], UnicodeToTextRunInfo* out)
{
    if (n && !scripts)
        return paramErr;
    std::vector<TextEncoding> list;
    for (ItemCount i = 0; i < n; ++i) {
        TextEncoding e;
        // Scripts that are out of range are skipped, and the remaining ones keep their order.
        if (UpgradeScriptInfoToTextEncoding(
                scripts[i], kTextLanguageDontCare, kTextRegionDontCare, nullptr, &e)
            == noErr)
            list.push_back(e);
    }
    // If every script was refused, the empty list would make MakeRunInfo choose the default order
    // and return encodings nobody asked for.
    if (n && list.empty())
        return kTextUnsupportedEncodingErr;
    return MakeRunInfo(list, out);
}

OSStatus DisposeUnicodeToTextRunInfo(UnicodeToTextRunInfo* info)
{
    if (!info)
        return paramErr;
    delete *info;
    *info = nullptr;
    return noErr;
}

OSStatus ConvertFromUnicodeToTextRun(UnicodeToTextRunInfo info, ByteCount iUnicodeLen,
    const UniChar iUnicodeStr[], OptionBits flags, ItemCount iOffsetCount, const ByteOffset iOffsetArray[],
    ItemCount* oOffsetCount, ByteOffset oOffsetArray[], ByteCount iOutputBufLen, ByteCount* oInputRead,
    ByteCount* oOutputLen, LogicalAddress oOutputStr, ItemCount iEncodingRunBufLen,
    ItemCount* oEncodingRunOutLen, TextEncodingRun oEncodingRuns[])
{
    if (oOffsetCount)
        *oOffsetCount = 0;
    if (oEncodingRunOutLen)
        *oEncodingRunOutLen = 0;
    // The run count is required, unlike the offset count. The run array may be null only when its
    // size is 0, and then the first character that needs a run stops the conversion with
    // kTECArrayFullErr.
    if (!info || !oInputRead || !oOutputLen || !oEncodingRunOutLen || (iUnicodeLen && !iUnicodeStr)
        || (iOutputBufLen && !oOutputStr) || (iEncodingRunBufLen && !oEncodingRuns))
        return paramErr;
    Result r = Convert(info->src, reinterpret_cast<const uint8_t*>(iUnicodeStr), iUnicodeLen, flags,
        info->targets, true, iEncodingRunBufLen, static_cast<uint8_t*>(oOutputStr), iOutputBufLen);
    *oInputRead = ByteCount(r.read);
    *oOutputLen = ByteCount(r.written);
    // Convert stops before it records more than iEncodingRunBufLen runs, so the copy stays within
    // the caller's array.
    std::copy(r.runs.begin(), r.runs.end(), oEncodingRuns);
    *oEncodingRunOutLen = ItemCount(r.runs.size());
    ItemCount n = ResolveOffsets(r, iOffsetCount, iOffsetArray, oOffsetArray);
    if (oOffsetCount)
        *oOffsetCount = n;
    return r.status;
}

// ---- Information ----

OSStatus TECGetInfo(TECInfoHandle* tecInfo)
{
    if (!tecInfo)
        return paramErr;
    *tecInfo = nullptr;
    Handle h = NewHandleClear(Size(sizeof(TECInfo)));
    if (!h)
        return memFullErr;
    TECInfo info;
    info.format = 1;
    info.tecVersion = 0x0150;
    info.tecUnicodeConverterFeatures = kTECKeepInfoFixMask | kTECFallbackTextLengthFixMask
        | kTECTextRunBitClearFixMask | kTECTextToUnicodeScanFixMask | kTECPreferredEncodingFixMask
        | kTECAddFallbackInterruptMask;
    static const char kFolder[] = "Text Encodings";
    // The terminating zero is left out of the Pascal string: the array has 15 bytes and the length
    // byte is 14.
    info.tecTextEncodingsFolderName[0] = sizeof kFolder - 1;
    std::memcpy(info.tecTextEncodingsFolderName + 1, kFolder, sizeof kFolder - 1);
    // The record is completed in a local first and then constructed in the handle's block with one
    // copy. The caller receives the handle and has to dispose of it.
    new (*h) TECInfo(info);
    *tecInfo = reinterpret_cast<TECInfoHandle>(h);
    return noErr;
}

namespace qb::text {

bool IsEncodingSupported(TextEncoding encoding)
{
    Codec c;
    // Asking is not free the first time: for a single-byte encoding MakeCodec builds the set,
    // which then stays cached for later conversions.
    return MakeCodec(encoding, c);
}

const uint16_t* ByteToUnicodeTable(TextEncoding encoding)
{
    if (IsUnicodeBase(GetTextEncodingBase(encoding)))
        return nullptr;
    const Charset* cs = FindCharset(GetTextEncodingBase(encoding));
    // The table has 256 entries, with 0xFFFF for undefined bytes. It belongs to the cached set, so
    // callers may keep the pointer but must not free it.
    return cs ? cs->toUnicode : nullptr;
}

} // namespace qb::text
