// Feeds arbitrary bytes to the styled text engine's flavor readers: the input is cut into a
// text and up to seven flavors ("WEcf", "WEst", "WEpf", "WEru", "styl", "FISH", "SOUP"), each
// with a 16-bit length, and inserted into a fresh instance, which must stay consistent and
// stream back in every flavor. The descriptor stream and font table readers also get the raw
// bytes.
#include "textengine/flavors/descstream.h"
#include "textengine/flavors/flavors.h"
#include "textengine/flavors/fonttable.h"
#include "textengine/flavors/scrap.h"
#include "textengine/objects/objects.h"
#include "textengine/textengine.h"

#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "tests/support/fuzz/fuzz_world.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr OSType kRoles[] = { FourCC("WEcf"), FourCC("WEst"), FourCC("WEpf"), FourCC("WEru"), FourCC("styl"),
    FourCC("FISH"), FourCC("SOUP") };

Handle Bytes(const uint8_t* p, size_t n)
{
    Handle h = NewHandle(Size(n));
    if (h && n)
        std::memcpy(*h, p, n);
    return h;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The run arrays, tables and objects agree with each other and the text.
void CheckConsistent(const SteInstance* inst)
{
    const SteRun* runs = SteStyleRunsOf(inst);
    Check(runs[0].start == 0);
    for (SInt32 i = 0; i < inst->styleRunCount; ++i) {
        Check(runs[i].start < runs[i + 1].start);
        Check(runs[i].index >= 0 && runs[i].index < inst->styleCount);
    }
    Check(runs[inst->styleRunCount].start == inst->textLength + 1);
    const SteRun* paras = SteParaRunsOf(inst);
    for (SInt32 i = 0; i < inst->paraRunCount; ++i) {
        Check(paras[i].start < paras[i + 1].start);
        Check(paras[i].index >= 0 && paras[i].index < inst->rulerCount);
    }
    const UInt8* t = SteTextOf(inst);
    for (SteObject* o = inst->firstObject; o && o != inst->lastObject; o = o->next) {
        Check(o->offset >= 0 && o->offset < inst->textLength);
        Check(t[o->offset] == kSteObjectChar);
    }
}

void WalkStream(Handle h)
{
    SteDescWalker top(SteDescTopList(h));
    SteDescItem item;
    OSType key = 0;
    while (top.next(&key, &item)) {
        const UInt8* p = nullptr;
        SInt32 n = 0;
        SteDescGetData(item, &p, &n);
        if (item.type == FourCC("reco") || item.type == FourCC("list")) {
            SteDescWalker inner(item);
            SteDescItem child;
            while (inner.next(&key, &child))
                SteDescGetData(child, &p, &n);
        }
    }
}

} // namespace

// Font lookups keep caches inside the font libraries that the leak checker cannot follow; our
// own allocations are still checked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libpango\nleak:libharfbuzz\nleak:libfreetype\nleak:libglib\nleak:"
           "libcairo\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Load the fonts once, before the first input.
    SetGWorld(qb::test::FuzzWorld(), nullptr);
    Rect32 dest { 0, 0, 200, 300 };
    SteInstance* inst = nullptr;
    if (SteCreate(&dest, &dest, 0, &inst) == noErr) {
        const char text[] = "warm up";
        SteInsertFlavors(0, 0, text, SInt32(sizeof text - 1), 4095, 0, 0, nullptr, nullptr, inst);
        SteDispose(inst);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetGWorld(qb::test::FuzzWorld(), nullptr);
    uint8_t mode = data[0];
    size_t pos = 1;
    auto chunk = [&](const uint8_t** p, size_t* n) {
        if (pos + 2 > size) {
            *p = nullptr;
            *n = 0;
            return;
        }
        size_t len = (size_t(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        len = std::min(len, size - pos);
        *p = data + pos;
        *n = len;
        pos += len;
    };

    const uint8_t* text = nullptr;
    size_t textLength = 0;
    chunk(&text, &textLength);
    std::vector<OSType> types;
    std::vector<Handle> handles;
    for (OSType role : kRoles) {
        const uint8_t* p = nullptr;
        size_t n = 0;
        chunk(&p, &n);
        if (p && n) {
            types.push_back(role);
            handles.push_back(Bytes(p, n));
        }
    }

    // The readers on their own.
    for (Handle h : handles) {
        WalkStream(h);
        Boolean changed = false;
        SteReadFontTable(h, nullptr, &changed);
    }

    Rect32 dest { 0, 0, 200, 300 };
    SteInstance* inst = nullptr;
    if (SteCreate(&dest, &dest, 0, &inst) == noErr) {
        if (mode & 2)
            SteInstallDefaultObjectHandlers(FourCC("****"), inst);
        const char seed[] = "Seed text\rwith two paragraphs";
        SteInsertFlavors(0, 0, seed, SInt32(sizeof seed - 1), 4095, 0, 0, nullptr, nullptr, inst);
        SInt32 at = (mode >> 2) % (inst->textLength + 1);
        TextEncoding encoding = (mode & 1) ? 256 : 4095;
        SteInsertFlavors(at, at, text, SInt32(textLength), encoding, 0x200, SInt32(types.size()),
            types.data(), handles.data(), inst);
        CheckConsistent(inst);
        Handle out = NewHandle(0);
        for (OSType f : { FourCC("TEXT"), FourCC("styl"), FourCC("STXT"), FourCC("SOUP"), FourCC("WEcf"),
                 FourCC("WEst"), FourCC("WEpf"), FourCC("WEru"), FourCC("FISH"), FourCC("utxt") })
            SteStreamRange(0, inst->textLength, f, 0x100, out, inst);
        DisposeHandle(out);
        SteDispose(inst);
    }
    for (Handle h : handles)
        DisposeHandle(h);
    return 0;
}
