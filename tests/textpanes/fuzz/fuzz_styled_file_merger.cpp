// Arbitrary bytes as the style resources already in a styled text file and the flavours of a
// text appended to it: the merger either refuses, planning nothing, or plans resources that
// are whole: a 'styl' whose count matches its size, lists that hold their records, run tables
// whose indices name records of their lists, and grown resources that keep their old bytes.
#include "platform/base/byteio.h"
#include "platform/base/errors.h"
#include "textpanes/StyledTextFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Input: a byte of flags (bit 0: append), a 16-bit text offset, then records {u8 which (bit 7:
// incoming), u16 length, bytes}; `which` picks one of the seven style types.
void Split(const uint8_t* data, size_t size, StyleFlavors& existing, StyleFlavors& incoming)
{
    qb::ByteReader r(data, size);
    while (r.remaining() >= 3) {
        const uint8_t which = r.u8();
        const size_t wanted = r.u16();
        const size_t length = std::min(wanted, r.remaining());
        const uint8_t* bytes = r.view(length);
        StyleFlavors& into = (which & 0x80) ? incoming : existing;
        into[kStyleResourceTypes[(which & 0x7F) % 7]].assign(bytes, bytes + length);
    }
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return qb::ByteReader(b.data() + at, 4).u32(); }

long ListCount(const std::vector<uint8_t>& list)
{
    if (list.size() < 24)
        std::abort();
    const long count = long(int32_t(U32(list, 16)));
    size_t at = 24;
    for (long i = 0; i < count; ++i) {
        if (list.size() - at < 8 || U32(list, at + 4) > list.size() - at - 8)
            std::abort();
        at += 8 + U32(list, at + 4);
    }
    if (at != list.size())
        std::abort();
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool append = data[0] & 1;
    const long offset = long((data[1] << 8) | data[2]);
    StyleFlavors existing, incoming;
    Split(data + 3, size - 3, existing, incoming);
    std::vector<StyleResourcePlan> plan;
    if (PlanStyleResources(existing, incoming, offset, append, plan) != noErr) {
        if (!plan.empty())
            std::abort();
        return 0;
    }
    std::map<OSType, const StyleResourcePlan*> byType;
    for (const StyleResourcePlan& p : plan) {
        byType[p.type] = &p;
        if (p.keptPrefix >= 0) {
            if (!p.existed || size_t(p.keptPrefix) > p.bytes.size()
                || size_t(p.keptPrefix) != p.oldBytes.size())
                std::abort();
            const size_t from = p.type == FourCC("styl") ? 2 : 0; // 'styl' rewrites its count
            if (size_t(p.keptPrefix) > from
                && std::memcmp(p.bytes.data() + from, p.oldBytes.data() + from, size_t(p.keptPrefix) - from)
                    != 0)
                std::abort();
        }
        if (p.type == FourCC("styl")) {
            if (p.bytes.size() < 2)
                std::abort();
            const int16_t count = int16_t((p.bytes[0] << 8) | p.bytes[1]);
            if (count < 0 || p.bytes.size() != 2 + size_t(count) * 20)
                std::abort();
        }
    }
    for (auto [runs, list] :
        { std::pair { FourCC("WEcf"), FourCC("WEst") }, { FourCC("WEpf"), FourCC("WEru") } }) {
        auto r = byType.find(runs);
        auto l = byType.find(list);
        if (l != byType.end())
            ListCount(l->second->bytes);
        if (r == byType.end() || l == byType.end())
            continue;
        const long count = ListCount(l->second->bytes);
        const auto& table = r->second->bytes;
        if (table.size() % 8 != 0)
            std::abort();
        // The runs this append adds name records of the merged list.
        const size_t from = r->second->keptPrefix < 0 ? 0 : size_t(r->second->keptPrefix);
        for (size_t at = from; at < table.size(); at += 8)
            if (long(U32(table, at + 4)) >= count)
                std::abort();
    }
    return 0;
}
