// Readers and writer of the dialog and alert templates.
#include "platform/dialogs/dialog_templates.h"

#include "platform/base/byteio.h"

namespace qb::dialogs {

namespace {

// Turns the stored bytes of dialog templates, alert templates, item lists and colour tables into
// structs, and writes item lists back. The parsers read fields in stored order, so the sequence of
// reads is the format itself and moving one shifts those after it. Reads past the end are noted by
// the ByteReader, and ok() is tested before a result is returned, giving nullopt instead of a
// partial one. Rectangles are stored as top, left, bottom, right.
Rect ReadRect(ByteReader& r)
{
    Rect rect;
    rect.top = r.s16();
    rect.left = r.s16();
    rect.bottom = r.s16();
    rect.right = r.s16();
    return rect;
}

} // namespace

std::optional<DLOGTemplate> ParseDLOG(const uint8_t* data, size_t size)
{
    ByteReader r(data, size);
    DLOGTemplate t;
    t.bounds = ReadRect(r);
    t.procID = r.s16();
    t.visible = r.u8() != 0;
    r.u8();
    t.goAway = r.u8() != 0;
    r.u8();
    t.refCon = r.s32();
    t.itemsID = r.s16();
    uint8_t n = r.u8();
    const uint8_t* title = r.view(n);
    if (!r.ok())
        return std::nullopt;
    t.title.assign(reinterpret_cast<const char*>(title), n);
    // The fixed fields and length byte take 21 bytes, and what follows the title starts at an even
    // offset: a 6-byte title ends at 27, so one byte is skipped.
    if ((21 + n) % 2)
        r.skip(1);
    if (r.remaining() >= 2)
        t.position = r.u16();
    return t;
}

std::optional<ALRTTemplate> ParseALRT(const uint8_t* data, size_t size)
{
    ByteReader r(data, size);
    ALRTTemplate t;
    t.bounds = ReadRect(r);
    t.itemsID = r.s16();
    t.stages = r.u16();
    if (!r.ok())
        return std::nullopt;
    if (r.remaining() >= 2)
        t.position = r.u16();
    return t;
}

std::optional<std::vector<DITLItem>> ParseDITL(const uint8_t* data, size_t size)
{
    ByteReader r(data, size);
    // The stored number is the count less one, so -1 means an empty list and anything lower is
    // refused.
    int count = int(r.s16()) + 1;
    if (!r.ok() || count < 0)
        return std::nullopt;
    std::vector<DITLItem> items;
    for (int i = 0; i < count; ++i) {
        DITLItem item;
        r.skip(4);
        item.rect = ReadRect(r);
        item.type = r.u8();
        uint8_t n = r.u8();
        const uint8_t* bytes = r.view(n);
        if (!r.ok())
            return std::nullopt;
        item.data.assign(reinterpret_cast<const char*>(bytes), n);
        // Odd-length data is padded to an even size, but a list may end without the last pad byte.
        if (n % 2 && r.remaining())
            r.skip(1);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<uint8_t> WriteDITL(const std::vector<DITLItem>& items)
{
    std::vector<uint8_t> out;
    ByteWriter w(out);
    w.s16(int16_t(int(items.size()) - 1));
    for (const DITLItem& item : items) {
        w.u32(0);
        w.s16(item.rect.top);
        w.s16(item.rect.left);
        w.s16(item.rect.bottom);
        w.s16(item.rect.right);
        w.u8(item.type);
        // The length is a single byte, so longer data is cut at 255. Three bytes of data make an
        // 18-byte item: 14 of header, 3 of data and 1 of padding.
        size_t n = item.data.size() > 255 ? 255 : item.data.size();
        w.u8(uint8_t(n));
        w.bytes(item.data.data(), n);
        if (n % 2)
            w.u8(0);
    }
    return out;
}

std::optional<RGBColor> ColorTableEntry(const uint8_t* data, size_t size, SInt16 part)
{
    ByteReader r(data, size);
    r.u32();
    r.u16();
    int count = int(r.s16()) + 1;
    if (!r.ok())
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        SInt16 value = r.s16();
        RGBColor c;
        c.red = r.u16();
        c.green = r.u16();
        c.blue = r.u16();
        if (!r.ok())
            return std::nullopt;
        // Entries are matched by their value field, not by position, so a table may list parts in
        // any order.
        if (value == part)
            return c;
    }
    return std::nullopt;
}

std::string ItemResID(SInt16 id) { return std::string { char(uint16_t(id) >> 8), char(id & 0xFF) }; }

SInt16 ResIDOfItem(const DITLItem& item)
{
    if (item.data.size() < 2)
        return -1;
    // The casts stop sign extension: bytes 00 80 give 128, where a signed 80 would turn the result
    // into -128.
    return SInt16((uint8_t(item.data[0]) << 8) | uint8_t(item.data[1]));
}

} // namespace qb::dialogs
