// Pictures kept as "PICT" resources.
#include "platform/pictures/pictures.h"

#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

PicHandle GetPicture(short picID) { return reinterpret_cast<PicHandle>(GetResource(FourCC("PICT"), picID)); }

void KillPicture(PicHandle myPicture)
{
    Handle h = reinterpret_cast<Handle>(myPicture);
    if (!h)
        return;
    // A handle loaded from a resource is still known to the resource system and must be given back
    // through it, not disposed directly.
    if (HGetState(h) & kHandleIsResourceMask)
        ReleaseResource(h);
    else
        DisposeHandle(h);
}
