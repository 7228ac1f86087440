// Descriptors: typed, opaque data held in a handle. Lists and records are descriptors too (a
// record is a list of keyword-tagged items, kept in insertion order), and so are Apple events.
// Coercion converts a descriptor from one type to another through installed handlers first,
// then the built-in table.
//
// Descriptor data is big-endian, as every exchanged format here: a "long" holds its four bytes
// most significant first, "QDpt" is s16 v then s16 h. Read and write values with the ByteReader
// and ByteWriter of platform/base/byteio.h, never by copying them into native integers or structs.
#pragma once

#include "platform/appleevents/aecodes.h"
#include "platform/base/errors.h"
#include "platform/base/types.h"

using AEDataStorage = Handle;

struct AEDesc {
    DescType descriptorType = typeNull;
    AEDataStorage dataHandle = nullptr;
};
using AEDescList = AEDesc;
using AERecord = AEDescList;
using AEAddressDesc = AEDesc;
using AppleEvent = AERecord;
using AEDescPtr = AEDesc*;

// Coercion handlers: one receives the descriptor, the other its type and bytes.
using AECoerceDescProcPtr
    = OSErr (*)(const AEDesc* fromDesc, DescType toType, SRefCon handlerRefcon, AEDesc* toDesc);
using AECoercePtrProcPtr = OSErr (*)(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType,
    SRefCon handlerRefcon, AEDesc* result);

// --- Single descriptors ---
void AEInitializeDesc(AEDesc* desc); // typeNull, no data
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
OSErr AEDisposeDesc(AEDesc* theAEDesc); // leaves a null descriptor
OSErr AEDuplicateDesc(const AEDesc* theAEDesc, AEDesc* result);
Size AEGetDescDataSize(const AEDesc* theAEDesc);
OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize); // copies at most maximumSize
OSErr AEReplaceDescData(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* theAEDesc);

// --- Coercion ---
// "****" (and "best") as the desired type means as is. A failed coercion is errAECoercionFail.
OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result);
OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType, AEDesc* result);
// Installed handlers come before the built-in table; "****" as from or to type matches any type.
// Installing for a pair that has a handler replaces it.
OSErr AEInstallCoercionHandler(DescType fromType, DescType toType, AECoerceDescProcPtr handler,
    SRefCon refcon, Boolean isSysHandler = false);
OSErr AEInstallCoercionHandler(DescType fromType, DescType toType, AECoercePtrProcPtr handler, SRefCon refcon,
    Boolean isSysHandler = false);
OSErr AERemoveCoercionHandler(DescType fromType, DescType toType, Boolean isSysHandler = false);

// --- Lists and records ---
// Factoring is accepted and ignored.
OSErr AECreateList(const void* factoringPtr, Size factoredSize, Boolean isRecord, AEDescList* resultList);
Boolean AECheckIsRecord(const AEDesc* theDesc);
// Lists, records and Apple events (their parameters); other descriptors: errAEWrongDataType.
OSErr AECountItems(const AEDescList* theAEDescList, long* theCount);
// Index 1..count replaces an item, 0 or count + 1 appends; anything else is errAEIllegalIndex.
OSErr AEPutPtr(AEDescList* theAEDescList, long index, DescType typeCode, const void* dataPtr, Size dataSize);
OSErr AEPutDesc(AEDescList* theAEDescList, long index, const AEDesc* theAEDesc);
// Index 1..count, else errAEBadListItem. The keyword of a list item is "****".
OSErr AEGetNthPtr(const AEDescList* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetNthDesc(const AEDescList* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
    AEDesc* result);
OSErr AESizeOfNthItem(const AEDescList* theAEDescList, long index, DescType* typeCode, Size* dataSize);
OSErr AEDeleteItem(AEDescList* theAEDescList, long index);

// Keyed items of records (and the parameters of Apple events). A missing key is errAEDescNotFound;
// putting an existing key replaces it in place.
OSErr AEPutKeyPtr(
    AERecord* theAERecord, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr, Size dataSize);
OSErr AEPutKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
OSErr AEGetKeyPtr(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType,
    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result);
OSErr AESizeOfKeyDesc(
    const AERecord* theAERecord, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize);
OSErr AEDeleteKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword);
