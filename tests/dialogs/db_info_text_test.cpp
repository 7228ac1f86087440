// The database information dialog's texts: the version number and the path on two lines.
#include "dialogs/DBInfoText.h"

#include <gtest/gtest.h>

using namespace dbinfo;

TEST(DBInfoText, VersionDigits)
{
    const std::pair<uint16_t, const char*> cases[] = { { 0x0207, "2.0.7" }, { 0x0210, "2.1" },
        { 0x0300, "3.0" }, { 0x0301, "3.0.1" }, { 0x0520, "5.2" } };
    for (auto [version, text] : cases)
        EXPECT_EQ(VersionText(version), text) << std::hex << version;
}

namespace {

// One pixel per character (UTF-8 continuation bytes count nothing).
long Chars(const std::string& s)
{
    long n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

bool ValidUTF8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!len || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

} // namespace

TEST(DBInfoText, PathsOnTwoLines)
{
    struct Case {
        const char* path;
        long width;
        const char* shown;
    };
    const Case cases[] = {
        // Fits on one line: folders first, the file name second.
        { "/home/ann/Notes.qbx", 40, "/home/ann/\rNotes.qbx" },
        // A very long folder: its beginning, "...", "/", then what follows it.
        { "/home/averyveryverylongfoldername/Notes.qbx", 20, "/home/averyveryveryl.../\rNotes.qbx" },
        // The rest after the cut is itself cut at its end.
        { "/a/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/cccccccccccccccccccccccccccccc/x", 10,
            "/a/bbbbbbb.../\rcccccccccc" },
        // No slash at all.
        { "Notes-without-a-folder.qbx", 10, "Notes-with...\r" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TwoLinePath(c.path, c.width, Chars), c.shown) << c.path;
}

TEST(DBInfoText, UTF8NamesAreCutBetweenCharacters)
{
    // Names of two- and three-byte characters, cut at every width: each line is whole UTF-8
    // and fits.
    const std::string path
        = "/h\xC3\xB6me/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA9"
          "\xE3\x83\xAB\xE3\x83\x80/\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9.qbx";
    for (long width = 1; width < 30; ++width) {
        std::string shown = TwoLinePath(path, width, Chars);
        size_t cr = shown.find('\r');
        ASSERT_NE(cr, std::string::npos);
        std::string first = shown.substr(0, cr), second = shown.substr(cr + 1);
        EXPECT_TRUE(ValidUTF8(first)) << width;
        EXPECT_TRUE(ValidUTF8(second)) << width;
        EXPECT_LE(Chars(second), width);
    }
    EXPECT_EQ(TwoLinePath(path, 6, Chars), "/h\xC3\xB6me/.../\r\xC3\xA9t\xC3\xA9\xC3\xA9t\xC3\xA9");
}
