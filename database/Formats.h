// Text formats: named sets of character attributes, the format list in memory and its stored
// form 'ZFRM' (the global list in the preferences file, a document's list in its note file).
#pragma once

#include "platform/base/types.h"
#include "platform/quickdraw/qdtypes.h"

#include <cstddef>
#include <cstdint>

namespace qb {
class ByteReader;
}

// Attributes a format applies.
enum : uint16_t { kFormatFont = 1, kFormatStyle = 2, kFormatSize = 4, kFormatColour = 8 };

struct Format {
    int16_t font = 0;
    int16_t size = 0; // -1: a separator row
    uint8_t style = 0;
    RGBColor colour = { 0, 0, 0 };
    RGBColor rememberedColour = { 0, 0, 0 };
    uint16_t applies = 0;
    uint8_t key = 0; // command-key character, 0 none
    StringHandle name = nullptr; // owned by the list
    int32_t id = 0; // > 0 assigned, 0 not yet, < 0 temporary
};

// A handle holding an s16 count followed by the records; indexed from 0.
using FormatList = Handle;

FormatList NewFormatList(int16_t count);
int16_t FormatCount(FormatList list); // 0 for none
Format* FormatAt(FormatList list, int16_t index); // null out of range
void DisposeFormatList(FormatList list);

// The id at a combined index (global formats first, then the document's): 0 for a negative
// index or one beyond the lists.
int32_t FormatIdAtIndex(int16_t index, FormatList globalList, FormatList documentList);

// The fields of a stored format from font to command key, 22 bytes from the reader's position;
// fields past the reader's end read as zero.
void ReadFormatFields(qb::ByteReader& in, Format& f);

// Stored versions.
constexpr int16_t kPrefsFormatsVersion = 211;
constexpr int16_t kPrefsFormatsFlags = 14;
constexpr int16_t kNoteFormatsVersion = 520;
constexpr int16_t kNoteFormatsFlags = 30;
constexpr int16_t kNoHeadFormat = -1;
constexpr int16_t kNoBodyFormat = -2;

enum class FormatStore { Preferences, NoteFile };

struct StoredFormats {
    FormatList list = nullptr;
    int16_t headIndex = kNoHeadFormat;
    int16_t bodyIndex = kNoBodyFormat;
    int32_t nextFreeID = 0; // preferences only
};

// Reads a 'ZFRM' record. False (nothing made) when the record counts as missing: too short
// for its header, its count or its ids, or without the flags the store needs. A name whose
// offset or length lies outside the record reads as empty.
bool ReadFormats(const void* data, size_t size, FormatStore store, StoredFormats& out);
// The stored form (preferences: with ids and the next free id).
Handle WriteFormats(const StoredFormats& formats, FormatStore store);
