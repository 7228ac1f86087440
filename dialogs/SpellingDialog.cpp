// The spelling dialog (DLOG 802): item 5 shows the word (^0) and item 7 the suggestions (^1);
// item 6 is the word to change to. Change (100), Stop (101), Ignore (5101), Learn (5102).
#include "dialogs/SpellingDialog.h"

#include "framework/Application.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/pstring.h"
#include "platform/text/utf.h"
#include "views/DialogText.h"
#include "views/GeneralText.h"
#include "views/PDLOGDirector.h"

#include <memory>

namespace {

constexpr short kSpellingDialog = 802, kChangeItem = 6;
constexpr long cmdChange = 100, cmdStop = 101, cmdIgnore = 5101, cmdLearn = 5102;
constexpr size_t kShownSuggestions = 6;

class CSpellingDirector : public CPDLOGDirector {
public:
    void HandleCommand(long command) override
    {
        // Ignore and Learn end the modal run with their own command as its result and without
        // validation, which is how AskAboutSpelling tells them apart. Every other command takes
        // the base class's path.
        if (command == cmdIgnore || command == cmdLearn) {
            FinishDialog(command, false);
            return;
        }
        CPDLOGDirector::HandleCommand(command);
    }
};

void RomanPString(Str255 out, const std::string& utf8)
{
    qb::text::PStrFromString(out, qb::text::UTF8ToRoman(utf8));
}

} // namespace

CPDLOGDirector* MakeSpellingDialog(const std::string& word, const std::vector<std::string>& suggestions)
{
    std::string list;
    // Joins at most six suggestions, with a separator before each one but the first: "cat" and
    // "cart" give "cat, cart".
    for (size_t i = 0; i < suggestions.size() && i < kShownSuggestions; ++i)
        list += (i ? ", " : "") + suggestions[i];
    Str255 shownWord, shownList;
    RomanPString(shownWord, word);
    RomanPString(shownList, list.empty() ? std::string("(none)") : list);
    // The static texts take the parameters when the dialog is made.
    ParamText(shownWord, shownList, nullptr, nullptr);
    auto director = std::make_unique<CSpellingDirector>();
    director->InitFromResource(kSpellingDialog, gApplication, nullptr);
    if (auto* field = dynamic_cast<CDialogText*>(director->FindViewByID(kChangeItem))) {
        Str255 first;
        // Without suggestions the field starts with the misspelt word itself, so Change without
        // any typing gives that word back as the replacement.
        RomanPString(first, suggestions.empty() ? word : suggestions.front());
        field->SetTextFromStr255(first);
        field->SelectAll(false);
    }
    return director.release();
}

SpellingAnswer AskAboutSpelling(const std::string& word, const std::vector<std::string>& suggestions)
{
    // Takes over the dialog that MakeSpellingDialog released. It lives until the return, so the
    // field can still be read after the modal run.
    std::unique_ptr<CPDLOGDirector> director(MakeSpellingDialog(word, suggestions));
    long command = director->RunModalDefault(cmdChange);
    SpellingAnswer answer;
    switch (command) {
    case cmdChange: {
        auto* field = dynamic_cast<CDialogText*>(director->FindViewByID(kChangeItem));
        answer.action = SpellingAnswer::kChange;
        // The field holds Roman text, so it is converted back to UTF-8 for the caller. If the
        // field is not found, the word is returned unchanged.
        answer.replacement = field ? qb::text::RomanToUTF8(AllTextOf(field)) : word;
        break;
    }
    case cmdIgnore:
        answer.action = SpellingAnswer::kIgnore;
        break;
    case cmdLearn:
        answer.action = SpellingAnswer::kLearn;
        break;
    // Stop lands here together with any command not handled above, so an unexpected end of the
    // dialog never changes or learns a word.
    default:
        answer.action = SpellingAnswer::kStop;
        break;
    }
    return answer;
}
