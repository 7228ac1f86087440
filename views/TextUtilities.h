// Texts of dialogs and labels: the "^0" to "^3" alert parameters, decimal numbers in text
// fields, fitting a string to a width with an ellipsis, prefixing, and the index of a list
// entry after a move.
#pragma once

#include "platform/base/types.h"

// Copies the source with "^0" to "^3" replaced by the current parameter texts; what goes
// beyond 255 characters is dropped.
void ExpandParamText(ConstStr255Param source, StringPtr destination);
// "." or "," separates the decimals; at most two decimal places are read.
void ParseDecimal(ConstStr255Param text, float& value);
// 0 to 9999.99 with at most two decimals, trailing zeros dropped, the system's separator.
void FormatDecimal(float value, StringPtr text);
// Cuts the text (first to 252 characters) and ends it with "..." until it fits the width in
// the font and size (-1: the port's). True when an ellipsis was put in.
bool TruncateStr255ToWidth(StringPtr text, short width, short family, short size);
// Puts the prefix in front; false (nothing changed) when the two exceed 254 characters.
bool PrependStr255(StringPtr text, ConstStr255Param prefix);
// The index of an entry after the entry at `from` moved to `to`.
void AdjustIndexForMove(long& index, long from, long to);
