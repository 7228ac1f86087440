// Plays arbitrary bytes as a picture into a small offscreen world, at the picture's own size
// and scaled, and straight after a file's 512-byte header when there is one.
#include "platform/pictures/pictures.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GWorldPtr world = [] {
        GWorldPtr w = nullptr;
        Rect bounds { 0, 0, 48, 64 };
        NewGWorld(&w, 32, &bounds, nullptr, nullptr, 0);
        return w;
    }();
    if (!world)
        return 0;
    SetGWorld(world, nullptr);
    Rect bounds { 0, 0, 48, 64 };
    ClipRect(&bounds);
    EraseRect(&bounds);
    qb::pictures::PlayPicture(data, size, bounds);
    qb::pict::PictHeader header;
    if (qb::pict::ReadPictHeader(data, size, header))
        qb::pictures::PlayPicture(data, size, header.frame);
    return 0;
}
