// Lines, paragraphs, script runs and words around an offset; byte and character types.
#include "textengine/storage/finding.h"

#include "textengine/storage/encodings.h"
#include "textengine/storage/lookups.h"

#include "platform/fonts/script.h"

#include <algorithm>

namespace {

// Finds the line, paragraph, run or word around an offset and asks the owner's hooks about words
// and characters. Lines and paragraphs come from the line table, whose entry after the last line
// closes the text. The hooks take 16-bit lengths and offsets, so they see only a window of the
// text: 16383 bytes to either side make at most 32766, which fits in an SInt16. Their answers are
// relative to the start of that window.
constexpr SInt32 kReach = 16383; // how far around an offset the word and type calls look

void Limit(SInt32 offset, SInt32* start, SInt32* end)
{
    *start = std::clamp(*start, offset - kReach, offset);
    *end = std::clamp(*end, offset, offset + kReach);
}

bool StartsAfterCR(SInt32 lineStart, const SteInstance* inst)
{
    // Also works for the closing entry at the end of the text, since only the byte before the
    // start is read.
    return lineStart <= 0 || SteTextOf(inst)[lineStart - 1] == kSteCR;
}

} // namespace

void SteFindLine(SInt32 offset, UInt8 edge, SInt32* start, SInt32* end, const SteInstance* inst)
{
    SInt32 line = SteOffsetToLine(offset, inst);
    const SteLine* lines = SteLinesOf(inst);
    // An offset on a line break belongs to both lines, and edge 0 picks the earlier one. With
    // lines at 0, 10 and 20, offset 10 gives 0 to 10 for edge 0 and 10 to 20 otherwise.
    if (offset == lines[line].start && edge == 0 && offset > 0 && line > 0)
        --line;
    if (start)
        *start = lines[line].start;
    if (end)
        *end = lines[line + 1].start;
}

void SteFindParagraph(SInt32 offset, UInt8 edge, SInt32* start, SInt32* end, const SteInstance* inst)
{
    SInt32 lineStart = 0;
    SteFindLine(offset, edge, &lineStart, nullptr, inst);
    // Searching by the start of the line found above keeps the choice that edge made there.
    SInt32 line = SteOffsetToLine(lineStart, inst);
    const SteLine* lines = SteLinesOf(inst);
    SInt32 first = line;
    while (first > 0 && !StartsAfterCR(lines[first].start, inst))
        --first;
    // Stops at lineCount, the closing entry, so a last paragraph without a CR ends with the text.
    // A final CR belongs to the paragraph it ends.
    SInt32 last = line + 1;
    while (last < inst->lineCount && !StartsAfterCR(lines[last].start, inst))
        ++last;
    if (start)
        *start = lines[first].start;
    if (end)
        *end = lines[last].start;
}

ScriptCode SteFindScriptRun(SInt32 offset, UInt8, SInt32* start, SInt32* end, const SteInstance* inst)
{
    // One enabled script: the whole text is one script run.
    SInt32 s = 0, e = inst->textLength;
    Limit(offset, &s, &e);
    *start = std::max<SInt32>(s, 0);
    *end = std::min(e, inst->textLength);
    return smRoman;
}

ScriptCode SteRunBoundsAndScript(SInt32 offset, SInt32* start, SInt32* end, const SteInstance* inst)
{
    SInt32 run = SteOffsetToRun(offset, inst);
    SInt32 s = 0, e = 0;
    SteGetRunRange(run, &s, &e, inst);
    // Narrowed after the run is known, so a long run may be cut on both sides of the offset.
    Limit(offset, &s, &e);
    *start = s;
    *end = e;
    return SteFontScript(SteStyleTableOf(inst)[SteStyleRunsOf(inst)[run].index].m.style.font);
}

void SteFindWord(SInt32 offset, UInt8 edge, SInt32* start, SInt32* end, SteInstance* inst)
{
    offset = std::clamp<SInt32>(offset, 0, inst->textLength);
    SInt32 s = 0, e = 0;
    ScriptCode script = SteFindScriptRun(offset, edge, &s, &e, inst);
    OffsetTable table = {};
    // Only empty text skips the hook; the zeroed table then gives an empty word at 0.
    if (e > s) {
        // The hook works on a raw pointer into the text, so the handle must not move during the
        // call. The former lock state is put back afterwards.
        Boolean locked = SteSetHandleLock(inst->text, true);
        inst->hooks.wordBreak(reinterpret_cast<Ptr>(SteTextOf(inst) + s), SInt16(e - s), SInt16(offset - s),
            edge != 0, table, script, inst);
        SteSetHandleLock(inst->text, locked);
    }
    if (start)
        *start = s + table[0].offFirst;
    if (end)
        *end = s + table[0].offSecond;
}

SInt16 SteCharByteType(SInt32 offset, SteInstance* inst)
{
    // Without double-byte text each byte is a character of its own, and the hook is not asked.
    if (!(inst->state & kSteStateDoubleByte) || offset < 0 || offset >= inst->textLength)
        return 0;
    SInt32 s = 0, e = 0;
    ScriptCode script = SteRunBoundsAndScript(offset, &s, &e, inst);
    return inst->hooks.charByte(reinterpret_cast<Ptr>(SteTextOf(inst) + s), SInt16(offset - s), script, inst);
}

SInt16 SteCharType(SInt32 offset, SteInstance* inst)
{
    // The end of the text counts as outside, because no character begins there.
    if (offset < 0 || offset >= inst->textLength)
        return 0;
    SInt32 s = 0, e = 0;
    ScriptCode script = SteRunBoundsAndScript(offset, &s, &e, inst);
    return inst->hooks.charType(reinterpret_cast<Ptr>(SteTextOf(inst) + s), SInt16(offset - s), script, inst);
}
