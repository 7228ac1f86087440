// The descriptor stream under the "WEst" and "WEru" flavors: a flat, self-describing layout of
// lists, records and keyed items (big-endian), with a writer that appends to a growable handle
// and a reader that walks a stream in place.
//
//   stream header  12 zero bytes
//   top-level list "list", s32 count, s32 0, then the elements
//   record         "reco", s32 length after this field (8 + items), s32 count, s32 0, items
//   item           key, type, s32 data length, data, one zero byte when the length is odd
//   keyed list     key, "list", s32 length after this field, s32 count, s32 0, elements
//
// Nesting is at most four levels: the top-level list (0), its records (1), keyed lists inside
// them (2) and their records (3). Every count, length and position read is checked against the
// stream: a stream that claims more than it holds is refused with errAECorruptData.
#pragma once

#include "textengine/instance/types.h"

enum : OSErr {
    kSteDescNestingErr = -1737, // a container opened or closed at the wrong level
    kSteDescReservedErr = -1760, // a container whose reserved word is not 0
};

constexpr SInt32 kSteDescMaxLevels = 4;

struct SteDescWriter {
    Handle handle = nullptr;
    Size capacity = 0;
    Size length = 0;
    SInt32 level = -1; // -1 before the top-level list is opened
    Size countAt[kSteDescMaxLevels] = {};
    Size lengthAt[kSteDescMaxLevels] = {}; // 0: the container has no length field
    bool isList[kSteDescMaxLevels] = {};
};

// ---- Writer (status 0, nilHandleErr, kSteDescNestingErr or a memory error) ----
OSErr SteDescOpen(Handle h, SteDescWriter* w);
OSErr SteDescOpenList(SteDescWriter* w);
OSErr SteDescOpenRecord(SteDescWriter* w, OSType type);
OSErr SteDescOpenKeyedList(SteDescWriter* w, OSType key);
OSErr SteDescWriteItem(SteDescWriter* w, OSType key, OSType type, const void* data, SInt32 length);
OSErr SteDescCloseRecord(SteDescWriter* w);
OSErr SteDescCloseContainer(SteDescWriter* w);
// Trims the handle to what was written and clears the writer.
OSErr SteDescClose(SteDescWriter* w);
OSErr SteDescAppend(SteDescWriter* w, const void* bytes, SInt32 length);

// ---- Reader ----
// A reference into a stream: the item's type, the stream, and the position of the item's type
// field (0 for the top-level list).
struct SteDescItem {
    OSType type = 0;
    Handle handle = nullptr;
    Size position = 0;
};

// The top-level list of a stream.
SteDescItem SteDescTopList(Handle stream);
// The count of a "reco" or "list" (errAEWrongDataType otherwise, errAECorruptData when the
// container does not lie inside the stream or could not hold that many entries).
OSErr SteDescCount(const SteDescItem& ref, SInt32* count);
// The element at a 0-based index of a list, or the item at an index of a record with its key
// (0 for list elements). errAEBadListItem when the index is not below the count.
OSErr SteDescGetIndexed(const SteDescItem& ref, SInt32 index, OSType* key, SteDescItem* element);
// The first item of a record with that key (errAEBadListItem when none).
OSErr SteDescGetKeyed(const SteDescItem& ref, OSType key, SteDescItem* item);
// An item's data and length; the whole stream for the top-level reference; null and 0 for a
// reference without a stream. The pointer is valid until the handle moves.
void SteDescGetData(const SteDescItem& ref, const UInt8** data, SInt32* length);
// Copies at most bufferSize bytes; *length receives the full data length.
void SteDescCopyData(const SteDescItem& ref, SInt32* length, void* buffer, SInt32 bufferSize);

// Walks the entries of a container in order, each checked once (linear in the container's
// size, whatever the count claims).
class SteDescWalker {
public:
    // Fails (ok() false, status()) when the reference is not a readable container.
    explicit SteDescWalker(const SteDescItem& container);
    OSErr status() const { return status_; }
    SInt32 count() const { return count_; }
    // The next entry; false at the end or on damage (status() tells which).
    bool next(OSType* key, SteDescItem* entry);

private:
    SteDescItem container_;
    Size pos_ = 0;
    Size end_ = 0;
    SInt32 count_ = 0;
    SInt32 seen_ = 0;
    bool keyed_ = false;
    OSErr status_ = noErr;
};
