// Character classes of 8-bit text (one single-byte script, so every byte is a whole
// character) and the word boundaries the word-break calls report.
#pragma once

#include "platform/base/types.h"

// CharacterByteType results.
enum : short { smSingleByte = 0, smFirstByte = -1, smLastByte = 1, smMiddleByte = 2 };

// CharacterType results: a type (low four bits), a class (bits 8-11) and modifiers.
enum : short {
    smCharPunct = 0x0000,
    smCharAscii = 0x0001,
    smCharEuro = 0x0007,
    smCharExtAscii = 0x0007,

    smPunctNormal = 0x0000,
    smPunctNumber = 0x0100,
    smPunctSymbol = 0x0200,
    smPunctBlank = 0x0300,

    smCharLeft = 0x0000,
    smCharRight = 0x2000,
    smCharLower = 0x0000,
    smCharUpper = 0x4000,
    smChar1byte = 0x0000,

    smcTypeMask = 0x000F,
    smcClassMask = 0x0F00,
    smcOrientationMask = 0x1000,
    smcRightMask = 0x2000,
    smcUpperMask = 0x4000,
    smcDoubleMask = short(0x8000),
};

// Always smSingleByte: no double-byte script is enabled.
short CharacterByteType(Ptr textBuf, short textOffset, ScriptCode script);
// The class of the byte at textOffset: digits are punctuation of the number class; tab, line
// feed, return, space and the no-break space are blank; letters are ASCII or extended, with
// the upper-case bit; other signs are punctuation (symbols in their own class).
short CharacterType(Ptr textBuf, short textOffset, ScriptCode script);

namespace qb::text {

// The word around offset in `length` bytes of single-byte text in the given encoding (Roman
// when the encoding is not supported): the character at offset when leadingEdge, else the
// one before it. Runs of blanks, and each punctuation character, count as words; a CR is a
// word of its own. Empty text gives 0, 0.
void FindWordBreaks(const void* text, size_t length, size_t offset, bool leadingEdge, TextEncoding encoding,
    size_t* wordStart, size_t* wordEnd);

} // namespace qb::text
