// String comparison: exact, and insensitive to case and diacritical marks; localized order.
//
// Equality (EqualString) is decided character by character: two strings are equal when they
// have the same length and each pair of characters is equal once case (when not sensitive)
// and diacritical marks (when not sensitive) are set aside, so "Élan" equals "elan" with both
// off, and "ß" never equals "ss". Order (RelString, CompareString, CompareText) comes from an
// ICU collator in the user's locale (the root order on the headless backend); strings the
// collator finds equal are ordered by their characters, so 0 means equal in the sense above.
#pragma once

#include "platform/base/types.h"

Boolean EqualString(
    ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive, Boolean diacSensitive);
// -1, 0 or 1; 0 exactly when EqualString with the same flags is true.
short RelString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive, Boolean diacSensitive);
// 0 when the bytes are identical, else 1.
short IdenticalString(ConstStr255Param aStr, ConstStr255Param bStr, Handle itl2Handle);
// Localized order, sensitive to case and diacritics: -1, 0 (identical bytes) or 1. The itl2
// handle is ignored.
short CompareString(ConstStr255Param aStr, ConstStr255Param bStr, Handle itl2Handle);
short CompareText(const void* aPtr, const void* bPtr, short aLen, short bLen, Handle itl2Handle);

namespace qb::text {

// The same comparisons over byte ranges of any length (Roman text).
bool EqualText(
    const void* a, size_t aLen, const void* b, size_t bLen, bool caseSensitive, bool diacSensitive);
int RelText(const void* a, size_t aLen, const void* b, size_t bLen, bool caseSensitive, bool diacSensitive);

} // namespace qb::text
