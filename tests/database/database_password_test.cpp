// A note database protected by a password: turning the protection on, and changing the
// password, which asks first, re-enciphers everything in memory and reaches the disk in one
// flush with no backup tree left under the old key.
#include "database/BlowFish.h"
#include "database/EncryptedBlock.h"
#include "database/NoteDataBase.h"
#include "database/Page.h"
#include "database/PasswordPrompt.h"
#include "note_file_fixture.h"
#include "platform/memory/memory.h"

#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>

using namespace nftest;

namespace {

// Answers with the queued passwords (nullopt: Cancel); `onNewPassword` runs when a new
// password is asked for.
class QueuedPrompt : public CPasswordPrompt {
public:
    std::deque<std::optional<std::string>> answers;
    std::function<void()> onNewPassword;
    int wrongShown = 0;

    bool AskPassword(bool confirm, Str255 out) override
    {
        if (confirm && onNewPassword)
            onNewPassword();
        if (answers.empty())
            return false;
        std::optional<std::string> a = answers.front();
        answers.pop_front();
        if (!a)
            return false;
        out[0] = uint8_t(a->size());
        std::memcpy(out + 1, a->data(), a->size());
        return true;
    }
    void ShowWrongPassword() override { ++wrongShown; }
};

uint32_t CheckOf(const std::string& password)
{
    return dbcipher::CBlowFish(reinterpret_cast<const uint8_t*>(password.data()), password.size())
        .GetKeyCheck();
}

std::string NameOf(CDBEntry* entry)
{
    Str255 s;
    entry->GetName(s);
    return std::string(reinterpret_cast<char*>(s + 1), s[0]);
}

std::string TextOf(CDBPage* page)
{
    CFlavoredText* getter = page->NewTextGetter();
    bool isCopy = false;
    Handle h = getter->GetTextHandle(&isCopy);
    std::string text = Text(h);
    if (isCopy && h)
        DisposeHandle(h);
    delete getter;
    return text;
}

void SetText(CDBPage* page, const std::string& text)
{
    Handle h = NewHandle(Size(text.size()));
    std::memcpy(*h, text.data(), text.size());
    page->SetFlavors(h, 0, nullptr, nullptr);
    DisposeHandle(h);
}

class DataBasePasswordTest : public NoteFileTest {
protected:
    void SetUp() override
    {
        NoteFileTest::SetUp();
        SetPasswordPrompt(&prompt);
    }
    void TearDown() override
    {
        SetPasswordPrompt(nullptr);
        NoteFileTest::TearDown();
    }

    // A protected file with the password "old": topic "Topic" holding "alpha" and "beta",
    // each with its text; saved and closed.
    void MakeProtectedFile()
    {
        prompt.answers = { std::string("old") };
        CNoteFile f;
        ASSERT_TRUE(OpenNote(f, Path("Safe")));
        CNoteDataBase db;
        db.Init(&f);
        db.SetEncrypted(true);
        EXPECT_TRUE(db.IsEncrypted());
        EXPECT_TRUE(db.GetTrash()->IsEncrypted());
        EXPECT_TRUE(db.GetFlags() & kTopicEncrypted);
        CDBTopic* t = db.NewTopic(0, nullptr, P("Topic"), false);
        for (const char* name : { "alpha", "beta" })
            SetText(
                t->NewPage(t->GetNumEntries(), nullptr, nullptr, P(name), 0), std::string(name) + " text");
        db.Flush();
        f.Close(true);
        OnDisk d = ReadDisk(Path("Safe.quillbox"));
        EXPECT_EQ(At(d, FourCC("ZPWD"), 500).data,
            Bytes({ uint8_t(CheckOf("old") >> 24), uint8_t(CheckOf("old") >> 16),
                uint8_t(CheckOf("old") >> 8), uint8_t(CheckOf("old")) }));
    }

    QueuedPrompt prompt;
};

} // namespace

TEST_F(DataBasePasswordTest, ProtectionTurnedOnEnciphersNamesAndTextsOnDisk)
{
    MakeProtectedFile();
    std::string bytes = FileBytes(Path("Safe.quillbox"));
    for (const char* clear : { "alpha", "beta", "Topic" })
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;

    // The trash follows its owner both ways.
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Safe.quillbox")));
    CNoteDataBase db;
    db.Init(&f);
    prompt.answers = { std::string("old") };
    db.GetTrash()->SetEncrypted(false);
    EXPECT_FALSE(db.IsEncrypted());
    EXPECT_FALSE(db.GetSearchResults()->IsEncrypted());
    EXPECT_FALSE(db.GetFlags() & kTopicEncrypted);
    EXPECT_TRUE(db.IsChanged());
    f.Close(false);
}

TEST_F(DataBasePasswordTest, APasswordChangeAsksFirstAndWritesOnce)
{
    MakeProtectedFile();
    const std::string before = FileBytes(Path("Safe.quillbox"));
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Safe.quillbox")));
    CNoteDataBase db;
    db.Init(&f);
    db.Flush(); // what opening changed in the view
    f.Flush();
    const std::string opened = FileBytes(Path("Safe.quillbox"));

    // Cancelled: nothing changes, in memory or on disk.
    prompt.answers = { std::string("old"), std::nullopt };
    db.ChangePassword();
    EXPECT_TRUE(prompt.answers.empty());
    db.Flush();
    f.Flush();
    EXPECT_TRUE(FileBytes(Path("Safe.quillbox")) == opened);

    // While the new password is asked the disk still holds the file as it was.
    bool unchangedWhileAsked = false;
    prompt.onNewPassword = [&] { unchangedWhileAsked = FileBytes(Path("Safe.quillbox")) == opened; };
    prompt.answers = { std::string("new") };
    db.ChangePassword();
    EXPECT_TRUE(unchangedWhileAsked);
    EXPECT_TRUE(prompt.answers.empty());
    EXPECT_FALSE(db.IsChanged());

    OnDisk d = ReadDisk(Path("Safe.quillbox"));
    uint32_t check = CheckOf("new");
    EXPECT_EQ(At(d, FourCC("ZPWD"), 500).data,
        Bytes({ uint8_t(check >> 24), uint8_t(check >> 16), uint8_t(check >> 8), uint8_t(check) }));
    // The backup is the new tree; the older backup is gone.
    EXPECT_EQ(At(d, FourCC("ZTRE"), 600).data, At(d, FourCC("ZTRE"), 500).data);
    EXPECT_EQ(HasN(d, FourCC("ZTRE"), 601), 0u);
    std::string bytes = FileBytes(Path("Safe.quillbox"));
    for (const char* clear : { "alpha", "beta", "Topic" })
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
    f.Close(true);
    EXPECT_NE(before, bytes);

    // The old password no longer opens it; the new one shows every name and text.
    for (const char* password : { "old", "new" }) {
        prompt.answers = { std::string(password) };
        CNoteFile again;
        ASSERT_TRUE(OpenNote(again, Path("Safe.quillbox")));
        CNoteDataBase reopened;
        reopened.Init(&again);
        auto* t = static_cast<CDBTopic*>(reopened.GetEntry(1));
        if (std::string(password) == "old") {
            EXPECT_THROW(t->GetEntry(1)->RequireKey(), CException);
            EXPECT_EQ(prompt.wrongShown, 1);
        } else {
            reopened.RequireKey();
            EXPECT_EQ(NameOf(t), "Topic");
            EXPECT_EQ(NameOf(t->GetEntry(2)), "beta");
            EXPECT_EQ(TextOf(static_cast<CDBPage*>(t->GetEntry(1))), "alpha text");
        }
        again.Close(false);
    }
}

// A flavour that the old key cannot decipher stops the change: everything stays under the old
// key, and the file on disk is as it was.
TEST_F(DataBasePasswordTest, AFailedPasswordChangeKeepsTheOldKey)
{
    MakeProtectedFile();
    CNoteFile f;
    ASSERT_TRUE(OpenNote(f, Path("Safe.quillbox")));
    CNoteDataBase db;
    db.Init(&f);
    auto* t = static_cast<CDBTopic*>(db.GetEntry(1));
    auto* beta = static_cast<CDBNotePage*>(t->GetEntry(2));
    // An entry marked enciphered that holds no block.
    Bytes damaged
        = Cat({ { 0, 1, 0, 0 }, Str("RTF "), { 0, 0, 0, 20, 0, 0, 0, 8, 0, 22, 0, 32 }, Bytes(8, 7) });
    Handle h = NewHandle(Size(damaged.size()));
    std::memcpy(*h, damaged.data(), damaged.size());
    f.WriteExtText(beta->GetKey(), h);
    DisposeHandle(h);
    db.Flush();
    f.Flush();
    const std::string opened = FileBytes(Path("Safe.quillbox"));

    prompt.answers = { std::string("old"), std::string("new") };
    try {
        db.ChangePassword();
        ADD_FAILURE() << "the change went through";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, 1008);
    }
    EXPECT_TRUE(FileBytes(Path("Safe.quillbox")) == opened);
    db.Flush();
    f.Close(true);
    std::string bytes = FileBytes(Path("Safe.quillbox"));
    EXPECT_EQ(bytes.find("alpha"), std::string::npos);

    prompt.answers = { std::string("old") };
    CNoteFile again;
    ASSERT_TRUE(OpenNote(again, Path("Safe.quillbox")));
    CNoteDataBase reopened;
    reopened.Init(&again);
    reopened.RequireKey();
    auto* page = static_cast<CDBPage*>(static_cast<CDBTopic*>(reopened.GetEntry(1))->GetEntry(1));
    EXPECT_EQ(TextOf(page), "alpha text");
    EXPECT_EQ(prompt.wrongShown, 0);
    again.Close(false);
}
