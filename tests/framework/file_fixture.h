// A private scratch folder per test inside the test run's home, with small helpers to make
// and read files and to name them as file references.
#pragma once

#include "framework/FileRef.h"
#include "framework_fixture.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fwtest {

class FileTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(folder.Made());
    }
    std::string P(const std::string& name) const { return dir + "/" + name; }
    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    static std::string Get(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static bool Exists(const std::string& path)
    {
        return std::filesystem::exists(std::filesystem::symlink_status(path));
    }
    static CString U(const std::string& utf8)
    {
        CString s;
        s.AssignUTF8(utf8);
        return s;
    }
    // The reference of an existing item.
    static CFileRef Ref(const std::string& path)
    {
        FSRef ref;
        EXPECT_EQ(qb::files::MakeFSRef(path, ref), noErr) << path;
        return CFileRef(ref);
    }
    CFileRef Folder() const { return Ref(dir); }
    static std::string NameOf(const CFileRef& ref)
    {
        CString name;
        ref.GetName(name);
        return name.GetUTF8();
    }

    qb::test::TempFolder folder { "files" };
    std::string dir = folder.Path();
};

} // namespace fwtest
