/*
 * Loads the resource fork belonging to a path into a byte vector, asking the fork library first
 * and taking the plain file whole, as the fork itself, when no container is found.
 */
#include "tools/rez/forkfile.h"

#include "platform/files/forks.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace qb::rez {

bool ReadForkOf(const std::string& path, std::vector<uint8_t>& fork, std::string& error)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": no such file";
        return false;
    }
    if (qb::forks::Find(path) != qb::forks::Container::None) {
        const OSErr err = qb::forks::ReadResourceFork(path, fork);
        if (err) {
            error = path + ": cannot read its resource fork (error " + std::to_string(err) + ")";
            return false;
        }
        return true;
    }
    // Checked before reading, so an oversized file is refused without being loaded into memory. A
    // file of exactly kMaxForkSize bytes still passes.
    if (size_t(st.st_size) > qb::forks::kMaxForkSize) {
        error = path + ": too large for a resource file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    fork.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace qb::rez
