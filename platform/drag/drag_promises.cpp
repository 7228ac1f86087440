// Promised files for other programs: when a receiver asks one of our drags for a URI list, an
// item that promises a file ("phfs" naming "fssP") is asked to make it in a fresh folder of its
// own under $XDG_CACHE_HOME/quillbox/, and the receiver gets the file's URI to copy from. The
// folders of earlier drags are emptied when the next drag starts.
#include "platform/drag/drag_internal.h"

#include "platform/aliases/filedescs.h"
#include "platform/appleevents/aecodes.h"
#include "platform/base/byteio.h"
#include "platform/files/files.h"

#include <glib.h>

#include <cstdlib>
#include <filesystem>

namespace qb::drag {
namespace {

constexpr const char* kPrefix = "drag-";

std::string PromiseRoot() { return std::string(g_get_user_cache_dir()) + "/quillbox"; }

} // namespace

void EmptyPromiseFolders()
{
    std::error_code ec;
    const std::filesystem::path root = PromiseRoot();
    if (!std::filesystem::is_directory(root, ec))
        return;
    for (const auto& e : std::filesystem::directory_iterator(root, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(kPrefix, 0) == 0 && e.is_directory(ec) && !e.is_symlink(ec))
            std::filesystem::remove_all(e.path(), ec);
    }
}

bool KeepFilePromise(DragRef d, DragItemRef item, std::string& path)
{
    OpaqueDragRef::Item* it = FindItem(d, item);
    OpaqueDragRef::Flavor* promise = FindFlavor(it, kDragFlavorTypePromiseHFS);
    if (!promise || (promise->flags & flavorSenderOnly) || promise->data.size() < kPromiseHFSFlavorBytes)
        return false;
    qb::ByteReader r(promise->data.data() + 10, 4);
    const FlavorType promised = r.u32();
    OpaqueDragRef::Flavor* target = FindFlavor(it, promised);
    if (!target || (target->flags & flavorSenderOnly))
        return false;
    if (!target->promised) {
        if (target->data.size() < kFSSpecBytes)
            return false;
    } else {
        std::error_code ec;
        std::filesystem::create_directories(PromiseRoot(), ec);
        std::string folder = PromiseRoot() + "/" + kPrefix + "XXXXXX";
        if (!g_mkdtemp(folder.data()))
            return false;
        FSSpec spec;
        if (qb::files::MakeFSSpec(folder, spec) != noErr)
            return false;
        UInt8 bytes[kFSSpecBytes];
        qb::aliases::FSSpecToBytes(spec, bytes);
        AEDesc location {};
        if (AECreateDesc(typeFSS, bytes, Size(sizeof bytes), &location) != noErr)
            return false;
        SetDropLocation(d, &location);
        AEDisposeDesc(&location);
    }
    uint8_t fss[kFSSpecBytes] = {};
    Size size = sizeof fss;
    FSSpec made;
    return GetFlavorData(d, item, promised, fss, &size, 0) == noErr
        && qb::aliases::FSSpecFromBytes(fss, size, made) == noErr && qb::files::PathOf(made, path) == noErr;
}

} // namespace qb::drag
