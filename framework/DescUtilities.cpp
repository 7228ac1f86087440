/*
 * Turns Apple event descriptors into plain values and back, coerces them and walks lists of them,
 * raising an exception where a step fails. Fixed-size reads go through GetDescDataExact, which
 * refuses data of another length before the bytes are decoded. Lists are walked recursively from
 * item 1, and each item fetched is a new descriptor that a CWatchDesc disposes when its turn ends.
 * CoerceDescInPlace alone reports an error code; the functions built on it raise that code or try
 * another type.
 */
#include "framework/DescUtilities.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The data of a descriptor, whole.
std::vector<uint8_t> DataOf(const AEDesc* desc)
{
    std::vector<uint8_t> bytes(size_t(std::max<Size>(AEGetDescDataSize(desc), 0)));
    if (!bytes.empty())
        AEGetDescData(desc, bytes.data(), Size(bytes.size()));
    return bytes;
}

} // namespace

// The guard keeps the address, not the content: it disposes whatever the descriptor holds when the
// scope ends, so it may be set on an initialised descriptor that is filled later. The descriptor
// must outlive the guard.
CWatchDesc::~CWatchDesc()
{
    if (!itsDesc)
        return;
    try {
        DisposeDescChecked(itsDesc); // its failed check may raise; a destructor raises nothing
    } catch (...) {
    }
}

void CreateDescOrThrow(DescType type, const void* data, Size size, AEDesc* out)
{
    RaiseOnOSErr(AECreateDesc(type, data, size, out));
}

void CreateLongDesc(DescType type, long value, AEDesc* out)
{
    std::vector<uint8_t> bytes;
    // The value is cut to 32 bits; 258 is stored as 00 00 01 02.
    qb::ByteWriter(bytes).s32(int32_t(value));
    CreateDescOrThrow(type, bytes.data(), 4, out);
}

void CreateBooleanDesc(bool value, AEDesc* out)
{
    uint8_t b = value ? 1 : 0;
    CreateDescOrThrow(typeBoolean, &b, 1, out);
}

void CreateTypeDesc(DescType type, OSType code, AEDesc* out)
{
    std::vector<uint8_t> bytes;
    qb::ByteWriter(bytes).u32(code);
    CreateDescOrThrow(type, bytes.data(), 4, out);
}

OSType GetTypeCode(const AEDesc* desc)
{
    if (!desc || desc->descriptorType != typeType)
        RaiseError(errAETypeError);
    uint8_t bytes[4];
    GetDescDataExact(desc, bytes, 4);
    return qb::ByteReader(bytes, 4).u32();
}

void GetDescDataExact(const AEDesc* desc, void* buffer, Size size)
{
    // The size is compared before anything is copied, so longer data cannot overrun the buffer and
    // shorter data cannot leave part of it unset.
    if (AEGetDescDataSize(desc) != size)
        RaiseError(errAECorruptData);
    RaiseOnOSErr(AEGetDescData(desc, buffer, size));
}

long GetDescLong(const AEDesc* desc)
{
    uint8_t bytes[4];
    GetDescDataExact(desc, bytes, 4);
    return qb::ByteReader(bytes, 4).s32();
}

bool GetDescBoolean(const AEDesc* desc)
{
    // typeTrue and typeFalse carry the answer in the type itself, so their data is not read; other
    // types raise rather than being coerced.
    switch (desc->descriptorType) {
    case typeBoolean: {
        uint8_t b = 0;
        GetDescDataExact(desc, &b, 1);
        return b != 0;
    }
    case typeTrue:
        return true;
    case typeFalse:
        return false;
    default:
        RaiseError(errAETypeError);
    }
}

void GetDescPoint(const AEDesc* desc, Point* out)
{
    AEDesc point;
    RaiseOnOSErr(AECoerceDesc(desc, typeQDPoint, &point));
    CWatchDesc watch(&point);
    uint8_t bytes[4];
    GetDescDataExact(&point, bytes, 4);
    qb::ByteReader r(bytes, 4);
    // The vertical coordinate comes first: 00 0A 00 14 gives v = 10 and h = 20.
    out->v = r.s16();
    out->h = r.s16();
}

void GetDescRect(const AEDesc* desc, Rect* out)
{
    AEDesc rect;
    RaiseOnOSErr(AECoerceDesc(desc, typeQDRectangle, &rect));
    CWatchDesc watch(&rect);
    if (rect.descriptorType != typeQDRectangle)
        RaiseError(errAETypeError);
    uint8_t bytes[8];
    GetDescDataExact(&rect, bytes, 8);
    qb::ByteReader r(bytes, 8);
    out->top = r.s16();
    out->left = r.s16();
    out->bottom = r.s16();
    out->right = r.s16();
}

void GetDescText(const AEDesc* desc, void* buffer, long maxLength, bool lengthPrefixed)
{
    AEDesc coerced;
    AEInitializeDesc(&coerced);
    const AEDesc* source = desc;
    if (desc->descriptorType != typeChar && desc->descriptorType != typeIntlText) {
        RaiseOnOSErr(AECoerceDesc(desc, typeChar, &coerced));
        source = &coerced;
    }
    CWatchDesc watch(&coerced);
    std::vector<uint8_t> data = DataOf(source);
    size_t start = 0;
    // Data shorter than 4 bytes is skipped whole, which keeps the subtraction below from wrapping.
    // Ten bytes of typeIntlText with a maxLength of 255 give start 4 and length 6.
    if (source->descriptorType == typeIntlText)
        start = std::min<size_t>(4, data.size()); // script and language
    size_t length = std::min<size_t>(data.size() - start, size_t(std::max<long>(maxLength, 0)));
    auto* out = static_cast<uint8_t*>(buffer);
    if (lengthPrefixed) {
        out[0] = uint8_t(length);
        std::memcpy(out + 1, data.data() + start, length);
    } else {
        std::memcpy(out, data.data() + start, length);
        out[length] = 0;
    }
}

void GetDescPString(const AEDesc* desc, Str255 out, long maxLength)
{
    // A limit out of range is reported and replaced by 255, the most that a length byte can count;
    // out must then have room for 256 bytes.
    if (maxLength < 0 || maxLength >= 256) {
        ReportAssertionFailure("maxSize >= 0 && maxSize < 256", "DescUtilities", __LINE__);
        maxLength = 255;
    }
    GetDescText(desc, out, maxLength, true);
}

void GetDescCString(const AEDesc* desc, char* out, long maxLength)
{
    GetDescText(desc, out, maxLength, false);
}

OSErr CoerceDescInPlace(DescType type, AEDesc* desc)
{
    if (desc->descriptorType == type || type == typeWildCard)
        return noErr;
    AEDesc coerced;
    // The result goes to a separate descriptor first, since CoerceToRequestedType may try several
    // types on the same desc and needs it whole after a failure.
    OSErr err = AECoerceDesc(desc, type, &coerced);
    if (err != noErr)
        return err;
    AEDisposeDesc(desc);
    *desc = coerced;
    return noErr;
}

void CoerceDescInPlaceOrThrow(DescType type, AEDesc* desc) { RaiseOnOSErr(CoerceDescInPlace(type, desc)); }

bool CoerceToRequestedType(const AEDesc* requestedTypes, AEDesc* desc)
{
    auto tryType = [&](OSType type) {
        // typeBest becomes the wildcard, which CoerceDescInPlace accepts at once, so it ends the
        // search with the descriptor unchanged.
        if (type == typeBest)
            type = typeWildCard;
        return CoerceDescInPlace(type, desc) == noErr;
    };
    switch (requestedTypes->descriptorType) {
    case typeNull:
        return true;
    case typeType:
        return tryType(GetTypeCode(requestedTypes));
    case typeAEList: {
        long count = 0;
        CountListItems(requestedTypes, &count);
        // The order of the list is the order of preference, and an empty list gives false.
        for (long i = 1; i <= count; ++i) {
            AEDesc item;
            GetNthListDesc(requestedTypes, i, typeType, &item);
            CWatchDesc watch(&item);
            uint8_t bytes[4];
            GetDescDataExact(&item, bytes, 4);
            if (tryType(qb::ByteReader(bytes, 4).u32()))
                return true;
        }
        return false;
    }
    default:
        RaiseError(errAETypeError);
    }
}

bool IsTextDescType(const AEDesc* desc)
{
    return desc->descriptorType == typeChar || desc->descriptorType == typeIntlText;
}

bool IsNumericDescType(const AEDesc* desc)
{
    switch (desc->descriptorType) {
    case typeSInt64:
    case typeIEEE64BitFloatingPoint:
    case typeExtended:
    case typeSInt32:
    case typeUInt32:
    case typeSInt16:
    case typeIEEE32BitFloatingPoint:
        return true;
    default:
        return false;
    }
}

bool IsBooleanDescType(const AEDesc* desc) { return desc->descriptorType == typeBoolean; }

void CreateEmptyList(AEDescList* out) { RaiseOnOSErr(AECreateList(nullptr, 0, false, out)); }

// Index 0 adds at the end of the list, and the item is copied, so the caller still owns desc.
void AppendListDesc(AEDescList* list, const AEDesc* desc) { RaiseOnOSErr(AEPutDesc(list, 0, desc)); }

void AppendListPtr(AEDescList* list, DescType type, const void* buffer, Size size)
{
    RaiseOnOSErr(AEPutPtr(list, 0, type, buffer, size));
}

void GetNthListDesc(const AEDescList* list, long index, DescType type, AEDesc* out)
{
    RaiseOnOSErr(AEGetNthDesc(list, index, type, nullptr, out));
}

void CountListItems(const AEDescList* list, long* out) { RaiseOnOSErr(AECountItems(list, out)); }

// Recursion keeps the shape: {a, {b, c}} gives {f(a), {f(b), f(c)}}, and an empty list gives an
// empty list.
void MapDescList(AEDesc* source, DescMapFunc map, void* context, AEDesc* result)
{
    if (source->descriptorType != typeAEList) {
        map(source, context, result);
        return;
    }
    AEDesc list;
    CreateEmptyList(&list);
    try {
        long count = 0;
        CountListItems(source, &count);
        for (long i = 1; i <= count; ++i) {
            AEDesc item, itemResult;
            // The wildcard leaves each item in its own type, so that the recursive call still sees
            // a nested list as one.
            GetNthListDesc(source, i, typeWildCard, &item);
            CWatchDesc watchItem(&item);
            // Made null before the guard is set, since map may raise before it has written a
            // result.
            AEInitializeDesc(&itemResult);
            CWatchDesc watchResult(&itemResult);
            MapDescList(&item, map, context, &itemResult);
            AppendListDesc(&list, &itemResult);
        }
    } catch (...) {
        // The list built so far is disposed here and result stays untouched; on success the list
        // passes to the caller, which is why no guard watches it.
        AEDisposeDesc(&list);
        throw;
    }
    *result = list;
}

void ForEachDescItem(AEDesc* source, DescProc proc, void* context)
{
    if (source->descriptorType != typeAEList) {
        proc(source, context);
        return;
    }
    long count = 0;
    CountListItems(source, &count);
    for (long i = 1; i <= count; ++i) {
        AEDesc item;
        // The item is a copy, so what proc changes in it does not reach the source list.
        GetNthListDesc(source, i, typeWildCard, &item);
        CWatchDesc watch(&item);
        ForEachDescItem(&item, proc, context);
    }
}

namespace {

// The sum of a (nested) list of "long" counts.
long SumCounts(const AEDesc* counts)
{
    if (counts->descriptorType == typeSInt32)
        return GetDescLong(counts);
    if (counts->descriptorType != typeAEList)
        RaiseError(errAEEventNotHandled);
    long n = 0, sum = 0;
    CountListItems(counts, &n);
    for (long i = 1; i <= n; ++i) {
        AEDesc item;
        GetNthListDesc(counts, i, typeWildCard, &item);
        CWatchDesc watch(&item);
        sum += SumCounts(&item);
    }
    return sum;
}

} // namespace

void SumDescList(AEDesc* source, DescMapFunc count, void* context, AEDesc* result)
{
    // A single object's count is handed back as it was made, without the type check that list
    // results get in SumCounts.
    if (source->descriptorType != typeAEList) {
        count(source, context, result);
        return;
    }
    AEDesc counts;
    AEInitializeDesc(&counts);
    // If this raises, counts is still null, so the guard can wait until after the call. Results 2
    // and {3, 4} add up to 9, and an empty list to 0.
    MapDescList(source, count, context, &counts);
    CWatchDesc watch(&counts);
    CreateLongDesc(typeSInt32, SumCounts(&counts), result);
}
