/*
 * Keeps an object embedded in styled text: its stored record, its drawing, and its mouse and menu
 * handling. An object is built from a file or a reference record, and its data then lies in an
 * object store under an ID, or behind an alias with the ID set to -1. Two sizes matter throughout:
 * the frame, which the text engine holds, and the content rectangle, kept here relative to the
 * frame's top left. A click saves the old state in an undo task, changes the object inside one
 * engine action group, and posts the task once the group has closed without error. Undo and redo
 * both swap saved and current state.
 */
#include "textpanes/EmbeddedObject.h"

#include "database/ObjectDB.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/base/intlimits.h"
#include "platform/events/events.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "textengine/textengine.h"
#include "textpanes/EmbeddedPicture.h"
#include "textpanes/ObjectReference.h"
#include "textpanes/PictureDrawer.h"
#include "textpanes/SteText.h"
#include "views/Alias.h"
#include "views/FileUtilities.h"
#include "views/FontMenu.h"
#include "views/MouseTracking.h"
#include "views/View.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr SInt16 kObjectChangeKind = 12;
// The frame's bands lie only inside its edges, while the content's reach out on both sides of
// theirs.
constexpr int kFrameTolerance = 8;
constexpr int kContentTolerance = 16;
constexpr uint32_t kTrackTimeout = 3600;
// Byte offsets that must agree with the order in which WriteReference writes. The two 16-bit
// fields, the kind and the length take 12 bytes; the rectangle's 8 and the alias offset's 4 bring
// the ID to 24, and the store field follows at 28.
constexpr size_t kContentField = 12;
constexpr size_t kIDField = 24;
constexpr size_t kStoreField = 28;
constexpr OSType kBaselineShiftTag = FourCC("xshf");

// The lower bound of 1 keeps a halved size from vanishing: 1 * 1 / 2 is 0 and comes out as 1.
short Size16(long v) { return short(std::clamp<long>(v, 1, kMaxSInt16)); }

// -1 near the low edge (and nearer it than the high one), +1 near the high edge, else 0.
int Band(int at, int low, int high, int tolerance, bool inside)
{
    // In a span narrower than two tolerances both edges can be near, so the closer one wins and a
    // tie goes to the high edge. With low 0, high 10 and tolerance 8, a point at 4 gives -1 and a
    // point at 5 gives +1.
    const int toLow = at - low;
    const int toHigh = high - at;
    const bool nearLow = inside ? toLow >= 0 && toLow < tolerance : std::abs(toLow) <= tolerance;
    const bool nearHigh = inside ? toHigh >= 0 && toHigh < tolerance : std::abs(toHigh) <= tolerance;
    if (nearLow && std::abs(toLow) < std::abs(toHigh))
        return -1;
    if (nearHigh)
        return 1;
    return nearLow ? -1 : 0;
}

// Halves rounded down, also below 0.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); }

// Top, left, bottom, right is also the order WriteReference uses, so a patched record has the same
// layout as a fresh one.
void PutRect(std::vector<uint8_t>& bytes, size_t at, const Rect& r)
{
    qb::ByteWriter w(bytes);
    w.patch16(at, uint16_t(r.top));
    w.patch16(at + 2, uint16_t(r.left));
    w.patch16(at + 4, uint16_t(r.bottom));
    w.patch16(at + 6, uint16_t(r.right));
}

void SetHandleBytes(Handle h, const std::vector<uint8_t>& bytes)
{
    // Resizing can move the block, so the handle is dereferenced only afterwards, and a failed
    // resize raises before anything is copied.
    SetHandleSize(h, Size(bytes.size()));
    RaiseOnMemError();
    if (!bytes.empty())
        BlockMoveData(bytes.data(), *h, Size(bytes.size()));
}

SInt16 BaselineShiftAt(SInt32 offset, SteInstance* inst)
{
    // The attribute is 16.16 fixed point. Only whole points are answered, rounded down, so -0.5
    // gives -1; an attribute that cannot be read counts as no shift.
    Fixed shift = 0;
    if (SteGetAttribute(offset, kBaselineShiftTag, &shift, sizeof shift, inst) != noErr)
        return 0;
    return SInt16(shift >> 16);
}

void SetBaselineShift(SInt32 offset, SInt32 points, SteInstance* inst)
{
    // Clamping comes before the move into the high 16 bits, so the result fits a Fixed; 3 points
    // become 0x00030000. The attribute covers one position, the object's own.
    const Fixed shift = Fixed(std::clamp<SInt32>(points, -8192, 8191) << 16);
    RaiseOnOSErr(SteSetAttribute(offset, offset + 1, kBaselineShiftTag, &shift, sizeof shift, inst));
}

// The area of the port an object's frame covers, drawn again.
void RedrawFrame(SteObject* object)
{
    Rect32 f {};
    if (!object || !object->owner || SteObjGetFrame(object, &f) != noErr)
        return;
    // The engine's frame has 32-bit coordinates and a QuickDraw region 16-bit ones, so each edge
    // is clamped rather than left to wrap around.
    RgnHandle rgn = NewRgn();
    Rect r { Clamp16(f.top), Clamp16(f.left), Clamp16(f.bottom), Clamp16(f.right) };
    RectRgn(rgn, &r);
    SteUpdate(rgn, object->owner);
    DisposeRgn(rgn);
}

} // namespace

CEmbeddedObject::CEmbeddedObject(CSteText* pane, SteObject* engineObject)
    : itsPane(pane)
    , itsEngineObject(engineObject)
{
}

// The alias and the copied record belong to the object and go with it. The pane, the engine's
// object and the store are only referred to and are left alone.
CEmbeddedObject::~CEmbeddedObject()
{
    delete itsAlias;
    if (itsReference)
        DisposeHandle(itsReference);
}

// ---- Making

CEmbeddedObject* CEmbeddedObject::NewFromFile(
    CSteText* pane, SteObject* engineObject, CObjectDB* store, const CFileRef& file)
{
    // A file of unknown kind is still tried as a picture; a file known to be something else gives
    // null. The unique_ptr frees the half-made object if reading the file raises.
    const FileKind kind = ClassifyFile(file, true);
    if (kind != kFileKindPicture && kind != kFileKindUnknown)
        return nullptr;
    auto picture = std::make_unique<CEmbeddedPicture>(pane, engineObject);
    picture->InitFromFile(store, file);
    return picture.release();
}

CEmbeddedObject* CEmbeddedObject::NewFromReference(
    CSteText* pane, SteObject* engineObject, CObjectDB* store, Handle record)
{
    ObjectReference ref;
    if (!ReadObjectReference(record, ref))
        return nullptr;
    // The ID is noted before the record is handed to the store, because the caller's record must
    // end up with this value again.
    const int32_t id = ref.objectID;
    if (store)
        MoveReferenceToDatabase(record, nullptr, store);
    else
        store = ObjectStoreForID(ref.storeID);
    // An object with an alias can do without a store, since its file is found through the alias.
    if (!store && ref.aliasOffset < 1)
        return nullptr; // names an object of no live store
    std::unique_ptr<CEmbeddedObject> object;
    if (ref.kind == FourCC("PICT")) {
        auto picture = std::make_unique<CEmbeddedPicture>(pane, engineObject);
        if (!picture->InitFromReference(store, record))
            return nullptr;
        object = std::move(picture);
    } else {
        object = std::make_unique<CEmbeddedObject>(pane, engineObject);
        if (!object->ReadReference(store, record))
            return nullptr;
        // The foreign kind makes WriteReference give back the copied record instead of building a
        // new one, so the original kind code survives in that copy.
        object->SetKind(kForeignObjectKind);
    }
    // The caller's record names the object as it came; the store field keeps the target.
    auto* bytes = reinterpret_cast<uint8_t*>(*record) + kIDField;
    // Only the ID field is put back, high byte first: 258 is written as 0, 0, 1, 2. The object has
    // already been read by now and keeps the ID it found in the record.
    bytes[0] = uint8_t(uint32_t(id) >> 24);
    bytes[1] = uint8_t(uint32_t(id) >> 16);
    bytes[2] = uint8_t(uint32_t(id) >> 8);
    bytes[3] = uint8_t(id);
    return object.release();
}

bool CEmbeddedObject::ReadReference(CObjectDB* store, Handle record)
{
    ObjectReference ref;
    if (!ReadObjectReference(record, ref))
        return false;
    // HandToHand replaces the handle in the variable with a new copy, so the caller keeps its own
    // record. A failure here raises before any field of the object has changed.
    Handle copy = record;
    if (HandToHand(&copy) != noErr)
        RaiseError(memFullErr);
    if (itsReference)
        DisposeHandle(itsReference);
    itsReference = copy;
    itsStore = store;
    itsKind = ref.kind;
    itsContentRect = ref.contentRect;
    itsPlacement = ref.placement;
    delete itsAlias;
    itsAlias = nullptr;
    if (ref.aliasOffset < 1) {
        itsObjectID = ref.objectID;
    } else {
        const long at = kObjectReferenceLength;
        // An alias record begins with a 4-byte user type followed by its own 16-bit size, hence
        // the read at 4 bytes in.
        const long length = long(qb::ByteReader(*record + at + 4, 2).u16());
        Handle alias = nullptr;
        if (PtrToHand(*record + at, &alias, length) != noErr)
            RaiseError(memFullErr);
        itsAlias = new CAlias(reinterpret_cast<AliasHandle>(alias));
        // With an alias the file is reached through that alone, so no store ID is kept.
        itsObjectID = -1;
    }
    return true;
}

// Placement starts at 0, no alignment, and the alias is not touched; a caller that wants one sets
// it afterwards, as InitWithAlias does.
void CEmbeddedObject::InitWithID(CObjectDB* store, OSType kind, const Rect& content, int32_t id)
{
    itsStore = store;
    itsKind = kind;
    itsContentRect = content;
    itsObjectID = id;
    itsPlacement = 0;
}

void CEmbeddedObject::InitFromFile(CObjectDB* store, OSType kind, const Rect& content, const CFileRef& file)
{
    if (!store)
        RaiseError(paramErr);
    // The file is added before any field is set, so a store that refuses it, answering -1, leaves
    // the object as it was.
    const int32_t id = store->AddFile(file.GetPath());
    if (id == -1)
        RaiseError(ioErr);
    InitWithID(store, kind, content, id);
}

void CEmbeddedObject::InitWithAlias(CObjectDB* store, OSType kind, const Rect& content, const CFileRef& file)
{
    FSSpec spec;
    RaiseOnOSErr(file.GetFSSpec(&spec));
    // The new alias is made before the old one is deleted, so an error while making it leaves the
    // object unchanged.
    auto alias = std::make_unique<CAlias>(spec);
    InitWithID(store, kind, content, -1);
    delete itsAlias;
    itsAlias = alias.release();
}

// ---- The record

void CEmbeddedObject::WriteReference(Handle h, bool forStorage)
{
    // NewFromReference can look a store ID up only while that store is live, so a record meant for
    // storage carries 0 instead.
    const uint32_t storeField = forStorage ? 0 : ObjectStoreID(itsStore);
    std::vector<uint8_t> bytes;
    if (itsKind == kForeignObjectKind && itsReference) {
        // A kind of another program: its record as it came, with our rectangle and store.
        bytes.assign(*itsReference, *itsReference + GetHandleSize(itsReference));
        PutRect(bytes, kContentField, itsContentRect);
        qb::ByteWriter(bytes).patch32(kStoreField, storeField);
        SetHandleBytes(h, bytes);
        return;
    }
    Handle alias = itsAlias ? itsAlias->CopyAliasHandle() : nullptr;
    const long aliasLength = alias ? GetHandleSize(alias) : 0;
    qb::ByteWriter w(bytes);
    w.s16(kObjectReferenceVersion);
    w.s16(kObjectReferenceNamesObject);
    w.u32(itsKind);
    // The length counts the alias bytes too, as they follow the fixed fields in the same handle.
    w.s32(int32_t(kObjectReferenceLength + aliasLength));
    w.s16(itsContentRect.top);
    w.s16(itsContentRect.left);
    w.s16(itsContentRect.bottom);
    w.s16(itsContentRect.right);
    // An offset of 0 says there is no alias; ReadReference tests for a value below 1.
    w.s32(alias ? int32_t(kObjectReferenceLength) : 0);
    w.s32(itsObjectID);
    w.u32(storeField);
    w.s16(itsPlacement);
    if (alias) {
        w.bytes(*alias, size_t(aliasLength));
        DisposeHandle(alias);
    }
    SetHandleBytes(h, bytes);
}

// ---- The data

void CEmbeddedObject::GetFileRef(CFileRef& out)
{
    // The alias takes precedence over the store. Without one, a missing store and an ID the store
    // has no path for raise the same file-not-found error.
    if (itsAlias) {
        itsAlias->ResolveToFileRef(out, true, nullptr);
        return;
    }
    std::string path;
    if (!itsStore || !itsStore->GetObjectFilePath(itsObjectID, path))
        RaiseError(fnfErr);
    FSRef ref;
    RaiseOnOSErr(qb::files::MakeFSRef(path, ref));
    out = CFileRef(ref);
}

// An alias counts as a file without being resolved, so GetFileRef can still raise after this has
// answered true.
bool CEmbeddedObject::HasFile() { return itsAlias || (itsStore && itsStore->HasFile(itsObjectID)); }

PicHandle CEmbeddedObject::GetStoredPicture()
{
    // The store keeps a picture as a picture file of its own; an aliased object never asks.
    if (itsAlias || !itsStore)
        return nullptr;
    std::string path;
    FSRef ref;
    if (!itsStore->GetObjectFilePath(itsObjectID, path) || qb::files::MakeFSRef(path, ref) != noErr)
        return nullptr;
    try {
        return ReadPictureFile(CFileRef(ref));
    } catch (const CException&) {
        return nullptr; // a stored file that is gone or damaged holds no picture
    }
}

OSType CEmbeddedObject::GetKind() { return itsKind; }

// This class has no data of its own to offer; callers get an empty handle, not null.
Handle CEmbeddedObject::GetDataHandle() { return NewHandleOrThrow(0); }

// Measured from the content rectangle itself, so the answer changes as the content is resized.
Point CEmbeddedObject::GetSize()
{
    return Point { short(itsContentRect.bottom - itsContentRect.top),
        short(itsContentRect.right - itsContentRect.left) };
}

bool CEmbeddedObject::DrawsLiveWhileResizing() { return true; }

// Without an engine object there is no frame yet, and the content's size stands in for it.
Point CEmbeddedObject::GetFrameSize() const
{
    if (itsEngineObject)
        return SteObjGetSize(itsEngineObject);
    return Point { short(itsContentRect.bottom - itsContentRect.top),
        short(itsContentRect.right - itsContentRect.left) };
}

void CEmbeddedObject::SetFrameSize(Point size)
{
    if (itsEngineObject)
        RaiseOnOSErr(SteObjSetSize(itsEngineObject, size));
}

// ---- Drawing

void CEmbeddedObject::Draw(const Rect& frame)
{
    // The whole frame is erased in the port's own background. The lighter colour of a selected
    // object is set later, so the margin around the content does not take it.
    EraseRect(&frame);
    RgnHandle saved = NewRgn();
    GetClip(saved);
    Rect content = itsContentRect;
    OffsetRect(&content, frame.left, frame.top);
    RgnHandle clip = NewRgn();
    RectRgn(clip, &content);
    // The content clip is cut down to the clip already in force, so drawing cannot spill outside
    // what the caller allowed.
    SectRgn(clip, saved, clip);
    SetClip(clip);
    RGBColor background;
    GetBackColor(&background);
    if (itsEngineObject && SteObjIsSelected(itsEngineObject)) {
        RGBColor light = background;
        // Each channel moves a quarter of the way to white: 0 becomes 16383, and 65535 stays as it
        // is.
        light.red = UInt16(light.red + (65535 - light.red) / 4);
        light.green = UInt16(light.green + (65535 - light.green) / 4);
        light.blue = UInt16(light.blue + (65535 - light.blue) / 4);
        RGBBackColor(&light);
    }
    // A picture that cannot be drawn leaves the port as it found it.
    auto restore = [&] {
        RGBBackColor(&background);
        SetClip(saved);
        DisposeRgn(clip);
        DisposeRgn(saved);
    };
    try {
        DrawContent(content);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Fills the content with grey, as this class knows no way to draw the kind it holds.
void CEmbeddedObject::DrawContent(const Rect& content)
{
    Pattern grey;
    FillRect(&content, GetQDGlobalsGray(&grey));
}

// ---- Hit parts and cursors

short CEmbeddedObject::HitPart(Point p, int32_t modifiers) const
{
    // The point is relative to the frame's top left. Part 1 moves the content, 2 to 10 are the
    // frame's edges and corners numbered row by row in a 3 by 3 grid, 11 to 19 are the content's
    // in the same order, and 0 is no part; the grid centres, 6 and 15, are not answered. Option
    // picks 1 anywhere.
    if (modifiers & optionKey)
        return 1;
    const Point frame = GetFrameSize();
    const Rect& c = itsContentRect;
    // The frame is tried first and wins where its bands overlap the content's; the command key
    // skips it to reach the content. In a frame of 100 by 100, a point at h 97, v 50 has column +1
    // and row 0, which is part 7.
    if (!(modifiers & cmdKey)) {
        const int col = Band(p.h, 0, frame.h, kFrameTolerance, true);
        const int row = Band(p.v, 0, frame.v, kFrameTolerance, true);
        if (row == -1)
            return short(3 + col);
        if (row == 1)
            return short(9 + col);
        if (col != 0)
            return col < 0 ? 5 : 7;
        const int centreH = (c.left + c.right) / 2;
        const int centreV = (c.top + c.bottom) / 2;
        // A small square at the content's centre stays free of parts, even where the content is so
        // small that its bands would cover it.
        if (std::abs(p.h - centreH) <= 5 && std::abs(p.v - centreV) <= 5)
            return 0;
    }
    const int col = Band(p.h, c.left, c.right, kContentTolerance, false);
    const int row = Band(p.v, c.top, c.bottom, kContentTolerance, false);
    if (row == -1)
        return short(12 + col);
    if (row == 1)
        return short(18 + col);
    if (col != 0)
        return col < 0 ? 14 : 16;
    return 0;
}

bool CEmbeddedObject::AdjustCursor(Point where, int32_t modifiers, RgnHandle mouseRgn)
{
    // A control click opens the menu and grabs no part, so the arrow is shown.
    if (modifiers & controlKey) {
        InitCursor();
        return true;
    }
    if (mouseRgn) {
        // A region of a single pixel makes the next mouse movement leave it, so the cursor is
        // worked out again for each new point.
        Rect spot { where.v, where.h, short(where.v + 1), short(where.h + 1) };
        RectRgn(mouseRgn, &spot);
    }
    Rect32 f {};
    short part = 0;
    if (itsEngineObject && SteObjGetFrame(itsEngineObject, &f) == noErr)
        part = HitPart(Point { short(where.v - f.top), short(where.h - f.left) }, modifiers);
    // Indexed by the part numbers of HitPart, so the two must change together. Opposite edges
    // share a cursor, such as 5 and 7, and the unused centres 6 and 15 hold 0.
    static const short kCursors[20]
        = { 0, 403, 502, 501, 503, 500, 0, 500, 505, 501, 504, 602, 601, 603, 600, 0, 600, 605, 601, 604 };
    const short id = part > 0 && part < 20 ? kCursors[part] : 0;
    // The colour cursor of the part, else its black and white form, else the arrow.
    if (CCrsrHandle colour = id ? GetCCursor(id) : nullptr) {
        SetCCursor(colour);
        DisposeCCursor(colour);
    } else if (CursHandle plain = id ? GetCursor(id) : nullptr) {
        SetCursor(*plain);
    } else {
        InitCursor();
    }
    return true;
}

// ---- The menu

bool CEmbeddedObject::IsCommandMarked(long command)
{
    const Point natural = GetSize();
    const Point frame = GetFrameSize();
    const int alignment = itsPlacement & ~kPlacementFollowing;
    // This is the same rounding DoObjectCommand uses, or the mark would miss odd sizes: half of 5
    // is 2 in both places.
    auto sized = [&](int num, int den) {
        return frame.v == Size16(long(natural.v) * num / den)
            && frame.h == Size16(long(natural.h) * num / den);
    };
    switch (command) {
    case cmdObjectNaturalSize:
        return frame.v == natural.v && frame.h == natural.h;
    case cmdObjectHalfSize:
        return sized(1, 2);
    case cmdObjectDoubleSize:
        return sized(2, 1);
    case cmdObjectAlignNone:
        return alignment == 0;
    case cmdObjectAlignTop:
        return alignment == 1;
    case cmdObjectAlignCentre:
        return alignment == 2;
    case cmdObjectAlignBaseline:
        return alignment == 3;
    case cmdObjectAlignPrevious:
        return !(itsPlacement & kPlacementFollowing);
    case cmdObjectAlignNext:
        return (itsPlacement & kPlacementFollowing) != 0;
    default:
        return false;
    }
}

void CEmbeddedObject::DoObjectCommand(long command)
{
    const int16_t following = itsPlacement & kPlacementFollowing;
    switch (command) {
    case cmdObjectNaturalSize:
    case cmdObjectHalfSize:
    case cmdObjectDoubleSize: {
        const Point natural = GetSize();
        const int num = command == cmdObjectDoubleSize ? 2 : 1;
        const int den = command == cmdObjectHalfSize ? 2 : 1;
        const Point size { Size16(long(natural.v) * num / den), Size16(long(natural.h) * num / den) };
        // The content goes back to the frame's corner and fills it, so a margin or offset made by
        // dragging is lost.
        itsContentRect = Rect { 0, 0, size.v, size.h };
        SetFrameSize(size);
        break;
    }
    case cmdObjectAlignTop:
    case cmdObjectAlignCentre:
    case cmdObjectAlignBaseline:
        // Relies on the three commands being numbered in a row: top, centre and baseline give 1, 2
        // and 3, the values IsCommandMarked tests.
        itsPlacement = int16_t(following | (command - cmdObjectAlignTop + 1));
        AdjustBaseline();
        break;
    case cmdObjectAlignPrevious:
        itsPlacement = int16_t(itsPlacement & ~kPlacementFollowing);
        // AdjustBaseline does nothing for alignment 0, so choosing the previous neighbour with no
        // alignment set also chooses top.
        if (itsPlacement == 0)
            itsPlacement = 1;
        AdjustBaseline();
        break;
    case cmdObjectAlignNext:
        itsPlacement = int16_t(itsPlacement | kPlacementFollowing);
        AdjustBaseline();
        break;
    case cmdObjectAlignNone:
        // Only the alignment is dropped. The baseline shift already set on the object remains, as
        // does the choice of neighbour.
        itsPlacement = following;
        break;
    default:
        break;
    }
}

namespace {

// Runs menu 37 under the click (global coordinates) and answers the command chosen, or 0.
long RunObjectMenu(CEmbeddedObject* object, Point global)
{
    if (!gMenuBar)
        return 0;
    MenuRef menu = gMenuBar->GetMenuRef(kObjectMenuID);
    // The menu is added to the bar on first use and found there from then on.
    if (!menu) {
        gMenuBar->AddMenu(kObjectMenuID, false, hierMenu, true);
        gMenuBar->SetDimmingMode(kObjectMenuID, kDimNone);
        menu = gMenuBar->GetMenuRef(kObjectMenuID);
    }
    if (!menu)
        return 0;
    gMenuBar->UpdateAllMenus();
    // The marks depend on the object clicked, so they are set again each time; the loop needs the
    // command numbers to be consecutive.
    for (long command = cmdObjectNaturalSize; command <= cmdObjectAlignNone; ++command)
        gMenuBar->CheckCommand(command, object->IsCommandMarked(command));
    MenuFontSave saved;
    SetMenuFontSaved(menu, applFont, 10, saved);
    InitCursor();
    // The width used to centre the menu must be measured after the font has changed.
    CalcMenuSize(menu);
    const short top = short(global.v + 1);
    const short left = short(global.h - GetMenuWidth(menu) / 2 + 6);
    const long chosen = PopUpMenuSelect(menu, top, left, 1);
    RestoreMenuFont(saved);
    // The high word is the menu's ID and the low word the item; both are 0 when the user lets go
    // without choosing.
    const short menuID = short(chosen >> 16);
    const short item = short(chosen & 0xFFFF);
    return menuID && item ? gMenuBar->CommandForItem(menuID, item) : 0;
}

} // namespace

// ---- Clicks

bool CEmbeddedObject::Click(const MouseInfo& info)
{
    if (!itsPane || !itsEngineObject || !itsEngineObject->owner)
        return false;
    SteInstance* inst = itsEngineObject->owner;
    Rect32 f {};
    if (SteObjGetFrame(itsEngineObject, &f) != noErr)
        return false;
    // The wait for a held button comes last, so a double click or control click opens the menu
    // without delay.
    const bool menu = info.clickCount >= 2 || (info.modifiers & controlKey) || WaitForMouseHold(true);
    const short part = menu
        ? 0
        : HitPart(Point { short(info.where.v - f.top), short(info.where.h - f.left) }, info.modifiers);
    if (!menu && part == 0)
        return false;

    // The modification count and the object's state must be taken before the action group opens,
    // since the steps below change both the frame and the fields.
    auto task = std::make_unique<CEmbeddedObjectTask>(itsPane, UInt32(SteGetModCount(inst)));
    task->CaptureObjectState(this);
    RaiseOnOSErr(SteBeginActionGroup(inst));
    try {
        // The engine's undo keeps the size the object had.
        const Point size = GetFrameSize();
        const SInt16 noDraw = SteFeatureFlag(kSteFeatureNoDraw, 1, inst);
        // Shrinking the frame and restoring it puts a size change into the group even if the user
        // alters only the content or placement, which the engine knows nothing of. Drawing is off
        // so that the tiny frame does not show.
        SetFrameSize(Point { 1, 1 });
        SetFrameSize(size);
        SteFeatureFlag(kSteFeatureNoDraw, noDraw ? 1 : 0, inst);
        if (menu) {
            Point global = info.where;
            LocalToGlobal(&global);
            // With nothing chosen the command is 0, which DoObjectCommand ignores.
            DoObjectCommand(RunObjectMenu(this, global));
            itsPane->PrepareToDraw();
            RedrawFrame(itsEngineObject);
        } else {
            TrackPart(part, info.where, info.modifiers);
        }
    } catch (...) {
        // The group must be closed here too, or later edits would fall into it. Its result is not
        // checked, so the first error is the one that reaches the caller, and the unposted task is
        // freed.
        SteEndActionGroup(kObjectChangeKind, inst);
        throw;
    }
    RaiseOnOSErr(SteEndActionGroup(kObjectChangeKind, inst));
    itsPane->PostTaskOfItsOwn(task.release());
    return true;
}

void CEmbeddedObject::ComputeResize(short part, const Rect& start, Point startFrame, Point offset, bool shift,
    Rect& content, Point& frame) const
{
    // Everything is worked out from the sizes at the start of the drag and the whole distance
    // moved, so rounding does not add up from step to step.
    long fw = startFrame.h, fh = startFrame.v;
    long left = start.left, top = start.top;
    long cw = start.right - start.left, ch = start.bottom - start.top;
    if (part == 1) {
        left += offset.h;
        top += offset.v;
        left = std::max(left, 0L);
        top = std::max(top, 0L);
        // Keeps the content inside the frame: content 60 wide in a frame of 100 can have its left
        // edge from 0 to 40.
        left = std::min(left, std::max(fw - cw, 0L));
        top = std::min(top, std::max(fh - ch, 0L));
    } else {
        const bool content = part >= 11;
        const int base = content ? 11 : 2;
        // Turns the part back into a direction on each axis, -1, 0 or +1. Part 5 gives dx -1 and
        // dy 0, the left edge; part 10 gives +1 and +1, the bottom right corner.
        const int dx = (part - base) % 3 - 1;
        const int dy = (part - base) / 3 - 1;
        long nfw = fw, nfh = fh;
        // Multiplying by the direction makes an outward pull positive on every side: the left edge
        // moved by -10 adds 10. A frame part applies the same change to frame and content, so both
        // grow together.
        long ncw = cw + dx * offset.h;
        long nch = ch + dy * offset.v;
        if (!content) {
            nfw = std::max(fw + dx * offset.h, 1L);
            nfh = std::max(fh + dy * offset.v, 1L);
        } else {
            if (dx < 0)
                left = std::max(start.left + long(offset.h), 0L);
            if (dy < 0)
                top = std::max(start.top + long(offset.v), 0L);
        }
        ncw = std::max(ncw, 1L);
        nch = std::max(nch, 1L);
        // With shift, an edge also scales the other axis in proportion: a frame 200 wide and 100
        // high pulled to 300 wide becomes 150 high. Content parts leave the frame alone.
        if (shift && dy == 0 && dx != 0) {
            nfh = content ? nfh : std::max(fh * nfw / std::max(fw, 1L), 1L);
            nch = std::max(ch * ncw / std::max(cw, 1L), 1L);
        } else if (shift && dx == 0 && dy != 0) {
            nfw = content ? nfw : std::max(fw * nfh / std::max(fh, 1L), 1L);
            ncw = std::max(cw * nch / std::max(ch, 1L), 1L);
        } else if (shift) {
            // A corner with shift scales both axes by the square root of the change in area. A
            // frame of 100 by 100 pulled to 400 by 100 has factor 2 and becomes 200 by 200.
            if (!content) {
                const double f = std::sqrt(double(nfw) * nfh / (double(std::max(fw, 1L)) * std::max(fh, 1L)));
                nfw = std::max(long(fw * f), 1L);
                nfh = std::max(long(fh * f), 1L);
            }
            const double g = std::sqrt(double(ncw) * nch / (double(std::max(cw, 1L)) * std::max(ch, 1L)));
            ncw = std::max(long(cw * g), 1L);
            nch = std::max(long(ch * g), 1L);
        }
        fw = nfw;
        fh = nfh;
        cw = ncw;
        ch = nch;
    }
    // Whatever a record held: sizes of 1 to 16 bits, the content inside the frame.
    fw = std::clamp(fw, 1L, long(kMaxSInt16));
    fh = std::clamp(fh, 1L, long(kMaxSInt16));
    cw = std::clamp(cw, 1L, fw);
    ch = std::clamp(ch, 1L, fh);
    left = std::max(left, 0L);
    top = std::max(top, 0L);
    // Content reaching past the frame is slid back, not cut: left 70 and width 50 in a frame of
    // 100 give right 100 and left 50. The width is at most the frame's, so the left edge cannot
    // fall below 0.
    const long right = std::min(fw, left + cw);
    const long bottom = std::min(fh, top + ch);
    content = Rect { short(bottom - ch), short(right - cw), short(bottom), short(right) };
    frame = Point { short(fh), short(fw) };
}

void CEmbeddedObject::ResizeTo(short part, const Rect& start, Point startFrame, Point offset, bool shift)
{
    Point frame;
    ComputeResize(part, start, startFrame, offset, shift, itsContentRect, frame);
    const long fh = frame.v;
    if (part >= 2 && part <= 10) {
        // The height is read before the new one is set, because the shift below needs the growth
        // of this step alone; during live tracking the steps add up. Growing from 12 to 20 lowers
        // the object by 8.
        const Point before = GetFrameSize();
        SetFrameSize(frame);
        if (part >= 8 && itsEngineObject && itsEngineObject->owner) {
            // The bottom row grows downwards: the top stays where it was.
            SteInstance* inst = itsEngineObject->owner;
            const SInt32 at = itsEngineObject->offset;
            SetBaselineShift(at, BaselineShiftAt(at, inst) - (fh - before.v), inst);
        }
    } else {
        // The frame keeps its size for part 1 and the content parts, so the engine is not told of
        // a change and the area has to be redrawn here.
        RedrawFrame(itsEngineObject);
    }
}

namespace {

// A grey outline drawn in xor over the pane's visible part: a second drawing takes it away.
void DrawResizeOutline(CSteText* pane, const Rect& r)
{
    CView::ForgetPreparedView(); // the clip as the pane shows, whatever the engine left
    pane->SetPreparedView();
    PenState saved;
    GetPenState(&saved);
    PenNormal();
    PenMode(patXor);
    Pattern grey;
    PenPat(GetQDGlobalsGray(&grey));
    FrameRect(&r);
    SetPenState(&saved);
}

} // namespace

// Works out the outline without changing the object: the frame for parts 2 to 10, the content for
// the others. When it answers false, out is left as it was.
bool CEmbeddedObject::ResizeOutline(
    short part, const Rect& startContent, Point startFrame, Point offset, bool shift, Rect& out) const
{
    Rect32 f {};
    if (!itsEngineObject || !itsEngineObject->owner || SteObjGetFrame(itsEngineObject, &f) != noErr)
        return false;
    Rect content;
    Point frame;
    ComputeResize(part, startContent, startFrame, offset, shift, content, frame);
    const short top = Clamp16(f.top), left = Clamp16(f.left);
    if (part >= 2 && part <= 10)
        out = Rect { top, left, Clamp16(long(top) + frame.v), Clamp16(long(left) + frame.h) };
    else
        out = Rect { Clamp16(long(top) + content.top), Clamp16(long(left) + content.left),
            Clamp16(long(top) + content.bottom), Clamp16(long(left) + content.right) };
    return true;
}

void CEmbeddedObject::TrackPart(short part, Point start, int32_t modifiers)
{
    const Rect startContent = itsContentRect;
    const Point startFrame = GetFrameSize();
    const bool live = DrawsLiveWhileResizing();
    const bool shift = modifiers & shiftKey;
    // An object too slow to draw at each step shows the size it would take as an outline.
    bool outlined = false;
    Rect outline {};
    auto eraseOutline = [&] {
        if (outlined) {
            // The second xor drawing must use exactly the rectangle of the first, so the outline
            // has to be erased before ResizeOutline overwrites it.
            DrawResizeOutline(itsPane, outline);
            outlined = false;
        }
    };
    Point where = start;
    Point last = start;
    try {
        while (TrackMouseOnce(where, kTrackTimeout)) {
            // A resting mouse is skipped, which spares needless redrawing and keeps an outline
            // from flickering.
            if (where.v == last.v && where.h == last.h)
                continue;
            last = where;
            const Point offset { short(where.v - start.v), short(where.h - start.h) };
            if (live) {
                itsPane->PrepareToDraw();
                ResizeTo(part, startContent, startFrame, offset, shift);
            } else {
                eraseOutline();
                if (ResizeOutline(part, startContent, startFrame, offset, shift, outline)) {
                    DrawResizeOutline(itsPane, outline);
                    outlined = true;
                }
            }
        }
    } catch (...) {
        eraseOutline();
        throw;
    }
    eraseOutline();
    itsPane->PrepareToDraw();
    // The mouse is read once more so that the final size fits where it ended up. For an object
    // shown as an outline this is the only real resize.
    GetMouse(&where);
    ResizeTo(
        part, startContent, startFrame, Point { short(where.v - start.v), short(where.h - start.h) }, shift);
}

// ---- Baselines

void CEmbeddedObject::AdjustBaseline()
{
    const int alignment = itsPlacement & ~kPlacementFollowing;
    if (alignment == 0 || !itsEngineObject || !itsEngineObject->owner)
        return;
    SteInstance* inst = itsEngineObject->owner;
    const SInt32 at = itsEngineObject->offset;
    const bool following = itsPlacement & kPlacementFollowing;
    // The neighbour is the position directly before or after the object; at either end of the text
    // there may be none, and the shift then stays as it is.
    const SInt32 neighbour = following ? at + 1 : at - 1;
    if (neighbour < 0 || neighbour >= inst->textLength)
        return;
    SteObject* other = nullptr;
    SInt32 height = 0;
    if (SteFindObjectAt(neighbour, &other, inst) == noErr && other) {
        if (CEmbeddedObject* object = EmbeddedObjectOf(other); object && object->itsEngineObject == other) {
            const int16_t theirs = object->itsPlacement;
            // Two neighbours can each be set to align to the other. The one aligned to the next
            // gives way here, which also ends the calls between the two that would otherwise go on
            // for ever.
            if (following && (theirs & ~kPlacementFollowing) != 0 && !(theirs & kPlacementFollowing))
                return; // it aligns to this object
            // The neighbour is settled first, since its own shift is the starting point for this
            // one.
            object->AdjustBaseline();
        }
        height = other->height;
    } else {
        // Beside ordinary text the ascent takes the place of an object's height.
        height = SteStyleEntryAt(neighbour, inst).m.ascent;
    }
    const SInt32 own = GetFrameSize().v;
    SInt32 shift = BaselineShiftAt(neighbour, inst);
    // The shift starts from the neighbour's, which alone lines up the baselines. With a neighbour
    // 30 high and an object of 20, top adds 10 and centre adds 5; an object of 33 adds -3 for top
    // and -2 for centre.
    if (alignment == 1)
        shift += height - own;
    else if (alignment == 2)
        shift += FloorHalf(int(height - own));
    SetBaselineShift(at, shift, inst);
}

// ---- Undo

CEmbeddedObjectTask::CEmbeddedObjectTask(CSteText* pane, UInt32 countBefore)
    : CSteTextTask(pane, CSteTextTask::kNameIndex, countBefore)
{
}

// The object is remembered by engine and offset, not by pointer, and Swap looks it up again there.
// It must be called before the change.
void CEmbeddedObjectTask::CaptureObjectState(CEmbeddedObject* object)
{
    SteObject* o = object->GetEngineObject();
    itsEngine = o ? o->owner : nullptr;
    itsOffset = o ? o->offset : 0;
    itsContentRect = object->GetContentRect();
    itsFrameSize = object->GetFrameSize();
    itsPlacement = object->GetPlacement();
}

void CEmbeddedObjectTask::ToggleUndone() { Swap(); }

void CEmbeddedObjectTask::Redo() { Swap(); }

void CEmbeddedObjectTask::Swap()
{
    CSteText* pane = GetPane();
    // The engine is compared before it is used, as the saved pointer may no longer belong to the
    // pane.
    if (!pane || pane->GetEngine() != itsEngine)
        return; // the pane, or its engine, went: nothing left to change
    SteObject* o = nullptr;
    CEmbeddedObject* object = nullptr;
    if (SteFindObjectAt(itsOffset, &o, itsEngine) == noErr)
        object = EmbeddedObjectOf(o);
    if (!FW_CHECK(object && object->GetEngineObject() == o, __FILE__))
        return;
    // The current state is read before the engine undoes anything, because that changes the frame;
    // it becomes the saved state for the next swap.
    const Rect content = object->GetContentRect();
    const Point frame = object->GetFrameSize();
    const int16_t placement = object->GetPlacement();
    CTask::ToggleUndone();
    pane->PrepareToDraw();
    // Content and placement are set ahead of the engine's step, so anything it draws on the way
    // already uses them. The frame's size is left to the engine's own undo.
    object->SetContentRect(itsContentRect);
    object->SetPlacement(itsPlacement);
    // The flag was updated just above, so it tells which direction this swap takes. An error
    // raises before the saved fields are overwritten.
    RaiseOnOSErr(undone ? SteUndo(itsEngine) : SteRedo(itsEngine));
    itsContentRect = content;
    itsFrameSize = frame;
    itsPlacement = placement;
    pane->RecalcScrollUnits();
    pane->NoteCountPosted();
    NotifyTextChanged(!undone);
}
