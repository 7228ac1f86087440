// The note file's password state: asking once, refusing a wrong password, storing the check
// value of a new one, changing it, and passwords as Mac Roman bytes.
#include "database/BlowFish.h"
#include "database/EncryptedBlock.h"
#include "database/NoteFileKey.h"
#include "database/PasswordPrompt.h"
#include "database/PasswordText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Answers with the queued passwords (nullopt: Cancel) and records what it was asked.
class ScriptedPrompt : public CPasswordPrompt {
public:
    std::deque<std::optional<std::string>> answers;
    std::vector<bool> asked; // the confirm flag of each question
    int wrongShown = 0;

    // An empty queue answers like Cancel, so a test that is asked more often than planned gets a
    // refusal and not a crash. The question is recorded before the answer is looked up, which is
    // why cancelled questions count in `asked` too.
    bool AskPassword(bool confirm, Str255 password) override
    {
        asked.push_back(confirm);
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            return false;
        }
        std::string a = *answers.front();
        answers.pop_front();
        // The password is handed over as a Pascal string, so a scripted answer may have at most
        // 255 bytes.
        password[0] = uint8_t(a.size());
        std::memcpy(password + 1, a.data(), a.size());
        return true;
    }
    void ShowWrongPassword() override { ++wrongShown; }
};

// Computes the expected check value directly from the cipher, without going through the
// CNoteFileKey under test.
uint32_t CheckOf(const std::string& password)
{
    return dbcipher::CBlowFish(reinterpret_cast<const uint8_t*>(password.data()), password.size())
        .GetKeyCheck();
}

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override { SetPasswordPrompt(&prompt); }
    // The installed prompt is a member of the fixture, so the global pointer must be cleared
    // before the fixture is destroyed.
    void TearDown() override { SetPasswordPrompt(nullptr); }

    // The callback looks at failStore when it is called, so a test can switch failure on between
    // two uses. It throws before recording, hence `stored` holds just the values whose storing
    // succeeded.
    CNoteFileKey::StoreCheck Store()
    {
        return [this](uint32_t check) {
            if (failStore)
                throw std::runtime_error("disk full");
            stored.push_back(check);
        };
    }

    ScriptedPrompt prompt;
    std::vector<uint32_t> stored;
    bool failStore = false;
};

} // namespace

TEST_F(PasswordTest, RightPasswordIsAskedOnceWrongOneIsRefused)
{
    CNoteFileKey key(false);
    key.LoadCheck(CheckOf("opensesame"));
    // One RequireKey call asks one question: the first call uses up "wrong" and gives up, the
    // second takes "opensesame". The third must not ask, since the queue is empty by then and a
    // question would count as Cancel.
    prompt.answers = { std::string("wrong"), std::string("opensesame") };
    EXPECT_FALSE(key.RequireKey(Store()));
    EXPECT_EQ(prompt.wrongShown, 1);
    EXPECT_FALSE(key.IsKeyAvailable());
    EXPECT_TRUE(key.RequireKey(Store()));
    EXPECT_TRUE(key.RequireKey(Store()));
    EXPECT_EQ(prompt.asked, (std::vector<bool> { false, false }));
    // The file already had a check value, so opening it with the right password must not store
    // one.
    EXPECT_TRUE(stored.empty());

    // The cipher works through the block layout.
    std::vector<char> buffer(dbcipher::BlockSizeFor(5));
    std::memcpy(buffer.data(), "notes", 5);
    // EncryptBlock is given the length of the plain text, 5, and DecryptBlock the size of the
    // whole block. After deciphering, the text is at the front of the buffer again.
    ASSERT_TRUE(key.EncryptBlock(buffer.data(), 5));
    EXPECT_TRUE(dbcipher::IsEncryptedBlock(buffer.data(), buffer.size()));
    ASSERT_TRUE(key.DecryptBlock(buffer.data(), long(buffer.size())));
    EXPECT_EQ(std::string(buffer.data(), 5), "notes");
}

TEST_F(PasswordTest, FileWithoutPassword)
{
    // Not allowed: nobody is asked.
    CNoteFileKey closed(false);
    EXPECT_FALSE(closed.RequireKey(Store()));
    EXPECT_TRUE(prompt.asked.empty());
    // A refused encryption must leave the caller's buffer as it was.
    char buffer[16] = "plain";
    EXPECT_FALSE(closed.EncryptBlock(buffer, 5));
    EXPECT_STREQ(buffer, "plain");

    // Allowed: a new password is asked with confirmation and its check value stored.
    CNoteFileKey open(true);
    // The first question is cancelled. The file then still has no password, so the second call
    // asks for a new one again, with confirmation.
    prompt.answers = { std::nullopt, std::string("fresh") };
    EXPECT_FALSE(open.RequireKey(Store()));
    EXPECT_TRUE(open.RequireKey(Store()));
    EXPECT_EQ(prompt.asked, (std::vector<bool> { true, true }));
    EXPECT_EQ(stored, std::vector<uint32_t> { CheckOf("fresh") });
    EXPECT_TRUE(open.HasPassword());
    EXPECT_EQ(open.PasswordCheck(), CheckOf("fresh"));
}

TEST_F(PasswordTest, FailedStoreLeavesNoCipher)
{
    CNoteFileKey key(true);
    prompt.answers = { std::string("fresh") };
    failStore = true;
    // The exception of the store callback reaches the caller. Neither the key nor the check value
    // may be kept, or texts could be enciphered with a password the file knows nothing of.
    EXPECT_THROW(key.RequireKey(Store()), std::runtime_error);
    EXPECT_FALSE(key.IsKeyAvailable());
    EXPECT_FALSE(key.HasPassword());
}

TEST_F(PasswordTest, AChangedPasswordTakesEffectOnlyOnceStored)
{
    CNoteFileKey key(false);
    key.LoadCheck(CheckOf("old"));
    // One answer for each step below: "old" opens the file, Cancel stops the first change, "new"
    // is stored, and "newer" fails in the store callback.
    prompt.answers = { std::string("old"), std::nullopt, std::string("new"), std::string("newer") };
    ASSERT_TRUE(key.RequireKey(Store()));
    EXPECT_FALSE(key.ChangePassword(Store())); // cancelled: nothing changes
    EXPECT_EQ(key.PasswordCheck(), CheckOf("old"));
    EXPECT_TRUE(key.ChangePassword(Store()));
    EXPECT_EQ(key.PasswordCheck(), CheckOf("new"));
    // Storing fails: the password in force stays.
    failStore = true;
    EXPECT_THROW(key.ChangePassword(Store()), std::runtime_error);
    EXPECT_EQ(key.PasswordCheck(), CheckOf("new"));
    EXPECT_EQ(stored, std::vector<uint32_t> { CheckOf("new") });
    // Opening asks without confirmation; each of the three attempts to change the password asks
    // with it.
    EXPECT_EQ(prompt.asked, (std::vector<bool> { false, true, true, true }));
}

TEST_F(PasswordTest, NoPromptInstalledGivesNoKey)
{
    SetPasswordPrompt(nullptr);
    CNoteFileKey key(true);
    // Setting a new password would be allowed here, but with nobody to ask the answer is simply
    // no.
    EXPECT_FALSE(key.RequireKey(Store()));
}

TEST(PasswordText, MacRomanBytesOrRefused)
{
    struct Case {
        const char* utf8;
        bool accepted;
        std::string roman;
    } cases[] = {
        { "plain", true, "plain" },
        { "caf\xC3\xA9", true, "caf\x8E" }, // é is 0x8E in Mac Roman
        { "\xE2\x82\xAC", true, "\xDB" }, // the euro sign
        { "\xE4\xB8\xAD", false, "" }, // a character Mac Roman lacks
        { "ab\xFF", false, "" }, // malformed UTF-8
        { "", false, "" },
    };
    // For refused input `roman` is empty, so the loop also checks that the output is left with
    // length byte 0. "ab\xFF" must not leave the "ab" it began with.
    for (const Case& c : cases) {
        Str255 out;
        EXPECT_EQ(PasswordFromUTF8(c.utf8, out), c.accepted) << c.utf8;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), c.roman) << c.utf8;
    }
    Str255 out;
    // 255 bytes is the most a Pascal string's length byte can express. One more is refused and not
    // cut off, since a silently shortened password would be a different one.
    EXPECT_TRUE(PasswordFromUTF8(std::string(255, 'a'), out));
    EXPECT_FALSE(PasswordFromUTF8(std::string(256, 'a'), out));
}
