// Finder information: stored in the item's container, or inferred from its name and content;
// packages and the lock test.
#include "platform/base/byteio.h"
#include "platform/files/catalog.h"
#include "platform/files/forks.h"
#include "platform/files/posix.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qb::files {

using namespace posix;

namespace {

// Creator given to inferred files whose type passes IsTextType; other types from the two tables
// below get creator 0.
constexpr OSType kTextCreator = FourCC("ttxt");

struct ExtensionType {
    const char* ext;
    OSType type;
};

// Keys must be lower case and carry no dot, since ExtensionTypeOf lowers the file's extension
// before an exact comparison.
const ExtensionType kExtensions[] = {
    { "txt", FourCC("TEXT") },
    { "rtf", FourCC("RTF ") },
    { "pict", FourCC("PICT") },
    { "pct", FourCC("PICT") },
    { "png", FourCC("PNGf") },
    { "jpg", FourCC("JPEG") },
    { "jpeg", FourCC("JPEG") },
    { "gif", FourCC("GIFf") },
    { "tif", FourCC("TIFF") },
    { "tiff", FourCC("TIFF") },
    { "bmp", FourCC("BMPf") },
    { "psd", FourCC("8BPS") },
    { "sgi", FourCC(".SGI") },
    { "tga", FourCC("TPIC") },
    { "mov", FourCC("MooV") },
    { "htm", FourCC("TEXT") },
    { "html", FourCC("TEXT") },
};

struct MimeType {
    const char* mime;
    OSType type;
};

// Consulted only when neither the extension nor the content tests settled the type. A text type
// missing here can still become TEXT through the text/plain fallback in InferTypeAndCreator.
const MimeType kMimeTypes[] = {
    { "text/rtf", FourCC("RTF ") },
    { "application/rtf", FourCC("RTF ") },
    { "image/png", FourCC("PNGf") },
    { "image/jpeg", FourCC("JPEG") },
    { "image/gif", FourCC("GIFf") },
    { "image/tiff", FourCC("TIFF") },
    { "image/bmp", FourCC("BMPf") },
    { "image/x-pict", FourCC("PICT") },
    { "image/vnd.adobe.photoshop", FourCC("8BPS") },
    { "image/x-tga", FourCC("TPIC") },
    { "video/quicktime", FourCC("MooV") },
    { "application/pdf", FourCC("PDF ") },
    { "text/html", FourCC("TEXT") },
};

bool IsTextType(OSType t) { return t == FourCC("TEXT") || t == FourCC("utxt") || t == FourCC("RTF "); }

// Looks up what follows the last dot, ignoring case: "Photo.JPG" gives "jpg" and so JPEG. A name
// whose only dot comes first (".txt") or that ends in a dot has no extension. On false, type is
// left as the caller set it.
bool ExtensionTypeOf(const std::string& name, OSType& type)
{
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size())
        return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower(uint8_t(c)));
    for (const ExtensionType& e : kExtensions)
        if (ext == e.ext) {
            type = e.type;
            return true;
        }
    return false;
}

// Whether a classic resource fork lists resources of `wanted` (every offset checked).
bool ForkHasType(const std::vector<uint8_t>& fork, OSType wanted)
{
    ByteReader h(fork.data(), fork.size());
    h.u32(); // data offset
    uint32_t mapOffset = h.u32();
    h.u32();
    uint32_t mapLength = h.u32();
    // The sum is done in 64 bits so that large offsets cannot wrap past the size test. 30 bytes is
    // the smallest useful map: 24 skipped below, two 2-byte list offsets and the 2-byte type
    // count.
    if (!h.ok() || uint64_t(mapOffset) + mapLength > fork.size() || mapLength < 30)
        return false;
    ByteReader m(fork.data() + mapOffset, mapLength);
    m.skip(24);
    uint16_t typeListOffset = m.u16();
    if (!m.ok() || !m.seek(typeListOffset))
        return false;
    // The count is stored less one, so a stored 0 means one type.
    int count = int(m.u16()) + 1;
    if (!m.ok() || count > 0x10000)
        return false;
    for (int i = 0; i < count && m.ok(); ++i) {
        // Each entry takes 8 bytes: the type, then two 16-bit fields that must be read past to
        // reach the next entry.
        OSType t = m.u32();
        m.u16();
        m.u16();
        if (m.ok() && t == wanted)
            return true;
    }
    return false;
}

// Fills 10 bytes (type, creator, flags) and leaves the other 22 zero. The flags land in bytes 8
// and 9, high byte first, which is why other code here tests and sets out[8] with a mask shifted
// right by 8.
void PutFInfo(OSType type, OSType creator, UInt16 flags, uint8_t out[32])
{
    std::memset(out, 0, 32);
    std::vector<uint8_t> b;
    ByteWriter w(b);
    w.u32(type);
    w.u32(creator);
    w.u16(flags);
    std::memcpy(out, b.data(), b.size());
}

bool DotName(const std::string& path)
{
    std::string base = Basename(path);
    return !base.empty() && base[0] == '.';
}

} // namespace

// The fields add up to exactly 16 bytes, with the vertical coordinate before the horizontal.
// WriteFInfo must keep the same order and widths, or stored information would not survive a round
// trip.
void ReadFInfo(const UInt8 bytes[16], FInfo& info)
{
    ByteReader r(bytes, 16);
    info.fdType = r.u32();
    info.fdCreator = r.u32();
    info.fdFlags = r.u16();
    info.fdLocation.v = r.s16();
    info.fdLocation.h = r.s16();
    info.fdFldr = r.s16();
}

void WriteFInfo(const FInfo& info, UInt8 bytes[16])
{
    std::vector<uint8_t> b;
    ByteWriter w(b);
    w.u32(info.fdType);
    w.u32(info.fdCreator);
    w.u16(info.fdFlags);
    w.s16(info.fdLocation.v);
    w.s16(info.fdLocation.h);
    w.s16(info.fdFldr);
    std::memcpy(bytes, b.data(), 16);
}

// 2 + 6 + 1 + 1 + 2 + 4 bytes make up the 16; WriteFXInfo mirrors this order.
void ReadFXInfo(const UInt8 bytes[16], FXInfo& info)
{
    ByteReader r(bytes, 16);
    info.fdIconID = r.s16();
    for (SInt16& v : info.fdReserved)
        v = r.s16();
    info.fdScript = r.s8();
    info.fdXFlags = r.s8();
    info.fdComment = r.s16();
    info.fdPutAway = r.s32();
}

void WriteFXInfo(const FXInfo& info, UInt8 bytes[16])
{
    std::vector<uint8_t> b;
    ByteWriter w(b);
    w.s16(info.fdIconID);
    for (SInt16 v : info.fdReserved)
        w.s16(v);
    w.u8(uint8_t(info.fdScript));
    w.u8(uint8_t(info.fdXFlags));
    w.s16(info.fdComment);
    w.s32(info.fdPutAway);
    std::memcpy(bytes, b.data(), 16);
}

void InferTypeAndCreator(const std::string& path, OSType& type, OSType& creator)
{
    // Cleared first, so every early return below answers 0, 0 for unknown.
    type = 0;
    creator = 0;
    std::string file = FollowLink(path);
    if (ExtensionTypeOf(Basename(file), type)) {
        creator = IsTextType(type) ? kTextCreator : 0;
        return;
    }
    std::vector<uint8_t> head(512);
    size_t got = 0;
    {
        // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the fstat test then
        // turns away everything but regular files.
        Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        struct stat st;
        if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return;
        ssize_t n;
        do
            n = ::pread(fd.get(), head.data(), head.size(), 0);
        while (n < 0 && errno == EINTR);
        // A failed read counts as an empty file.
        got = n > 0 ? size_t(n) : 0;
    }
    head.resize(got);
    if (got >= 2 && ((head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0xFF && head[1] == 0xFE))) {
        type = FourCC("utxt");
        creator = kTextCreator;
        return;
    }
    // Tested before the MIME guess because head holds the container's own bytes here, not the
    // document's. A container without a ZTRE resource stays 0, 0 rather than being guessed at.
    if (forks::Find(file) == forks::Container::AppleSingle) {
        std::vector<uint8_t> fork;
        if (forks::ReadResourceFork(file, fork) == noErr && ForkHasType(fork, FourCC("ZTRE"))) {
            type = FourCC("zNDB");
            creator = FourCC("zMK7");
        }
        return;
    }
    if (got >= 5 && std::memcmp(head.data(), "{\\rtf", 5) == 0) {
        type = FourCC("RTF ");
        creator = kTextCreator;
        return;
    }
    if (got == 0)
        return;
    gboolean uncertain = FALSE;
    gchar* ct = g_content_type_guess(Basename(file).c_str(), head.data(), head.size(), &uncertain);
    if (!ct)
        return;
    gchar* mime = g_content_type_get_mime_type(ct);
    std::string m = mime ? mime : "";
    for (const MimeType& e : kMimeTypes)
        if (m == e.mime)
            type = e.type;
    // Catches text kinds the table doesn't list, such as source code, whose content types descend
    // from text/plain.
    if (!type && g_content_type_is_a(ct, "text/plain"))
        type = FourCC("TEXT");
    if (IsTextType(type))
        creator = kTextCreator;
    // GLib hands both strings to the caller, so they are freed here, after the last use of ct
    // above.
    g_free(mime);
    g_free(ct);
}

bool IsPackage(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::array<uint8_t, 32> info;
    bool found = false;
    // Folder flags sit at the same offset as file flags, so 0x2000 shows up as 0x20 in byte 8. A
    // clear bit or a failed read does not settle it: the folder's contents are examined next.
    if (forks::ReadFinderInfo(path, info, found) == noErr && found && (info[8] & (kHasBundle >> 8)))
        return true;
    std::string contents = Join(path, "Contents");
    struct stat cs, ps, is;
    return ::stat(contents.c_str(), &cs) == 0 && S_ISDIR(cs.st_mode)
        && ::stat(Join(contents, "PkgInfo").c_str(), &ps) == 0
        && ::stat(Join(contents, "Info.plist").c_str(), &is) == 0;
}

// An item that cannot be examined, such as a missing one, is reported as not locked.
bool IsLocked(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return WriteProtected(path, st);
}

} // namespace qb::files

namespace qb::files::detail {

// Stored information wins over inference. lst must come from lstat, otherwise the link branch
// would never be taken and aliases would lose their kIsAlias flag.
void FinderInfoOf(const std::string& path, const struct stat& lst, uint8_t out[32])
{
    std::array<uint8_t, 32> stored;
    bool found = false;
    if (forks::ReadFinderInfo(path, stored, found) == noErr && found) {
        std::copy(stored.begin(), stored.end(), out);
    } else if (S_ISLNK(lst.st_mode)) {
        // A symbolic link is an alias file.
        struct stat target;
        OSType type = 0, creator = 0;
        if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
            type = FourCC("fdrp");
            creator = FourCC("MACS");
        } else {
            InferTypeAndCreator(path, type, creator);
        }
        PutFInfo(type, creator, kIsAlias, out);
    } else if (S_ISDIR(lst.st_mode)) {
        std::memset(out, 0, 32);
    } else {
        OSType type = 0, creator = 0;
        InferTypeAndCreator(path, type, creator);
        PutFInfo(type, creator, 0, out);
    }
    // Applied after every branch, so a dot name is invisible even when its stored flags don't say
    // so; the other flags are kept.
    if (DotName(path))
        out[8] |= uint8_t(kIsInvisible >> 8);
}

OSErr SetFinderInfo(const std::string& path, const uint8_t info[32])
{
    // Information that says only what the extension already says needs no sidecar.
    if (forks::Find(path) == forks::Container::None) {
        OSType type = 0;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ExtensionTypeOf(Basename(path), type)) {
            uint8_t inferred[32];
            PutFInfo(type, IsTextType(type) ? kTextCreator : 0, 0, inferred);
            // All 32 bytes must match. For "a.png", type PNGf with creator 0 and zeros elsewhere
            // writes nothing, while a single flag or a window position forces a write.
            if (std::memcmp(inferred, info, 32) == 0)
                return noErr;
        }
    }
    std::array<uint8_t, 32> bytes;
    std::copy(info, info + 32, bytes.begin());
    return forks::WriteFinderInfo(path, bytes);
}

OSErr CreationDateOf(const std::string& path, const struct stat& st, struct timespec& t)
{
    int32_t s2000 = 0;
    bool found = false;
    if (forks::ReadCreationDate(path, s2000, found) == noErr && found) {
        // The stored date is signed seconds from 2000-01-01 UTC, and 946684800 is that day in Unix
        // time. So 0 gives 2000-01-01 and -86400 gives 1999-12-31.
        t.tv_sec = time_t(int64_t(s2000) + 946684800);
        t.tv_nsec = 0;
        return noErr;
    }
    // Reached when no date is stored or reading it failed, so a read error is not passed on to the
    // caller.
    t = BirthTime(path, st);
    return noErr;
}

} // namespace qb::files::detail
