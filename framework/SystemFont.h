// The system font: finding a family by name, and the family and size the system draws with.
#pragma once

#include "platform/base/types.h"

// The family number of a font name; 0 for the system font's own name, -1 when no font bears it.
void FindFontFamilyByName(ConstStr255Param name, short& family);
void GetSystemFont(short& family, short& size);
// Stores both and makes text be measured afresh; nothing when they are already so.
void SetSystemFont(short family, short size);
