// The find state the application keeps for all documents: what is searched and what replaces
// it, where and how. The find dialog and the find pop-up edit it; the documents search with
// it. The preferences keep the scope, the case option and the whole-word option.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

enum : int16_t {
    kFindInPage = 0,
    kFindInTopic = 1,
    kFindInDataBase = 2,
    kFindInNames = 3,
};

struct FindSettings {
    Str255 findString = { 0 }; // empty: finding does nothing
    Str255 replaceString = { 0 };
    int16_t findScope = kFindInPage;
    uint8_t matchCase = 0;
    uint8_t wholeWord = 0;
    uint8_t anyWord = 0; // any space-separated word of the find string is a hit
    uint8_t collectHits = 0; // a find from the start collects every matching page as an alias
};
