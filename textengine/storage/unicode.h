// Conversion between the engine's multi-encoding 8-bit text and Unicode.
#pragma once

#include "textengine/instance/instance.h"

enum : UInt32 { kSteUnicodeUTF16 = 0, kSteUnicodeUTF8 = 2 };

// UTF-16 ("utxt", big-endian, CR as U+2029 and objects as U+FFFC) or UTF-8 ("UTF8", CR and
// 0x01 kept) of a range, into the handle.
OSErr SteRangeToUnicode(SInt32 start, SInt32 end, Handle h, UInt32 format, SteInstance* inst);
// The converter chooses the encodings: the bytes and their {offset, encoding} runs.
OSErr SteUnicodeToRuns(const UniChar* text, SInt32 length, Handle* textOut, Handle* runsOut);
// Converted style group by style group; the byte offsets in the "WEcf" and "WEpf" handles are
// rewritten in place to offsets into the converted bytes.
OSErr SteUnicodeStylesToText(const UniChar* text, SInt32 byteLength, TextEncoding encoding, Handle weCf,
    Handle wePf, Handle styleList, Handle* textOut);
// Gives each run in another encoding than the text at start a font of its encoding.
OSErr SteApplyConvertedRuns(SInt32 start, SInt32 end, Handle runs, SteInstance* inst);
void SteSwapBytes(const UniChar* source, UniChar* destination, SInt32 count);

// Paragraph ends of Unicode input (U+2029, U+2028, LF and CR LF) become CR; a removed LF moves
// later offsets back. Returns the new length in characters; offsets are in bytes.
SInt32 SteNormalizeParagraphEnds(UniChar* text, SInt32 length, Handle weCf, Handle wePf);
