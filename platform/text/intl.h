// International resources: the number format record (GetIntlResource(0)), whose first byte is
// the decimal separator.
#pragma once

#include "platform/base/types.h"

// ID 0: the number and time format record (32 bytes, classic layout: decimal separator,
// thousands separator, list separator, currency symbol, ...). The handle belongs to the
// layer: callers read it and never dispose of it. Other IDs give null.
Handle GetIntlResource(short theID);

namespace qb::text {

// The decimal separator of the user's locale (localeconv); '.' on the headless backend.
char DecimalSeparator();
// Test hook: forces the separator (0 returns to the locale's).
void SetDecimalSeparator(char separator);

} // namespace qb::text
