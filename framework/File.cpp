/*
 * Opens, reads, writes and closes one file's data or resource fork through a file reference that
 * the object owns. A reference has to be specified first, because the forwarding calls go through
 * Ref(), which raises the silent error without one. The base class leaves opening and closing
 * empty; the two subclasses fill them in and keep the open file's number in itsRefNum, where 0
 * means closed. Toolbox error codes are turned into exceptions. Closing an open file, rewriting it
 * whole and flushing its resources also flush the volume.
 */
#include "framework/File.h"

#include "framework/Exceptions.h"
#include "framework/FileSel.h"
#include "framework/ToolboxCalls.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

// ---- CFile ----

CFile::~CFile()
{
    // Closing errors cannot leave a destructor.
    try {
        // During this destructor virtual calls reach only CFile's own Close, which does nothing.
        // That is why each subclass closes its fork in its own destructor, while the file
        // reference still exists.
        CloseFile();
    } catch (const CException&) {
    }
    delete itsFileRef;
}

CFileRef& CFile::Ref()
{
    if (!itsFileRef) {
        // Reported directly and then raised, so even when the user chooses to continue no null
        // reference is used.
        ReportAssertionFailure("itsFileRef", "CFile_", __LINE__);
        RaiseError(kSilentErr);
    }
    return *itsFileRef;
}

void CFile::SpecifyFileRef(const CFileRef& ref)
{
    // The copy is made before the old reference is deleted, so the argument may be the object's
    // own reference.
    auto* copy = new CFileRef(ref);
    delete itsFileRef;
    itsFileRef = copy;
    // A missing item is accepted, so that a file can be specified first and created later.
    if (!itsFileRef->Exists())
        return;
    if (itsFileRef->IsFolder()) {
        // A package is kept as it is, but a plain folder is refused with fnfErr. By then
        // itsFileRef already names that folder.
        if (itsFileRef->IsPackage())
            return;
        RaiseError(fnfErr);
    }
    // An alias file is replaced by its target, so later calls work on the target. Passing false
    // allows the system to interact with the user.
    itsFileRef->ResolveAliasFile(false);
}

void CFile::SpecifyFileSel(CFileSel& selection) { SpecifyFileRef(selection.GetFileRef()); }

void CFile::SpecifyFSSpec(const FSSpec& spec) { SpecifyFileRef(CFileRef(spec)); }

void CFile::Open(SInt8) { }
// Close is virtual, so this reaches the subclass's version.
void CFile::CloseFile() { Close(true); }
bool CFile::IsOpen() { return false; }
bool CFile::IsLocked() { return Ref().IsLocked(); }
bool CFile::Exists() { return Ref().Exists(); }

void CFile::GetName(Str255 out)
{
    CString name;
    Ref().GetName(name);
    name.GetPString(out);
}

void CFile::GetNameString(CString& out) { Ref().GetName(out); }
short CFile::GetLabel() { return Ref().GetLabel(); }
void CFile::SetLabel(short label) { Ref().SetLabel(label); }
OSType CFile::GetType() { return Ref().GetFileType(); }
void CFile::SetType(OSType type) { Ref().SetFileType(type); }
OSType CFile::GetCreator() { return Ref().GetCreator(); }
void CFile::SetCreator(OSType creator) { Ref().SetCreator(creator); }
OSErr CFile::GetFSSpec(FSSpec* out) { return Ref().GetFSSpec(out); }
CFileRef CFile::GetFileRef() { return Ref(); }
void CFile::GetPath(CString& out) { Ref().GetPOSIXPath(out); }
void CFile::CreateFile(OSType creator, OSType type) { Ref().CreateFile(creator, type); }

void CFile::Delete()
{
    // The fork is closed first, since an open file would normally be refused as busy.
    CloseFile();
    Ref().Delete();
}

void CFile::Rename(ConstStr255Param name) { Ref().Rename(name); }
void CFile::RenameString(const CString& name) { Ref().Rename(name); }
void CFile::Close(bool) { }

// ---- CDataFile ----

CDataFile::~CDataFile()
{
    try {
        Close(false);
    } catch (const CException&) {
    }
}

void CDataFile::Open(SInt8 permission) { OpenFork(permission); }

short CDataFile::OpenFork(SInt8 permission)
{
    itsRefNum = Ref().OpenDataFork(permission);
    return itsRefNum;
}

bool CDataFile::IsOpen() { return itsRefNum > 0; }

void CDataFile::Close(bool)
{
    if (!IsOpen())
        return;
    short refNum = itsRefNum;
    // Cleared before the close, so a failing FSClose is not repeated by the destructor.
    itsRefNum = 0;
    RaiseOnOSErr(FSClose(refNum));
    Ref().FlushVolume();
}

void CDataFile::SetLength(long length) { RaiseOnOSErr(SetEOF(itsRefNum, length)); }

long CDataFile::GetLength()
{
    long length = 0;
    RaiseOnOSErr(GetEOF(itsRefNum, &length));
    return length;
}

void CDataFile::SetMark(long offset, short mode) { RaiseOnOSErr(SetFPos(itsRefNum, mode, offset)); }

long CDataFile::GetMark()
{
    long mark = 0;
    RaiseOnOSErr(GetFPos(itsRefNum, &mark));
    return mark;
}

Handle CDataFile::ReadAll()
{
    long length = GetLength();
    Handle h = NewHandle(length);
    if (!h)
        RaiseError(memFullErr);
    try {
        SetMark(0, fsFromStart);
        if (length > 0) {
            // Locked because FSRead gets the bare address of the block, which must not move during
            // the read.
            HLock(h);
            long count = length;
            OSErr err = FSRead(itsRefNum, &count, *h);
            HUnlock(h);
            RaiseOnOSErr(err);
        }
    } catch (...) {
        // The new handle belongs to this method until it returns, so a failure to seek or read
        // must free it.
        DisposeHandle(h);
        throw;
    }
    return h;
}

void CDataFile::Read(void* buffer, long count)
{
    // FSRead returns eofErr when fewer bytes are left than were asked for, so a short read raises.
    long wanted = count;
    RaiseOnOSErr(FSRead(itsRefNum, &wanted, buffer));
}

void CDataFile::WriteAll(Handle data)
{
    SetMark(0, fsFromStart);
    // The caller may have locked the handle already, so its state is saved and put back instead of
    // simply being unlocked.
    SignedByte state = HGetState(data);
    HLock(data);
    long count = long(GetHandleSize(data));
    OSErr err = count > 0 ? FSWrite(itsRefNum, &count, *data) : OSErr(noErr);
    HSetState(data, state);
    RaiseOnOSErr(err);
    // Cuts off what remains of longer old contents: writing 60 bytes over a 100-byte file leaves
    // 40 to drop. An empty handle skips the write and sets the length to 0.
    SetLength(long(GetHandleSize(data)));
    Ref().FlushVolume();
}

void CDataFile::Write(const void* buffer, long count)
{
    long n = count;
    RaiseOnOSErr(FSWrite(itsRefNum, &n, buffer));
}

// ---- CResFile ----

CResFile::~CResFile()
{
    try {
        Close(false);
    } catch (const CException&) {
    }
}

void CResFile::Open(SInt8 permission) { OpenResFile(permission); }

short CResFile::OpenResFile(SInt8 permission)
{
    // When the file is already open and the user continues, the existing number is returned and no
    // second open takes place.
    if (!FW_CHECK(IsOpen() == false, "CResFile_"))
        return itsRefNum;
    itsRefNum = Ref().OpenResFile(permission);
    return itsRefNum;
}

bool CResFile::IsOpen() { return itsRefNum != 0; }

void CResFile::CreateFile(OSType creator, OSType type) { Ref().CreateResFile(creator, type); }

void CResFile::Close(bool)
{
    if (itsRefNum > 0) {
        fw::SetWatchCursor();
        short refNum = itsRefNum;
        itsRefNum = 0;
        // CloseResFile also writes out changed resources, so the volume is flushed only after it.
        CloseResFile(refNum);
        Ref().FlushVolume();
    }
}

void CResFile::UseResFile()
{
    // The file becomes the current resource file and stays so; a caller that needs the previous
    // one must save and restore it.
    if (!FW_CHECK(IsOpen(), "CResFile_"))
        return;
    ::UseResFile(itsRefNum);
    RaiseOnResError();
}

bool CResFile::HasResourceFork() { return Ref().HasResourceFork(); }

void CResFile::Flush()
{
    if (!FW_CHECK(IsOpen(), "CResFile_"))
        return;
    fw::SetWatchCursor();
    // Writes changed resources while the file stays open. ResError is read before the volume flush
    // can disturb it.
    UpdateResFile(itsRefNum);
    RaiseOnResError();
    Ref().FlushVolume();
}
