// Lays out and draws arbitrary bytes as an HTML page in a small offscreen world, the page lying
// in a folder of its own (so its local resources resolve), and clicks into it.
#include "platform/html/html.h"
#include "tests/support/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GWorldPtr world = [] {
        GWorldPtr w = nullptr;
        Rect bounds { 0, 0, 120, 160 };
        NewGWorld(&w, 32, &bounds, nullptr, nullptr, 0);
        return w;
    }();
    if (!world)
        return 0;
    static qb::test::TempFolder folder("fuzz-html");
    std::string path = folder.Path() + "/page.html";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    SetGWorld(world, nullptr);
    HRReference ref = nullptr;
    if (HRNewReference(&ref, kHRRendererHTML32Type, GrafPtr(world)) != noErr)
        return 0;
    Rect r { 0, 0, 120, 160 };
    HRSetRenderingRect(ref, &r);
    FSSpec spec;
    if (qb::files::MakeFSSpec(path, spec) == noErr && HRGoToFile(ref, &spec, true, false) == noErr) {
        Point size;
        HRGetRenderedImageSize(ref, &size);
        HRDraw(ref, nullptr);
        qb::html::ClickAt(ref, Point { 10, 10 });
        Point scroll { short(size.v / 2), 0 };
        HRScrollToLocation(ref, &scroll);
        HRDraw(ref, nullptr);
    }
    HRDisposeReference(ref);
    return 0;
}
