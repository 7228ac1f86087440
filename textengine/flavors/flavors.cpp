// "WEcf", "WEst", "WEpf" and "WEru": writers from an instance's runs and tables, readers into
// style and ruler lists, and the appliers that give an inserted range those styles and rulers.
#include "textengine/flavors/flavors.h"

#include "textengine/attributes/names.h"
#include "textengine/instance/memory.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/encodings.h"
#include "textengine/storage/locale.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/runs.h"
#include "textengine/storage/tables.h"
#include "textengine/storage/words.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Type codes of the streams' containers and items. The readers refuse a top-level element that is
// not kRecord, while an item of an unexpected type inside a record is mostly skipped, leaving the
// field at its default.
constexpr OSType kRecord = FourCC("reco");
constexpr OSType kTypeLong = FourCC("long");
constexpr OSType kTypeShort = FourCC("shor");
constexpr OSType kTypeText = FourCC("TEXT");
constexpr OSType kTypeFixed = FourCC("fixd");
constexpr OSType kTypeBool = FourCC("bool");
constexpr OSType kTypeEnum = FourCC("enum");
constexpr OSType kTypeColor = FourCC("cRGB");
constexpr OSType kTypePoint = FourCC("QDpt");
constexpr OSType kTypeLeading = FourCC("WEls");
constexpr OSType kTypeList = FourCC("list");

// The position of a key is its bit number in a style's face: "undl" is at position 2 and stands
// for bit value 4. Writer and reader both index this table, so reordering it changes the meaning
// of streams already stored.
constexpr OSType kFaceKeys[] = { FourCC("bold"), FourCC("ital"), FourCC("undl"), FourCC("outl"),
    FourCC("shad"), FourCC("cond"), FourCC("pexp") };
// Same scheme for extBits: "hidn" is at position 5 and stands for bit value 32. The eight keys
// fill the UInt8 that ReadStyleRecord stores.
constexpr OSType kExtKeys[] = { FourCC("strk"), FourCC("dstr"), FourCC("smcp"), FourCC("alcp"),
    FourCC("lowc"), FourCC("hidn"), FourCC("embo"), FourCC("engr") };

// ---- Small helpers ----

OSErr PutBytes(Handle h, const std::vector<uint8_t>& bytes)
{
    // Resizing can move the block, so *h is read only after it. MemError must be read straight
    // away, before another Memory Manager call replaces its result.
    SetHandleSize(h, Size(bytes.size()));
    if (OSErr err = MemError(); err != noErr)
        return err;
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return noErr;
}

// Writes the low bytes of value, most significant first, whatever the host's byte order. The byte
// count must be 1 to 4, the size of the buffer. With value 0x1234 and 2 bytes, the shifts are 8
// and 0 and the item holds 12 34.
OSErr WriteBE(SteDescWriter* w, OSType key, OSType type, UInt32 value, int bytes)
{
    UInt8 b[4];
    for (int i = 0; i < bytes; ++i)
        b[i] = UInt8(value >> (8 * (bytes - 1 - i)));
    return SteDescWriteItem(w, key, type, b, bytes);
}

// Each 16-bit channel is split by hand into high and low byte, in the order red, green, blue,
// which ColorValue reverses.
OSErr WriteColor(SteDescWriter* w, OSType key, const RGBColor& c)
{
    UInt8 b[6] = { UInt8(c.red >> 8), UInt8(c.red), UInt8(c.green >> 8), UInt8(c.green), UInt8(c.blue >> 8),
        UInt8(c.blue) };
    return SteDescWriteItem(w, key, kTypeColor, b, 6);
}

// Flags are written only when set; for the reader an absent key leaves the bit as it was. The
// single data byte is odd in length, so the stream gets a padding byte after it.
OSErr WriteTrue(SteDescWriter* w, OSType key)
{
    UInt8 one = 1;
    return SteDescWriteItem(w, key, kTypeBool, &one, 1);
}

// An item's value copied into a zeroed field of n bytes (as much as the item holds), big-endian.
UInt32 ValueBE(const SteDescItem& item, int n)
{
    // A short item fills the leading bytes, not the trailing ones: two bytes 00 0C read with n = 4
    // give 0x000C0000. A longer item is cut to its first n bytes. n must not exceed 4, and the
    // item's type is left for the caller to check.
    UInt8 b[4] = {};
    SInt32 length = 0;
    SteDescCopyData(item, &length, b, n);
    UInt32 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[i];
    return v;
}

// Bytes that a short item does not supply stay 0, so a two-byte item sets only red.
RGBColor ColorValue(const SteDescItem& item)
{
    UInt8 b[6] = {};
    SInt32 length = 0;
    SteDescCopyData(item, &length, b, 6);
    return RGBColor { UInt16((b[0] << 8) | b[1]), UInt16((b[2] << 8) | b[3]), UInt16((b[4] << 8) | b[5]) };
}

// Only the first data byte counts, and an item without data reads as false.
bool BoolValue(const SteDescItem& item) { return ValueBE(item, 1) != 0; }

// Gives the item's full data length without copying anything, so that callers can size a buffer or
// reject the item first.
SInt32 DataLength(const SteDescItem& item)
{
    const UInt8* p = nullptr;
    SInt32 n = 0;
    SteDescGetData(item, &p, &n);
    return n;
}

// The collected styles (rulers) of a range and, for each run of the range, its position in
// that list.
template <class Collected>
OSErr CollectInto(SInt32 start, SInt32 end, bool rulers, std::vector<Collected>* out, SteInstance* inst)
{
    // A scratch handle receives the collected array, which is then copied out so that callers need
    // not manage a handle. The rulers flag must agree with Collected, because the handle's
    // contents are read as an array of that type.
    Handle h = nullptr;
    if (OSErr err = SteNewHandle(0, 0, &h); err != noErr)
        return err;
    SInt32 n = 0;
    OSErr err
        = rulers ? SteCollectRulers(start, end, h, &n, inst) : SteCollectStyles(start, end, h, &n, inst);
    if (err == noErr) {
        const auto* c = SteArray<Collected>(h);
        out->assign(c, c + n);
    }
    // Reached on success and failure alike, so the scratch handle does not outlive the call.
    SteDisposeHandle(&h);
    return err;
}

// Writes one pair of big-endian 32-bit numbers per run: the run's offset from start and its
// position in the collected list. That position, not the instance's table index, is stored because
// SteWriteStyles and SteWriteRulers emit their records in the order of the same collection. If the
// list holds table indexes 7 and 3, runs using 7, 3, 7 are written with positions 0, 1, 0.
OSErr WriteRuns(SInt32 start, SInt32 end, Handle h, bool paragraphs, SteInstance* inst)
{
    if (!h)
        return nilHandleErr;
    SteResolveRange(&start, &end, inst);
    std::vector<SInt32> tableIndex;
    if (paragraphs) {
        std::vector<SteCollectedRuler> rulers;
        if (OSErr err = CollectInto(start, end, true, &rulers, inst); err != noErr)
            return err;
        for (const auto& r : rulers)
            tableIndex.push_back(r.index);
    } else {
        std::vector<SteCollectedStyle> styles;
        if (OSErr err = CollectInto(start, end, false, &styles, inst); err != noErr)
            return err;
        for (const auto& s : styles)
            tableIndex.push_back(s.index);
    }
    const SteRun* runs = paragraphs ? SteParaRunsOf(inst) : SteStyleRunsOf(inst);
    SInt32 first = paragraphs ? SteOffsetToParaRun(start, inst) : SteOffsetToRun(start, inst);
    // The last run is looked up at end - 1, so a run that begins exactly at end is left out. An
    // empty range still yields one entry, for the run at start.
    SInt32 last = end > start
        ? (paragraphs ? SteOffsetToParaRun(end - 1, inst) : SteOffsetToRun(end - 1, inst))
        : first;
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    for (SInt32 i = first; i <= last; ++i) {
        // The first run may begin before the range, so its offset is forced to 0. With start 10
        // and runs beginning at 4 and 15, the offsets written are 0 and 5.
        SInt32 at = i == first ? 0 : runs[i].start - start;
        auto found = std::find(tableIndex.begin(), tableIndex.end(), runs[i].index);
        w.s32(at);
        w.s32(SInt32(found - tableIndex.begin()));
    }
    return PutBytes(h, out);
}

// ---- Style lists ----

SteStyle StyleDefaults()
{
    // The starting point for each record read. White background and mode 1 are what
    // SteWriteStyleRecord leaves out, so these defaults must stay in step with its conditions.
    SteStyle s;
    s.background = RGBColor { 0xFFFF, 0xFFFF, 0xFFFF };
    s.mode = 1;
    s.encoding = 0xFFFFFFFF;
    return s;
}

// Releases an object made by ReadStyleRecord that has not been handed to an instance. The data
// handle goes with it unless ApplyListedStyle has already cleared the pointer. Null is accepted.
void FreeProvisional(SteObject* o)
{
    if (!o)
        return;
    if (o->data)
        DisposeHandle(o->data);
    delete o;
}

// Folds the items of one record into *s in stream order; unknown keys are passed over. Order
// matters: "ptxe" must come before "font", and "obj " before its size and baseline. On an error *s
// may already own a provisional object, which the caller must release.
OSErr ReadStyleRecord(
    const SteDescItem& record, UInt32 handleFlags, SteFontNameToFamilyProcPtr proc, SteStyle* s)
{
    SteDescWalker walk(record);
    if (walk.status() != noErr)
        return walk.status();
    // Stays -1 when no "fnt#" precedes the name. The writer puts the number first, so that
    // SteFontFromName gets both the name and the stored family.
    SInt16 storedFamily = -1;
    bool haveEncoding = false;
    OSType key = 0;
    SteDescItem item;
    while (walk.next(&key, &item)) {
        // The key's position in the table gives the bit: "ital" is at position 1 and sets 2. A
        // false value is not an instruction to clear; the bit simply stays as it is.
        if (const OSType* f = std::find(std::begin(kFaceKeys), std::end(kFaceKeys), key);
            f != std::end(kFaceKeys)) {
            if (BoolValue(item))
                s->face = Style(s->face | (1 << (f - kFaceKeys)));
            continue;
        }
        if (const OSType* x = std::find(std::begin(kExtKeys), std::end(kExtKeys), key);
            x != std::end(kExtKeys)) {
            if (BoolValue(item))
                s->extBits = UInt8(s->extBits | (1 << (x - kExtKeys)));
            continue;
        }
        switch (key) {
        case FourCC("ptsz"):
            // The value is 16.16 fixed point and only its whole part is kept: 0x000C0000 gives 12,
            // and so does 0x000C8000.
            s->size = SInt16(SInt32(ValueBE(item, 4)) >> 16);
            break;
        case FourCC("xshf"):
            // The signed cast before the shift keeps downward shifts negative: 0xFFFD0000 gives
            // -3.
            s->vShift = SInt16(SInt32(ValueBE(item, 4)) >> 16);
            break;
        case FourCC("colr"):
            s->color = ColorValue(item);
            break;
        case FourCC("pbcl"):
            s->background = ColorValue(item);
            break;
        case FourCC("pptm"):
            s->mode = SInt16(ValueBE(item, 2));
            break;
        case FourCC("ptxe"):
            s->encoding = ValueBE(item, 4);
            haveEncoding = true;
            break;
        case FourCC("fnt#"):
            storedFamily = SInt16(ValueBE(item, 2));
            break;
        case FourCC("font"): {
            SInt32 n = DataLength(item);
            // The name can be resolved only with its encoding, so a record without an earlier
            // "ptxe" is refused. The limit of 255 is what the length byte of a Str255 can express.
            if (!haveEncoding || n > 255)
                return errAECorruptData;
            Str255 name = {};
            name[0] = UInt8(n);
            SteDescCopyData(item, &n, name + 1, 255);
            SInt16 family = 0;
            if (OSErr err = SteFontFromName(name, storedFamily, s->encoding, proc, &family); err != noErr)
                return err;
            s->font = family;
            break;
        }
        case FourCC("unds"):
            // A name not in the table, or an item of another type, leaves the underline kind
            // unchanged.
            if (item.type == kTypeEnum) {
                SInt32 kind = SteNameIndex(kSteUnderlineNames, ValueBE(item, 4));
                if (kind >= 0)
                    s->underline = UInt16(kind);
            }
            break;
        case FourCC("lang"): {
            const UInt8* p = nullptr;
            SInt32 n = 0;
            SteDescGetData(item, &p, &n);
            // The bytes are used in place and carry no terminator, hence the explicit length. An
            // empty or overlong locale string is ignored and does not fail the record.
            if (n > 0 && n <= kSteMaxLocaleLength) {
                SteLocaleRef locale = nullptr;
                SteLocaleFromString(reinterpret_cast<const char*>(p), n, &locale);
                s->locale = locale;
            }
            break;
        }
        case FourCC("obj "): {
            auto* o = new (std::nothrow) SteObject;
            if (!o)
                return memFullErr;
            // The item's type doubles as the object's kind; SteWriteObjectKeys stores it that way.
            o->kind = item.type;
            SInt32 n = DataLength(item);
            // Of the caller's flags only the temporary-memory one is passed on. Until the object
            // is stored in *s nothing else refers to it, so a failure here has to delete it.
            if (OSErr err = SteNewHandle(n, handleFlags & kSteHandleTempMem, &o->data); err != noErr) {
                delete o;
                return err;
            }
            SteDescCopyData(item, &n, *o->data, n);
            // A record with a second "obj " keeps the later one; without this call the earlier
            // object and its data would leak.
            FreeProvisional(s->object);
            s->object = o;
            break;
        }
        case FourCC("objs"):
            // The size applies to the object already read, so it is ignored when none has come
            // yet. Height is the high word and width the low one: 0x00200040 means height 32 and
            // width 64.
            if (s->object) {
                UInt32 v = ValueBE(item, 4);
                s->object->height = SInt16(v >> 16);
                s->object->width = SInt16(v);
            }
            break;
        case FourCC("objb"):
            if (s->object)
                s->object->baseline = SInt16(ValueBE(item, 2));
            break;
        default:
            break;
        }
    }
    // next() returns false both at the end and on damage; the status tells the caller which it
    // was.
    return walk.status();
}

// ---- Rulers ----

constexpr Fixed kMaxIndent = Fixed(kSteMax16) << 16;

// Changes only the fields whose keys are present with a usable type and value, so *r must hold the
// wanted defaults beforehand. Keys it does not know are passed over.
OSErr ReadRulerRecord(const SteDescItem& record, SteRuler* r)
{
    SteDescWalker walk(record);
    if (walk.status() != noErr)
        return walk.status();
    OSType key = 0;
    SteDescItem item;
    while (walk.next(&key, &item)) {
        switch (key) {
        case FourCC("BBRD"):
            if (item.type == kTypeEnum) {
                SInt32 i = SteNameIndex(kSteBorderNames, ValueBE(item, 4));
                // Position 0 of the table is treated like an unknown name: neither touches the
                // border.
                if (i > 0)
                    r->border = UInt8(i);
            }
            break;
        case FourCC("LDIR"):
            if (item.type == kTypeEnum) {
                // A name other than these two, such as the "deft" that the writer can emit, keeps
                // the direction that SteReadRulers set before the call.
                OSType name = ValueBE(item, 4);
                if (name == FourCC("L->R"))
                    r->direction = 0;
                else if (name == FourCC("R->L"))
                    r->direction = -1;
            }
            break;
        case FourCC("pjst"):
            if (item.type == kTypeEnum) {
                SInt32 i = SteNameIndex(kSteJustificationNames, ValueBE(item, 4));
                // A table position becomes a value by adding kSteJustificationFirst, the reverse
                // of the lookup in SteWriteRulerRecord. Position 2 is left out, so that name keeps
                // the ruler's present value, as an unknown one does.
                if (i >= 0 && i <= 4 && i != 2)
                    r->justification = SInt8(i + kSteJustificationFirst);
            }
            break;
        case FourCC("lein"):
        case FourCC("riin"):
        case FourCC("fidt"):
        case FourCC("spbe"):
        case FourCC("spaf"): {
            if (item.type != kTypeFixed)
                break;
            // Indents are held to a line's 16.16 reach, so that layout can add them up.
            Fixed v = Fixed(ValueBE(item, 4));
            // Left and right indents cannot go below 0, but the first-line indent may be negative,
            // as for a hanging indent. The spaces before and after are taken without limits.
            if (key == FourCC("lein"))
                r->leftIndent = std::clamp<Fixed>(v, 0, kMaxIndent);
            else if (key == FourCC("riin"))
                r->rightIndent = std::clamp<Fixed>(v, 0, kMaxIndent);
            else if (key == FourCC("fidt"))
                r->firstIndent = std::clamp<Fixed>(v, -kMaxIndent, kMaxIndent);
            else if (key == FourCC("spbe"))
                r->spaceBefore = v;
            else
                r->spaceAfter = v;
            break;
        }
        case FourCC("ledg"):
            if (item.type == kTypeLeading) {
                // Eight bytes: a four-byte mode name, then a 16.16 value. Missing bytes read as 0.
                UInt8 b[8] = {};
                SInt32 n = 0;
                SteDescCopyData(item, &n, b, 8);
                OSType mode = (UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | b[3];
                Fixed v = Fixed((UInt32(b[4]) << 24) | (UInt32(b[5]) << 16) | (UInt32(b[6]) << 8) | b[7]);
                // Bits 0 stand for the relative mode. An unknown mode name leaves the switch
                // before anything is stored, so leading and flags change together or not at all.
                UInt16 bits = 0;
                if (mode == kSteLeadingAbsoluteName)
                    bits = kSteLeadingAbsolute;
                else if (mode == kSteLeadingAtLeastName)
                    bits = kSteLeadingAtLeast;
                else if (mode != kSteLeadingRelative)
                    break;
                r->leading = v;
                r->flags = UInt16((r->flags & ~kSteLeadingModeMask) | bits);
            } else if (item.type == kTypeFixed) {
                // A plain fixed value carries no mode name and means relative leading, so mode
                // bits set earlier must be cleared.
                r->leading = Fixed(ValueBE(item, 4));
                r->flags = UInt16(r->flags & ~kSteLeadingModeMask);
            }
            break;
        case FourCC("keep"):
            if (BoolValue(item))
                r->flags |= 0x1;
            break;
        case FourCC("kepn"):
            if (BoolValue(item))
                r->flags |= 0x2;
            break;
        case FourCC("pbrb"):
            if (BoolValue(item))
                r->flags |= 0x4;
            break;
        case FourCC("wido"):
            // Two bits keep three states apart: 0x10 says that the key was present and 0x8 holds
            // its value. An explicit false thus gives 0x10 alone, and SteWriteRulerRecord can
            // write it out again.
            r->flags |= 0x10;
            if (BoolValue(item))
                r->flags |= 0x8;
            break;
        case FourCC("tabs"):
            if (item.type == kTypeList) {
                if (OSErr err = SteReadTabs(item, r); err != noErr)
                    return err;
            }
            break;
        default:
            break;
        }
    }
    return walk.status();
}

// Applies a style list's style (and turns its provisional object into a real one) over a span.
OSErr ApplyListedStyle(SInt32 from, SInt32 to, SteStyle* listed, SteInstance* inst)
{
    // The style is applied from a copy without its object, because the listed object is
    // provisional and the instance does not know it yet. It is registered and placed in a second
    // step below.
    SteStyle style = *listed;
    style.object = nullptr;
    if (OSErr err = SteSetStyleRange(from, to, kSteModeAllButObject, &style, inst); err != noErr)
        return err;
    SteObject* provisional = listed->object;
    if (!provisional)
        return noErr;
    // The object goes to the span's first character only; a paragraph end never becomes one.
    UInt8* text = SteTextOf(inst);
    // Returning here leaves the object in the list. A later entry with the same index can still
    // place it; otherwise SteDisposeStyleList frees it.
    if (text[from] == kSteCR)
        return noErr;
    SteObject* object = nullptr;
    if (OSErr err = SteNewObject(provisional->kind, provisional->data, from, inst, &object); err != noErr)
        return err;
    // Size and baseline are copied across while the provisional object still exists; it is deleted
    // just below.
    SteSetStoredObjectSize(object, provisional->height, provisional->width, provisional->baseline);
    provisional->data = nullptr; // now the object's
    delete provisional;
    // Clearing the list's pointer keeps the deleted object from being freed again by
    // SteDisposeStyleList. It also means that further runs with this style get its attributes but
    // no second object.
    listed->object = nullptr;
    // The text is fetched anew, since the calls since the earlier lookup may have moved it. The
    // character under the object is replaced by the object character, so the text length does not
    // change.
    SteTextOf(inst)[from] = kSteObjectChar;
    SteStyle withObject;
    withObject.object = object;
    // Only the object field is set, and only for one character, so the attributes applied above
    // stay in place.
    return SteSetStyleRange(from, from + 1, kSteModeObject, &withObject, inst);
}

// One pair as written by WriteRuns: an offset from the start of the range and a position in the
// style or ruler list. Both are raw stream values; EntrySpan bounds the offset and the appliers
// check the index.
struct RunEntry {
    SInt32 offset;
    SInt32 index;
};

std::vector<RunEntry> ReadRunEntries(Handle h)
{
    Size size = GetHandleSize(h);
    qb::ByteReader r(*h, size_t(size));
    std::vector<RunEntry> entries;
    // Only whole 8-byte pairs are read: a handle of 20 bytes gives two entries and its last 4
    // bytes are ignored.
    entries.reserve(size_t(size / 8));
    for (Size i = 0; i < size / 8; ++i) {
        RunEntry e;
        e.offset = r.s32();
        e.index = r.s32();
        entries.push_back(e);
    }
    return entries;
}

// The span of entry i inside [start, end): empty when its offsets are out of order or outside.
void EntrySpan(
    const std::vector<RunEntry>& entries, size_t i, SInt32 start, SInt32 end, SInt32* from, SInt32* to)
{
    // An entry reaches to the next entry's offset, the last one to end. With start 100, end 120
    // and offsets 0 and 8, the spans are 100 to 108 and 108 to 120. The sums are 64-bit so that a
    // huge stored offset cannot overflow before it is clamped. Offsets 8 then 3 give 108 and 103,
    // which the final maximum turns into an empty span at 108.
    SInt64 a = SInt64(start) + entries[i].offset;
    SInt64 b = i + 1 < entries.size() ? SInt64(start) + entries[i + 1].offset : SInt64(end);
    a = std::clamp<SInt64>(a, start, end);
    b = std::clamp<SInt64>(b, start, end);
    *from = SInt32(a);
    *to = SInt32(std::max(a, b));
}

} // namespace

// ---- Writers ----

OSErr SteWriteStyleRuns(SInt32 start, SInt32 end, Handle h, SteInstance* inst)
{
    return WriteRuns(start, end, h, false, inst);
}

OSErr SteWriteParaRuns(SInt32 start, SInt32 end, Handle h, SteInstance* inst)
{
    return WriteRuns(start, end, h, true, inst);
}

// Writes the items only; the caller must have opened a record and closes it afterwards. Each step
// runs only while err is noErr, so the first failure is the one returned.
OSErr SteWriteStyleRecord(const SteStyle* s, SteFamilyToFontNameProcPtr proc, SteDescWriter* w)
{
    // Encoding, family number and name are written in this order because ReadStyleRecord resolves
    // the name as soon as it meets it and needs the other two by then.
    OSErr err = WriteBE(w, FourCC("ptxe"), kTypeLong, s->encoding, 4);
    if (err == noErr)
        err = WriteBE(w, FourCC("fnt#"), kTypeShort, UInt16(s->font), 2);
    if (err == noErr) {
        Str255 name = {};
        err = SteGetFontName(s->font, name, proc);
        // The name is a Pascal string: its length is in byte 0 and its text starts at byte 1.
        if (err == noErr)
            err = SteDescWriteItem(w, FourCC("font"), kTypeText, name + 1, name[0]);
    }
    if (err == noErr)
        err = WriteBE(w, FourCC("ptsz"), kTypeFixed, UInt32(SInt32(s->size) << 16), 4);
    for (int bit = 0; err == noErr && bit < 7; ++bit)
        if (s->face & (1 << bit))
            err = WriteTrue(w, kFaceKeys[bit]);
    for (int bit = 0; err == noErr && bit < 8; ++bit)
        if (s->extBits & (1 << bit))
            err = WriteTrue(w, kExtKeys[bit]);
    // The kind is written only when the underline bit is set in the face, and the range test keeps
    // the table lookup within bounds.
    if (err == noErr && (s->face & underline) && s->underline != 0
        && s->underline < std::size(kSteUnderlineNames))
        err = WriteBE(w, FourCC("unds"), kTypeEnum, kSteUnderlineNames[s->underline], 4);
    if (err == noErr && (s->color.red || s->color.green || s->color.blue))
        err = WriteColor(w, FourCC("colr"), s->color);
    // White is left out because StyleDefaults supplies it on reading; the same holds for mode 1
    // below.
    if (err == noErr
        && (s->background.red != 0xFFFF || s->background.green != 0xFFFF || s->background.blue != 0xFFFF))
        err = WriteColor(w, FourCC("pbcl"), s->background);
    if (err == noErr && s->mode != 1)
        err = WriteBE(w, FourCC("pptm"), kTypeShort, UInt16(s->mode), 2);
    if (err == noErr && s->vShift != 0)
        err = WriteBE(w, FourCC("xshf"), kTypeFixed, UInt32(SInt32(s->vShift) << 16), 4);
    if (err == noErr && s->locale) {
        const char* lang = SteLocaleString(s->locale);
        // The terminator is not stored; the reader goes by the item's length.
        err = SteDescWriteItem(w, FourCC("lang"), kTypeText, lang, SInt32(std::strlen(lang)));
    }
    return err;
}

// Adds an object's data, size and baseline to the record that is open. "obj " must be written
// first, because the reader applies the other two to the object it has already created.
OSErr SteWriteObjectKeys(UInt32 streamFlags, SteObject* object, SteDescWriter* w)
{
    Handle data = nullptr;
    if (OSErr err = SteNewHandle(0, 0, &data); err != noErr)
        return err;
    OSType type = 0;
    OSErr err = SteStreamObject(streamFlags & kSteStreamFlagsForObjects, &type, data, object);
    if (err == noErr) {
        // Writing the item may grow the stream's handle and so move memory. The lock keeps the
        // address in *data valid while its bytes are copied.
        HLock(data);
        err = SteDescWriteItem(w, FourCC("obj "), type, *data, SInt32(GetHandleSize(data)));
        HUnlock(data);
    }
    // Both dimensions pass through UInt16 so that a negative width is not sign-extended over the
    // height in the upper half.
    if (err == noErr)
        err = WriteBE(
            w, FourCC("objs"), kTypePoint, (UInt32(UInt16(object->height)) << 16) | UInt16(object->width), 4);
    if (err == noErr && object->baseline != 0)
        err = WriteBE(w, FourCC("objb"), kTypeShort, UInt16(object->baseline), 2);
    // Every path after the allocation ends here, so the scratch handle is released on failure too.
    SteDisposeHandle(&data);
    return err;
}

// Emits one record per collected style, in collection order. SteWriteStyleRuns must be given the
// same range on an unchanged instance for its positions to refer to these records.
OSErr SteWriteStyles(SInt32 start, SInt32 end, UInt32 flags, Handle h, SteInstance* inst)
{
    if (!h)
        return nilHandleErr;
    SteResolveRange(&start, &end, inst);
    std::vector<SteCollectedStyle> styles;
    if (OSErr err = CollectInto(start, end, false, &styles, inst); err != noErr)
        return err;
    SteDescWriter w;
    OSErr err = SteDescOpen(h, &w);
    if (err == noErr)
        err = SteDescOpenList(&w);
    for (const SteCollectedStyle& c : styles) {
        if (err != noErr)
            break;
        err = SteDescOpenRecord(&w, kRecord);
        if (err == noErr)
            err = SteWriteStyleRecord(&c.m.style, inst->hooks.familyToFontName, &w);
        // The object's keys go into the same record, after the style's own items, and only when
        // the flags ask for them.
        if (err == noErr && (flags & kSteStreamObjectKeys) && c.m.style.object)
            err = SteWriteObjectKeys(flags, c.m.style.object, &w);
        if (err == noErr)
            err = SteDescCloseRecord(&w);
    }
    if (err == noErr)
        err = SteDescCloseContainer(&w);
    // The writer is closed even after a failure, so that the handle is trimmed and the writer
    // cleared. The earlier error takes precedence over one from closing.
    OSErr closed = SteDescClose(&w);
    return err != noErr ? err : closed;
}

// Needs an open record. The keyed list is then at level 2 and its records at level 3, the deepest
// that the writer's level arrays allow.
OSErr SteWriteTabs(SInt32 count, const SteTab* tabs, SteDescWriter* w)
{
    OSErr err = SteDescOpenKeyedList(w, FourCC("tabs"));
    // Keeps the loop inside the ruler's fixed tab array even if the stored count is negative or
    // too large.
    count = std::clamp<SInt32>(count, 0, kSteMaxTabs);
    for (SInt32 i = 0; err == noErr && i < count; ++i) {
        const SteTab& t = tabs[i];
        // The fallback for a kind that the name table does not contain.
        OSType alignment = FourCC("left");
        for (const SteTabKindName& k : kSteTabKindNames)
            if (k.kind == t.kind)
                alignment = k.name;
        err = SteDescOpenRecord(w, kRecord);
        if (err == noErr)
            err = WriteBE(w, FourCC("indt"), kTypeFixed, UInt32(t.position), 4);
        if (err == noErr)
            err = WriteBE(w, FourCC("pjst"), kTypeEnum, alignment, 4);
        // A stop without a leader gets no "lead" item, and neither does one whose leader is not in
        // the table.
        for (const SteLeaderName& l : kSteLeaderNames)
            if (err == noErr && t.leader && l.leader == t.leader)
                err = WriteBE(w, FourCC("lead"), kTypeEnum, l.name, 4);
        if (err == noErr)
            err = SteDescCloseRecord(w);
    }
    if (err == noErr)
        err = SteDescCloseContainer(w);
    return err;
}

// Writes items into a record the caller has opened. Most fields are written only when they differ
// from the plain value, so the omissions here must match the defaults that SteReadRulers starts
// from.
OSErr SteWriteRulerRecord(const SteRuler* r, SteDescWriter* w)
{
    OSErr err = noErr;
    // Direction 1 is expressed by leaving the key out; SteReadRulers starts each ruler at 1.
    if (r->direction != 1) {
        OSType name = r->direction == 0 ? FourCC("L->R")
            : r->direction == -1        ? FourCC("R->L")
                                        : FourCC("deft");
        err = WriteBE(w, FourCC("LDIR"), kTypeEnum, name, 4);
    }
    if (err == noErr) {
        // The range test guards the table lookup; a value outside -2 to 2 is written as "deft".
        OSType name = r->justification >= -2 && r->justification <= 2
            ? kSteJustificationNames[r->justification - kSteJustificationFirst]
            : FourCC("deft");
        err = WriteBE(w, FourCC("pjst"), kTypeEnum, name, 4);
    }
    if (err == noErr && r->leading != 0) {
        UInt16 mode = r->flags & kSteLeadingModeMask;
        // These two modes need their name beside the value and take the 8-byte form. Anything else
        // is written as a plain fixed value, which the reader takes as relative.
        if (mode == kSteLeadingAbsolute || mode == kSteLeadingAtLeast) {
            OSType name = mode == kSteLeadingAbsolute ? kSteLeadingAbsoluteName : kSteLeadingAtLeastName;
            UInt8 b[8];
            for (int i = 0; i < 4; ++i) {
                b[i] = UInt8(name >> (24 - 8 * i));
                // The value follows the name, high byte first: a leading of 0x00018000 fills the
                // last four bytes with 00 01 80 00.
                b[4 + i] = UInt8(UInt32(r->leading) >> (24 - 8 * i));
            }
            err = SteDescWriteItem(w, FourCC("ledg"), kTypeLeading, b, 8);
        } else {
            err = WriteBE(w, FourCC("ledg"), kTypeFixed, UInt32(r->leading), 4);
        }
    }
    const std::pair<OSType, Fixed> measures[] = { { FourCC("lein"), r->leftIndent },
        { FourCC("riin"), r->rightIndent }, { FourCC("fidt"), r->firstIndent },
        { FourCC("spbe"), r->spaceBefore }, { FourCC("spaf"), r->spaceAfter } };
    for (const auto& [key, value] : measures)
        if (err == noErr && value != 0)
            err = WriteBE(w, key, kTypeFixed, UInt32(value), 4);
    if (err == noErr && r->tabCount > 0)
        err = SteWriteTabs(r->tabCount, r->tabs, w);
    if (err == noErr && r->border != 0) {
        // Values 2 and 3 have names of their own; any other non-zero border is written as "SLDL".
        OSType name = r->border == 2 ? FourCC("DTDL") : r->border == 3 ? FourCC("THKL") : FourCC("SLDL");
        err = WriteBE(w, FourCC("BBRD"), kTypeEnum, name, 4);
    }
    if (err == noErr && (r->flags & 0x1))
        err = WriteTrue(w, FourCC("keep"));
    if (err == noErr && (r->flags & 0x2))
        err = WriteTrue(w, FourCC("kepn"));
    if (err == noErr && (r->flags & 0x4))
        err = WriteTrue(w, FourCC("pbrb"));
    // Written with an explicit 0 or 1 when 0x10 is set, so that a deliberate false is not confused
    // with a missing key.
    if (err == noErr && (r->flags & 0x10)) {
        UInt8 v = (r->flags & 0x8) ? 1 : 0;
        err = SteDescWriteItem(w, FourCC("wido"), kTypeBool, &v, 1);
    }
    return err;
}

// The ruler counterpart of SteWriteStyles. The order of its records is what the positions from
// SteWriteParaRuns refer to, provided both are given the same range.
OSErr SteWriteRulers(SInt32 start, SInt32 end, Handle h, SteInstance* inst)
{
    if (!h)
        return nilHandleErr;
    SteResolveRange(&start, &end, inst);
    std::vector<SteCollectedRuler> rulers;
    if (OSErr err = CollectInto(start, end, true, &rulers, inst); err != noErr)
        return err;
    SteDescWriter w;
    OSErr err = SteDescOpen(h, &w);
    if (err == noErr)
        err = SteDescOpenList(&w);
    for (const SteCollectedRuler& c : rulers) {
        if (err != noErr)
            break;
        err = SteDescOpenRecord(&w, kRecord);
        if (err == noErr)
            err = SteWriteRulerRecord(&c.ruler, &w);
        if (err == noErr)
            err = SteDescCloseRecord(&w);
    }
    if (err == noErr)
        err = SteDescCloseContainer(&w);
    OSErr closed = SteDescClose(&w);
    return err != noErr ? err : closed;
}

// ---- Readers ----

SInt32 SteStyleListCount(Handle list)
{
    // A style list is a handle packed with SteStyle values and stores no count of its own; the
    // count follows from the handle's size. A null list counts as empty.
    return list ? SInt32(GetHandleSize(list) / Size(sizeof(SteStyle))) : 0;
}

SInt32 SteRulerListCount(Handle list)
{
    return list ? SInt32(GetHandleSize(list) / Size(sizeof(SteRuler))) : 0;
}

// On success *list belongs to the caller, who releases it with SteDisposeStyleList, since its
// styles can own provisional objects. On failure *list stays null.
OSErr SteReadStyles(Handle weSt, Handle* list, UInt32 handleFlags, SteFontNameToFamilyProcPtr proc)
{
    *list = nullptr;
    if (!weSt)
        return nilHandleErr;
    SteDescWalker walk(SteDescTopList(weSt));
    if (walk.status() != noErr)
        return walk.status();
    Handle out = nullptr;
    if (OSErr err = SteNewHandle(Size(walk.count()) * Size(sizeof(SteStyle)), 0, &out); err != noErr)
        return err;
    // Every slot is constructed before the first record is read. An early failure goes through
    // SteDisposeStyleList, which visits all slots and would otherwise free garbage object
    // pointers.
    for (SInt32 i = 0; i < walk.count(); ++i)
        new (SteArray<SteStyle>(out) + i) SteStyle(StyleDefaults());
    OSErr err = noErr;
    SteDescItem element;
    for (SInt32 i = 0; err == noErr && i < walk.count(); ++i) {
        // A walk that ends before the stated count is an error even when the walker itself reports
        // no damage.
        if (!walk.next(nullptr, &element)) {
            err = walk.status() != noErr ? walk.status() : OSErr(errAECorruptData);
            break;
        }
        if (element.type != kRecord) {
            err = errAECorruptData;
            break;
        }
        // The record is read into a local because ReadStyleRecord allocates handles, which can
        // move the list. The slot's address is worked out only afterwards.
        SteStyle s = StyleDefaults();
        err = ReadStyleRecord(element, handleFlags, proc, &s);
        // The record is stored even on failure, so that its provisional object is released.
        SteArray<SteStyle>(out)[i] = s;
    }
    if (err != noErr) {
        SteDisposeStyleList(&out);
        return err;
    }
    *list = out;
    return noErr;
}

// Frees the objects that were not placed in an instance, then the list itself. Styles whose object
// ApplyListedStyle took over hold null and are skipped. A null pointer or null list is accepted.
void SteDisposeStyleList(Handle* list)
{
    if (!list || !*list)
        return;
    SInt32 n = SteStyleListCount(*list);
    for (SInt32 i = 0; i < n; ++i) {
        SteStyle& s = SteArray<SteStyle>(*list)[i];
        FreeProvisional(s.object);
        s.object = nullptr;
    }
    SteDisposeHandle(list);
}

// Replaces the ruler's stops with those of a keyed list. Elements that are not records, or whose
// position is not a fixed value, are skipped.
OSErr SteReadTabs(const SteDescItem& tabList, SteRuler* ruler)
{
    SteDescWalker walk(tabList);
    if (walk.status() != noErr)
        return walk.status();
    SInt32 count = 0;
    SteDescItem record;
    // The count is tested first, so reading stops once the array is full and further stops are
    // ignored.
    while (count < kSteMaxTabs && walk.next(nullptr, &record)) {
        if (record.type != kRecord)
            continue;
        SteDescItem indent;
        if (SteDescGetKeyed(record, FourCC("indt"), &indent) != noErr)
            break; // a stop without a position ends the list
        if (indent.type != kTypeFixed)
            continue;
        // Positions are compared with the last stop kept, not the last one read: 36, 72, 72, 108
        // gives 36, 72 and 108.
        SteTab tab;
        tab.position = Fixed(ValueBE(indent, 4));
        // Stops must ascend strictly; one that does not is left out.
        if (count > 0 && tab.position <= ruler->tabs[count - 1].position)
            continue;
        // The kind used when the alignment is absent or its name is unknown.
        tab.kind = -2;
        SteDescItem item;
        if (SteDescGetKeyed(record, FourCC("pjst"), &item) == noErr) {
            OSType name = ValueBE(item, 4);
            for (const SteTabKindName& k : kSteTabKindNames)
                if (k.name == name)
                    tab.kind = k.kind;
        }
        if (SteDescGetKeyed(record, FourCC("lead"), &item) == noErr) {
            OSType name = ValueBE(item, 4);
            for (const SteLeaderName& l : kSteLeaderNames)
                if (l.name == name)
                    tab.leader = l.leader;
        }
        ruler->tabs[count++] = tab;
    }
    // Slots past the new count are reset, so that nothing remains of a longer "tabs" list read
    // earlier into the same ruler.
    for (SInt32 i = count; i < kSteMaxTabs; ++i)
        ruler->tabs[i] = SteTab {};
    ruler->tabCount = count;
    // Damage met partway through the list is tolerated and the stops read so far are kept. Only a
    // non-zero reserved word is passed on, which then fails the whole ruler list.
    return walk.status() == kSteDescReservedErr ? walk.status() : OSErr(noErr);
}

OSErr SteReadRulers(Handle weRu, Handle* list)
{
    *list = nullptr;
    if (!weRu)
        return nilHandleErr;
    SteDescWalker walk(SteDescTopList(weRu));
    if (walk.status() != noErr)
        return walk.status();
    // The rulers are gathered in a vector and the handle is allocated only once all are read, so
    // an early return has nothing to release.
    std::vector<SteRuler> rulers;
    rulers.reserve(size_t(walk.count()));
    SteDescItem element;
    for (SInt32 i = 0; i < walk.count(); ++i) {
        if (!walk.next(nullptr, &element))
            return walk.status() != noErr ? walk.status() : OSErr(errAECorruptData);
        if (element.type != kRecord)
            return errAECorruptData;
        SteRuler r;
        // The value that stands for a missing "LDIR"; it must match the one SteWriteRulerRecord
        // omits.
        r.direction = 1;
        if (OSErr err = ReadRulerRecord(element, &r); err != noErr)
            return err;
        rulers.push_back(r);
    }
    Handle out = nullptr;
    if (OSErr err = SteNewHandle(Size(rulers.size() * sizeof(SteRuler)), 0, &out); err != noErr)
        return err;
    // An empty list is valid and gives a handle of size 0.
    if (!rulers.empty())
        std::memcpy(*out, rulers.data(), rulers.size() * sizeof(SteRuler));
    *list = out;
    return noErr;
}

void SteDisposeRulerList(Handle* list) { SteDisposeHandle(list); }

// ---- Application to an instance ----

OSErr SteApplyStyleFlavors(SInt32 start, SInt32 end, Handle weCf, Handle styleList, SteInstance* inst)
{
    // Applies the listed styles to an inserted range, one run entry at a time. Objects move out of
    // the list as they are placed, so applying the same list again brings the attributes but not
    // those objects. If an entry fails, the earlier ones stay applied.
    if (!weCf || !styleList)
        return nilHandleErr;
    // The end is clamped against the already clamped start, so the range is never reversed.
    start = std::clamp<SInt32>(start, 0, inst->textLength);
    end = std::clamp<SInt32>(end, start, inst->textLength);
    std::vector<RunEntry> entries = ReadRunEntries(weCf);
    SInt32 listed = SteStyleListCount(styleList);
    for (size_t i = 0; i < entries.size(); ++i) {
        // An entry with an index outside the list is skipped, yet its offset still ends the span
        // of the entry before it.
        if (entries[i].index < 0 || entries[i].index >= listed)
            continue;
        SInt32 from = 0, to = 0;
        EntrySpan(entries, i, start, end, &from, &to);
        if (to <= from)
            continue;
        if (OSErr err = ApplyListedStyle(from, to, SteArray<SteStyle>(styleList) + entries[i].index, inst);
            err != noErr)
            return err;
    }
    return noErr;
}

OSErr SteApplyRulerFlavors(SInt32 start, SInt32 end, Handle wePf, Handle rulerList, SteInstance* inst)
{
    if (!wePf || !rulerList)
        return nilHandleErr;
    start = std::clamp<SInt32>(start, 0, inst->textLength);
    end = std::clamp<SInt32>(end, start, inst->textLength);
    // The bounds start out as the inserted range and are widened to whole paragraphs; if the start
    // does not move, the insertion begins at a paragraph start.
    SInt32 paraStart = start, paraEnd = end;
    SteParagraphBounds(&paraStart, &paraEnd, inst);
    // A partly inserted first or last paragraph keeps the format of the paragraph it joined; the
    // text's end counts as a paragraph end.
    bool startsParagraph = paraStart == start;
    // The test for end > 0 protects the lookup of the character before it.
    bool endsParagraph = end == inst->textLength || (end > 0 && SteTextOf(inst)[end - 1] == kSteCR);
    std::vector<RunEntry> entries = ReadRunEntries(wePf);
    SInt32 listed = SteRulerListCount(rulerList);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].index < 0 || entries[i].index >= listed)
            continue;
        // Only the first and last entries can touch a partly inserted paragraph. With three
        // entries and neither end on a paragraph boundary, just the middle one is applied; a
        // single entry needs both ends to be on one.
        if (i == 0 && !startsParagraph)
            continue;
        if (i + 1 == entries.size() && !endsParagraph)
            continue;
        SInt32 from = 0, to = 0;
        EntrySpan(entries, i, start, end, &from, &to);
        // An empty span is normally skipped, but a single entry may still set the ruler at an
        // insertion point, as when start equals end.
        if (to <= from && !(from == to && entries.size() == 1))
            continue;
        // The ruler is copied out of the list because SteSetRulerRange may move memory, which
        // would leave a pointer into the handle stale.
        SteRuler ruler = SteArray<SteRuler>(rulerList)[entries[i].index];
        if (OSErr err = SteSetRulerRange(from, to, kSteRulerAllFields, &ruler, inst); err != noErr)
            return err;
    }
    return noErr;
}
