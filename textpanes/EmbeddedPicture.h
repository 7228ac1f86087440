// The embedded object that shows a picture in styled text, drawn through the shared drawer of
// its file (kept by the object store or named by an alias) or of the store's picture, so that
// every object showing the same picture shares one decoded image and its cache.
#pragma once

#include "textpanes/EmbeddedObject.h"

class CPictureDrawer;

class CEmbeddedPicture : public CEmbeddedObject {
public:
    // Fails with error 1015 when pictures cannot be decoded here.
    CEmbeddedPicture(CSteText* pane, SteObject* engineObject);
    ~CEmbeddedPicture() override;

    Point GetSize() override;
    void DrawContent(const Rect& content) override;
    OSType GetKind() override;
    Handle GetDataHandle() override;
    bool DrawsLiveWhileResizing() override;

    // False for a record that fails the checks.
    bool InitFromReference(CObjectDB* store, Handle record);
    // The file is copied into the store; its natural bounds come from its importer.
    void InitFromFile(CObjectDB* store, const CFileRef& file);
    // Picture data of kind 'PICT' or 'TIFF', kept by the store.
    void InitFromPicture(CObjectDB* store, Handle data, OSType kind);
    void AttachDrawer();

    CPictureDrawer* GetDrawer() const { return itsDrawer; }

private:
    CPictureDrawer* itsDrawer = nullptr; // shared; one user counted for this object
};
