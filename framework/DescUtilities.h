// Small helpers over descriptors that the Apple event wrapper, the object model and every
// scripting class share: a guard that disposes a descriptor, and creating, reading, coercing and
// walking descriptors and lists. Every failure raises a CException unless said otherwise.
#pragma once

#include "platform/appleevents/aedesc.h"
#include "platform/base/types.h"

// Disposes the watched descriptor when the scope ends, unless released.
class CWatchDesc {
public:
    explicit CWatchDesc(AEDesc* desc)
        : itsDesc(desc)
    {
    }
    virtual ~CWatchDesc();
    CWatchDesc(const CWatchDesc&) = delete;
    CWatchDesc& operator=(const CWatchDesc&) = delete;
    void Release() { itsDesc = nullptr; }

private:
    AEDesc* itsDesc;
};

void CreateDescOrThrow(DescType type, const void* data, Size size, AEDesc* out);
void CreateLongDesc(DescType type, long value, AEDesc* out); // 4 bytes, big-endian
void CreateBooleanDesc(bool value, AEDesc* out);
void CreateTypeDesc(DescType type, OSType code, AEDesc* out); // a four-character code of `type`

OSType GetTypeCode(const AEDesc* desc); // a "type" descriptor's value
void GetDescDataExact(const AEDesc* desc, void* buffer, Size size);
long GetDescLong(const AEDesc* desc);
bool GetDescBoolean(const AEDesc* desc);
void GetDescPoint(const AEDesc* desc, Point* out);
void GetDescRect(const AEDesc* desc, Rect* out);
// Text of "TEXT" or "itxt" (others are coerced to "TEXT"), at most maxLength bytes, into a
// length-prefixed or zero-terminated buffer of maxLength + 1 bytes.
void GetDescText(const AEDesc* desc, void* buffer, long maxLength, bool lengthPrefixed);
void GetDescPString(const AEDesc* desc, Str255 out, long maxLength = 255);
void GetDescCString(const AEDesc* desc, char* out, long maxLength);

// Replaces the descriptor by its coercion to `type` (nothing for the same type or "****"); on
// failure the descriptor keeps its content and the error is returned.
OSErr CoerceDescInPlace(DescType type, AEDesc* desc);
void CoerceDescInPlaceOrThrow(DescType type, AEDesc* desc);
// Coerces to the first of the requested types ("type", a "list" of them, or "null" for as is)
// that works; false when none does.
bool CoerceToRequestedType(const AEDesc* requestedTypes, AEDesc* desc);

bool IsTextDescType(const AEDesc* desc);
bool IsNumericDescType(const AEDesc* desc);
bool IsBooleanDescType(const AEDesc* desc);

void CreateEmptyList(AEDescList* out);
void AppendListDesc(AEDescList* list, const AEDesc* desc);
void AppendListPtr(AEDescList* list, DescType type, const void* buffer, Size size);
void GetNthListDesc(const AEDescList* list, long index, DescType type, AEDesc* out);
void CountListItems(const AEDescList* list, long* out);

// A list is walked item by item (nested lists give nested results); anything else is handed to
// the function as it stands.
using DescMapFunc = void (*)(AEDesc* source, void* context, AEDesc* result);
using DescProc = void (*)(AEDesc* source, void* context);
void MapDescList(AEDesc* source, DescMapFunc map, void* context, AEDesc* result);
void ForEachDescItem(AEDesc* source, DescProc proc, void* context);
// The sum of the "long" results of counting each item; a result of another type raises -1708.
void SumDescList(AEDesc* source, DescMapFunc count, void* context, AEDesc* result);
