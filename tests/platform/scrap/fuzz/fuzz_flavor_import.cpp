// Another program's data as flavors: the first byte picks a target, the rest is its data,
// converted into every flavor it can give and back out again; small pictures are rendered.
#include "platform/base/byteio.h"
#include "platform/scrap/flavor_mime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string targets[] = { "text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
        "text/rtf", "image/png", "image/jpeg", "image/gif", qb::flavors::PrivateTarget(FourCC("styl")) };
    if (size < 1)
        return 0;
    const std::string& target = targets[data[0] % (sizeof targets / sizeof targets[0])];
    const uint8_t* bytes = data + 1;
    size_t n = size - 1;
    for (auto& imp : qb::flavors::FlavorsForTargets({ target })) {
        std::vector<uint8_t> flavor, back;
        if (!qb::flavors::ImportFlavor(imp.flavor, target, bytes, n, flavor))
            continue;
        for (auto& t : qb::flavors::TargetsForFlavor(imp.flavor))
            if (imp.flavor != FourCC("PICT") || flavor.size() < 4096)
                qb::flavors::ExportFlavor(imp.flavor, flavor.data(), flavor.size(), t, back);
    }
    qb::flavors::UnicodeToExternal(bytes, n);
    qb::flavors::RomanToExternal(bytes, n);
    // The raw bytes as a stored picture, when its frame is small.
    if (n >= 10) {
        qb::ByteReader r(bytes, n);
        r.skip(2);
        // A frame may be 65535 wide and high: its area does not fit an int.
        int64_t top = r.s16(), left = r.s16(), bottom = r.s16(), right = r.s16();
        if (bottom - top > 0 && right - left > 0 && (bottom - top) * (right - left) <= 256 * 256) {
            std::vector<uint8_t> png;
            qb::flavors::PictureToPng(bytes, n, png);
        }
    }
    return 0;
}
