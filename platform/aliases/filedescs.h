// File descriptors of inter-application events and their coercions.
//
// Data forms (in process only, never stored):
//   "fss "  70 bytes, big-endian: s16 vRefNum, s32 parID, Str63 name (length byte + 63)
//   "fsrf"  the 80 bytes of the FSRef
//   "furl"  the file URL's bytes (UTF-8, escaped)
//   "alis"  an alias record (aliases.h)
#pragma once

#include "platform/appleevents/aedesc.h"
#include "platform/files/files.h"

#include <string>

namespace qb::aliases {

constexpr Size kFSSpecDescSize = 70;

void FSSpecToBytes(const FSSpec& spec, UInt8 out[70]);
// paramErr for a size other than 70 or a name length over 63.
OSErr FSSpecFromBytes(const void* data, Size size, FSSpec& spec);

// The path a descriptor of one of the four types names ("alis" is resolved). errAECoercionFail
// for other types, errAECorruptData for bad data, the file error when it cannot be resolved.
OSErr PathOfFileDesc(const AEDesc& desc, std::string& path);
// A descriptor of `type` for a path: "fss " may name a missing item (its folder must exist);
// "fsrf" and "alis" need an existing one.
OSErr MakeFileDesc(const std::string& path, DescType type, AEDesc* result);

// Installs coercion handlers among "fss ", "fsrf", "furl" and "alis" (each to each other).
void InstallFileDescriptorCoercions();

} // namespace qb::aliases
