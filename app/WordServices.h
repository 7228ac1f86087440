// Spelling of a page's text through the installed dictionaries, in this process: the text
// never leaves it. Each misspelt word is put to the user (the spelling dialog), who changes,
// ignores or learns it, or stops; every change of one check is taken back by one Undo.
#pragma once

#include "dialogs/SpellingDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The Word Services menu's commands: service i (from 0) is command 15000 + i.
constexpr long cmdFirstWordService = 15000, cmdLastWordService = 15100;

class CSteText;

// The installed dictionaries' language tags, sorted (the services that can be added).
std::vector<std::string> InstalledDictionaries();
// The file of the module that provides the dictionary of the tag (what a service's alias
// records); empty when there is no such dictionary.
std::string DictionaryProviderFile(const std::string& languageTag);

// Appends one item per service of the preferences to the menu: its name (a space when it has
// none) and its small icon; the items carry the commands `firstCommand` + i, or none when
// `firstCommand` is -1.
void AppendWordServiceItems(short menuID, long firstCommand);

// One dictionary. Failures (no such dictionary, a check or a suggestion that fails) raise.
class CSpellChecker {
public:
    explicit CSpellChecker(const std::string& languageTag);
    ~CSpellChecker();
    CSpellChecker(const CSpellChecker&) = delete;
    CSpellChecker& operator=(const CSpellChecker&) = delete;

    // Words are UTF-8.
    bool IsCorrect(const std::string& word);
    std::vector<std::string> Suggestions(const std::string& word);
    // Adds the word to the user's personal word list (the dictionary's configuration folder).
    void Learn(const std::string& word);
    // Accepts the word for the rest of this checker's life.
    void Ignore(const std::string& word);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

using SpellingQuestion
    = std::function<SpellingAnswer(const std::string& word, const std::vector<std::string>& suggestions)>;

// Checks the pane's text (only its selection with `selectionOnly`), asking about each misspelt
// word in turn; the word asked about is selected. The number of words changed.
int CheckSpelling(CSteText& pane, CSpellChecker& checker, bool selectionOnly, const SpellingQuestion& ask);
