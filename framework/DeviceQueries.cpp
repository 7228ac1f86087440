/*
 * Answers questions about the current drawing device from its GDevice record when colour QuickDraw
 * is present and from the current port otherwise, switches inversion to the highlight colour, and
 * copies small icons from a resource into the port.
 */
#include "framework/DeviceQueries.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"

namespace {
constexpr long kSmallIconBytes = 32; // 16 by 16 pixels, 2 bytes a row
}

// QuickDraw sets the bit again after an inversion, so this is needed before each one.
void UseHiliteColor() { LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~kHiliteBitMask)); }

short GetScreenDepth()
{
    if (gEnvFlags.HasColorQuickDraw()) {
        GDHandle device = GetGDevice();
        if (device && (*device)->gdPMap)
            return GetPixDepth((*device)->gdPMap);
    }
    return GetPortDepth(qd.thePort);
}

bool IsColourDevice()
{
    if (gEnvFlags.HasColorQuickDraw()) {
        GDHandle device = GetGDevice();
        return device && TestDeviceAttribute(device, gdDevType);
    }
    return GetPortDepth(qd.thePort) > 1;
}

void PlotSmallIcon(short resID, short index, Point where)
{
    Handle icons = GetResource(FourCC("SICN"), resID);
    RaiseOnNilResource(icons);
    // Icon 3 starts at byte 64 and needs a list of at least 96 bytes.
    if (index < 1 || GetHandleSize(icons) < index * kSmallIconBytes)
        return; // no such icon in the list
    // The bitmap points into the relocatable block, which must stay put until CopyBits is done.
    HLock(icons);
    BitMap source;
    source.baseAddr = *icons + (index - 1) * kSmallIconBytes;
    source.rowBytes = 2;
    source.bounds = Rect { 0, 0, 16, 16 };
    Rect target { where.v, where.h, short(where.v + 16), short(where.h + 16) };
    CopyBits(&source, GetPortBitMapForCopyBits(qd.thePort), &source.bounds, &target, srcCopy, nullptr);
    HUnlock(icons);
}

bool ReturnTrue() { return true; }
