// A private scratch folder per test, inside the test run's private home.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

// Gives each test a folder of its own and helpers that write, read and list whole files in it.
// SetUp ends the test at once if the folder could not be made. P turns a bare name into a path
// inside it, and Put, Get and Exists take such full paths.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.Made()); }
    std::string P(const std::string& name) const { return dir + "/" + name; }
    static void Put(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static void Put(const std::string& path, const std::string& text)
    {
        Put(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    static std::vector<uint8_t> Get(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    // symlink_status does not follow links, so a dangling link still counts as present.
    static bool Exists(const std::string& path)
    {
        return std::filesystem::exists(std::filesystem::symlink_status(path));
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting lets tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    qb::test::TempFolder folder { "scratch" };
    // Must stay declared after folder, which initialises it.
    std::string dir = folder.Path();
};
