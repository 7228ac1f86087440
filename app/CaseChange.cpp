// Case changes of a text pane's selection, byte for byte within each script run.
#include "app/CaseChange.h"

#include "platform/memory/memory.h"
#include "platform/text/case.h"
#include "textengine/flavors/scrap.h"
#include "textengine/storage/finding.h"
#include "textpanes/SteText.h"

#include <cstring>
#include <vector>

namespace {

bool IsWhiteSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xCA; }

uint8_t CaseOf(uint8_t c, bool upper, ScriptCode script)
{
    char b = char(c);
    if (upper)
        UppercaseText(&b, 1, script);
    else
        LowercaseText(&b, 1, script);
    return uint8_t(b);
}

} // namespace

void ChangeCaseOfSelection(CSteText& pane, long command)
{
    long start = 0, end = 0;
    pane.GetSelectionRange(start, end);
    if (start >= end)
        return;
    SteInstance* engine = pane.GetEngine();
    Handle text = pane.CopyTextRange(start, end);
    if (!text)
        return;
    std::vector<uint8_t> bytes(size_t(GetHandleSize(text)));
    std::memcpy(bytes.data(), *text, bytes.size());
    DisposeHandle(text);
    std::vector<uint8_t> changed = bytes;

    // Within each script run a byte maps alone; a script without a single-byte encoding
    // changes nothing, so its multi-byte characters stay whole.
    bool afterSpace = true;
    for (long at = start; at < end;) {
        SInt32 runStart = 0, runEnd = 0;
        ScriptCode script = engine ? SteRunBoundsAndScript(SInt32(at), &runStart, &runEnd, engine) : 0;
        long stop = runEnd > at ? (runEnd < end ? long(runEnd) : end) : end;
        for (; at < stop; ++at) {
            uint8_t& c = changed[size_t(at - start)];
            bool upper = command == cmdUpperCase || (command == cmdCapitalise && afterSpace);
            bool space = IsWhiteSpace(c);
            if (!space)
                c = CaseOf(c, upper, script);
            afterSpace = space;
        }
    }

    // Each stretch of changed bytes is replaced with its own styles; the first replacement
    // opens the undo step and the others continue it.
    bool continued = false;
    for (size_t i = 0; i < changed.size();) {
        if (changed[i] == bytes[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < changed.size() && changed[j] != bytes[j])
            ++j;
        const long from = start + long(i), to = start + long(j);
        Handle styl = NewHandle(0);
        if (styl && engine
            && SteCopyRangeAsScrap(SInt32(from), SInt32(to), nullptr, styl, nullptr, engine) != noErr) {
            DisposeHandle(styl);
            styl = nullptr;
        }
        try {
            pane.ReplaceRange(from, to, changed.data() + i, long(j - i), styl, continued);
        } catch (...) {
            if (styl)
                DisposeHandle(styl);
            throw;
        }
        if (styl)
            DisposeHandle(styl);
        continued = true;
        i = j;
    }
    if (continued)
        pane.SetSelection(start, end, true);
}
