// Paragraph and line bounds of ranges, separators and the smart cut and paste rules.
#include "textengine/storage/words.h"

#include "textengine/storage/finding.h"
#include "textengine/storage/lookups.h"

#include "platform/text/charclass.h"

#include <algorithm>

void SteParagraphBounds(SInt32* start, SInt32* end, const SteInstance* inst)
{
    const UInt8* t = SteTextOf(inst);
    SInt32 len = inst->textLength;
    SInt32 s = std::clamp<SInt32>(*start, 0, len);
    SInt32 e = std::clamp<SInt32>(*end, s, len);
    bool wasEmpty = s == e;
    while (s > 0 && t[s - 1] != kSteCR)
        --s;
    if (wasEmpty && s == e && s < len)
        e = s + 1;
    // In "ab", CR, "cd" the range 0 to 3 already ends behind the CR and stays, without taking in
    // the next paragraph. The range 1 to 1 becomes 0 to 3. The last paragraph may have no CR and
    // then ends with the text.
    if (!(e > s && t[e - 1] == kSteCR)) {
        while (e < len && t[e] != kSteCR)
            ++e;
        if (e < len)
            ++e;
    }
    *start = s;
    *end = e;
}

void SteLineBoundsOfRange(SInt32* start, SInt32* end, const SteInstance* inst)
{
    SInt32 first = SteOffsetToLine(*start, inst);
    SInt32 last = SteOffsetToLine(*end, inst);
    // A line ends where the next one starts, so the table needs an entry after the last line.
    const SteLine* lines = SteLinesOf(inst);
    *start = lines[first].start;
    *end = lines[last + 1].start;
}

Boolean SteIsSeparator(SInt32 offset, SteInstance* inst)
{
    if (offset < 0 || offset >= inst->textLength)
        return true;
    SInt16 type = SteCharType(offset, inst);
    if ((type & smcTypeMask) != smCharPunct)
        return false;
    // Other punctuation classes, such as symbols, do not separate words.
    SInt16 cls = SInt16(type & smcClassMask);
    return cls == smPunctNormal || cls == smPunctBlank;
}

Boolean SteIsWholeWords(SInt32 start, SInt32 end, SteInstance* inst)
{
    SInt32 ws = 0, we = 0;
    SteFindWord(start, 0xFF, &ws, nullptr, inst);
    SteFindWord(end, 0, nullptr, &we, inst);
    return ws == start && we == end;
}

void SteSmartCutRange(SInt32* start, SInt32* end, SteInstance* inst)
{
    if (!SteHasFeature(inst, kSteFeatureSmartCutPaste) || *end <= *start)
        return;
    if (!SteIsWholeWords(*start, *end, inst) || SteIsSeparator(*start, inst)
        || SteIsSeparator(*end - 1, inst))
        return;
    // Only one space goes, the one before by preference: cutting "two" from "one two three" takes
    // " two" and leaves "one three".
    if (SteGetChar(*start - 1, inst) == ' ' && *start > 0)
        --*start;
    else if (*end < inst->textLength && SteGetChar(*end, inst) == ' ')
        ++*end;
}

// Pasting "two" right behind "one" in "one three" finds a letter before and a space after, so the
// answer is -1. Inside a word, or between two separators, no space is added.
SInt16 SteSmartPasteSide(SInt32 start, SInt32 end, SteInstance* inst)
{
    if (end <= start || SteIsSeparator(start, inst) || SteIsSeparator(end - 1, inst))
        return 0;
    if (SteIsSeparator(start - 1, inst))
        return SteIsSeparator(end, inst) ? 0 : 1;
    if (SteIsSeparator(end, inst))
        return -1;
    return 0;
}
