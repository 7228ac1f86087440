/*
 * Builds picture objects from a reference record, a file or picture data, then attaches a shared
 * drawer that later drawing, sizing and data requests go through. The base class has to hold the
 * object's store, ID or alias before AttachDrawer runs, because the drawer is looked up from them.
 * Without a drawer, size and drawing fall back to the base class and there is no data.
 */
#include "textpanes/EmbeddedPicture.h"

#include "database/ObjectDB.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "platform/images/graphics.h"
#include "platform/memory/memory.h"
#include "textpanes/PictureDrawer.h"
#include "views/FileUtilities.h"

namespace {

constexpr int kPictureKey = 2; // the store's de-duplication key of a picture's checksum

} // namespace

CEmbeddedPicture::CEmbeddedPicture(CSteText* pane, SteObject* engineObject)
    : CEmbeddedObject(pane, engineObject)
{
    RequirePictureDecoding();
    itsKind = FourCC("PICT");
}

CEmbeddedPicture::~CEmbeddedPicture() { CPictureDrawer::ReleaseDrawer(itsDrawer); }

bool CEmbeddedPicture::InitFromReference(CObjectDB* store, Handle record)
{
    if (!ReadReference(store, record))
        return false;
    itsKind = FourCC("PICT");
    AttachDrawer();
    return true;
}

void CEmbeddedPicture::InitFromFile(CObjectDB* store, const CFileRef& file)
{
    FSSpec spec;
    RaiseOnOSErr(file.GetFSSpec(&spec));
    GraphicsImportComponent importer = nullptr;
    RaiseOnOSErr(GetGraphicsImporterForFile(&spec, &importer));
    Rect bounds {};
    const ComponentResult err = GraphicsImportGetNaturalBounds(importer, &bounds);
    // Closed before the error check, so a failed bounds call leaves no importer open.
    CloseComponent(importer);
    RaiseOnOSErr(OSErr(err));
    // Moves the bounds to the origin: left 10, top 20, right 110, bottom 220 becomes 0, 0, 100,
    // 200.
    OffsetRect(&bounds, short(-bounds.left), short(-bounds.top));
    CEmbeddedObject::InitFromFile(store, FourCC("PICT"), bounds, file);
    AttachDrawer();
}

void CEmbeddedPicture::InitFromPicture(CObjectDB* store, Handle data, OSType kind)
{
    if (!store)
        RaiseError(paramErr);
    Rect bounds {};
    const int32_t id = store->AddPicture(data, kind, &bounds, "Picture");
    // Raised before InitWithID, so a refused picture leaves no ID in the object.
    if (id == -1)
        RaiseError(paramErr);
    InitWithID(store, FourCC("PICT"), bounds, id);
    AttachDrawer();
}

void CEmbeddedPicture::AttachDrawer()
{
    // A second attach would overwrite the pointer and lose the user already counted for it.
    if (!FW_CHECK(!itsDrawer, __FILE__))
        return;
    if (HasFile()) {
        CFileRef file;
        GetFileRef(file);
        itsDrawer = CPictureDrawer::GetDrawerForFile(file);
    } else {
        // The drawer keeps a copy of its own.
        PicHandle stored = GetStoredPicture();
        itsDrawer = CPictureDrawer::GetDrawerForPicture(stored);
        if (stored)
            DisposeHandle(reinterpret_cast<Handle>(stored));
    }
}

OSType CEmbeddedPicture::GetKind() { return FourCC("PICT"); }

Handle CEmbeddedPicture::GetDataHandle()
{
    if (!itsDrawer)
        return nullptr;
    PicHandle picture = itsDrawer->GetPicture();
    Handle data = reinterpret_cast<Handle>(picture);
    // Each request refreshes the checksum key, but only for an object that has a store and an ID
    // to file it under.
    if (data && itsStore && itsObjectID != -1)
        itsStore->SetKey(itsObjectID, kPictureKey, int32_t(Adler32OfHandle(data)));
    return data;
}

Point CEmbeddedPicture::GetSize()
{
    if (!itsDrawer)
        return CEmbeddedObject::GetSize();
    Rect natural;
    itsDrawer->GetNaturalBounds(natural);
    // A Point holds v first: a picture 50 high and 100 wide gives 50, 100.
    return Point { short(natural.bottom - natural.top), short(natural.right - natural.left) };
}

void CEmbeddedPicture::DrawContent(const Rect& content)
{
    if (itsDrawer)
        itsDrawer->Draw(content);
    else
        CEmbeddedObject::DrawContent(content);
}

bool CEmbeddedPicture::DrawsLiveWhileResizing() { return itsDrawer && itsDrawer->HasCache(); }
