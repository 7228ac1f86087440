// Pixel maps, pixel patterns and pattern resources.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/qdinternal.h"
#include "platform/resources/resources.h"

namespace qb::qd::detail {

namespace {

// The result is the caller's to dispose, or null when there is nothing to copy or memory runs out.
// There are two routes because a table may be a block that the memory manager does not know.
CTabHandle CopyTable(CTabHandle t)
{
    if (!t || !*t)
        return nullptr;
    Handle h = reinterpret_cast<Handle>(t);
    // A table outside the memory manager has no handle size to ask for, so its size comes from
    // ctSize, which holds the entry count less one. A ctSize of 255 gives 256 entries; -1 is
    // raised to one entry, and larger counts are cut to 256.
    if (!qb::memory::IsValidHandle(h)) {
        int n = std::clamp((*t)->ctSize + 1, 1, 256);
        auto copy = reinterpret_cast<CTabHandle>(NewHandle(ColorTableBytes(n)));
        if (copy)
            std::memcpy(*copy, *t, size_t(ColorTableBytes(n)));
        return copy;
    }
    // HandToHand overwrites h with the duplicate, so t stays as it was and h is only worth
    // returning on success.
    return HandToHand(&h) == noErr ? reinterpret_cast<CTabHandle>(h) : nullptr;
}

// The placeholder table of a direct pixel map (one black entry; never used for colour).
CTabHandle DirectTable()
{
    auto t = reinterpret_cast<CTabHandle>(NewHandleClear(ColorTableBytes(1)));
    if (t)
        (*t)->ctFlags = kDeviceColorTable;
    return t;
}

} // namespace

// The wanted table itself is not handed back, only a copy, so that each pixel map can dispose of
// its table independently. If wanted is null or cannot be copied, the standard table for the depth
// takes its place.
CTabHandle TableForDepth(int depth, CTabHandle wanted)
{
    // Above 8 bits a pixel holds its colour directly and looks nothing up, so the wanted table is
    // ignored.
    if (depth > 8)
        return DirectTable();
    if (wanted)
        if (CTabHandle t = CopyTable(wanted))
            return t;
    return NewStandardTableCopy(depth);
}

// The new map takes the model's geometry and format but gets a table of its own and no pixels.
// With a null model it becomes a 32-bit direct map with empty bounds. Null comes back, with
// memFullErr set, only when the record itself cannot be allocated.
PixMapHandle NewPixMapLike(const PixMap* model)
{
    Handle h = NewHandleClear(Size(sizeof(PixMap)));
    if (!h) {
        SetError(memFullErr);
        return nullptr;
    }
    auto pm = reinterpret_cast<PixMapHandle>(h);
    // The cleared block is only raw zero bytes; constructing the record in place applies any
    // default member values before fields are set.
    new (*h) PixMap {};
    PixMap& p = **pm;
    if (model) {
        static_cast<BitMap&>(p) = static_cast<const BitMap&>(*model);
        p.pmVersion = model->pmVersion;
        p.packType = model->packType;
        p.packSize = model->packSize;
        p.hRes = model->hRes;
        p.vRes = model->vRes;
        p.pixelType = model->pixelType;
        p.pixelSize = model->pixelSize;
        p.cmpCount = model->cmpCount;
        p.cmpSize = model->cmpSize;
        p.pixelFormat = model->pixelFormat;
        p.longRowBytes = model->longRowBytes;
        // The BitMap assignment above brought the model's address along. It is cleared so that two
        // maps do not share pixels by accident; OpenCPort puts it back on purpose.
        p.baseAddr = nullptr;
        // Allocating the table may move relocatable blocks, p's record among them. The result
        // therefore waits in a local and is stored through the handle, which is dereferenced
        // afresh.
        CTabHandle t = TableForDepth(model->pixelSize, model->pixelSize <= 8 ? model->pmTable : nullptr);
        (*pm)->pmTable = t;
    } else {
        p.rowBytes = kPixMapFlag;
        p.pixelSize = 32;
        p.pixelType = RGBDirect;
        p.cmpCount = 3;
        p.cmpSize = 8;
        CTabHandle t = DirectTable();
        (*pm)->pmTable = t;
    }
    (*pm)->rowBytes = int16_t((*pm)->rowBytes | kPixMapFlag);
    return pm;
}

} // namespace qb::qd::detail

using namespace qb::qd;
using namespace qb::qd::detail;

// ---- Pixel maps

PixMapHandle NewPixMap()
{
    GDHandle gd = GetGDevice();
    // Each link from the current device to its pixel map is tested, and a gap anywhere selects the
    // 32-bit default of NewPixMapLike.
    const PixMap* model = (gd && *gd && (*gd)->gdPMap && *(*gd)->gdPMap) ? *(*gd)->gdPMap : nullptr;
    PixMapHandle pm = NewPixMapLike(model);
    // Only the format and colour table are wanted from the device. Bounds and row size would
    // describe pixels this map does not have, so they are emptied for the caller to fill in.
    if (pm && *pm) {
        (*pm)->bounds = Rect {};
        (*pm)->rowBytes = kPixMapFlag;
        (*pm)->longRowBytes = 0;
    }
    return pm;
}

// The pixels at baseAddr are not freed; they stay with whoever supplied them. The table goes
// before the record because its handle is stored there.
void DisposePixMap(PixMapHandle pm)
{
    if (!pm)
        return;
    if (*pm && (*pm)->pmTable)
        DisposeCTable((*pm)->pmTable);
    DisposeHandle(reinterpret_cast<Handle>(pm));
}

// Afterwards both maps refer to the same pixels, since baseAddr is copied as it stands, but each
// has its own colour table. Copying a map onto itself does nothing.
void CopyPixMap(PixMapHandle srcPM, PixMapHandle dstPM)
{
    if (!srcPM || !*srcPM || !dstPM || !*dstPM || srcPM == dstPM)
        return;
    // The destination keeps its own table handle and only takes over the contents. Sharing the
    // source's handle would make DisposePixMap free one table twice.
    CTabHandle dstTable = (*dstPM)->pmTable;
    const PixMap& s = **srcPM;
    PixMap& d = **dstPM;
    static_cast<BitMap&>(d) = static_cast<const BitMap&>(s);
    d.pmVersion = s.pmVersion;
    d.packType = s.packType;
    d.packSize = s.packSize;
    d.hRes = s.hRes;
    d.vRes = s.vRes;
    d.pixelType = s.pixelType;
    d.pixelSize = s.pixelSize;
    d.cmpCount = s.cmpCount;
    d.cmpSize = s.cmpSize;
    d.pixelFormat = s.pixelFormat;
    d.longRowBytes = s.longRowBytes;
    d.pmExt = nullptr;
    d.pmTable = dstTable;
    if (s.pmTable && *s.pmTable) {
        // Depth 8 is passed whatever the real depth, because TableForDepth would otherwise answer
        // a direct map with a placeholder instead of copying the source's table.
        if (!dstTable) {
            (*dstPM)->pmTable = TableForDepth(8, s.pmTable);
        } else if (qb::memory::IsValidHandle(reinterpret_cast<Handle>(s.pmTable))) {
            Size n = GetHandleSize(reinterpret_cast<Handle>(s.pmTable));
            SetHandleSize(reinterpret_cast<Handle>(dstTable), n);
            // Without this test a failed resize would let the copy run past the end of the smaller
            // block.
            if (MemError() == noErr)
                std::memcpy(*dstTable, *s.pmTable, size_t(n));
        }
    }
}

Rect* GetPixBounds(PixMapHandle pm, Rect* bounds)
{
    if (bounds)
        *bounds = (pm && *pm) ? (*pm)->bounds : Rect {};
    return bounds;
}

short GetPixDepth(PixMapHandle pm) { return (pm && *pm) ? (*pm)->pixelSize : 0; }
Ptr GetPixBaseAddr(PixMapHandle pm) { return (pm && *pm) ? (*pm)->baseAddr : nullptr; }
// The raw rowBytes field also carries kPixMapFlag, so the row size has to come through
// PixMapRowBytes.
long GetPixRowBytes(PixMapHandle pm) { return (pm && *pm) ? long(qb::qd::PixMapRowBytes(*pm)) : 0; }
// Direct maps answer false even though they carry a table, because theirs is only a placeholder.
Boolean IsPixMapColorTable(PixMapHandle pm) { return pm && *pm && (*pm)->pixelSize <= 8 && (*pm)->pmTable; }
Boolean PixMap32Bit(PixMapHandle) { return false; }

// ---- Pixel patterns

PixPatHandle NewPixPat()
{
    Handle h = NewHandleClear(Size(sizeof(PixPat)));
    if (!h) {
        SetError(memFullErr);
        return nullptr;
    }
    auto pp = reinterpret_cast<PixPatHandle>(h);
    new (*h) PixPat {};
    // Both parts are made before either is stored, since each allocation may move the pattern
    // record. The data handle starts at zero length and is resized once the pixels are known.
    PixMapHandle map = NewPixMap();
    Handle data = NewHandle(0);
    (*pp)->patType = kFullColorPattern;
    (*pp)->patMap = map;
    (*pp)->patData = data;
    return pp;
}

// The pattern owns its map and data handles, so they go first, while the record still holds them.
// A port given this pattern by PenPixPat or BackPixPat keeps the bare handle, so it must be given
// another pattern before this one is disposed.
void DisposePixPat(PixPatHandle pp)
{
    if (!pp)
        return;
    if (*pp) {
        DisposePixMap((*pp)->patMap);
        if ((*pp)->patData)
            DisposeHandle((*pp)->patData);
        if ((*pp)->patXData)
            DisposeHandle((*pp)->patXData);
        if ((*pp)->patXMap)
            DisposeHandle((*pp)->patXMap);
    }
    DisposeHandle(reinterpret_cast<Handle>(pp));
}

// This is a deep copy of the map, its table and the pixel data into the destination's own handles.
// A part the source lacks leaves the destination's part as it was, and patXValid is set to -1 just
// as PixPatChanged does.
void CopyPixPat(PixPatHandle srcPP, PixPatHandle dstPP)
{
    if (!srcPP || !*srcPP || !dstPP || !*dstPP || srcPP == dstPP)
        return;
    (*dstPP)->patType = (*srcPP)->patType;
    (*dstPP)->pat1Data = (*srcPP)->pat1Data;
    (*dstPP)->patXValid = -1;
    if ((*srcPP)->patMap) {
        if (!(*dstPP)->patMap) {
            PixMapHandle m = NewPixMap();
            (*dstPP)->patMap = m;
        }
        CopyPixMap((*srcPP)->patMap, (*dstPP)->patMap);
    }
    if ((*srcPP)->patData && *(*srcPP)->patData) {
        if (!(*dstPP)->patData) {
            Handle d = NewHandle(0);
            (*dstPP)->patData = d;
        }
        Size n = GetHandleSize((*srcPP)->patData);
        SetHandleSize((*dstPP)->patData, n);
        // An empty source still shrinks the destination to zero length, but there are then no
        // bytes to copy.
        if (MemError() == noErr && n > 0)
            std::memcpy(*(*dstPP)->patData, *(*srcPP)->patData, size_t(n));
    }
}

void MakeRGBPat(PixPatHandle pp, const RGBColor* c)
{
    if (!pp || !*pp || !c)
        return;
    if (!(*pp)->patMap) {
        PixMapHandle m = NewPixMapLike(nullptr);
        (*pp)->patMap = m;
    }
    if (!(*pp)->patData) {
        Handle d = NewHandle(0);
        (*pp)->patData = d;
    }
    if (!(*pp)->patMap || !(*pp)->patData)
        return;
    // The resize comes before the header is rewritten, so running out of memory does not leave a
    // header describing pixels that were not stored.
    SetHandleSize((*pp)->patData, 4);
    if (MemError() != noErr)
        return;
    PixMap& pm = **(*pp)->patMap;
    pm.bounds = Rect { 0, 0, 1, 1 };
    pm.rowBytes = PixMapRowBytesField(4);
    pm.longRowBytes = 4;
    pm.pixelSize = 32;
    pm.pixelType = RGBDirect;
    pm.cmpCount = 3;
    pm.cmpSize = 8;
    uint32_t px = qb::qd::RGBToARGB(*c);
    std::memcpy(*(*pp)->patData, &px, 4);
    (*pp)->patType = kRGBPattern;
    // The old-style stand-in: black for dark colours, grey for middle ones, white for light.
    int lum = (c->red * 30 + c->green * 59 + c->blue * 11) / 100;
    (*pp)->pat1Data = lum < 0x4000 ? ::qd.black : lum < 0xC000 ? ::qd.gray : ::qd.white;
}

// To be called after editing a pattern's map or data directly; it only sets the mark and leaves
// the pixels alone.
void PixPatChanged(PixPatHandle pp)
{
    if (pp && *pp)
        (*pp)->patXValid = -1;
}

// There are three outcomes. A missing resource, a short header or lack of memory gives null.
// Damage in the colour part gives a pattern that still works in its old-style form, with paramErr
// set. Otherwise the full colour pattern comes back with noErr. Each successful call builds a new
// pattern, which the caller must dispose.
PixPatHandle GetPixPat(short patID)
{
    Handle res = GetResource(FourCC("ppat"), patID);
    if (!res || !*res) {
        SetError(resNotFound);
        return nullptr;
    }
    Size size = GetHandleSize(res);
    // Parse from a private copy: loading other things must not move the bytes under us.
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(*res), reinterpret_cast<uint8_t*>(*res) + size);
    qb::ByteReader r(bytes.data(), bytes.size());
    int16_t patType = r.s16();
    uint32_t mapOff = r.u32();
    uint32_t dataOff = r.u32();
    // With these ten bytes the fixed header is 28 bytes long: 2 + 4 + 4 + 10 + 8. A shorter
    // resource is refused.
    r.skip(4 + 2 + 4);
    Pattern pat1;
    r.bytes(pat1.pat, 8);
    if (!r.ok()) {
        SetError(paramErr);
        return nullptr;
    }
    PixPatHandle pp = NewPixPat();
    if (!pp)
        return nullptr;
    (*pp)->pat1Data = pat1;
    (*pp)->patType = kOldPattern;
    // The type is already kOldPattern here and changes only at the very end, so each early return
    // below leaves a pattern that draws from pat1Data.
    if (patType == kOldPattern) {
        SetError(noErr);
        return pp;
    }
    // The pixel map record and its colour table.
    r.seek(mapOff);
    r.skip(4);
    // The top two bits are flags rather than size: 0x8008 means rows of 8 bytes.
    uint16_t rowBytes = r.u16() & 0x3FFF;
    Rect b;
    b.top = r.s16();
    b.left = r.s16();
    b.bottom = r.s16();
    b.right = r.s16();
    r.skip(2 + 2 + 4 + 4 + 4);
    int16_t pixelType = r.s16();
    int16_t pixelSize = r.s16();
    int16_t cmpCount = r.s16();
    int16_t cmpSize = r.s16();
    r.skip(4);
    uint32_t tableOff = r.u32();
    int w = b.right - b.left, h = b.bottom - b.top;
    bool depthOk = pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8 || pixelSize == 16
        || pixelSize == 32;
    // The last test makes sure a stored row can hold its pixels: 8 pixels at 4 bits need 32 bits,
    // so rowBytes must be at least 4. Capping both sides at 1024 bounds the sizes worked out
    // below.
    if (!r.ok() || !depthOk || w <= 0 || h <= 0 || w > 1024 || h > 1024
        || int(rowBytes) * 8 < w * pixelSize) {
        SetError(paramErr);
        return pp; // the old-style pattern still draws
    }
    size_t dataBytes = size_t(rowBytes) * size_t(h);
    const uint8_t* data = nullptr;
    if (r.seek(dataOff))
        data = r.view(dataBytes);
    std::vector<RGBColor> colors;
    if (pixelSize <= 8) {
        r.seek(tableOff);
        r.skip(4 + 2);
        // The count is stored less one, so 255 means 256 entries. All entries, at 8 bytes each,
        // must be present before the loop reads them unchecked.
        int n = int(r.u16()) + 1;
        if (!r.ok() || n > 256 || !r.has(size_t(n) * 8)) {
            SetError(paramErr);
            return pp;
        }
        // There is one slot for each possible pixel value, 16 at 4 bits. Values the resource does
        // not list stay black.
        colors.resize(size_t(1) << pixelSize, RGBColor { 0, 0, 0 });
        for (int i = 0; i < n; ++i) {
            uint16_t value = r.u16();
            // Braces evaluate their items from left to right, so the three reads are sure to come
            // as red, green, blue; function arguments would not promise that.
            RGBColor c { r.u16(), r.u16(), r.u16() };
            // Masking keeps the slot inside the array: at 2 bits a value of 5 lands in slot 1.
            // When two entries meet in one slot the later wins.
            uint16_t idx = uint16_t(value & ((1u << pixelSize) - 1));
            colors[idx] = c;
        }
    }
    if (!data) {
        SetError(paramErr);
        return pp;
    }
    // Stored pixels are big-endian; ours are native words for 16 and 32 bits.
    int32_t ourRowBytes = pixelSize >= 16 ? w * (pixelSize / 8) : rowBytes;
    SetHandleSize((*pp)->patData, Size(ourRowBytes) * h);
    if (MemError() != noErr)
        return pp;
    uint8_t* out = reinterpret_cast<uint8_t*>(*(*pp)->patData);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = data + size_t(y) * rowBytes;
        uint8_t* dst = out + size_t(y) * size_t(ourRowBytes);
        if (pixelSize == 32) {
            for (int x = 0; x < w; ++x) {
                // The first stored byte is dropped and the top byte forced to 0xFF: bytes 12 34 56
                // 78 become 0xFF345678.
                uint32_t v = 0xFF000000u | (uint32_t(src[x * 4 + 1]) << 16) | (uint32_t(src[x * 4 + 2]) << 8)
                    | src[x * 4 + 3];
                std::memcpy(dst + x * 4, &v, 4);
            }
        } else if (pixelSize == 16) {
            for (int x = 0; x < w; ++x) {
                uint16_t v = uint16_t((src[x * 2] << 8) | src[x * 2 + 1]);
                std::memcpy(dst + x * 2, &v, 2);
            }
        } else {
            std::memcpy(dst, src, size_t(rowBytes));
        }
    }
    // This reference is taken only after the data handle was resized, as that may have moved the
    // record. The bounds restart at zero; the resource's own origin only served to work out the
    // size.
    PixMap& pm = **(*pp)->patMap;
    pm.bounds = Rect { 0, 0, short(h), short(w) };
    pm.rowBytes = int16_t(kPixMapFlag | ourRowBytes);
    pm.longRowBytes = ourRowBytes;
    pm.pixelType = pixelType;
    pm.pixelSize = pixelSize;
    pm.cmpCount = cmpCount;
    pm.cmpSize = cmpSize;
    if (pixelSize <= 8) {
        // Slots were already placed by pixel value, so each entry's value equals its index. If
        // this allocation fails, the map keeps the table it got from NewPixMap.
        auto t = reinterpret_cast<CTabHandle>(NewHandleClear(ColorTableBytes(int(colors.size()))));
        if (t) {
            (*t)->ctSize = int16_t(colors.size() - 1);
            for (size_t i = 0; i < colors.size(); ++i) {
                (*t)->ctTable[i].value = int16_t(i);
                (*t)->ctTable[i].rgb = colors[i];
            }
            DisposeCTable(pm.pmTable);
            (*(*pp)->patMap)->pmTable = t;
        }
    }
    (*pp)->patType = kFullColorPattern;
    SetError(noErr);
    return pp;
}

// ---- Old-style pattern resources

namespace {

// Our built-in system pattern list (list 0): solids, greys, lines, dots and textures.
const Pattern kSystemPatterns[] = {
    { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } }, // 1 black
    { { 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD } }, // 2 dark grey
    { { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 } }, // 3 grey
    { { 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22 } }, // 4 light grey
    { { 0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00 } }, // 5 sparse dots
    { { 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00 } }, // 6 dotted rows (horizontal rules)
    { { 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00 } }, // 7 horizontal lines
    { { 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88 } }, // 8 vertical lines
    { { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 } }, // 9 diagonal down
    { { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 } }, // 10 diagonal up
    { { 0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88 } }, // 11 grid
    { { 0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08 } }, // 12 bricks
    { { 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 } }, // 13 crosses
    { { 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33 } }, // 14 checks
    { { 0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F } }, // 15 large checks
    { { 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB } }, // 16 very dark grey
    { { 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44 } }, // 17 very light grey
    { { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 } }, // 18 white
    { { 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00 } }, // 19 thick horizontal lines
    { { 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC } }, // 20 thick vertical lines
    { { 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1 } }, // 21 thick diagonal
    { { 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10, 0x00 } }, // 22 diamonds
    { { 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00, 0x88 } }, // 23 scattered dots
    { { 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00 } }, // 24 fine horizontal lines
    { { 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00 } }, // 25 dotted columns (vertical rules)
    { { 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA } }, // 26 fine vertical lines
    { { 0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00 } }, // 27 faint grey (light rules)
    { { 0x08, 0x1C, 0x22, 0xC1, 0x80, 0x01, 0x02, 0x04 } }, // 28 weave
    { { 0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8 } }, // 29 scales
    { { 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00 } }, // 30 boxes
    { { 0x18, 0x18, 0xFF, 0x18, 0x18, 0x18, 0x18, 0x18 } }, // 31 plus grid
    { { 0x01, 0x01, 0x01, 0xFF, 0x01, 0x01, 0x01, 0xFF } }, // 32 fine grid
    { { 0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11 } }, // 33 mesh
    { { 0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01 } }, // 34 lattice
    { { 0xF8, 0x74, 0x22, 0x47, 0x8F, 0x17, 0x22, 0x71 } }, // 35 ripples
    { { 0x55, 0xA0, 0x40, 0x40, 0x55, 0x0A, 0x04, 0x04 } }, // 36 stitches
    { { 0x20, 0x50, 0x88, 0x88, 0x88, 0x88, 0x05, 0x02 } }, // 37 waves
    { { 0x00, 0x00, 0x18, 0x3C, 0x3C, 0x18, 0x00, 0x00 } }, // 38 spots
};

} // namespace

// The handle is the resource itself, not a copy, so the caller must not dispose of it, and writing
// through it changes the loaded resource.
PatHandle GetPattern(short patID)
{
    Handle h = GetResource(FourCC("PAT "), patID);
    if (!h || !*h || GetHandleSize(h) < 8) {
        SetError(resNotFound);
        return nullptr;
    }
    SetError(noErr);
    return reinterpret_cast<PatHandle>(h);
}

// Indexes count from 1. A bad index or missing list leaves thePat untouched and sets no error
// here, so callers should fill in a default first.
void GetIndPattern(Pattern* thePat, short patternListID, short index)
{
    if (!thePat)
        return;
    if (patternListID == 0) {
        if (index >= 1 && index <= short(std::size(kSystemPatterns)))
            *thePat = kSystemPatterns[index - 1];
        return;
    }
    Handle h = GetResource(FourCC("PAT#"), patternListID);
    if (!h || !*h)
        return;
    qb::ByteReader r(*h, size_t(GetHandleSize(h)));
    int count = r.u16();
    // The list is a two-byte count followed by patterns of 8 bytes, so the third starts at 2 + 2 *
    // 8 = 18.
    if (index < 1 || index > count || !r.seek(2 + size_t(index - 1) * 8))
        return;
    // Reading into a local first keeps a truncated list from leaving the caller's pattern half
    // overwritten.
    Pattern p;
    if (r.bytes(p.pat, 8))
        *thePat = p;
}
