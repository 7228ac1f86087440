// A private folder per test, file helpers, and a clean Resource Manager afterwards.
#pragma once

#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qb::test {

class ResTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.Made()); }
    void TearDown() override
    {
        SetResLoad(true);
        qb::res::CloseAllResFiles();
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Names in the folder, to see that nothing (such as a temporary file) was left behind.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    qb::test::TempFolder folder_ { "qb-res" };
    std::string dir_ = folder_.Path();
};

// A four-character code from text.
inline OSType Code(const std::string& s)
{
    OSType t = 0;
    for (size_t i = 0; i < 4; ++i)
        t = (t << 8) | uint8_t(i < s.size() ? s[i] : ' ');
    return t;
}

// A handle holding `text`'s bytes.
inline Handle HandleOf(const std::string& text)
{
    Handle h = NewHandle(Size(text.size()));
    if (h && !text.empty())
        std::memcpy(*h, text.data(), text.size());
    return h;
}

inline std::string TextOf(Handle h)
{
    if (!h || !*h)
        return {};
    return std::string(*h, size_t(GetHandleSize(h)));
}

// A length-prefixed string for the name parameters.
struct P {
    explicit P(const std::string& s)
    {
        buf[0] = uint8_t(s.size());
        std::memcpy(buf + 1, s.data(), s.size());
    }
    operator ConstStr255Param() const { return buf; }
    unsigned char buf[256] = {};
};

inline std::string FromP(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

} // namespace qb::test
