// File dialogs without a display: each takes the next scripted answer (none: cancel).
#include "platform/navigation/nav_headless.h"
#include "platform/navigation/navinternal.h"

#include <deque>

namespace {

// Plays a dialog through the same Prepare, ItemHit, Idle and Finish steps as the GTK runner, with
// a script in place of the user. Answers are queued and taken first in, first out, one per dialog,
// and each dialog leaves a record of what it would have shown. Both lists are shared by the whole
// process and carry over between dialogs until ResetFileDialogs clears them.
struct HeadlessDialogs {
    std::deque<qb::headless::FileDialogAnswer> answers;
    std::vector<qb::headless::FileDialogShown> shown;
};

HeadlessDialogs& H()
{
    static HeadlessDialogs h;
    return h;
}

qb::headless::FileDialogShown::Kind KindOf(__NavDialog::Kind k)
{
    using K = qb::headless::FileDialogShown::Kind;
    return k == __NavDialog::Kind::Save        ? K::Save
        : k == __NavDialog::Kind::ChooseFolder ? K::ChooseFolder
                                               : K::Open;
}

} // namespace

namespace qb::nav::detail {

OSStatus RunHeadless(NavDialogRef d)
{
    Prepare(d);
    // Filled after Prepare, so it includes what the procedure changed in its first callbacks.
    qb::headless::FileDialogShown seen;
    seen.kind = KindOf(d->kind);
    seen.folder = d->folder;
    seen.saveName = d->saveName;
    seen.title = d->title.empty() ? d->client : d->title;
    seen.message = d->message;
    seen.types = d->types;
    seen.multiple = (d->flags & kNavAllowMultipleFiles) != 0 && d->kind == __NavDialog::Kind::Open;
    seen.customArea = d->itemList != nullptr;
    seen.customRect = d->customRect;
    H().shown.push_back(seen);

    qb::headless::FileDialogAnswer answer { false, {}, {} };
    if (!H().answers.empty()) {
        answer = H().answers.front();
        H().answers.pop_front();
    }
    for (SInt16 item : answer.itemHits) {
        // Once a click makes the procedure end the dialog, the remaining scripted hits are
        // dropped.
        if (d->endRequest)
            break;
        ItemHit(d, item, Point {});
    }
    if (!d->endRequest)
        Idle(d);
    // The procedure's request beats the script: with endRequest 2, an accepting answer still ends
    // as a cancel.
    bool accept = d->endRequest ? d->endRequest == 1 : answer.accept;
    if (accept && answer.paths.empty())
        accept = false; // nothing to confirm
    Finish(d, accept, accept ? answer.paths : std::vector<std::string> {});
    return noErr;
}

} // namespace qb::nav::detail

namespace qb::headless {

void AnswerFileDialog(const FileDialogAnswer& answer) { H().answers.push_back(answer); }
size_t PendingFileDialogAnswers() { return H().answers.size(); }
std::vector<FileDialogShown> FileDialogsShown() { return H().shown; }

void ResetFileDialogs()
{
    H().answers.clear();
    H().shown.clear();
}

} // namespace qb::headless
