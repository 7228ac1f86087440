// Legal and unused file names in a folder.
#include "views/FileNames.h"

#include "platform/text/pstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using qb::text::PStr;

TEST(FileNames, LegalNamesKeepTheirExtensionWithin31Characters)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The limit of 31 covers the extension, and only the stem is cut: 26 characters and ".text"
    // make 31. Without an extension, all 31 go to the stem.
    const Case cases[] = {
        { "notes.txt", "notes.txt" },
        { "a/b:c\td.txt", "a b c d.txt" },
        { "trailing   ", "trailing" },
        { "a name that is far too long for the disk.text", "a name that is far too lon.text" },
        { "no extension but a very long name indeed", "no extension but a very long na" },
    };
    for (const Case& c : cases) {
        PStr name(c.in);
        MakeLegalFileName(name);
        EXPECT_EQ(name.str(), c.out) << c.in;
        EXPECT_LE(name.size(), 31u);
    }
    EXPECT_EQ(GetFileExtension(PStr("archive.tar.gz")), ".gz");
    // A dot in first place starts a hidden name, not an extension, and an overlong suffix counts
    // as part of the name.
    EXPECT_EQ(GetFileExtension(PStr(".hidden")), "");
    EXPECT_EQ(GetFileExtension(PStr("x.averyverylongext")), "");
}

TEST(FileNames, UniqueNamesAreNumberedBeforeTheExtension)
{
    std::string folder = (std::filesystem::temp_directory_path() / "quillbox-names-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so folder is the real path from here
    // on.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    std::string path;
    ASSERT_TRUE(MakeUniqueFileName(folder, PStr("page.txt"), path));
    EXPECT_EQ(path, folder + "/page.txt");
    std::ofstream(folder + "/page.txt") << "x";
    std::ofstream(folder + "/page 1.txt") << "x";
    ASSERT_TRUE(MakeUniqueFileName(folder, PStr("page.txt"), path));
    // The plain name and number 1 are taken, so 2 is the first free one. The call only finds a
    // name and creates no file.
    EXPECT_EQ(path, folder + "/page 2.txt");
    ASSERT_TRUE(MakeUniqueFileName(folder, PStr("a name that is far too long for the disk.text"), path));
    EXPECT_EQ(std::filesystem::path(path).filename().string().size(), 31u);
    std::filesystem::remove_all(folder);
}
