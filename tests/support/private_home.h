// A private home for a test or benchmark program: its config, data, cache, runtime and
// temporary folders, with HOME, the XDG folders and TMPDIR of the process pointed into it, so
// that nothing the program writes reaches the user's files. Header only and free of
// GoogleTest, so benchmark programs can use it too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace qb::test {

// Makes the home's folders and points the environment at them; XDG_RUNTIME_DIR only with
// `runtime`.
inline void UsePrivateHome(const std::string& home, bool runtime = true)
{
    namespace fs = std::filesystem;
    for (const char* sub : { "config", "data", "cache", "runtime", "tmp" })
        fs::create_directories(fs::path(home) / sub);
    fs::permissions(fs::path(home) / "runtime", fs::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("TMPDIR", (home + "/tmp").c_str(), 1);
    if (runtime)
        setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
}

} // namespace qb::test
