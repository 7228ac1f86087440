// Drag records: items and flavors, promises kept through the send procedure, the drag's
// state for receivers, and the conversion of flavors for and from other programs.
#include "platform/drag/drag_internal.h"

#include "platform/base/intlimits.h"
#include "platform/files/files.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/scrap/flavor_mime.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace qb::drag {
namespace {

// Keeps the set of live drags and implements the calls that fill a drag, read it and convert it
// for other programs. NewDrag enters a record in the set, DisposeDrag takes it out, and Valid
// tests against it. Reads of flavor data go through Materialise, which first fetches foreign bytes
// or runs the send procedure. Both can run outside code that changes the drag, so pointers to
// items and flavors have to be looked up again afterwards. The items of an incoming drag are
// listed by the first call that needs them.
std::set<DragRef> gDrags;

using Flavor = OpaqueDragRef::Flavor;
using Item = OpaqueDragRef::Item;

// The opening of every entry point on an item: badDragRefErr for a drag that does not exist,
// paramErr when the arguments are not right, then the item (the incoming ones listed first
// when asked), badDragItemErr when the drag has no such item.
OSErr LookUpItem(DragRef d, bool argumentsOk, DragItemRef itemRef, bool listIncoming, Item** item)
{
    if (!Valid(d))
        return badDragRefErr;
    if (!argumentsOk)
        return paramErr;
    if (listIncoming)
        ListIncoming(d);
    *item = FindItem(d, itemRef);
    return *item ? noErr : badDragItemErr;
}

// The same for a flavor of an item: badDragFlavorErr when the item has none of the type.
OSErr LookUpFlavor(
    DragRef d, bool argumentsOk, DragItemRef itemRef, FlavorType type, bool listIncoming, Flavor** flavor)
{
    Item* item = nullptr;
    if (OSErr st = LookUpItem(d, argumentsOk, itemRef, listIncoming, &item))
        return st;
    *flavor = FindFlavor(item, type);
    return *flavor ? noErr : badDragFlavorErr;
}

// Makes a flavor's data available. Returns the flavor again (the send procedure may add to the
// drag) or an error.
OSErr Materialise(DragRef d, bool argumentsOk, DragItemRef itemRef, FlavorType type, Flavor** out)
{
    Flavor* f = nullptr;
    if (OSErr st = LookUpFlavor(d, argumentsOk, itemRef, type, true, &f))
        return st;
    // The fetch and the send procedure may change or dispose of the drag: look the flavor up again.
    auto stillThere = [&] { return LookUpFlavor(d, true, itemRef, type, false, &f) == noErr; };
    // Foreign data is read once: after a success fetched is true and later calls use the stored
    // bytes. After a failure it stays false, so the next call tries again.
    if (!f->fetched) {
        std::vector<uint8_t> raw, converted;
        // Copied because the flavor that owns the string may move or go away during the fetch.
        std::string target = f->target;
        bool got = d->fetch && d->fetch(target, raw);
        if (!stillThere())
            return cantGetFlavorErr;
        if (!got || !qb::flavors::ImportFlavor(type, target, raw.data(), raw.size(), converted)
            || converted.size() > size_t(std::numeric_limits<Size>::max()))
            return cantGetFlavorErr;
        f->data = std::move(converted);
        f->fetched = true;
    }
    if (f->promised) {
        // A send procedure that asks for the very flavor it is supplying gets an error here
        // instead of being called again without end.
        if (!d->sendProc || f->keeping)
            return cantGetFlavorErr;
        f->keeping = true;
        OSErr st = noErr;
        try {
            st = d->sendProc(type, d->sendRefCon, itemRef, d);
        } catch (...) {
            // Turned into an error so that keeping is still reset below; left set, it would make
            // every later request for this flavor fail.
            st = cantGetFlavorErr;
        }
        if (!stillThere())
            return cantGetFlavorErr;
        f->keeping = false;
        // A noErr from the send procedure is not enough: it must also have stored the data with
        // SetDragItemFlavorData, which clears promised.
        if (st != noErr || f->promised)
            return cantGetFlavorErr;
    }
    *out = f;
    return noErr;
}

// Sender-only flavors are left out because other programs must not see them, and the file flavors
// because ExportTarget serves files as text/uri-list.
std::vector<OSType> OfferableTypes(const Item& item)
{
    std::vector<OSType> types;
    for (auto& f : item.flavors)
        if (!(f.flags & flavorSenderOnly) && f.type != kDragFlavorTypeHFS
            && f.type != kDragFlavorTypePromiseHFS && f.type != kDragPromisedFlavor)
            types.push_back(f.type);
    return types;
}

// A promised file counts as much as an existing one, and no promise is kept to find out.
bool HasFile(const Item& item)
{
    for (auto& x : item.flavors)
        if ((x.type == kDragFlavorTypeHFS || x.type == kDragFlavorTypePromiseHFS)
            && !(x.flags & flavorSenderOnly))
            return true;
    return false;
}

// Turns a URI list into local paths. Trailing CR, spaces and NULs are trimmed, and blank lines,
// lines starting with # and URIs that GLib cannot turn into a file name are dropped. A comment
// line, one file URI and one web URI therefore give one path. The last line needs no line end.
std::vector<std::string> FileUris(const std::string& list)
{
    std::vector<std::string> paths;
    size_t pos = 0;
    while (pos < list.size()) {
        size_t end = list.find('\n', pos);
        std::string line = list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? list.size() : end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\0'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (gchar* path = g_filename_from_uri(line.c_str(), nullptr, nullptr)) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    return paths;
}

} // namespace

// Searches the set without dereferencing d, so a pointer to a disposed record can be tested.
bool Valid(DragRef d) { return d && gDrags.count(d); }

// The drag must be valid. The result points into d->items and no longer holds once an item is
// added.
Item* FindItem(DragRef d, DragItemRef ref)
{
    for (auto& i : d->items)
        if (i.ref == ref)
            return &i;
    return nullptr;
}

// Takes a null item, so the result of FindItem can be passed on unchecked, as KeepFilePromise
// does.
Flavor* FindFlavor(Item* item, FlavorType type)
{
    if (!item)
        return nullptr;
    for (auto& f : item->flavors)
        if (f.type == type)
            return &f;
    return nullptr;
}

DragRef NewIncomingDrag(const std::vector<std::string>& targets,
    std::function<bool(const std::string&, std::vector<uint8_t>&)> fetch)
{
    DragRef d = nullptr;
    if (NewDrag(&d) != noErr)
        return nullptr;
    d->fromOutside = true;
    d->targets = targets;
    d->fetch = std::move(fetch);
    // Nothing is read yet; this makes the first call that needs the items run ListIncoming.
    d->listed = false;
    return d;
}

void ListIncoming(DragRef d)
{
    if (d->listed)
        return;
    // Set before the fetch, because a call made during its nested wait may come back here and
    // would start a second listing. It also means that a failed read is not repeated.
    d->listed = true;
    if (std::find(d->targets.begin(), d->targets.end(), "text/uri-list") != d->targets.end()) {
        std::vector<uint8_t> raw;
        if (d->fetch && d->fetch("text/uri-list", raw) && Valid(d)) {
            DragItemRef ref = 1;
            for (auto& path : FileUris(std::string(raw.begin(), raw.end()))) {
                HFSFlavorData h;
                if (!HFSFlavorForPath(path, h))
                    continue;
                Item item;
                // Advances only for paths that gave file data, so with the second of three paths
                // skipped the items are numbered 1 and 2.
                item.ref = ref++;
                Flavor f;
                f.type = kDragFlavorTypeHFS;
                f.flags = flavorSystemTranslated;
                f.data = WriteHFSFlavor(h);
                item.flavors.push_back(std::move(f));
                d->items.push_back(std::move(item));
            }
            // A list without a usable file falls through to the single item below.
            if (!d->items.empty())
                return;
        }
    }
    Item item;
    item.ref = 1;
    for (auto& imp : qb::flavors::FlavorsForTargets(d->targets)) {
        Flavor f;
        f.type = imp.flavor;
        f.flags = imp.translated ? FlavorFlags(flavorSystemTranslated) : 0;
        f.target = imp.target;
        // Only the type and flags are known at this point; Materialise reads the bytes when a
        // receiver asks for the data or its size.
        f.fetched = false;
        item.flavors.push_back(std::move(f));
    }
    if (!item.flavors.empty())
        d->items.push_back(std::move(item));
}

std::vector<std::string> OfferedTargets(DragRef d)
{
    std::vector<std::string> targets;
    bool files = false;
    for (auto& item : d->items) {
        files = files || HasFile(item);
        // Two items that offer the same target give it once, and ExportTarget then answers from
        // the first item that has it.
        for (auto& o : qb::flavors::OffersForFlavors(OfferableTypes(item)))
            if (std::find(targets.begin(), targets.end(), o.target) == targets.end())
                targets.push_back(o.target);
    }
    if (files)
        targets.insert(targets.begin(), "text/uri-list");
    return targets;
}

bool ExportTarget(DragRef d, const std::string& target, std::vector<uint8_t>& out)
{
    out.clear();
    if (!Valid(d))
        return false;
    if (target == "text/uri-list") {
        std::string list;
        // References are gathered first because keeping a promise runs the send procedure, which
        // may add items and so invalidate a loop over d->items.
        std::vector<DragItemRef> refs;
        for (auto& item : d->items)
            refs.push_back(item.ref);
        for (DragItemRef ref : refs) {
            Item* item = FindItem(d, ref); // a promise kept may change the drag
            if (!item)
                continue;
            Flavor* f = FindFlavor(item, kDragFlavorTypeHFS);
            HFSFlavorData h;
            std::string path;
            if (f && !(f->flags & flavorSenderOnly) && ReadHFSFlavor(f->data.data(), f->data.size(), h)) {
                FSSpec spec;
                spec.vRefNum = h.vRefNum;
                spec.parID = h.parID;
                std::memcpy(spec.name, h.name, sizeof spec.name);
                // An item whose file has no path is skipped, and the other files are still
                // exported.
                if (qb::files::PathOf(spec, path) != noErr)
                    continue;
            } else if (!KeepFilePromise(d, ref, path) || !Valid(d)) {
                // KeepFilePromise can also fail because the drag was disposed of meanwhile; the
                // loop may go on only with a live one.
                if (!Valid(d))
                    return false;
                continue;
            }
            if (gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
                list += uri;
                list += "\r\n";
                g_free(uri);
            }
        }
        out.assign(list.begin(), list.end());
        return !list.empty();
    }
    std::vector<DragItemRef> refs;
    for (auto& item : d->items)
        refs.push_back(item.ref);
    for (DragItemRef ref : refs) {
        Item* item = FindItem(d, ref);
        if (!item)
            continue;
        for (auto& o : qb::flavors::OffersForFlavors(OfferableTypes(*item))) {
            if (o.target != target)
                continue;
            Flavor* f = nullptr;
            // The item pointer is not used after this call, which may run the send procedure; f is
            // the flavor as looked up afterwards.
            if (Materialise(d, true, ref, o.flavor, &f) != noErr)
                return false;
            return qb::flavors::ExportFlavor(f->type, f->data.data(), f->data.size(), target, out);
        }
    }
    return false;
}

void ResetForTesting()
{
    // A copy, because DisposeDrag erases from gDrags and would invalidate a loop over the set
    // itself.
    auto drags = gDrags;
    for (DragRef d : drags)
        DisposeDrag(d);
    ResetHandlersForTesting();
}

} // namespace qb::drag

using namespace qb::drag;

OSErr NewDrag(DragRef* theDrag)
{
    if (!theDrag)
        return paramErr;
    auto* d = new OpaqueDragRef;
    // Gives the descriptor a defined empty state, since it may be duplicated or disposed of before
    // a location is ever set.
    AEInitializeDesc(&d->dropLocation);
    gDrags.insert(d);
    *theDrag = d;
    return noErr;
}

OSErr DisposeDrag(DragRef d)
{
    if (!Valid(d))
        return badDragRefErr;
    // TrackDrag and its engine still use the record, so a handler cannot dispose of the drag under
    // them.
    if (d->tracking)
        return badDragRefErr;
    // Must come before the erase: HideDragHilite tests Valid and would otherwise return without
    // restoring the pixels or freeing the region.
    HideDragHilite(d);
    if (d->imageRgn)
        DisposeRgn(d->imageRgn);
    AEDisposeDesc(&d->dropLocation);
    gDrags.erase(d);
    delete d;
    return noErr;
}

OSErr AddDragItemFlavor(
    DragRef d, DragItemRef itemRef, FlavorType type, const void* data, Size size, FlavorFlags flags)
{
    if (!Valid(d))
        return badDragRefErr;
    if (data && size < 0)
        return paramErr;
    Item* item = FindItem(d, itemRef);
    // The first flavor added under a new reference number creates its item.
    if (!item) {
        d->items.push_back(Item {});
        item = &d->items.back();
        item->ref = itemRef;
    }
    if (FindFlavor(item, type))
        return duplicateFlavorErr;
    Flavor f;
    f.type = type;
    // The promised bit is not stored, because it changes when the data arrives; GetFlavorFlags
    // derives it from the promised field.
    f.flags = flags & ~FlavorFlags(flavorDataPromised);
    // Null data makes a promise for the send procedure to keep, whatever the size. A non-null
    // pointer with size 0 makes an empty flavor instead.
    if (data) {
        f.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    } else {
        f.promised = true;
    }
    item->flavors.push_back(std::move(f));
    return noErr;
}

OSErr SetDragItemFlavorData(
    DragRef d, DragItemRef itemRef, FlavorType type, const void* data, Size size, UInt32 offset)
{
    Flavor* f = nullptr;
    if (OSErr st = LookUpFlavor(d, size >= 0 && (size == 0 || data), itemRef, type, false, &f))
        return st;
    // Added in 64 bits so that the sum cannot wrap: offset 4294967295 and size 1 make 4294967296,
    // not 0.
    if (uint64_t(offset) + uint64_t(size) > uint64_t(std::numeric_limits<Size>::max()))
        return paramErr;
    if (f->promised)
        f->data.clear();
    // With 10 bytes held, 4 bytes at offset 8 grow the data to 12, while 4 bytes at offset 2
    // replace bytes 2 to 5 and leave the length at 10. A gap before the offset is filled with
    // zeros.
    size_t end = size_t(offset) + size_t(size);
    if (f->data.size() < end)
        f->data.resize(end);
    // With size 0 the data pointer may be null, which memcpy does not allow.
    if (size)
        std::memcpy(f->data.data() + offset, data, size_t(size));
    // Even an empty write counts as keeping the promise.
    f->promised = false;
    return noErr;
}

OSErr SetDragSendProc(DragRef d, DragSendDataUPP proc, void* refCon)
{
    if (!Valid(d))
        return badDragRefErr;
    d->sendProc = proc;
    d->sendRefCon = refCon;
    return noErr;
}

OSErr SetDragItemBounds(DragRef d, DragItemRef itemRef, const Rect* bounds)
{
    Item* item = nullptr;
    if (OSErr st = LookUpItem(d, bounds != nullptr, itemRef, false, &item))
        return st;
    item->bounds = *bounds;
    return noErr;
}

OSErr GetDragItemBounds(DragRef d, DragItemRef itemRef, Rect* bounds)
{
    Item* item = nullptr;
    if (OSErr st = LookUpItem(d, bounds != nullptr, itemRef, true, &item))
        return st;
    *bounds = item->bounds;
    return noErr;
}

OSErr SetDragImage(DragRef d, PixMapHandle pixMap, RgnHandle imageRgn, Point offset, DragImageFlags flags)
{
    if (!Valid(d))
        return badDragRefErr;
    if (!pixMap || !*pixMap)
        return badImageErr;
    if (imageRgn && !*imageRgn)
        return badImageRgnErr;
    // The region is made once, reused by later calls and freed by DisposeDrag.
    if (!d->imageRgn)
        d->imageRgn = NewRgn();
    if (imageRgn)
        CopyRgn(imageRgn, d->imageRgn);
    else
        RectRgn(d->imageRgn, &(*pixMap)->bounds);
    // Only the handle is kept, unlike the region, which is copied; the pixmap has to outlive its
    // use by the drag.
    d->imagePixMap = pixMap;
    d->imageOffset = offset;
    d->imageFlags = flags;
    return noErr;
}

OSErr CountDragItems(DragRef d, UInt16* n)
{
    if (!Valid(d))
        return badDragRefErr;
    if (!n)
        return paramErr;
    // An incoming drag has no items before this. The count stops at kMaxUInt16, so 65536 items are
    // reported as 65535 rather than 0.
    ListIncoming(d);
    *n = UInt16(std::min<size_t>(d->items.size(), kMaxUInt16));
    return noErr;
}

OSErr GetDragItemReferenceNumber(DragRef d, UInt16 index, DragItemRef* ref)
{
    if (!Valid(d))
        return badDragRefErr;
    if (!ref)
        return paramErr;
    ListIncoming(d);
    // Indexes start at 1: index 1 is items[0], and 0 is refused.
    if (index < 1 || index > d->items.size())
        return badDragItemErr;
    *ref = d->items[index - 1].ref;
    return noErr;
}

OSErr CountDragItemFlavors(DragRef d, DragItemRef itemRef, UInt16* n)
{
    Item* item = nullptr;
    if (OSErr st = LookUpItem(d, n != nullptr, itemRef, true, &item))
        return st;
    *n = UInt16(std::min<size_t>(item->flavors.size(), kMaxUInt16));
    return noErr;
}

OSErr GetFlavorType(DragRef d, DragItemRef itemRef, UInt16 index, FlavorType* type)
{
    Item* item = nullptr;
    if (OSErr st = LookUpItem(d, type != nullptr, itemRef, true, &item))
        return st;
    if (index < 1 || index > item->flavors.size())
        return badDragFlavorErr;
    *type = item->flavors[index - 1].type;
    return noErr;
}

OSErr GetFlavorFlags(DragRef d, DragItemRef itemRef, FlavorType type, FlavorFlags* flags)
{
    Flavor* f = nullptr;
    // Asking for the flags neither fetches the data nor keeps a promise.
    if (OSErr st = LookUpFlavor(d, flags != nullptr, itemRef, type, true, &f))
        return st;
    *flags = f->flags | (f->promised ? FlavorFlags(flavorDataPromised) : 0);
    return noErr;
}

OSErr GetFlavorDataSize(DragRef d, DragItemRef itemRef, FlavorType type, Size* size)
{
    Flavor* f = nullptr;
    // The length is known only from the data itself, so asking for it can already run the send
    // procedure.
    if (OSErr st = Materialise(d, size != nullptr, itemRef, type, &f))
        return st;
    *size = Size(f->data.size());
    return noErr;
}

OSErr GetFlavorData(DragRef d, DragItemRef itemRef, FlavorType type, void* data, Size* size, UInt32 offset)
{
    Flavor* f = nullptr;
    if (OSErr st = Materialise(d, size && *size >= 0 && (*size == 0 || data), itemRef, type, &f))
        return st;
    // With 10 bytes held, offset 8 and room for 4, from is 8 and n is 2, and the caller's size
    // becomes 2. An offset of 12 is pulled back to 10 and gives size 0 with noErr.
    size_t from = std::min(size_t(offset), f->data.size());
    size_t n = std::min(size_t(*size), f->data.size() - from);
    if (n)
        std::memcpy(data, f->data.data() + from, n);
    *size = Size(n);
    return noErr;
}

OSErr GetDragAttributes(DragRef d, DragAttributes* flags)
{
    if (!Valid(d))
        return badDragRefErr;
    if (!flags)
        return paramErr;
    *flags = d->attributes;
    return noErr;
}

OSErr GetDragModifiers(DragRef d, SInt16* modifiers, SInt16* down, SInt16* up)
{
    if (!Valid(d))
        return badDragRefErr;
    // Each output is optional; null skips it.
    if (modifiers)
        *modifiers = d->modifiers;
    if (down)
        *down = d->downModifiers;
    if (up)
        *up = d->upModifiers;
    return noErr;
}

OSErr GetDragMouse(DragRef d, Point* mouse, Point* pinned)
{
    if (!Valid(d))
        return badDragRefErr;
    if (mouse)
        *mouse = d->mouse;
    if (pinned)
        *pinned = d->mouse;
    return noErr;
}

OSErr GetDragOrigin(DragRef d, Point* origin)
{
    if (!Valid(d))
        return badDragRefErr;
    if (!origin)
        return paramErr;
    *origin = d->origin;
    return noErr;
}

OSErr GetDropLocation(DragRef d, AEDesc* location)
{
    if (!Valid(d))
        return badDragRefErr;
    if (!location)
        return paramErr;
    // The caller gets a descriptor of its own to dispose of.
    return AEDuplicateDesc(&d->dropLocation, location);
}

OSErr SetDropLocation(DragRef d, const AEDesc* location)
{
    if (!Valid(d))
        return badDragRefErr;
    if (!location)
        return paramErr;
    AEDesc copy;
    // Duplicated before the old location is disposed of, so a failure leaves that one in place.
    if (OSErr st = AEDuplicateDesc(location, &copy))
        return st;
    AEDisposeDesc(&d->dropLocation);
    d->dropLocation = copy;
    return noErr;
}

OSErr ZoomRegion(RgnHandle, Point, SInt16, ZoomAcceleration) { return noErr; }
