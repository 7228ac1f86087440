// Builds a note file from an outline (outline.h) through the program's own note file and
// database classes, so that what ships is written exactly as the program writes its files.
#pragma once

#include "tools/notes/outline.h"

#include <string>
#include <vector>

namespace notes {

enum class FileKind {
    Sample, // an ordinary note file with its tree, pages and object store
    Help, // the help file: its tree is the help tree, its page texts use the help keys (1 to 398)
};

// The help file carries the help version of the program's resource file ('HVer' 400), as the
// program compares it with the help trees note files keep.
void UseApplicationHelpVersion();

// Writes the note file at `path` (replacing one there, with its data folder). The first topic
// and its first page are current and the topics expanded. Failures raise.
void BuildNoteFile(const std::vector<Node>& outline, const std::string& path, FileKind kind);

} // namespace notes
