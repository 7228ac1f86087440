/*
 * Finds the help file beside the resource file and opens it once, opening it again only if the
 * remembered reference no longer belongs to that path.
 */
#include "app/HelpFile.h"

#include "database/NoteFile.h"
#include "platform/files/files.h"
#include "platform/resources/resources.h"

#include <unistd.h>

namespace {
short gOpenHelpFile = 0;
}

std::string ApplicationHelpFilePath()
{
    const std::string resources = qb::res::ApplicationResFilePath();
    const size_t slash = resources.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : resources.substr(0, slash)) + "/Help.quillbox";
}

void OpenApplicationHelpFile()
{
    const std::string path = ApplicationHelpFilePath();
    if (gOpenHelpFile && qb::res::PathOfResFile(gOpenHelpFile) == path)
        return;
    gOpenHelpFile = 0;
    // Reset first, so a missing or unopenable file leaves no stale reference behind.
    CNoteFile::SetApplicationHelpFile(0);
    if (::access(path.c_str(), R_OK) != 0)
        return;
    // Opening a resource file makes it the current one.
    const short saved = CurResFile();
    const ResFileRefNum ref = qb::res::OpenResFileAtPath(path, fsRdPerm);
    if (ref != -1) {
        gOpenHelpFile = ref;
        CNoteFile::SetApplicationHelpFile(ref);
    }
    UseResFile(saved);
}
