// Attributes by tag: reading from the style run or paragraph at an offset, writing a set of
// attributes to a range as one undoable step, and finding which values a range holds.
#include "textengine/attributes/attributes.h"

#include "textengine/attributes/continuous.h"
#include "textengine/attributes/names.h"
#include "textengine/display/drawing.h"
#include "textengine/display/redraw.h"
#include "textengine/editing/editing.h"
#include "textengine/editing/input.h"
#include "textengine/editing/undo.h"
#include "textengine/instance/memory.h"
#include "textengine/storage/locale.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/runs.h"
#include "textengine/storage/tables.h"
#include "textengine/storage/words.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Turns each four-character tag into a number that is at once its row in kSteTagTable and, inside
// the face, extended and flag groups, the source of its bit position, so the order of these
// enumerators matters. Reads find the style or ruler at an offset and encode one field per tag.
// Writes run in two stages: AddAttribute gathers values and change bits in a Change, then
// SteSetAttributes records the undo step, applies styles and rulers and redraws. Searches encode
// collected styles or rulers with the same readers and compare the bytes.
enum Tag : int {
    kFont,
    kSize,
    kPlain,
    kBold,
    kItalic,
    kUnderline,
    kOutline,
    kShadow,
    kCondense,
    kExtend,
    kColor,
    kBackground,
    kTransfer,
    kShift,
    kStrike,
    kDoubleStrike,
    kSmallCaps,
    kAllCaps,
    kLowerCase,
    kHidden,
    kEmboss,
    kEngrave,
    kUnderlineKind,
    kJustification,
    kDirection,
    kLeading,
    kLeftIndent,
    kRightIndent,
    kFirstIndent,
    kSpaceBefore,
    kSpaceAfter,
    kTabs,
    kBorder,
    kFontEverywhere,
    kAddSize,
    kAddShift,
    kEncoding,
    kSuperscript,
    kSubscript,
    kFace,
    kTextStyle,
    kRightToLeft,
    kAddLeading,
    kAddLeftIndent,
    kAddRightIndent,
    kAddFirstIndent,
    kAddSpaceBefore,
    kAddSpaceAfter,
    kLanguage,
    kUserValue,
    kKeep,
    kKeepNext,
    kBreakBefore,
    kWidow,
    kWidowGiven,
    kNoLineNumbers,
    kNoHyphenation,
    kTagCount
};

} // namespace

// Row i belongs to the Tag enumerator with value i, so a new tag needs both at the same position.
// The sizes are what CheckSize holds callers to, and the readers and AddAttribute move values of
// matching C types without a further check; a size changed here alone would let them run past the
// caller's buffer.
const SteTagInfo kSteTagTable[] = {
    { FourCC("font"), 2, 0 },
    { FourCC("ptsz"), 4, 0 },
    { FourCC("plan"), 1, 0 },
    { FourCC("bold"), 1, 0 },
    { FourCC("ital"), 1, 0 },
    { FourCC("undl"), 1, 0 },
    { FourCC("outl"), 1, 0 },
    { FourCC("shad"), 1, 0 },
    { FourCC("cond"), 1, 0 },
    { FourCC("pexp"), 1, 0 },
    { FourCC("colr"), 6, 0 },
    { FourCC("pbcl"), 6, 0 },
    { FourCC("pptm"), 2, 0 },
    { FourCC("xshf"), 4, 0 },
    { FourCC("strk"), 1, 0 },
    { FourCC("dstr"), 1, 0 },
    { FourCC("smcp"), 1, 0 },
    { FourCC("alcp"), 1, 0 },
    { FourCC("lowc"), 1, 0 },
    { FourCC("hidn"), 1, 0 },
    { FourCC("embo"), 1, 0 },
    { FourCC("engr"), 1, 0 },
    { FourCC("unds"), 4, 0 },
    { FourCC("pjst"), 4, 1 },
    { FourCC("LDIR"), 4, 1 },
    { FourCC("ledg"), 0, 1 },
    { FourCC("lein"), 4, 1 },
    { FourCC("riin"), 4, 1 },
    { FourCC("fidt"), 4, 1 },
    { FourCC("spbe"), 4, 1 },
    { FourCC("spaf"), 4, 1 },
    { FourCC("tabs"), 244, 1 },
    { FourCC("BBRD"), 4, 1 },
    { FourCC("ffnt"), 2, 0 },
    { FourCC("+siz"), 4, 0 },
    { FourCC("+shf"), 4, 0 },
    { FourCC("ptxe"), 4, 0 },
    { FourCC("spsc"), 1, 0 },
    { FourCC("sbsc"), 1, 0 },
    { FourCC("qdst"), 1, 0 },
    { FourCC("tets"), 12, 0 },
    { FourCC("rdir"), 1, 0 },
    { FourCC("+led"), 4, 1 },
    { FourCC("+lei"), 4, 1 },
    { FourCC("+rii"), 4, 1 },
    { FourCC("+fid"), 4, 1 },
    { FourCC("+spb"), 4, 1 },
    { FourCC("+spa"), 4, 1 },
    { FourCC("lang"), 0, 0 },
    { FourCC("pusr"), 4, 1 },
    { FourCC("keep"), 1, 1 },
    { FourCC("kepn"), 1, 1 },
    { FourCC("pbrb"), 1, 1 },
    { FourCC("wido"), 1, 1 },
    { FourCC("wdov"), 1, 1 },
    { FourCC("!ln#"), 1, 1 },
    { FourCC("!hyp"), 1, 1 },
    { 0, 0, 0 },
};

namespace {

// Catches a row or enumerator added on one side only; the extra one is the zero row at the end. It
// compares counts, so two rows in the wrong order still compile.
static_assert(std::size(kSteTagTable) == kTagCount + 1);

// A linear search that stops before the closing zero row, so a tag of 0 gives -1 like an unknown
// one. Callers turn -1 into paramErr or, in SteGetTagSize, into 0.
int TagNumber(OSType tag)
{
    for (int i = 0; i < kTagCount; ++i)
        if (kSteTagTable[i].tag == tag)
            return i;
    return -1;
}

// The distance from kBold is the bit in the face byte: bold 1, italic 2, underline 4, up to extend
// 64. Moving or inserting a tag inside this group would shift the bits.
bool IsFaceTag(int t) { return t >= kBold && t <= kExtend; }
// Eight tags from kStrike on fill the eight bits of extBits, strike being 1 and engrave 0x80. A
// ninth would not fit the byte.
bool IsExtTag(int t) { return t >= kStrike && t <= kEngrave; }
// These seven tags map to the low bits of the ruler's flags, kKeep being bit 0 and kNoHyphenation
// bit 6.
bool IsFlagTag(int t) { return t >= kKeep && t <= kNoHyphenation; }
// Tags that describe a way of changing a value rather than a value. SteGetAttributes passes over
// them without error and leaves the caller's buffer as it was.
bool IsSetOnly(int t)
{
    return t == kFontEverywhere || t == kAddSize || t == kAddShift
        || (t >= kAddLeading && t <= kAddSpaceAfter);
}
// Tags that can be read but that AddAttribute refuses with kSteCannotSetErr.
bool IsGetOnly(int t) { return t == kEncoding || t == kFace || t == kTextStyle || t == kRightToLeft; }

// Copies bytes instead of casting the pointer, since a caller's buffer need not be aligned for T.
// The size must have been checked before.
template <class T> T Read(const void* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void Write(void* p, T v) { std::memcpy(p, &v, sizeof v); }

// An index outside the table gives the first name, so a stray field value still reads as a valid
// name.
template <size_t N> OSType NameOf(const OSType (&names)[N], SInt32 index)
{
    return index >= 0 && index < SInt32(N) ? names[index] : names[0];
}

// The paragraph measures, absolute or added: one table for reading and writing.
struct Measure {
    // The absolute and the added form share one ruler field and one duplicate check on bit. An
    // absolute value puts bit in the change mask; an added one puts in both bit and addBit, which
    // tells SteSetRulerRange to treat the field as a difference.
    int set, add;
    UInt32 bit, addBit;
    Fixed SteRuler::*field;
};
constexpr Measure kMeasures[] = {
    { kLeftIndent, kAddLeftIndent, kSteRulerLeftIndent, kSteRulerAddLeftIndent, &SteRuler::leftIndent },
    { kRightIndent, kAddRightIndent, kSteRulerRightIndent, kSteRulerAddRightIndent, &SteRuler::rightIndent },
    { kFirstIndent, kAddFirstIndent, kSteRulerFirstIndent, kSteRulerAddFirstIndent, &SteRuler::firstIndent },
    { kSpaceBefore, kAddSpaceBefore, kSteRulerSpaceBefore, kSteRulerAddSpaceBefore, &SteRuler::spaceBefore },
    { kSpaceAfter, kAddSpaceAfter, kSteRulerSpaceAfter, kSteRulerAddSpaceAfter, &SteRuler::spaceAfter },
};

const Measure* MeasureOf(int t)
{
    for (const Measure& m : kMeasures)
        if (t == m.set || t == m.add)
            return &m;
    return nullptr;
}

// The paragraph fields whose values are names: justification, direction and border.
struct NamedField {
    int tag;
    const OSType* names;
    SInt32 count;
    // Field value and table index differ by this amount: a field equal to first reads names[0],
    // and first + 2 reads names[2]. ReadParagraph subtracts it and AddAttribute adds it back.
    SInt32 first; // the field value of the first name
    UInt32 bit;
    SInt32 (*get)(const SteRuler&);
    void (*set)(SteRuler&, SInt32);
};
const NamedField kNamedFields[] = {
    { kJustification, kSteJustificationNames, SInt32(std::size(kSteJustificationNames)),
        kSteJustificationFirst, kSteRulerJustification,
        [](const SteRuler& r) { return SInt32(r.justification); },
        [](SteRuler& r, SInt32 v) { r.justification = SInt8(v); } },
    { kDirection, kSteDirectionNames, SInt32(std::size(kSteDirectionNames)), kSteDirectionFirst,
        kSteRulerDirection, [](const SteRuler& r) { return SInt32(r.direction); },
        [](SteRuler& r, SInt32 v) { r.direction = SInt8(v); } },
    { kBorder, kSteBorderNames, SInt32(std::size(kSteBorderNames)), 0, kSteRulerBorder,
        [](const SteRuler& r) { return SInt32(r.border); },
        [](SteRuler& r, SInt32 v) { r.border = UInt8(v); } },
};

const NamedField* NamedFieldOf(int t)
{
    for (const NamedField& f : kNamedFields)
        if (t == f.tag)
            return &f;
    return nullptr;
}

// A character attribute of a style, as a read gives it (size already checked).
OSErr ReadCharacter(int t, const SteStyle& s, void* value, SInt32 size)
{
    switch (t) {
    case kFont:
        Write<SInt16>(value, s.font);
        break;
    case kSize:
        // Sizes are whole numbers in the style and 16.16 outside: 12 becomes 0x000C0000.
        Write<Fixed>(value, Fixed(SInt32(s.size) << 16));
        break;
    case kPlain:
        // Plain means that no face bit and no extended bit is set; font, size, colour and shift
        // play no part.
        Write<Boolean>(value, s.face == 0 && s.extBits == 0);
        break;
    case kColor:
        Write<RGBColor>(value, s.color);
        break;
    case kBackground:
        Write<RGBColor>(value, s.background);
        break;
    case kTransfer:
        Write<SInt16>(value, s.mode);
        break;
    case kShift:
        Write<Fixed>(value, Fixed(SInt32(s.vShift) << 16));
        break;
    case kUnderlineKind:
        // The style holds an index into the name table, and the caller gets the name.
        Write<OSType>(value, NameOf(kSteUnderlineNames, s.underline));
        break;
    case kEncoding:
        Write<UInt32>(value, s.encoding);
        break;
    case kSuperscript:
        Write<Boolean>(value, s.vShift > 0);
        break;
    case kSubscript:
        Write<Boolean>(value, s.vShift < 0);
        break;
    case kFace:
        Write<UInt8>(value, s.face);
        break;
    case kTextStyle:
        // The 0 fills the padding byte, so that the 12 bytes handed out are all defined.
        Write<SteTextStyleValue>(value, SteTextStyleValue { s.font, s.face, 0, s.size, s.color });
        break;
    case kRightToLeft:
        Write<Boolean>(value, (s.flags & kSteFlagRightToLeft) != 0);
        break;
    case kLanguage:
        // The string has no fixed length, so the caller's size goes along as the limit, and this
        // is the one case here that can return an error.
        return SteLocaleToString(s.locale, static_cast<char*>(value), size);
    default:
        // One bit per tag: for kItalic the shift is 1, so the test is face & 2; for kSmallCaps it
        // is 2, so the test is extBits & 4. A tag in neither group writes nothing.
        if (IsFaceTag(t))
            Write<Boolean>(value, (s.face & (1 << (t - kBold))) != 0);
        else if (IsExtTag(t))
            Write<Boolean>(value, (s.extBits & (1 << (t - kStrike))) != 0);
        break;
    }
    return noErr;
}

OSErr ReadParagraph(int t, const SteRuler& r, void* value, SInt32 size)
{
    if (const NamedField* f = NamedFieldOf(t)) {
        // A value outside the name table reads as the first name instead of indexing past the end.
        SInt32 index = f->get(r) - f->first;
        Write<OSType>(value, f->names[index >= 0 && index < f->count ? index : 0]);
        return noErr;
    }
    // The added forms also find a row in MeasureOf, hence the second test: they have no value of
    // their own to read.
    if (const Measure* m = MeasureOf(t); m && t == m->set) {
        Write<Fixed>(value, r.*m->field);
        return noErr;
    }
    switch (t) {
    // The table lists this tag with size 0, which CheckSize lets through, so the two accepted
    // sizes are told apart here and others refused.
    case kLeading:
        if (size == 8) {
            SteLeadingValue v;
            SteGetLeading(&r, &v);
            Write(value, v);
        } else if (size == 4) {
            // Four bytes have no room for the mode. A relative leading gives its value; the other
            // two modes give 0, so that their number is not taken for a relative one.
            Write<Fixed>(value, (r.flags & kSteLeadingModeMask) == 0 ? r.leading : 0);
        } else {
            return kSteBadSizeErr;
        }
        break;
    case kTabs: {
        SteTabsValue v;
        SteGetTabsAsTags(&v, &r);
        Write(value, v);
        break;
    }
    case kUserValue:
        Write<SInt32>(value, r.userValue);
        break;
    default:
        // The mask comes from the distance to kKeep: kBreakBefore is 2 places on, so it tests
        // flags & 4.
        if (IsFlagTag(t))
            Write<Boolean>(value, (r.flags & (1 << (t - kKeep))) != 0);
        break;
    }
    return noErr;
}

OSErr CheckSize(int t, SInt32 size)
{
    SInt16 want = kSteTagTable[t].size;
    // A table size of 0 accepts any size, even a negative one. The code for a variable-size tag
    // must check the size itself.
    if (want != 0 && size != want)
        return kSteBadSizeErr;
    return noErr;
}

// What one call of SteSetAttributes builds before it changes anything.
struct Change {
    // Holds the new values; mode and mask say which of their fields count. In this style the flags
    // byte is used as the mask for the face bits, and extMask does the same for extBits, so a bit
    // set in the mask but clear in the value turns that attribute off.
    SteStyle style;
    SteRuler ruler;
    UInt32 mode = 0;
    UInt32 mask = 0;
    // Fields given so far, against the same attribute given twice.
    UInt32 charFields = 0;
    // One bit per tag already seen, so that bold and italic can come in one call while bold twice
    // cannot.
    UInt16 faceBits = 0, extBits = 0, flagBits = 0;
    UInt32 paraFields = 0;
    // plainTrue is kept apart from plainGiven because plain with a false value changes nothing and
    // may be followed by face tags.
    bool plainGiven = false, plainTrue = false;
    bool faceOrExtGiven = false;
};

// One bit per style field rather than per tag. The shift, added shift, superscript and subscript
// tags all write vShift and so share kFieldShift: any two of them in one call give
// kSteDuplicateErr. These bits stay inside Change and are not the mode bits passed on.
enum : UInt32 {
    kFieldFont = 1,
    kFieldSize = 2,
    kFieldShift = 4,
    kFieldColor = 8,
    kFieldBackground = 0x10,
    kFieldTransfer = 0x20,
    kFieldUnderline = 0x40,
    kFieldLocale = 0x80,
};

// Marks a field given; false when it was given before.
bool Take(UInt32* fields, UInt32 bit)
{
    if (*fields & bit)
        return false;
    *fields |= bit;
    return true;
}

// Converts a name to its field value, index plus first, and leaves *out alone when the name is
// unknown.
template <size_t N> OSErr Lookup(const OSType (&names)[N], OSType name, SInt32 first, SInt32* out)
{
    SInt32 i = SteNameIndex(names, name);
    if (i < 0)
        return kSteBadValueErr;
    *out = i + first;
    return noErr;
}

// Checks one tag and adds its value to the Change, without touching the document; inst is read
// just for the point size behind superscript and subscript. The size must already have passed
// CheckSize. Face, extended and flag tags are handled by bit arithmetic, the rest by the switch,
// and names and measures by their tables.
OSErr AddAttribute(int t, const void* value, SInt32 size, SInt32 start, Change* c, SteInstance* inst)
{
    SteStyle& s = c->style;
    SteRuler& r = c->ruler;
    auto charField
        = [&](UInt32 bit) { return Take(&c->charFields, bit) ? OSErr(noErr) : OSErr(kSteDuplicateErr); };
    auto paraField
        = [&](UInt32 bit) { return Take(&c->paraFields, bit) ? OSErr(noErr) : OSErr(kSteDuplicateErr); };
    if (IsGetOnly(t))
        return kSteCannotSetErr;
    if (IsFaceTag(t) || IsExtTag(t)) {
        // Plain set to true already claims all face and extended bits, so a later bold would
        // contradict it. The reverse order is caught under kPlain.
        if (c->plainGiven && c->plainTrue)
            return kSteDuplicateErr;
        c->faceOrExtGiven = true;
        // Face and extended bits alike: the tag's bit given once, in the mask and in the value.
        const bool face = IsFaceTag(t);
        UInt16 bit = UInt16(1 << (t - (face ? kBold : kStrike)));
        UInt16& given = face ? c->faceBits : c->extBits;
        if (given & bit)
            return kSteDuplicateErr;
        given |= bit;
        // The mask bit is set for true and false alike, and the value bit for true alone. Bold
        // with value 0 thus gives mask 1 and bits 0, which clears bold and leaves italic as it is
        // in the text.
        UInt8& mask = face ? s.flags : s.extMask;
        UInt8& bits = face ? s.face : s.extBits;
        mask = UInt8(mask | bit);
        if (Read<UInt8>(value) != 0)
            bits = UInt8(bits | bit);
        c->mode |= face ? kSteModeFaceMask : kSteModeExtendedMask;
        return noErr;
    }
    if (IsFlagTag(t)) {
        UInt16 bit = UInt16(1 << (t - kKeep));
        if (c->flagBits & bit)
            return kSteDuplicateErr;
        c->flagBits |= bit;
        // Same scheme as for faces: flagMask names the flags to change and flags holds their new
        // state, so the flags not named keep their setting in each paragraph.
        r.flagMask = UInt16(r.flagMask | bit);
        if ((Read<UInt8>(value) != 0))
            r.flags = UInt16(r.flags | bit);
        c->mask |= kSteRulerFlagsByMask;
        return noErr;
    }
    switch (t) {
    case kFont:
    case kFontEverywhere:
        if (OSErr err = charField(kFieldFont); err != noErr)
            return err;
        s.font = Read<SInt16>(value);
        // kFont also asks for the split by script that SteSetAttributes makes in a multi-script
        // instance. kFontEverywhere leaves those bits out, so the font goes on the whole range.
        c->mode |= t == kFont ? (kSteModeFont | kSteModeFontByScript | kSteModeWithinRuns) : kSteModeFont;
        return noErr;
    case kSize:
    case kAddSize:
        if (OSErr err = charField(kFieldSize); err != noErr)
            return err;
        // The shift drops the fraction and rounds down: 12.75 becomes 12, and an added size of
        // -0.5 becomes -1.
        s.size = SInt16(Read<Fixed>(value) >> 16);
        c->mode |= t == kSize ? kSteModeSize : (kSteModeSize | kSteModeAddSize);
        return noErr;
    case kPlain:
        // Also refuses plain after any face or extended tag, even if plain is false. Plain false
        // followed by bold passes, since nothing was claimed.
        if (c->plainGiven || c->faceOrExtGiven)
            return kSteDuplicateErr;
        c->plainGiven = true;
        c->plainTrue = Read<UInt8>(value) != 0;
        // Full masks with empty values clear every face and extended bit. With false no mode bit
        // is set, and the call changes nothing for this tag.
        if (c->plainTrue) {
            s.face = 0;
            s.flags = 0xFF;
            s.extBits = 0;
            s.extMask = 0xFF;
            c->mode |= kSteModeFaceMask | kSteModeExtendedMask;
        }
        return noErr;
    case kColor:
    case kBackground:
    case kTransfer: {
        // The character fields that take their value as it stands.
        struct Plain {
            int tag;
            UInt32 field, mode;
            void (*set)(SteStyle&, const void*);
        };
        static const Plain plain[] = {
            { kColor, kFieldColor, kSteModeColor,
                [](SteStyle& st, const void* v) { st.color = Read<RGBColor>(v); } },
            { kBackground, kFieldBackground, kSteModeBackground,
                [](SteStyle& st, const void* v) { st.background = Read<RGBColor>(v); } },
            { kTransfer, kFieldTransfer, kSteModeTransfer,
                [](SteStyle& st, const void* v) { st.mode = Read<SInt16>(v); } },
        };
        for (const Plain& f : plain) {
            if (f.tag != t)
                continue;
            if (OSErr err = charField(f.field); err != noErr)
                return err;
            f.set(s, value);
            c->mode |= f.mode;
        }
        return noErr;
    }
    case kShift:
    case kAddShift:
        if (OSErr err = charField(kFieldShift); err != noErr)
            return err;
        // Clamped before it is narrowed to 16 bits: 10000.0 becomes 8191 instead of being refused.
        s.vShift = SInt16(std::clamp<SInt32>(Read<Fixed>(value) >> 16, -8192, 8191));
        c->mode |= t == kShift ? kSteModeShift : (kSteModeShift | kSteModeAddShift);
        return noErr;
    case kSuperscript:
    case kSubscript: {
        if (OSErr err = charField(kFieldShift); err != noErr)
            return err;
        SInt16 shift = 0;
        if ((Read<UInt8>(value) != 0)) {
            // The shift is a third of the point size at the start of the range, and that one
            // number serves the whole range even where sizes differ. At 12 points superscript
            // gives 4 and subscript -4; at 3 points the result would be 1 anyway, and at 1 or 2
            // the lower limit keeps it from becoming 0. A false value sets the shift to 0.
            SInt16 pointSize = SteStyleEntryAt(start, inst).m.style.size;
            shift = pointSize < 4 ? 1 : SInt16(pointSize / 3);
            if (t == kSubscript)
                shift = SInt16(-shift);
        }
        s.vShift = shift;
        c->mode |= kSteModeShift;
        return noErr;
    }
    case kUnderlineKind: {
        if (OSErr err = charField(kFieldUnderline); err != noErr)
            return err;
        SInt32 kind = 0;
        if (OSErr err = Lookup(kSteUnderlineNames, Read<OSType>(value), 0, &kind); err != noErr)
            return err;
        s.underline = UInt16(kind);
        c->mode |= kSteModeUnderline;
        return noErr;
    }
    case kLanguage: {
        // The field is taken before the string is looked at, so a second language tag is a
        // duplicate even when the first was skipped.
        if (OSErr err = charField(kFieldLocale); err != noErr)
            return err;
        SteLocaleRef locale = nullptr;
        // A string that is too long or names no locale is skipped without error.
        if (SteLocaleFromString(static_cast<const char*>(value), size, &locale) == noErr) {
            s.locale = locale;
            c->mode |= kSteModeLocale;
        }
        return noErr;
    }
    case kLeading:
    case kAddLeading: {
        // Both forms claim the same bit, so absolute and added leading cannot come in one call.
        if (OSErr err = paraField(kSteRulerLeading); err != noErr)
            return err;
        // The added form is a bare number of 4 bytes and leaves the mode bits of the ruler's flags
        // alone.
        if (t == kAddLeading) {
            r.leading = Read<Fixed>(value);
            c->mask |= kSteRulerLeading | kSteRulerAddLeading;
            return noErr;
        }
        // A 4-byte value keeps the mode set here and so means relative leading; an 8-byte value
        // brings its own mode.
        SteLeadingValue v { kSteLeadingRelative, 0 };
        if (size == 8)
            v = Read<SteLeadingValue>(value);
        else if (size == 4)
            v.value = Read<Fixed>(value);
        else
            return kSteBadSizeErr;
        if (OSErr err = SteSetLeading(&v, &r); err != noErr)
            return err;
        c->mask |= kSteRulerLeading;
        return noErr;
    }
    case kTabs: {
        if (OSErr err = paraField(kSteRulerTabs); err != noErr)
            return err;
        if (OSErr err = SteSetTabsFromTags(static_cast<const SteTabsValue*>(value), &r); err != noErr)
            return err;
        // Set after the conversion has succeeded, as are the other mask bits here, so the mask
        // names no field without a valid value.
        c->mask |= kSteRulerTabs;
        return noErr;
    }
    case kUserValue:
        if (OSErr err = paraField(kSteRulerUserValue); err != noErr)
            return err;
        r.userValue = Read<SInt32>(value);
        c->mask |= kSteRulerUserValue;
        return noErr;
    default:
        break;
    }
    if (const NamedField* f = NamedFieldOf(t)) {
        if (OSErr err = paraField(f->bit); err != noErr)
            return err;
        // The loop ends at the first match; -1 afterwards means the name is not in the table.
        SInt32 index = -1;
        for (SInt32 i = 0; i < f->count && index < 0; ++i)
            if (f->names[i] == Read<OSType>(value))
                index = i;
        if (index < 0)
            return kSteBadValueErr;
        f->set(r, index + f->first);
        c->mask |= f->bit;
        return noErr;
    }
    if (const Measure* m = MeasureOf(t)) {
        if (OSErr err = paraField(m->bit); err != noErr)
            return err;
        r.*m->field = Read<Fixed>(value);
        // Example: kLeftIndent puts kSteRulerLeftIndent in the mask, while kAddLeftIndent puts in
        // kSteRulerAddLeftIndent as well.
        c->mask |= t == m->set ? m->bit : (m->bit | m->addBit);
        return noErr;
    }
    // Reached by a tag that is in the table but has no branch above.
    return paramErr;
}

// The value of an attribute of one collected style or ruler, for comparing; false for the tags
// that take no part in value searches.
bool ValueForSearch(int t, const SteStyle* s, const SteRuler* r, SInt32 size, std::vector<UInt8>* out)
{
    switch (t) {
    // These can't be searched for. The caller then stops at the first entry and reports success
    // with the results it set at the start.
    case kUnderlineKind:
    case kTabs:
    case kFontEverywhere:
    case kAddSize:
    case kAddShift:
    case kEncoding:
    case kFace:
    case kTextStyle:
    case kRightToLeft:
    case kLanguage:
        return false;
    default:
        break;
    }
    if (IsSetOnly(t) || IsFlagTag(t))
        return false;
    // Filled with zeros first, so that bytes a reader leaves alone compare equal. The reader's
    // error is not passed on, so the caller must have checked the size, for leading too.
    out->assign(size_t(size), 0);
    if (kSteTagTable[t].kind == kSteTagParagraph)
        ReadParagraph(t, *r, out->data(), size);
    else
        ReadCharacter(t, *s, out->data(), size);
    return true;
}

} // namespace

SInt32 SteGetTagSize(OSType tag)
{
    int t = TagNumber(tag);
    return t < 0 ? 0 : kSteTagTable[t].size;
}

void SteGetTabsAsTags(SteTabsValue* out, const SteRuler* ruler)
{
    // Clears the unused stops as well, because callers copy the whole 244-byte record.
    std::memset(out, 0, sizeof *out);
    SInt32 n = std::clamp<SInt32>(ruler->tabCount, 0, kSteMaxTabs);
    out->count = n;
    for (SInt32 i = 0; i < n; ++i) {
        const SteTab& tab = ruler->tabs[i];
        out->stops[i].position = tab.position;
        // The defaults stand when the kind or leader is in neither name table: left alignment and
        // no leader.
        out->stops[i].alignment = FourCC("left");
        for (const SteTabKindName& k : kSteTabKindNames)
            if (k.kind == tab.kind)
                out->stops[i].alignment = k.name;
        out->stops[i].leader = kSteNoLeaderName;
        for (const SteLeaderName& l : kSteLeaderNames)
            if (tab.leader && l.leader == tab.leader)
                out->stops[i].leader = l.name;
    }
}

OSErr SteSetTabsFromTags(const SteTabsValue* in, SteRuler* ruler)
{
    if (in->count > kSteMaxTabs)
        return kSteTooManyTabsErr;
    // A negative count is taken as no tabs.
    SInt32 n = std::max<SInt32>(in->count, 0);
    // Stops are built in a local array, so an error at a later stop leaves the ruler as it was.
    SteTab tabs[kSteMaxTabs] = {};
    for (SInt32 i = 0; i < n; ++i) {
        const SteTabsValue::Stop& stop = in->stops[i];
        // Positions must rise strictly: 36, 72, 72 fails at the third stop. SteNextTabStop scans
        // the stops in order and takes the first one past the position, so it depends on this.
        if (i > 0 && stop.position <= in->stops[i - 1].position)
            return kSteTabOrderErr;
        bool found = false;
        for (const SteTabKindName& k : kSteTabKindNames)
            if (k.name == stop.alignment) {
                tabs[i].kind = k.kind;
                found = true;
            }
        if (!found)
            return kSteBadValueErr;
        // The no-leader name skips the search and leaves the leader at 0, the value
        // SteGetTabsAsTags turns back into that name.
        if (stop.leader != kSteNoLeaderName) {
            found = false;
            for (const SteLeaderName& l : kSteLeaderNames)
                if (l.name == stop.leader) {
                    tabs[i].leader = l.leader;
                    found = true;
                }
            if (!found)
                return kSteBadValueErr;
        }
        tabs[i].position = stop.position;
    }
    // Copies all slots, the zeroed ones too, so no stops of a longer former list stay behind the
    // new count.
    std::copy(std::begin(tabs), std::end(tabs), ruler->tabs);
    ruler->tabCount = n;
    return noErr;
}

void SteGetLeading(const SteRuler* ruler, SteLeadingValue* out)
{
    UInt16 mode = ruler->flags & kSteLeadingModeMask;
    // Mode bits that are neither absolute nor at-least read as relative.
    out->mode = mode == kSteLeadingAbsolute ? kSteLeadingAbsoluteName
        : mode == kSteLeadingAtLeast        ? kSteLeadingAtLeastName
                                            : kSteLeadingRelative;
    out->value = ruler->leading;
}

OSErr SteSetLeading(const SteLeadingValue* in, SteRuler* ruler)
{
    UInt16 bits = 0;
    if (in->mode == kSteLeadingAbsoluteName)
        bits = kSteLeadingAbsolute;
    else if (in->mode == kSteLeadingAtLeastName)
        bits = kSteLeadingAtLeast;
    else if (in->mode != kSteLeadingRelative)
        return kSteBadValueErr;
    // Just the mode bits are replaced, since the same word also holds the paragraph flags such as
    // keep. An unknown mode has returned before this, with the ruler untouched.
    ruler->flags = UInt16((ruler->flags & ~kSteLeadingModeMask) | bits);
    ruler->leading = in->value;
    return noErr;
}

OSErr SteGetAttributes(SInt32 offset, SInt32 count, const OSType tags[], void* const values[],
    const SInt32 sizes[], SteInstance* inst)
{
    bool fromTyping = false;
    // Handled before SteResolveOffset, because the choice of the typing style would be lost once
    // -2 has become a plain offset. With a non-empty selection -2 reads the text at its start.
    if (offset == -2) {
        offset = inst->selStart;
        fromTyping = inst->selStart == inst->selEnd;
    }
    offset = SteResolveOffset(offset, inst);
    offset = std::clamp<SInt32>(offset, 0, inst->textLength);
    // The typing style may be stale; this refreshes it before the loop reads it.
    if (fromTyping)
        SteSyncTypingStyle(inst);
    // Values are written one by one, so an error at the third tag leaves the first two already
    // filled in.
    for (SInt32 i = 0; i < count; ++i) {
        int t = TagNumber(tags[i]);
        if (t < 0)
            return paramErr;
        if (OSErr err = CheckSize(t, sizes[i]); err != noErr)
            return err;
        if (IsSetOnly(t))
            continue;
        if (t == kLanguage && sizes[i] <= 0)
            return kSteBadSizeErr;
        OSErr err = noErr;
        if (kSteTagTable[t].kind == kSteTagParagraph) {
            // Paragraph values come from the ruler even when the typing style is in use, as that
            // style holds character attributes.
            err = ReadParagraph(t, SteRulerAt(offset, inst), values[i], sizes[i]);
        } else {
            const SteStyle& s = fromTyping ? inst->typingStyle.style : SteStyleEntryAt(offset, inst).m.style;
            err = ReadCharacter(t, s, values[i], sizes[i]);
        }
        if (err != noErr)
            return err;
    }
    return noErr;
}

OSErr SteGetAttribute(SInt32 offset, OSType tag, void* value, SInt32 size, SteInstance* inst)
{
    return SteGetAttributes(offset, 1, &tag, &value, &size, inst);
}

OSErr SteSetAttributes(SInt32 start, SInt32 end, SInt32 count, const OSType tags[],
    const void* const values[], const SInt32 sizes[], SteInstance* inst)
{
    // Comes before the range is resolved, so that start and end refer to the state it leaves.
    SteFixInlineInput(inst);
    SteResolveRange(&start, &end, inst);
    if (end < start)
        return paramErr;
    Change c;
    // Collects everything before the document changes. An error here returns with no undo action
    // recorded.
    for (SInt32 i = 0; i < count; ++i) {
        int t = TagNumber(tags[i]);
        if (t < 0)
            return paramErr;
        if (OSErr err = CheckSize(t, sizes[i]); err != noErr)
            return err;
        if (OSErr err = AddAttribute(t, values[i], sizes[i], start, &c, inst); err != noErr)
            return err;
    }

    // Rulers belong to whole paragraphs, so this pair is widened for them, while start and end
    // keep the exact range for styles. With characters 10 to 14 in a paragraph from 0 to 50, bold
    // goes on 10 to 14, but bold with an indent records and redraws 0 to 50.
    SInt32 from = start, to = end;
    UInt16 saves = 0;
    SInt16 kind = kSteActionStyle;
    // At an insertion point character attributes just change the typing style, so no text style
    // needs saving, and without a ruler change there is no undo action and no redraw.
    if (c.mode != 0 && start != end)
        saves |= kSteSavesStyles;
    if (c.mask != 0) {
        SteParagraphBounds(&from, &to, inst);
        saves |= kSteSavesRulers;
        kind = kSteActionRuler;
    }
    // Must precede the changes below, because it saves the styles and rulers as they are now. A
    // mixed call is one action with both save bits, of the ruler kind.
    if (saves)
        SteRecordAction(from, to, to - from, kind, saves, inst);
    if (c.mode != 0) {
        if (start == end) {
            if (OSErr err = SteSetTypingStyle(c.mode, &c.style, inst); err != noErr)
                return err;
        } else {
            UInt32 mode = c.mode;
            if ((inst->state & kSteStateMultiScript) && (mode & kSteModeFont)
                && (mode & kSteModeFontByScript)) {
                if (OSErr err
                    = SteSetFontByScript(start, end, (mode & kSteModeWithinRuns) != 0, &c.style, inst);
                    err != noErr)
                    return err;
                // The font has just been set script by script; leaving the bit in would let
                // SteSetStyleRange put the one font over the whole range.
                mode &= ~kSteModeFont;
            }
            if (OSErr err = SteSetStyleRange(start, end, mode, &c.style, inst); err != noErr)
                return err;
        }
    }
    if (c.mask != 0) {
        if (OSErr err = SteSetRulerRange(from, to, c.mask, &c.ruler, inst); err != noErr)
            return err;
    }
    if (saves)
        return SteRedrawRange(from, to, true, nullptr, inst);
    return noErr;
}

OSErr SteSetAttribute(SInt32 start, SInt32 end, OSType tag, const void* value, SInt32 size, SteInstance* inst)
{
    return SteSetAttributes(start, end, 1, &tag, &value, &size, inst);
}

OSErr SteGetAttributeValuesInRange(SInt32 start, SInt32 end, OSType tag, SInt32 valueSize, SInt32 valueCount,
    const void* values, Boolean present[], Boolean* continuous, SteInstance* inst)
{
    SteResolveRange(&start, &end, inst);
    if (end < start)
        return paramErr;
    int t = TagNumber(tag);
    if (t < 0)
        return paramErr;
    if (OSErr err = CheckSize(t, valueSize); err != noErr)
        return err;
    // CheckSize accepts any size for this tag, so its two forms are enforced here, before the
    // readers run.
    if (t == kLeading && valueSize != 4 && valueSize != 8)
        return kSteBadSizeErr;
    // Also refuses size 0 for variable-size tags; the value size is the stride through the
    // caller's array.
    if (valueCount < 0 || valueSize <= 0)
        return paramErr;
    // Results are set to "not present" and "continuous" first, and the loop below just corrects
    // them.
    if (present)
        std::memset(present, 0, size_t(valueCount));
    if (continuous)
        *continuous = true;
    bool paragraph = kSteTagTable[t].kind == kSteTagParagraph;

    std::vector<SteStyle> styles;
    std::vector<SteRuler> rulers;
    Handle h = nullptr;
    if (OSErr err = SteNewHandle(0, 0, &h); err != noErr)
        return err;
    SInt32 n = 0;
    OSErr err = noErr;
    if (paragraph) {
        err = SteCollectRulers(start, end, h, &n, inst);
        for (SInt32 i = 0; err == noErr && i < n; ++i)
            rulers.push_back(SteArray<SteCollectedRuler>(h)[i].ruler);
    } else if (start == end && inst->selStart == inst->selEnd) {
        SteSyncTypingStyle(inst);
        styles.push_back(inst->typingStyle.style);
    } else {
        err = SteCollectStyles(start, end, h, &n, inst);
        for (SInt32 i = 0; err == noErr && i < n; ++i)
            styles.push_back(SteArray<SteCollectedStyle>(h)[i].m.style);
    }
    // Released before the error is looked at, so that a failed collection does not leak it. The
    // entries have been copied to the vectors by then.
    SteDisposeHandle(&h);
    if (err != noErr)
        return err;

    size_t entries = paragraph ? rulers.size() : styles.size();
    std::vector<UInt8> first, value;
    const UInt8* given = static_cast<const UInt8*>(values);
    for (size_t i = 0; i < entries; ++i) {
        if (!ValueForSearch(
                t, paragraph ? nullptr : &styles[i], paragraph ? &rulers[i] : nullptr, valueSize, &value))
            return noErr;
        // With 4 bytes only relative leadings are matched.
        bool comparable = !(t == kLeading && valueSize == 4 && (rulers[i].flags & kSteLeadingModeMask) != 0);
        // Byte comparison works because the caller's values use the encoding the readers write.
        // For bold with the values 1 and 0 over runs bold, bold, plain, both are marked present.
        for (SInt32 k = 0; comparable && present && given && k < valueCount; ++k)
            if (std::memcmp(given + size_t(k) * size_t(valueSize), value.data(), size_t(valueSize)) == 0)
                present[k] = 1;
        // Each later entry is compared with the first; one difference is enough, so in the bold,
        // bold, plain case the third run clears *continuous.
        if (i == 0)
            first = value;
        else if (continuous && value != first)
            *continuous = false;
    }
    return noErr;
}
