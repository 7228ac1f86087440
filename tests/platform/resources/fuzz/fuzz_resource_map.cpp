// Fuzzes the resource map reader: any bytes either give mapReadErr with nothing decoded, or a
// map whose every name and data range lies inside the input, which writes back and reads again
// to the same resources.
#include "platform/resources/resfork.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <tuple>
#include <vector>

namespace {

using Key = std::tuple<ResType, int16_t, uint8_t, bool, std::string, std::vector<uint8_t>>;

std::vector<Key> Keys(std::span<const uint8_t> fork, const qb::res::ForkMap& map)
{
    std::vector<Key> keys;
    for (const auto& e : map.entries) {
        auto data = fork.subspan(e.dataOffset, e.dataSize);
        keys.emplace_back(e.type, e.id, uint8_t(e.attrs & ~0x02), e.hasName, e.name,
            std::vector<uint8_t>(data.begin(), data.end()));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> fork(data, size);
    qb::res::ForkMap map;
    if (qb::res::ReadForkMap(fork, map) != noErr) {
        if (!map.entries.empty())
            std::abort();
        return 0;
    }
    std::vector<qb::res::ForkEntry> entries;
    for (const auto& e : map.entries) {
        if (uint64_t(e.dataOffset) + e.dataSize > size || e.name.size() > 255)
            std::abort();
        entries.push_back(
            { e.type, e.id, e.attrs, e.hasName, e.name, fork.subspan(e.dataOffset, e.dataSize) });
    }
    std::vector<uint8_t> out;
    if (qb::res::WriteFork(map.attrs, entries, out) != noErr)
        return 0;
    qb::res::ForkMap again;
    if (qb::res::ReadForkMap(out, again) != noErr || again.attrs != (map.attrs & ~0x20))
        std::abort();
    if (Keys(fork, map) != Keys(out, again))
        std::abort();
    return 0;
}
