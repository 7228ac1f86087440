// One object presented as content: flavored text whose only flavour is the object (a picture),
// with an empty text.
#pragma once

#include "database/FlavoredData.h"

class CFlavoredTextObject : public CFlavoredText {
public:
    explicit CFlavoredTextObject(OSType objectType = FourCC("PICT"))
        : objectType(objectType)
    {
    }
    ~CFlavoredTextObject() override = default;

    Handle GetOtherFlavor(OSType type, bool* isCopy) override;
    Handle GetTextHandle(bool* isCopy) override; // an empty text, the caller's
    bool HasOtherFlavor(OSType type) override { return type == objectType; }
    bool IsUnicode() override { return false; }

    virtual Handle GetPicture(bool* isCopy) = 0;
    // The picture's height (v) and width (h).
    virtual void GetPictureBounds(Point& size) = 0;

protected:
    OSType objectType;
};

// A picture held in a handle; `owned`: the object disposes of it.
class CFlavoredPictureHandle : public CFlavoredTextObject {
public:
    CFlavoredPictureHandle(Handle picture, bool owned)
        : picture(picture)
        , owned(owned)
    {
    }
    ~CFlavoredPictureHandle() override;
    CFlavoredPictureHandle(const CFlavoredPictureHandle&) = delete;
    CFlavoredPictureHandle& operator=(const CFlavoredPictureHandle&) = delete;

    Handle GetPicture(bool* isCopy) override; // a copy
    void GetPictureBounds(Point& size) override; // the picture frame's size

private:
    Handle picture;
    bool owned;
};
