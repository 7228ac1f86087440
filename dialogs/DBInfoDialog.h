// The database information dialog (DLOG 612): a note file's version, name, dates and path.
#pragma once

#include "views/PDLOGDirector.h"

#include <cstdint>
#include <string>

class CFileRef;
class CNoteFile;

enum : short { kDBInfoDialogID = 612 };
enum : short {
    kDBInfoVersionItem = 4,
    kDBInfoNameItem = 8,
    kDBInfoPathItem = 9,
    kDBInfoCreatedItem = 12,
    kDBInfoModifiedItem = 13,
};

// What the dialog shows of a note file.
struct NoteFileInfo {
    uint16_t version = 0;
    std::string name; // UTF-8
    std::string path; // UTF-8
    uint32_t created = 0; // local seconds since 1904; 0 leaves the item as it is
    uint32_t modified = 0;
};

// The version, name and path of an open note file, and its dates from the file system.
NoteFileInfo NoteFileInfoOf(CNoteFile& file);
// The same of a closed note file, read without a write lock and without changing a byte: an
// old-format file through its reader, any other opened read-only for the moment of reading.
NoteFileInfo ClosedNoteFileInfo(const CFileRef& ref);

class CDlogDBInfo : public CPDLOGDirector {
public:
    void Init(CBureaucrat* supervisor, CNoteFile* file);
    // The same for information gathered elsewhere.
    void InitWithInfo(CBureaucrat* supervisor, const NoteFileInfo& info);
};

// Shows the dialog for a note file, modally.
void ShowDBInfoDialog(CNoteFile* file);
// Shows it, modally, for information gathered elsewhere (a closed note file's).
void ShowDBInfoDialog(const NoteFileInfo& info);
