// A panorama that shows one picture, at its natural size (the picture's frame becomes the
// bounds, so it scrolls) or scaled to the pane's frame. The picture comes from a "PICT"
// resource or is a handle given by the caller; the pane knows which it must release.
#pragma once

#include "views/Panorama.h"

class CPicture : public CPanorama {
public:
    CPicture();
    CPicture(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing);
    ~CPicture() override;
    void SetUpPicture(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
        long vEncl, uint8_t hSizing, uint8_t vSizing);

    // ---- Operations introduced here, in slot order
    // A picture handle of the caller is taken over (disposed with the pane); a resource
    // picture is left to the resource layer when it is purgeable. Null shows nothing.
    virtual void SetPicture(PicHandle picture);
    // Raises the resource error (resNotFound when none) for an ID that names no picture.
    virtual void SetPictureByID(short pictureID);
    virtual PicHandle GetPicture();
    virtual void SetScaleToFrame(bool scale);
    virtual bool IsScaledToFrame();
    virtual void FitFrameToBounds();

    // ---- CView, CPane and CPanorama
    void InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data) override;
    void DrawIfVisible(const Rect* area) override;
    void ResizeFrame(const Rect& delta) override;

    bool OwnsPicture() const { return ownsPicture; }
    bool IsResourcePicture() const { return isResource; }

private:
    void ReleasePicture();

    PicHandle itsPicture = nullptr;
    bool scaleToFrame = false;
    bool isResource = false;
    bool ownsPicture = false;
};
