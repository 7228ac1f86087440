// Character and paragraph attributes read and written one at a time by four-character tags, each
// with a fixed value size (or a variable one) and encoding. Values are the caller's C values:
// s16 and s32 numbers, Fixed, Boolean bytes, RGBColor, four-character names, and the records
// below.
#pragma once

#include "textengine/instance/instance.h"

// One entry of the tag table.
struct SteTagInfo {
    OSType tag;
    SInt16 size; // 0: variable
    SInt16 kind; // 0 character, 1 paragraph
};

enum : SInt16 { kSteTagCharacter = 0, kSteTagParagraph = 1 };

// The 57 tags in table order, ended by a zero tag.
extern const SteTagInfo kSteTagTable[];

// "tabs": a count and 20 stops {position, alignment name, leader name}.
struct SteTabsValue {
    SInt32 count;
    struct Stop {
        Fixed position;
        OSType alignment;
        OSType leader;
    } stops[kSteMaxTabs];
};
static_assert(sizeof(SteTabsValue) == 244);

// "ledg" in its 8-byte form.
struct SteLeadingValue {
    OSType mode; // "rele", "abso" or "atle"
    Fixed value;
};
static_assert(sizeof(SteLeadingValue) == 8);

// "tets": the classic text style.
struct SteTextStyleValue {
    SInt16 font;
    UInt8 face;
    UInt8 filler;
    SInt16 size;
    RGBColor color;
};
static_assert(sizeof(SteTextStyleValue) == 12);

// The offset -1 is the selection start; -2 too, but character attributes then come from the
// typing style when the selection is empty.
OSErr SteGetAttributes(SInt32 offset, SInt32 count, const OSType tags[], void* const values[],
    const SInt32 sizes[], SteInstance* inst);
OSErr SteGetAttribute(SInt32 offset, OSType tag, void* value, SInt32 size, SteInstance* inst);
// All attributes applied to [start, end) (-1: the selection's) as one undoable step; every tag
// is checked before anything changes.
OSErr SteSetAttributes(SInt32 start, SInt32 end, SInt32 count, const OSType tags[],
    const void* const values[], const SInt32 sizes[], SteInstance* inst);
OSErr SteSetAttribute(
    SInt32 start, SInt32 end, OSType tag, const void* value, SInt32 size, SteInstance* inst);
// For each of valueCount values (valueSize bytes each), present[i] = 1 when some part of the
// range has that value; *continuous tells whether the whole range has one value.
OSErr SteGetAttributeValuesInRange(SInt32 start, SInt32 end, OSType tag, SInt32 valueSize, SInt32 valueCount,
    const void* values, Boolean present[], Boolean* continuous, SteInstance* inst);

// 0 for a variable-size tag or one not in the table.
SInt32 SteGetTagSize(OSType tag);

void SteGetTabsAsTags(SteTabsValue* out, const SteRuler* ruler);
// kSteTooManyTabsErr, kSteTabOrderErr, kSteBadValueErr; the ruler changes only on success.
OSErr SteSetTabsFromTags(const SteTabsValue* in, SteRuler* ruler);
void SteGetLeading(const SteRuler* ruler, SteLeadingValue* out);
OSErr SteSetLeading(const SteLeadingValue* in, SteRuler* ruler);
