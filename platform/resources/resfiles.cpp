// Resource files: opening, creating, updating and closing them, and the chain of open files.
#include "platform/base/intlimits.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/resources/resinternal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::res::detail {

// Keeps the open resource files in one shared chain and moves each file's resources between disk
// and memory. Opening reads a whole fork, parses its map into records and puts the file at the end
// of the chain, or at the front for the application file. Lookups start at the current file and
// walk toward the front. Updating rebuilds the whole fork from the records; closing updates first,
// then releases the lock and the chain entry. Results travel through a shared last error, which
// the public calls set and ResError returns.
State& S()
{
    static State state;
    return state;
}

// Linear search by number, with nullptr when no open file has it. The chain owns the object, so
// the pointer dies when CloseResFile erases the entry.
OpenFile* FindFile(ResFileRefNum refNum)
{
    for (auto& f : S().chain)
        if (f->refNum == refNum)
            return f.get();
    return nullptr;
}

// Lists the files from the current one back to the front of the chain; files after the current one
// are left out. With files 2, 3, 4 and 3 current, the order is 3, 2, or just 3 when currentOnly is
// set. If the current number matches no file, the list is empty.
std::vector<OpenFile*> SearchOrder(bool currentOnly)
{
    std::vector<OpenFile*> order;
    auto& chain = S().chain;
    for (size_t i = chain.size(); i-- > 0;) {
        if (chain[i]->refNum != S().current)
            continue;
        // The test decrements before the body runs, so j starts one past i. For i = 1 the body
        // sees 1, then 0, and the unsigned index never has to go below zero to stop.
        for (size_t j = i + 1; j-- > 0;) {
            order.push_back(chain[j].get());
            if (currentOnly)
                break;
        }
        break;
    }
    return order;
}

} // namespace qb::res::detail

using namespace qb::res::detail;

namespace {

constexpr ResFileRefNum kApplicationRefNum = 2;

OSErr ErrnoToOSErr(int e) { return qb::files::ErrnoToOSErr(e); }

// The whole content of a plain file, refusing what the format cannot hold.
OSErr ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return ErrnoToOSErr(errno);
    struct stat st { };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? fnfErr : ioErr;
    }
    // Refuses an oversized file before reading it. The read loop checks the limit again, because
    // the file can grow after fstat.
    if (size_t(st.st_size) > qb::forks::kMaxForkSize) {
        ::close(fd);
        return mapReadErr;
    }
    uint8_t buf[65536];
    OSErr err = noErr;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before it delivered a byte, so the same read is simply
            // tried again.
            if (errno == EINTR)
                continue;
            err = ioErr;
            break;
        }
        if (n == 0)
            break;
        if (out.size() + size_t(n) > qb::forks::kMaxForkSize) {
            err = mapReadErr;
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    // A failed read leaves no partial content behind, so a caller cannot mistake a truncated file
    // for a short one.
    if (err)
        out.clear();
    return err;
}

// Resources kept in the data fork: the file itself, or entry 1 of an AppleSingle container.
OSErr ReadDataResources(const std::string& path, std::vector<uint8_t>& out)
{
    if (qb::forks::Find(path) == qb::forks::Container::AppleSingle)
        return qb::forks::ReadDataFork(path, out);
    return ReadWholeFile(path, out);
}

// Must choose the container the same way as ReadDataResources. Writing plain bytes over an
// AppleSingle file would destroy its other entries.
OSErr WriteDataResources(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (qb::forks::Find(path) == qb::forks::Container::AppleSingle)
        return qb::forks::WriteDataFork(path, bytes);
    return qb::forks::WriteFileAtomically(path, bytes);
}

// Hands out the next number not in use. After 32767 the counter returns to 3, which keeps the
// application file's fixed 2 out of the cycle. Returns -1 when 32767 tries in a row hit open
// files.
ResFileRefNum AllocateRefNum()
{
    State& s = S();
    for (int tries = 0; tries < kMaxSInt16; ++tries) {
        ResFileRefNum n = s.nextRefNum;
        s.nextRefNum = ResFileRefNum(n >= kMaxSInt16 ? 3 : n + 1);
        if (!FindFile(n))
            return n;
    }
    return -1;
}

// Matches on device and inode instead of path, so a hard link or symbolic link to an open file
// finds the same entry.
OpenFile* FindByIdentity(const struct stat& st)
{
    for (auto& f : S().chain)
        if (f->hasIdentity && f->dev == st.st_dev && f->ino == st.st_ino)
            return f.get();
    return nullptr;
}

// Puts every record of one type together, keeping their order: the order the file will have.
void GroupByType(OpenFile& f)
{
    std::vector<ResType> types;
    for (auto& r : f.records)
        if (std::find(types.begin(), types.end(), r->type) == types.end())
            types.push_back(r->type);
    // Sorts by where each type first appears. Types B, A, B become B, B, A, and the stable sort
    // keeps the two B records in their original order.
    std::stable_sort(f.records.begin(), f.records.end(), [&](const auto& a, const auto& b) {
        return std::find(types.begin(), types.end(), a->type)
            < std::find(types.begin(), types.end(), b->type);
    });
}

// Returns the file's number, or -1 with the last error set. A file that is already open just
// becomes current again under its old number, whatever permission is asked for. A forced number of
// 0 means that one is allocated.
ResFileRefNum Open(const std::string& path, bool bare, SInt8 permission, ResFileRefNum forced, bool atBottom)
{
    SetError(noErr);
    if (permission < fsCurPerm || permission > fsRdWrShPerm) {
        SetError(paramErr);
        return -1;
    }
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        SetError(ErrnoToOSErr(errno));
        return -1;
    }
    if (OpenFile* open = FindByIdentity(st)) {
        S().current = open->refNum;
        return open->refNum;
    }

    // Writers take the advisory lock first, so nobody changes the fork while we read it.
    bool writable = permission != fsRdPerm;
    int lockFd = -1;
    if (writable) {
        OSErr err = noErr;
        lockFd = qb::forks::LockForWriting(path, err);
        // Only fsCurPerm may go on without the lock. Every other writing permission fails with the
        // lock's own error, or opWrErr when it gave none.
        if (lockFd < 0) {
            if (permission != fsCurPerm) {
                SetError(err ? err : OSErr(opWrErr));
                return -1;
            }
            writable = false; // the current permission falls back to reading
        }
    }
    // Until the file joins the chain, this call owns the lock descriptor, so each failure from
    // here on must leave through this lambda or the lock stays held.
    auto fail = [&](OSErr err) {
        if (lockFd >= 0)
            qb::forks::Unlock(lockFd);
        SetError(err);
        return ResFileRefNum(-1);
    };

    auto f = std::make_unique<OpenFile>();
    OSErr err = bare ? ReadDataResources(path, f->image) : qb::forks::ReadResourceFork(path, f->image);
    if (err)
        return fail(err);
    if (f->image.empty())
        return fail(eofErr);
    qb::res::ForkMap map;
    if (qb::res::ReadForkMap(f->image, map) != noErr)
        return fail(mapReadErr);
    const ResFileRefNum refNum = forced ? forced : AllocateRefNum();
    if (refNum < 0)
        return fail(tmfoErr);

    f->refNum = refNum;
    f->path = path;
    f->bare = bare;
    f->writable = writable;
    f->lockFd = lockFd;
    f->dev = st.st_dev;
    f->ino = st.st_ino;
    f->hasIdentity = true;
    // Whether the file has changed is tracked in the dirty field, so a mapChanged bit found on
    // disk is dropped.
    f->attrs = uint16_t(map.attrs & ~mapChanged);
    for (auto& e : map.entries) {
        auto r = std::make_unique<Record>();
        r->type = e.type;
        r->id = e.id;
        // A resChanged bit left in the stored map would make the next Update rewrite a file nobody
        // touched.
        r->attrs = uint8_t(e.attrs & ~resChanged);
        r->hasName = e.hasName;
        r->name = std::move(e.name);
        // The offset and size refer to the file's image, so the image and these two fields must be
        // replaced together, as Update does.
        r->offset = e.dataOffset;
        r->size = e.dataSize;
        f->records.push_back(std::move(r));
    }
    // Moving the unique_ptr into the chain leaves f null but does not move the object, so this
    // pointer stays good for the preload loop.
    OpenFile* file = f.get();
    auto& chain = S().chain;
    // The front of the chain is searched last and the end first, so a newly opened file takes
    // precedence over the ones already there, except when it goes to the bottom.
    chain.insert(atBottom ? chain.begin() : chain.end(), std::move(f));
    S().current = refNum;

    for (auto& r : file->records)
        if ((r->attrs & resPreload) && S().resLoad)
            LoadRecord(*file, *r, true);
    // The open counts as successful whatever error preloading may have left.
    SetError(noErr);
    return refNum;
}

// Writes the file's fork when anything changed. The old file stays whole when this fails, and
// the changes stay pending so a later update can write them.
OSErr Update(OpenFile& f)
{
    if (!f.writable)
        return noErr;
    bool changed = f.dirty;
    for (auto& r : f.records)
        if (r->attrs & resChanged) {
            CaptureChanged(f, *r);
            changed = true;
        }
    // With mapReadOnly set nothing is written, but the dirty and resChanged marks stay, so the
    // changes remain pending.
    if (!changed || (f.attrs & mapReadOnly))
        return noErr;

    // WriteFork groups by first appearance too. Sorting the records the same way first makes
    // record i and map entry i the same resource, which the index pairing after the write depends
    // on.
    GroupByType(f);
    std::vector<qb::res::ForkEntry> entries;
    entries.reserve(f.records.size());
    for (auto& r : f.records)
        entries.push_back({ r->type, r->id, r->attrs, r->hasName, r->name, DataOf(f, *r) });
    std::vector<uint8_t> bytes;
    OSErr err = qb::res::WriteFork(f.attrs, entries, bytes);
    if (err)
        return err;
    err = f.bare ? WriteDataResources(f.path, bytes) : qb::forks::WriteResourceFork(f.path, bytes);
    if (err)
        return err;

    // The records now point into the new image.
    qb::res::ForkMap map;
    // If the new bytes cannot be matched to the records, the old image and offsets are kept, since
    // they still agree with each other.
    if (qb::res::ReadForkMap(bytes, map) == noErr && map.entries.size() == f.records.size()) {
        for (size_t i = 0; i < f.records.size(); ++i) {
            Record& r = *f.records[i];
            r.owned = false;
            r.data = {};
            r.offset = map.entries[i].dataOffset;
            r.size = map.entries[i].dataSize;
        }
        f.image = std::move(bytes);
    }
    // Reached only after the write succeeded. The earlier error returns leave these marks set for
    // another try.
    for (auto& r : f.records)
        r->attrs &= uint8_t(~resChanged);
    f.dirty = false;

    // A container replaced by rename is a new file: move the lock onto it when it can be
    // taken (a lock held on an untouched data file simply stays).
    if (f.lockFd >= 0) {
        OSErr lockErr = noErr;
        int fd = qb::forks::LockForWriting(f.path, lockErr);
        if (fd >= 0) {
            qb::forks::Unlock(f.lockFd);
            f.lockFd = fd;
        }
    }
    struct stat st { };
    // Replacing the file by rename changes its inode. Without the new identity, opening the same
    // path again would miss this entry and add a second one.
    if (::stat(f.path.c_str(), &st) == 0) {
        f.dev = st.st_dev;
        f.ino = st.st_ino;
    }
    return noErr;
}

std::string ExecutableDir()
{
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    // readlink does not terminate its result, so the string is built from the returned length.
    std::string p(buf, size_t(n));
    size_t slash = p.rfind('/');
    // An executable directly in the root directory yields an empty string, which still joins
    // correctly into /share/quillbox.
    return slash == std::string::npos ? "." : p.substr(0, slash);
}

} // namespace

OSErr ResError() { return S().lastError; }

void SetResLoad(Boolean load) { S().resLoad = load; }

void CloseResFile(ResFileRefNum refNum)
{
    OpenFile* f = FindFile(refNum);
    if (!f) {
        SetError(resFNotFound);
        return;
    }
    // The file closes even when its last update fails; the old file is then still whole.
    OSErr err = Update(*f);
    DropHandles(*f);
    if (f->lockFd >= 0)
        qb::forks::Unlock(f->lockFd);
    auto& chain = S().chain;
    auto it = std::find_if(chain.begin(), chain.end(), [&](auto& p) { return p.get() == f; });
    const size_t index = size_t(it - chain.begin());
    // The current file moves to the next one toward the front: closing 4 in the chain 2, 3, 4
    // makes 3 current. Closing the front file leaves 0, meaning none. This must happen before the
    // erase, which shifts the entries.
    if (S().current == refNum)
        S().current = index > 0 ? chain[index - 1]->refNum : ResFileRefNum(0);
    chain.erase(it);
    SetError(err);
}

void UpdateResFile(ResFileRefNum refNum)
{
    OpenFile* f = FindFile(refNum);
    if (!f) {
        SetError(resFNotFound);
        return;
    }
    SetError(Update(*f));
}

ResFileRefNum CurResFile()
{
    SetError(noErr);
    return S().current;
}

void UseResFile(ResFileRefNum refNum)
{
    // 0 is accepted without a lookup and means no current file, so SearchOrder then returns
    // nothing.
    if (refNum != 0 && !FindFile(refNum)) {
        SetError(resFNotFound);
        return;
    }
    S().current = refNum;
    SetError(noErr);
}

ResFileAttributes GetResFileAttrs(ResFileRefNum refNum)
{
    OpenFile* f = FindFile(refNum);
    if (!f) {
        SetError(resFNotFound);
        return 0;
    }
    SetError(noErr);
    return ResFileAttributes(f->attrs | (f->dirty ? mapChanged : 0));
}

void SetResFileAttrs(ResFileRefNum refNum, ResFileAttributes attrs)
{
    OpenFile* f = FindFile(refNum);
    if (!f) {
        SetError(resFNotFound);
        return;
    }
    // The caller cannot set mapChanged directly; GetResFileAttrs derives it from the dirty field.
    f->attrs = uint16_t(attrs & ~mapChanged);
    if (f->writable)
        f->dirty = true;
    SetError(noErr);
}

namespace qb::res {

ResFileRefNum OpenResFileAtPath(const std::string& path, SInt8 permission)
{
    return Open(path, false, permission, 0, false);
}

ResFileRefNum OpenBareResFileAtPath(const std::string& path, SInt8 permission)
{
    return Open(path, true, permission, 0, false);
}

void CreateResFileAtPath(const std::string& path)
{
    std::vector<uint8_t> fork;
    OSErr err = qb::forks::ReadResourceFork(path, fork);
    if (err == noErr && !fork.empty()) {
        SetError(dupFNErr);
        return;
    }
    // fnfErr passes as "no fork yet". Other errors stop here, so a fork that could not be read is
    // not overwritten with an empty one.
    if (err != noErr && err != fnfErr) {
        SetError(err);
        return;
    }
    SetError(qb::forks::WriteResourceFork(path, EmptyFork()));
}

std::string ApplicationResFilePath()
{
    const char* share = std::getenv("QUILLBOX_SHARE_DIR");
    // A non-empty setting wins without a check that the file exists, so a wrong directory shows up
    // as an error when the file is opened.
    if (share && *share)
        return std::string(share) + "/Quillbox.rsrc";
    const std::string exe = ExecutableDir();
    for (const std::string& dir : { exe + "/share/quillbox", exe + "/../share/quillbox" }) {
        std::string p = dir + "/Quillbox.rsrc";
        if (::access(p.c_str(), R_OK) == 0)
            return p;
    }
    // When neither place has a readable file, a real path is still returned, so that opening it
    // reports the error.
    return exe + "/../share/quillbox/Quillbox.rsrc";
}

// Can be called again: if number 2 is already open it only becomes current. Otherwise the file is
// opened read-only from its data fork, at the bottom of the chain, so other files' resources are
// found before its own.
OSErr OpenApplicationResFile(ResFileRefNum* refNum)
{
    if (FindFile(kApplicationRefNum)) {
        S().current = kApplicationRefNum;
        if (refNum)
            *refNum = kApplicationRefNum;
        return SetError(noErr);
    }
    ResFileRefNum ref = Open(ApplicationResFilePath(), true, fsRdPerm, kApplicationRefNum, true);
    if (refNum)
        *refNum = ref;
    return ResError();
}

std::string PathOfResFile(ResFileRefNum refNum)
{
    OpenFile* f = FindFile(refNum);
    return f ? f->path : std::string();
}

void CloseAllResFiles()
{
    OSErr first = noErr;
    // Each CloseResFile removes its entry even when the update fails, so the loop ends. The first
    // error is kept and reported after the rest have closed.
    while (!S().chain.empty()) {
        CloseResFile(S().chain.back()->refNum);
        if (!first)
            first = ResError();
    }
    S().current = 0;
    SetError(first);
}

} // namespace qb::res

// ---- The File Manager's references

namespace {

enum class ForkKind { Data, Resource, Bad };

// An empty name means the data fork, even with a null pointer. Otherwise the name must match
// exactly, including case.
ForkKind KindOfFork(UniCharCount length, const UniChar* name)
{
    if (length == 0)
        return ForkKind::Data;
    static const char kResourceFork[] = "RESOURCE_FORK";
    // sizeof counts the terminating zero, so the length compared is 14 - 1 = 13.
    if (!name || length != sizeof kResourceFork - 1)
        return ForkKind::Bad;
    for (UniCharCount i = 0; i < length; ++i)
        if (name[i] != UniChar(kResourceFork[i]))
            return ForkKind::Bad;
    return ForkKind::Resource;
}

// Creates the file `name` in `parentRef` (dupFNErr when taken) and gives it an empty map,
// in its data fork or its resource fork.
OSErr CreateWithMap(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, ForkKind kind, FSRef* newRef,
    FSSpec* newSpec)
{
    // Bad arguments are refused before anything is created, so they leave no file behind.
    if (!parentRef || kind == ForkKind::Bad)
        return paramErr;
    FSRef ref;
    OSErr err = FSCreateFileUnicode(parentRef, nameLength, name, whichInfo, catalogInfo, &ref, nullptr);
    if (err)
        return err;
    std::string path;
    if ((err = qb::files::PathOf(ref, path)))
        return err;
    err = kind == ForkKind::Data ? WriteDataResources(path, qb::res::EmptyFork())
                                 : qb::forks::WriteResourceFork(path, qb::res::EmptyFork());
    if (err)
        return err;
    // The file may have been rewritten as a container: make the references afresh.
    if (newRef && (err = qb::files::MakeFSRef(path, *newRef)))
        return err;
    if (newSpec && (err = qb::files::MakeFSSpec(path, *newSpec)) && err != fnfErr)
        return err;
    return noErr;
}

} // namespace

ResFileRefNum FSpOpenResFile(const FSSpec* spec, SInt8 permission)
{
    std::string path;
    OSErr err = spec ? qb::files::PathOf(*spec, path) : OSErr(paramErr);
    if (err) {
        SetError(err);
        return -1;
    }
    return qb::res::OpenResFileAtPath(path, permission);
}

ResFileRefNum FSOpenResFile(const FSRef* ref, SInt8 permission)
{
    std::string path;
    OSErr err = ref ? qb::files::PathOf(*ref, path) : OSErr(paramErr);
    if (err) {
        SetError(err);
        return -1;
    }
    return qb::res::OpenResFileAtPath(path, permission);
}

OSErr FSOpenResourceFile(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName,
    SInt8 permissions, ResFileRefNum* refNum)
{
    // Set first, so the early error return also leaves the caller with -1.
    if (refNum)
        *refNum = -1;
    const ForkKind kind = KindOfFork(forkNameLength, forkName);
    std::string path;
    OSErr err = ref && kind != ForkKind::Bad ? qb::files::PathOf(*ref, path) : OSErr(paramErr);
    if (err)
        return SetError(err);
    ResFileRefNum n = kind == ForkKind::Data ? qb::res::OpenBareResFileAtPath(path, permissions)
                                             : qb::res::OpenResFileAtPath(path, permissions);
    if (refNum)
        *refNum = n;
    return ResError();
}

void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag)
{
    std::string path;
    OSErr err = spec ? qb::files::PathOf(*spec, path) : OSErr(paramErr);
    if (err) {
        SetError(err);
        return;
    }
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        // dupFNErr is tolerated because the file may have appeared since the stat call; the
        // resource fork is then added to it.
        if ((err = FSpCreate(spec, creator, fileType, scriptTag)) && err != dupFNErr) {
            SetError(err);
            return;
        }
    }
    qb::res::CreateResFileAtPath(path);
}

void FSCreateResFile(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef, FSSpec* newSpec)
{
    SetError(CreateWithMap(
        parentRef, nameLength, name, whichInfo, catalogInfo, ForkKind::Resource, newRef, newSpec));
}

OSErr FSCreateResourceFile(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
    FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, UniCharCount forkNameLength,
    const UniChar* forkName, FSRef* newRef, FSSpec* newSpec)
{
    return SetError(CreateWithMap(parentRef, nameLength, name, whichInfo, catalogInfo,
        KindOfFork(forkNameLength, forkName), newRef, newSpec));
}

OSErr FSCreateResourceFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, UInt32)
{
    std::string path;
    // An empty fork name, accepted elsewhere as the data fork, gives paramErr here.
    OSErr err = ref && KindOfFork(forkNameLength, forkName) == ForkKind::Resource
        ? qb::files::PathOf(*ref, path)
        : OSErr(paramErr);
    if (err)
        return SetError(err);
    struct stat st { };
    // The file itself must exist. CreateResFileAtPath takes fnfErr as a missing fork and would go
    // on to write one.
    if (::stat(path.c_str(), &st) != 0)
        return SetError(ErrnoToOSErr(errno));
    qb::res::CreateResFileAtPath(path);
    return ResError();
}
