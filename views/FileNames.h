// File names for files the program makes in a folder the user chose: legal names within the
// classic 31 characters, and names not yet used in the folder.
#pragma once

#include "platform/base/types.h"

#include <string>

// The extension of a name including its dot, at most 10 characters; empty when none.
std::string GetFileExtension(ConstStr255Param name);
// At most 31 characters keeping the extension; control characters, '/' and ':' become
// spaces; trailing spaces are removed. The name is changed in place.
void MakeLegalFileName(StringPtr name);
// The legal form of `name` in `folder` (a path), else that name with " 1" to " 99" put before
// its extension, within 31 characters: the first that no item of the folder has. False when
// all are taken. `outPath` is the path of the free name.
bool MakeUniqueFileName(const std::string& folder, ConstStr255Param name, std::string& outPath);
