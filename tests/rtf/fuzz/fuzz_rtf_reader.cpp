// Arbitrary bytes read as RTF into an engine instance, then written back as RTF. Nothing may
// read outside its data, crash, leak or hang; a failure is only a status.
#include "rtf/rtf.h"

#include "platform/memory/memory.h"
#include "textengine/textengine.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SteInstance* inst = nullptr;
    if (SteCreate(nullptr, nullptr, 0, &inst) != noErr)
        return 0;
    Handle h = NewHandle(Size(size));
    if (size)
        std::memcpy(*h, data, size);
    SteReadRTFFromHandle(-1, -1, h, inst, nullptr);
    SteWriteRTFToHandle(0, SteGetTextLength(inst), h, inst);
    DisposeHandle(h);
    SteDispose(inst);
    return 0;
}
