// Spelling in process through the installed dictionaries: each misspelt word is asked about,
// changes are taken back by one Undo, learnt words go to the test's own word list, Stop ends
// the check, and a dictionary that cannot be had is an error.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/WordServices.h"
#include "database/Preferences.h"
#include "framework/Application.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/memory/memory.h"
#include "textpanes/SteText.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace apptest {
namespace {

class WordServicesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The personal word list lives in the test's folder, never in the user's.
        const char* old = std::getenv("ENCHANT_CONFIG_DIR");
        savedConfig = old ? old : "";
        hadConfig = old != nullptr;
        setenv("ENCHANT_CONFIG_DIR", folder.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadConfig)
            setenv("ENCHANT_CONFIG_DIR", savedConfig.c_str(), 1);
        else
            unsetenv("ENCHANT_CONFIG_DIR");
        AppTest::TearDown();
    }
    std::string savedConfig;
    bool hadConfig = false;
};

} // namespace

TEST_F(WordServicesTest, TheInstalledDictionariesIncludeTheTestOne)
{
    std::vector<std::string> tags = InstalledDictionaries();
    EXPECT_NE(std::find(tags.begin(), tags.end(), "en_US"), tags.end());
}

TEST_F(WordServicesTest, ACheckAsksAboutEachMisspeltWordAndOneUndoTakesItBack)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("spell.quillbox"));
    const std::string original = "Teh cat sat on teh mat, wiht joy; teh end.";
    CSteText* body = doc->GetBody();
    body->SetTextBytes(original.data(), long(original.size()), false);
    CSpellChecker checker("en_US");
    std::vector<std::string> asked;
    std::vector<SpellingAnswer> answers = { { SpellingAnswer::kChange, "The" },
        { SpellingAnswer::kIgnore, "" }, { SpellingAnswer::kLearn, "" }, { SpellingAnswer::kChange, "the" } };
    size_t next = 0;
    int changed = CheckSpelling(
        *body, checker, false, [&](const std::string& word, const std::vector<std::string>& s) {
            asked.push_back(word);
            if (word == "Teh") {
                EXPECT_NE(std::find(s.begin(), s.end(), "The"), s.end());
            }
            return next < answers.size() ? answers[next++] : SpellingAnswer {};
        });
    // The ignored "teh" is not asked about again in this check.
    EXPECT_EQ(asked, (std::vector<std::string> { "Teh", "teh", "wiht" }));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(BodyText(doc), "The cat sat on teh mat, wiht joy; teh end.");
    std::ifstream list(Path("en_US.dic"));
    std::stringstream learnt;
    learnt << list.rdbuf();
    EXPECT_NE(learnt.str().find("wiht"), std::string::npos);
    EXPECT_TRUE(checker.IsCorrect("wiht"));

    // A new check knows the learnt word. Two changes, then Stop: one Undo takes both back.
    body->SetTextBytes(original.data(), long(original.size()), false);
    CSpellChecker fresh("en_US");
    int askedAgain = 0;
    auto changeTwice = [&](const std::string& word, const std::vector<std::string>&) {
        if (++askedAgain == 3)
            return SpellingAnswer { SpellingAnswer::kStop, "" };
        return SpellingAnswer { SpellingAnswer::kChange, word == "Teh" ? "The" : "the" };
    };
    int second = CheckSpelling(*body, fresh, false, changeTwice);
    EXPECT_EQ(askedAgain, 3);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(BodyText(doc), "The cat sat on the mat, wiht joy; teh end.");
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(BodyText(doc), original);
}

TEST_F(WordServicesTest, TheDocumentAsksInTheSpellingDialogAndChangesToTheTypedWord)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("dialog.quillbox"));
    RunSteps(2);
    doc->GetBody()->SetTextBytes("a wiht b", 8, false);
    // The field starts with the first suggestion selected: the typed word replaces it, and
    // Return presses Change, the default button.
    for (char c : std::string("with"))
        qb::headless::KeyDownChar(0, c);
    qb::headless::KeyDownChar(kVK_Return, 13);
    EXPECT_EQ(doc->SendToWordService("en_US"), 1);
    EXPECT_EQ(BodyText(doc), "a with b");
    app->HandleCommand(cmdUndo);
    EXPECT_EQ(BodyText(doc), "a wiht b");
}

// Command 15000 + i checks the page with service i of the preferences, named by its dictionary.
TEST_F(WordServicesTest, AServiceCommandChecksThePageWithItsDictionary)
{
    StartApp();
    Handle alias = NewHandle(8);
    std::memset(*alias, 0, 8);
    const unsigned char none[] = { 10, 'z', 'z', '_', 'N', 'O', 'W', 'H', 'E', 'R', 'E' },
                        us[] = { 5, 'e', 'n', '_', 'U', 'S' };
    gPrefFile->AddWordService(none, alias, nullptr);
    gPrefFile->AddWordService(us, alias, nullptr);
    DisposeHandle(alias);
    TestDoc* doc = NewNoteFile(Path("service.quillbox"));
    RunSteps(2);
    doc->GetBody()->SetTextBytes("a wiht b", 8, false);
    EXPECT_THROW(doc->HandleCommand(15000), CException);
    for (char c : std::string("with"))
        qb::headless::KeyDownChar(0, c);
    qb::headless::KeyDownChar(kVK_Return, 13);
    doc->HandleCommand(15001);
    EXPECT_EQ(BodyText(doc), "a with b");
}

TEST_F(WordServicesTest, ADictionaryThatCannotBeHadIsAnError)
{
    EXPECT_THROW(CSpellChecker("zz_NOWHERE"), CException);
}

} // namespace apptest
