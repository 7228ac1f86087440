/*
 * Assembles an index record from a 32-byte header, the topic and page records, and the names.
 * Records and names grow in two separate buffers, since a record holds only the offset of its
 * name. The header is written last, when the size of the records is known.
 */
#include "generated_tree.h"

#include "platform/base/byteio.h"

#include <algorithm>
#include <string>

namespace dbbench {

// Rounds up, because page 0 is already a note page: 11 pages have two, pages 0 and 10.
int NotePagesOf(int pages) { return (pages + 9) / 10; }

std::vector<uint8_t> MakeIndexRecord(int pages, int inSorted)
{
    std::vector<uint8_t> records, names;
    qb::ByteWriter r(records);
    auto name = [&](const std::string& n) {
        uint32_t at = uint32_t(names.size());
        names.push_back(uint8_t(n.size()));
        names.insert(names.end(), n.begin(), n.end());
        return at;
    };
    int made = 0, notes = 0;
    for (int t = 0; t < kTopics; ++t) {
        // The remainder goes one page each to the first topics after topic 0: 1000 pages with 500
        // sorted leave 500 for 499 topics, so topic 1 gets two and the others one.
        int count = t == 0
            ? inSorted
            : (pages - inSorted) / (kTopics - 1) + (t <= (pages - inSorted) % (kTopics - 1) ? 1 : 0);
        r.s16(1);
        r.u32(name("Topic " + std::to_string(t)));
        r.s16(int16_t(count));
        r.s16(0);
        r.s16(t == 0 ? 0x0009 : 0x0001);
        r.u32(3000000000u);
        r.s16(0);
        r.s16(0);
        for (int i = 0; i < count; ++i, ++made) {
            // Names in no order, so that the sorted topic has work to do.
            std::string n = "Entry " + std::to_string((made * 7919) % 100000);
            if (made % 10 == 0) {
                r.s16(0);
                r.u32(name(n));
                r.s32(kFirstNoteKey + notes);
                r.s16(0);
                r.u32(3000000000u);
                r.u32(3000000000u + uint32_t(made));
                r.s16(0);
                r.s32(12000);
                r.u32(0x100000u + uint32_t(notes));
                r.zeros(20);
                r.u8(1);
                r.u8(1);
                ++notes;
            } else {
                r.s16(2);
                r.u32(name(n));
                r.s16(0);
                r.s16(0);
                r.u32(0x400000u + uint32_t(made));
                // Refers only to note pages already written: page 25 comes after three of them and
                // takes 25 % 3 = 1, identifier 0x100001.
                r.u32(0x100000u + uint32_t(made % std::max(notes, 1)));
            }
        }
    }
    // The trash root.
    r.u32(name(""));
    r.zeros(14);
    std::vector<uint8_t> out;
    qb::ByteWriter h(out);
    for (int v : { 519, 32, 18, 50 })
        h.s16(int16_t(v));
    // Where the names begin: after the 32 header bytes and the records.
    h.u32(uint32_t(32 + records.size()));
    for (int v : { kTopics, 0 })
        h.s16(int16_t(v));
    h.u32(0);
    for (int v : { 2, 16, 50, 0, 0, 16 })
        h.s16(int16_t(v));
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), names.begin(), names.end());
    return out;
}

} // namespace dbbench
