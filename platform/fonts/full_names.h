// Fonts by their full name ("DejaVu Sans Bold"), as documents name a single face: the family
// that holds the face.
#pragma once

#include "platform/base/types.h"

// The family number of the face with this full name (UTF-8, compared as fontconfig does), or
// 0 when no installed face bears it.
SInt16 FamilyOfFullName(const char* fullName);
