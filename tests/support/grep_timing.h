// The yardstick of the search benchmarks: the best of a few runs of `grep OPTIONS -c PATTERN
// FILE`, in seconds (0 when grep cannot be run). The pattern and file are the benchmark's own.
// Header only and free of GoogleTest, for benchmark programs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace qb::test {

inline double BestGrepSeconds(const std::string& options, const std::string& pattern, const std::string& file)
{
    const std::string command = "grep " + options + " -c '" + pattern + "' '" + file + "' >/dev/null";
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) == -1)
            return 0;
        best
            = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace qb::test
