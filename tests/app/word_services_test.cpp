// Spelling in process through the installed dictionaries: each misspelt word is asked about,
// changes are taken back by one Undo, learnt words go to the test's own word list, Stop ends
// the check, and a dictionary that cannot be had is an error.
#include "app_fixture.h"

#include "app/AppGlobals.h"
#include "app/WordServices.h"
#include "database/Preferences.h"
#include "dialogs/ServiceChoiceDialog.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Director.h"
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/text/pstring.h"
#include "platform/windows/windows.h"
#include "textpanes/SteText.h"
#include "views/PDLOGDirector.h"
#include "views/PPopupPane.h"
#include "views/Window.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <tuple>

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
    bool Enabled(long command)
    {
        app->EnableMenuCommands();
        short menuID = 0, item = 0;
        MenuRef menu = nullptr;
        gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
        return menu && IsMenuItemEnabled(menu, MenuItemIndex(item));
    }
    // The command has an item in the Word Services menu.
    static bool Listed(long command)
    {
        short menuID = 0, item = 0;
        MenuRef menu = nullptr;
        gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
        return menu != nullptr && menuID == 18;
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

// With the selection-only setting a check reads the selection alone; without it, the whole text.
TEST_F(WordServicesTest, TheSelectionOnlySettingChecksTheSelectionAlone)
{
    StartApp();
    TestDoc* doc = NewNoteFile(Path("selection.quillbox"));
    RunSteps(2);
    const std::string text = "wiht cat dog";
    for (auto [selectionOnly, changes, expected] :
        { std::tuple<uint8_t, int, const char*> { 1, 0, "wiht cat dog" }, { 0, 1, "with cat dog" } }) {
        SCOPED_TRACE(int(selectionOnly));
        gPrefFile->settings.wordServicesSelectionOnly = selectionOnly;
        doc->GetBody()->SetTextBytes(text.data(), long(text.size()), false);
        doc->GetBody()->SetSelection(5, 12, false); // "cat dog"
        if (changes) {
            for (char c : std::string("with"))
                qb::headless::KeyDownChar(0, c);
            qb::headless::KeyDownChar(kVK_Return, 13);
        }
        EXPECT_EQ(doc->SendToWordService("en_US"), changes);
        EXPECT_EQ(BodyText(doc), expected);
        EXPECT_EQ(qb::headless::PendingInput(), 0u);
    }
}

// Adding stores a dictionary chosen among the installed ones as a service; removing the only
// service empties menu 18 and disables command 1181.
TEST_F(WordServicesTest, AServiceIsAddedFromTheInstalledDictionariesAndRemoved)
{
    StartApp();
    const std::vector<std::string> tags = InstalledDictionaries();
    ASSERT_FALSE(tags.empty());
    EXPECT_FALSE(Enabled(cmdRemoveWordService));

    // The dictionary pop-up lists the installed dictionaries and starts with the first.
    gMenuBar->NewMenu(803, reinterpret_cast<const unsigned char*>("\1D"), false);
    for (const std::string& tag : tags) {
        Str255 item;
        qb::text::PStrFromString(item, tag);
        gMenuBar->InsertCommandItem(-1, item, 803, short(CountMenuItems(gMenuBar->GetMenuRef(803))));
    }
    {
        std::unique_ptr<CPDLOGDirector> dialog(MakeServiceChoiceDialog(kAddServiceDialogID, 1));
        qb::headless::KeyDownChar(kVK_Escape, 27);
        EXPECT_EQ(RunServiceChoiceDialog(dialog.get()), 0); // cancelled
    }
    {
        std::unique_ptr<CPDLOGDirector> dialog(MakeServiceChoiceDialog(kAddServiceDialogID, 1));
        qb::headless::KeyDownChar(kVK_Return, 13);
        EXPECT_EQ(RunServiceChoiceDialog(dialog.get()), 1);
    }
    gMenuBar->RemoveMenu(803);

    // A tag no dictionary answers to is not added; an installed one is stored by its tag.
    const int beeps = qb::headless::BeepCount();
    EXPECT_FALSE(app->AddDictionaryService("zz_NOWHERE"));
    EXPECT_EQ(qb::headless::BeepCount() - beeps, 1);
    EXPECT_EQ(gPrefFile->wordServiceCount, 0);
    ASSERT_TRUE(app->AddDictionaryService(tags.front()));
    ASSERT_EQ(gPrefFile->wordServiceCount, 1);
    Str255 name;
    gPrefFile->GetWordServiceName(0, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), tags.front());
    Handle alias = gPrefFile->GetWordServiceAlias(0);
    EXPECT_NE(alias, nullptr);
    DisposeHandle(alias);
    EXPECT_TRUE(Listed(cmdFirstWordService));
    EXPECT_TRUE(Enabled(cmdRemoveWordService));

    // The removal's pop-up lists the services and starts with none: OK alone removes nothing.
    qb::headless::KeyDownChar(kVK_Return, 13);
    app->HandleCommand(cmdRemoveWordService);
    EXPECT_EQ(gPrefFile->wordServiceCount, 1);
    EXPECT_EQ(qb::headless::PendingInput(), 0u);
    gMenuBar->NewMenu(19, reinterpret_cast<const unsigned char*>("\1S"), false);
    AppendWordServiceItems(19, -1);
    {
        std::unique_ptr<CPDLOGDirector> dialog(MakeServiceChoiceDialog(kRemoveServiceDialogID, 0));
        auto* popup = dynamic_cast<CPPopupPane*>(dialog->FindViewByID(kServiceChoicePopupItem));
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->GetCurrentItem(), 0);
        EXPECT_EQ(CountMenuItems(popup->GetMenu()), 1);
        popup->SelectItem(1);
        qb::headless::KeyDownChar(kVK_Return, 13);
        EXPECT_EQ(RunServiceChoiceDialog(dialog.get()), 1);
    }
    gMenuBar->RemoveMenu(19);

    app->ForgetWordService(0);
    EXPECT_EQ(gPrefFile->wordServiceCount, 0);
    EXPECT_FALSE(Listed(cmdFirstWordService));
    EXPECT_FALSE(Enabled(cmdRemoveWordService));
}

// The pop-up of the service choice dialog that has the focus, or null.
CPPopupPane* FrontChoicePopup()
{
    for (CBureaucrat* b = gTarget; b; b = b->GetSupervisor())
        if (auto* dialog = dynamic_cast<CDirector*>(b))
            return dynamic_cast<CPPopupPane*>(dialog->FindViewByID(kServiceChoicePopupItem));
    return nullptr;
}

// Once the service choice dialog is up: picks the pop-up's item (0: leaves it) and OK.
void AnswerChoiceDialog(short item, int events = 0)
{
    qb::headless::Call(
        [item, events] {
            CPPopupPane* popup = FrontChoicePopup();
            if (!popup) {
                if (events < 100)
                    AnswerChoiceDialog(item, events + 1); // not up yet: at the next event
                else
                    ADD_FAILURE() << "the choice dialog never came";
                return;
            }
            if (item > 0)
                popup->SelectItem(item);
            qb::headless::KeyDownChar(kVK_Return, 13);
        },
        events ? 1 : 0);
}

// Both commands as the user runs them: 1180 shows the information, then the dictionaries, and
// adds the one chosen; 1181 lists the services and removes the one chosen.
TEST_F(WordServicesTest, AddingAndRemovingAServiceRunThroughTheirDialogs)
{
    StartApp();
    const std::vector<std::string> tags = InstalledDictionaries();
    ASSERT_FALSE(tags.empty());
    ASSERT_TRUE(Enabled(cmdAddWordService));
    qb::headless::KeyDownChar(kVK_Return, 13); // the information
    AnswerChoiceDialog(0); // the first dictionary
    app->HandleCommand(cmdAddWordService);
    EXPECT_EQ(qb::headless::PendingInput(), 0u);
    ASSERT_EQ(gPrefFile->wordServiceCount, 1);
    Str255 name;
    gPrefFile->GetWordServiceName(0, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), tags.front());
    EXPECT_TRUE(Listed(cmdFirstWordService));
    ASSERT_TRUE(Enabled(cmdRemoveWordService));

    AnswerChoiceDialog(1); // the service
    app->HandleCommand(cmdRemoveWordService);
    EXPECT_EQ(qb::headless::PendingInput(), 0u);
    EXPECT_EQ(gPrefFile->wordServiceCount, 0);
    EXPECT_FALSE(Listed(cmdFirstWordService));
    EXPECT_FALSE(Enabled(cmdRemoveWordService));
}

} // namespace apptest
