/*
 * Keeps the state of the one cursor in gShown and turns one-bit records, colour cursors and theme
 * cursors into an ARGB image with an optional theme name. Calls that set a cursor end in Show,
 * which replaces image and name together; hiding, showing and obscuring alter only their own
 * field. Both paths finish in Changed, which tells the listener. Handles from GetCursor stay in
 * maps here and are shared between callers, while GetCCursor builds a new set each time that
 * DisposeCCursor has to release.
 */
#include "platform/icons/cursors.h"

#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>
#include <map>
#include <new>

namespace qb::cursors {

namespace {

Shown gShown;
Listener gListener = nullptr;

void Changed()
{
    // Raised before the listener runs, so it sees the new number. The counter wraps to 0 after its
    // largest value, so compare serials for difference, not for order.
    ++gShown.serial;
    if (gListener)
        gListener(gShown);
}

// Our one-bit forms of the standard cursors (data, mask, hot spot).
struct Builtin {
    // One word per row with the leftmost pixel in bit 15, the order DecodeCursorBits reads.
    uint16_t data[16];
    uint16_t mask[16];
    Point hot;
};
const Builtin kIBeam = { { 0x0C60, 0x0280, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100, 0x0100,
                             0x0100, 0x0100, 0x0100, 0x0280, 0x0C60, 0x0000 },
    { 0x1EF0, 0x07C0, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380,
        0x07C0, 0x1EF0, 0x0000 },
    { 11, 7 } };
const Builtin kCross = { { 0x0400, 0x0400, 0x0400, 0x0400, 0x0400, 0xFFE0, 0x0400, 0x0400, 0x0400, 0x0400,
                             0x0400, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000 },
    { 0x0E00, 0x0E00, 0x0E00, 0x0E00, 0xFFF0, 0xFFF0, 0xFFF0, 0x0E00, 0x0E00, 0x0E00, 0x0E00, 0x0000, 0x0000,
        0x0000, 0x0000, 0x0000 },
    { 5, 5 } };
const Builtin kPlus = { { 0x0000, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x7FFC, 0x7FFC, 0x7FFC, 0x0380,
                            0x0380, 0x0380, 0x0380, 0x0380, 0x0000, 0x0000 },
    { 0x07C0, 0x07C0, 0x07C0, 0x07C0, 0x07C0, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0x07C0, 0x07C0, 0x07C0,
        0x07C0, 0x07C0, 0x0000 },
    { 7, 7 } };
const Builtin kWatch = { { 0x3F00, 0x3F00, 0x3F00, 0x3F00, 0x4080, 0x8440, 0x8440, 0x8460, 0x9C40, 0x8040,
                             0x8040, 0x4080, 0x3F00, 0x3F00, 0x3F00, 0x3F00 },
    { 0x3F00, 0x3F00, 0x3F00, 0x3F00, 0x7F80, 0xFFC0, 0xFFC0, 0xFFE0, 0xFFC0, 0xFFC0, 0xFFC0, 0x7F80, 0x3F00,
        0x3F00, 0x3F00, 0x3F00 },
    { 8, 8 } };

// Null means the ID is not one of ours; GetCursor then fails and SetCursor gives no theme name.
const Builtin* BuiltinFor(short id)
{
    switch (id) {
    case iBeamCursor:
        return &kIBeam;
    case crossCursor:
        return &kCross;
    case plusCursor:
        return &kPlus;
    case watchCursor:
        return &kWatch;
    default:
        return nullptr;
    }
}

// Keep the cases in step with BuiltinFor: an ID added only there would be shown with an empty
// name, as a custom image.
const char* ThemeNameForID(short id)
{
    switch (id) {
    case iBeamCursor:
        return "text";
    case crossCursor:
        return "crosshair";
    case plusCursor:
        return "cell";
    case watchCursor:
        return "wait";
    default:
        return "";
    }
}

// The casts change the type, not the bits: 0xFFE0 is stored as -32, and ImageOf turns it back into
// 0xFFE0.
Cursor ToCursor(const Builtin& b)
{
    Cursor c;
    for (int i = 0; i < 16; ++i) {
        c.data[i] = int16_t(b.data[i]);
        c.mask[i] = int16_t(b.mask[i]);
    }
    c.hotSpot = b.hot;
    return c;
}

icons::CursorImage ImageOf(const Cursor& c)
{
    uint16_t data[16], mask[16];
    for (int i = 0; i < 16; ++i) {
        data[i] = uint16_t(c.data[i]);
        mask[i] = uint16_t(c.mask[i]);
    }
    icons::CursorImage img;
    icons::DecodeCursorBits(data, mask, c.hotSpot, img);
    return img;
}

// Compares the whole record, so two cursors with equal pixels but different hot spots do not
// match.
bool SameBits(const Cursor& a, const Cursor& b) { return std::memcmp(&a, &b, sizeof(Cursor)) == 0; }

// GetCursor results, by ID; the IDs 1-4 keep their theme names when shown.
std::map<short, CursHandle>& Cursors()
{
    // Allocated and never freed, so no destructor takes the map away while the program is shutting
    // down.
    static auto* map = new std::map<short, CursHandle>();
    return *map;
}

// Level and obscured are left alone: a cursor set while hidden stays hidden and appears with the
// matching ShowCursor.
void Show(icons::CursorImage image, std::string theme)
{
    gShown.image = std::move(image);
    gShown.themeName = std::move(theme);
    Changed();
}

} // namespace

const Shown& Current() { return gShown; }
bool IsVisible() { return gShown.level >= 0 && !gShown.obscured; }
void SetListener(Listener listener) { gListener = listener; }

void MouseMoved()
{
    // Only the move that ends the obscured state is reported; other moves neither raise the serial
    // nor call the listener.
    if (gShown.obscured) {
        gShown.obscured = false;
        Changed();
    }
}

} // namespace qb::cursors

using namespace qb::cursors;

void InitCursor()
{
    // Drops all nested HideCursor calls at once. The fields are set before Show, so the listener
    // hears of the complete state in a single call.
    gShown.level = 0;
    gShown.obscured = false;
    Show(ImageOf(qd.arrow), "default");
}

void SetCursor(const Cursor* crsr)
{
    if (!crsr)
        return;
    // Stays empty when nothing matches, which makes the backend use the image.
    std::string theme;
    if (SameBits(*crsr, qd.arrow))
        theme = "default";
    // Matching is by content, so a caller's copy of a standard cursor gets its name too, provided
    // GetCursor has handed that cursor out before. The handle is also compared with our own bits,
    // because a caller may have written new ones through it.
    for (const auto& [id, h] : Cursors())
        if (h && *h && SameBits(*crsr, **h) && BuiltinFor(id) && SameBits(**h, ToCursor(*BuiltinFor(id))))
            theme = ThemeNameForID(id);
    Show(ImageOf(*crsr), theme);
}

CursHandle GetCursor(short cursorID)
{
    // A "CURS" resource wins (decoded into a handle kept per resource); else our own cursor
    // for the standard IDs, kept per ID.
    Cursor c;
    Handle res = GetResource(FourCC("CURS"), cursorID);
    bool found = false;
    if (res && *res) {
        qb::ByteReader in(*res, size_t(GetHandleSize(res)));
        for (int16_t& d : c.data)
            d = in.s16();
        for (int16_t& m : c.mask)
            m = in.s16();
        c.hotSpot.v = in.s16();
        c.hotSpot.h = in.s16();
        // A resource too short for the 68 bytes of data, mask and hot spot counts as not found,
        // and the standard cursor is tried instead.
        found = in.ok();
    }
    // Keyed by the resource's handle, not its ID, so different resources with the same ID each
    // keep their own cursor.
    static auto* fromResources = new std::map<Handle, CursHandle>();
    if (!found) {
        auto it = Cursors().find(cursorID);
        if (it != Cursors().end())
            return it->second;
        const Builtin* b = BuiltinFor(cursorID);
        if (!b)
            return nullptr;
        c = ToCursor(*b);
    }
    // A reference into the map, so the handle made below is stored there. The map goes on using
    // it, and callers must not dispose of it.
    CursHandle& slot = found ? (*fromResources)[res] : Cursors()[cursorID];
    if (!slot || !*slot) {
        slot = reinterpret_cast<CursHandle>(NewHandle(Size(sizeof(Cursor))));
        if (!slot)
            return nullptr;
    }
    // A resource cursor is written again on each call, which undoes edits made through the handle.
    // A standard cursor gets here only when first made; later calls return above with any edits
    // kept.
    std::memcpy(*slot, &c, sizeof c);
    return slot;
}

void HideCursor()
{
    // Calls nest: after two HideCursor calls, two ShowCursor calls are needed.
    --gShown.level;
    Changed();
}

void ShowCursor()
{
    // At level 0 an extra call is ignored, so it cannot cancel a later HideCursor.
    if (gShown.level < 0) {
        ++gShown.level;
        Changed();
    }
}

void ObscureCursor()
{
    // Independent of the level: ShowCursor does not end it, only MouseMoved or InitCursor does.
    if (!gShown.obscured) {
        gShown.obscured = true;
        Changed();
    }
}

CCrsrHandle GetCCursor(short crsrID)
{
    Handle res = GetResource(FourCC("crsr"), crsrID);
    if (!res || !*res)
        return nullptr;
    qb::icons::CursorImage img;
    const auto* bytes = reinterpret_cast<const uint8_t*>(*res);
    size_t size = size_t(GetHandleSize(res));
    if (!qb::icons::DecodeCrsr(bytes, size, img))
        return nullptr;
    Handle h = NewHandleClear(Size(sizeof(CCrsr)));
    Handle data = NewHandle(Size(img.pixels.argb.size() * 4));
    PixMapHandle map = NewPixMap();
    // The three blocks are tested together, and those that were made are released before giving
    // up.
    if (!h || !data || !map) {
        if (h)
            DisposeHandle(h);
        if (data)
            DisposeHandle(data);
        if (map)
            DisposePixMap(map);
        return nullptr;
    }
    auto cc = reinterpret_cast<CCrsrHandle>(h);
    new (*h) CCrsr {};
    std::memcpy(*data, img.pixels.argb.data(), img.pixels.argb.size() * 4);
    PixMap& pm = **map;
    // The pixels live in crsrData, so the map carries no address of its own.
    pm.baseAddr = nullptr;
    pm.rowBytes = int16_t(kPixMapFlag | (img.pixels.width * 4));
    pm.bounds = { 0, 0, int16_t(img.pixels.height), int16_t(img.pixels.width) };
    pm.pixelType = RGBDirect;
    pm.pixelSize = 32;
    pm.cmpCount = 3;
    pm.cmpSize = 8;
    // The one-bit planes are read again in their native form: 2 + 18 bytes lead to offset 20,
    // where DecodeCrsr reads them too.
    qb::ByteReader in(bytes, size);
    in.u16();
    in.skip(18);
    for (int16_t& d : (*cc)->crsr1Data)
        d = in.s16();
    for (int16_t& m : (*cc)->crsrMask)
        m = in.s16();
    (*cc)->crsrHotSpot = img.hotSpot;
    (*cc)->crsrMap = map;
    (*cc)->crsrData = data;
    (*cc)->crsrID = crsrID;
    return cc;
}

void SetCCursor(CCrsrHandle cCrsr)
{
    if (!cCrsr || !*cCrsr)
        return;
    const CCrsr& c = **cCrsr;
    qb::icons::CursorImage img;
    img.hotSpot = c.crsrHotSpot;
    // Needs 1024 bytes for 16 x 16 pixels; with less, the one-bit form is used. Either way the
    // pixels are copied, so the caller may dispose of the cursor afterwards.
    if (c.crsrData && *c.crsrData && GetHandleSize(c.crsrData) >= Size(16 * 16 * 4)) {
        img.pixels.width = img.pixels.height = 16;
        img.pixels.argb.resize(256);
        std::memcpy(img.pixels.argb.data(), *c.crsrData, 256 * 4);
    } else {
        Cursor one;
        std::memcpy(one.data, c.crsr1Data, sizeof one.data);
        std::memcpy(one.mask, c.crsrMask, sizeof one.mask);
        one.hotSpot = c.crsrHotSpot;
        img = ImageOf(one);
    }
    Show(std::move(img), "");
}

void DisposeCCursor(CCrsrHandle cCrsr)
{
    if (!cCrsr)
        return;
    if (*cCrsr) {
        if ((*cCrsr)->crsrMap)
            DisposePixMap((*cCrsr)->crsrMap);
        if ((*cCrsr)->crsrData)
            DisposeHandle((*cCrsr)->crsrData);
    }
    DisposeHandle(reinterpret_cast<Handle>(cCrsr));
}

OSStatus SetThemeCursor(ThemeCursor inCursor)
{
    // Indexed by ThemeCursor, so the order must follow that enum: 4 gives "text", 14 gives
    // "progress", and 10 to 13 share "pointer".
    static const char* const kNames[] = { "default", "copy", "alias", "context-menu", "text", "crosshair",
        "cell", "wait", "grabbing", "grab", "pointer", "pointer", "pointer", "pointer", "progress",
        "w-resize", "e-resize", "col-resize", "not-allowed" };
    // The type is unsigned, so one comparison covers the range: 18 is the last valid value, and 19
    // leaves the current cursor as it was.
    if (inCursor >= sizeof kNames / sizeof kNames[0])
        return themeBadCursorIndexErr;
    // Our image stands in where the theme has no such cursor.
    Cursor c = qd.arrow;
    switch (inCursor) {
    case kThemeIBeamCursor:
        c = ToCursor(kIBeam);
        break;
    case kThemeCrossCursor:
        c = ToCursor(kCross);
        break;
    case kThemePlusCursor:
        c = ToCursor(kPlus);
        break;
    // Both use the watch image, but their names differ: "wait" and "progress".
    case kThemeWatchCursor:
    case kThemeSpinningCursor:
        c = ToCursor(kWatch);
        break;
    default:
        break;
    }
    Show(ImageOf(c), kNames[inCursor]);
    return noErr;
}
