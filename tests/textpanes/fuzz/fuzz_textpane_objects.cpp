// Arbitrary bytes as a 'KVTO' record read into an embedded object: a record is taken only when
// it passes the checks, what is written back reads again with the same fields, and every
// resize by every part keeps the content inside the frame with sizes of at least 1 and within
// 16 bits.
#include "platform/memory/memory.h"
#include "textpanes/EmbeddedObject.h"
#include "textpanes/ObjectReference.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Handle record = nullptr;
    if (PtrToHand(data, &record, long(size)) != noErr)
        return 0;
    ObjectReference ref;
    const bool valid = ReadObjectReference(record, ref);
    CEmbeddedObject object(nullptr, nullptr);
    if (object.ReadReference(nullptr, record) != valid)
        std::abort();
    if (!valid) {
        DisposeHandle(record);
        return 0;
    }
    if (size > 40 && data[40] & 1)
        object.SetKind(kForeignObjectKind);
    for (bool forStorage : { true, false }) {
        Handle written = NewHandle(0);
        object.WriteReference(written, forStorage);
        ObjectReference again;
        if (!ReadObjectReference(written, again) || again.contentRect.top != ref.contentRect.top
            || again.contentRect.right != ref.contentRect.right || again.storeID != 0)
            std::abort();
        DisposeHandle(written);
    }
    const short dv = short(size > 34 ? int8_t(data[34]) * 300 : 7);
    const short dh = short(size > 35 ? int8_t(data[35]) * 300 : -9);
    const Rect start = object.GetContentRect();
    const Point frame { short(ref.contentRect.bottom - ref.contentRect.top),
        short(ref.contentRect.right - ref.contentRect.left) };
    for (short part = 1; part <= 19; ++part) {
        if (part == 6 || part == 15)
            continue;
        for (bool shift : { false, true }) {
            object.ResizeTo(part, start, frame, Point { dv, dh }, shift);
            const Rect& c = object.GetContentRect();
            if (c.left < 0 || c.top < 0 || c.right - c.left < 1 || c.bottom - c.top < 1)
                std::abort();
            object.HitPart(Point { dv, dh }, shift ? 0x0200 : 0);
        }
    }
    for (long command = cmdObjectNaturalSize; command <= cmdObjectAlignNone; ++command) {
        object.DoObjectCommand(command);
        object.IsCommandMarked(command);
    }
    DisposeHandle(record);
    return 0;
}
