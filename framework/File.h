// The framework's file objects: CFile owns a file reference and forwards naming, Finder and
// life-cycle questions to it; CDataFile reads and writes the data fork; CResFile opens the
// resource fork as a resource file.
#pragma once

#include "framework/FileRef.h"

class CFileSel;

class CFile {
public:
    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile();

    virtual void SpecifyFileRef(const CFileRef& ref);
    virtual void SpecifyFileSel(CFileSel& selection);
    virtual void SpecifyFSSpec(const FSSpec& spec);
    virtual void Open(SInt8 permission);
    virtual void CloseFile();
    virtual bool IsOpen();
    virtual bool IsLocked();
    virtual bool Exists();
    virtual void GetName(Str255 out);
    virtual void GetNameString(CString& out);
    virtual short GetLabel();
    virtual void SetLabel(short label);
    virtual OSType GetType();
    virtual void SetType(OSType type);
    virtual OSType GetCreator();
    virtual void SetCreator(OSType creator);
    virtual OSErr GetFSSpec(FSSpec* out);
    virtual CFileRef GetFileRef();
    virtual void GetPath(CString& out);
    virtual void CreateFile(OSType creator, OSType type);
    virtual void Delete();
    virtual void Rename(ConstStr255Param name);
    virtual void RenameString(const CString& name);
    virtual void Close(bool flag);

    bool HasFileRef() const { return itsFileRef != nullptr; }

protected:
    CFileRef& Ref(); // checks that a file was specified

    CFileRef* itsFileRef = nullptr; // owned
};

class CDataFile : public CFile {
public:
    CDataFile() = default;
    ~CDataFile() override;

    void Open(SInt8 permission) override;
    short OpenFork(SInt8 permission); // Open, answering the fork number
    bool IsOpen() override;
    void Close(bool flag) override;

    void SetLength(long length);
    long GetLength();
    void SetMark(long offset, short mode);
    long GetMark();
    Handle ReadAll(); // the caller owns the handle
    void Read(void* buffer, long count);
    void WriteAll(Handle data);
    void Write(const void* buffer, long count);

    short GetRefNum() const { return itsRefNum; }

private:
    short itsRefNum = 0;
};

class CResFile : public CFile {
public:
    CResFile() = default;
    ~CResFile() override;

    void Open(SInt8 permission) override;
    short OpenResFile(SInt8 permission); // Open, answering the resource file number
    bool IsOpen() override;
    void CreateFile(OSType creator, OSType type) override;
    void Close(bool flag) override;

    void UseResFile();
    bool HasResourceFork();
    void Flush();

    short GetRefNum() const { return itsRefNum; }

private:
    short itsRefNum = 0;
};
