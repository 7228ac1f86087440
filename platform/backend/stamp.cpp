/*
 * Takes a clock reading and the process's peak memory and appends both as one text line, and keeps
 * for the process's lifetime a path taken from the environment.
 */
#include "platform/backend/stamp.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace qb::backend {
namespace {

long PeakResidentKB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

void WriteStamp(const std::string& path)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        // 3 s and 5000 ns give 3000005. The clock was read before the file was opened, so that
        // cost stays out.
        std::fprintf(f, "%lld %ld\n", (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000, PeakResidentKB());
        std::fclose(f);
    }
}

const std::string& DrawnStampPath()
{
    static const std::string path = [] {
        const char* p = std::getenv("QUILLBOX_DRAWN_STAMP");
        return std::string(p ? p : "");
    }();
    return path;
}

} // namespace qb::backend
