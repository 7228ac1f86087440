// The Alias Manager calls over alias records (resolution itself is in resolve.cpp).
#include "platform/aliases/aliases.h"

#include "platform/aliases/resolve.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"

#include <cstring>
#include <sys/stat.h>

using qb::aliases::AliasData;
using namespace qb::aliases::detail;

namespace {

// Decodes the handle's bytes into data. The handle's full size is passed, and DecodeAlias then
// narrows it to the size the record states for itself.
OSErr Bytes(AliasHandle alias, AliasData& data)
{
    Handle h = reinterpret_cast<Handle>(alias);
    if (!h || !*h)
        return nilHandleErr;
    return qb::aliases::DecodeAlias(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), data);
}

// Encodes first and allocates second, and sets *alias only at the end, so a failure leaves the
// caller's value (null, as NewAliasForPath set it) in place.
OSErr NewHandleFor(const AliasData& data, AliasHandle* alias)
{
    std::vector<uint8_t> bytes;
    if (OSErr err = qb::aliases::EncodeAlias(data, bytes))
        return err;
    Handle h = NewHandle(Size(bytes.size()));
    if (!h)
        return memFullErr;
    std::memcpy(*h, bytes.data(), bytes.size());
    *alias = reinterpret_cast<AliasHandle>(h);
    return noErr;
}

// Rewrites the record in place; false when it could not be (the old record stays).
bool Rewrite(AliasHandle alias, const AliasData& data)
{
    std::vector<uint8_t> bytes;
    if (qb::aliases::EncodeAlias(data, bytes) != noErr)
        return false;
    Handle h = reinterpret_cast<Handle>(alias);
    // Encoding is finished before the handle is touched, so a record that cannot be encoded leaves
    // the old one whole. SetHandleSize has no result of its own; MemError tells whether it worked.
    // The block may move while growing, which is why *h is read only afterwards.
    SetHandleSize(h, Size(bytes.size()));
    if (MemError() != noErr)
        return false;
    std::memcpy(*h, bytes.data(), bytes.size());
    return true;
}

// A null spec is no error: it gives an empty path, which the path-level calls take as "no
// fromFile".
OSErr PathOfOptional(const FSSpec* spec, std::string& path)
{
    path.clear();
    return spec ? qb::files::PathOf(*spec, path) : OSErr(noErr);
}

OSErr PathOfOptional(const FSRef* ref, std::string& path)
{
    path.clear();
    return ref ? qb::files::PathOf(*ref, path) : OSErr(noErr);
}

void SetPString(Str63 out, const std::string& roman)
{
    size_t n = std::min<size_t>(roman.size(), 63);
    out[0] = uint8_t(n);
    std::memcpy(out + 1, roman.data(), n);
}

// A UTF-8 name as Mac Roman for display: unmappable characters become '?', cut to 63.
std::string DisplayRoman(const std::string& utf8)
{
    Str63 roman;
    if (qb::files::DiskNameToRoman(utf8, roman) == noErr)
        return std::string(reinterpret_cast<const char*>(roman + 1), roman[0]);
    std::string out;
    // Each character outside ASCII gives one '?', because only its lead byte matches 11xxxxxx;
    // continuation bytes (10xxxxxx) match neither test and are dropped. The bytes E2 82 AC thus
    // become a single '?'.
    for (unsigned char c : utf8)
        if (c < 0x80)
            out += char(c);
        else if ((c & 0xC0) == 0xC0)
            out += '?';
    return out.substr(0, 63);
}

// Prefers the name the File Manager reports for the volume holding the mount path. If that fails,
// the last component of the path serves instead, so "/media/Disk" gives "Disk".
std::string VolumeNameOf(const std::string& mountPath)
{
    FSSpec spec;
    if (!mountPath.empty() && qb::files::MakeFSSpec(mountPath, spec) == noErr) {
        Str255 name = { 0 };
        HParamBlockRec pb;
        pb.volumeParam.ioNamePtr = name;
        pb.volumeParam.ioVRefNum = spec.vRefNum;
        // With index 0 the volume is looked up by ioVRefNum instead of by its place in the list of
        // volumes.
        pb.volumeParam.ioVolIndex = 0;
        if (PBHGetVInfoSync(&pb) == noErr)
            return std::string(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], 63));
    }
    size_t slash = mountPath.find_last_of('/');
    return DisplayRoman(slash == std::string::npos ? mountPath : mountPath.substr(slash + 1));
}

} // namespace

// ---- Making records ----

namespace qb::aliases {

OSErr NewAliasForPath(const std::string& target, const std::string& fromFile, AliasHandle* alias)
{
    if (!alias)
        return paramErr;
    *alias = nullptr;
    AliasData data;
    if (OSErr err = DataForPath(target, fromFile, data))
        return err;
    return NewHandleFor(data, alias);
}

// Decodes the record, lets ResolveData find the target and update data, then stores the updated
// record in the same handle. A failed rewrite does not fail the call: the target is still
// returned, and *wasChanged stays false because the stored record is the old one.
OSErr ResolveAliasToPath(
    AliasHandle alias, const std::string& fromFile, std::string& target, bool* wasChanged)
{
    if (wasChanged)
        *wasChanged = false;
    AliasData data;
    if (OSErr err = Bytes(alias, data))
        return err;
    bool changed = false;
    if (OSErr err = ResolveData(data, fromFile, target, changed))
        return err;
    if (changed && Rewrite(alias, data) && wasChanged)
        *wasChanged = true;
    return noErr;
}

// Foreign records are ruled out before the mount test, since DecodeClassic fills in no volumePath
// for them.
bool IsRecordedVolumeMounted(AliasHandle alias)
{
    AliasData data;
    return Bytes(alias, data) == noErr && !data.foreign && IsMounted(data.volumePath);
}

} // namespace qb::aliases

OSErr NewAlias(const FSSpec* fromFile, const FSSpec* target, AliasHandle* alias)
{
    if (!alias || !target)
        return paramErr;
    *alias = nullptr;
    std::string from, path;
    if (OSErr err = PathOfOptional(fromFile, from))
        return err;
    if (OSErr err = qb::files::PathOf(*target, path))
        return err;
    return qb::aliases::NewAliasForPath(path, from, alias);
}

OSErr FSNewAlias(const FSRef* fromFile, const FSRef* target, AliasHandle* inAlias)
{
    if (!inAlias || !target)
        return paramErr;
    *inAlias = nullptr;
    std::string from, path;
    if (OSErr err = PathOfOptional(fromFile, from))
        return err;
    if (OSErr err = qb::files::PathOf(*target, path))
        return err;
    return qb::aliases::NewAliasForPath(path, from, inAlias);
}

// Reads the stored size without decoding the rest, so the result is not checked against the
// handle's size or the record's version.
Size GetAliasSize(AliasHandle alias)
{
    Handle h = reinterpret_cast<Handle>(alias);
    if (!h || !*h || GetHandleSize(h) < 8)
        return 0;
    qb::ByteReader r(*h, 8);
    r.skip(4);
    return Size(r.u16());
}

// ---- Resolving ----

OSErr ResolveAliasWithMountFlags(
    const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged, unsigned long)
{
    if (!target)
        return paramErr;
    std::string from, path;
    if (OSErr err = PathOfOptional(fromFile, from))
        return err;
    bool changed = false;
    if (OSErr err = qb::aliases::ResolveAliasToPath(alias, from, path, &changed))
        return err;
    // Reported before the FSSpec is made, because the record has been rewritten by now even if
    // that last step fails. When resolving itself fails, the caller's flag is left as it was.
    if (wasChanged)
        *wasChanged = changed;
    return qb::files::MakeFSSpec(path, *target);
}

OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec* target, Boolean* wasChanged)
{
    return ResolveAliasWithMountFlags(fromFile, alias, target, wasChanged, 0);
}

OSErr FSResolveAliasWithMountFlags(
    const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged, unsigned long)
{
    if (!target)
        return paramErr;
    std::string from, path;
    if (OSErr err = PathOfOptional(fromFile, from))
        return err;
    bool changed = false;
    if (OSErr err = qb::aliases::ResolveAliasToPath(alias, from, path, &changed))
        return err;
    if (wasChanged)
        *wasChanged = changed;
    return qb::files::MakeFSRef(path, *target);
}

OSErr FSResolveAlias(const FSRef* fromFile, AliasHandle alias, FSRef* target, Boolean* wasChanged)
{
    return FSResolveAliasWithMountFlags(fromFile, alias, target, wasChanged, 0);
}

OSErr GetAliasInfo(AliasHandle alias, AliasInfoType index, Str63 theString)
{
    if (!theString)
        return paramErr;
    // Emptied first, so that a part the record lacks comes back as an empty string with noErr.
    theString[0] = 0;
    AliasData d;
    if (OSErr err = Bytes(alias, d))
        return err;
    if (d.foreign) {
        switch (index) {
        case asiZoneName:
            SetPString(theString, d.zone);
            return noErr;
        case asiServerName:
            SetPString(theString, d.server);
            return noErr;
        case asiVolumeName:
            SetPString(theString, d.volumeName);
            return noErr;
        case asiAliasName:
            // The stored Mac Roman name is preferred, and the UTF-8 leaf is converted only when
            // there is none.
            SetPString(theString, d.romanLeaf.empty() ? DisplayRoman(d.leaf) : d.romanLeaf);
            return noErr;
        default:
            break;
        }
        // The remaining negative indexes name no part. For the others, hfsPath is counted from its
        // end: with {A, B, file}, index 1 gives element 3 - 1 - 1 = 1, "B", and index 2 gives "A".
        // Index 3 is past the start and leaves the string empty. A record without a path can still
        // answer index 1 from its separate parent name.
        if (index < 0)
            return paramErr;
        // hfsPath ends with the target; the folders above it come before.
        if (size_t(index) < d.hfsPath.size())
            SetPString(theString, d.hfsPath[d.hfsPath.size() - 1 - size_t(index)]);
        else if (index == 1 && d.hfsPath.empty())
            SetPString(theString, d.parentName);
        return noErr;
    }
    switch (index) {
    case asiZoneName:
    case asiServerName:
        return noErr; // no file servers of that kind here
    case asiVolumeName:
        SetPString(theString, VolumeNameOf(d.volumePath));
        return noErr;
    case asiAliasName:
        SetPString(theString, d.romanLeaf.empty() ? DisplayRoman(d.leaf) : d.romanLeaf);
        return noErr;
    default:
        break;
    }
    if (index < 0)
        return paramErr;
    // Folder names above the target, stopping at the volume's root.
    std::string path = d.absolutePath;
    // Each turn cuts one component off the end. For "/mnt/d/A/B/f" on volume "/mnt/d", index 1
    // leaves "/mnt/d/A/B" and so gives "B", and index 2 gives "A". Index 3 leaves the volume's
    // root, which the test after the loop turns into an empty name, and higher indexes stop inside
    // the loop.
    for (int level = 0; level < index; ++level) {
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || slash == 0 || path == d.volumePath)
            return noErr;
        path.resize(slash);
    }
    // Reached when the recorded path does not lie under the volume path: the loop then never meets
    // the root and may climb to something shorter.
    if (!d.volumePath.empty() && path.size() < d.volumePath.size())
        return noErr;
    if (path == d.volumePath)
        return noErr; // that is the volume, asked for with -1
    size_t slash = path.find_last_of('/');
    SetPString(theString, DisplayRoman(path.substr(slash + 1)));
    return noErr;
}
