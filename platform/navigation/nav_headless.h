// Test API of the file dialogs on the headless backend, in the style of
// platform/backend/headless.h. Each dialog takes the next scripted answer; a dialog without one
// is cancelled. The item hits reach the event procedure as clicks in the custom area before
// the dialog ends.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qb::headless {

struct FileDialogAnswer {
    bool accept = true;
    // Open: the files chosen; save: the file to save as (its folder must exist); choose folder:
    // the folder.
    std::vector<std::string> paths;
    std::vector<SInt16> itemHits; // custom-area items clicked, in order
};
void AnswerFileDialog(const FileDialogAnswer& answer);
inline void ChooseInFileDialog(
    const std::vector<std::string>& paths, const std::vector<SInt16>& itemHits = {})
{
    AnswerFileDialog(FileDialogAnswer { true, paths, itemHits });
}
inline void CancelFileDialog(const std::vector<SInt16>& itemHits = {})
{
    AnswerFileDialog(FileDialogAnswer { false, {}, itemHits });
}
size_t PendingFileDialogAnswers();

// What a dialog showed.
struct FileDialogShown {
    enum class Kind { Open, Save, ChooseFolder };
    Kind kind = Kind::Open;
    std::string folder; // where it opened (empty: nowhere in particular)
    std::string saveName; // UTF-8
    std::string title, message; // UTF-8
    std::vector<OSType> types; // the type list of an open dialog
    bool multiple = false;
    bool customArea = false; // a "DITL" was added
    Rect customRect; // the negotiated area
};
std::vector<FileDialogShown> FileDialogsShown();

void ResetFileDialogs();

} // namespace qb::headless
