/*
 * Finds a Pascal-string pattern in a text by comparing each character with a lowercase and an
 * uppercase copy of the pattern. The pattern becomes a list of words, just one unless `anyWord` is
 * set, and one of three scans runs: a skipping scan for one nonempty word forwards, a plain scan
 * for the other forward cases, and a scan by end position backwards. Whole-word checks ask the
 * Script Manager about the neighbouring characters. `matchStart` and `matchEnd` are written only
 * when a match is found.
 */
#include "views/TextSearch.h"

#include "platform/base/intlimits.h"
#include "platform/fonts/script.h"
#include "platform/text/case.h"
#include "platform/text/charclass.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Word {
    int offset; // in the pattern's characters
    int length;
};

// Positions outside the text count as blank.
bool IsWordChar(const char* text, long length, long at)
{
    if (at < 0 || at >= length)
        return false;
    // From kMaxSInt16 on, offset 0 is passed just to keep the cast in range; that answer is
    // replaced below.
    short type = CharacterType(const_cast<char*>(text), short(at < kMaxSInt16 ? at : 0), smCurrentScript);
    if (at >= kMaxSInt16) {
        // The Script Manager takes 16-bit offsets: look at the character on its own.
        char one = text[at];
        type = CharacterType(&one, 0, smCurrentScript);
    }
    // Digits are classed as punctuation of the number class, so they are let back in as word
    // characters.
    return (type & smcTypeMask) != smCharPunct || (type & smcClassMask) == smPunctNumber;
}

} // namespace

bool FindTextMatch(const char* text, long length, long start, ConstStr255Param pattern, bool caseSensitive,
    bool wholeWords, bool anyWord, long& matchStart, long& matchEnd, bool backwards)
{
    // Both copies keep the pattern's length, so a word's offset serves for either. With case
    // sensitivity they stay identical and the comparison is exact.
    std::string lower(reinterpret_cast<const char*>(pattern + 1), pattern[0]);
    std::string upper = lower;
    if (!caseSensitive && !lower.empty()) {
        LowercaseText(lower.data(), short(lower.size()), smCurrentScript);
        UppercaseText(upper.data(), short(upper.size()), smCurrentScript);
    }
    std::vector<Word> words;
    if (anyWord) {
        // Runs of spaces yield no empty words: "red  fox" with two spaces gives { 0, 3 } and { 5,
        // 3 }. A pattern of spaces alone leaves the list empty, and nothing matches.
        for (int i = 0; i < pattern[0];) {
            if (pattern[1 + i] == ' ') {
                ++i;
                continue;
            }
            int j = i;
            while (j < pattern[0] && pattern[1 + j] != ' ')
                ++j;
            words.push_back({ i, j - i });
            i = j;
        }
    } else {
        words.push_back({ 0, pattern[0] });
    }
    auto matchesAt = [&](const Word& w, long at) {
        for (int k = 0; k < w.length; ++k) {
            char c = text[at + k];
            if (c != lower[size_t(w.offset + k)] && c != upper[size_t(w.offset + k)])
                return false;
        }
        return true;
    };
    if (!backwards && words.size() == 1 && words[0].length > 0) {
        // One word forwards: Horspool's skip over the text, with both cases of each of the
        // pattern's characters taken as matching.
        const Word& w = words[0];
        const long m = w.length;
        long shift[256];
        std::fill(std::begin(shift), std::end(shift), m);
        // The last character is left out, so a shift is at least 1 and the scan moves on. For
        // "cat", c shifts by 2, a by 1 and t, like any character not in the word, by 3.
        for (long k = 0; k + 1 < m; ++k) {
            shift[uint8_t(lower[size_t(w.offset + k)])] = m - 1 - k;
            shift[uint8_t(upper[size_t(w.offset + k)])] = m - 1 - k;
        }
        for (long n = std::max(start, 0L); n + m <= length; n += shift[uint8_t(text[n + m - 1])]) {
            if (!matchesAt(w, n))
                continue;
            if (wholeWords && (IsWordChar(text, length, n - 1) || IsWordChar(text, length, n + m)))
                continue;
            matchStart = n;
            matchEnd = n + m;
            return true;
        }
        return false;
    }
    if (!backwards) {
        // The second condition lets an empty pattern match at `start` even when that is the end of
        // the text.
        for (long n = start; n <= length - 1 || (n == start && words.size() == 1 && words[0].length == 0);
             ++n) {
            for (const Word& w : words) {
                if (n + w.length > length)
                    continue;
                if (!matchesAt(w, n))
                    continue;
                if (wholeWords) {
                    if (IsWordChar(text, length, n - 1))
                        break; // this position is given up for every word
                    if (IsWordChar(text, length, n + w.length))
                        continue;
                }
                matchStart = n;
                matchEnd = n + w.length;
                return true;
            }
            if (n >= length)
                break;
        }
        return false;
    }
    // `n` is where a match would end, so `start` must not exceed `length`: the characters before
    // it are read without a check against the length.
    for (long n = start; n >= 0; --n) {
        for (const Word& w : words) {
            if (w.length > n)
                continue;
            if (!matchesAt(w, n - w.length))
                continue;
            if (wholeWords) {
                // The character after the match is the same for every word ending at `n`, so the
                // position is given up; the one before depends on the word's length, so the next
                // word is tried.
                if (IsWordChar(text, length, n))
                    break;
                if (IsWordChar(text, length, n - w.length - 1))
                    continue;
            }
            matchStart = n - w.length;
            matchEnd = n;
            return true;
        }
    }
    return false;
}
