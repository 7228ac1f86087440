// Cached offscreen graphics worlds for flicker-free drawing. A pane obtains an offscreen big
// enough for its area on the deepest screen the area touches, locks it at the area's origin,
// draws into it with its usual local coordinates, copies the result to the window (plainly or
// through a mask region), unlocks it and releases it. Released offscreens stay in a
// process-wide cache and serve later requests for the same device that fit in them.
#pragma once

#include "framework/Bureaucrat.h"
#include "platform/quickdraw/qdtypes.h"

class COffScr : public CBureaucrat {
public:
    // rect in the current port's local coordinates. An offscreen whose use count was raised,
    // or null (no colour drawing, nothing of the rect visible, no device, no memory).
    static COffScr* Obtain(const Rect& rect);
    // Null is ignored. The offscreen must not be locked; it stays cached.
    static void Release(COffScr* offscreen);
    // Deletes every cached offscreen nobody uses.
    static void PurgeUnused();
    static long CachedCount();

    COffScr(GDHandle device, const Rect& rect);
    ~COffScr() override;

    void GetVisibleBounds(Rect& rect);
    // Begins drawing with local origin at the given point; true when the graphics world had to
    // be rebuilt (the screen depth changed): its content is undefined and must be drawn whole.
    bool Lock(Point origin);
    void Unlock();
    void SetDrawing(bool drawing);
    // Copies from the offscreen to the port that was current at the first lock.
    void CopyToPort(const Rect& source, const Rect& destination);
    void CopyMasked(RgnHandle mask, const Rect& source, const Rect& destination);

    GWorldPtr GetGWorld() const { return itsGWorld; }
    GDHandle GetDevice() const { return itsDevice; }
    short GetDepth() const { return depth; }
    short GetWidth() const { return width; }
    short GetHeight() const { return height; }
    short GetUseCount() const { return useCount; }
    short GetLockCount() const { return locked; }
    bool IsDrawing() const { return drawing; }

private:
    void Copy(RgnHandle mask, const Rect& source, const Rect& destination);

    GWorldPtr itsGWorld = nullptr;
    GDHandle itsDevice = nullptr;
    short depth = 0;
    short useCount = 0;
    short locked = 0;
    short width = 0;
    short height = 0;
    bool drawing = false;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    PixMapHandle savedPixMap = nullptr;
};
