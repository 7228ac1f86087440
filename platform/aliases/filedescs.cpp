// File descriptors to and from paths, and the coercions among them.
#include "platform/aliases/filedescs.h"

#include "platform/aliases/aliases.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/text/cfurl.h"

#include <cstring>
#include <vector>

namespace qb::aliases {

namespace {

// Converts file references between four descriptor forms, with a UTF-8 path as the common middle
// step. A coercion first turns its source descriptor into a path and then builds the wanted form
// from that path, so no form needs to know about another. The handlers work only after the install
// function at the end has registered them for the types in this table.
constexpr DescType kFileTypes[] = { typeFSS, typeFSRef, typeFileURL, typeAlias };

// A failed read gives the same empty vector as a descriptor without data, so callers find both
// through their own size checks.
std::vector<uint8_t> DataOf(const AEDesc& desc)
{
    std::vector<uint8_t> bytes(size_t(std::max<Size>(AEGetDescDataSize(&desc), 0)));
    if (!bytes.empty() && AEGetDescData(&desc, bytes.data(), Size(bytes.size())) != noErr)
        bytes.clear();
    return bytes;
}

OSErr CoerceFileDesc(const AEDesc* from, DescType toType, SRefCon, AEDesc* to)
{
    if (!from || !to)
        return paramErr;
    std::string path;
    // An error here leaves `to` untouched, since MakeFileDesc is what initialises it.
    if (OSErr err = PathOfFileDesc(*from, path))
        return err;
    return MakeFileDesc(path, toType, to);
}

} // namespace

void FSSpecToBytes(const FSSpec& spec, UInt8 out[70])
{
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.s16(spec.vRefNum);
    w.s32(spec.parID);
    // Longer names are cut to 63 bytes. The zeros fill the name field, so the total stays 2 + 4 +
    // 1 + 63 = 70; a 5-byte name gets 58 zeros.
    size_t n = std::min<size_t>(spec.name[0], 63);
    w.u8(uint8_t(n));
    w.bytes(spec.name + 1, n);
    w.zeros(63 - n);
    std::memcpy(out, bytes.data(), 70);
}

OSErr FSSpecFromBytes(const void* data, Size size, FSSpec& spec)
{
    if (!data || size != kFSSpecDescSize)
        return paramErr;
    ByteReader r(data, size_t(size));
    // Filled apart from `spec`, so the caller's value is unchanged when the name is rejected.
    FSSpec s;
    s.vRefNum = r.s16();
    s.parID = r.s32();
    uint8_t n = r.u8();
    // All 63 name bytes are read whatever the length says, because the field has a fixed width.
    if (n > 63 || !r.bytes(s.name + 1, 63))
        return paramErr;
    s.name[0] = n;
    spec = s;
    return noErr;
}

OSErr PathOfFileDesc(const AEDesc& desc, std::string& path)
{
    std::vector<uint8_t> bytes = DataOf(desc);
    switch (desc.descriptorType) {
    case typeFSS: {
        FSSpec spec;
        if (FSSpecFromBytes(bytes.data(), Size(bytes.size()), spec) != noErr)
            return errAECorruptData;
        return qb::files::PathOf(spec, path);
    }
    case typeFSRef: {
        if (bytes.size() != sizeof(FSRef))
            return errAECorruptData;
        FSRef ref;
        std::memcpy(ref.hidden, bytes.data(), sizeof ref.hidden);
        return qb::files::PathOf(ref, path);
    }
    case typeFileURL: {
        CFURLRef url = CFURLCreateWithBytes(
            nullptr, bytes.data(), CFIndex(bytes.size()), kCFStringEncodingUTF8, nullptr);
        if (!url)
            return errAECorruptData;
        // The URL is released before the result is looked at, so both outcomes free it.
        bool local = qb::cf::URLGetPath(url, path);
        CFRelease(url);
        return local ? noErr : errAECoercionFail;
    }
    case typeAlias: {
        Handle h = desc.dataHandle;
        if (!h)
            return errAECorruptData;
        OSErr err = ResolveAliasToPath(reinterpret_cast<AliasHandle>(h), std::string(), path, nullptr);
        // A damaged record is reported as corrupt data, like the other forms; other errors, such
        // as a missing target, pass through.
        return err == paramErr ? OSErr(errAECorruptData) : err;
    }
    default:
        return errAECoercionFail;
    }
}

OSErr MakeFileDesc(const std::string& path, DescType type, AEDesc* result)
{
    if (!result)
        return paramErr;
    // Done before any step that can fail, so an error leaves an empty descriptor. Earlier contents
    // are not disposed.
    AEInitializeDesc(result);
    switch (type) {
    case typeFSS: {
        FSSpec spec;
        OSErr err = qb::files::MakeFSSpec(path, spec);
        // fnfErr is accepted because an FSSpec can name an item that does not exist yet.
        if (err != noErr && err != fnfErr)
            return err;
        UInt8 bytes[70];
        FSSpecToBytes(spec, bytes);
        return AECreateDesc(typeFSS, bytes, kFSSpecDescSize, result);
    }
    case typeFSRef: {
        FSRef ref;
        if (OSErr err = qb::files::MakeFSRef(path, ref))
            return err;
        return AECreateDesc(typeFSRef, ref.hidden, Size(sizeof ref.hidden), result);
    }
    case typeFileURL: {
        CFURLRef url = qb::cf::URLCreateFromPath(path, false);
        if (!url)
            return paramErr;
        std::string text = qb::cf::URLText(url);
        CFRelease(url);
        return AECreateDesc(typeFileURL, text.data(), Size(text.size()), result);
    }
    case typeAlias: {
        AliasHandle alias = nullptr;
        if (OSErr err = NewAliasForPath(path, std::string(), &alias))
            return err;
        Handle h = reinterpret_cast<Handle>(alias);
        // AECreateDesc copies the record, so the alias handle is still ours and is disposed
        // whether or not the copy succeeded.
        OSErr err = AECreateDesc(typeAlias, *h, GetHandleSize(h), result);
        DisposeHandle(h);
        return err;
    }
    default:
        return errAECoercionFail;
    }
}

void InstallFileDescriptorCoercions()
{
    for (DescType from : kFileTypes)
        for (DescType to : kFileTypes)
            if (from != to)
                AEInstallCoercionHandler(from, to, AECoerceDescProcPtr(CoerceFileDesc), 0, false);
}

} // namespace qb::aliases
