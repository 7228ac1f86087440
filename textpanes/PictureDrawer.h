// One picture, a picture file or picture data in memory, drawn scaled into any rectangle
// through an offscreen cache at its natural size when memory allows. Drawers are shared:
// every user of the same file, or of the same picture data, gets the same drawer, which counts
// its users and goes with the last one. A picture-data drawer keeps its own copy of the data
// and is found by its content, never by the address of a handle that may be freed and reused.
// Every drawer is on the application's garbage list and gives its cache back when memory is
// short.
#pragma once

#include "framework/FileRef.h"
#include "framework/Garbage.h"
#include "platform/images/graphics.h"
#include "platform/quickdraw/qdtypes.h"

#include <cstdint>

class COffScr;

// Raised when pictures cannot be decoded here: error 1015, "STR#" 1025 entry 16.
constexpr OSErr kErrNoPictureDecoding = 1015;
// Fails with that error when pictures cannot be decoded.
void RequirePictureDecoding();

// The picture of a picture file, read after its 512-byte header; null for a file of another
// kind. A missing file raises fnfErr, one shorter than its header eofErr.
PicHandle ReadPictureFile(const CFileRef& file);

class CPictureDrawer : public CGarbage {
public:
    // The drawer of the same file, or a new one; one user more.
    static CPictureDrawer* GetDrawerForFile(const CFileRef& file);
    // The drawer of the same picture data (null: a drawer without picture), or a new one; one
    // user more. The caller keeps its handle.
    static CPictureDrawer* GetDrawerForPicture(PicHandle picture);
    // One user less; the drawer goes at none. Null is ignored.
    static void ReleaseDrawer(CPictureDrawer* drawer);
    static long DrawerCount();

    // The importer's natural bounds, or the picture's frame at (0, 0); 32 x 32 without either.
    void GetNaturalBounds(Rect& out);
    void Draw(const Rect& destination);
    // A new picture the caller owns, or null without a picture.
    PicHandle GetPicture();
    // Memory is short: the cache goes back.
    void FreeMemory(Size bytes) override;
    void ReleaseCache();

    bool HasCache() const { return cache != nullptr; }
    short GetUserCount() const { return numUsers; }

private:
    explicit CPictureDrawer(const CFileRef& file);
    CPictureDrawer(PicHandle ownCopy, uint32_t checksum);
    ~CPictureDrawer() override;
    void Prepare();
    // Draws the picture, the importer's image or a grey box into r, through the current clip.
    void DrawSource(const Rect& r);
    bool DrawThroughCache(const Rect& natural, const Rect& destination);
    bool SameData(Handle data, uint32_t checksum) const;

    CFileRef file;
    int16_t numUsers = 0;
    bool inited = false;
    GraphicsImportComponent importer = nullptr;
    PicHandle picture = nullptr; // owned: read from the file or copied from the creator's
    COffScr* cache = nullptr;
    bool fromHandle = false;
    uint32_t dataChecksum = 0; // of a picture-data drawer's copy
};
