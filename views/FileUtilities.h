// The utility library's files, resources and Finder part: where an item lies, fork copies,
// resource replacement, legal and unique file names, Adler-32 checksums, file classification,
// extensions by file type, and the few events sent to the file manager and other programs.
#pragma once

#include "framework/FileRef.h"
#include "framework/ForkCopy.h" // CopyForkData
#include "platform/process/processes.h"
#include "platform/resources/resources.h"

// ---- Items and folders ----
SInt32 GetFolderIDOfFile(const FSSpec& spec);
bool IsInTrash(const FSSpec& spec); // never creates a Trash
bool IsTrashFolder(const FSSpec& spec);
bool IsFileLocked(const FSSpec& spec);
// "Disk/Work/Notes/" for the folder Notes; a path too long for 255 characters is
// errFSNameTooLong with an empty result, never a shortened path.
OSErr GetFullPath(SInt32 dirID, SInt16 vRefNum, Str255 out);
OSErr GetDirectoryName(SInt32 dirID, SInt16 vRefNum, Str255 out);
bool EqualFileSpecs(const FSSpec& a, const FSSpec& b);

// ---- Resources (in the current resource file) ----
OSErr CheckResErrorIgnoringNotFound();
void RemoveResourceIfPresent(ResType type, ResID id);
OSErr ReplaceResource(Handle data, ResType type, ResID id, ConstStr255Param name);

// ---- Names ----
void GetFileExtension(ConstStr255Param name, Str255 extension);
// At most 31 characters, no control characters, "/" or ":", no trailing spaces, and never
// "." or ".." (a name of periods only becomes empty).
void MakeLegalFileName(Str255 name);
void MakeLegalFileName(CString& name);
// The legal form of the name, or a numbered form of it, that names no item in the folder yet.
// False when the numbers up to 99 are taken too (or nothing legal is left of the name).
bool MakeUniqueFileSpec(const FSSpec& folder, ConstStr255Param name, FSSpec* out);
bool MakeUniqueFileRef(const CFileRef& folder, const CString& name, CFileRef& out);
void FixFileExtension(const CFileRef& file, CString& out);

// ---- Checksums ----
UInt32 Adler32Update(const void* bytes, long length, UInt32 value);
UInt32 Adler32OfHandle(Handle h);
UInt32 Adler32OfFile(const CFileRef& file);

// ---- Classification ----
enum FileKind : short {
    kFileKindUnknown = 1,
    kFileKindText = 2,
    kFileKindPicture = 3,
    kFileKindMovie = 4,
    kFileKindHTML = 5,
    kFileKindBinary = 6,
    kFileKindRTF = 7,
};
FileKind ClassifyFile(const CFileRef& file, bool deep);

// ---- The file manager and other programs ----
// Opening never runs a program, a script or a desktop entry: such items raise permErr.
void OpenFileInFinder(const CFileRef& file, bool wait);
void RevealFileInFinder(const CFileRef& file);
void SendFinderFileEvent(const CFileRef& file, bool reveal, bool wait);
bool GetAppProperty(const ProcessSerialNumber& process, DescType property, DescType desiredType, AEDesc* out);
bool GetAppPropertyString(const ProcessSerialNumber& process, DescType property, Str255 out);
