/*
 * Reads what a drag item carries and turns it into flavored text. MakeDragFlavoredData chooses the
 * source: an item with text, Unicode or RTF is wrapped in a CFlavoredDragText, which fetches data
 * from the drag only when asked. Any other item must lead to a regular text, HTML or RTF file,
 * which a CFlavoredTextFile then reads. A flavor that is missing or cannot be read gives null or
 * false, not an exception.
 */
#include "textpanes/DragFlavors.h"

#include "database/FlavoredTextFile.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/aliases/filedescs.h"
#include "platform/base/byteio.h"
#include "platform/files/files.h"
#include "platform/memory/memory.h"
#include "textengine/flavors/scrap.h"
#include "textpanes/FlavoredSteText.h"
#include "views/FileUtilities.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

Handle DragGetFlavorHandle(DragRef drag, DragItemRef item, FlavorType type)
{
    Size size = 0;
    if (!DragHasFlavor(drag, item, type) || GetFlavorDataSize(drag, item, type, &size) != noErr || size < 0)
        return nullptr;
    // Throws when memory is short, so null from this function means that the flavor is missing or
    // unreadable. The caller owns the handle.
    Handle h = NewHandleOrThrow(size);
    // GetFlavorData writes through the bare pointer, so the block must not move meanwhile.
    HLock(h);
    OSErr err = GetFlavorData(drag, item, type, *h, &size, 0);
    HUnlock(h);
    if (err != noErr) {
        DisposeHandle(h);
        return nullptr;
    }
    SetHandleSize(h, size);
    return h;
}

bool DragHasFlavor(DragRef drag, DragItemRef item, FlavorType type)
{
    FlavorFlags flags = 0;
    return drag && GetFlavorFlags(drag, item, type, &flags) == noErr;
}

namespace {

// A length-prefixed name flavour, at most 255 bytes.
bool ReadNameFlavor(DragRef drag, DragItemRef item, FlavorType type, Str255 name)
{
    uint8_t bytes[256] = {};
    Size size = sizeof bytes;
    if (!DragHasFlavor(drag, item, type) || GetFlavorData(drag, item, type, bytes, &size, 0) != noErr
        || size < 1)
        return false;
    // The length byte may claim more than arrived: a length of 20 with 11 bytes received gives a
    // name of 10.
    const size_t n = std::min<size_t>(bytes[0], size_t(size) - 1);
    name[0] = uint8_t(n);
    std::memcpy(name + 1, bytes + 1, n);
    return true;
}

bool ReadHFS(DragRef drag, DragItemRef item, qb::drag::HFSFlavorData& hfs)
{
    uint8_t bytes[qb::drag::kHFSFlavorBytes] = {};
    Size size = sizeof bytes;
    return DragHasFlavor(drag, item, kDragFlavorTypeHFS)
        && GetFlavorData(drag, item, kDragFlavorTypeHFS, bytes, &size, 0) == noErr
        && qb::drag::ReadHFSFlavor(bytes, size_t(size), hfs);
}

} // namespace

void DragGetItemName(DragRef drag, DragItemRef item, Str255 name)
{
    name[0] = 0;
    qb::drag::HFSFlavorData hfs;
    if (ReadHFS(drag, item, hfs)) {
        std::memcpy(name, hfs.name, size_t(hfs.name[0]) + 1);
        return;
    }
    if (!ReadNameFlavor(drag, item, kFlavorTypeClippingName, name)
        && !ReadNameFlavor(drag, item, kFlavorTypeClippingFilename, name))
        name[0] = 0;
}

// A real file is preferred. Otherwise the promise record names, at byte 10, a second flavor whose
// data is the file's specification.
bool DragGetFSSpec(DragRef drag, DragItemRef item, FSSpec* spec)
{
    qb::drag::HFSFlavorData hfs;
    if (ReadHFS(drag, item, hfs)) {
        spec->vRefNum = hfs.vRefNum;
        spec->parID = hfs.parID;
        std::memcpy(spec->name, hfs.name, sizeof spec->name);
        return true;
    }
    uint8_t promise[qb::drag::kPromiseHFSFlavorBytes] = {};
    Size size = sizeof promise;
    if (!DragHasFlavor(drag, item, kDragFlavorTypePromiseHFS)
        || GetFlavorData(drag, item, kDragFlavorTypePromiseHFS, promise, &size, 0) != noErr
        || size < Size(sizeof promise))
        return false;
    qb::ByteReader r(promise + 10, 4);
    const FlavorType promised = r.u32();
    uint8_t bytes[qb::drag::kFSSpecBytes] = {};
    size = sizeof bytes;
    return GetFlavorData(drag, item, promised, bytes, &size, 0) == noErr
        && qb::aliases::FSSpecFromBytes(bytes, size, *spec) == noErr;
}

Handle CFlavoredDragText::GetOtherFlavor(OSType type, bool* isCopy)
{
    if (isCopy)
        *isCopy = true;
    // The hidden type is reported as missing here and in HasOtherFlavor. Other data is a fresh
    // copy, so isCopy is true and the caller disposes of it.
    return type == itsHidden ? nullptr : DragGetFlavorHandle(itsDrag, itsItem, type);
}

Handle CFlavoredDragText::GetTextHandle(bool* isCopy)
{
    return GetOtherFlavor(IsUnicode() ? kSteFlavorUnicode : kSteFlavorText, isCopy);
}

bool CFlavoredDragText::HasOtherFlavor(OSType type)
{
    return type != itsHidden && DragHasFlavor(itsDrag, itsItem, type);
}

bool CFlavoredDragText::IsUnicode()
{
    // Plain text wins when both are there. If plain text is the hidden type it counts as missing,
    // and Unicode is used.
    return HasOtherFlavor(kSteFlavorUnicode) && !HasOtherFlavor(kSteFlavorText);
}

CFlavoredText* MakeDragFlavoredData(DragRef drag, DragItemRef item)
{
    // Data in the item itself goes before any file it points to. The caller owns the object
    // returned, and null means there is nothing usable.
    if (DragHasFlavor(drag, item, kSteFlavorText) || DragHasFlavor(drag, item, kSteFlavorUnicode)
        || DragHasFlavor(drag, item, kRTFFlavor))
        return new CFlavoredDragText(drag, item);
    FSSpec spec;
    if (!DragGetFSSpec(drag, item, &spec))
        return nullptr;
    std::string path;
    std::error_code unreadable;
    if (qb::files::PathOf(spec, path) != noErr || !std::filesystem::is_regular_file(path, unreadable))
        return nullptr; // the file went away, or is a folder, pipe or device that is not read
    CFileRef file(spec);
    const FileKind kind = ClassifyFile(file, true);
    if (kind != kFileKindText && kind != kFileKindHTML && kind != kFileKindRTF)
        return nullptr;
    // Held by a unique_ptr until it is handed over, so an exception in the call below does not
    // leak it.
    auto reader = std::make_unique<CFlavoredTextFile>(path, false);
    reader->TakeUTF8AsUnicode();
    return reader.release();
}
