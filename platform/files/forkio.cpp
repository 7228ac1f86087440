// Open forks: the data fork of a plain file is read and written in place through a descriptor;
// the data fork of an AppleSingle file and every resource fork are held in memory and written
// back as a whole (atomically) on flush and close.
#include "platform/files/catalog.h"

#include "platform/base/intlimits.h"
#include "platform/files/forks.h"
#include "platform/files/posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace qb::files;
using namespace qb::files::detail;
using namespace qb::files::posix;

namespace {

// Keeps a table of open forks, keyed by reference number, behind both the FSRef calls and the
// older FSSpec ones. OpenAt checks access, takes a write lock unless the sharing mode asks for
// none, loads or opens the fork and enters it in gForks; later calls look the entry up by its
// number and work on it. Held forks change in memory, and WriteBack finds the file's path by node
// when it stores them. Plain forks closed after writing are queued in gUnsynced until
// FSFlushVolume syncs them.
const char16_t kResourceForkName[] = u"RESOURCE_FORK";
constexpr size_t kResourceForkNameLength = 13;
// An AppleSingle container addresses its entries with 32-bit offsets.
constexpr uint64_t kMaxBufferedData = kMaxSInt32;

// Either `fd` is open and `buffer` unused, or `fd` is -1 and the whole fork is in `buffer`; Held
// tells the two apart.
struct OpenFork {
    uint32_t node = 0;
    bool resource = false;
    bool canWrite = false;
    int fd = -1; // plain data fork
    std::vector<uint8_t> buffer; // held fork
    // The buffer holds changes that WriteBack has not stored; stays set when storing fails, so a
    // later flush tries again.
    bool dirty = false;
    // Set by a completed write or resize. For a plain fork, closing and volume flushes look at it
    // to decide on syncing.
    bool written = false;
    int64_t mark = 0;
    // Lock ID from LockForWriting, or -1 for a read-only or shared-write fork.
    int lock = -1;
};

// A std::map keeps its elements in place, so an OpenFork pointer stays valid while other forks are
// opened or closed.
std::map<SInt16, OpenFork> gForks;
SInt16 gNextRefNum = 100;
// Paths of plain files written and closed without an fsync.
std::set<std::string> gUnsynced;

// The opening of every entry point on an open fork: rfNumErr for a number that names no open
// fork, wrPermErr when writing to a fork that was not opened for it.
OSErr FindFork(FSIORefNum refNum, bool forWriting, OpenFork** fork)
{
    auto it = gForks.find(refNum);
    if (it == gForks.end())
        return rfNumErr;
    if (forWriting && !it->second.canWrite)
        return wrPermErr;
    *fork = &it->second;
    return noErr;
}

bool Held(const OpenFork& f) { return f.fd < 0; }

int64_t SizeOf(const OpenFork& f)
{
    if (Held(f))
        return int64_t(f.buffer.size());
    struct stat st;
    return ::fstat(f.fd, &st) == 0 ? int64_t(st.st_size) : 0;
}

uint64_t Limit(const OpenFork& f)
{
    if (!Held(f))
        return uint64_t(INT64_MAX);
    return f.resource ? qb::forks::kMaxForkSize : kMaxBufferedData;
}

// The absolute position a positioning mode names (cache hint bits are ignored).
OSErr Position(const OpenFork& f, UInt16 mode, SInt64 offset, int64_t& pos)
{
    // With the mark at 10 in a 100-byte fork, offset -4 gives 6 from the mark and 96 from the end;
    // fsAtMark ignores the offset. A position past the end passes, and each caller decides what it
    // means.
    switch (mode & 0x03) {
    case fsAtMark:
        pos = f.mark;
        break;
    case fsFromStart:
        pos = offset;
        break;
    case fsFromLEOF:
        pos = SizeOf(f) + offset;
        break;
    case fsFromMark:
        pos = f.mark + offset;
        break;
    }
    return pos < 0 ? OSErr(posErr) : OSErr(noErr);
}

// The opening of the entry points that work at a position: the open fork, then the position
// its mode and offset name (posErr before the start).
OSErr FindForkAt(
    FSIORefNum refNum, bool forWriting, UInt16 mode, SInt64 offset, OpenFork** fork, int64_t& pos)
{
    if (OSErr e = FindFork(refNum, forWriting, fork))
        return e;
    return Position(**fork, mode, offset, pos);
}

OSErr WriteBack(OpenFork& f)
{
    if (!Held(f) || !f.dirty)
        return noErr;
    std::string path;
    // The path is looked up now, since the file may have been moved since it was opened.
    if (OSErr e = NodePath(f.node, path))
        return e;
    OSErr e = f.resource ? qb::forks::WriteResourceFork(path, f.buffer)
                         : qb::forks::WriteDataFork(path, f.buffer);
    if (e == noErr)
        f.dirty = false;
    return e;
}

SInt16 NewRefNum()
{
    // Numbers run from 100 to 32000 and then start over, skipping those in use, so a number just
    // closed is normally not the next one given. 32000 tries cover all 31901 values, and 0 reports
    // that none is free.
    for (int tries = 0; tries < 32000; ++tries) {
        SInt16 r = gNextRefNum;
        gNextRefNum = gNextRefNum >= 32000 ? SInt16(100) : SInt16(gNextRefNum + 1);
        if (!gForks.count(r))
            return r;
    }
    return 0;
}

OSErr OpenAt(const std::string& path, bool resource, SInt8 permission, FSIORefNum* refNum)
{
    if (!refNum)
        return paramErr;
    *refNum = 0;
    struct stat st;
    if (OSErr e = Stat(path, st))
        return e;
    if (S_ISDIR(st.st_mode))
        return notAFileErr;
    if (permission < fsCurPerm || permission > fsRdWrShPerm)
        return paramErr;
    uint32_t node = 0;
    if (OSErr e = Intern(path, st, node))
        return e;

    OpenFork f;
    f.node = node;
    f.resource = resource;
    // fsCurPerm counts as a wish to write here and falls back to reading below.
    bool wantWrite = permission != fsRdPerm;
    if (wantWrite) {
        OSErr err = noErr;
        // Shared writing takes no lock and checks just that the file and its volume can be
        // written; the other modes need the fork's exclusive lock. The lock comes before the fork
        // is read, so the buffer reflects the content it guards.
        if (permission == fsRdWrShPerm) {
            bool roVolume = false;
            if (WriteProtected(path, st, &roVolume))
                err = roVolume ? wPrErr : wrPermErr;
        } else {
            f.lock = qb::forks::LockForWriting(
                path, err, resource ? qb::forks::Fork::Resource : qb::forks::Fork::Data);
        }
        if (err == noErr)
            f.canWrite = true;
        else if (permission != fsCurPerm)
            return err; // fsCurPerm settles for reading
    }
    // Gives the lock back. `f.fd` is not closed here, so a failure after open() has succeeded must
    // do that first.
    auto fail = [&](OSErr e) {
        if (f.lock >= 0)
            qb::forks::Unlock(f.lock);
        return e;
    };
    if (resource) {
        // An item without a resource fork gives an empty buffer and no error.
        if (OSErr e = qb::forks::ReadResourceFork(path, f.buffer))
            return fail(e);
    } else if (qb::forks::Find(path) == qb::forks::Container::AppleSingle) {
        if (OSErr e = qb::forks::ReadDataFork(path, f.buffer))
            return fail(e);
    } else {
        f.fd = ::open(path.c_str(), (f.canWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (f.fd < 0)
            return fail(ErrnoToOSErr(errno, f.canWrite));
    }
    SInt16 r = NewRefNum();
    if (r == 0) {
        if (f.fd >= 0)
            ::close(f.fd);
        return fail(tmfoErr);
    }
    gForks[r] = std::move(f);
    *refNum = r;
    return noErr;
}

} // namespace

namespace qb::files::detail {

bool HasOpenForks(const std::string& path)
{
    // Goes by the path each node has now; forks whose node has no path are passed over.
    for (auto& [r, f] : gForks) {
        std::string p;
        if (NodePath(f.node, p) == noErr && p == path)
            return true;
    }
    return false;
}

void NoteWritten(const std::string& path) { gUnsynced.insert(path); }

} // namespace qb::files::detail

OSErr FSGetDataForkName(HFSUniStr255* dataForkName)
{
    if (!dataForkName)
        return paramErr;
    dataForkName->length = 0;
    return noErr;
}

OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName)
{
    if (!resourceForkName)
        return paramErr;
    resourceForkName->length = UInt16(kResourceForkNameLength);
    std::copy(kResourceForkName, kResourceForkName + kResourceForkNameLength, resourceForkName->unicode);
    return noErr;
}

OSErr FSOpenFork(const FSRef* ref, UniCharCount forkNameLength, const UniChar* forkName, SInt8 permissions,
    FSIORefNum* forkRefNum)
{
    bool resource = false;
    // An empty name means the data fork. The resource fork's name must match exactly, case
    // included; any other is errFSForkNotFound.
    if (forkNameLength != 0) {
        if (!forkName || forkNameLength != kResourceForkNameLength
            || !std::equal(forkName, forkName + forkNameLength, kResourceForkName))
            return errFSForkNotFound;
        resource = true;
    }
    std::string path;
    if (OSErr e = ResolveRef(ref, path))
        return e;
    return OpenAt(path, resource, permissions, forkRefNum);
}

OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
    void* buffer, ByteCount* actualCount)
{
    if (actualCount)
        *actualCount = 0;
    OpenFork* f = nullptr;
    int64_t pos = 0;
    if (OSErr e = FindForkAt(forkRefNum, false, positionMode, positionOffset, &f, pos))
        return e;
    if (requestCount > 0 && !buffer)
        return paramErr;
    int64_t size = SizeOf(*f);
    // In a 100-byte fork, 20 bytes asked for at 90 give 10, leave the mark at 100 and return
    // eofErr with the data delivered.
    size_t n = pos >= size ? 0 : size_t(std::min<int64_t>(requestCount, size - pos));
    if (Held(*f)) {
        if (n)
            std::memcpy(buffer, f->buffer.data() + pos, n);
    } else {
        // pread() may deliver less than asked or be interrupted, so it repeats until `n` bytes are
        // in. Zero means the file shrank after its size was taken.
        size_t done = 0;
        while (done < n) {
            ssize_t got
                = ::pread(f->fd, static_cast<uint8_t*>(buffer) + done, n - done, off_t(pos + int64_t(done)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return ErrnoToOSErr(errno);
            if (got == 0)
                break;
            done += size_t(got);
        }
        n = done;
    }
    // A read that starts past the end pulls the mark back to the end.
    f->mark = pos > size ? size : pos + int64_t(n);
    if (actualCount)
        *actualCount = ByteCount(n);
    return n < requestCount ? OSErr(eofErr) : OSErr(noErr);
}

OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
    const void* buffer, ByteCount* actualCount)
{
    if (actualCount)
        *actualCount = 0;
    OpenFork* f = nullptr;
    int64_t pos = 0;
    if (OSErr e = FindForkAt(forkRefNum, true, positionMode, positionOffset, &f, pos))
        return e;
    if (requestCount > 0 && !buffer)
        return paramErr;
    if (uint64_t(pos) + requestCount > Limit(*f))
        return writErr; // too large for the fork's format: nothing is written
    if (Held(*f)) {
        // Writing 4 bytes at 16 in a 10-byte buffer grows it to 20 and fills 10 to 15 with zeros.
        if (uint64_t(pos) + requestCount > f->buffer.size())
            f->buffer.resize(size_t(pos) + requestCount, 0);
        if (requestCount)
            std::memcpy(f->buffer.data() + pos, buffer, requestCount);
        f->dirty = true;
    } else {
        size_t done = 0;
        while (done < requestCount) {
            ssize_t w = ::pwrite(f->fd, static_cast<const uint8_t*>(buffer) + done, requestCount - done,
                off_t(pos + int64_t(done)));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                // Bytes already written stay, so mark and count report how far it got.
                f->mark = pos + int64_t(done);
                if (actualCount)
                    *actualCount = ByteCount(done);
                return ErrnoToOSErr(errno, true);
            }
            done += size_t(w);
        }
    }
    f->written = true;
    f->mark = pos + int64_t(requestCount);
    if (actualCount)
        *actualCount = requestCount;
    return noErr;
}

OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position)
{
    OpenFork* f = nullptr;
    if (OSErr e = FindFork(forkRefNum, false, &f))
        return e;
    if (!position)
        return paramErr;
    *position = f->mark;
    return noErr;
}

OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset)
{
    OpenFork* f = nullptr;
    int64_t pos = 0;
    if (OSErr e = FindForkAt(forkRefNum, false, positionMode, positionOffset, &f, pos))
        return e;
    int64_t size = SizeOf(*f);
    // A 100-byte fork asked for position 150 ends up at 100 with eofErr; moving the mark does not
    // extend a fork.
    if (pos > size) {
        f->mark = size;
        return eofErr;
    }
    f->mark = pos;
    return noErr;
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize)
{
    OpenFork* f = nullptr;
    if (OSErr e = FindFork(forkRefNum, false, &f))
        return e;
    if (!forkSize)
        return paramErr;
    *forkSize = SizeOf(*f);
    return noErr;
}

OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset)
{
    OpenFork* f = nullptr;
    // The position worked out is the new size: fsFromLEOF with -10 cuts ten bytes off. Growth
    // reads as zeros in either kind of fork.
    int64_t size = 0;
    if (OSErr e = FindForkAt(forkRefNum, true, positionMode, positionOffset, &f, size))
        return e;
    if (uint64_t(size) > Limit(*f))
        return writErr;
    if (Held(*f)) {
        f->buffer.resize(size_t(size), 0);
        f->dirty = true;
    } else if (::ftruncate(f->fd, off_t(size)) != 0) {
        return ErrnoToOSErr(errno, true);
    }
    f->written = true;
    // Keeps the mark within the fork after it shrinks.
    f->mark = std::min(f->mark, size);
    return noErr;
}

OSErr FSFlushFork(FSIORefNum forkRefNum)
{
    OpenFork* f = nullptr;
    if (OSErr e = FindFork(forkRefNum, false, &f))
        return e;
    if (!Held(*f))
        return ::fsync(f->fd) == 0 ? OSErr(noErr) : ErrnoToOSErr(errno, true);
    return WriteBack(*f);
}

OSErr FSCloseFork(FSIORefNum forkRefNum)
{
    auto it = gForks.find(forkRefNum);
    if (it == gForks.end())
        return rfNumErr;
    OpenFork& f = it->second;
    // Write-back must come before Unlock, while other writers are still kept out. The reference
    // number ends with this call even when storing fails.
    OSErr e = WriteBack(f);
    if (f.fd >= 0) {
        // Closing does not sync; the path goes on the list FSFlushVolume works through.
        if (f.written) {
            std::string path;
            if (NodePath(f.node, path) == noErr)
                NoteWritten(path);
        }
        if (::close(f.fd) != 0 && e == noErr)
            e = ErrnoToOSErr(errno, true);
    }
    if (f.lock >= 0)
        qb::forks::Unlock(f.lock);
    gForks.erase(it);
    return e;
}

// ---- the older calls ----

OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, SInt16* refNum)
{
    if (!spec)
        return paramErr;
    std::string path;
    if (OSErr e = SpecPath(*spec, path))
        return e;
    return OpenAt(path, false, permission, refNum);
}

OSErr FSpOpenRF(const FSSpec* spec, SInt8 permission, SInt16* refNum)
{
    if (!spec)
        return paramErr;
    std::string path;
    if (OSErr e = SpecPath(*spec, path))
        return e;
    return OpenAt(path, true, permission, refNum);
}

OSErr FSRead(SInt16 refNum, long* count, void* buffPtr)
{
    // `count` carries the request in and the bytes moved out, also when the read fails. The range
    // check comes first, since the request is cast to ByteCount.
    if (!count || *count < 0 || *count > long(UINT32_MAX))
        return paramErr;
    ByteCount actual = 0;
    OSErr e = FSReadFork(refNum, fsAtMark, 0, ByteCount(*count), buffPtr, &actual);
    *count = long(actual);
    return e;
}

OSErr FSWrite(SInt16 refNum, long* count, const void* buffPtr)
{
    if (!count || *count < 0 || *count > long(UINT32_MAX))
        return paramErr;
    ByteCount actual = 0;
    OSErr e = FSWriteFork(refNum, fsAtMark, 0, ByteCount(*count), buffPtr, &actual);
    *count = long(actual);
    return e;
}

OSErr SetFPos(SInt16 refNum, short posMode, long posOff)
{
    return FSSetForkPosition(refNum, UInt16(posMode), posOff);
}

OSErr GetFPos(SInt16 refNum, long* filePos)
{
    SInt64 pos = 0;
    OSErr e = FSGetForkPosition(refNum, &pos);
    if (filePos)
        *filePos = long(pos);
    return e;
}

OSErr SetEOF(SInt16 refNum, long logEOF)
{
    // Checked before the reference number, so a negative size gives posErr even when no such fork
    // is open.
    if (logEOF < 0)
        return posErr;
    return FSSetForkSize(refNum, fsFromStart, logEOF);
}

OSErr GetEOF(SInt16 refNum, long* logEOF)
{
    SInt64 size = 0;
    OSErr e = FSGetForkSize(refNum, &size);
    if (logEOF)
        *logEOF = long(size);
    return e;
}

OSErr FSClose(SInt16 refNum) { return FSCloseFork(refNum); }

OSErr FSFlushVolume(FSVolumeRefNum vRefNum)
{
    // 0 stands for all volumes: `vol` stays null and no path is passed over for its volume.
    const Volume* vol = vRefNum == 0 ? nullptr : VolumeByRefNum(vRefNum);
    if (vRefNum != 0 && !vol)
        return nsvErr;
    OSErr result = noErr;
    for (auto it = gUnsynced.begin(); it != gUnsynced.end();) {
        struct stat st;
        if (::stat(it->c_str(), &st) != 0) {
            it = gUnsynced.erase(it);
            continue;
        }
        if (vol && VolumeOf(*it, st).vRefNum != vol->vRefNum) {
            ++it;
            continue;
        }
        Fd fd(::open(it->c_str(), O_RDONLY | O_CLOEXEC));
        // fsync() gives EINVAL for files that cannot be synced, which is no failure here. The
        // first other error is kept while the loop goes on.
        if (fd.ok() && ::fsync(fd.get()) != 0 && errno != EINVAL && result == noErr)
            result = ErrnoToOSErr(errno, true);
        it = gUnsynced.erase(it);
    }
    // Open plain forks are synced whichever volume they lie on.
    for (auto& [r, f] : gForks)
        if (f.fd >= 0 && f.written)
            ::fsync(f.fd);
    return result;
}

OSErr FlushVol(ConstStr63Param, SInt16 vRefNum) { return FSFlushVolume(vRefNum); }
