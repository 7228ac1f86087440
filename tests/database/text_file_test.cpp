// Files as flavored text: the kind from type and first bytes, flavours from the resource fork.
#include "database_fixture.h"

#include "database/FlavoredTextFile.h"
#include "platform/aliases/aliases.h"
#include "platform/files/files.h"
#include "platform/resources/resources.h"
#include "platform/text/utf.h"

#include <filesystem>
#include <fstream>

using namespace dbtest;

namespace {

// Creates the file or replaces its old contents. The stream closes on return, so the bytes are on
// disk before the next helper or a CFlavoredTextFile opens the path.
void WriteFile(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps CR, LF and zero bytes exactly as the test gives them.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Changes the type in place: the Finder info is read, only fdType is replaced, and the whole is
// written back, so creator and flags survive. The file must exist already. A failed ASSERT leaves
// this helper only; the calling test runs on.
void SetType(const std::string& path, OSType type)
{
    FSRef ref;
    ASSERT_EQ(qb::files::MakeFSRef(path, ref), noErr);
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    FInfo finder;
    qb::files::ReadFInfo(info.finderInfo, finder);
    finder.fdType = type;
    qb::files::WriteFInfo(finder, info.finderInfo);
    ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
}

// Gives the file a resource fork with one 'styl' resource for each pair, in the order listed.
void AddResources(const std::string& path, std::initializer_list<std::pair<short, std::string>> styles)
{
    qb::res::CreateResFileAtPath(path);
    short ref = qb::res::OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_GE(ref, 0);
    short previous = CurResFile();
    // AddResource writes to the current resource file, so this one is made current first and the
    // previous one is put back before closing.
    UseResFile(ref);
    // AddResource turns the new handle into a resource owned by the file, so it is not disposed of
    // here.
    for (const auto& [id, bytes] : styles)
        AddResource(MakeHandle(bytes), FourCC("styl"), id, reinterpret_cast<const unsigned char*>("\0"));
    UseResFile(previous);
    CloseResFile(ref);
}

} // namespace

TEST_F(DatabaseTest, AFileIsUnicodeOrRTFByItsFirstBytes)
{
    std::string folder = TempFolder();
    struct Case {
        const char* name;
        std::string bytes;
        bool unicode;
        bool rtf;
    };
    // The explicit lengths keep the zero bytes, at which a plain C string would end. Three bytes
    // are a byte order mark and half a character, so short.txt is not Unicode. The swapped literal
    // is split because "\xFEA" would be read as a single hex escape.
    const Case cases[] = {
        { "bom.txt", std::string("\xFE\xFF\0A", 4), true, false },
        { "short.txt", std::string("\xFE\xFF\0", 3), false, false },
        { "swapped.txt",
            std::string("\xFF\xFE"
                        "A\0",
                4),
            true, false },
        { "doc.txt", "{\\rtf1 hello}", false, true },
        { "plain.txt", "{\\rt", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder + "/" + c.name, c.bytes);
        CFlavoredTextFile file(folder + "/" + c.name, false);
        EXPECT_EQ(file.IsUnicode(), c.unicode);
        EXPECT_EQ(file.HasFlavor(FourCC("RTF ")), c.rtf);
        bool isCopy = false;
        // The flavour asked for follows the kind, but the bytes come back as stored: the byte
        // order mark stays and the swapped file is not reordered.
        Handle text = file.GetFlavorHandle(c.unicode ? FourCC("utxt") : FourCC("TEXT"), &isCopy);
        EXPECT_EQ(Bytes(text), c.bytes);
        // A true isCopy means the handle belongs to the caller, who disposes of it.
        EXPECT_TRUE(isCopy);
        DisposeHandle(text);
        // An RTF file offers the same bytes twice, as 'TEXT' above and as 'RTF ' here.
        if (c.rtf) {
            Handle rtf = file.GetFlavorHandle(FourCC("RTF "), &isCopy);
            EXPECT_EQ(Bytes(rtf), c.bytes);
            DisposeHandle(rtf);
        }
    }
}

TEST_F(DatabaseTest, AClippingOffersStylesFromResource256OrTheFirstOne)
{
    std::string folder = TempFolder();
    std::string clipping = folder + "/clip";
    WriteFile(clipping, "text");
    // 128 is added first and has the lower number, so simply taking the first resource would give
    // the wrong styles.
    AddResources(clipping, { { 128, "styles 128" }, { 256, "styles 256" } });
    SetType(clipping, FourCC("clpt"));
    {
        CFlavoredTextFile file(clipping, false);
        bool isCopy = false;
        Handle styl = file.GetFlavorHandle(FourCC("styl"), &isCopy);
        EXPECT_EQ(Bytes(styl), "styles 256");
        DisposeHandle(styl);
    }
    std::string other = folder + "/other";
    WriteFile(other, "text");
    // With no resource 256 in the file, the only one present, 300, has to serve.
    AddResources(other, { { 300, "only styles" } });
    SetType(other, FourCC("clpt"));
    CFlavoredTextFile file(other, false);
    EXPECT_TRUE(file.HasFlavor(FourCC("styl")));
    // A clipping offers just what its fork holds: there is no 'PICT' resource, so no such flavour.
    EXPECT_FALSE(file.HasFlavor(FourCC("PICT")));
    // The isCopy argument may be null; the handle is disposed of here all the same.
    Handle styl = file.GetFlavorHandle(FourCC("styl"), nullptr);
    EXPECT_EQ(Bytes(styl), "only styles");
    DisposeHandle(styl);
}

// Text taken in: valid UTF-8 is read as Unicode, anything else stays 8-bit Roman bytes.
TEST_F(DatabaseTest, TextTakenInIsUnicodeWhenItsBytesAreUTF8)
{
    std::string folder = TempFolder();
    struct Case {
        const char* name;
        std::string bytes;
        bool styled;
        std::u16string unicode; // empty: the bytes stay as they stand
    };
    // In utf8.txt the pair C3 A8 becomes U+00E8, and 14 bytes become 11 UTF-16 units. In roman.txt
    // 8F is a continuation byte with no lead byte before it. Plain ASCII is valid UTF-8 too, yet
    // it stays 'TEXT'.
    const Case cases[] = {
        { "utf8.txt", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9", false, u"Cr\u00E8me br\u00FBl\u00E9" },
        { "roman.txt", "Cr\x8Fme", false, u"" }, // not valid UTF-8
        { "ascii.txt", "plain", false, u"" },
        { "styled.txt", "Cr\xC3\xA8me", true, u"" }, // its styles count Roman bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        WriteFile(path, c.bytes);
        if (c.styled)
            AddResources(path, { { 128, "styles" } });
        CFlavoredTextFile file(path, false);
        // Has to come before the kind and the flavours are asked for, since it may change both.
        file.TakeUTF8AsUnicode();
        EXPECT_EQ(file.IsUnicode(), !c.unicode.empty());
        Handle text = file.GetFlavorHandle(c.unicode.empty() ? FourCC("TEXT") : FourCC("utxt"), nullptr);
        ASSERT_NE(text, nullptr);
        // Unicode text is expected as big-endian UTF-16, whatever the byte order of the host;
        // other text is expected byte for byte.
        const std::vector<uint8_t> expected = c.unicode.empty()
            ? std::vector<uint8_t>(c.bytes.begin(), c.bytes.end())
            : qb::text::UTF16ToBigEndian(c.unicode);
        EXPECT_EQ(Bytes(text), std::string(expected.begin(), expected.end()));
        DisposeHandle(text);
    }
}

TEST_F(DatabaseTest, FlavoursAreWrittenIntoTheFile)
{
    std::string folder = TempFolder();
    std::string path = folder + "/styled.txt";
    WriteFile(path, "old");
    // Styles that are already there must be replaced, or the second reading below could still find
    // them.
    AddResources(path, { { 128, "old styles" } });
    {
        // The block destroys the writing object before the path is opened again, so the checks
        // read what reached the file and not what an object still held.
        CFlavoredTextFile file(path, true);
        Handle text = MakeHandle("new text");
        Handle styl = MakeHandle("new styles");
        file.CopyFlavorTo(FourCC("TEXT"), text);
        file.CopyFlavorTo(FourCC("styl"), styl);
        // Both handles are disposed of while the file object is alive, so CopyFlavorTo must not
        // hold on to them.
        DisposeHandle(text);
        DisposeHandle(styl);
    }
    CFlavoredTextFile file(path, false);
    Handle text = file.GetFlavorHandle(FourCC("TEXT"), nullptr);
    Handle styl = file.GetFlavorHandle(FourCC("styl"), nullptr);
    EXPECT_EQ(Bytes(text), "new text");
    EXPECT_EQ(Bytes(styl), "new styles");
    DisposeHandle(text);
    DisposeHandle(styl);
}

TEST_F(DatabaseTest, AnRTFDFolderNeedsItsTextFile)
{
    std::string folder = TempFolder() + "/doc.rtfd";
    std::filesystem::create_directory(folder);
    // A folder without TXT.rtf is refused in the constructor, so no half-made object is left to
    // query.
    try {
        CFlavoredTextFile file(folder, false);
        ADD_FAILURE() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, fnfErr);
    }
    WriteFile(folder + "/TXT.rtf", "{\\rtf1 x}");
    CFlavoredTextFile file(folder, false);
    EXPECT_TRUE(file.HasFlavor(FourCC("RTF ")));
    std::string referenced;
    // The reference names the folder, not the TXT.rtf inside it that supplies the text.
    EXPECT_TRUE(file.GetReferencedFile(referenced));
    EXPECT_EQ(referenced, folder);

    // The folder travels as an alias record ('KVRD'), which a page made from it keeps.
    EXPECT_TRUE(file.HasFlavor(FourCC("KVRD")));
    bool isCopy = false;
    Handle alias = file.GetFlavorHandle(FourCC("KVRD"), &isCopy);
    ASSERT_NE(alias, nullptr);
    EXPECT_TRUE(isCopy);
    FSRef target;
    Boolean changed = false;
    // The alias is resolved and compared as a file reference, because its record is not a path
    // that could be compared as text.
    ASSERT_EQ(FSResolveAlias(nullptr, reinterpret_cast<AliasHandle>(alias), &target, &changed), noErr);
    FSRef expected;
    ASSERT_EQ(qb::files::MakeFSRef(folder, expected), noErr);
    EXPECT_EQ(FSCompareFSRefs(&target, &expected), noErr);
    // Copied out before the handle goes, to be compared with what the page has stored.
    std::string aliasBytes = Bytes(alias);
    DisposeHandle(alias);
    CDBNotePage* page = static_cast<CDBNotePage*>(db->NewPage(0, nullptr, &file, nullptr, 0));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->HasFlavor(FourCC("RTF ")));
    // The getter is the caller's to delete, and the handle it returns is disposed of separately.
    CFlavoredPage* getter = page->NewTextGetter();
    Handle stored = getter->GetFlavorHandle(FourCC("KVRD"), &isCopy);
    EXPECT_EQ(Bytes(stored), aliasBytes);
    DisposeHandle(stored);
    delete getter;
}
