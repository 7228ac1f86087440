// Descriptors, lists and records.
#include "platform/appleevents/aedesc.h"

#include <cstring>

#include "platform/appleevents/aestore.h"
#include "platform/memory/memory.h"

using namespace qb::ae::detail;

namespace {

// The items a record operation works on: a record's fields or an event's parameters.
bool IsKeyed(const Layout& l) { return l.kind == Kind::Record || l.kind == Kind::Event; }

OSErr Rewrite(AEDesc* d, const Layout& l) { return StoreBytes(d, Serialize(l.kind, l.attributes, l.items)); }

// Works on a decoded copy: Scan fills the layout, one entry of the vector changes, and Rewrite
// stores the whole list again. An error found before Rewrite therefore leaves the list as it was.
OSErr PutNth(AEDescList* list, long index, const Item& item)
{
    if (!list)
        return paramErr;
    Layout l;
    OSErr err = Scan(list, l);
    if (err != noErr)
        return err;
    if (l.kind != Kind::List)
        return errAEWrongDataType;
    long count = long(l.items.size());
    // With three items, index 2 replaces items[1], 0 and 4 both append, and 5 or -1 is refused.
    if (index < 0 || index > count + 1)
        return errAEIllegalIndex;
    Item it = item;
    // List items carry no keyword of their own, so whatever key the caller's item held (AEPutDesc
    // passes 0) is overwritten before it is stored.
    it.key = typeWildCard;
    it.flags = 0;
    if (index == 0 || index == count + 1)
        l.items.push_back(it);
    else
        l.items[size_t(index - 1)] = it;
    return Rewrite(list, l);
}

// On success *out points into l.items, so it is good only while the caller keeps l alive and does
// not add or erase items. The kind is not checked, which lets records and events be read by
// position too.
OSErr GetNth(const AEDescList* list, long index, Layout& l, const Item** out)
{
    if (!list)
        return paramErr;
    OSErr err = Scan(list, l);
    if (err != noErr)
        return err;
    // The lower bound also keeps index - 1 from going negative before it is converted to size_t.
    if (index < 1 || index > long(l.items.size()))
        return errAEBadListItem;
    *out = &l.items[size_t(index - 1)];
    return noErr;
}

// Found keeps the layout and the item pointer together, so the pointer cannot outlive the vector
// it points into as long as f itself lives.
OSErr GetNth(const AEDescList* list, long index, Found& f) { return GetNth(list, index, f.layout, &f.item); }

// Keyed counterpart of PutNth. The key decides the position: a known key keeps its slot, so the
// order of the other items does not change, and a new key goes to the end.
OSErr PutKey(AERecord* rec, AEKeyword key, const Item& item)
{
    if (!rec)
        return paramErr;
    Layout l;
    OSErr err = Scan(rec, l);
    if (err != noErr)
        return err;
    // A plain list is refused here because its items all share the wildcard key and cannot be told
    // apart by keyword.
    if (!IsKeyed(l))
        return errAEWrongDataType;
    Item it = item;
    it.key = key;
    it.flags = 0;
    long at = FindKey(l.items, key);
    if (at < 0)
        l.items.push_back(it);
    else
        l.items[size_t(at)] = it;
    return Rewrite(rec, l);
}

// Has the same lifetime rule as GetNth: *out points into l.items. *out is left unset on every
// error, so callers must test the result before using it.
OSErr GetKey(const AERecord* rec, AEKeyword key, Layout& l, const Item** out)
{
    if (!rec)
        return paramErr;
    OSErr err = Scan(rec, l);
    if (err != noErr)
        return err;
    if (!IsKeyed(l))
        return errAEWrongDataType;
    long at = FindKey(l.items, key);
    if (at < 0)
        return errAEDescNotFound;
    *out = &l.items[size_t(at)];
    return noErr;
}

OSErr GetKey(const AERecord* rec, AEKeyword key, Found& f) { return GetKey(rec, key, f.layout, &f.item); }

} // namespace

// Only overwrites the fields and frees nothing. Use it on a fresh descriptor or one whose handle
// now belongs to someone else; a descriptor that still owns data goes through AEDisposeDesc.
void AEInitializeDesc(AEDesc* desc)
{
    if (desc) {
        desc->descriptorType = typeNull;
        desc->dataHandle = nullptr;
    }
}

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result)
{
    if (!result)
        return paramErr;
    // Resetting before the remaining checks means that every later failure leaves a null
    // descriptor in result. A handle that result held before is not released.
    AEInitializeDesc(result);
    if (dataSize < 0 || (dataSize > 0 && !dataPtr))
        return paramErr;
    // Only a typeNull descriptor without data goes without a handle. Any other type with size 0
    // still gets a zero-length one.
    if (typeCode == typeNull && dataSize == 0)
        return noErr;
    Handle h = NewHandle(dataSize);
    if (!h)
        return memFullErr;
    if (dataSize)
        std::memcpy(*h, dataPtr, size_t(dataSize));
    result->descriptorType = typeCode;
    result->dataHandle = h;
    return noErr;
}

OSErr AEDisposeDesc(AEDesc* theAEDesc)
{
    if (!theAEDesc)
        return noErr;
    if (theAEDesc->dataHandle)
        DisposeHandle(theAEDesc->dataHandle);
    // Clearing the fields after the release makes a second dispose of the same descriptor do
    // nothing.
    AEInitializeDesc(theAEDesc);
    return noErr;
}

OSErr AEDuplicateDesc(const AEDesc* theAEDesc, AEDesc* result)
{
    if (!theAEDesc || !result)
        return paramErr;
    AEDesc copy;
    OSErr err = MakeDesc(theAEDesc->descriptorType, DescBytes(theAEDesc), DescSize(theAEDesc), &copy);
    *result = copy;
    return err;
}

Size AEGetDescDataSize(const AEDesc* theAEDesc) { return Size(DescSize(theAEDesc)); }

// Truncation is not an error: with 10 bytes of data and a maximumSize of 4, four bytes are copied
// and noErr is returned. Callers that need everything compare with AEGetDescDataSize first.
OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize)
{
    if (!theAEDesc || maximumSize < 0)
        return paramErr;
    size_t n = DescSize(theAEDesc);
    if (size_t(maximumSize) < n)
        n = size_t(maximumSize);
    if (n) {
        // A null dataPtr is rejected only when there is something to copy, so an empty descriptor
        // or a maximumSize of 0 accepts it.
        if (!dataPtr)
            return paramErr;
        std::memcpy(dataPtr, DescBytes(theAEDesc), n);
    }
    return noErr;
}

OSErr AEReplaceDescData(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* theAEDesc)
{
    if (!theAEDesc)
        return paramErr;
    // The new descriptor is built before the old one is released. dataPtr may therefore point into
    // theAEDesc's own data, and a failure leaves theAEDesc unchanged.
    AEDesc fresh;
    OSErr err = AECreateDesc(typeCode, dataPtr, dataSize, &fresh);
    if (err != noErr)
        return err;
    AEDisposeDesc(theAEDesc);
    *theAEDesc = fresh;
    return noErr;
}

// --- Lists and records ---

OSErr AECreateList(const void*, Size, Boolean isRecord, AEDescList* resultList)
{
    if (!resultList)
        return paramErr;
    AEInitializeDesc(resultList);
    Kind kind = isRecord ? Kind::Record : Kind::List;
    std::vector<uint8_t> bytes = Serialize(kind, {}, {});
    AEDesc d;
    d.descriptorType = isRecord ? typeAERecord : typeAEList;
    // The list is stored through a local, so resultList stays the null descriptor set above if
    // storing fails.
    OSErr err = StoreBytes(&d, bytes);
    if (err != noErr)
        return err;
    *resultList = d;
    return noErr;
}

Boolean AECheckIsRecord(const AEDesc* theDesc)
{
    Kind kind;
    // kind is uninitialized until IsContainer fills it, so the order of the two tests matters. An
    // Apple event has its own kind and gives false here, although the keyed calls accept it.
    return IsContainer(theDesc, &kind) && kind == Kind::Record;
}

OSErr AECountItems(const AEDescList* theAEDescList, long* theCount)
{
    if (!theAEDescList || !theCount)
        return paramErr;
    Layout l;
    OSErr err = Scan(theAEDescList, l);
    if (err != noErr)
        return err;
    *theCount = long(l.items.size());
    return noErr;
}

OSErr AEPutPtr(AEDescList* theAEDescList, long index, DescType typeCode, const void* dataPtr, Size dataSize)
{
    // A negative size must be stopped before the cast to uint32_t below, where -1 would become
    // 4294967295.
    if (dataSize < 0 || (dataSize > 0 && !dataPtr))
        return paramErr;
    Item it;
    it.type = typeCode;
    // The item only borrows the caller's bytes, which must stay valid until PutNth has serialized
    // them.
    it.data = static_cast<const uint8_t*>(dataPtr);
    it.size = uint32_t(dataSize);
    return PutNth(theAEDescList, index, it);
}

OSErr AEPutDesc(AEDescList* theAEDescList, long index, const AEDesc* theAEDesc)
{
    if (!theAEDesc)
        return paramErr;
    return PutNth(theAEDescList, index, ItemOf(0, theAEDesc));
}

OSErr AEGetNthPtr(const AEDescList* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize)
{
    Found f;
    if (OSErr err = GetNth(theAEDescList, index, f))
        return err;
    // The keyword is written before the conversion, so it is set even when ItemToPtr then fails.
    if (theAEKeyword)
        *theAEKeyword = f.item->key;
    return ItemToPtr(*f.item, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetNthDesc(const AEDescList* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
    AEDesc* result)
{
    if (!result)
        return paramErr;
    Found f;
    if (OSErr err = GetNth(theAEDescList, index, f))
        return err;
    if (theAEKeyword)
        *theAEKeyword = f.item->key;
    return ItemToResult(*f.item, desiredType, result);
}

OSErr AESizeOfNthItem(const AEDescList* theAEDescList, long index, DescType* typeCode, Size* dataSize)
{
    Found f;
    if (OSErr err = GetNth(theAEDescList, index, f))
        return err;
    return ItemSize(*f.item, typeCode, dataSize);
}

OSErr AEDeleteItem(AEDescList* theAEDescList, long index)
{
    Found f;
    if (OSErr err = GetNth(theAEDescList, index, f))
        return err;
    // GetNth has already checked the index against this layout. Erasing shifts the later items
    // down by one: after deleting item 1 of 3, the old item 2 is item 1. A loop that deletes
    // several items should run from the last to the first. f.item must not be used after this.
    f.layout.items.erase(f.layout.items.begin() + (index - 1));
    return Rewrite(theAEDescList, f.layout);
}

OSErr AEPutKeyPtr(
    AERecord* theAERecord, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr, Size dataSize)
{
    if (dataSize < 0 || (dataSize > 0 && !dataPtr))
        return paramErr;
    Item it;
    it.type = typeCode;
    it.data = static_cast<const uint8_t*>(dataPtr);
    it.size = uint32_t(dataSize);
    return PutKey(theAERecord, theAEKeyword, it);
}

OSErr AEPutKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword, const AEDesc* theAEDesc)
{
    if (!theAEDesc)
        return paramErr;
    return PutKey(theAERecord, theAEKeyword, ItemOf(theAEKeyword, theAEDesc));
}

OSErr AEGetKeyPtr(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType,
    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize)
{
    Found f;
    if (OSErr err = GetKey(theAERecord, theAEKeyword, f))
        return err;
    return ItemToPtr(*f.item, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result)
{
    if (!result)
        return paramErr;
    Found f;
    if (OSErr err = GetKey(theAERecord, theAEKeyword, f))
        return err;
    return ItemToResult(*f.item, desiredType, result);
}

OSErr AESizeOfKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize)
{
    Found f;
    if (OSErr err = GetKey(theAERecord, theAEKeyword, f))
        return err;
    return ItemSize(*f.item, typeCode, dataSize);
}

OSErr AEDeleteKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword)
{
    Found f;
    if (OSErr err = GetKey(theAERecord, theAEKeyword, f))
        return err;
    // f.item points into the vector, so subtracting its start gives the position GetKey found,
    // without a second search.
    f.layout.items.erase(f.layout.items.begin() + (f.item - f.layout.items.data()));
    return Rewrite(theAERecord, f.layout);
}
