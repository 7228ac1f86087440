// CFileRef: names an item of the file system for the whole program, also before it exists (a
// folder plus a Unicode leaf name). Converts from and to FSSpec, URL, Apple event descriptors
// and aliases; creates, deletes, renames, moves and copies items; opens forks and resource
// files; maps files into memory. Packages and Finder information: FileRefFinder.cpp.
#pragma once

#include "framework/UnicodeString.h"
#include "platform/aliases/aliases.h"
#include "platform/appleevents/aedesc.h"
#include "platform/files/files.h"
#include "platform/text/cfurl.h"

class MappedFile;

class CFileRef {
public:
    CFileRef();
    explicit CFileRef(const FSSpec& spec);
    CFileRef(const CFileRef& other);
    explicit CFileRef(const FSRef& ref);
    CFileRef(const FSRef& folder, ConstStr255Param name);
    CFileRef(const FSRef& folder, const CString& name);
    CFileRef(const FSRef& folder, CFStringRef name);
    CFileRef(const CFileRef& folder, ConstStr255Param name);
    CFileRef(const CFileRef& folder, const CString& name);
    CFileRef(const CFileRef& folder, CFStringRef name);
    explicit CFileRef(CFURLRef url);
    explicit CFileRef(const AEDesc& desc);
    CFileRef& operator=(const CFileRef& other);
    virtual ~CFileRef();

    void ClearLeafName();
    static CString* SplitURL(CFURLRef url, FSRef* folder);

    void GetFSRef(FSRef* out) const;
    void GetName(CString& out) const;
    void GetPOSIXPath(CString& out) const;
    CFURLRef CopyURL() const;
    OSErr GetFSSpec(FSSpec* out) const;
    void MakeAEDesc(AEDesc* out) const;
    void GetParent(CFileRef& out) const;
    bool Exists() const;
    bool IsFolder() const;
    bool IsVolumeRoot() const;
    bool IsInTrash() const;
    bool IsSameFile(const CFileRef& other) const;
    bool ResolveAliasFile(bool withoutInteraction);
    void CreateFile(OSType creator, OSType type);
    void CreateResFile(OSType creator, OSType type);
    void CreateFolder();
    void Delete();
    void Rename(ConstStr255Param name);
    void Rename(const CString& name);
    void MoveTo(const CFileRef& folder);
    short OpenResFile(SInt8 permission) const;
    short OpenDataFork(SInt8 permission) const;
    short OpenResourceFork(SInt8 permission) const;
    // The data fork mapped into memory; null when it cannot be mapped (an empty fork, or a
    // file whose data fork is not the whole file).
    MappedFile* MapFile() const;
    void FlushVolume() const;
    void FindFolder(short volume, OSType folderType, bool create);
    AliasHandle NewAlias(const CFileRef* relative) const;
    void MakeAliasFile(CFileRef& aliasFile, bool relative) const;
    void CopyFile(CFileRef& destination) const;
    void CopyDataFork(CFileRef& destination) const;
    void CopyResourceFork(CFileRef& destination) const;

    // Packages and Finder information.
    bool IsPackage() const;
    static void ResolveDatabasePackage(CFileRef& out, const CFileRef& package);
    bool ReadPkgInfo(UInt8 info[8]) const;
    void WritePkgInfo(const UInt8 info[8]) const;
    void GetRawFinderInfo(UInt8 info[16]) const;
    void SetRawFinderInfo(const UInt8 info[16]) const;
    void GetFinderInfo(UInt8 info[16]) const;
    void SetFinderInfo(UInt8 info[16]) const;
    short GetLabel() const;
    void SetLabel(short label) const;
    bool IsInvisible() const;
    bool IsLocked() const;
    OSType GetFileType() const;
    OSType GetCreator() const;
    void SetFileType(OSType type) const;
    void SetCreator(OSType creator) const;
    bool HasResourceFork() const;
    void GetDates(UTCDateTime* modified, UTCDateTime* created) const;
    void GetModificationDate(UTCDateTime* out) const;
    void SetModificationDate(const UTCDateTime& date) const;
    void Touch() const;

    // Our own helpers: the path in UTF-8 (the item's, or the one it would have).
    std::string GetPath() const;
    bool HasLeafName() const { return itsLeafName != nullptr; }
    const FSRef& GetStoredFSRef() const { return itsRef; }

private:
    void SetLeaf(CString* name);
    OSErr LookUp(FSRef* out) const; // the item's own FSRef, or its error

    FSRef itsRef; // the item, or its folder when a leaf name is set
    CString* itsLeafName = nullptr; // owned
};

// Iterates over the items of a folder; the base holds the current item.
class CFileRefIterator : public CFileRef {
public:
    explicit CFileRefIterator(const CFileRef& folder);
    ~CFileRefIterator() override;

    void Reset();
    bool Next();

private:
    FSRef itsFolder;
    FSIterator itsIterator = nullptr;
};

// The creator code of the program's files and the types of its note files.
constexpr OSType kApplicationCreator = FourCC("zMK7");
constexpr OSType kNoteFileType = FourCC("zNDB");
constexpr OSType kProtectedNoteFileType = FourCC("zNDX");
