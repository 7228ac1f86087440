// Session 2: a note file protected with a password through the Note menu's command and the
// program's password dialog, saved and quit. Opened again, the password is asked once and the
// document opens; no page text and no page or topic name lies in the file's bytes.
#include "session.h"
#include "x_driver.h"

#include "database/PasswordPrompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

enum { kTitleNote = 3 };
enum { kEncipherNoteFile = 29 };
constexpr const char* kPassword = "Plum7tree";

// Every byte of the note file: the file itself, or each file of its folder.
std::string FileBytes(const std::string& path)
{
    std::string bytes;
    auto add = [&](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), {});
    };
    if (fs::is_directory(path)) {
        for (const auto& e : fs::recursive_directory_iterator(path))
            if (e.is_regular_file())
                add(e.path());
    } else
        add(path);
    return bytes;
}

// The names and texts the file holds, as they would lie in its bytes: Mac Roman (plain ASCII
// here) and UTF-16 in both byte orders.
std::vector<std::string> Found(const std::string& bytes, const std::vector<std::string>& words)
{
    std::vector<std::string> found;
    for (const std::string& w : words) {
        std::string be, le;
        for (char c : w) {
            be += '\0';
            be += c;
            le += c;
            le += '\0';
        }
        if (bytes.find(w) != std::string::npos || bytes.find(be) != std::string::npos
            || bytes.find(le) != std::string::npos)
            found.push_back(w);
    }
    return found;
}

// The test's own reading of the file answers with the password.
struct KnownPassword : CPasswordPrompt {
    int asked = 0;
    bool AskPassword(bool, Str255 password) override
    {
        ++asked;
        password[0] = uint8_t(std::strlen(kPassword));
        std::memcpy(password + 1, kPassword, password[0]);
        return true;
    }
    void ShowWrongPassword() override { }
};

} // namespace

TEST(SessionPassword, AProtectedFileAsksOnceAndKeepsNoNameOrTextInTheClear)
{
    session::Session s("2");
    ASSERT_TRUE(s.Ready()) << s.Why();
    const std::string file = s.Document("Orchard.quillbox");
    progtest::MakeNoteFile(file, 3, 120);
    const std::vector<std::string> words
        = { "Notes", "Page 1", "Page 2", "Page 3", "Words of page text", "page text 3" };
    ASSERT_EQ(Found(FileBytes(file), words), words) << "the search finds the clear file's words";

    ASSERT_TRUE(s.Start({ file }));
    unsigned long window = s.WaitWindow("Orchard");
    ASSERT_NE(window, 0u) << s.Log();
    s.Shot(window, "01-open");
    ASSERT_TRUE(s.Menu(window, kTitleNote, kEncipherNoteFile));
    unsigned long dialog = s.WaitWindow("Password", 10);
    ASSERT_NE(dialog, 0u) << s.Log();
    s.Shot(dialog, "02-new-password");
    xdriver::TypeText(kPassword);
    xdriver::Keys("Tab");
    xdriver::TypeText(kPassword);
    s.Shot(dialog, "03-typed");
    xdriver::Keys("Return");
    ASSERT_TRUE(session::WaitFor(10, [] { return xdriver::FindWindow("Password") == 0; }));
    s.Focus(window);
    s.Shot(window, "04-protected");
    xdriver::Keys("ctrl+s");
    s.WaitStill(window);
    ASSERT_TRUE(s.Quit(window)) << s.Log();

    const std::string bytes = FileBytes(file);
    EXPECT_EQ(Found(bytes, words), std::vector<std::string>()) << "names or texts in the clear";

    // Opened again: one password dialog, then the document.
    ASSERT_TRUE(s.Start({ file }));
    dialog = s.WaitWindow("Password");
    ASSERT_NE(dialog, 0u) << s.Log();
    s.Shot(dialog, "05-asked");
    xdriver::TypeText(kPassword);
    xdriver::Keys("Return");
    window = s.WaitWindow("Orchard");
    ASSERT_NE(window, 0u) << s.Log();
    s.WaitStill(window);
    EXPECT_EQ(xdriver::FindWindow("Password"), 0u) << "asked a second time";
    s.Shot(window, "06-reopened");
    ASSERT_TRUE(s.Quit(window)) << s.Log();

    // The file reads back whole with the password.
    KnownPassword prompt;
    SetPasswordPrompt(&prompt);
    std::vector<std::string> texts;
    std::string why;
    ASSERT_TRUE(progtest::ReadPageTexts(file, texts, why)) << why;
    SetPasswordPrompt(nullptr);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2].substr(0, 18), "Words of page text");
    EXPECT_EQ(prompt.asked, 1);
}
