// Feeds arbitrary bytes to the dialog template readers; a list that parses must write back to
// bytes that parse to the same items.
#include "platform/dialogs/dialog_templates.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qb::dialogs;
    ParseDLOG(data, size);
    ParseALRT(data, size);
    ColorTableEntry(data, size, 0);
    if (auto items = ParseDITL(data, size)) {
        std::vector<uint8_t> again = WriteDITL(*items);
        auto back = ParseDITL(again.data(), again.size());
        if (!back || back->size() != items->size())
            std::abort();
        for (size_t i = 0; i < items->size(); ++i)
            if ((*back)[i].data != (*items)[i].data || (*back)[i].type != (*items)[i].type)
                std::abort();
    }
    return 0;
}
