// Object resolution: object accessors, the resolution callbacks, AEResolve, and the builders of
// object specifiers and their key data.
//
// AEResolve walks a specifier from its outermost container ("null", the application) inward. Each
// level calls the accessor installed for (desired class, type of the container token) with the
// key form and key data as they stand: index, name, ID and property forms are the accessor's to
// interpret (ResolveAbsolutePosition below does the index arithmetic). The library itself works
// out whose-tests ("test": by counting, asking for each element by index and comparing through
// the compare callback, or by marking with kAEIDoMarking; kAEIDoWhose hands "whos" key data to
// the accessor instead), picks an index out of a whose-test result of the same class, resolves
// range boundaries (with "ccnt" standing for the range's container) before calling the accessor
// with form "rang", and maps an accessor over a list of container tokens when none is installed
// for "list". The application is the null token, of class "null".
#pragma once

#include "platform/appleevents/aedesc.h"

using OSLAccessorProcPtr = OSErr (*)(DescType desiredClass, const AEDesc* container, DescType containerClass,
    DescType form, const AEDesc* selectionData, AEDesc* value, SRefCon accessorRefcon);
using OSLCompareProcPtr = OSErr (*)(DescType oper, const AEDesc* obj1, const AEDesc* obj2, Boolean* result);
using OSLCountProcPtr
    = OSErr (*)(DescType desiredType, DescType containerClass, const AEDesc* container, long* result);
using OSLDisposeTokenProcPtr = OSErr (*)(AEDesc* unneededToken);
using OSLGetMarkTokenProcPtr
    = OSErr (*)(const AEDesc* dContainerToken, DescType containerClass, AEDesc* result);
using OSLMarkProcPtr = OSErr (*)(const AEDesc* dToken, const AEDesc* markToken, long index);
using OSLAdjustMarksProcPtr = OSErr (*)(long newStart, long newStop, const AEDesc* markToken);
using OSLGetErrDescProcPtr = OSErr (*)(AEDesc** appDescPtr);
using OSLAccessorUPP = OSLAccessorProcPtr;
using OSLCompareUPP = OSLCompareProcPtr;
using OSLCountUPP = OSLCountProcPtr;
using OSLDisposeTokenUPP = OSLDisposeTokenProcPtr;
using OSLGetMarkTokenUPP = OSLGetMarkTokenProcPtr;
using OSLMarkUPP = OSLMarkProcPtr;
using OSLAdjustMarksUPP = OSLAdjustMarksProcPtr;
using OSLGetErrDescUPP = OSLGetErrDescProcPtr;

inline OSLAccessorUPP NewOSLAccessorUPP(OSLAccessorProcPtr p) { return p; }
inline void DisposeOSLAccessorUPP(OSLAccessorUPP) { }

OSErr AEObjectInit();

// Accessors are found by (desired class, container token type), then with "****" for the class,
// the container type, and both. Installing for a pair that has one replaces it.
OSErr AEInstallObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP theAccessor,
    SRefCon accessorRefcon, Boolean isSysHandler);
OSErr AERemoveObjectAccessor(
    DescType desiredClass, DescType containerType, OSLAccessorUPP theAccessor, Boolean isSysHandler);
OSErr AEGetObjectAccessor(DescType desiredClass, DescType containerType, OSLAccessorUPP* accessor,
    SRefCon* accessorRefcon, Boolean isSysHandler);
OSErr AECallObjectAccessor(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
    DescType keyForm, const AEDesc* keyData, AEDesc* token);

// Null entries leave that callback out.
OSErr AESetObjectCallbacks(OSLCompareUPP myCompareProc, OSLCountUPP myCountProc,
    OSLDisposeTokenUPP myDisposeTokenProc, OSLGetMarkTokenUPP myGetMarkProc, OSLMarkUPP myMarkProc,
    OSLAdjustMarksUPP myAdjustMarksProc, OSLGetErrDescUPP myGetErrDescProcPtr);

// On failure *theToken is a null descriptor and, when the error-descriptor callback gives a
// descriptor, a copy of the specifier level that failed is stored there (its previous content is
// disposed). A whose-test that matches nothing is errAENoSuchObject.
OSErr AEResolve(const AEDesc* objectSpecifier, short callbackFlags, AEDesc* theToken);

// Disposes a token through the dispose-token callback, which disposes the descriptor itself (each
// item of a list of tokens in turn); without one, or when it answers errAEEventNotHandled, with
// AEDisposeDesc.
OSErr AEDisposeToken(AEDesc* theToken);

// Builders. With disposeInputs the input descriptors are disposed, whether or not the call succeeds.
OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm, AEDesc* keyData,
    Boolean disposeInputs, AEDesc* objSpecifier); // a null container is "null"
OSErr CreateOffsetDescriptor(long theOffset, AEDesc* theDescriptor); // a "long"
OSErr CreateCompDescriptor(DescType comparisonOperator, AEDesc* operand1, AEDesc* operand2,
    Boolean disposeInputs, AEDesc* theDescriptor);
OSErr CreateLogicalDescriptor(
    AEDescList* theLogicalTerms, DescType theLogicOperator, Boolean disposeInputs, AEDesc* theDescriptor);
OSErr CreateRangeDescriptor(
    AEDesc* rangeStart, AEDesc* rangeStop, Boolean disposeInputs, AEDesc* theDescriptor);

namespace qb::ae {

// The element an index form names among `count` elements, for accessors: integer key data
// counts from the end when negative; "abso" key data gives first, last, middle (count / 2 + 1), any
// (uniform over 1..count) or all (*all set, *index 0). An empty container or an index outside
// 1..count is errAEIndexTooLarge; another ordinal errAECorruptData; other key data
// errAENotAnElement.
OSErr ResolveAbsolutePosition(const AEDesc* keyData, long count, long* index, bool* all);

} // namespace qb::ae
