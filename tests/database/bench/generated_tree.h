// A generated database tree for the benchmarks: its index record for `pages` pages in 500
// topics, topic 0 sorted by name, every tenth page a note page (text
// keys from 401, page identifiers from 0x100000) and the others aliases of note pages.
#pragma once

#include <cstdint>
#include <vector>

namespace dbbench {

constexpr int kTopics = 500;
constexpr int16_t kFirstNoteKey = 401;

// Note pages among `pages`.
int NotePagesOf(int pages);
// `inSorted` of the pages go into topic 0.
std::vector<uint8_t> MakeIndexRecord(int pages, int inSorted);

} // namespace dbbench
