// quillbox-notes: builds a note file from a text outline (see outline.h), at build time.
//
//   quillbox-notes [--help-file] OUTLINE OUTPUT
//
// The program's resource file is read first (QUILLBOX_SHARE_DIR, as the program finds it), for
// the texts and the help version the database classes use.
#include "platform/resources/resources.h"
#include "tools/notes/builder.h"
#include "tools/notes/outline.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    notes::FileKind kind = notes::FileKind::Sample;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--help-file") {
        kind = notes::FileKind::Help;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: quillbox-notes [--help-file] OUTLINE OUTPUT\n");
        return 2;
    }
    setenv("QUILLBOX_BACKEND", "headless", 0);
    const std::string outlinePath = argv[first], output = argv[first + 1];
    try {
        ResFileRefNum appResources = -1;
        if (qb::res::OpenApplicationResFile(&appResources) != noErr)
            throw std::runtime_error(
                "the program's resource file " + qb::res::ApplicationResFilePath() + " cannot be read");
        if (kind == notes::FileKind::Help)
            notes::UseApplicationHelpVersion();
        std::ifstream in(outlinePath);
        if (!in)
            throw std::runtime_error(outlinePath + ": cannot be read");
        notes::BuildNoteFile(notes::ParseOutline(in, outlinePath), output, kind);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillbox-notes: %s\n", e.what());
        qb::res::CloseAllResFiles();
        return 1;
    }
    // The resources read stay with their files until these close.
    qb::res::CloseAllResFiles();
    return 0;
}
