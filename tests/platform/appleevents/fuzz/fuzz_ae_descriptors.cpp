// Descriptor bytes from outside: the first byte picks the type, the rest is the data. Walks lists,
// records and events, coerces, and resolves object specifiers against a trivial object model.
#include <cstddef>
#include <cstdint>

#include "platform/appleevents/appleevents.h"

namespace {

// Refuses names, so the failed lookup path runs too. Every other form gets the same 4-byte token
// whatever the container, which lets nested specifiers keep resolving level by level.
OSErr Accessor(DescType, const AEDesc*, DescType, DescType form, const AEDesc*, AEDesc* out, SRefCon)
{
    if (form == formName)
        return errAENoSuchObject;
    return AECreateDesc(FourCC("Tokn"), "\0\0\0\1", 4, out);
}
// A fixed small count bounds the work of a whose test, whatever the input asks for.
OSErr Count(DescType, DescType, const AEDesc*, long* n)
{
    *n = 3;
    return noErr;
}
// The answer is the parity of the second operand's size, so the input steers matches: 4 bytes give
// false, 5 give true.
OSErr Compare(DescType, const AEDesc*, const AEDesc* b, Boolean* r)
{
    *r = AEGetDescDataSize(b) % 2;
    return noErr;
}

// Recursion starts at depth 0 and stops past 8, and each level visits at most 64 items, so hostile
// nesting or counts cannot run away.
void Walk(const AEDesc* d, int depth)
{
    long count = 0;
    if (depth > 8 || AECountItems(d, &count) != noErr)
        return;
    for (long i = 1; i <= count && i <= 64; ++i) {
        AEDesc item;
        AEKeyword key = 0;
        if (AEGetNthDesc(d, i, typeWildCard, &key, &item) == noErr) {
            Walk(&item, depth + 1);
            AEDisposeDesc(&item);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initializer runs once per process; the callbacks then serve all later inputs.
    static bool installed = [] {
        AEInstallObjectAccessor(typeWildCard, typeWildCard, Accessor, 0, false);
        AESetObjectCallbacks(Compare, Count, nullptr, nullptr, nullptr, nullptr, nullptr);
        return true;
    }();
    (void)installed;
    if (size < 1)
        return 0;
    static const DescType kTypes[] = { typeAEList, typeAERecord, typeAppleEvent, typeObjectSpecifier,
        typeChar, typeUnicodeText, typeIntlText, typeUTF8Text, typeQDRectangle, typeExtended,
        typeCompDescriptor, typeInsertionLoc };
    // The table has 12 entries, so a first byte of 14 picks index 2, typeAppleEvent.
    DescType type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    AEDesc d;
    if (AECreateDesc(type, data + 1, Size(size - 1), &d) != noErr)
        return 0;
    Walk(&d, 0);
    static const DescType kTargets[] = { typeChar, typeSInt32, typeQDRectangle, typeQDPoint, typeBoolean,
        typeUnicodeText, typeAERecord, typeIEEE64BitFloatingPoint };
    for (DescType to : kTargets) {
        AEDesc out;
        if (AECoerceDesc(&d, to, &out) == noErr)
            AEDisposeDesc(&out);
    }
    if (type == typeAppleEvent) {
        uint8_t buf[8];
        Size actual = 0;
        AEGetAttributePtr(&d, keyMissedKeywordAttr, typeWildCard, nullptr, buf, 8, &actual);
        AEGetParamPtr(&d, keyDirectObject, typeChar, nullptr, buf, 8, &actual);
    }
    AEDesc token;
    if (AEResolve(&d, kAEIDoMinimum, &token) == noErr)
        AEDisposeToken(&token);
    // Same specifier with marking requested, though the mark callbacks were installed as null.
    if (AEResolve(&d, kAEIDoMarking, &token) == noErr)
        AEDisposeToken(&token);
    AEDisposeDesc(&d);
    return 0;
}
