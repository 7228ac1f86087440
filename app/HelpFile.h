// The application's help file, Help.quillbox beside its resource file: a note file whose help
// tree and pages the help databases of the documents read. It is opened read-only into the
// resource chain, just above the application's resource file, once for the process.
#pragma once

#include <string>

std::string ApplicationHelpFilePath();
// Opens the help file when it is not open yet; without one the help tree is looked for in the
// application's resource file. The current resource file stays as it was.
void OpenApplicationHelpFile();
