/*
 * Counts words, paragraphs and characters in one pass, by remembering whether the previous byte
 * was a blank or a break.
 */
#include "dialogs/TextStatistics.h"

namespace {

bool IsBreak(uint8_t c) { return c == '\n' || c == '\r'; }
bool IsBlank(uint8_t c) { return c == '\t' || c == ' ' || IsBreak(c); }

} // namespace

TextStatistics CountTextStatistics(const uint8_t* text, size_t length)
{
    TextStatistics counts;
    if (!text || length == 0)
        return counts;
    // Starting as if after a break keeps leading blanks from counting. "a b\n\nc" gives 3 words, 2
    // paragraphs and 6 characters.
    bool afterBlank = true, afterBreak = true;
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        bool blank = IsBlank(c), lineBreak = IsBreak(c);
        if (blank && !afterBlank)
            ++counts.words;
        if (lineBreak && !afterBreak)
            ++counts.paragraphs;
        afterBlank = blank;
        afterBreak = lineBreak;
    }
    counts.characters = long(length);
    if (!afterBlank)
        ++counts.words;
    if (!afterBreak)
        ++counts.paragraphs;
    return counts;
}
