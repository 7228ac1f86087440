// Volumes, the node table, and the FSSpec/FSRef forms of paths.
#include "platform/base/byteio.h"
#include "platform/files/catalog.h"
#include "platform/files/forks.h"
#include "platform/files/posix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>
#include <unordered_map>

namespace qb::files::detail {

using namespace posix;

namespace {

constexpr uint32_t kRefMagic = 0x71624652; // "qbFR"

std::deque<Volume> gVolumes; // a deque keeps references to its elements valid

// One file or folder this process has handed out. Its index in gNodes is its identity: it goes
// into an FSRef and, offset by kFirstNodeID, serves as a directory ID. The path and the
// device/inode pair may change while the index stays. Entries are not removed from the vector, so
// an index is not reused.
struct Node {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    uint32_t generation = 1;
    bool alive = true;
};
std::vector<Node> gNodes(1); // index 0 is never used
std::unordered_map<std::string, uint32_t> gByPath;
// Hard links share a device/inode pair, so several nodes can have the same key while the map holds
// one of them. Code that erases an entry first checks that it belongs to the node at hand.
std::map<std::pair<dev_t, ino_t>, uint32_t> gById;

// Fixed on first use and written into each FSRef, so a reference kept from another run is turned
// away by ResolveRef instead of indexing this run's table.
uint32_t ProcessToken()
{
    static uint32_t token = uint32_t(::getpid()) * 2654435761u ^ uint32_t(::time(nullptr));
    return token;
}

std::string VolumeName(const std::string& root)
{
    if (root == "/")
        return "Computer";
    return Basename(root);
}

Volume& AddVolume(const std::string& root, dev_t dev)
{
    Volume v;
    // Numbers count down from -1: the first volume gets -1, the second -2. Volumes are not removed
    // from the list, so a number keeps its meaning for the life of the process.
    v.vRefNum = SInt16(-1 - SInt16(gVolumes.size()));
    v.root = root;
    v.dev = dev;
    v.name = VolumeName(root);
    gVolumes.push_back(v);
    return gVolumes.back();
}

// Puts "/" at index 0, where the other functions expect the startup volume. It must run before
// gVolumes[0] is read or another volume is added.
void EnsureStartupVolume()
{
    if (!gVolumes.empty())
        return;
    struct stat st { };
    ::stat("/", &st);
    AddVolume("/", st.st_dev);
}

bool Under(const std::string& path, const std::string& root)
{
    if (root == "/")
        return !path.empty() && path[0] == '/';
    // The slash test keeps sibling names apart: "/mnt/a" is under "/mnt", but "/mntx" is not.
    return path == root
        || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// Octal escapes of /proc/self/mountinfo ("\040" for a space).
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // An escape needs three octal digits after the backslash; "\040" builds up as 0, 4, 32, a
        // space. Anything else is copied unchanged, backslash included.
        if (s[i] == '\\' && i + 3 < s.size()) {
            int v = 0;
            bool ok = true;
            for (int k = 1; k <= 3; ++k) {
                char c = s[i + k];
                if (c < '0' || c > '7') {
                    ok = false;
                    break;
                }
                v = v * 8 + (c - '0');
            }
            if (ok) {
                out.push_back(char(v));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Filters out mounts a user would not regard as disks, first by file system type and then by
// location, so that a tmpfs under /run is dropped as well.
bool ListedType(const std::string& type, const std::string& mountPoint)
{
    static const char* const kPseudo[]
        = { "proc", "sysfs", "devpts", "cgroup", "cgroup2", "mqueue", "debugfs", "securityfs", "pstore",
              "bpf", "tracefs", "configfs", "fusectl", "hugetlbfs", "autofs", "binfmt_misc", "devtmpfs",
              "nsfs", "rpc_pipefs", "selinuxfs", "efivarfs", "ramfs", "overlay-internal" };
    for (const char* p : kPseudo)
        if (type == p)
            return false;
    for (const char* sys : { "/proc", "/sys", "/dev", "/run" })
        if (Under(mountPoint, sys))
            return false;
    return true;
}

// Writes four 32-bit and two 64-bit fields, 32 bytes in all. ResolveRef reads the first four back
// in this order, so both must change together. The rest is zeroed so that no stale bytes remain in
// the reference.
void Encode(uint32_t index, const Node& n, FSRef& ref)
{
    std::vector<uint8_t> b;
    ByteWriter w(b);
    w.u32(kRefMagic);
    w.u32(ProcessToken());
    w.u32(index);
    w.u32(n.generation);
    w.u64(uint64_t(n.dev));
    w.u64(uint64_t(n.ino));
    std::memset(ref.hidden, 0, sizeof ref.hidden);
    std::memcpy(ref.hidden, b.data(), b.size());
}

// Gives a node a new device/inode pair. The old map entry is erased just when it points to this
// node, as a hard link may own it; emplace likewise leaves an entry that another node already
// holds under the new pair.
void Rekey(uint32_t index, dev_t dev, ino_t ino)
{
    Node& n = gNodes[index];
    auto old = gById.find({ n.dev, n.ino });
    if (old != gById.end() && old->second == index)
        gById.erase(old);
    n.dev = dev;
    n.ino = ino;
    gById.emplace(std::make_pair(dev, ino), index);
}

} // namespace

// Finds the volume holding an item, registering a new one when no known root fits. The device must
// match as well as the path, because a folder's text alone does not tell whether something is
// mounted there. Among nested roots the longest wins.
const Volume& VolumeOf(const std::string& path, const struct stat& st)
{
    EnsureStartupVolume();
    const Volume* best = nullptr;
    for (const Volume& v : gVolumes)
        if (v.dev == st.st_dev && Under(path, v.root) && (!best || v.root.size() > best->root.size()))
            best = &v;
    if (best)
        return *best;
    // The topmost folder above the item on the same device is the volume's root.
    std::string root = S_ISDIR(st.st_mode) ? path : Dirname(path);
    // Climbs until the parent is on another device. For a file /mnt/usb/a/b on a disk mounted at
    // /mnt/usb, root goes from /mnt/usb/a to /mnt/usb and stops there, because /mnt has a
    // different device.
    while (root != "/") {
        std::string up = Dirname(root);
        struct stat ust;
        if (::stat(up.c_str(), &ust) != 0 || ust.st_dev != st.st_dev)
            break;
        root = up;
    }
    return AddVolume(root, st.st_dev);
}

const Volume* VolumeByRefNum(SInt16 vRefNum)
{
    EnsureStartupVolume();
    // Zero and numbers at or below kUserDomain do not name a particular volume here; they stand
    // for the startup volume.
    if (vRefNum == 0 || vRefNum <= kUserDomain)
        return &gVolumes[0];
    for (const Volume& v : gVolumes)
        if (v.vRefNum == vRefNum) {
            // A known root may have been unmounted or have something else mounted on it, so its
            // device is compared again on each lookup.
            struct stat st;
            if (::stat(v.root.c_str(), &st) != 0 || st.st_dev != v.dev)
                return nullptr; // unmounted since
            return &v;
        }
    return nullptr;
}

std::vector<const Volume*> ListedVolumes()
{
    EnsureStartupVolume();
    std::vector<std::string> roots;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string id, parent, devno, root, mountPoint, field;
        ls >> id >> parent >> devno >> root >> mountPoint;
        // A mountinfo line carries a varying number of optional fields after the mount options,
        // ended by a lone "-". The file system type is the next word, so its position cannot be
        // counted from the start.
        while (ls >> field && field != "-") { }
        std::string type;
        ls >> type;
        mountPoint = Unescape(mountPoint);
        if (mountPoint.empty() || !ListedType(type, mountPoint))
            continue;
        roots.push_back(mountPoint);
    }
    std::vector<const Volume*> out;
    // The startup volume goes first, whatever the order of the mount table.
    out.push_back(&gVolumes[0]);
    for (const std::string& r : roots) {
        struct stat st;
        if (::stat(r.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // A bind mount inside the same device is not a volume of its own.
        struct stat up;
        if (r != "/" && ::stat(Dirname(r).c_str(), &up) == 0 && up.st_dev == st.st_dev)
            continue;
        const Volume* v = &VolumeOf(r, st);
        // VolumeOf returns references into gVolumes, so equal addresses mean the same volume. This
        // drops "/" when it turns up again in the mount table.
        bool seen = false;
        for (const Volume* o : out)
            seen = seen || o == v;
        if (!seen)
            out.push_back(v);
    }
    return out;
}

// Makes the absolute path that serves as a key in the node table. Links in the folder part are
// resolved but the last component is kept as written, so a link can be named itself and an item
// that does not exist yet can still be described. If /link leads to /data, "/link/new" becomes
// "/data/new".
OSErr Canonical(const std::string& path, std::string& out)
{
    if (path.empty())
        return bdNamErr;
    std::string abs = path;
    if (abs[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return ErrnoToOSErr(errno);
        abs = Join(cwd, abs);
    }
    // Trailing slashes must go before the split, or Basename would return an empty leaf.
    while (abs.size() > 1 && abs.back() == '/')
        abs.pop_back();
    if (abs == "/") {
        out = abs;
        return noErr;
    }
    std::string dir = Dirname(abs), leaf = Basename(abs);
    char* real = ::realpath(dir.c_str(), nullptr);
    // A missing parent is reported as a missing directory, leaving fnfErr to mean that the item
    // itself is absent.
    if (!real)
        return errno == ENOENT || errno == ENOTDIR ? OSErr(dirNFErr) : ErrnoToOSErr(errno);
    std::string r(real);
    std::free(real);
    // These are not names that can be kept as a leaf, so the whole path is resolved and, unlike an
    // ordinary leaf, has to exist.
    if (leaf == "." || leaf == "..") {
        char* again = ::realpath(abs.c_str(), nullptr);
        if (!again)
            return ErrnoToOSErr(errno);
        out = again;
        std::free(again);
        return noErr;
    }
    out = Join(r, leaf);
    return noErr;
}

// Returns the node for a path, making one if needed. The path is looked up first, then the
// device/inode pair, which recognises an item renamed outside this process. The path must be
// canonical, since two spellings of it would become separate keys.
OSErr Intern(const std::string& path, const struct stat& st, uint32_t& index)
{
    auto it = gByPath.find(path);
    if (it != gByPath.end()) {
        index = it->second;
        Node& n = gNodes[index];
        if (n.dev != st.st_dev || n.ino != st.st_ino)
            Rekey(index, st.st_dev, st.st_ino); // replaced in place (an atomic rewrite)
        return noErr;
    }
    auto jt = gById.find({ st.st_dev, st.st_ino });
    if (jt != gById.end()) {
        Node& n = gNodes[jt->second];
        struct stat old;
        // If the old path still leads to this inode, both names are live hard links and the new
        // path gets a node of its own. Otherwise the node takes the new path, and references
        // already handed out keep working.
        if (::lstat(n.path.c_str(), &old) != 0 || old.st_dev != n.dev || old.st_ino != n.ino) {
            // Moved by someone else: follow it.
            gByPath.erase(n.path);
            n.path = path;
            gByPath[path] = jt->second;
            index = jt->second;
            return noErr;
        }
    }
    // Keeps index + kFirstNodeID within a signed 32-bit directory ID.
    if (gNodes.size() >= size_t(INT32_MAX) - kFirstNodeID)
        return tmfoErr;
    Node n;
    n.path = path;
    n.dev = st.st_dev;
    n.ino = st.st_ino;
    index = uint32_t(gNodes.size());
    gNodes.push_back(n);
    gByPath[path] = index;
    gById.emplace(std::make_pair(st.st_dev, st.st_ino), index);
    return noErr;
}

// Looks up a node's path and checks that something is still there. A deleted node answers fnfErr,
// an index outside the table errFSBadFSRef.
OSErr NodePath(uint32_t index, std::string& path)
{
    if (index == 0 || index >= gNodes.size())
        return errFSBadFSRef;
    Node& n = gNodes[index];
    if (!n.alive)
        return fnfErr;
    struct stat st;
    if (::lstat(n.path.c_str(), &st) != 0)
        return ErrnoToOSErr(errno);
    // The path wins over the inode: a file rewritten by renaming a new one over it keeps its node,
    // which takes on the new inode.
    if (st.st_dev != n.dev || st.st_ino != n.ino)
        Rekey(index, st.st_dev, st.st_ino);
    path = n.path;
    return noErr;
}

// A volume's root has the fixed ID fsRtDirID; anything else gets index + kFirstNodeID, which
// DirPath undoes. The index is not checked, so it must come from Intern or a resolved reference.
UInt32 NodeIDOf(uint32_t index)
{
    const Node& n = gNodes[index];
    struct stat st;
    if (::lstat(n.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && VolumeOf(n.path, st).root == n.path)
        return UInt32(fsRtDirID);
    return index + kFirstNodeID;
}

// The item must exist, because its device and inode come from lstat; a link is referenced itself,
// not its target. The reference is left untouched on failure.
OSErr MakeRef(const std::string& canonicalPath, FSRef& ref, uint32_t* indexOut)
{
    struct stat st;
    if (OSErr e = Lstat(canonicalPath, st))
        return e;
    uint32_t index = 0;
    if (OSErr e = Intern(canonicalPath, st, index))
        return e;
    Encode(index, gNodes[index], ref);
    if (indexOut)
        *indexOut = index;
    return noErr;
}

OSErr ResolveRef(const FSRef* ref, std::string& path, uint32_t* indexOut)
{
    if (!ref)
        return paramErr;
    // The device and inode that Encode wrote are not read back: the node table has the current
    // ones, and they may have changed since.
    ByteReader r(ref->hidden, sizeof ref->hidden);
    uint32_t magic = r.u32();
    uint32_t token = r.u32();
    uint32_t index = r.u32();
    uint32_t generation = r.u32();
    // An unset or foreign reference names no volume.
    if (magic != kRefMagic || token != ProcessToken() || index == 0 || index >= gNodes.size())
        return nsvErr;
    Node& n = gNodes[index];
    // NoteDeleted raises the generation, so a reference made before the deletion no longer matches
    // its node.
    if (!n.alive || n.generation != generation)
        return fnfErr;
    if (OSErr e = NodePath(index, path))
        return e;
    if (indexOut)
        *indexOut = index;
    return noErr;
}

// Turns a volume number and directory ID into a folder path. IDs 0 and fsRtDirID mean the volume's
// root; others are node indexes shifted by kFirstNodeID.
OSErr DirPath(SInt16 vRefNum, SInt32 dirID, std::string& path, SInt16* realVRefNum)
{
    const Volume* v = VolumeByRefNum(vRefNum);
    if (!v)
        return nsvErr;
    if (realVRefNum)
        *realVRefNum = v->vRefNum;
    if (dirID == 0 || dirID == fsRtDirID) {
        path = v->root;
        return noErr;
    }
    if (dirID < SInt32(kFirstNodeID))
        return dirNFErr;
    uint32_t index = uint32_t(dirID) - kFirstNodeID;
    if (index == 0 || index >= gNodes.size() || !gNodes[index].alive)
        return dirNFErr;
    std::string p;
    // Whatever the reason a node has no usable path, the caller asked for a directory and gets
    // dirNFErr.
    if (NodePath(index, p))
        return dirNFErr;
    struct stat st;
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return dirNFErr;
    const Volume& actual = VolumeOf(p, st);
    // A caller that names a particular volume must have the folder on it. With 0 or a domain
    // number the folder may be on another volume, whose number is then reported through
    // realVRefNum.
    if (vRefNum != 0 && vRefNum > kUserDomain && actual.vRefNum != v->vRefNum)
        return dirNFErr;
    if (realVRefNum)
        *realVRefNum = actual.vRefNum;
    path = p;
    return noErr;
}

// The reverse of DirPath. A volume's root needs no node because its ID is fixed; other folders are
// entered in the node table, so the ID stays valid for later calls.
OSErr DirIDOf(const std::string& canonicalDir, SInt32& dirID, SInt16& vRefNum)
{
    struct stat st;
    if (::stat(canonicalDir.c_str(), &st) != 0)
        return errno == ENOENT ? OSErr(dirNFErr) : ErrnoToOSErr(errno);
    if (!S_ISDIR(st.st_mode))
        return dirNFErr;
    const Volume& v = VolumeOf(canonicalDir, st);
    vRefNum = v.vRefNum;
    if (v.root == canonicalDir) {
        dirID = fsRtDirID;
        return noErr;
    }
    uint32_t index = 0;
    if (OSErr e = Intern(canonicalDir, st, index))
        return e;
    dirID = SInt32(index + kFirstNodeID);
    return noErr;
}

// Carries a rename over to the item's node and to those beneath it, so existing references and
// directory IDs follow. Moving /a/b to /c turns /a/b/x into /c/x, while /a/bc fails the slash test
// and stays.
void NoteMoved(const std::string& from, const std::string& to)
{
    for (size_t i = 1; i < gNodes.size(); ++i) {
        Node& n = gNodes[i];
        if (!n.alive)
            continue;
        std::string moved;
        if (n.path == from)
            moved = to;
        else if (n.path.size() > from.size() && n.path.compare(0, from.size(), from) == 0
            && n.path[from.size()] == '/')
            moved = to + n.path.substr(from.size());
        else
            continue;
        // A move onto a known path makes that path's entry point to the moved node, so the node
        // that had it before must not erase the entry.
        auto it = gByPath.find(n.path);
        if (it != gByPath.end() && it->second == i)
            gByPath.erase(it);
        n.path = moved;
        gByPath[moved] = uint32_t(i);
    }
}

// Retires the node for exactly this path; nodes of items inside a deleted folder are not touched.
// The slot stays in the table, marked dead, so that old references get fnfErr rather than a
// different item.
void NoteDeleted(const std::string& path)
{
    auto it = gByPath.find(path);
    if (it == gByPath.end())
        return;
    uint32_t index = it->second;
    gByPath.erase(it);
    Node& n = gNodes[index];
    auto jt = gById.find({ n.dev, n.ino });
    if (jt != gById.end() && jt->second == index)
        gById.erase(jt);
    n.alive = false;
    ++n.generation;
}

OSErr SpecPath(const FSSpec& spec, std::string& path)
{
    if (spec.name[0] > 63)
        return bdNamErr;
    const Volume* v = VolumeByRefNum(spec.vRefNum);
    if (!v)
        return nsvErr;
    // With fsRtParID as parent, the spec means the volume itself, and its name is not compared.
    if (spec.parID == fsRtParID) {
        path = v->root;
        return noErr;
    }
    std::string dir;
    if (OSErr e = DirPath(spec.vRefNum, spec.parID, dir))
        return e;
    if (spec.name[0] == 0) {
        path = dir;
        return noErr;
    }
    std::string leaf;
    if (OSErr e = RomanToDiskName(spec.name, leaf))
        return e;
    // A missing item is no error here: the path is returned anyway, so that a caller can create
    // it.
    path = Join(dir, leaf);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
        return noErr;
    // A name written decomposed on disk still matches its composed Roman form.
    bool ascii = true;
    // ASCII names have no decomposed spelling, so the folder scan is skipped for them.
    for (char c : leaf)
        ascii = ascii && (uint8_t(c) < 0x80);
    if (!ascii) {
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string n = e->d_name;
                // An "é" stored as "e" plus a combining accent differs in bytes from the single
                // composed character; composing the disk name first makes them equal. The path
                // then takes the spelling found on disk.
                if (n != leaf && NfcUtf8(n) == leaf) {
                    path = Join(dir, n);
                    break;
                }
            }
            ::closedir(d);
        }
    }
    return noErr;
}

// Describes a path as volume, parent ID and name. The parent must exist but the item need not: the
// spec is then filled in and fnfErr returned.
OSErr PathSpec(const std::string& canonicalPath, FSSpec& spec)
{
    spec = FSSpec();
    struct stat st;
    bool exists = ::lstat(canonicalPath.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        const Volume& v = VolumeOf(canonicalPath, st);
        if (v.root == canonicalPath) {
            spec.vRefNum = v.vRefNum;
            spec.parID = fsRtParID;
            // A volume name with no Roman form is left empty; SpecPath still finds the volume, as
            // it ignores the name there.
            if (DiskNameToRoman(v.name, spec.name))
                spec.name[0] = 0;
            return noErr;
        }
    }
    SInt32 parID = 0;
    SInt16 vRefNum = 0;
    if (OSErr e = DirIDOf(Dirname(canonicalPath), parID, vRefNum))
        return e;
    spec.vRefNum = vRefNum;
    spec.parID = parID;
    if (OSErr e = DiskNameToRoman(Basename(canonicalPath), spec.name))
        return e;
    return exists ? noErr : fnfErr;
}

// A "._x" file counts as a sidecar just while "x" exists beside it, so an orphaned one is listed
// like any other file. The bare name "._" has nothing after the prefix and does not count.
bool IsSidecarOf(const std::string& dir, const std::string& name)
{
    if (name.size() <= 2 || name.compare(0, 2, "._") != 0)
        return false;
    struct stat st;
    return ::lstat(Join(dir, name.substr(2)).c_str(), &st) == 0;
}

OSErr ListFolder(const std::string& dir, std::vector<std::string>& names)
{
    names.clear();
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return errno == ENOENT || errno == ENOTDIR ? OSErr(dirNFErr) : ErrnoToOSErr(errno);
    // The names are collected and the folder closed before the sidecar test, which does an lstat
    // for names starting with "._".
    std::vector<std::string> all;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            all.push_back(n);
    }
    ::closedir(d);
    for (const std::string& n : all)
        if (!IsSidecarOf(dir, n))
            names.push_back(n);
    return noErr;
}

} // namespace qb::files::detail

// ---- public helpers ----

namespace qb::files {

using namespace detail;

OSErr PathOf(const FSRef& ref, std::string& path) { return ResolveRef(&ref, path); }

OSErr PathOf(const FSSpec& spec, std::string& path) { return SpecPath(spec, path); }

OSErr MakeFSRef(const std::string& path, FSRef& ref)
{
    std::string c;
    if (OSErr e = Canonical(path, c))
        return e;
    return detail::MakeRef(c, ref);
}

OSErr MakeFSSpec(const std::string& path, FSSpec& spec)
{
    std::string c;
    if (OSErr e = Canonical(path, c))
        return e;
    return PathSpec(c, spec);
}

OSErr IdentityOf(const FSRef& ref, Identity& id)
{
    std::string path;
    if (OSErr e = ResolveRef(&ref, path))
        return e;
    // Asks the disk again instead of using the node's stored pair, and leaves id untouched on
    // failure.
    struct stat st;
    if (OSErr e = posix::Lstat(path, st))
        return e;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return noErr;
}

} // namespace qb::files

// ---- the File Manager calls over references ----

using namespace qb::files;
using namespace qb::files::detail;

OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec)
{
    if (!spec)
        return paramErr;
    std::string dir;
    SInt16 realVRef = 0;
    // The name must be a single component of at most 63 characters; a colon would make it a
    // partial pathname, which is refused.
    if (fileName && fileName[0] > 0) {
        if (fileName[0] > 63)
            return bdNamErr;
        for (int i = 1; i <= fileName[0]; ++i)
            if (fileName[i] == ':')
                return bdNamErr;
    }
    if (dirID == fsRtParID && fileName && fileName[0] > 0) {
        // (v, 1, volume name) is the volume's root.
        const Volume* v = VolumeByRefNum(vRefNum);
        if (!v)
            return nsvErr;
        return PathSpec(v->root, *spec);
    }
    if (OSErr e = DirPath(vRefNum, dirID, dir, &realVRef))
        return e;
    if (!fileName || fileName[0] == 0)
        return PathSpec(dir, *spec);
    std::string leaf;
    if (OSErr e = RomanToDiskName(fileName, leaf))
        return e;
    FSSpec s;
    // Stores the volume DirPath found, so that a call with 0 or a domain number still gives a spec
    // that names the actual volume.
    s.vRefNum = realVRef;
    s.parID = dirID == 0 ? fsRtDirID : dirID;
    std::memcpy(s.name, fileName, size_t(fileName[0]) + 1);
    std::string path;
    if (OSErr e = SpecPath(s, path))
        return e;
    *spec = s;
    struct stat st;
    // The spec has already been filled in, so fnfErr here still leaves the caller one to create
    // the item with.
    return ::lstat(path.c_str(), &st) == 0 ? noErr : fnfErr;
}

OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef)
{
    if (!source || !newRef)
        return paramErr;
    std::string path;
    if (OSErr e = SpecPath(*source, path))
        return e;
    // SpecPath accepts a missing item, so it is MakeRef's lstat that reports fnfErr.
    return MakeRef(path, *newRef);
}

OSErr FSMakeFSRefUnicode(
    const FSRef* parentRef, UniCharCount nameLength, const UniChar* name, TextEncoding, FSRef* newRef)
{
    if (!newRef)
        return paramErr;
    std::string dir;
    if (OSErr e = ResolveRef(parentRef, dir))
        return e;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return dirNFErr;
    // An empty name refers to the parent folder itself.
    if (nameLength == 0)
        return MakeRef(dir, *newRef);
    std::string leaf;
    if (OSErr e = UnicodeToDiskName(name, nameLength, leaf))
        return e;
    return MakeRef(qb::files::posix::Join(dir, leaf), *newRef);
}

OSErr FSCompareFSRefs(const FSRef* ref1, const FSRef* ref2)
{
    std::string a, b;
    uint32_t ia = 0, ib = 0;
    if (OSErr e = ResolveRef(ref1, a, &ia))
        return e;
    if (OSErr e = ResolveRef(ref2, b, &ib))
        return e;
    if (ia == ib)
        return noErr;
    // Two nodes can still be one file, as with hard links, so the device and inode decide when the
    // indexes differ.
    struct stat sa, sb;
    if (::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino)
        return noErr;
    return errFSRefsDifferent;
}
