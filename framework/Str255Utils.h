// Length-prefixed strings (a length byte and at most 255 characters): copies, appends,
// comparisons and conversions to and from zero-terminated strings. Lengths count bytes.
#pragma once

#include "platform/base/types.h"

void MoveStr255(ConstStr255Param source, StringPtr destination);
void CopyStr255(StringPtr destination, ConstStr255Param source);
// Copies at most `maximum` characters.
void CopyStr255Max(StringPtr destination, ConstStr255Param source, short maximum);
void AppendStr255(StringPtr destination, ConstStr255Param source);
// The new length is min(old length + source length, maximum); a maximum below the old length
// shortens the destination.
void AppendStr255Max(StringPtr destination, ConstStr255Param source, short maximum);
void AppendStr255Truncated(StringPtr destination, ConstStr255Param source);
// Appends the text, then the number in decimal.
void AppendStr255Number(StringPtr destination, ConstStr255Param text, long number);
// Unsigned byte order over the shorter length, then the shorter is smaller: -1, 0 or 1.
short CompareStr255(ConstStr255Param a, ConstStr255Param b);
// The same against a zero-terminated string (its length taken modulo 256).
short CompareStr255Terminated(ConstStr255Param a, const char* b);
void TerminatedToStr255(StringPtr destination, const char* source);
void TerminatedToStr255Max(StringPtr destination, const char* source, short maximum);
void Str255ToTerminated(char* destination, ConstStr255Param source);
// At most `maximum` characters and a zero byte behind them.
void Str255ToTerminatedMax(char* destination, ConstStr255Param source, short maximum);
