// Spelling through the installed dictionaries (enchant), with the pane's text read directly.
#include "app/WordServices.h"

#include "app/AppGlobals.h"
#include "app/EditDoc.h"
#include "database/Preferences.h"
#include "framework/Bartender.h"

#include "framework/Exceptions.h"
#include "platform/base/errors.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "platform/text/utf.h"
#include "textpanes/SteText.h"

#include <algorithm>
#include <enchant.h>
#include <set>

namespace {

// A dictionary failure: reported as the error it is, never taken as a correct word.
constexpr OSErr kSpellingFailedErr = -1; // no dictionary answer

[[noreturn]] void RaiseSpellingFailure() { RaiseError(kSpellingFailedErr); }

// Called by enchant once for each dictionary it lists. The set sorts the tags and merges a tag
// that more than one provider offers.
void AddTag(const char* tag, const char*, const char*, const char*, void* data)
{
    static_cast<std::set<std::string>*>(data)->insert(tag);
}

// Letters of the 8-bit Roman text: ASCII letters and digits and every byte past 127 that is
// not punctuation; an apostrophe between letters belongs to the word.
bool IsWordByte(uint8_t c)
{
    if (c >= 0x80)
        return !(c == 0xA0 || (c >= 0xC7 && c <= 0xC9) || (c >= 0xD0 && c <= 0xD5));
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// 0xD5 lies in the range IsWordByte excludes, so this byte can join a word only through the
// neighbour test in CheckSpelling.
bool IsApostrophe(uint8_t c) { return c == '\'' || c == 0xD5; }

} // namespace

std::vector<std::string> InstalledDictionaries()
{
    EnchantBroker* broker = enchant_broker_init();
    if (!broker)
        RaiseSpellingFailure();
    std::set<std::string> tags;
    enchant_broker_list_dicts(broker, AddTag, &tags);
    enchant_broker_free(broker);
    return { tags.begin(), tags.end() };
}

namespace {

// Enchant calls this while the dictionary is open. The path is copied into the caller's string
// because the dictionary and broker are released before it is returned.
void KeepProviderFile(const char*, const char*, const char*, const char* file, void* data)
{
    if (file)
        *static_cast<std::string*>(data) = file;
}

constexpr CharParameter kSmallIconCmd = 0x1E;

} // namespace

std::string DictionaryProviderFile(const std::string& languageTag)
{
    EnchantBroker* broker = enchant_broker_init();
    if (!broker)
        RaiseSpellingFailure();
    std::string file;
    // A tag without a dictionary gives null here, which leaves the file name empty for the caller
    // to test.
    if (EnchantDict* dict = enchant_broker_request_dict(broker, languageTag.c_str())) {
        enchant_dict_describe(dict, KeepProviderFile, &file);
        enchant_broker_free_dict(broker, dict);
    }
    enchant_broker_free(broker);
    return file;
}

void AppendWordServiceItems(short menuID, long firstCommand)
{
    MenuRef menu = gMenuBar ? gMenuBar->GetMenuRef(menuID) : nullptr;
    if (!menu || !gPrefFile)
        return;
    for (short i = 0; i < gPrefFile->wordServiceCount; ++i) {
        Str255 name {};
        gPrefFile->GetWordServiceName(i, name);
        // A nameless service still gets an item; leaving it out would shift the later items away
        // from their service indexes.
        if (name[0] == 0) {
            name[0] = 1;
            name[1] = ' ';
        }
        // The count taken before the insertion is the item to insert after, so the new item's
        // number is item + 1.
        short item = short(CountMenuItems(menu));
        gMenuBar->InsertCommandItem(firstCommand < 0 ? -1 : firstCommand + i, name, menuID, item);
        if (short icon = gPrefFile->GetWordServiceIcon(i)) {
            SetItemCmd(menu, short(item + 1), kSmallIconCmd);
            // The Menu Manager adds 256 to an item's icon number to find the resource, so an icon
            // ID of 300 is set as 44.
            SetItemIcon(menu, short(item + 1), short(icon - 256));
        }
    }
}

// Keeps the enchant types out of the header. The dictionary belongs to its broker, so the two live
// and go together.
struct CSpellChecker::Impl {
    EnchantBroker* broker = nullptr;
    EnchantDict* dict = nullptr;
};

CSpellChecker::CSpellChecker(const std::string& languageTag)
    : impl_(std::make_unique<Impl>())
{
    impl_->broker = enchant_broker_init();
    if (!impl_->broker)
        RaiseSpellingFailure();
    impl_->dict = enchant_broker_request_dict(impl_->broker, languageTag.c_str());
    if (!impl_->dict) {
        // The destructor does not run for an object whose constructor raises, so the broker must
        // be freed by hand here.
        enchant_broker_free(impl_->broker);
        RaiseError(fnfErr); // no dictionary of that language
    }
}

CSpellChecker::~CSpellChecker()
{
    // The dictionary is released first, because releasing it needs its broker alive.
    if (impl_->dict)
        enchant_broker_free_dict(impl_->broker, impl_->dict);
    enchant_broker_free(impl_->broker);
}

bool CSpellChecker::IsCorrect(const std::string& word)
{
    // Enchant answers 0 for a known word, a positive number for an unknown one and a negative
    // number for a failure.
    int result = enchant_dict_check(impl_->dict, word.data(), ssize_t(word.size()));
    if (result < 0)
        RaiseSpellingFailure();
    return result == 0;
}

std::vector<std::string> CSpellChecker::Suggestions(const std::string& word)
{
    size_t count = 0;
    char** list = enchant_dict_suggest(impl_->dict, word.data(), ssize_t(word.size()), &count);
    std::vector<std::string> out;
    for (size_t i = 0; list && i < count; ++i)
        out.emplace_back(list[i]);
    // A null list can mean no suggestions or a failure; only the dictionary's error text tells
    // them apart. A list that was returned is freed after its strings have been copied.
    if (list)
        enchant_dict_free_string_list(impl_->dict, list);
    else if (const char* error = enchant_dict_get_error(impl_->dict); error && *error)
        RaiseSpellingFailure();
    return out;
}

void CSpellChecker::Learn(const std::string& word)
{
    enchant_dict_add(impl_->dict, word.data(), ssize_t(word.size()));
    // Adding a word returns no result, so the error text is the only sign that it failed.
    if (const char* error = enchant_dict_get_error(impl_->dict); error && *error)
        RaiseSpellingFailure();
}

void CSpellChecker::Ignore(const std::string& word)
{
    enchant_dict_add_to_session(impl_->dict, word.data(), ssize_t(word.size()));
}

// Walks the text once from start to end. `at` and `end` are byte offsets into the Roman text, and
// both are adjusted after a replacement so that the rest of the range is still covered exactly.
int CheckSpelling(CSteText& pane, CSpellChecker& checker, bool selectionOnly, const SpellingQuestion& ask)
{
    long start = 0, end = pane.GetTextLength();
    if (selectionOnly)
        pane.GetSelectionRange(start, end);
    int changed = 0;
    long at = start;
    while (at < end) {
        // The text is read again after each change: the pane's handle may move.
        Handle text = pane.GetTextHandle();
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*text);
        while (at < end && !IsWordByte(bytes[at]))
            ++at;
        long wordEnd = at;
        // An apostrophe counts only with a word byte on both sides: "don't" is one word, while the
        // one closing "dogs'" is left out. The lookahead stays below `end`, so a selection's edge
        // also ends the word.
        while (wordEnd < end
            && (IsWordByte(bytes[wordEnd])
                || (IsApostrophe(bytes[wordEnd]) && wordEnd + 1 < end && IsWordByte(bytes[wordEnd + 1])
                    && wordEnd > at)))
            ++wordEnd;
        // The skip loop ran to `end` without finding a word byte, so no word is left.
        if (wordEnd == at)
            break;
        // Only the copy is converted. Its UTF-8 length can differ from the Roman one, so the
        // offsets advance by wordEnd and never by word.size().
        const std::string word = qb::text::RomanToUTF8(bytes + at, size_t(wordEnd - at));
        // A number such as "2024" is passed over without asking the dictionary; "3rd" is still
        // checked.
        const bool allDigits
            = std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (allDigits || checker.IsCorrect(word)) {
            at = wordEnd;
            continue;
        }
        pane.SetSelection(at, wordEnd, true);
        SpellingAnswer answer = ask(word, checker.Suggestions(word));
        switch (answer.action) {
        case SpellingAnswer::kStop:
            return changed;
        case SpellingAnswer::kIgnore:
            // The checker accepts the word from now on, so later occurrences in this check raise
            // no question.
            checker.Ignore(word);
            at = wordEnd;
            break;
        case SpellingAnswer::kLearn:
            checker.Learn(word);
            at = wordEnd;
            break;
        case SpellingAnswer::kChange: {
            const std::string roman = qb::text::UTF8ToRoman(answer.replacement);
            // The changes of one check continue one another: one Undo takes them all back.
            pane.ReplaceRange(at, wordEnd, roman.data(), long(roman.size()), nullptr, changed > 0);
            ++changed;
            // `end` must be corrected before `at` moves, since the old length is wordEnd - at.
            // Replacing bytes 10 to 14 with 6 bytes moves `end` by 2 and `at` to 16, so the
            // replacement itself is not checked. An empty replacement leaves `at` where the
            // following text now begins.
            end += long(roman.size()) - (wordEnd - at);
            at += long(roman.size());
            break;
        }
        }
    }
    return changed;
}

int CEditDoc::SendToWordService(const std::string& languageTag)
{
    if (!itsBody || !textShown)
        return 0;
    CSpellChecker checker(languageTag);
    // Without preferences the whole text is checked.
    const bool selectionOnly = gPrefFile && gPrefFile->settings.wordServicesSelectionOnly;
    return CheckSpelling(*itsBody, checker, selectionOnly, AskAboutSpelling);
}

bool CEditDoc::HandleWordServiceCommand(long command)
{
    if (command < cmdFirstWordService || command > cmdLastWordService)
        return false;
    const short service = short(command - cmdFirstWordService);
    // The command lies in the services' range, so it is reported as handled even when no such
    // service exists.
    if (!gPrefFile || service >= gPrefFile->wordServiceCount)
        return true;
    Str255 name {};
    gPrefFile->GetWordServiceName(service, name);
    // A service's name doubles as its dictionary's language tag. The length byte bounds the copy.
    SendToWordService(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    return true;
}

void CEditDoc::EnableWordServiceCommands()
{
    if (!gMenuBar || !gPrefFile)
        return;
    // The command range holds 101 services; those past it are left out, as their commands would
    // fall outside what HandleWordServiceCommand accepts.
    for (short i = 0; i < gPrefFile->wordServiceCount && cmdFirstWordService + i <= cmdLastWordService; ++i) {
        if (curPage)
            gMenuBar->EnableCommand(cmdFirstWordService + i);
        else
            gMenuBar->DisableCommand(cmdFirstWordService + i);
    }
}
