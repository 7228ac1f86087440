/*
 * Computes a neighbouring font size, by plain addition or from an ascending table.
 */
#include "views/FontSizeSteps.h"

#include "platform/fonts/fonts.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr short kSizes[] = { 8, 9, 10, 12, 14, 18, 24, 36, 48, 60, 72, 84, 96, 118 };
constexpr int kCount = int(std::size(kSizes));
} // namespace

short StepFontSize(short size, short delta, bool useTable)
{
    if (size == 0)
        size = GetDefFontSize();
    int result = size;
    if (!useTable) {
        result = size + delta;
    } else {
        // Finds the last entry not above size. From 13 that is 12: up gives 14, down gives 12
        // itself, while an exact 12 goes down to 10. Past either end size stays.
        int index = -1;
        bool exact = false;
        for (int i = 0; i < kCount && kSizes[i] <= size; ++i) {
            index = i;
            exact = kSizes[i] == size;
        }
        if (delta > 0)
            ++index;
        else if (exact)
            --index;
        if (index >= 0 && index < kCount)
            result = kSizes[index];
    }
    return short(std::clamp(result, 6, 500));
}
