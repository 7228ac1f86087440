// Picture panes: taking over pictures, bounds from the picture's frame, drawing and scaling.
#include "views/Picture.h"

#include "framework/Exceptions.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/pictures/pictures.h"
#include "platform/resources/resources.h"

namespace {

bool IsResourceHandle(Handle h)
{
    ResID id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(h, &id, &type, name);
    // Both tests must pass: GetResInfo reports an error for a handle that is no resource, and
    // HomeResFile gives -1 for it.
    return ResError() == noErr && HomeResFile(h) != -1;
}

Rect32 PictureBounds(PicHandle picture)
{
    Rect frame {};
    QDGetPictureBounds(picture, &frame);
    // Moves the picture's frame to a zero origin: top 10, left 20, bottom 110, right 220 become a
    // height of 100 and a width of 200. Widening before the subtraction keeps large frames from
    // overflowing a short.
    return Rect32 { 0, 0, int32_t(frame.bottom) - frame.top, int32_t(frame.right) - frame.left };
}

} // namespace

CPicture::CPicture() { SetRedrawAllOnResize(false); }

CPicture::CPicture(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    SetUpPicture(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
}

void CPicture::SetUpPicture(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    SetUpPanorama(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    SetRedrawAllOnResize(false);
}

CPicture::~CPicture() { ReleasePicture(); }

void CPicture::ReleasePicture()
{
    // A resource's memory belongs to the Resource Manager, so it is only made purgeable again; a
    // plain handle is disposed. Clearing the fields afterwards makes a second call harmless.
    if (itsPicture && ownsPicture) {
        if (isResource)
            HPurge(reinterpret_cast<Handle>(itsPicture));
        else
            DisposeHandle(reinterpret_cast<Handle>(itsPicture));
    }
    itsPicture = nullptr;
    ownsPicture = false;
    isResource = false;
}

void CPicture::InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data)
{
    CPanorama::InitFromTemplate(enclosure, supervisor, data);
    short pictureID = data.s16();
    short scale = data.s16();
    if (!data.ok())
        RaiseException(eofErr, 0); // a template too short for the picture's fields
    scaleToFrame = scale != 0;
    SetRedrawAllOnResize(scaleToFrame);
    // An ID of 0 means no picture: the pane starts with empty bounds instead of raising an error.
    if (pictureID != 0)
        SetPictureByID(pictureID);
    else
        SetPicture(nullptr);
}

void CPicture::SetPicture(PicHandle picture)
{
    // The picture shown before is released when it is replaced by another one.
    if (itsPicture && itsPicture != picture)
        ReleasePicture();
    // Setting the same handle again skips the release above, which would otherwise dispose the
    // picture about to be shown.
    itsPicture = picture;
    Rect32 newBounds {};
    if (picture) {
        Handle h = reinterpret_cast<Handle>(picture);
        // Ownership is assumed, then withdrawn for a resource that is already purgeable, since
        // nothing needs undoing for it. A resource that is not purgeable stays owned and is made
        // purgeable on release.
        ownsPicture = true;
        newBounds = PictureBounds(picture);
        isResource = IsResourceHandle(h);
        if (isResource) {
            if (HGetState(h) & kHandlePurgeableMask)
                ownsPicture = false;
        } else {
            // A plain handle could not be read in again after a purge, so its data must stay in
            // memory.
            HNoPurge(h);
        }
    } else {
        ownsPicture = false;
        isResource = false;
    }
    SetBounds(newBounds);
}

void CPicture::SetPictureByID(short pictureID)
{
    Handle h = GetResourceCanFail(FourCC("PICT"), pictureID);
    if (!h) {
        // A missing resource can come back null with no error set, hence the fallback code.
        // Raising happens before SetPicture, so the picture shown until now is kept.
        OSErr err = ResError();
        RaiseException(err != noErr ? err : OSErr(resNotFound), 0);
    }
    SetPicture(reinterpret_cast<PicHandle>(h));
}

PicHandle CPicture::GetPicture() { return itsPicture; }

void CPicture::SetScaleToFrame(bool scale)
{
    scaleToFrame = scale;
    if (scale) {
        // Position and bounds both take the frame's top-left, leaving nothing to scroll. The
        // position goes first because SetBounds checks it against the new bottom.
        SetPosition(Point32 { frame.top / vScale, frame.left / hScale });
        SetBounds(
            Rect32 { frame.top / vScale, frame.left / hScale, frame.bottom / vScale, frame.right / hScale });
    } else {
        SetBounds(itsPicture ? PictureBounds(itsPicture) : Rect32 {});
        Point32 p = position;
        // The value is unchanged; storing it again makes an attached scroll pane update its thumbs
        // for the new bounds.
        SetPosition(p);
    }
    SetRedrawAllOnResize(scale);
}

bool CPicture::IsScaledToFrame() { return scaleToFrame; }

void CPicture::FitFrameToBounds()
{
    // The reverse of scaling to the frame: the frame takes the bounds' size in pixels, so 50 units
    // at scale 2 become 100. Position and enclosure are not touched.
    frame
        = Rect32 { bounds.top * vScale, bounds.left * hScale, bounds.bottom * vScale, bounds.right * hScale };
    width = short(frame.right - frame.left);
    height = short(frame.bottom - frame.top);
}

void CPicture::DrawIfVisible(const Rect*)
{
    if (!itsPicture) {
        Rect r;
        FrameToPortRect(visibleRect, r);
        EraseRect(&r);
        return;
    }
    Handle h = reinterpret_cast<Handle>(itsPicture);
    // The resource's data may have been purged since the last drawing, so it is read in again on
    // demand.
    if (isResource && (!*h || qb::memory::IsPurged(h))) {
        CanFailScope canFail;
        LoadResource(h);
        OSErr err = ResError();
        if (err != noErr || !*h)
            RaiseException(err != noErr ? err : OSErr(resNotFound), 0);
    }
    if (!*h || GetHandleSize(h) < 10)
        return; // an empty handle holds no picture to draw
    // Scaled pictures stretch to the frame. Others are drawn over their full bounds in pixels,
    // even where these reach past the frame, which is what lets scrolling reveal the rest.
    Rect32 target = scaleToFrame
        ? frame
        : Rect32 { bounds.top * vScale, bounds.left * hScale, bounds.bottom * vScale, bounds.right * hScale };
    Rect dst;
    FrameToPortRect(target, dst);
    // Drawing can allocate memory and so trigger a purge; the handle is held unpurgeable meanwhile
    // and then gets its earlier state back.
    SInt8 state = HGetState(h);
    HNoPurge(h);
    DrawPicture(itsPicture, &dst);
    HSetState(h, state);
}

void CPicture::ResizeFrame(const Rect& delta)
{
    CPanorama::ResizeFrame(delta);
    // The base class has already moved the frame, so the bounds are taken from the new edges and
    // the picture keeps filling the pane.
    if (scaleToFrame)
        SetBounds(
            Rect32 { frame.top / vScale, frame.left / hScale, frame.bottom / vScale, frame.right / hScale });
}
