/*
 * Opens the global scrap in the Preferences folder. If opening fails in a way that may be due to
 * the file's content, the file is renamed, the usual name is opened again, and an alert gives the
 * new name. Other failures go on to the caller.
 */
#include "app/GlobalScrap.h"

#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/Str255Utils.h"
#include "framework/UnicodeString.h"
#include "platform/dialogs/dialogs.h"
#include "views/DialogLibrary.h"

#include <string>

namespace {

CFileRef ScrapFolder()
{
    CFileRef folder;
    folder.FindFolder(kOnSystemDisk, kPreferencesFolderType, true);
    return folder;
}

CFileRef Named(const CFileRef& folder, const std::string& name)
{
    CString s;
    s.AssignUTF8(name);
    return CFileRef(folder, s);
}

GlobalScrap OpenAt(const CFileRef& ref)
{
    GlobalScrap scrap;
    try {
        scrap.file = new CNoteFile;
        scrap.file->Init(false, false);
        scrap.file->SpecifyFileRef(ref);
        scrap.file->OpenNoteFile(false);
        scrap.database = new CNoteDataBase;
        scrap.database->Init(scrap.file);
    } catch (...) {
        // The database was initialised with the file, so it is deleted before it.
        delete scrap.database;
        delete scrap.file;
        throw;
    }
    return scrap;
}

// Failures that say nothing about the file's content: the file stays where it is.
bool LeavesFileAlone(OSErr error)
{
    return error == kSilentErr || error == memFullErr || error == opWrErr || error == fBsyErr
        || error == permErr || error == wrPermErr || error == afpAccessDenied;
}

// Renames the unreadable file to the first free "KVT Global Scrap (damaged N).quillbox".
std::string MoveAside(CFileRef& file, const CFileRef& folder)
{
    // The first name has no number: "(damaged)" is tried, then "(damaged 2)", "(damaged 3)".
    // Earlier files set aside are thus kept.
    for (int n = 1;; ++n) {
        std::string name = "KVT Global Scrap (damaged";
        if (n > 1)
            name += " " + std::to_string(n);
        name += ").quillbox";
        if (Named(folder, name).Exists())
            continue;
        CString s;
        s.AssignUTF8(name);
        file.Rename(s);
        return name;
    }
}

} // namespace

GlobalScrap OpenGlobalScrapFile()
{
    CFileRef folder = ScrapFolder();
    CFileRef ref = Named(folder, kGlobalScrapName);
    try {
        return OpenAt(ref);
    } catch (const CException& e) {
        // Without a file there is nothing to rename, so the error is passed on.
        if (LeavesFileAlone(e.error) || !ref.Exists())
            throw;
    }
    std::string movedTo = MoveAside(ref, folder);
    // A second failure leaves the function here, before the alert; the renamed file keeps its new
    // name.
    GlobalScrap scrap = OpenAt(Named(folder, kGlobalScrapName));
    Str255 name;
    // ParamText takes Pascal strings, so the name is converted first.
    TerminatedToStr255(name, movedTo.c_str());
    const unsigned char empty[1] = { 0 };
    ParamText(name, empty, empty, empty);
    StandardAlert(kAlertNoteAlert, nullptr, kScrapMovedAsideMessage, 0, 1, 0, 0, 1, 0);
    return scrap;
}
