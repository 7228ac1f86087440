// Sorting items that are reachable only by index: the caller compares and swaps them.
#pragma once

#include <cstdint>

// compare(i, j): negative, 0 or positive as item i sorts before, with or after item j.
using SortCompareFunc = int (*)(uint32_t i, uint32_t j);
using SortSwapFunc = void (*)(uint32_t i, uint32_t j);

// Sorts items 0 to count - 1 into ascending order (not stable). The callbacks are kept in
// process-wide variables while the sort runs: a callback must not start another sort.
void SortWithCallbacks(uint32_t count, SortCompareFunc compare, SortSwapFunc swap);
