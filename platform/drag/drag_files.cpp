// File flavors in their stored form, and the file flavor of a file on disk.
#include "platform/drag/drag.h"

#include "platform/base/byteio.h"
#include "platform/files/files.h"

#include <cstring>

namespace qb::drag {

// Converts a file's type, creator, Finder flags and location to and from a fixed byte layout, and
// fills the same record from a path; writer and reader must keep the same field order and widths.
std::vector<uint8_t> WriteHFSFlavor(const HFSFlavorData& f)
{
    std::vector<uint8_t> out;
    qb::ByteWriter w(out);
    w.u32(f.fileType);
    w.u32(f.fileCreator);
    w.u16(f.fdFlags);
    w.u16(uint16_t(f.vRefNum));
    w.u32(uint32_t(f.parID));
    w.bytes(f.name, sizeof f.name);
    return out;
}

bool ReadHFSFlavor(const uint8_t* data, size_t size, HFSFlavorData& f)
{
    // Extra bytes after the record are accepted and ignored; a shorter block is refused before f
    // is touched.
    if (!data || size < kHFSFlavorBytes)
        return false;
    qb::ByteReader r(data, size);
    f.fileType = r.u32();
    f.fileCreator = r.u32();
    f.fdFlags = r.u16();
    f.vRefNum = r.s16();
    f.parID = r.s32();
    r.bytes(f.name, sizeof f.name);
    // name[0] is the length byte of a 63-character Pascal string, so 64 or more would run past the
    // field. By then f is already overwritten.
    if (f.name[0] > 63)
        return false;
    return r.ok();
}

bool HFSFlavorForPath(const std::string& path, HFSFlavorData& f)
{
    FSSpec spec;
    if (qb::files::MakeFSSpec(path, spec) != noErr)
        return false;
    FSRef ref;
    FSCatalogInfo info;
    if (qb::files::MakeFSRef(path, ref) != noErr
        || FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) != noErr)
        return false;
    FInfo fi;
    qb::files::ReadFInfo(info.finderInfo, fi);
    f = HFSFlavorData {};
    f.fileType = fi.fdType;
    f.fileCreator = fi.fdCreator;
    f.fdFlags = fi.fdFlags;
    f.vRefNum = spec.vRefNum;
    f.parID = spec.parID;
    std::memcpy(f.name, spec.name, sizeof f.name);
    return true;
}

} // namespace qb::drag
