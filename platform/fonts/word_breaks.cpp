// Word boundaries through an ICU word break iterator over the Unicode form of the bytes. Every
// byte of the single-byte encodings is one UTF-16 unit, so offsets map one to one.
#include "platform/fonts/fonts.h"
#include "platform/fonts/roman.h"

#include <unicode/ubrk.h>

#include <algorithm>
#include <vector>

namespace {

struct WordIterator {
    UBreakIterator* iter = nullptr;
    std::vector<UChar> buffer;

    WordIterator()
    {
        UErrorCode status = U_ZERO_ERROR;
        iter = ubrk_open(UBRK_WORD, "en_US", nullptr, 0, &status);
        if (U_FAILURE(status))
            iter = nullptr;
        buffer.reserve(32768);
    }
    ~WordIterator()
    {
        if (iter)
            ubrk_close(iter);
    }
};

} // namespace

void FindWordBreaks(const void* textPtr, SInt16 textLength, SInt16 offset, Boolean leadingEdge, BreakTablePtr,
    OffsetTable offsets, ScriptCode)
{
    if (!offsets)
        return;
    offsets[1] = OffPair {};
    offsets[2] = OffPair {};
    const auto* text = static_cast<const uint8_t*>(textPtr);
    if (!text || textLength <= 0) {
        offsets[0] = OffPair {};
        return;
    }
    offset = std::clamp<SInt16>(offset, 0, textLength);
    // The character the offset names: the one after it on its leading edge, else the one before.
    int ch = leadingEdge ? offset : offset - 1;
    if (ch < 0 || ch >= textLength) {
        offsets[0] = OffPair { offset, offset };
        return;
    }
    static WordIterator words;
    const char32_t* map = qb::fonts::ByteToUnicode(qb::fonts::kEncodingRoman);
    words.buffer.resize(size_t(textLength));
    for (SInt16 i = 0; i < textLength; ++i)
        words.buffer[size_t(i)] = UChar(map[text[i]]);
    UErrorCode status = U_ZERO_ERROR;
    if (words.iter)
        ubrk_setText(words.iter, words.buffer.data(), textLength, &status);
    if (!words.iter || U_FAILURE(status)) {
        offsets[0] = OffPair { SInt16(ch), SInt16(ch + 1) };
        return;
    }
    int32_t start = ubrk_preceding(words.iter, ch + 1); // the last boundary at or before ch
    int32_t end = ubrk_following(words.iter, ch);
    if (start == UBRK_DONE)
        start = 0;
    if (end == UBRK_DONE)
        end = textLength;
    offsets[0] = OffPair { SInt16(start), SInt16(end) };
}
