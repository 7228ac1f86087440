// Test-only: the input script of a whole program run by a test on the headless backend (for
// instance the crash-safety test and the start-up benchmarks), named by QUILLBOX_INPUT_SCRIPT.
// Nothing reads it unless that variable is set. One step per line:
//   wait N      the next step is due N ticks after the one before it
//   window      the steps that follow wait until a document window is shown with the focus
//   settled     the steps that follow wait until the program next looks for an event and finds
//               nothing to handle (every window drawn), and are let go there, before its idle
//               time: a stamp or call right after is made then, keys are delivered then
//   type TEXT   TEXT typed key by key (the characters of the US layout without modifiers)
//   command C   Command and the key of C (a menu key)
//   stamp PATH  appends "<monotonic µs> <peak resident kB>" to PATH when reached; after a wait,
//               that is once the program has handled everything before it and waits for input
//               (steps without a wait between them reach the program in one go, and its
//               event queue keeps only the last 4096 events)
//   repeat N    the steps that follow, N times
// Blank lines and lines starting with "#" are skipped.
#include "platform/backend/headless.h"
#include "platform/backend/keycodes.h"
#include "platform/backend/stamp.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qb::headless {
namespace {

struct Step {
    enum Kind { Type, Command, Stamp, Window, Settled } kind;
    std::string argument;
    uint32_t afterTicks;
};

// The key that types `c` on the US layout without modifiers; -1 when none does.
int KeyFor(char c)
{
    for (unsigned key = 0; key < 128; ++key)
        if (!qb::backend::IsModifierKey(key) && qb::backend::SpecialKeyChar(key) < 0
            && qb::backend::UsLayoutChar(key, 0) == UInt8(c))
            return int(key);
    return -1;
}

bool Queue(const Step& step)
{
    uint32_t after = step.afterTicks;
    switch (step.kind) {
    case Step::Type:
        for (char c : step.argument) {
            int key = KeyFor(c);
            if (key < 0)
                return false;
            KeyDownChar(UInt16(key), UInt8(c), 0, after);
            KeyUp(UInt16(key), 0);
            after = 0;
        }
        return true;
    case Step::Command: {
        int key = step.argument.size() == 1 ? KeyFor(step.argument[0]) : -1;
        if (key < 0)
            return false;
        KeyDown(UInt16(key), cmdKey, after);
        KeyUp(UInt16(key), cmdKey);
        return true;
    }
    case Step::Stamp:
        Call([path = step.argument] { qb::backend::WriteStamp(path); }, after);
        return true;
    case Step::Window:
        AwaitDocumentFocus();
        return true;
    case Step::Settled:
        AwaitNothingToHandle();
        return true;
    }
    return false;
}

} // namespace

bool LoadInputScript(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::vector<Step> before, repeated;
    long repeats = 0;
    uint32_t wait = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        std::vector<Step>& steps = repeats ? repeated : before;
        if (word == "wait") {
            wait += uint32_t(std::strtoul(argument.c_str(), nullptr, 10));
        } else if (word == "repeat" && !repeats) {
            repeats = std::strtol(argument.c_str(), nullptr, 10);
            if (repeats <= 0)
                return false;
        } else if ((word == "window" || word == "settled") && argument.empty()) {
            steps.push_back({ word == "window" ? Step::Window : Step::Settled, argument, 0 });
        } else if ((word == "type" || word == "command" || word == "stamp") && !argument.empty()) {
            const Step::Kind kind = word == "type" ? Step::Type
                : word == "command"                ? Step::Command
                                                   : Step::Stamp;
            steps.push_back({ kind, argument, wait });
            wait = 0;
        } else {
            return false;
        }
    }
    for (const Step& s : before)
        if (!Queue(s))
            return false;
    for (long i = 0; i < repeats; ++i)
        for (const Step& s : repeated)
            if (!Queue(s))
                return false;
    return true;
}

} // namespace qb::headless
