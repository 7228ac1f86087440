// Test API of the scripted input method of the headless backend: it plays composing and
// confirming to the active document as a system input method would.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <vector>

namespace qb::inputmethod::headless {

// A stretch of the composed text, in characters: underlined, or highlighted (being converted).
struct Segment {
    int start = 0;
    int end = 0;
    bool highlighted = false;
};

// The composed text is now `utf8` with the caret before character `cursor`. Answers the
// client's status.
OSStatus Compose(const std::string& utf8, int cursor, const std::vector<Segment>& segments = {});
// Composing ends with nothing confirmed.
OSStatus Cancel();
// Confirms `utf8` (replacing what was being composed).
OSStatus Confirm(const std::string& utf8);

// What the input method learnt: the caret rectangle it would place its window at (global), and
// the selected text it reads around the caret (UTF-8).
bool CaretRect(Rect* global);
std::string Surrounding();
// Times the input method was reset (FixTSMDocument) and whether a document is active.
int ResetCount();
bool Focused();

} // namespace qb::inputmethod::headless
