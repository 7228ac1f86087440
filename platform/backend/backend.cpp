/*
 * Chooses the process's window-system backend on first use and keeps it, passes native input to
 * the registered sinks, and saves pixel buffers as PNG files. Current() asks WantsHeadless() which
 * kind to make; once a backend exists, WantsHeadless() answers from that backend instead of the
 * environment. The native key filter is only held here for others to fetch.
 */
#include "platform/backend/backend.h"

#include "platform/backend/backend_impl.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace qb::backend {
namespace {

std::unique_ptr<Backend> gBackend;
std::vector<std::pair<InputSink, void*>> gSinks;
NativeKeyFilter gKeyFilter = nullptr;

} // namespace

bool WantsHeadless()
{
    if (gBackend)
        return std::strcmp(gBackend->Name(), "headless") == 0;
    const char* choice = std::getenv("QUILLBOX_BACKEND");
    if (choice && std::strcmp(choice, "headless") == 0)
        return true;
    if (choice && std::strcmp(choice, "gtk") == 0)
        return false;
    // Reached also when the variable holds some other word, which is thus ignored.
    const char* display = std::getenv("DISPLAY");
    return !display || !*display;
}

Backend& Current()
{
    if (!gBackend) {
        if (!WantsHeadless()) {
            gBackend = MakeGtkBackend();
            if (!gBackend) {
                std::fprintf(stderr, "quillbox: cannot open the display; running without windows\n");
                // The clock may already have been read as monotonic; the switch carries on from
                // the present reading, so time does not jump back.
                SwitchClockToVirtual();
            }
        }
        if (!gBackend)
            gBackend = MakeHeadlessBackend();
    }
    return *gBackend;
}

bool IsHeadless() { return std::strcmp(Current().Name(), "headless") == 0; }

void AddInputSink(InputSink sink, void* data)
{
    // Function and data together identify a sink, so one function may be added with different
    // data, while an exact repeat is ignored.
    auto entry = std::make_pair(sink, data);
    if (std::find(gSinks.begin(), gSinks.end(), entry) == gSinks.end())
        gSinks.push_back(entry);
}

void RemoveInputSink(InputSink sink, void* data)
{
    gSinks.erase(std::remove(gSinks.begin(), gSinks.end(), std::make_pair(sink, data)), gSinks.end());
}

// Works on a copy of the list, so a sink removed during delivery may still get this event, and one
// added gets only later events.
void Deliver(const InputEvent& event)
{
    auto sinks = gSinks; // a sink may add or remove sinks
    for (auto& [sink, data] : sinks)
        sink(event, data);
}

void SetNativeKeyFilter(NativeKeyFilter filter) { gKeyFilter = filter; }
NativeKeyFilter GetNativeKeyFilter() { return gKeyFilter; }

bool WritePng(const PixelBuffer& b, const std::string& path)
{
    if (!b.pixels || b.width <= 0 || b.height <= 0)
        return false;
    // Cairo's row length can differ from the buffer's rowBytes, hence the copy row by row.
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, b.width);
    std::vector<unsigned char> copy(size_t(stride) * size_t(b.height));
    for (int y = 0; y < b.height; ++y)
        std::memcpy(copy.data() + size_t(y) * stride,
            reinterpret_cast<const unsigned char*>(b.pixels) + size_t(y) * b.rowBytes, size_t(b.width) * 4);
    // The surface borrows the memory of `copy`, which must outlive it.
    cairo_surface_t* s
        = cairo_image_surface_create_for_data(copy.data(), CAIRO_FORMAT_RGB24, b.width, b.height, stride);
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace qb::backend
