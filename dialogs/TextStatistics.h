// Paragraph, word and character counts of a text, as the information dialog of a page shows
// them.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextStatistics {
    long paragraphs = 0;
    long words = 0;
    long characters = 0;
};

// Counts byte by byte (the program runs with one single-byte script): tab, line feed, return
// and space are blanks, line feed and return are breaks. A word ends at a blank after a
// non-blank, a paragraph at a break after a non-break, and the last word and paragraph count
// when the text does not end in a blank or a break. Leading blanks and repeated breaks add
// nothing; an empty text gives 0, 0, 0.
TextStatistics CountTextStatistics(const uint8_t* text, size_t length);
