/*
 * Runs a quicksort over index ranges, handing ranges of few items to an exchange sort.
 * SortWithCallbacks stores the two callbacks in file-level pointers before SortRange starts and
 * clears them afterwards, so the recursion carries only the range bounds. SortRange recurses into
 * the left part and loops on the right one.
 */
#include "framework/CallbackSort.h"

namespace {

SortCompareFunc gSortCompare = nullptr;
SortSwapFunc gSortSwap = nullptr;

// Small ranges (up to 11 items) are sorted by exchanges of neighbours.
constexpr uint32_t kExchangeSortSpan = 10;

void ExchangeSort(uint32_t first, uint32_t last)
{
    for (uint32_t end = last; end > first; --end)
        for (uint32_t i = first; i < end; ++i)
            if (gSortCompare(i, i + 1) > 0)
                gSortSwap(i, i + 1);
}

// The pivot is followed by its index, since swapping moves it.
uint32_t SortPartition(uint32_t first, uint32_t last)
{
    uint32_t pivot = first + (last - first) / 2;
    uint32_t i = first - 1, j = last + 1; // unsigned: first - 1 wraps and the first ++ undoes it
    for (;;) {
        do
            --j;
        while (gSortCompare(j, pivot) > 0);
        do
            ++i;
        while (gSortCompare(i, pivot) < 0);
        if (i >= j)
            break;
        if (i > pivot)
            pivot = i;
        if (j < pivot)
            pivot = j;
        gSortSwap(i, j);
        // The swap moved the pivot item, so its index follows, and that side steps back to make
        // its next scan stop on the pivot again. Values 3, 1, 2 have their pivot at index 1;
        // swapping 0 and 1 puts it at 0, where both scans then meet.
        if (i == pivot) {
            pivot = j;
            ++j;
        } else if (j == pivot) {
            pivot = i;
            --i;
        }
    }
    // Staying below last leaves at least one item in each part, so SortRange always makes
    // progress.
    return pivot == last ? pivot - 1 : pivot;
}

void SortRange(uint32_t first, uint32_t last)
{
    if (last - first <= kExchangeSortSpan) {
        ExchangeSort(first, last);
        return;
    }
    while (first < last) {
        uint32_t p = SortPartition(first, last);
        SortRange(first, p);
        first = p + 1;
    }
}

} // namespace

void SortWithCallbacks(uint32_t count, SortCompareFunc compare, SortSwapFunc swap)
{
    // With no items, count - 1 would wrap to the largest uint32_t.
    if (count == 0)
        return;
    gSortCompare = compare;
    gSortSwap = swap;
    SortRange(0, count - 1);
    gSortCompare = nullptr;
    gSortSwap = nullptr;
}
