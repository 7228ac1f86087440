/*
 * Presents one picture as flavored text. The text is an empty handle, and a request for the
 * object's own type goes to the virtual GetPicture, so a subclass supplies just the picture and
 * its bounds.
 */
#include "database/FlavoredPicture.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"

Handle CFlavoredTextObject::GetOtherFlavor(OSType type, bool* isCopy)
{
    if (isCopy)
        *isCopy = true;
    return type == objectType ? GetPicture(isCopy) : nullptr;
}

Handle CFlavoredTextObject::GetTextHandle(bool* isCopy)
{
    if (isCopy)
        *isCopy = true;
    return NewHandleOrThrow(0);
}

CFlavoredPictureHandle::~CFlavoredPictureHandle()
{
    if (owned && picture)
        DisposeHandle(picture);
}

Handle CFlavoredPictureHandle::GetPicture(bool* isCopy)
{
    if (isCopy)
        *isCopy = true;
    if (!picture)
        return nullptr;
    // HandToHand overwrites its argument with the new handle, so it gets a local and the member
    // keeps the original.
    Handle copy = picture;
    RaiseOnOSErr(HandToHand(&copy));
    return copy;
}

void CFlavoredPictureHandle::GetPictureBounds(Point& size)
{
    size = Point { 0, 0 };
    // A picture starts with a 2-byte size and an 8-byte frame; below 10 bytes there is no frame to
    // read.
    if (!picture || GetHandleSize(picture) < 10)
        return;
    Rect frame;
    QDGetPictureBounds(reinterpret_cast<PicHandle>(picture), &frame);
    size.v = short(frame.bottom - frame.top);
    size.h = short(frame.right - frame.left);
}
