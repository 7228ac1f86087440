// Decimal numbers in length-prefixed strings, with the classic conversions' behaviour.
#pragma once

#include "platform/base/types.h"

// The decimal form of the 32-bit value of theNum ("-2147483648" to "2147483647").
void NumToString(long theNum, Str255 theString);

// An optional '+' or '-', then digits. As the classic call does, each further character
// counts as the digit of its low four bits (no check: "2:" gives 30) and the value wraps
// at 32 bits; the result is that 32-bit value, sign-extended. An empty string gives 0.
void StringToNum(ConstStr255Param theString, long* theNum);
