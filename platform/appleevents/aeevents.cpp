// Apple events: creation, attributes and parameters, and the missed-parameter bookkeeping.
#include "platform/appleevents/aeevents.h"

#include <vector>

#include "platform/appleevents/aestore.h"
#include "platform/base/byteio.h"

using qb::ByteReader;
using qb::ByteWriter;

using namespace qb::ae::detail;

namespace {

// Builds, edits and reads Apple events held as flat bytes behind a descriptor. A call scans the
// bytes into a layout of attributes and parameters; an attribute change edits that layout,
// serializes the event again and stores it. Parameter writes go through the keyed-record functions
// once the scan has shown that the descriptor is an event. Reading a parameter sets a flag inside
// the stored bytes, and the missed-keyword attribute is worked out from those flags at each
// request. Items hold plain pointers to their data, so the buffers behind them must outlive their
// use.
AEReturnID gNextReturnID = 1;

// Runs from 1 to INT16_MAX and then starts again at 1, so zero and negative numbers are not handed
// out: 32766, 32767, 1, 2. The counter has no lock.
AEReturnID NextReturnID()
{
    AEReturnID id = gNextReturnID;
    gNextReturnID = gNextReturnID == INT16_MAX ? 1 : AEReturnID(gNextReturnID + 1);
    return id;
}

// The gate for the functions below: a null event gives paramErr, while a descriptor that holds no
// list structure, or scans as a plain list or record, gives errAENotAppleEvent. Other scan errors
// pass through unchanged.
OSErr ScanEvent(const AppleEvent* event, Layout& l)
{
    if (!event)
        return paramErr;
    OSErr err = Scan(event, l);
    if (err == errAEWrongDataType || (err == noErr && l.kind != Kind::Event))
        return errAENotAppleEvent;
    return err;
}

OSErr PutAttribute(AppleEvent* event, const Item& item)
{
    Layout l;
    OSErr err = ScanEvent(event, l);
    if (err != noErr)
        return err;
    // An existing attribute is replaced at its place, so the order of the others stays and no key
    // is added twice.
    long at = FindKey(l.attributes, item.key);
    if (at < 0)
        l.attributes.push_back(item);
    else
        l.attributes[size_t(at)] = item;
    return StoreBytes(event, Serialize(Kind::Event, l.attributes, l.items));
}

// The keywords listed in "optk" (a list of 4-byte codes); unreadable entries are skipped.
std::vector<AEKeyword> OptionalKeywords(const Layout& l)
{
    // An empty result means that nothing is optional. That is also the answer when the attribute
    // is absent or can't be turned into a list, so each unread parameter then counts as missed.
    std::vector<AEKeyword> keys;
    long at = FindKey(l.attributes, keyOptionalKeywordAttr);
    if (at < 0)
        return keys;
    AEDesc list;
    if (ItemToDesc(l.attributes[size_t(at)], typeAEList, &list) != noErr)
        return keys;
    Layout ll;
    if (Scan(&list, ll) == noErr) {
        for (const Item& it : ll.items)
            if (it.size == 4) {
                ByteReader r(it.data, 4);
                keys.push_back(r.u32());
            }
    }
    // The list is a descriptor of our own and has to be disposed even when its scan failed.
    AEDisposeDesc(&list);
    return keys;
}

// The "miss" attribute: the first parameter not read and not optional. Its data lives in scratch.
OSErr MissedKeyword(const Layout& l, Item& out, std::vector<uint8_t>& scratch)
{
    std::vector<AEKeyword> optional = OptionalKeywords(l);
    // Walks the parameters in stored order. With A read, B unread but optional and C unread, the
    // answer is C.
    for (const Item& it : l.items) {
        if (it.flags & kItemRead)
            continue;
        bool isOptional = false;
        for (AEKeyword k : optional)
            isOptional |= k == it.key;
        if (isOptional)
            continue;
        // The item only points at these four bytes, so the caller must keep scratch alive and
        // unchanged for as long as it uses the item.
        scratch.clear();
        ByteWriter(scratch).u32(it.key);
        out.key = keyMissedKeywordAttr;
        out.type = typeKeyword;
        out.data = scratch.data();
        out.size = 4;
        return noErr;
    }
    return errAEDescNotFound;
}

OSErr FindAttribute(
    const AppleEvent* event, AEKeyword key, Layout& l, Item& item, std::vector<uint8_t>& scratch)
{
    OSErr err = ScanEvent(event, l);
    if (err != noErr)
        return err;
    // Tested before the stored attributes, so the computed answer wins over one stored under the
    // same key.
    if (key == keyMissedKeywordAttr)
        return MissedKeyword(l, item, scratch);
    long at = FindKey(l.attributes, key);
    if (at < 0)
        return errAEDescNotFound;
    item = l.attributes[size_t(at)];
    return noErr;
}

// Finds a parameter and marks it as read (in place: the flag byte does not move).
OSErr FindParam(const AppleEvent* event, AEKeyword key, Layout& l, const Item** out, bool markRead)
{
    OSErr err = ScanEvent(event, l);
    if (err != noErr)
        return err;
    long at = FindKey(l.items, key);
    if (at < 0)
        return errAEDescNotFound;
    Item& it = l.items[size_t(at)];
    // The const event only protects the descriptor, not the bytes behind its handle. Or-ing one
    // flag into one byte changes no size or offset, so nothing needs to be serialized again and
    // pointers into the data stay good.
    if (markRead)
        (*event->dataHandle)[it.flagsOffset] = char(it.flags | kItemRead);
    *out = &it;
    return noErr;
}

// Keeps the layout and the pointer into it together in one object; the item is usable only while
// that layout lives unchanged.
OSErr FindParam(const AppleEvent* event, AEKeyword key, Found& f, bool markRead)
{
    return FindParam(event, key, f.layout, &f.item, markRead);
}

} // namespace

OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEAddressDesc* target,
    AEReturnID returnID, AETransactionID transactionID, AppleEvent* result)
{
    if (!result)
        return paramErr;
    // Done before anything can fail, so the caller finds a null descriptor after a later error.
    // Whatever result held before is not disposed.
    AEInitializeDesc(result);
    if (returnID == kAutoGenerateReturnID)
        returnID = NextReturnID();
    // These buffers must live until Serialize has run, because the items built from them carry
    // only a pointer and a size.
    std::vector<uint8_t> cls, id, rtid, tran;
    ByteWriter(cls).u32(theAEEventClass);
    ByteWriter(id).u32(theAEEventID);
    ByteWriter(rtid).s16(returnID);
    ByteWriter(tran).s32(transactionID);
    auto item = [](AEKeyword key, DescType type, const std::vector<uint8_t>& bytes) {
        Item it;
        it.key = key;
        it.type = type;
        it.data = bytes.data();
        it.size = uint32_t(bytes.size());
        return it;
    };
    std::vector<Item> attrs = { item(keyEventClassAttr, typeType, cls), item(keyEventIDAttr, typeType, id) };
    // A null descriptor counts as no target, and the address attribute is then left out
    // altogether.
    if (target && target->descriptorType != typeNull)
        attrs.push_back(ItemOf(keyAddressAttr, target));
    attrs.push_back(item(keyReturnIDAttr, typeSInt16, rtid));
    attrs.push_back(item(keyTransactionIDAttr, typeSInt32, tran));
    AEDesc event;
    event.descriptorType = typeAppleEvent;
    OSErr err = StoreBytes(&event, Serialize(Kind::Event, attrs, {}));
    if (err != noErr)
        return err;
    *result = event;
    return noErr;
}

// --- Parameters ---

OSErr AEPutParamPtr(
    AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr, Size dataSize)
{
    // The layout itself is not used afterwards. The scan is here to refuse plain lists and
    // records, before the keyed function gets to change anything.
    Layout l;
    OSErr err = ScanEvent(theAppleEvent, l);
    if (err != noErr)
        return err;
    return AEPutKeyPtr(theAppleEvent, theAEKeyword, typeCode, dataPtr, dataSize);
}

OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc)
{
    Layout l;
    OSErr err = ScanEvent(theAppleEvent, l);
    if (err != noErr)
        return err;
    return AEPutKeyDesc(theAppleEvent, theAEKeyword, theAEDesc);
}

OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize)
{
    Found f;
    // The mark is set before the conversion, so a parameter counts as read even when the coercion
    // then fails.
    if (OSErr err = FindParam(theAppleEvent, theAEKeyword, f, true))
        return err;
    return ItemToPtr(*f.item, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetParamDesc(
    const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result)
{
    // Checked ahead of the lookup so that a call with nowhere to put the result does not mark the
    // parameter as read.
    if (!result)
        return paramErr;
    Found f;
    if (OSErr err = FindParam(theAppleEvent, theAEKeyword, f, true))
        return err;
    return ItemToResult(*f.item, desiredType, result);
}

OSErr AESizeOfParam(
    const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize)
{
    Found f;
    // Asking for the size does not count as reading, so the parameter can still be reported as
    // missed.
    if (OSErr err = FindParam(theAppleEvent, theAEKeyword, f, false))
        return err;
    return ItemSize(*f.item, typeCode, dataSize);
}

OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword)
{
    Layout l;
    OSErr err = ScanEvent(theAppleEvent, l);
    if (err != noErr)
        return err;
    return AEDeleteKeyDesc(theAppleEvent, theAEKeyword);
}

// --- Attributes ---

OSErr AEPutAttributePtr(
    AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr, Size dataSize)
{
    // A negative size has to be refused before the cast to unsigned, where -1 would become
    // 4294967295. Size zero with a null pointer is allowed and stores an empty attribute.
    if (dataSize < 0 || (dataSize > 0 && !dataPtr))
        return paramErr;
    Item it;
    it.key = theAEKeyword;
    it.type = typeCode;
    it.data = static_cast<const uint8_t*>(dataPtr);
    it.size = uint32_t(dataSize);
    return PutAttribute(theAppleEvent, it);
}

OSErr AEPutAttributeDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc)
{
    if (!theAEDesc)
        return paramErr;
    return PutAttribute(theAppleEvent, ItemOf(theAEKeyword, theAEDesc));
}

OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize)
{
    Layout l;
    Item it;
    // Backs the item when the missed keyword is asked for, so it is declared here and lives until
    // the conversion is done.
    std::vector<uint8_t> scratch;
    OSErr err = FindAttribute(theAppleEvent, theAEKeyword, l, it, scratch);
    if (err != noErr)
        return err;
    return ItemToPtr(it, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetAttributeDesc(
    const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result)
{
    if (!result)
        return paramErr;
    Layout l;
    Item it;
    std::vector<uint8_t> scratch;
    OSErr err = FindAttribute(theAppleEvent, theAEKeyword, l, it, scratch);
    if (err != noErr)
        return err;
    // Converted into a local first: on failure the caller's descriptor keeps its old content.
    AEDesc out;
    err = ItemToDesc(it, desiredType, &out);
    if (err == noErr)
        *result = out;
    return err;
}

OSErr AESizeOfAttribute(
    const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize)
{
    Layout l;
    Item it;
    std::vector<uint8_t> scratch;
    OSErr err = FindAttribute(theAppleEvent, theAEKeyword, l, it, scratch);
    if (err != noErr)
        return err;
    // Reports the stored type and size, before any coercion. For the missed keyword that is
    // typeKeyword and 4. Either output may be null.
    if (typeCode)
        *typeCode = it.type;
    if (dataSize)
        *dataSize = Size(it.size);
    return noErr;
}
