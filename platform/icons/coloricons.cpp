// Colour icons in memory: the record, its mask and image rows in one handle, the pixels in
// another and the colour table in a third.
#include "platform/icons/icons.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qb::icons {

namespace {

// Bytes from the start of the record to its trailing rows.
size_t RowsOffset()
{
    // The offset is measured once on a probe object, so padding before iconMaskData is already
    // counted. Building and reading an icon must use this same value, or the rows would be looked
    // for in the wrong place.
    static const size_t offset = [] {
        CIcon probe;
        return size_t(
            reinterpret_cast<const char*>(&probe.iconMaskData[0]) - reinterpret_cast<const char*>(&probe));
    }();
    return offset;
}

// Clamped at zero because callers multiply the result as size_t: top 10 and bottom 4 give 0 rows,
// where -6 would become a huge count.
int Height(const Rect& r) { return std::max(0, int(r.bottom) - r.top); }
int Width(const Rect& r) { return std::max(0, int(r.right) - r.left); }

} // namespace

CIconHandle NewCIconFromData(const uint8_t* data, size_t size)
{
    // ParseCIcon checks every size and offset before anything is allocated; the copies below rely
    // on that and test nothing again.
    CIconLayout l;
    if (!ParseCIcon(data, size, l))
        return nullptr;
    // The rows start inside the record, at iconMaskData, so a tiny icon could need less than
    // sizeof(CIcon). The larger of the two leaves room for the whole record constructed below.
    size_t total = std::max(sizeof(CIcon), RowsOffset() + l.maskBytes + l.bmapBytes);
    Handle h = NewHandleClear(Size(total));
    if (!h)
        return nullptr;
    auto icon = reinterpret_cast<CIconHandle>(h);
    // Has to run before the rows are copied, since it writes the whole record, iconMaskData
    // included.
    new (*h) CIcon {};
    Handle pixels = NewHandle(Size(l.pixelBytes));
    // A table without entries still gets room for one, because ColorTable itself contains the
    // first ColorSpec.
    Handle table = NewHandleClear(ColorTableBytes(std::max(1, l.tableEntries)));
    // The record does not point to these two handles yet, so DisposeCIcon could not release them;
    // each one that was made is freed here.
    if (!pixels || !table) {
        if (pixels)
            DisposeHandle(pixels);
        if (table)
            DisposeHandle(table);
        DisposeHandle(h);
        return nullptr;
    }
    std::memcpy(*pixels, data + l.pixelOffset, l.pixelBytes);
    auto ctab = reinterpret_cast<CTabHandle>(table);
    qb::ByteReader in(data + l.tableOffset, size - l.tableOffset);
    (*ctab)->ctSeed = in.s32();
    (*ctab)->ctFlags = in.s16();
    // The stored count is skipped, as ParseCIcon has already turned it into tableEntries. ctSize
    // holds the last index: 16 entries store 15, none store -1.
    in.u16();
    (*ctab)->ctSize = int16_t(l.tableEntries - 1);
    for (int i = 0; i < l.tableEntries; ++i) {
        ColorSpec& e = (*ctab)->ctTable[i];
        e.value = in.s16();
        e.rgb.red = in.u16();
        e.rgb.green = in.u16();
        e.rgb.blue = in.u16();
    }
    CIcon& c = **icon;
    // The flag shares the field with the byte count; readers mask with 0x3FFF to get the count
    // back.
    c.iconPMap.rowBytes = int16_t(kPixMapFlag | l.pixRowBytes);
    c.iconPMap.bounds = l.pixBounds;
    c.iconPMap.pixelType = 0;
    c.iconPMap.pixelSize = int16_t(l.pixelSize);
    c.iconPMap.cmpCount = 1;
    c.iconPMap.cmpSize = int16_t(l.pixelSize);
    c.iconPMap.pmTable = ctab;
    c.iconMask.rowBytes = int16_t(l.maskRowBytes);
    c.iconMask.bounds = l.maskBounds;
    c.iconBMap.rowBytes = int16_t(l.bmapRowBytes);
    c.iconBMap.bounds = l.bmapBounds;
    // From here the record owns the pixels and the table, and DisposeCIcon releases both.
    c.iconData = pixels;
    // Mask rows first, one-bit image right behind them: CIconBits finds the image by this order.
    uint8_t* rows = reinterpret_cast<uint8_t*>(*h) + RowsOffset();
    std::memcpy(rows, data + l.maskOffset, l.maskBytes);
    std::memcpy(rows + l.maskBytes, data + l.bmapOffset, l.bmapBytes);
    // Called for its side effect of pointing both bitmaps at their rows.
    CIconBits(icon);
    return icon;
}

// The base addresses point into the handle's own block, so each call works them out again from
// where the block is now. The result is the first mask row; with 4-byte rows and a height of 32,
// the one-bit image starts 128 bytes later.
const uint8_t* CIconBits(CIconHandle icon)
{
    if (!icon || !*icon)
        return nullptr;
    CIcon& c = **icon;
    uint8_t* rows = reinterpret_cast<uint8_t*>(*icon) + RowsOffset();
    size_t maskBytes = size_t(c.iconMask.rowBytes & 0x3FFF) * Height(c.iconMask.bounds);
    c.iconMask.baseAddr = reinterpret_cast<Ptr>(rows);
    c.iconBMap.baseAddr = reinterpret_cast<Ptr>(rows + maskBytes);
    return rows;
}

// Uses the colour pixels when the record's fields agree with the handle sizes, otherwise the
// one-bit image, and then applies the mask. When it returns false, out is empty.
bool CIconPixels(CIconHandle icon, IconPixels& out)
{
    out = {};
    const uint8_t* rows = CIconBits(icon);
    if (!rows)
        return false;
    const CIcon& c = **icon;
    size_t available = size_t(GetHandleSize(reinterpret_cast<Handle>(icon))) - RowsOffset();
    int maskRowBytes = c.iconMask.rowBytes & 0x3FFF;
    int bmapRowBytes = c.iconBMap.rowBytes & 0x3FFF;
    size_t maskBytes = size_t(maskRowBytes) * Height(c.iconMask.bounds);
    size_t bmapBytes = size_t(bmapRowBytes) * Height(c.iconBMap.bounds);
    // Both bitmaps must lie within the handle before a row is read, whatever the record's fields
    // claim.
    if (maskBytes + bmapBytes > available)
        return false;
    int w = Width(c.iconPMap.bounds), h = Height(c.iconPMap.bounds);
    int rowBytes = c.iconPMap.rowBytes & 0x3FFF;
    int depth = c.iconPMap.pixelSize;
    // Failing this test is no error, it only selects the one-bit image. A row must hold the full
    // width: 32 pixels at 4 bits need 16 bytes.
    bool deepOk = w > 0 && h > 0 && rowBytes > 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)
        && size_t(rowBytes) * 8 >= size_t(w) * depth && c.iconData && *c.iconData
        && size_t(GetHandleSize(c.iconData)) >= size_t(rowBytes) * h;
    if (deepOk) {
        std::vector<ColorEntry> table;
        CTabHandle ct = c.iconPMap.pmTable;
        if (ct && *ct && size_t(GetHandleSize(reinterpret_cast<Handle>(ct))) >= sizeof(ColorTable)) {
            // One ColorSpec is already part of ColorTable, hence the added 1. Taking the smaller
            // of room and ctSize + 1 keeps an overstated ctSize from reading past the handle.
            size_t room = (size_t(GetHandleSize(reinterpret_cast<Handle>(ct))) - sizeof(ColorTable))
                    / sizeof(ColorSpec)
                + 1;
            size_t n = std::min<size_t>(size_t(std::max(0, (*ct)->ctSize + 1)), room);
            for (size_t i = 0; i < n; ++i)
                table.push_back({ uint16_t((*ct)->ctTable[i].value), (*ct)->ctTable[i].rgb });
        }
        out.width = w;
        out.height = h;
        out.argb.resize(size_t(w) * h);
        IndexedToARGB(reinterpret_cast<const uint8_t*>(*c.iconData), rowBytes, w, h, depth, table.data(),
            int(table.size()), ct && *ct && ((*ct)->ctFlags & kDeviceColorTable), out.argb.data());
    } else {
        w = Width(c.iconBMap.bounds);
        h = Height(c.iconBMap.bounds);
        if (w <= 0 || h <= 0 || size_t(bmapRowBytes) * 8 < size_t(w))
            return false;
        const uint8_t* bits = rows + maskBytes;
        out.width = w;
        out.height = h;
        out.argb.resize(size_t(w) * h);
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.argb[size_t(y) * w + x]
                    = (bits[size_t(y) * bmapRowBytes + x / 8] >> (7 - x % 8)) & 1 ? 0xFF000000u : 0xFFFFFFFFu;
    }
    // With no mask rows, or rows too short for the mask's width, the image stays fully opaque.
    if (maskRowBytes && size_t(maskRowBytes) * 8 >= size_t(Width(c.iconMask.bounds)))
        ApplyMask(out, rows, maskRowBytes, Width(c.iconMask.bounds), Height(c.iconMask.bounds));
    return true;
}

} // namespace qb::icons

using namespace qb::icons;

CIconHandle GetCIcon(SInt16 iconID)
{
    Handle res = GetResource(FourCC("cicn"), iconID);
    if (!res || !*res)
        return nullptr;
    // The bytes are copied into new handles, so each call makes a separate icon that the caller
    // must dispose of.
    return NewCIconFromData(reinterpret_cast<const uint8_t*>(*res), size_t(GetHandleSize(res)));
}

void DisposeCIcon(CIconHandle theIcon)
{
    if (!theIcon)
        return;
    // The pixels and colour table go first, because the record holds the pointers to them.
    if (*theIcon) {
        if ((*theIcon)->iconData)
            DisposeHandle((*theIcon)->iconData);
        if ((*theIcon)->iconPMap.pmTable)
            DisposeHandle(reinterpret_cast<Handle>((*theIcon)->iconPMap.pmTable));
    }
    DisposeHandle(reinterpret_cast<Handle>(theIcon));
}

void PlotCIcon(const Rect* theRect, CIconHandle theIcon)
{
    if (theRect)
        PlotCIconHandle(theRect, kAlignNone, kTransformNone, theIcon);
}

OSErr PlotCIconHandle(
    const Rect* theRect, IconAlignmentType align, IconTransformType transform, CIconHandle theCIcon)
{
    IconPixels px;
    // A null or inconsistent icon is refused by CIconPixels, so it ends as paramErr and nothing is
    // drawn.
    if (!theRect || !CIconPixels(theCIcon, px))
        return paramErr;
    return PlotPixels(*theRect, align, transform, px);
}
