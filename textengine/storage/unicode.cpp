// Unicode to and from the engine's text, through the text encoding converter: ranges grouped
// by the encodings of their styles, and Unicode input split into encoding runs.
#include "textengine/storage/unicode.h"

#include "textengine/storage/encodings.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/runs.h"

#include "platform/fonts/script.h"
#include "platform/memory/memory.h"
#include "platform/text/encodings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr UniChar kParagraphSeparator = 0x2029;
constexpr UniChar kLineSeparator = 0x2028;
constexpr UniChar kObjectReplacement = 0xFFFC;

// A partial character at the end of the input counts as done: what came before it is kept and the
// conversion does not fail.
bool ConverterDone(OSStatus st)
{
    return st == noErr || st == kTECUsedFallbacksStatus || st == kTECPartialCharErr;
}

// Both statuses mean the converter stopped for lack of room, so a caller can give it more room and
// go on from where it stopped.
bool OutputFull(OSStatus st)
{
    return st == kTECOutputBufferFullStatus || st == kTECBufferBelowMinimumSizeErr;
}

// The offsets of a "WEcf" or "WEpf" handle: 8-byte big-endian entries {offset, index}.
SInt32 EntryCount(Handle h) { return h ? GetHandleSize(h) / 8 : 0; }

// Field 0 is the offset, field 1 the index. The bytes are put together one by one, so the result
// does not depend on the byte order of the machine. The caller keeps i below EntryCount, and h
// must not be null.
SInt32 EntryField(Handle h, SInt32 i, int field)
{
    const UInt8* p = reinterpret_cast<const UInt8*>(*h) + 8 * i + 4 * field;
    return SInt32((UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3]);
}

void SetEntryOffset(Handle h, SInt32 i, SInt32 value)
{
    UInt8* p = reinterpret_cast<UInt8*>(*h) + 8 * i;
    for (int k = 0; k < 4; ++k)
        p[k] = UInt8(UInt32(value) >> (24 - 8 * k));
}

// On success the caller owns the handle. No bytes give an empty handle, not a null one.
OSErr ToHandle(const void* bytes, size_t n, Handle* out)
{
    *out = NewHandle(Size(n));
    if (!*out)
        return memFullErr;
    if (n)
        std::memcpy(**out, bytes, n);
    return noErr;
}

// Appends the conversion of `length` bytes in `encoding` to UTF-16 (native order) or UTF-8.
OSStatus AppendToUnicode(TextToUnicodeInfo* info, TextEncoding target, TextEncoding encoding,
    const UInt8* bytes, SInt32 length, std::vector<UInt8>* out)
{
    UnicodeMapping mapping;
    mapping.unicodeEncoding = target;
    mapping.otherEncoding = encoding;
    // One converter info serves many calls and is only pointed at the new encoding. If it refuses,
    // it is disposed, which clears *info, and the block below creates a fresh one.
    if (*info && ChangeTextToUnicodeInfo(*info, &mapping) != noErr)
        DisposeTextToUnicodeInfo(info);
    if (!*info) {
        if (OSStatus st = CreateTextToUnicodeInfo(&mapping, info); st != noErr)
            return st;
    }
    SInt32 done = 0;
    // A first guess, not a limit: 100 bytes get 232 bytes of room. Some characters need three
    // bytes in UTF-8, so the buffer can still run full, and the loop then goes on with the rest.
    size_t room = size_t(length) * 2 + 32;
    while (done < length) {
        size_t at = out->size();
        out->resize(at + room);
        ByteCount read = 0, written = 0;
        OSStatus st = ConvertFromTextToUnicode(*info, ByteCount(length - done), bytes + done,
            kUnicodeUseFallbacksMask | kUnicodeKeepInfoMask, 0, nullptr, nullptr, nullptr, ByteCount(room),
            &read, &written, reinterpret_cast<UniChar*>(out->data() + at));
        // The vector was grown for the converter to write into; cutting it back to the bytes
        // really written lets the next pass append right behind them.
        out->resize(at + written);
        done += SInt32(read);
        if (OutputFull(st)) {
            room = size_t(length - done) * 2 + 32;
            continue;
        }
        if (!ConverterDone(st))
            return st;
        // Nothing was read although the status is a good one, as with half a character at the end.
        // Another pass would do the same forever, so the unread tail is dropped.
        if (read == 0)
            break;
    }
    return noErr;
}

// The converter calls this for a character without a mapping. U+FFFC becomes the engine's one-byte
// object character. For anything else the error tells the converter to try its own fallbacks,
// which come second because the handler is installed as custom first.
OSStatus ObjectFallback(UniChar* src, ByteCount srcLen, ByteCount* srcConv, TextPtr dest, ByteCount destLen,
    ByteCount* destConv, LogicalAddress, ConstUnicodeMappingPtr)
{
    if (srcLen >= 2 && src[0] == kObjectReplacement && destLen >= 1) {
        dest[0] = kSteObjectChar;
        *srcConv = 2;
        *destConv = 1;
        return noErr;
    }
    return kTECUnmappableElementErr;
}

// The encodings Unicode text may be converted to: Mac Roman, and each other encoding whose script
// is enabled and which has a font of that very encoding. Any other encoding would put its bytes
// under a font that shows them as other letters.
std::vector<UnicodeMapping> ShowableEncodings()
{
    std::vector<UnicodeMapping> out;
    for (TextEncoding e : qb::text::kDefaultRunOrder) {
        if (e != kTextEncodingMacRoman) {
            ScriptCode script = 0;
            SteStyle style;
            TextEncoding fontEncoding = 0;
            // The order of the tests matters: script is set by the first call and style.font by
            // the third. The last two make the round trip from encoding to font and back, which
            // has to end at the same encoding.
            if (RevertTextEncodingToScriptInfo(e, &script, nullptr, nullptr) != noErr
                || GetScriptVariable(script, smScriptEnabled) == 0 || SteEncodingToFont(e, &style) != noErr
                || SteFontToEncoding(style.font, &fontEncoding) != noErr || fontEncoding != e)
                continue;
        }
        UnicodeMapping m;
        m.unicodeEncoding = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, 0);
        m.otherEncoding = e;
        out.push_back(m);
    }
    return out;
}

} // namespace

// 0x2029 becomes 0x2920. Source and destination may be the same array, since each unit is read
// before it is written.
void SteSwapBytes(const UniChar* source, UniChar* destination, SInt32 count)
{
    for (SInt32 i = 0; i < count; ++i)
        destination[i] = UniChar((source[i] >> 8) | (source[i] << 8));
}

SInt32 SteNormalizeParagraphEnds(UniChar* text, SInt32 length, Handle weCf, Handle wePf)
{
    std::vector<SInt32> removed; // byte positions (old) of removed LFs
    SInt32 w = 0;
    for (SInt32 r = 0; r < length; ++r) {
        UniChar c = text[r];
        if (c == 0x000A && r > 0 && text[r - 1] == 0x000D) {
            removed.push_back(2 * r);
            continue;
        }
        if (c == kParagraphSeparator || c == kLineSeparator || c == 0x000A)
            c = 0x000D;
        text[w++] = c;
    }
    if (!removed.empty()) {
        for (Handle h : { weCf, wePf }) {
            for (SInt32 i = 0; i < EntryCount(h); ++i) {
                // In A, CR, LF, B the LF at byte 4 is removed. An entry at 6 has one removed LF
                // before it and moves to 4. An entry at 4, on the LF itself, has none before it
                // and stays, so it now points at B. A null handle counts no entries and is passed
                // over.
                SInt32 off = EntryField(h, i, 0);
                SInt32 before
                    = SInt32(std::lower_bound(removed.begin(), removed.end(), off) - removed.begin());
                SetEntryOffset(h, i, off - 2 * before);
            }
        }
    }
    return w;
}

// The handle is overwritten, not appended to. Neighbouring style runs of one encoding are
// converted together, and all groups share one converter info that is disposed after the loop.
OSErr SteRangeToUnicode(SInt32 start, SInt32 end, Handle h, UInt32 format, SteInstance* inst)
{
    if (!h)
        return nilHandleErr;
    SteResolveRange(&start, &end, inst);
    if (end < start)
        return paramErr;
    SetHandleSize(h, 0);
    TextEncoding target = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, format);
    std::vector<UInt8> out;
    TextToUnicodeInfo info = nullptr;
    OSErr err = noErr;
    SInt32 r = SteOffsetToRun(start, inst);
    for (SInt32 pos = start; pos < end && err == noErr;) {
        TextEncoding enc = SteStyleTableOf(inst)[SteStyleRunsOf(inst)[r].index].m.style.encoding;
        SInt32 groupEnd = pos;
        // With runs starting at 0, 5 and 9, the text ending at 12 and the first two in one
        // encoding, the range 2 to 11 gives the groups 2 to 9 and 9 to 11. The start of run r + 1
        // is read even for the last run, so the run table must have a closing entry.
        while (r < inst->styleRunCount
            && SteStyleTableOf(inst)[SteStyleRunsOf(inst)[r].index].m.style.encoding == enc
            && groupEnd < end) {
            groupEnd = std::min(SteStyleRunsOf(inst)[r + 1].start, end);
            ++r;
        }
        if (OSStatus st = AppendToUnicode(&info, target, enc, SteTextOf(inst) + pos, groupEnd - pos, &out);
            st != noErr)
            err = OSErr(st);
        pos = groupEnd;
    }
    // A failed group ends the loop but not the function: the text converted before it still goes
    // into the handle, and the error is returned at the end.
    if (info)
        DisposeTextToUnicodeInfo(&info);
    if (format == kSteUnicodeUTF16) {
        // Our flavor is big-endian with the paragraph and object characters of Unicode.
        for (size_t i = 0; i + 1 < out.size(); i += 2) {
            UniChar c;
            // The converter wrote units in native order. Reading them so and storing the high byte
            // first gives big-endian output on any machine: a CR ends up as the bytes 20 29.
            std::memcpy(&c, &out[i], 2);
            if (c == 0x000D)
                c = kParagraphSeparator;
            else if (c == kSteObjectChar)
                c = kObjectReplacement;
            out[i] = UInt8(c >> 8);
            out[i + 1] = UInt8(c);
        }
    }
    SetHandleSize(h, Size(out.size()));
    // SetHandleSize returns no status, so MemError is the only sign that the handle could not
    // grow. It must be asked before the copy, which would otherwise run past the block.
    if (OSErr e = MemError(); e != noErr)
        return e;
    if (!out.empty())
        std::memcpy(*h, out.data(), out.size());
    return err;
}

// The length is in characters, not bytes. On success the caller owns both handles; on failure both
// are null. The runs handle holds TextEncodingRun records, the form that SteApplyConvertedRuns
// reads.
OSErr SteUnicodeToRuns(const UniChar* text, SInt32 length, Handle* textOut, Handle* runsOut)
{
    if (!textOut || !runsOut)
        return nilHandleErr;
    *textOut = *runsOut = nullptr;
    UnicodeToTextRunInfo info = nullptr;
    std::vector<UnicodeMapping> encodings = ShowableEncodings();
    if (OSStatus st = CreateUnicodeToTextRunInfo(ItemCount(encodings.size()), encodings.data(), &info);
        st != noErr)
        return OSErr(st);
    // Without the converter's own fallbacks, which may give a letter without its marks (another
    // letter): a character none of these encodings holds stands as a question mark.
    const ByteCount total = ByteCount(length) * 2;
    std::vector<UInt8> scratch(size_t(length) * 2 + 32);
    std::vector<TextEncodingRun> scratchRuns(32);
    std::vector<UInt8> bytes;
    std::vector<TextEncodingRun> runs;
    OSStatus st = noErr;
    ByteCount done = 0;
    while (done < total) {
        ByteCount read = 0, written = 0;
        ItemCount runCount = 0;
        st = ConvertFromUnicodeToTextRun(info, total - done, text + done / 2,
            kUnicodeKeepInfoMask | kUnicodeLooseMappingsMask | kUnicodeTextRunMask, 0, nullptr, nullptr,
            nullptr, ByteCount(scratch.size()), &read, &written, scratch.data(),
            ItemCount(scratchRuns.size()), &runCount, scratchRuns.data());
        // The run array was too small for even one run to be reported. Nothing is taken from this
        // call, and the same input is tried again with twice the room.
        if (st == kTECArrayFullErr && runCount == 0) {
            scratchRuns.resize(scratchRuns.size() * 2);
            continue;
        }
        if (OutputFull(st) && written == 0) {
            scratch.resize(scratch.size() * 2 + 32);
            continue;
        }
        for (ItemCount k = 0; k < runCount; ++k) {
            TextEncodingRun r = scratchRuns[k];
            // The converter counts offsets from the start of this call's output. With 40 bytes
            // gathered before, a run at 5 really starts at 45. This has to happen before the new
            // bytes are appended below, as that changes bytes.size().
            r.offset += ByteOffset(bytes.size());
            runs.push_back(r);
        }
        bytes.insert(bytes.end(), scratch.begin(), scratch.begin() + ptrdiff_t(written));
        done += read;
        if (st == kTECUnmappableElementErr || st == kTextUndefinedElementErr
            || st == kTextMalformedInputErr) {
            // The question mark belongs to the run before it. When the text begins with an
            // unmappable character there is no such run, so a Mac Roman run at offset 0 is made
            // for it.
            if (runs.empty())
                runs.push_back(TextEncodingRun { 0, CreateTextEncoding(kTextEncodingMacRoman, 0, 0) });
            bytes.push_back('?');
            UniChar c = text[done / 2];
            // A high surrogate followed by a low one is a single character, so both units are
            // skipped for one question mark: D83D DE00 moves done on by 4. A surrogate standing
            // alone moves it by 2, like any other unit.
            bool pair = c >= 0xD800 && c < 0xDC00 && done + 4 <= total && text[done / 2 + 1] >= 0xDC00
                && text[done / 2 + 1] < 0xE000;
            done += pair ? 4 : 2;
            // The character has been dealt with. Left as it was, the status would make the whole
            // conversion fail if this was the last character.
            st = noErr;
            continue;
        }
        if (OutputFull(st) || st == kTECArrayFullErr)
            continue; // went part of the way: the rest in the next call
        if (!ConverterDone(st) || read == 0)
            break;
    }
    DisposeUnicodeToTextRunInfo(&info);
    if (!ConverterDone(st))
        return OSErr(st);
    if (OSErr err = ToHandle(bytes.data(), bytes.size(), textOut); err != noErr)
        return err;
    if (OSErr err = ToHandle(runs.data(), runs.size() * sizeof(TextEncodingRun), runsOut); err != noErr) {
        // The caller gets both handles or neither, so the text must go when the runs cannot be
        // stored.
        DisposeHandle(*textOut);
        *textOut = nullptr;
        return err;
    }
    return noErr;
}

OSErr SteUnicodeStylesToText(const UniChar* text, SInt32 byteLength, TextEncoding, Handle weCf, Handle wePf,
    Handle styleList, Handle* textOut)
{
    *textOut = nullptr;
    if (!weCf || !styleList)
        return nilHandleErr;
    SInt32 styleCount = GetHandleSize(styleList) / SInt32(sizeof(SteStyle));
    auto encodingOf = [&](SInt32 entry) -> TextEncoding {
        SInt32 index = EntryField(weCf, entry, 1);
        // An entry that points past the list converts as Roman text.
        return index >= 0 && index < styleCount ? SteArray<SteStyle>(styleList)[index].encoding : 0;
    };
    // The byte offsets of both handles go into one sorted list without duplicates, and
    // converted[k] receives the new place of offsets[k]. The value -1 marks an offset that no
    // group has mapped.
    std::vector<SInt32> offsets;
    for (Handle h : { weCf, wePf })
        for (SInt32 i = 0; i < EntryCount(h); ++i)
            offsets.push_back(std::clamp(EntryField(h, i, 0), 0, byteLength));
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::vector<SInt32> converted(offsets.size(), -1);

    // The encoding of every character, from the entries as the style runs will apply them:
    // entry i covers [its offset, the next entry's offset), an entry whose style is not in the
    // list or whose span is empty covers nothing, and a later entry wins. Characters no entry
    // covers take the encoding before them; at the start, where they keep the inserted text's
    // own style, Mac Roman. So every character is converted once, whatever order the entries
    // come in.
    const SInt32 chars = byteLength / 2;
    std::vector<SInt32> owner(size_t(chars), -1); // the entry whose encoding a character takes
    SInt32 n = EntryCount(weCf);
    SInt32 listed = styleCount;
    // Latest entry first, each character set once: `unset[k]` leads to the first character at
    // or after k that no later entry has taken, so hostile overlapping entries stay linear.
    std::vector<SInt32> unset(size_t(chars) + 1);
    for (SInt32 k = 0; k <= chars; ++k)
        unset[size_t(k)] = k;
    // Follows the links to the first free character, then points each link it passed straight at
    // the result, so later searches are short. The slot at index chars is never taken and leads to
    // itself, so a search that finds nothing free ends there.
    auto firstUnset = [&](SInt32 k) {
        SInt32 root = k;
        while (unset[size_t(root)] != root)
            root = unset[size_t(root)];
        while (unset[size_t(k)] != root) {
            SInt32 up = unset[size_t(k)];
            unset[size_t(k)] = root;
            k = up;
        }
        return root;
    };
    // With ten characters and entries at bytes 4, 12 and 0, in that order, the last entry covers
    // characters 0 to 10 and takes them all. The middle one would run from 6 to 0 and is empty.
    // The first, covering 2 to 6, finds nothing left.
    for (SInt32 i = n - 1; i >= 0; --i) {
        SInt32 index = EntryField(weCf, i, 1);
        if (index < 0 || index >= listed)
            continue;
        SInt32 a = std::clamp(EntryField(weCf, i, 0), 0, byteLength) / 2;
        SInt32 b = i + 1 < n ? std::clamp(EntryField(weCf, i + 1, 0), 0, byteLength) / 2 : chars;
        for (SInt32 k = firstUnset(a); k < b; k = firstUnset(k)) {
            owner[size_t(k)] = i;
            unset[size_t(k)] = k + 1;
        }
    }
    SInt32 carried = -1;
    // Fills the gaps from left to right. Until the first covered character the owner stays -1,
    // which encodingAt reads as encoding 0, Mac Roman.
    for (SInt32 k = 0; k < chars; ++k) {
        if (owner[size_t(k)] < 0)
            owner[size_t(k)] = carried;
        carried = owner[size_t(k)];
    }
    auto encodingAt
        = [&](SInt32 k) -> TextEncoding { return owner[size_t(k)] < 0 ? 0 : encodingOf(owner[size_t(k)]); };

    std::vector<UInt8> out;
    UnicodeToTextInfo info = nullptr;
    OSErr err = noErr;
    for (SInt32 at = 0; at < chars && err == noErr;) {
        TextEncoding enc = encodingAt(at);
        SInt32 next = at + 1;
        while (next < chars && encodingAt(next) == enc)
            ++next;
        SInt32 from = 2 * at;
        SInt32 to = 2 * next;
        at = next;
        UnicodeMapping mapping;
        mapping.unicodeEncoding = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, 0);
        mapping.otherEncoding = enc;
        if (info && ChangeUnicodeToTextInfo(info, &mapping) != noErr) {
            // If the converter refuses the exact encoding, its base without the variant is tried.
            // If that fails too, the info is disposed and a new one is created below, for the base
            // encoding.
            mapping.otherEncoding = GetTextEncodingBase(enc);
            if (ChangeUnicodeToTextInfo(info, &mapping) != noErr)
                DisposeUnicodeToTextInfo(&info);
        }
        if (!info) {
            if (OSStatus st = CreateUnicodeToTextInfo(&mapping, &info); st != noErr) {
                err = OSErr(st);
                break;
            }
            TECInfoHandle tec = nullptr;
            OptionBits fallback = kUnicodeFallbackCustomFirst;
            if (TECGetInfo(&tec) == noErr && tec) {
                // The interrupt-safe bit is passed only when the installed converter reports that
                // it knows it. TECGetInfo hands over a new handle, which is disposed here.
                if ((**tec).tecUnicodeConverterFeatures & kTECAddFallbackInterruptMask)
                    fallback |= kUnicodeFallbackInterruptSafeMask;
                DisposeHandle(reinterpret_cast<Handle>(tec));
            }
            SetFallbackUnicodeToText(info, ObjectFallback, fallback, nullptr);
        }
        std::vector<ByteOffset> inOffsets, outOffsets;
        std::vector<size_t> which;
        for (size_t k = 0; k < offsets.size(); ++k) {
            // The converter wants offsets relative to the text it is given, in ascending order,
            // which the sorted list provides. An offset equal to the group's end belongs to the
            // next group, so none is mapped twice.
            if (offsets[k] >= from && offsets[k] < to) {
                inOffsets.push_back(ByteOffset(offsets[k] - from));
                which.push_back(k);
            }
        }
        outOffsets.resize(inOffsets.size());
        size_t base = out.size();
        // Here a group is converted in a single call. A full buffer is not among the good statuses
        // and ends the function with an error.
        size_t room = size_t(to - from) * 2 + 32;
        out.resize(base + room);
        ByteCount read = 0, written = 0;
        ItemCount got = 0;
        OSStatus st = ConvertFromUnicodeToText(info, ByteCount(to - from), text + from / 2,
            kUnicodeUseFallbacksMask | kUnicodeKeepInfoMask | kUnicodeLooseMappingsMask,
            ItemCount(inOffsets.size()), inOffsets.data(), &got, outOffsets.data(), ByteCount(room), &read,
            &written, out.data() + base);
        out.resize(base + written);
        if (!ConverterDone(st))
            err = OSErr(st);
        // The converter's offsets count from the start of the group's output: with 10 bytes
        // already in out, an offset of 3 becomes 13.
        for (ItemCount k = 0; k < got && k < which.size(); ++k)
            converted[which[k]] = SInt32(base + outOffsets[k]);
    }
    if (info)
        DisposeUnicodeToTextInfo(&info);
    // Leaving before the rewrite below keeps the entries' old offsets when a conversion fails.
    if (err != noErr)
        return err;
    // Offsets at the very end of the text map to the end of the converted bytes.
    for (size_t k = 0; k < offsets.size(); ++k)
        if (converted[k] < 0)
            converted[k] = SInt32(out.size());
    for (Handle h : { weCf, wePf }) {
        for (SInt32 i = 0; i < EntryCount(h); ++i) {
            SInt32 off = std::clamp(EntryField(h, i, 0), 0, byteLength);
            // The offset is clamped just as when the list was gathered, so the search always lands
            // on an equal value.
            size_t k = size_t(std::lower_bound(offsets.begin(), offsets.end(), off) - offsets.begin());
            SetEntryOffset(h, i, converted[k]);
        }
    }
    return ToHandle(out.data(), out.size(), textOut);
}

OSErr SteApplyConvertedRuns(SInt32 start, SInt32 end, Handle runs, SteInstance* inst)
{
    if (!runs)
        return nilHandleErr;
    SInt32 n = GetHandleSize(runs) / SInt32(sizeof(TextEncodingRun));
    // Read once before the loop, because giving the first run a new font would change the style at
    // start.
    TextEncoding own = SteStyleEntryAt(start, inst).m.style.encoding;
    for (SInt32 i = 0; i < n; ++i) {
        // Fetched again on every pass: setting a style can allocate memory, and the handle's block
        // may move.
        const auto* r = SteArray<TextEncodingRun>(runs);
        if (r[i].textEncoding == own)
            continue;
        // In 64 bits the sum cannot overflow. With start 100, end 120 and runs at 0 and 8, the
        // second covers 108 to 120. Clipping to end and skipping empty spans makes the casts below
        // fit.
        SInt64 from = SInt64(start) + r[i].offset;
        SInt64 to = i + 1 < n ? SInt64(start) + r[i + 1].offset : end;
        to = std::min<SInt64>(to, end);
        if (to <= from)
            continue;
        SteStyle style;
        if (OSErr err = SteEncodingToFont(r[i].textEncoding, &style); err != noErr)
            return err;
        if (OSErr err = SteSetStyleRange(SInt32(from), SInt32(to), kSteModeFont, &style, inst); err != noErr)
            return err;
    }
    return noErr;
}
