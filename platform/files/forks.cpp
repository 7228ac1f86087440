// AppleSingle/AppleDouble containers, atomic container writes and the fork write locks.
#include "platform/files/forks.h"

#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"
#include "platform/files/dates.h"
#include "platform/files/files.h"
#include "platform/files/posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qb::forks {

using files::ErrnoToOSErr;
using namespace files::posix;

namespace {

// Stores forks, Finder information and dates in AppleSingle files or "._" sidecars, and replaces
// files without a half-written state showing under their name. Find decides which container an
// item has. Entry readers check the table through OpenContainer and fetch the one entry they need,
// while container writers load or start a whole Image, set an entry and go through WriteImage to
// WriteAtomic. Each such write puts a new inode in place by rename, and gLocks knows files by
// device and inode, so WriteAtomic also moves this program's locks to the new file.
constexpr size_t kHeaderSize = 26; // magic, version, 16 filler bytes, entry count
constexpr size_t kEntrySize = 12;
constexpr uint32_t kVersion1 = 0x00010000;
// Unix time at the start of 2000 in UTC, the zero point of the dates stored in containers.
constexpr int64_t kUnixFrom2000 = 946684800;
// Entries are addressed with 32-bit offsets; keep the whole container below that.
constexpr uint64_t kMaxContainer = kMaxUInt32;

// How many of the coming WriteAtomic calls are made to fail on purpose, halfway through.
int gFailWrites = 0;
qb::forks::WriteStepHook gWriteStepHook = nullptr;

// Reports progress in WriteAtomic: 1 before any data, 2 after the first half, 3 after the sync, 4
// once the new file is in place.
void Step(int step)
{
    if (gWriteStepHook)
        gWriteStepHook(step);
}

struct EntryRef {
    uint32_t id = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Checks the header and entry table in `head` (the first bytes of a container of `fileSize`
// bytes). `needed` is set when the table runs past `head`, so the caller can read more.
OSErr ParseTable(const uint8_t* head, size_t headSize, uint64_t fileSize, uint32_t& magic,
    std::vector<EntryRef>& entries, size_t* needed = nullptr)
{
    ByteReader r(head, headSize);
    magic = r.u32();
    uint32_t version = r.u32();
    r.skip(16);
    uint16_t count = r.u16();
    if (!r.ok() || (magic != kAppleSingleMagic && magic != kAppleDoubleMagic)
        || (version != kContainerVersion && version != kVersion1))
        return ioErr;
    // Three entries end the table at 26 + 3 * 12 = 62.
    size_t tableEnd = kHeaderSize + size_t(count) * kEntrySize;
    if (tableEnd > fileSize)
        return ioErr;
    // A short `head` is an error unless the caller passed `needed`. Then the call returns noErr
    // with `entries` untouched, and the caller must parse again with at least that many bytes.
    if (tableEnd > headSize) {
        if (needed) {
            *needed = tableEnd;
            return noErr;
        }
        return ioErr;
    }
    entries.clear();
    for (uint16_t i = 0; i < count; ++i) {
        EntryRef e;
        e.id = r.u32();
        e.offset = r.u32();
        e.length = r.u32();
        if (!r.ok() || e.id == 0)
            return ioErr;
        // Added in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in 32 bits and
        // pass.
        if (uint64_t(e.offset) + e.length > fileSize)
            return ioErr;
        // An entry with data may not start inside the header or table; an empty one holds no
        // bytes, so its offset may point there.
        if (e.length > 0 && e.offset < tableEnd)
            return ioErr;
        // IDs must be unique, because lookups take the first match.
        for (const EntryRef& o : entries)
            if (o.id == e.id)
                return ioErr;
        entries.push_back(e);
    }
    if (needed)
        *needed = 0;
    return noErr;
}

// An open container file with its entry table read and checked.
struct ContainerFile {
    Fd fd;
    uint64_t size = 0;
    uint32_t magic = 0;
    std::vector<EntryRef> entries;

    const EntryRef* find(uint32_t id) const
    {
        for (const EntryRef& e : entries)
            if (e.id == id)
                return &e;
        return nullptr;
    }
    OSErr read(const EntryRef& e, std::vector<uint8_t>& out) const
    {
        // ParseTable has held the length against the file size, so a damaged table cannot ask for
        // more memory than the file is long.
        out.resize(e.length);
        return ReadAt(fd.get(), e.offset, out.data(), out.size());
    }
};

OSErr OpenContainer(const std::string& file, ContainerFile& c)
{
    c.fd = Fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!c.fd.ok())
        return ErrnoToOSErr(errno);
    struct stat st;
    if (::fstat(c.fd.get(), &st) != 0)
        return ErrnoToOSErr(errno);
    if (!S_ISREG(st.st_mode))
        return ioErr;
    c.size = uint64_t(st.st_size);
    // 512 bytes hold a table of up to 40 entries (26 + 480 = 506). A longer one sets `needed`, and
    // the second pass reads exactly the header and table.
    std::vector<uint8_t> head(size_t(std::min<uint64_t>(c.size, 512)));
    if (OSErr e = ReadAt(c.fd.get(), 0, head.data(), head.size()))
        return e;
    size_t needed = 0;
    if (OSErr e = ParseTable(head.data(), head.size(), c.size, c.magic, c.entries, &needed))
        return e;
    if (needed) {
        head.resize(needed);
        if (OSErr e = ReadAt(c.fd.get(), 0, head.data(), head.size()))
            return e;
        if (OSErr e = ParseTable(head.data(), head.size(), c.size, c.magic, c.entries))
            return e;
    }
    return noErr;
}

OSErr ReadImage(const std::string& file, Image& image)
{
    std::vector<uint8_t> bytes;
    if (OSErr e = ReadFile(file, bytes))
        return e;
    return Parse(bytes.data(), bytes.size(), image);
}

bool IsAppleSingle(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the fstat() below then
    // turns it away.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.ok())
        return false;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < off_t(kHeaderSize))
        return false;
    uint8_t head[8];
    if (ReadAt(fd.get(), 0, head, sizeof head) != noErr)
        return false;
    ByteReader r(head, sizeof head);
    uint32_t magic = r.u32();
    uint32_t version = r.u32();
    return magic == kAppleSingleMagic && (version == kContainerVersion || version == kVersion1);
}

// The file whose data fork `path` names: symbolic links are followed.
OSErr Target(const std::string& path, std::string& target, struct stat& st)
{
    // Filled in even when Stat fails, so WriteDataFork knows which file to create.
    target = FollowLink(path);
    return Stat(target, st);
}

// The item whose resource fork and Finder information `path` names. A symbolic link is an item
// of its own (an alias file): its information lives only in its own sidecar. `st` describes
// what the link leads to when it leads somewhere.
OSErr Item(const std::string& path, std::string& item, struct stat& st, bool& isLink)
{
    item = path;
    if (OSErr e = Lstat(path, st))
        return e;
    isLink = S_ISLNK(st.st_mode);
    if (isLink) {
        struct stat target;
        if (::stat(path.c_str(), &target) == 0)
            st = target;
    }
    return noErr;
}

// ---- locks ----

struct Lock {
    // Stays the same for the life of the lock; `fd`, `dev` and `ino` change when WriteAtomic
    // replaces the file.
    int id = 0;
    // The lock belongs to this descriptor, and closing it gives the lock up.
    int fd = -1;
    Fork fork = Fork::Resource;
    dev_t dev = 0;
    ino_t ino = 0;
};
std::vector<Lock> gLocks;
int gNextLockId = 1;

// One byte per fork near the top of the offset range, data at LLONG_MAX - 16 and resource at
// LLONG_MAX - 15, so the two can be locked apart and the locked bytes lie far from content.
off_t LockOffset(Fork f) { return off_t(LLONG_MAX - 16) + (f == Fork::Data ? 0 : 1); }

int TryLock(int fd, Fork f)
{
    struct flock fl { };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = LockOffset(f);
    fl.l_len = 1;
    // Open-file-description locks require a zero l_pid. They are tied to the open description, so
    // closing some other descriptor of the same file does not drop them, as it would classic
    // record locks.
    fl.l_pid = 0;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return 0;
    return errno;
}

bool HeldByUs(dev_t dev, ino_t ino, Fork f)
{
    for (const Lock& l : gLocks)
        if (l.dev == dev && l.ino == ino && l.fork == f)
            return true;
    return false;
}

// Holds the fork's lock for the duration of a container write when the caller has none.
class WriteGuard {
public:
    OSErr acquire(const std::string& file, const struct stat& st, Fork f)
    {
        // These locks conflict even within one process, so taking one that an open fork already
        // holds would fail against ourselves. `id_` then stays -1 and the destructor leaves the
        // other lock alone.
        if (HeldByUs(st.st_dev, st.st_ino, f))
            return noErr;
        OSErr err = noErr;
        id_ = LockForWriting(file, err, f);
        return id_ < 0 ? err : OSErr(noErr);
    }
    ~WriteGuard()
    {
        if (id_ >= 0)
            Unlock(id_);
    }

private:
    int id_ = -1;
};

// Sixteen bytes in the order created, modified, backed up, accessed.
std::vector<uint8_t> DatesEntry(int32_t created, int32_t modified, int32_t accessed)
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.s32(created);
    w.s32(modified);
    w.s32(int32_t(0x80000000u)); // never backed up
    w.s32(accessed);
    return out;
}

int32_t To2000(int64_t unixSeconds)
{
    // 946684860 becomes 60. The lowest value, INT32_MIN, is left out because the backup date uses
    // it for "never".
    int64_t s = unixSeconds - kUnixFrom2000;
    return int32_t(std::clamp<int64_t>(s, INT32_MIN + 1, INT32_MAX));
}

// Keeps the creation date of an AppleSingle file across rewrites (each rewrite is a new inode).
void EnsureDates(Image& image, const std::string& file, const struct stat* st)
{
    // Dates already present win; without `st` the file is new and gets the present time for all
    // three.
    if (image.find(kEntryDates))
        return;
    int64_t now = dates::Now().tv_sec;
    int64_t created = now, modified = now, accessed = now;
    if (st) {
        created = BirthTime(file, *st).tv_sec;
        modified = st->st_mtim.tv_sec;
        accessed = st->st_atim.tv_sec;
    }
    image.set(kEntryDates, DatesEntry(To2000(created), To2000(modified), To2000(accessed)));
}

OSErr CheckSize(const Image& image)
{
    // Summed in 64 bits. Passing this check is what lets Build narrow offsets, lengths and the
    // entry count to their field widths.
    uint64_t total = kHeaderSize + image.entries.size() * kEntrySize;
    for (const Entry& e : image.entries)
        total += e.bytes.size();
    if (total > kMaxContainer || image.entries.size() > kMaxUInt16)
        return writErr;
    return noErr;
}

// Writes `bytes` over `path` (see WriteFileAtomically); a new file gets `newMode`.
OSErr WriteAtomic(const std::string& path, const std::vector<uint8_t>& bytes, mode_t newMode)
{
    // The sequence is temporary file, sync, lock hand-over, rename, folder sync. Up to the rename,
    // a failure removes the temporary file and leaves the old one and its locks as they were.
    std::string dir = Dirname(path);
    std::string base = Basename(path);
    // Keep the temporary name within NAME_MAX, cutting at a character boundary.
    const size_t maxBase = NAME_MAX - 11;
    // The suffix ".tmp-XXXXXX" takes 11 bytes. The loop steps back over UTF-8 continuation bytes
    // (10xxxxxx), so no character is split.
    if (base.size() > maxBase) {
        size_t cut = maxBase;
        while (cut > 0 && (uint8_t(base[cut]) & 0xC0) == 0x80)
            --cut;
        base.resize(cut);
    }
    // In the same folder, because rename() cannot cross filesystems.
    std::string tmp = Join(dir, base + ".tmp-XXXXXX");

    struct stat old;
    bool hadOld = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    int raw = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (raw < 0)
        return errno == ENOENT ? OSErr(dirNFErr) : ErrnoToOSErr(errno, true);
    Fd fd(raw);
    auto fail = [&](OSErr e) {
        ::unlink(tmp.c_str());
        return e;
    };
    // mkostemp() creates files with mode 0600. An existing file's permission bits are carried
    // over, and `newMode` counts just for new ones.
    if (::fchmod(fd.get(), hadOld ? (old.st_mode & 07777) : newMode) != 0)
        return fail(ErrnoToOSErr(errno, true));

    if (gFailWrites > 0) {
        --gFailWrites;
        WriteAll(fd.get(), bytes.data(), bytes.size() / 2);
        return fail(ioErr);
    }
    Step(1);
    // Split so that the hook can be called with half the data written.
    const size_t half = bytes.size() / 2;
    if (OSErr e = WriteAll(fd.get(), bytes.data(), half))
        return fail(e);
    Step(2);
    if (OSErr e = WriteAll(fd.get(), bytes.data() + half, bytes.size() - half))
        return fail(e);
    // Must come before the rename, or a crash could leave the final name on a file whose data had
    // not reached the disk.
    if (::fsync(fd.get()) != 0)
        return fail(ErrnoToOSErr(errno, true));
    Step(3);

    // Locks held on the old file move to the new one before it takes the old one's place.
    std::vector<std::pair<size_t, int>> moved;
    auto dropMoved = [&] {
        for (auto& m : moved)
            ::close(m.second);
    };
    if (hadOld) {
        // Each lock gets a descriptor of its own on the new file, so that it can be given up
        // separately. The old descriptors stay open and locked, and gLocks unchanged, until the
        // rename has worked.
        for (size_t i = 0; i < gLocks.size(); ++i) {
            if (gLocks[i].dev != old.st_dev || gLocks[i].ino != old.st_ino)
                continue;
            int nfd = ::open(tmp.c_str(), O_RDWR | O_CLOEXEC);
            if (nfd < 0 || TryLock(nfd, gLocks[i].fork) != 0) {
                if (nfd >= 0)
                    ::close(nfd);
                dropMoved();
                return fail(opWrErr);
            }
            moved.emplace_back(i, nfd);
        }
    }
    struct stat fresh;
    if (::fstat(fd.get(), &fresh) != 0) {
        dropMoved();
        return fail(ErrnoToOSErr(errno));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // Saved because close() and unlink() may change errno.
        int e = errno;
        dropMoved();
        return fail(ErrnoToOSErr(e, true));
    }
    Step(4);
    // The old locks are given up after the rename, so the file stays locked under its name
    // throughout. Entries keep their IDs, which lets open forks and WriteGuard unlock them later.
    for (auto& m : moved) {
        ::close(gLocks[m.first].fd);
        gLocks[m.first].fd = m.second;
        gLocks[m.first].dev = fresh.st_dev;
        gLocks[m.first].ino = fresh.st_ino;
    }
    // Makes the rename itself last through a crash. An error from here comes back with the new
    // content already in place.
    return FsyncDir(dir);
}

OSErr WriteImage(const std::string& file, const Image& image, mode_t newMode)
{
    if (OSErr e = CheckSize(image))
        return e;
    return WriteAtomic(file, Build(image), newMode);
}

// Read and write bits without execute or special bits: 0755 gives 0644.
mode_t SidecarMode(const struct stat& st) { return st.st_mode & 0666; }

// Reads the container holding the forks of `file` (stat `st`), or starts a new sidecar image.
OSErr LoadForUpdate(const std::string& file, Container c, Image& image, std::string& where)
{
    if (c == Container::AppleDouble) {
        where = SidecarPath(file);
        return ReadImage(where, image);
    }
    if (c == Container::AppleSingle) {
        where = file;
        return ReadImage(where, image);
    }
    where = SidecarPath(file);
    image = Image();
    image.magic = kAppleDoubleMagic;
    return noErr;
}

// The opening of the readers of one item's entries: the container that holds its forks
// opened, `has` false (with noErr) when the item has none.
OSErr OpenContainerOf(const std::string& path, ContainerFile& cf, bool& has)
{
    has = false;
    std::string file;
    struct stat st;
    bool isLink = false;
    if (OSErr e = Item(path, file, st, isLink))
        return e;
    Container c = Find(file);
    if (c == Container::None)
        return noErr;
    if (OSErr e = OpenContainer(c == Container::AppleDouble ? SidecarPath(file) : file, cf))
        return e;
    has = true;
    return noErr;
}

OSErr ReadEntry(const std::string& path, uint32_t id, std::vector<uint8_t>& out, bool& found)
{
    found = false;
    out.clear();
    ContainerFile cf;
    bool has = false;
    if (OSErr e = OpenContainerOf(path, cf, has); e != noErr || !has)
        return e;
    const EntryRef* e = cf.find(id);
    if (!e)
        return noErr;
    found = true;
    return cf.read(*e, out);
}

// Replaces one entry of the container of `path`, making a sidecar when there is none.
OSErr UpdateEntry(const std::string& path, uint32_t id, std::vector<uint8_t> bytes)
{
    std::string file;
    struct stat st;
    bool isLink = false;
    if (OSErr e = Item(path, file, st, isLink))
        return e;
    Container c = Find(file);
    Image image;
    std::string where;
    if (OSErr e = LoadForUpdate(file, c, image, where))
        return e;
    image.set(id, std::move(bytes));
    if (c != Container::AppleSingle)
        return WriteImage(where, image, SidecarMode(st));
    // Finder information and dates are no content: the file keeps its modification time.
    EnsureDates(image, file, &st);
    if (OSErr e = WriteImage(where, image, SidecarMode(st)))
        return e;
    // Taken from the stat before the rewrite, since the replacement file starts with new times.
    struct timespec times[2] = { st.st_atim, st.st_mtim };
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    return noErr;
}

} // namespace

// ---- codec ----

const Entry* Image::find(uint32_t id) const
{
    for (const Entry& e : entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

Entry& Image::set(uint32_t id, std::vector<uint8_t> bytes)
{
    // Replaces in place, keeping the entry's position, or appends. The reference returned holds
    // until `entries` next grows.
    for (Entry& e : entries)
        if (e.id == id) {
            e.bytes = std::move(bytes);
            return e;
        }
    entries.push_back(Entry { id, std::move(bytes) });
    return entries.back();
}

OSErr Parse(const uint8_t* bytes, size_t size, Image& out)
{
    uint32_t magic = 0;
    std::vector<EntryRef> refs;
    // The whole container must be in memory, so its size serves as head and file size alike.
    // Parsing goes into locals first, leaving `out` untouched on failure.
    if (OSErr e = ParseTable(bytes, size, size, magic, refs))
        return e;
    out.magic = magic;
    out.entries.clear();
    for (const EntryRef& r : refs)
        out.entries.push_back(
            Entry { r.id, std::vector<uint8_t>(bytes + r.offset, bytes + r.offset + r.length) });
    return noErr;
}

std::vector<uint8_t> Build(const Image& image)
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.u32(image.magic);
    w.u32(kContainerVersion);
    w.zeros(16);
    w.u16(uint16_t(image.entries.size()));
    // The data of the small entries (Finder information, dates, ...) comes before the forks, so
    // that the file's type and creator lie near its start, where type sniffers look.
    std::vector<const Entry*> order;
    // The first pass picks the entries that are not forks, the second the forks; the table itself
    // keeps the image's order. Data of 5 bytes, a resource fork of 10 and Finder information of 32
    // land at 94, 99 and 62, as three entries end the table at 62.
    for (bool forks : { false, true })
        for (const Entry& e : image.entries)
            if ((e.id == kEntryData || e.id == kEntryResource) == forks)
                order.push_back(&e);
    uint32_t offset = uint32_t(kHeaderSize + image.entries.size() * kEntrySize);
    std::vector<uint32_t> offsets(image.entries.size());
    for (const Entry* e : order) {
        offsets[size_t(e - image.entries.data())] = offset;
        offset += uint32_t(e->bytes.size());
    }
    for (size_t i = 0; i < image.entries.size(); ++i) {
        w.u32(image.entries[i].id);
        w.u32(offsets[i]);
        w.u32(uint32_t(image.entries[i].bytes.size()));
    }
    for (const Entry* e : order)
        w.bytes(e->bytes.data(), e->bytes.size());
    return out;
}

// ---- where forks live ----

std::string SidecarPath(const std::string& path) { return Join(Dirname(path), "._" + Basename(path)); }

Container Find(const std::string& path)
{
    struct stat st;
    // A sidecar takes precedence over AppleSingle content. With lstat() a symbolic link is taken
    // neither as a sidecar nor as an AppleSingle file.
    if (::lstat(SidecarPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return Container::AppleDouble;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsAppleSingle(path))
        return Container::AppleSingle;
    return Container::None;
}

OSErr ReadResourceFork(const std::string& path, std::vector<uint8_t>& out)
{
    bool found = false;
    return ReadEntry(path, kEntryResource, out, found);
}

OSErr WriteResourceFork(const std::string& path, const std::vector<uint8_t>& fork)
{
    if (fork.size() > kMaxForkSize)
        return writErr;
    std::string file;
    struct stat st;
    bool isLink = false;
    OSErr err = Item(path, file, st, isLink);
    if (err == fnfErr) {
        // A new file with only a resource fork is one AppleSingle file.
        Image image;
        image.magic = kAppleSingleMagic;
        image.set(kEntryData, {});
        image.set(kEntryResource, fork);
        EnsureDates(image, file, nullptr);
        return WriteImage(file, image, DefaultFileMode());
    }
    if (err)
        return err;
    // A link to a folder may still have a resource fork, in the link's own sidecar.
    if (S_ISDIR(st.st_mode) && !isLink)
        return notAFileErr;
    // Lives to the end of the function, so the lock spans reading the container and replacing it.
    // A link's sidecar is written without one.
    WriteGuard guard;
    if (!isLink)
        if (OSErr e = guard.acquire(file, st, Fork::Resource))
            return e;

    Container c = Find(file);
    if (c == Container::None) {
        // Nothing stored and nothing to store, so no sidecar is made.
        if (fork.empty())
            return noErr;
        // An empty file can become AppleSingle, unless this program has its data fork locked: the
        // rename would leave that fork's descriptor on the old inode.
        if (!isLink && st.st_size == 0 && !HeldByUs(st.st_dev, st.st_ino, Fork::Data)) {
            Image image;
            image.magic = kAppleSingleMagic;
            image.set(kEntryData, {});
            image.set(kEntryResource, fork);
            EnsureDates(image, file, &st);
            return WriteImage(file, image, DefaultFileMode());
        }
    }
    Image image;
    std::string where;
    if (OSErr e = LoadForUpdate(file, c, image, where))
        return e;
    image.set(kEntryResource, fork);
    if (c == Container::AppleSingle)
        EnsureDates(image, file, &st);
    return WriteImage(where, image, SidecarMode(st));
}

OSErr ReadDataFork(const std::string& path, std::vector<uint8_t>& out)
{
    std::string file;
    struct stat st;
    if (OSErr e = Target(path, file, st))
        return e;
    if (S_ISDIR(st.st_mode))
        return notAFileErr;
    if (Find(file) == Container::AppleSingle) {
        bool found = false;
        return ReadEntry(file, kEntryData, out, found);
    }
    return ReadFile(file, out);
}

OSErr WriteDataFork(const std::string& path, const std::vector<uint8_t>& data)
{
    std::string file;
    struct stat st;
    OSErr err = Target(path, file, st);
    if (err == fnfErr)
        return WriteAtomic(file, data, DefaultFileMode());
    if (err)
        return err;
    if (S_ISDIR(st.st_mode))
        return notAFileErr;
    WriteGuard guard;
    if (OSErr e = guard.acquire(file, st, Fork::Data))
        return e;
    if (IsAppleSingle(file)) {
        Image image;
        if (OSErr e = ReadImage(file, image))
            return e;
        image.set(kEntryData, data);
        EnsureDates(image, file, &st);
        return WriteImage(file, image, DefaultFileMode());
    }
    return WriteAtomic(file, data, DefaultFileMode());
}

OSErr ReadFinderInfo(const std::string& path, std::array<uint8_t, 32>& info, bool& found)
{
    info.fill(0);
    std::vector<uint8_t> bytes;
    if (OSErr e = ReadEntry(path, kEntryFinderInfo, bytes, found))
        return e;
    // A short entry is padded with zeros and a long one cut at 32 bytes.
    std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), 32), info.begin());
    return noErr;
}

OSErr WriteFinderInfo(const std::string& path, const std::array<uint8_t, 32>& info)
{
    return UpdateEntry(path, kEntryFinderInfo, std::vector<uint8_t>(info.begin(), info.end()));
}

OSErr ReadCreationDate(const std::string& path, int32_t& seconds2000, bool& found)
{
    seconds2000 = 0;
    std::vector<uint8_t> bytes;
    if (OSErr e = ReadEntry(path, kEntryDates, bytes, found))
        return e;
    ByteReader r(bytes.data(), bytes.size());
    // The creation date is the first of the entry's values; an entry too short for it counts as
    // not found.
    seconds2000 = r.s32();
    if (!r.ok())
        found = false;
    return noErr;
}

OSErr WriteCreationDate(const std::string& path, int32_t seconds2000)
{
    std::string file;
    struct stat st;
    bool isLink = false;
    if (OSErr e = Item(path, file, st, isLink))
        return e;
    return UpdateEntry(
        file, kEntryDates, DatesEntry(seconds2000, To2000(st.st_mtim.tv_sec), To2000(st.st_atim.tv_sec)));
}

OSErr ResourceForkSize(const std::string& path, uint64_t& size)
{
    size = 0;
    ContainerFile cf;
    bool has = false;
    if (OSErr e = OpenContainerOf(path, cf, has); e != noErr || !has)
        return e;
    // The table gives the length, so no fork data is read.
    if (const EntryRef* e = cf.find(kEntryResource))
        size = e->length;
    return noErr;
}

OSErr DataForkSize(const std::string& path, uint64_t& size)
{
    size = 0;
    std::string file;
    struct stat st;
    if (OSErr e = Target(path, file, st))
        return e;
    if (S_ISDIR(st.st_mode))
        return notAFileErr;
    if (IsAppleSingle(file)) {
        ContainerFile cf;
        if (OSErr e = OpenContainer(file, cf))
            return e;
        if (const EntryRef* e = cf.find(kEntryData))
            size = e->length;
        return noErr;
    }
    size = uint64_t(st.st_size);
    return noErr;
}

OSErr WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Following the link first keeps it a link; the rename would otherwise replace it with a file.
    return WriteAtomic(FollowLink(path), bytes, DefaultFileMode());
}

// Returns an ID above 0, or -1 with the reason in `err`.
int LockForWriting(const std::string& path, OSErr& err, Fork fork)
{
    std::string file;
    struct stat st;
    err = Target(path, file, st);
    if (err)
        return -1;
    if (S_ISDIR(st.st_mode)) {
        err = notAFileErr;
        return -1;
    }
    bool readOnlyVolume = false;
    if (WriteProtected(file, st, &readOnlyVolume)) {
        err = readOnlyVolume ? wPrErr : wrPermErr;
        return -1;
    }
    // A write lock needs a descriptor open for writing.
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        err = ErrnoToOSErr(errno, true);
        return -1;
    }
    if (int e = TryLock(fd, fork)) {
        ::close(fd);
        err = (e == EAGAIN || e == EACCES) ? OSErr(opWrErr) : ErrnoToOSErr(e, true);
        return -1;
    }
    // Identity comes from the descriptor that holds the lock, as the path may have been given a
    // new file since Target looked.
    struct stat locked;
    ::fstat(fd, &locked);
    Lock l;
    l.id = gNextLockId++;
    l.fd = fd;
    l.fork = fork;
    l.dev = locked.st_dev;
    l.ino = locked.st_ino;
    gLocks.push_back(l);
    err = noErr;
    return l.id;
}

void Unlock(int lockId)
{
    // Closing the descriptor releases the lock. An ID that is not in the list is ignored.
    for (auto it = gLocks.begin(); it != gLocks.end(); ++it)
        if (it->id == lockId) {
            ::close(it->fd);
            gLocks.erase(it);
            return;
        }
}

bool HoldsLock(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return HeldByUs(st.st_dev, st.st_ino, Fork::Data) || HeldByUs(st.st_dev, st.st_ino, Fork::Resource);
}

void FailNextWrites(int count) { gFailWrites = count; }

void SetWriteStepHook(WriteStepHook hook) { gWriteStepHook = hook; }

} // namespace qb::forks
