/*
 * Reads a file's text and its other flavors, and writes them back. The constructor settles what
 * the methods rely on: the path of the text, the write lock, the open descriptor, the file type
 * and the resource file, if there is one. Text is read through the descriptor, while most other
 * types go through FindResource. Writing text replaces the file on disk, so CopyFlavorTo must call
 * ReopenData before anything is read again.
 */
#include "database/FlavoredTextFile.h"

#include "database/FileErrors.h"
#include "framework/Exceptions.h"
#include "platform/aliases/aliases.h"
#include "platform/files/files.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/text/utf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr OSType kText = FourCC("TEXT");
constexpr OSType kUnicodeText = FourCC("utxt");
constexpr OSType kRTF = FourCC("RTF ");
constexpr OSType kFolderReference = FourCC("KVRD");

// Reads exactly count bytes or fails. pread may deliver less than asked, so the loop continues
// from where it stopped and retries after a signal; reaching the end of the file early is a
// failure. The descriptor's own position does not move, so each call names its offset.
bool ReadAt(int fd, off_t offset, void* buffer, size_t count)
{
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
        ssize_t n = ::pread(fd, p, count, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        offset += n;
        count -= size_t(n);
    }
    return true;
}

} // namespace

CFlavoredTextFile::CFlavoredTextFile(const std::string& path, bool forWriting)
    : dataPath(path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        RaiseErrno(errno);
    if (S_ISDIR(st.st_mode)) {
        rtfdFolder = path;
        dataPath = path + "/TXT.rtf";
        // This second stat refills st, so the length taken below is that of TXT.rtf, not of the
        // folder.
        if (::stat(dataPath.c_str(), &st) != 0)
            RaiseException(fnfErr, 0);
    }
    // lockId stays -1 when the process already holds the lock, so the destructor releases only a
    // lock this object took itself.
    if (forWriting && !qb::forks::HoldsLock(dataPath)) {
        OSErr err = noErr;
        lockId = qb::forks::LockForWriting(dataPath, err, qb::forks::Fork::Data);
        if (lockId < 0)
            RaiseOnOSErr(err);
    }
    dataFile = ::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (dataFile < 0) {
        // Unlocking could change errno, so it is saved first. The destructor does not run when a
        // constructor throws, which is why the lock is given back here.
        int err = errno;
        if (lockId >= 0)
            qb::forks::Unlock(lockId);
        RaiseErrno(err);
    }
    dataLength = long(st.st_size);

    FSRef ref;
    FSCatalogInfo info;
    // Without readable Finder info fileType stays 0 and the first bytes alone decide.
    if (qb::files::MakeFSRef(dataPath, ref) == noErr
        && FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) == noErr) {
        FInfo finder;
        qb::files::ReadFInfo(info.finderInfo, finder);
        fileType = finder.fdType;
    }
    uint8_t head[5];
    // A byte order mark of either order means UTF-16, provided the length is even and above 2: the
    // four bytes FE FF 00 41 make the file "utxt", the three bytes FE FF 41 do not.
    if (fileType != kUnicodeText && dataLength > 2 && dataLength % 2 == 0 && ReadAt(dataFile, 0, head, 2)
        && ((head[0] == 0xFE && head[1] == 0xFF) || (head[0] == 0xFF && head[1] == 0xFE)))
        fileType = kUnicodeText;
    if (fileType != kRTF && fileType != kUnicodeText && dataLength > 4 && ReadAt(dataFile, 0, head, 5)
        && std::memcmp(head, "{\\rtf", 5) == 0)
        fileType = kRTF;

    std::vector<uint8_t> fork;
    // An RTFD folder gets no resource file. With an absent or empty fork resFile stays -1, and
    // FindResource then finds nothing.
    if (rtfdFolder.empty() && qb::forks::ReadResourceFork(dataPath, fork) == noErr && !fork.empty()) {
        resFile = qb::res::OpenResFileAtPath(dataPath, forWriting ? fsRdWrPerm : fsRdPerm);
        if (resFile < 0) {
            // The descriptor and the lock are released by hand, again because the destructor will
            // not run. ioErr steps in when ResError reports nothing, so this branch cannot go on
            // without a resource file.
            OSErr err = ResError();
            ::close(dataFile);
            if (lockId >= 0)
                qb::forks::Unlock(lockId);
            RaiseOnOSErr(err != noErr ? err : OSErr(ioErr));
        }
    }
}

CFlavoredTextFile::~CFlavoredTextFile()
{
    if (resFile >= 0)
        CloseResFile(resFile);
    if (dataFile >= 0)
        ::close(dataFile);
    if (lockId >= 0)
        qb::forks::Unlock(lockId);
}

void CFlavoredTextFile::ReopenData()
{
    // The data fork was replaced by a new file: read from that one from now on.
    int fd = ::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC);
    // The new file is opened before the old one is closed, so a failure leaves the old descriptor
    // in use.
    if (fd < 0)
        RaiseErrno(errno);
    ::close(dataFile);
    dataFile = fd;
}

Handle CFlavoredTextFile::GetTextHandle(bool* isCopy)
{
    if (isCopy)
        *isCopy = true;
    struct stat st;
    // The size comes from the open descriptor, not from dataLength, so it fits the file that is
    // about to be read.
    if (::fstat(dataFile, &st) != 0)
        RaiseErrno(errno);
    Handle h = NewHandleOrThrow(Size(st.st_size));
    if (st.st_size && !ReadAt(dataFile, 0, *h, size_t(st.st_size))) {
        DisposeHandle(h);
        RaiseOnOSErr(ioErr);
    }
    if (utf8Text) {
        // The string view points into h, so h may be disposed only once the conversion has made
        // its own bytes.
        const std::vector<uint8_t> utf16 = qb::text::UTF16ToBigEndian(
            qb::text::UTF8ToUTF16(std::string_view(*h, size_t(GetHandleSize(h)))));
        DisposeHandle(h);
        h = NewHandleOrThrow(Size(utf16.size()));
        if (!utf16.empty())
            std::memcpy(*h, utf16.data(), utf16.size());
    }
    return h;
}

// Decides whether plain text is treated as UTF-8, and leaves files with a lock of their own or a
// resource file alone. The test needs the raw bytes, which GetTextHandle returns only while
// utf8Text is still false. Pure ASCII leaves the flag false, since it reads the same either way.
void CFlavoredTextFile::TakeUTF8AsUnicode()
{
    if (fileType == kRTF || fileType == kUnicodeText || !rtfdFolder.empty() || resFile >= 0 || lockId >= 0)
        return;
    bool copied = false;
    Handle h = GetTextHandle(&copied);
    const std::string_view bytes(*h, size_t(GetHandleSize(h)));
    const bool beyondASCII
        = std::any_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) >= 0x80; });
    utf8Text = beyondASCII && qb::text::IsValidUTF8(bytes);
    DisposeHandle(h);
}

// Looks in this file's resources only, first for the id from ResourceID(), then for the first
// resource of the type. With load false the handle may come back without its data. Resource
// loading is a global setting, so it is switched on again before returning.
Handle CFlavoredTextFile::FindResource(OSType type, bool load) const
{
    if (resFile < 0)
        return nullptr;
    qb::res::UseResFileScope use(resFile);
    SetResLoad(load);
    Handle h = Get1Resource(type, ResourceID());
    if (!h)
        h = Get1IndResource(type, 1);
    SetResLoad(true);
    return h;
}

Handle CFlavoredTextFile::GetOtherFlavor(OSType type, bool* isCopy)
{
    if (isCopy)
        *isCopy = true;
    // In an RTF file the data fork itself is the RTF flavor, so it is preferred to a resource of
    // that type.
    if (type == kRTF && fileType == kRTF)
        return GetTextHandle(isCopy);
    if (type == kFolderReference && !rtfdFolder.empty()) {
        // A new alias record of the RTFD folder; none when the folder cannot be recorded.
        FSRef folder;
        AliasHandle alias = nullptr;
        if (qb::files::MakeFSRef(rtfdFolder, folder) != noErr
            || FSNewAlias(nullptr, &folder, &alias) != noErr)
            return nullptr;
        return reinterpret_cast<Handle>(alias);
    }
    Handle h = FindResource(type, true);
    if (!h)
        return nullptr;
    // Once detached, the handle belongs to the caller and outlives the closing of the resource
    // file.
    DetachResource(h);
    return h;
}

bool CFlavoredTextFile::HasOtherFlavor(OSType type)
{
    if (type == kRTF && fileType == kRTF)
        return true;
    if (type == kFolderReference && !rtfdFolder.empty())
        return true;
    Handle h = FindResource(type, false);
    if (h)
        ReleaseResource(h);
    return h != nullptr;
}

bool CFlavoredTextFile::GetReferencedFile(std::string& path)
{
    if (rtfdFolder.empty())
        return false;
    path = rtfdFolder;
    return true;
}

void CFlavoredTextFile::CopyFlavorTo(OSType type, Handle data)
{
    if (!FW_CHECK(fileType != kRTF, "CFlavoredTextFile"))
        return;
    if (type == kText || type == kUnicodeText) {
        // Text must come in the encoding the file already has; nothing is converted here.
        if (type == kText ? !FW_CHECK(!IsUnicode(), "CFlavoredTextFile")
                          : !FW_CHECK(IsUnicode(), "CFlavoredTextFile"))
            return;
        size_t n = size_t(GetHandleSize(data));
        std::vector<uint8_t> bytes(n);
        if (n)
            std::memcpy(bytes.data(), *data, n);
        // A failed write leaves the old data whole.
        RaiseOnOSErr(qb::forks::WriteDataFork(dataPath, bytes));
        // The old descriptor still refers to the replaced file, so without this GetTextHandle
        // would return the former text.
        ReopenData();
        dataLength = long(n);
        return;
    }
    if (resFile < 0)
        return;
    qb::res::UseResFileScope use(resFile);
    Handle existing = FindResource(type, true);
    Handle copy = data;
    // AddResource takes over the handle it is given, so it gets a copy and data stays the
    // caller's.
    RaiseOnOSErr(HandToHand(&copy));
    if (existing) {
        // The new resource keeps the id and name of the one it replaces, which need not be
        // ResourceID(): a lone resource 300 found by the fallback is replaced as 300, not 128.
        ResID id;
        ResType t;
        Str255 name;
        GetResInfo(existing, &id, &t, name);
        RemoveResource(existing);
        // RemoveResource leaves the memory allocated, so it is disposed separately.
        DisposeHandle(existing);
        AddResource(copy, type, id, name);
    } else {
        AddResource(copy, type, ResourceID(), reinterpret_cast<const unsigned char*>("\0"));
    }
    OSErr err = ResError();
    if (err != noErr) {
        // The copy is still ours when adding failed; after success it belongs to the resource
        // file.
        DisposeHandle(copy);
        RaiseOnOSErr(err);
    }
    WriteResource(copy);
    UpdateResFile(resFile);
    RaiseOnResError();
}
