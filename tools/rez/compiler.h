// Compiles resource sources (the format of resources/README.md) into resources.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qb::rez {

struct CompileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Resource {
    uint32_t type = 0;
    int16_t id = 0;
    bool hasName = false;
    std::string name; // Roman bytes
    uint8_t attrs = 0;
    std::vector<uint8_t> data;
    std::string where; // "file:line" of its definition
};

struct Options {
    std::vector<std::string> includeDirs; // searched after the including file's folder
};

// Compiles the source at `path` (and what it includes) into `out`, in source order.
// Returns false with a "file:line: message" in `error`.
bool CompileFile(
    const std::string& path, const Options& options, std::vector<Resource>& out, std::string& error);

// The same over a text; relative paths start at `folder`.
bool CompileText(const std::string& text, const std::string& fileName, const std::string& folder,
    const Options& options, std::vector<Resource>& out, std::string& error);

// Encodes resources as a fork (false with a message when the format cannot hold them).
bool BuildFork(const std::vector<Resource>& resources, std::vector<uint8_t>& fork, std::string& error);

} // namespace qb::rez
