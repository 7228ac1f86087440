/*
 * Keeps one process-wide list of shared picture drawers and draws each picture from an offscreen
 * copy, or directly when there is no room for one. A file's drawer reads its source on first use,
 * ending with either a picture or an importer; a picture-data drawer is ready once constructed.
 * Each drawer obtained must be released once, since the last release deletes it. The cache
 * outlives a single draw and is rebuilt on demand after it has been given back.
 */
#include "textpanes/PictureDrawer.h"

#include "framework/Exceptions.h"
#include "framework/PtrArray.h"
#include "platform/images/imagecodec.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/quickdraw/quickdraw.h"
#include "views/FileUtilities.h"
#include "views/OffScreen.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr long kPictureFileHeader = 512;
constexpr size_t kSniffBytes = 2048; // enough for a picture header after the file header
constexpr Size kCacheHeadroom = 51200; // a cache stays only while this much memory is left
constexpr short kNoDecodingMessages = 1025;
constexpr short kNoDecodingIndex = 16;

CList<CPictureDrawer>& Drawers()
{
    static auto* drawers = new CList<CPictureDrawer>(3); // lives as long as the process
    return *drawers;
}

// A picture file by its content, or by its extension and type when the content says nothing.
bool IsPictureFile(const CFileRef& file, const std::vector<uint8_t>& head)
{
    using namespace qb::images;
    const Kind sniffed = SniffKind(head.data(), head.size());
    // Known content outranks the name: a file called a.pict whose bytes show another kind is
    // refused here.
    if (sniffed != Kind::Unknown)
        return sniffed == Kind::PICT;
    const std::string path = file.GetPath();
    // Looking for the slash too keeps a dot in a folder name from counting: in "/a.pict/notes" the
    // last match is the slash, so there is no extension.
    const size_t dot = path.find_last_of("./");
    if (dot != std::string::npos && path[dot] == '.' && KindOfExtension(path.substr(dot + 1)) == Kind::PICT)
        return true;
    return file.GetFileType() == FourCC("PICT");
}

} // namespace

void RequirePictureDecoding()
{
    if (!qb::images::CanDecodePictures())
        RaiseException(kErrNoPictureDecoding, MakeMessageCode(kNoDecodingMessages, kNoDecodingIndex));
}

// ---- Sharing

CPictureDrawer* CPictureDrawer::GetDrawerForFile(const CFileRef& file)
{
    CList<CPictureDrawer>& drawers = Drawers();
    CPictureDrawer* drawer = nullptr;
    for (long i = 1; i <= drawers.GetNumItems() && !drawer; ++i) {
        CPictureDrawer* d = drawers.ItemAt(i);
        // Picture-data drawers carry an empty file reference, so they are passed over before files
        // are compared.
        if (!d->fromHandle && d->file.IsSameFile(file))
            drawer = d;
    }
    if (!drawer) {
        drawer = new CPictureDrawer(file);
        // Listed only once constructed: the constructor raises when pictures cannot be decoded,
        // and a failed drawer must not be found later.
        drawers.AppendItem(drawer);
    }
    ++drawer->numUsers;
    return drawer;
}

CPictureDrawer* CPictureDrawer::GetDrawerForPicture(PicHandle given)
{
    Handle data = reinterpret_cast<Handle>(given);
    // A purged handle has no data to compare or copy, so its resource is loaded again first.
    if (data && qb::memory::IsPurged(data))
        LoadResource(data);
    if (data && !*data)
        data = nullptr; // a purged picture that cannot be loaded again is no picture
    const uint32_t checksum = data ? Adler32OfHandle(data) : 0;
    CList<CPictureDrawer>& drawers = Drawers();
    CPictureDrawer* drawer = nullptr;
    for (long i = 1; i <= drawers.GetNumItems() && !drawer; ++i) {
        CPictureDrawer* d = drawers.ItemAt(i);
        if (d->fromHandle && d->SameData(data, checksum))
            drawer = d;
    }
    if (!drawer) {
        // HandToHand puts a new handle into `copy`, so the caller's stays untouched. Without data
        // the copy stays null, and later calls without data find this same drawer.
        Handle copy = data;
        if (copy && HandToHand(&copy) != noErr)
            RaiseError(memFullErr);
        drawer = new CPictureDrawer(reinterpret_cast<PicHandle>(copy), checksum);
        drawers.AppendItem(drawer);
    }
    ++drawer->numUsers;
    return drawer;
}

// The checksum and the size rule out most candidates before the bytes are read. The byte
// comparison is still needed, as different data can share a checksum, and equal sizes keep it
// inside both blocks. Two missing pictures count as the same.
bool CPictureDrawer::SameData(Handle data, uint32_t checksum) const
{
    Handle own = reinterpret_cast<Handle>(picture);
    if (!own || !data)
        return !own && !data;
    const Size size = GetHandleSize(own);
    return checksum == dataChecksum && size == GetHandleSize(data)
        && std::memcmp(*own, *data, size_t(size)) == 0;
}

void CPictureDrawer::ReleaseDrawer(CPictureDrawer* drawer)
{
    if (!drawer || !FW_CHECK(drawer->numUsers > 0, __FILE__))
        return;
    if (--drawer->numUsers == 0) {
        // Taken off the list before it is deleted, so no later search meets a dead drawer.
        Drawers().RemoveItem(drawer);
        delete drawer;
    }
}

long CPictureDrawer::DrawerCount() { return Drawers().GetNumItems(); }

CPictureDrawer::CPictureDrawer(const CFileRef& f)
    : file(f)
{
    RequirePictureDecoding();
}

CPictureDrawer::CPictureDrawer(PicHandle ownCopy, uint32_t checksum)
    : inited(true)
    , picture(ownCopy)
    , fromHandle(true)
    , dataChecksum(checksum)
{
    // The copy already belongs to this object, but no destructor runs for an object whose
    // constructor throws, so it is freed here.
    try {
        RequirePictureDecoding();
    } catch (...) {
        if (picture)
            DisposeHandle(reinterpret_cast<Handle>(picture));
        throw;
    }
}

CPictureDrawer::~CPictureDrawer()
{
    if (importer)
        CloseComponent(importer);
    if (picture)
        DisposeHandle(reinterpret_cast<Handle>(picture));
    if (cache && cache->GetLockCount() == 0) {
        COffScr::Release(cache);
        COffScr::PurgeUnused();
    }
}

// ---- The picture source

PicHandle ReadPictureFile(const CFileRef& file)
{
    std::ifstream in(file.GetPath(), std::ios::binary);
    if (!in)
        RaiseError(fnfErr);
    // The kind shows in the first bytes; only a picture file is read whole here, since other
    // kinds are read by their importer.
    std::vector<uint8_t> bytes(kSniffBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bytes.resize(size_t(in.gcount()));
    if (!IsPictureFile(file, bytes))
        return nullptr;
    // A full buffer means that more may follow, and the stream continues where the first read
    // ended. A file of 700 bytes is already complete and skips this.
    if (bytes.size() == kSniffBytes)
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A picture file starts with a header of 512 bytes; one shorter than that is damaged.
    if (long(bytes.size()) < kPictureFileHeader)
        RaiseError(eofErr);
    Handle data = nullptr;
    // The handle gets only what follows the file header: 188 bytes for a file of 700.
    if (PtrToHand(bytes.data() + kPictureFileHeader, &data, long(bytes.size()) - kPictureFileHeader) != noErr)
        RaiseError(memFullErr);
    Rect frame {};
    QDGetPictureBounds(reinterpret_cast<PicHandle>(data), &frame);
    // Data that is too short or has an empty frame gives null rather than an error, and Prepare
    // then tries an importer.
    if (GetHandleSize(data) >= 10 && !EmptyRect(&frame))
        return reinterpret_cast<PicHandle>(data);
    DisposeHandle(data);
    return nullptr;
}

void CPictureDrawer::Prepare()
{
    if (!FW_CHECK(!inited, __FILE__))
        return;
    picture = ReadPictureFile(file);
    if (!picture) {
        FSSpec spec;
        RaiseOnOSErr(file.GetFSSpec(&spec));
        RaiseOnOSErr(GetGraphicsImporterForFile(&spec, &importer));
    }
    // Set last, so that a failure above leaves the drawer unprepared and the next use tries again.
    inited = true;
}

void CPictureDrawer::GetNaturalBounds(Rect& out)
{
    if (!inited)
        Prepare();
    out = Rect { 0, 0, 32, 32 };
    if (importer) {
        GraphicsImportGetNaturalBounds(importer, &out);
    } else if (picture) {
        QDGetPictureBounds(picture, &out);
        // Moves the frame to the origin and keeps its size: top 10, left 20, bottom 110, right 220
        // becomes 0, 0, 100, 200.
        OffsetRect(&out, short(-out.left), short(-out.top));
    }
}

PicHandle CPictureDrawer::GetPicture()
{
    if (!inited)
        Prepare();
    if (importer) {
        PicHandle made = nullptr;
        RaiseOnOSErr(OSErr(GraphicsImportGetAsPicture(importer, &made)));
        return made;
    }
    if (!picture)
        return nullptr;
    // The caller gets a duplicate because the drawer's own picture is shared by its other users.
    Handle copy = reinterpret_cast<Handle>(picture);
    if (HandToHand(&copy) != noErr)
        RaiseError(memFullErr);
    return reinterpret_cast<PicHandle>(copy);
}

void CPictureDrawer::DrawSource(const Rect& r)
{
    if (importer) {
        RgnHandle clip = NewRgn();
        GetClip(clip);
        // The importer has its own port, bounds and clip, so they are set for each draw: the
        // target may be the offscreen one time and the window the next. Null stands for the
        // current port.
        GraphicsImportSetGWorld(importer, nullptr, nullptr);
        GraphicsImportSetBoundsRect(importer, &r);
        GraphicsImportSetClip(importer, clip);
        const ComponentResult err = GraphicsImportDraw(importer);
        // Freed before the result is checked, since RaiseOnOSErr may leave the method.
        DisposeRgn(clip);
        RaiseOnOSErr(OSErr(err));
    } else if (picture) {
        HLock(reinterpret_cast<Handle>(picture));
        DrawPicture(picture, &r);
        HUnlock(reinterpret_cast<Handle>(picture));
    } else {
        Pattern grey;
        FillRect(&r, GetQDGlobalsGray(&grey));
    }
}

// ---- Drawing

bool CPictureDrawer::DrawThroughCache(const Rect& natural, const Rect& destination)
{
    RgnHandle clip = NewRgn();
    GetClip(clip); // the destination's, taken before the offscreen becomes the port
    bool mustDraw = false;
    if (cache) {
        // For a kept cache, Lock's answer decides whether the picture must be drawn into it again;
        // a new one is always drawn.
        mustDraw = cache->Lock(Point { natural.top, natural.left });
    } else {
        // The offscreen is picked for the screen the picture is drawn on.
        Rect where = natural;
        OffsetRect(&where, destination.left, destination.top);
        cache = COffScr::Obtain(where);
        Size grow = 0;
        // Obtaining the cache may have used up the memory others need, so it is given back at once
        // if too little is left. The false result makes Draw go straight to the destination.
        if (cache && MaxMem(&grow) < kCacheHeadroom) {
            COffScr::Release(cache);
            cache = nullptr;
            COffScr::PurgeUnused();
        }
        if (!cache) {
            DisposeRgn(clip);
            return false;
        }
        cache->Lock(Point { natural.top, natural.left });
        mustDraw = true;
    }
    if (mustDraw) {
        OSErr err = noErr;
        try {
            CanFailScope canFail;
            DrawSource(natural);
        } catch (const CException& e) {
            // The error is held back so that the cache and the clip region are released before it
            // is raised.
            err = e.error;
        }
        if (err != noErr) {
            // Unlocked first, because ReleaseCache leaves a locked cache alone.
            cache->Unlock();
            ReleaseCache();
            DisposeRgn(clip);
            if (err != memFullErr)
                RaiseError(err);
            return false; // no memory for the cache: drawn directly instead
        }
    }
    cache->CopyMasked(clip, natural, destination);
    cache->Unlock();
    DisposeRgn(clip);
    return true;
}

void CPictureDrawer::Draw(const Rect& destination)
{
    Rect natural;
    GetNaturalBounds(natural);
    // Without a picture or importer there is nothing worth caching, and DrawSource fills the
    // destination with grey.
    if ((importer || picture) && DrawThroughCache(natural, destination))
        return;
    DrawSource(destination);
}

void CPictureDrawer::ReleaseCache()
{
    // A locked cache stays: memory can run short while DrawThroughCache is drawing into it, and
    // FreeMemory then arrives here in the middle of that work.
    if (cache && cache->GetLockCount() == 0) {
        COffScr::Release(cache);
        cache = nullptr;
        COffScr::PurgeUnused();
    }
}

void CPictureDrawer::FreeMemory(Size) { ReleaseCache(); }
