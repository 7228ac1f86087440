// Exported page text: plain UTF-8 with LF and nothing beside it for the plain-text creator, the
// styled text file (8-bit text with CR, styles in its resource fork) for any other creator,
// and RTF for RTF exports.
#include "textpanes_fixture.h"

#include "database/ExportFile.h"
#include "database/FlavoredData.h"
#include "platform/files/forks.h"
#include "textpanes/PageExportWriters.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tptest {
namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t ItemsIn(const std::string& folder)
{
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        (void)e;
        ++n;
    }
    return n;
}

class PageExportWriters : public TextPanesTest {
protected:
    void TearDown() override
    {
        std::filesystem::remove_all(root);
        TextPanesTest::TearDown();
    }
    // Writes a header and the text as one export with the creator; the file's bytes.
    std::string Export(const std::string& name, CFlavoredText& text, OSType creator)
    {
        const std::string folder = root + "/" + name;
        std::filesystem::create_directory(folder);
        path = folder + "/out.txt";
        CExportFile file(path);
        file.Open(false);
        file.fileCreator = creator;
        services.WriteHeader("H\x8E\r", file);
        services.WriteTextFileWithStyles(text, file, true);
        file.Commit();
        items = ItemsIn(folder);
        return ReadFile(path);
    }
    std::string root = TempFolder();
    CPageExportServices services { nullptr };
    std::string path;
    size_t items = 0;
};

TEST_F(PageExportWriters, PlainTextIsUTF8WithLineFeedsAlone)
{
    // Roman text with CR and CR LF breaks, and UTF-16 with its byte-order mark.
    CFlavoredMemoryText roman(std::string("caf\x8E\rtwo\r\nthree"));
    for (OSType creator : { kPlainTextCreator, OSType(0) }) {
        EXPECT_EQ(Export(creator ? "roman" : "none", roman, creator), "H\xC3\xA9\ncaf\xC3\xA9\ntwo\nthree");
        EXPECT_EQ(items, 1u) << "no sidecar";
    }
    const uint8_t units[] = { 0xFF, 0xFE, 'a', 0, 0x3B, 0x04, '\r', 0, 'b', 0 };
    CFlavoredMemoryText unicode(units, sizeof units, true);
    EXPECT_EQ(Export("unicode", unicode, kPlainTextCreator), "H\xC3\xA9\na\xD0\xBB\nb");
}

TEST_F(PageExportWriters, OtherCreatorsGetTheStyledTextFile)
{
    CFlavoredMemoryText text(std::string("caf\x8E\rtwo"));
    const uint8_t styl[] = { 0, 0 };
    text.AddFlavor(FourCC("styl"), styl, sizeof styl);
    EXPECT_EQ(Export("styled", text, FourCC("ttro")), "H\x8E\rcaf\x8E\rtwo");
    std::vector<uint8_t> bytes;
    EXPECT_EQ(qb::forks::ReadResourceFork(path, bytes), noErr);
    EXPECT_FALSE(bytes.empty()) << "the styles beside the text";
}

TEST_F(PageExportWriters, RTFKeepsTheText)
{
    CFlavoredMemoryText text(std::string("Plain words"));
    const std::string folder = root + "/rtf";
    std::filesystem::create_directory(folder);
    CExportFile file(folder + "/out.rtf");
    file.Open(false);
    services.WriteRTFToFile(text, file);
    file.Commit();
    const std::string bytes = ReadFile(folder + "/out.rtf");
    EXPECT_EQ(bytes.compare(0, 5, "{\\rtf"), 0);
    EXPECT_NE(bytes.find("Plain words"), std::string::npos);
}

} // namespace
} // namespace tptest
