#include "textpanes_fixture.h"

#include "platform/base/byteio.h"
#include "platform/drag/headless_drag.h"
#include "platform/memory/memory.h"
#include "platform/scrap/scrap.h"
#include "textengine/textengine.h"
#include "textpanes/ObjectReference.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tptest {

TestObjectDB::TestObjectDB(std::string folder)
    : CObjectDB(nullptr)
    , folder(std::move(folder))
{
    // There is no note file to read entries from, so the store counts as loaded while still empty.
    loaded = true;
}

int32_t TestObjectDB::AddBytes(const Bytes& bytes, const std::string& extension)
{
    // Registered by hand: adding through the store needs a note file.
    std::filesystem::create_directories(folder);
    objindex::Entry e;
    // Identifier and name come from the same count: the first object is 0x00200000 in
    // "object0.pict", the second 0x00200001 in "object1.pict". This stays unique as long as
    // entries are only added.
    e.id = 0x00200000 + int32_t(entries.size());
    e.name = "object" + std::to_string(entries.size()) + extension;
    // The stream is a temporary, so the file is closed and complete before its entry is
    // registered.
    std::ofstream(folder + "/" + e.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    entries.push_back(e);
    return e.id;
}

int32_t TestObjectDB::AddFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return -1;
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The extension keeps its dot, as in ".pict"; a path without one gives an empty extension.
    const size_t dot = path.find_last_of('.');
    return AddBytes(bytes, dot == std::string::npos ? std::string() : path.substr(dot));
}

Bytes ReferenceRecord(OSType kind, int32_t id, uint32_t storeID, short height, short width)
{
    // The order and widths of the fields are the record's layout. They add up to 34 bytes, the
    // same number as the fourth field holds, so a change to one must be matched in the other. The
    // four 16-bit values after it are the rectangle as top, left, bottom and right, from which
    // NewReference takes the size.
    Bytes b;
    qb::ByteWriter w(b);
    w.s16(257);
    w.s16(0x0010);
    w.u32(kind);
    w.s32(34);
    w.s16(0);
    w.s16(0);
    w.s16(height);
    w.s16(width);
    w.s32(0);
    w.s32(id);
    w.u32(storeID);
    w.s16(0);
    return b;
}

namespace {

OSErr NewReference(SteObjectSize* size, SteObject* object)
{
    ObjectReference ref;
    if (!ReadObjectReference(object->data, ref))
        return -1708;
    // With the default record the rectangle gives a height of 20 and a width of 30.
    size->height = SInt16(ref.contentRect.bottom - ref.contentRect.top);
    size->width = SInt16(ref.contentRect.right - ref.contentRect.left);
    size->baseline = 0;
    return noErr;
}

OSErr StreamReference(
    UInt32 flags, OSType* type, Handle h, SteObject* object, const SteObjectHandlerEntry*, OSErr)
{
    *type = kObjectReferenceKind;
    // HandToHand replaces the handle in `record` with a copy, so the store field is changed in the
    // copy and the object's own data stay as they were.
    Handle record = object->data;
    if (HandToHand(&record) != noErr)
        return memFullErr;
    auto* pane = reinterpret_cast<CSteText*>(object->owner->refCon);
    // Only the low byte of the flags decides: 0 and 1 write the live store, 2 and above clear the
    // field. A missing pane gives a null store.
    if ((flags & 0xFF) > 1)
        ClearReferenceDatabase(record);
    else
        SetReferenceDatabase(record, pane ? pane->GetObjectStore() : nullptr);
    // The output handle belongs to the engine and is resized before the copy; the private copy is
    // then disposed of.
    SetHandleSize(h, GetHandleSize(record));
    BlockMoveData(*record, *h, GetHandleSize(record));
    DisposeHandle(record);
    return noErr;
}

} // namespace

void InstallReferenceHandlers(SteInstance* inst)
{
    SteInstallObjectHandler(kObjectReferenceKind, kSteObjNewSelector, SteHandlerValue(NewReference), inst);
    SteInstallObjectHandler(
        kObjectReferenceKind, kSteObjStreamSelector, SteHandlerValue(StreamReference), inst);
}

Handle HandleOf(const Bytes& bytes)
{
    // The handle is a new allocation, and it is up to the caller to pass it on or dispose of it.
    Handle h = nullptr;
    PtrToHand(bytes.data(), &h, long(bytes.size()));
    return h;
}

Bytes BytesOf(Handle h)
{
    if (!h)
        return {};
    return Bytes(*h, *h + GetHandleSize(h));
}

std::string TempFolder()
{
    // mkdtemp writes the unique name over the six X's, so it needs a string it may change. An
    // empty result means that no folder was made.
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillbox-tp-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return {};
    return tmpl;
}

void TextPanesTest::SetUp()
{
    vtest::ViewsTest::SetUp();
    // Cleared before the clipboard is made, so that nothing copied by an earlier test can be
    // pasted in this one.
    qb::scrap::ResetForTesting();
    clipboard = new CExtClipboard(false);
    gScrapDirector = clipboard;
    director = NewDirector("pane");
    window = director->OpenWindow(vtest::R(40, 40, 440, 340));
}

void TextPanesTest::TearDown()
{
    delete clipboard;
    clipboard = nullptr;
    vtest::ViewsTest::TearDown();
    // The folders go only after the base has torn down the windows, whose panes may still use
    // object files.
    for (const std::string& f : folders)
        std::filesystem::remove_all(f);
    qb::scrap::ResetForTesting();
}

CSteText* TextPanesTest::MakePane(bool styled)
{
    return new CSteText(
        window, director, 300, 200, 10, 10, sizFIXEDLEFT, sizFIXEDTOP, 0, false, styled, false);
}

bool TextPanesTest::ScrapHas(OSType type, Bytes* data, ScrapFlavorFlags* flags)
{
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    Size size = 0;
    if (GetScrapFlavorSize(scrap, type, &size) != noErr)
        return false;
    if (flags)
        GetScrapFlavorFlags(scrap, type, flags);
    if (data) {
        // The caller's buffer is sized to the flavour first. When the flavour is absent, neither
        // output is touched.
        data->resize(size_t(size));
        GetScrapFlavorData(scrap, type, &size, data->data());
    }
    return true;
}

TrashTarget::TrashTarget(CView* enclosure, long h, long v, std::vector<FlavorType> read)
    : CPane(enclosure, enclosure, 40, 40, h, v, sizFIXEDLEFT, sizFIXEDTOP)
    , read(std::move(read))
{
    // The pane keeps a pointer to this list, so it has to be static; the zero ends it. A drag
    // without 'JWTR' never reaches BeginDrop.
    static const OSType trashable[] = { FourCC("JWTR"), 0 };
    acceptsDrags = true;
    acceptedFlavors = trashable;
}

short TrashTarget::BeginDrop(CDragDropHandler* handler)
{
    DragItemRef item = 0;
    GetDragItemReferenceNumber(handler->theDrag, 1, &item);
    UInt16 count = 0;
    CountDragItemFlavors(handler->theDrag, item, &count);
    // The Drag Manager counts items and flavours from 1, so the last index is `count` itself.
    for (UInt16 i = 1; i <= count; ++i) {
        FlavorType type = 0;
        GetFlavorType(handler->theDrag, item, i, &type);
        flavors.push_back(type);
        GetFlavorFlags(handler->theDrag, item, type, &flags[type]);
    }
    for (FlavorType type : read.empty() ? flavors : read) {
        Size size = 0;
        // A flavour that is absent or empty gets no entry in `data`, which lets one reading list
        // serve drags with and without objects.
        if (GetFlavorDataSize(handler->theDrag, item, type, &size) == noErr && size > 0) {
            data[type].resize(size_t(size));
            GetFlavorData(handler->theDrag, item, type, data[type].data(), &size, 0);
        }
    }
    return kDropMoveOntoSource;
}

} // namespace tptest
