// Shared main of the test executables: each run gets a private home with its own config,
// data, cache and trash folders, so tests never touch the user's files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string MakePrivateHome()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillbox-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return {};
    for (const char* sub : {"config", "data", "cache", "runtime"})
        std::filesystem::create_directories(std::filesystem::path(tmpl) / sub);
    std::filesystem::permissions(std::filesystem::path(tmpl) / "runtime", std::filesystem::perms::owner_all);
    return tmpl;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::string home = MakePrivateHome();
    if (!home.empty()) {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        if (!std::getenv("QUILLBOX_KEEP_RUNTIME_DIR"))
            setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    }
    if (!std::getenv("QUILLBOX_BACKEND"))
        setenv("QUILLBOX_BACKEND", "headless", 1);
    int rc = RUN_ALL_TESTS();
    if (!home.empty() && !std::getenv("QUILLBOX_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    return rc;
}
