// The spelling dialog: one misspelt word, its suggestions and the word to change it to, with
// Change, Ignore, Learn and Stop.
#pragma once

#include <string>
#include <vector>

// The answer about one misspelt word.
struct SpellingAnswer {
    enum Action { kChange, kIgnore, kLearn, kStop };
    Action action = kStop;
    std::string replacement; // UTF-8, for kChange
};

class CPDLOGDirector;

// The dialog for one word, made but not run (the caller deletes it).
CPDLOGDirector* MakeSpellingDialog(const std::string& word, const std::vector<std::string>& suggestions);
// Runs the dialog modally (words are UTF-8); the change field starts with the first suggestion.
SpellingAnswer AskAboutSpelling(const std::string& word, const std::vector<std::string>& suggestions);
