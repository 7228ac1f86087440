// Shared main of the test executables: each run gets a private home with its own config,
// data, cache, runtime and temporary folders, so tests never touch the user's files nor each
// other's, and everything they leave is removed with the home at the end.
#include "support/private_home.h"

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
    return tmpl;
}

} // namespace

int main(int argc, char** argv)
{
    // A death test's child run (re-executed) lives in its parent's home and must not make one
    // that nobody removes.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).starts_with("--gtest_internal_run_death_test"))
            deathTestChild = true;
    ::testing::InitGoogleTest(&argc, argv);
    std::string home = deathTestChild ? std::string() : MakePrivateHome();
    if (!home.empty())
        qb::test::UsePrivateHome(home, !std::getenv("QUILLBOX_KEEP_RUNTIME_DIR"));
    if (!std::getenv("QUILLBOX_BACKEND"))
        setenv("QUILLBOX_BACKEND", "headless", 1);
    int rc = RUN_ALL_TESTS();
    if (!home.empty() && !std::getenv("QUILLBOX_KEEP_TEST_HOME")) {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    return rc;
}
