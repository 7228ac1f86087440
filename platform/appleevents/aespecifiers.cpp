// Builders of object specifiers and of the descriptors inside them.
#include "platform/appleevents/aeobjects.h"

#include <vector>

#include "platform/base/byteio.h"

using qb::ByteReader;
using qb::ByteWriter;

namespace {

// Serialises the code through ByteWriter instead of copying its memory, so the byte order is
// ByteWriter's and not the host's. The type argument only labels those four bytes, as typeType or
// typeEnumerated in the builders below.
OSErr PutCode(AERecord* rec, AEKeyword key, DescType type, DescType code)
{
    std::vector<uint8_t> bytes;
    ByteWriter(bytes).u32(code);
    return AEPutKeyPtr(rec, key, type, bytes.data(), 4);
}

// A record of the given type, built by `fill`; on failure nothing is left behind.
template <typename F> OSErr MakeRecord(DescType type, AEDesc* out, F&& fill)
{
    if (!out)
        return paramErr;
    // Resets the output without disposing what it held, and does so before fill reads the inputs.
    // The output must therefore own nothing on entry and must not be one of the input descriptors.
    AEInitializeDesc(out);
    AERecord rec;
    OSErr err = AECreateList(nullptr, 0, true, &rec);
    if (err == noErr)
        err = fill(&rec);
    if (err != noErr) {
        // fill may have stopped after adding some keys, so the partial record is released here and
        // the output stays a null descriptor.
        AEDisposeDesc(&rec);
        return err;
    }
    // The type is changed only once the keys are in, so fill works on an ordinary record. The
    // struct copy then hands the data to the output, which is why rec is not disposed on this
    // path.
    rec.descriptorType = type;
    *out = rec;
    return noErr;
}

// Accepts null pointers, because the builders also call it when an argument check has failed and
// one operand is missing.
void DisposeAll(Boolean dispose, AEDesc* a, AEDesc* b = nullptr)
{
    if (!dispose)
        return;
    if (a)
        AEDisposeDesc(a);
    if (b)
        AEDisposeDesc(b);
}

} // namespace

OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm, AEDesc* keyData,
    Boolean disposeInputs, AEDesc* objSpecifier)
{
    if (!keyData) {
        DisposeAll(disposeInputs, theContainer);
        return paramErr;
    }
    AEDesc none;
    const AEDesc* container = theContainer ? theContainer : &none;
    OSErr err = MakeRecord(typeObjectSpecifier, objSpecifier, [&](AERecord* rec) {
        OSErr e = PutCode(rec, keyAEDesiredClass, typeType, desiredClass);
        if (e == noErr)
            e = AEPutKeyDesc(rec, keyAEContainer, container);
        if (e == noErr)
            e = PutCode(rec, keyAEKeyForm, typeEnumerated, keyForm);
        if (e == noErr)
            e = AEPutKeyDesc(rec, keyAEKeyData, keyData);
        return e;
    });
    // Runs after the record is built, since the lambda reads both inputs, and also after a
    // failure, including a null objSpecifier.
    DisposeAll(disposeInputs, theContainer, keyData);
    return err;
}

OSErr CreateOffsetDescriptor(long theOffset, AEDesc* theDescriptor)
{
    std::vector<uint8_t> bytes;
    // Stored in 32 bits whatever the width of long, so the offset must fit that range; -1 becomes
    // four FF bytes.
    ByteWriter(bytes).s32(int32_t(theOffset));
    return AECreateDesc(typeSInt32, bytes.data(), 4, theDescriptor);
}

OSErr CreateCompDescriptor(DescType comparisonOperator, AEDesc* operand1, AEDesc* operand2,
    Boolean disposeInputs, AEDesc* theDescriptor)
{
    if (!operand1 || !operand2) {
        DisposeAll(disposeInputs, operand1, operand2);
        return paramErr;
    }
    OSErr err = MakeRecord(typeCompDescriptor, theDescriptor, [&](AERecord* rec) {
        OSErr e = PutCode(rec, keyAECompOperator, typeEnumerated, comparisonOperator);
        if (e == noErr)
            e = AEPutKeyDesc(rec, keyAEObject1, operand1);
        if (e == noErr)
            e = AEPutKeyDesc(rec, keyAEObject2, operand2);
        return e;
    });
    DisposeAll(disposeInputs, operand1, operand2);
    return err;
}

OSErr CreateLogicalDescriptor(
    AEDescList* theLogicalTerms, DescType theLogicOperator, Boolean disposeInputs, AEDesc* theDescriptor)
{
    // The list is the sole input, so there is nothing to dispose here.
    if (!theLogicalTerms)
        return paramErr;
    OSErr err = MakeRecord(typeLogicalDescriptor, theDescriptor, [&](AERecord* rec) {
        OSErr e = PutCode(rec, keyAELogicalOperator, typeEnumerated, theLogicOperator);
        if (e == noErr)
            e = AEPutKeyDesc(rec, keyAELogicalTerms, theLogicalTerms);
        return e;
    });
    DisposeAll(disposeInputs, theLogicalTerms);
    return err;
}

OSErr CreateRangeDescriptor(
    AEDesc* rangeStart, AEDesc* rangeStop, Boolean disposeInputs, AEDesc* theDescriptor)
{
    if (!rangeStart || !rangeStop) {
        DisposeAll(disposeInputs, rangeStart, rangeStop);
        return paramErr;
    }
    // The boundaries are stored as given, with no check of their type or order.
    OSErr err = MakeRecord(typeRangeDescriptor, theDescriptor, [&](AERecord* rec) {
        OSErr e = AEPutKeyDesc(rec, keyAERangeStart, rangeStart);
        if (e == noErr)
            e = AEPutKeyDesc(rec, keyAERangeStop, rangeStop);
        return e;
    });
    DisposeAll(disposeInputs, rangeStart, rangeStop);
    return err;
}
