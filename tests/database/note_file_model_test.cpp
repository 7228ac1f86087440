// The database model over a note file on disk: an encrypted page stores its text without a name
// and its flavours enciphered, and reads both back; deciphered, both are plain again.
#include "note_file_fixture.h"

#include "database/DataBase.h"
#include "database/EncryptedBlock.h"
#include "database/Page.h"
#include "database/PasswordPrompt.h"
#include "platform/memory/memory.h"

#include <cstring>

using namespace nftest;

namespace {

// Takes one page of the database model through encryption and back, comparing what the model
// returns with the bytes on disk. A CDataBase works over an open CNoteFile; the page gets a text
// and two flavours, and after each Flush the test looks up the page's records by its key. The
// prompt answers in place of a user, so it is installed before anything needs a password.
class Prompt : public CPasswordPrompt {
public:
    bool AskPassword(bool, Str255 out) override
    {
        std::memcpy(out, "\x06secret", 7);
        return true;
    }
    void ShowWrongPassword() override { }
};

Handle HandleOf(const std::string& s)
{
    Handle h = NewHandle(Size(s.size()));
    if (!s.empty())
        std::memcpy(*h, s.data(), s.size());
    return h;
}

// isCopy tells whether the handle is the caller's. Only a copy is disposed of, and only after Text
// has taken its bytes.
std::string Flavor(CDBPage* page, OSType type)
{
    CFlavoredText* getter = page->NewTextGetter();
    bool isCopy = false;
    Handle h = getter->GetFlavorHandle(type, &isCopy);
    std::string bytes = Text(h);
    if (isCopy && h)
        DisposeHandle(h);
    delete getter;
    return bytes;
}

// Flags of the stored flavour entries, by type.
std::map<std::string, int> StoredFlags(const Bytes& c)
{
    std::map<std::string, int> out;
    auto u16 = [&](size_t at) { return (c[at] << 8) | c[at + 1]; };
    // The count is in bytes 0 and 1, and 16-byte entries start at byte 4 with their flags in the
    // last two bytes: entry 1 has its type at 20 and its flags at 34. The size test covers the
    // empty record that At gives for a missing one.
    for (int i = 0; c.size() >= 4 && i < u16(0); ++i)
        out[std::string(c.begin() + 4 + 16 * i, c.begin() + 8 + 16 * i)] = u16(4 + 16 * size_t(i) + 14);
    return out;
}

} // namespace

TEST_F(NoteFileTest, AnEncryptedPageOnDiskKeepsItsTextAndFlavoursEnciphered)
{
    Prompt prompt;
    SetPasswordPrompt(&prompt);
    CNoteFile file;
    ASSERT_TRUE(OpenNote(file, Path("Model")));
    CDataBase* db = new CDataBase;
    db->InitDataBase(&file, reinterpret_cast<const unsigned char*>("\x04Root"));
    CDBNotePage* page = static_cast<CDBNotePage*>(
        db->NewPage(0, nullptr, nullptr, reinterpret_cast<const unsigned char*>("\x06Secret"), 0));
    ASSERT_TRUE(page);
    Handle text = HandleOf("hidden text");
    OSType types[2] = { FourCC("JWTI"), FourCC("RTF ") };
    Handle flavors[2] = { HandleOf(std::string("\0\0\0\x1E", 4)), HandleOf("{\\rtf1 hidden}") };
    page->SetFlavors(text, 2, types, flavors);
    page->SetEncrypted(true);
    page->UpdateNameEncryption(false);
    // ReadDisk sees only the file, so changes still held in memory must be flushed first.
    file.Flush();

    OnDisk disk = ReadDisk(Path("Model.quillbox"));
    Rec stored = At(disk, FourCC("ZTXT"), page->GetKey());
    EXPECT_EQ(stored.name, "");
    EXPECT_TRUE(dbcipher::IsEncryptedBlock(stored.data.data(), stored.data.size()));
    EXPECT_EQ((StoredFlags(At(disk, FourCC("ZEXT"), page->GetKey()).data)),
        (std::map<std::string, int> { { "JWTI", 32 }, { "RTF ", 32 } }));
    EXPECT_EQ(Flavor(page, FourCC("TEXT")), "hidden text");
    EXPECT_EQ(Flavor(page, FourCC("RTF ")), "{\\rtf1 hidden}");

    page->SetEncrypted(false);
    page->UpdateNameEncryption(true);
    file.Flush();
    disk = ReadDisk(Path("Model.quillbox"));
    EXPECT_EQ(At(disk, FourCC("ZTXT"), page->GetKey()).data, Str("hidden text"));
    EXPECT_EQ(At(disk, FourCC("ZTXT"), page->GetKey()).name, "Secret");
    EXPECT_EQ((StoredFlags(At(disk, FourCC("ZEXT"), page->GetKey()).data)),
        (std::map<std::string, int> { { "JWTI", 8 }, { "RTF ", 8 } }));

    DisposeHandle(text);
    DisposeHandle(flavors[0]);
    DisposeHandle(flavors[1]);
    // The database works over the file and goes before it is closed. The prompt is a local, so it
    // is unregistered before it goes out of scope.
    delete db;
    file.Close(true);
    SetPasswordPrompt(nullptr);
}
