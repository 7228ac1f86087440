// Arbitrary bytes into the engine where outside data arrives: a "SOUP" of objects, a "styl"
// scrap, Unicode text with or without a byte-order mark, and a script of keys, selections,
// undo and redo over the result. Nothing may read outside its data, crash or hang; after each
// input the lines, drawing and hit testing agree with the storage.
#include "textengine/textengine.h"

#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Builds the offscreen world and the instance on the first call and returns the same instance
// afterwards, so only the first input pays for the setup. Whatever one input changes therefore
// carries into the next unless LLVMFuzzerTestOneInput replaces it, as it does with the
// destination, the text and the undo history.
SteInstance* Instance()
{
    static SteInstance* inst = [] {
        static GWorldPtr world = nullptr;
        Rect bounds { 0, 0, 200, 200 };
        NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
        SetGWorld(world, nullptr);
        Rect32 r { 0, 0, 200, 120 };
        SteInstance* i = nullptr;
        SteCreate(&r, &r,
            SteFeatureMask(kSteFeatureUndo) | SteFeatureMask(kSteFeatureMultiUndo)
                | SteFeatureMask(kSteFeatureAutoScroll),
            &i);
        return i;
    }();
    return inst;
}

// The storage invariants every operation keeps; a broken one stops the fuzzer.
void Fail(int line)
{
    std::fprintf(stderr, "storage invariant broken (line %d)\n", line);
    __builtin_trap();
}
// A macro, so that __LINE__ is the line of the condition that failed and not one inside a helper.
#define Check(ok) ((ok) ? (void)0 : Fail(__LINE__))

void CheckStorage(const SteInstance* inst)
{
    const SInt32 len = inst->textLength;
    Check(GetHandleSize(inst->text) == len);
    Check(inst->crCount == SteCountCRs(*inst->text, len));
    const SteRun* runs = SteStyleRunsOf(inst);
    // The run arrays hold one entry more than their count. That sentinel starts at len + 1, so
    // even an empty text has a run, from 0 to 1.
    Check(runs[0].start == 0 && runs[inst->styleRunCount].start == len + 1);
    // Recounts the references from the runs. A table entry that no run uses must have a refCount
    // of zero, and one used by three runs a refCount of three.
    std::vector<SInt32> uses(size_t(inst->styleCount), 0);
    for (SInt32 i = 0; i < inst->styleRunCount; ++i) {
        Check(runs[i].index >= 0 && runs[i].index < inst->styleCount);
        // Neighbouring runs with the same style must have been merged, so equal indexes side by
        // side count as a failure.
        Check(i == 0 || (runs[i - 1].start < runs[i].start && runs[i - 1].index != runs[i].index));
        ++uses[size_t(runs[i].index)];
    }
    for (SInt32 i = 0; i < inst->styleCount; ++i)
        Check(SteStyleTableOf(inst)[i].refCount == uses[size_t(i)]);
    const SteRun* paras = SteParaRunsOf(inst);
    Check(paras[0].start == 0 && paras[inst->paraRunCount].start == len + 1);
    for (SInt32 i = 1; i < inst->paraRunCount; ++i)
        Check(paras[i - 1].start < paras[i].start && SteTextOf(inst)[paras[i].start - 1] == kSteCR);
    const SteLine* lines = SteLinesOf(inst);
    // The line sentinel starts at len, not at len + 1 as for runs. The loop below leaves it out
    // because the single line of an empty text starts and ends at 0.
    Check(lines[0].start == 0 && lines[inst->lineCount].start == len);
    for (SInt32 i = 1; i < inst->lineCount; ++i)
        Check(lines[i - 1].start < lines[i].start);
    for (SteObject* o = inst->firstObject; o != inst->lastObject; o = o->next)
        Check(o->offset < len && SteTextOf(inst)[o->offset] == kSteObjectChar
            && SteStyleEntryAt(o->offset, inst).m.style.object == o);
    // The last object is a sentinel past the text with no character of its own, which is why the
    // loop above stops before it.
    Check(inst->lastObject->offset == len + 1);
    Check(inst->selStart <= inst->selEnd && inst->selEnd <= len);
}

// The lines left by the editing operations' incremental layout are those of a full one.
void CheckLayoutAgainstRecalc(SteInstance* inst)
{
    // Copied with the sentinel, because SteRecalc lays out the same instance again. The sizes are
    // compared first so that the loop cannot index past the copy.
    std::vector<SteLine> before(SteLinesOf(inst), SteLinesOf(inst) + inst->lineCount + 1);
    SteRecalc(inst);
    Check(SInt32(before.size()) == inst->lineCount + 1);
    for (SInt32 i = 0; i <= inst->lineCount; ++i)
        Check(before[size_t(i)].start == SteLinesOf(inst)[i].start
            && before[size_t(i)].origin == SteLinesOf(inst)[i].origin);
}

// Each line ends at its first paragraph end, drawing leaves the storage as it was, and a point
// inside each line hits an offset of that line.
void CheckLinesDrawingAndHits(SteInstance* inst)
{
    const UInt8* text = SteTextOf(inst);
    const SteLine* lines = SteLinesOf(inst);
    for (SInt32 i = 0; i < inst->lineCount; ++i) {
        Check(lines[i].origin <= lines[i + 1].origin);
        for (SInt32 k = lines[i].start; k + 1 < lines[i + 1].start; ++k)
            Check(text[k] != kSteCR);
    }
    SteUpdate(nullptr, inst);
    CheckStorage(inst);
    // Fetched again so that nothing below relies on a pointer taken before the drawing.
    lines = SteLinesOf(inst);
    const Rect32 dest = inst->currentView->destRect;
    UInt8 edge = 0;
    for (SInt32 i = 0; i < inst->lineCount; ++i) {
        SInt32 height = lines[i + 1].origin - lines[i].origin;
        // A line without height has no point inside it to hit.
        if (height <= 0)
            continue;
        Point32 inside { dest.top + lines[i].origin + height / 2, dest.left + 1 };
        SInt32 at = StePointToOffset(inside, &edge, inst);
        Check(at >= lines[i].start && at <= lines[i + 1].start);
        Point32 p;
        SInt16 lineHeight = 0;
        SteOffsetToPoint(lines[i].start, 1, &p, &lineHeight, inst);
        Check(lineHeight >= 0);
    }
    // Points above and left of the text, below and right of it, and far right of its top must
    // still give an offset within the text.
    for (Point32 far :
        { Point32 { -100000, -100000 }, Point32 { 100000, 100000 }, Point32 { dest.top, 100000 } }) {
        SInt32 at = StePointToOffset(far, &edge, inst);
        Check(at >= 0 && at <= inst->textLength);
    }
}

Handle Bytes(const uint8_t* data, size_t size)
{
    Handle h = NewHandle(Size(size));
    if (h && size)
        std::memcpy(*h, data, size);
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no control byte to read.
    if (size < 1 || size > 1 << 16)
        return 0;
    SteInstance* inst = Instance();
    // Scripts also run in destinations past what a 16.16 width holds.
    static const SInt32 kWidths[] = { 200, 200, 33000, 70000 };
    // The first byte steers the run: its low two bits choose the operation, bits 4 and 5 the
    // width, and bit 7 the byte-order mark flag. 0xB2 inserts Unicode text with the flag set into
    // a destination 70000 wide.
    Rect32 dest { 0, 0, 120, kWidths[(data[0] >> 4) & 3] };
    SteSetDestRect(&dest, inst);
    static const char kText[] = "one \x01 two\rthree \x01\rfour five six seven";
    Handle text = Bytes(reinterpret_cast<const uint8_t*>(kText), sizeof kText - 1);
    // The instance takes over this handle, so unlike soup and styl it is not disposed here.
    SteUseText(text, inst);
    SteRecalc(inst);
    const uint8_t* body = data + 1;
    size_t n = size - 1;
    switch (data[0] % 4) {
    case 0: {
        Handle soup = Bytes(body, n);
        SteApplySoupAt(0, soup, inst);
        DisposeHandle(soup);
        break;
    }
    case 1: {
        Handle styl = Bytes(body, n);
        SteApplyStyleScrapAt(0, inst->textLength, styl, inst);
        DisposeHandle(styl);
        break;
    }
    case 2:
        SteInsertFlavors(-1, -1, body, SInt32(n), kSteEncodingUnicode,
            (data[0] & 0x80) ? UInt32(kSteInsertByteOrderMark) : 0u, 0, nullptr, nullptr, inst);
        break;
    default:
        // Pairs of bytes: an action and its argument.
        for (size_t i = 0; i + 1 < n; i += 2) {
            SInt32 arg = body[i + 1];
            switch (body[i] % 8) {
            case 0:
                // The low three bits chose the action, and the high four become modifier bits 8 to
                // 11: 0x20 is a key with modifiers 0x200.
                SteKey(SInt16(arg), UInt16((body[i] & 0xF0) << 4), inst);
                break;
            case 1:
                // Both ends stay within the text but may come reversed: with 9 characters, an arg
                // of 3 gives 3 and 1.
                SteSetSelection(arg % (inst->textLength + 1), (arg * 7) % (inst->textLength + 1), inst);
                break;
            case 2:
                SteUndo(inst);
                break;
            case 3:
                SteRedo(inst);
                break;
            case 4: {
                SteStyle s;
                s.face = Style(arg);
                s.size = SInt16(arg % 30);
                SteSetStyle(kSteModeFace | kSteModeSize | kSteModeToggleFace, &s, inst);
                break;
            }
            case 5: {
                SteRuler r;
                r.leftIndent = Fixed(arg % 50) << 16;
                // A sixteenth of arg in 16.16, so 24 gives a leading of 1.5. The two low bits of
                // arg set the mode flags independently of the size.
                r.leading = Fixed(arg) << 12;
                r.flags = UInt16((arg & 3) << 12);
                SteSetRuler(kSteRulerLeftIndent | kSteRulerLeading, &r, inst);
                break;
            }
            case 6:
                SteClear(inst);
                break;
            default:
                SteInsertObject(
                    FourCC("fuzz"), NewHandle(arg), Point { SInt16(arg % 40), SInt16(arg % 90) }, inst);
                break;
            }
        }
        break;
    }
    CheckStorage(inst);
    // Only the insertion and the script are held to this comparison; the soup and style scrap
    // cases skip it.
    if (data[0] % 4 >= 2)
        CheckLayoutAgainstRecalc(inst);
    CheckLinesDrawingAndHits(inst);
    // Drops the history so that no undo record outlives its input on the shared instance.
    SteClearUndo(inst);
    return 0;
}
