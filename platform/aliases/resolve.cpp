// Making and resolving alias data by path. A moved target is searched for by its identity
// (device and inode): first in the Trash of its volume, then breadth-first in the subtree of
// the nearest folder of the old path that still exists and of the folder above it, never leaving
// the file system and never following links, within a bounded number of items. Inode numbers
// are reused for new items, so a candidate must also match what the record tells of the item
// (see IsRecordedItem).
#include "platform/aliases/resolve.h"

#include "platform/files/files.h"

#include <gio/gunixmounts.h>

#include <algorithm>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qb::aliases::detail {

namespace {

constexpr size_t kSearchBudget = 20000; // items looked at by one identity search
constexpr int kSearchDepth = 8; // levels below each searched folder
constexpr int kLevelsUp = 1; // folders above the old place searched in turn

std::vector<std::string> Components(const std::string& path)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        if (j > i)
            parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

std::string Join(const std::vector<std::string>& parts, size_t from = 0)
{
    std::string s;
    for (size_t i = from; i < parts.size(); ++i)
        s += "/" + parts[i];
    return s.empty() ? "/" : s;
}

std::string Dirname(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string Basename(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Child(const std::string& dir, const std::string& name)
{
    return dir == "/" ? "/" + name : dir + "/" + name;
}

bool Lstat(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

bool KindMatches(const struct stat& st, Kind kind) { return (kind == Kind::Folder) == S_ISDIR(st.st_mode); }

// The facts of `name` relative to the folder `dirFd` (or of a path), links not followed.
bool FactsAt(int dirFd, const char* name, ItemFacts& out)
{
    struct statx sx;
    unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, mask, &sx) != 0)
        return false;
    out.dev = uint64_t(makedev(sx.stx_dev_major, sx.stx_dev_minor));
    out.ino = sx.stx_ino;
    out.folder = S_ISDIR(sx.stx_mode);
    out.birthTime.reset();
    if (sx.stx_mask & STATX_BTIME)
        out.birthTime = Timestamp { sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec };
    out.size = sx.stx_size;
    out.changeTime = Timestamp { sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec };
    return true;
}

class IdentitySearch {
public:
    explicit IdentitySearch(const AliasData& d)
        : d_(d)
    {
    }

    // Breadth-first below `root`, leaving out the subtree at `skip`.
    bool Search(const std::string& root, const std::string& skip, int depth, std::string& found)
    {
        std::deque<std::pair<std::string, int>> folders { { root, 0 } };
        while (!folders.empty() && budget_ > 0) {
            auto [dir, level] = folders.front();
            folders.pop_front();
            int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            DIR* d = ::fdopendir(fd);
            if (!d) {
                ::close(fd);
                continue;
            }
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..")
                    continue;
                if (budget_ == 0)
                    break;
                --budget_;
                ItemFacts item;
                if (!FactsAt(fd, e->d_name, item))
                    continue;
                std::string path = Child(dir, name);
                if (IsRecordedItem(d_, item, name)) {
                    found = path;
                    ::closedir(d);
                    return true;
                }
                if (item.folder && item.dev == d_.dev && level < depth && path != skip)
                    folders.emplace_back(path, level + 1);
            }
            ::closedir(d);
        }
        return false;
    }

private:
    const AliasData& d_;
    size_t budget_ = kSearchBudget;
};

bool SearchByIdentity(const AliasData& d, const std::string& fromFile, std::string& found)
{
    IdentitySearch search(d);
    // The nearest folder of the old path that still exists: the target itself is gone from
    // there, so the Trash of its volume is found from that folder.
    struct stat st;
    std::string place = Dirname(d.absolutePath);
    while (place != "/" && !(Lstat(place, st) && S_ISDIR(st.st_mode)))
        place = Dirname(place);
    OSErr err = noErr;
    std::string trash = qb::files::TrashFolderFor(place, false, err);
    if (!trash.empty() && Lstat(trash, st) && uint64_t(st.st_dev) == d.dev
        && search.Search(trash, "", 2, found))
        return true;
    std::string searched;
    for (int up = 0; up <= kLevelsUp; ++up) {
        // The whole file system is not "near" anything.
        if (place == "/" || !Lstat(place, st) || uint64_t(st.st_dev) != d.dev)
            break;
        if (search.Search(place, searched, kSearchDepth, found))
            return true;
        searched = place;
        place = Dirname(place);
    }
    if (!fromFile.empty()) {
        std::string folder = Dirname(fromFile);
        if (Lstat(folder, st) && uint64_t(st.st_dev) == d.dev && search.Search(folder, "", 3, found))
            return true;
    }
    return false;
}

// Records made elsewhere: their POSIX path, then the tail of their path (longest first) and
// their name beside fromFile.
OSErr ResolveForeign(const AliasData& d, const std::string& fromFile, std::string& found)
{
    struct stat st;
    if (!d.posixPath.empty() && d.posixPath[0] == '/' && Lstat(Normalize(d.posixPath), st)) {
        found = Normalize(d.posixPath);
        return noErr;
    }
    if (fromFile.empty())
        return fnfErr;
    std::vector<std::string> tail;
    for (const std::string& roman : d.hfsPath) {
        Str255 p;
        p[0] = uint8_t(std::min<size_t>(roman.size(), 255));
        std::copy_n(roman.data(), p[0], p + 1);
        std::string utf8;
        if (qb::files::RomanToDiskName(p, utf8) != noErr || utf8 == "." || utf8 == "..")
            return fnfErr;
        tail.push_back(utf8);
    }
    if (!d.leaf.empty() && d.leaf.find('/') == std::string::npos && d.leaf != "." && d.leaf != "..") {
        if (tail.empty())
            tail.push_back(d.leaf);
        else
            tail.back() = d.leaf; // the Unicode name is the exact one
    }
    std::string folder = Dirname(fromFile);
    for (size_t from = 0; from < tail.size(); ++from) {
        std::string candidate = folder;
        for (size_t i = from; i < tail.size(); ++i)
            candidate = Child(candidate, tail[i]);
        if (Lstat(candidate, st) && KindMatches(st, d.kind)) {
            found = candidate;
            return noErr;
        }
    }
    return fnfErr;
}

} // namespace

bool IsRecordedItem(const AliasData& d, const ItemFacts& item, const std::string& leaf)
{
    if (!d.hasIdentity || item.dev != d.dev || item.ino != d.ino || item.folder != (d.kind == Kind::Folder))
        return false;
    // A birth time tells one item from another for certain.
    if (d.birthTime && item.birthTime)
        return *d.birthTime == *item.birthTime;
    // Without one (or in records made before it was kept) the name must match, unless size and
    // change time both show the item untouched since the record was made.
    std::string recordedLeaf = d.leaf.empty() ? Basename(d.absolutePath) : d.leaf;
    if (leaf == recordedLeaf)
        return true;
    return d.size && d.changeTime && *d.size == item.size && *d.changeTime == item.changeTime;
}

std::string Normalize(const std::string& path)
{
    std::vector<std::string> out;
    for (const std::string& part : Components(path)) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    return Join(out);
}

std::string RelativePath(const std::string& fromFolder, const std::string& to)
{
    std::vector<std::string> a = Components(fromFolder), b = Components(to);
    size_t common = 0;
    while (common < a.size() && common < b.size() && a[common] == b[common])
        ++common;
    std::string rel;
    for (size_t i = common; i < a.size(); ++i)
        rel += rel.empty() ? ".." : "/..";
    for (size_t i = common; i < b.size(); ++i)
        rel += (rel.empty() ? "" : "/") + b[i];
    return rel.empty() ? "." : rel;
}

std::string MountPathOf(const std::string& path)
{
    GUnixMountEntry* entry = g_unix_mount_for(path.c_str(), nullptr);
    if (!entry)
        return {};
    std::string mount = g_unix_mount_get_mount_path(entry);
    g_unix_mount_free(entry);
    return mount;
}

bool IsMounted(const std::string& mountPath)
{
    if (mountPath.empty() || mountPath == "/")
        return true;
    GUnixMountEntry* entry = g_unix_mount_at(mountPath.c_str(), nullptr);
    if (!entry)
        return false;
    g_unix_mount_free(entry);
    return true;
}

OSErr DataForPath(const std::string& targetIn, const std::string& fromFile, AliasData& out)
{
    out = AliasData {};
    if (targetIn.empty() || targetIn[0] != '/')
        return paramErr;
    std::string target = Normalize(targetIn);
    ItemFacts item;
    if (!FactsAt(AT_FDCWD, target.c_str(), item))
        return fnfErr;
    out.absolutePath = target;
    if (!fromFile.empty() && fromFile[0] == '/')
        out.relativePath = RelativePath(Dirname(Normalize(fromFile)), target);
    out.hasIdentity = true;
    out.dev = item.dev;
    out.ino = item.ino;
    out.birthTime = item.birthTime;
    out.size = item.size;
    out.changeTime = item.changeTime;
    out.volumePath = MountPathOf(target);
    out.leaf = target == "/" ? "/" : Basename(target);
    Str63 roman;
    if (target != "/" && qb::files::DiskNameToRoman(out.leaf, roman) == noErr)
        out.romanLeaf.assign(reinterpret_cast<const char*>(roman + 1), roman[0]);
    out.kind = item.folder ? Kind::Folder : Kind::File;
    return noErr;
}

OSErr ResolveData(AliasData& d, const std::string& fromFileIn, std::string& found, bool& changed)
{
    changed = false;
    std::string fromFile = fromFileIn.empty() ? std::string() : Normalize(fromFileIn);
    if (d.foreign)
        return ResolveForeign(d, fromFile, found);

    struct stat st;
    bool ok = false;
    if (Lstat(d.absolutePath, st) && KindMatches(st, d.kind)) {
        found = d.absolutePath;
        ok = true;
    }
    if (!ok && !d.relativePath.empty() && !fromFile.empty()) {
        std::string candidate = Normalize(Dirname(fromFile) + "/" + d.relativePath);
        if (Lstat(candidate, st) && KindMatches(st, d.kind)) {
            found = candidate;
            ok = true;
        }
    }
    if (!ok && d.hasIdentity && SearchByIdentity(d, fromFile, found))
        ok = true;
    ItemFacts item;
    if (!ok || !FactsAt(AT_FDCWD, found.c_str(), item))
        return IsMounted(d.volumePath) ? fnfErr : nsvErr;

    bool moved = found != d.absolutePath;
    bool replaced = !IsRecordedItem(d, item, Basename(found));
    if (moved || replaced) {
        // A record made relative to a file stays so; without the file now, its old relative
        // path is kept (it is tried only after the absolute one).
        AliasData fresh;
        std::string relativeTo = (!d.relativePath.empty() && !fromFile.empty()) ? fromFile : std::string();
        if (DataForPath(found, relativeTo, fresh) == noErr) {
            if (relativeTo.empty())
                fresh.relativePath = d.relativePath;
            d = fresh;
            changed = true;
        }
    }
    return noErr;
}

} // namespace qb::aliases::detail
