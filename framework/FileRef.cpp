/*
 * Names a file, folder or package and does the catalog, fork, alias and copying work on it. A
 * reference has one of two forms: the FSRef of the item itself, or the FSRef of its folder plus an
 * owned leaf name, which can name an item that does not exist yet. LookUp turns either form into
 * one FSRef, and methods that need a real item get it through GetFSRef, which raises on failure.
 * Renaming, moving and alias resolution switch to the first form, while deletion leaves the
 * second. The iterator is itself a reference that becomes one folder item after another.
 */
#include "framework/FileRef.h"

#include "framework/Exceptions.h"
#include "framework/ForkCopy.h"
#include "framework/MappedFile.h"
#include "platform/aliases/filedescs.h"
#include "platform/appleevents/aecodes.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"
#include "platform/text/utf.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr OSErr kCoreFoundationErr = -4960;
constexpr const char* kSource = "CFileRef";

// Fetches the name and, when parent is given, the containing folder in a single catalog call. The
// item has to exist.
void NameOf(const FSRef& ref, HFSUniStr255& name, FSRef* parent = nullptr)
{
    RaiseOnOSErr(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, parent));
}

UInt16 NodeFlagsOf(const FSRef& ref)
{
    FSCatalogInfo info;
    // Only the node flags are requested, so the other fields of info must not be read.
    RaiseOnOSErr(FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr));
    return info.nodeFlags;
}

// Closes a fork when the scope ends; errors of the close are raised only by Close().
class ForkGuard {
public:
    explicit ForkGuard(short refNum)
        : itsRefNum(refNum)
    {
    }
    ~ForkGuard()
    {
        if (itsRefNum)
            FSCloseFork(itsRefNum);
    }
    short Get() const { return itsRefNum; }
    void Close()
    {
        // The number is cleared before the close, so when the close fails and raises, the
        // destructor does not close the fork again.
        short r = itsRefNum;
        itsRefNum = 0;
        RaiseOnOSErr(FSCloseFork(r));
    }

private:
    short itsRefNum;
};

} // namespace

// ---- Construction ----

CFileRef::CFileRef() = default;

CFileRef::CFileRef(const FSSpec& spec)
{
    OSErr err = FSpMakeFSRef(&spec, &itsRef);
    // An FSRef can only name an existing item. For a missing one the folder is looked up instead
    // and the spec's name kept as the leaf; if the folder is missing too, that error is raised.
    if (err == fnfErr) {
        FSSpec folder;
        Str255 empty = { 0 };
        RaiseOnOSErr(FSMakeFSSpec(spec.vRefNum, spec.parID, empty, &folder));
        RaiseOnOSErr(FSpMakeFSRef(&folder, &itsRef));
        SetLeaf(new CString(spec.name));
    } else {
        RaiseOnOSErr(err);
    }
}

CFileRef::CFileRef(const CFileRef& other)
    : itsRef(other.itsRef)
{
    // The leaf is copied and not shared, because each reference deletes its own.
    if (other.itsLeafName)
        itsLeafName = new CString(*other.itsLeafName);
}

CFileRef::CFileRef(const FSRef& ref)
    : itsRef(ref)
{
}

CFileRef::CFileRef(const FSRef& folder, ConstStr255Param name)
    : itsRef(folder)
{
    // Neither the name nor the item is looked up here; a bad name shows only when the reference is
    // used.
    SetLeaf(new CString(name));
}
CFileRef::CFileRef(const FSRef& folder, const CString& name)
    : itsRef(folder)
{
    SetLeaf(new CString(name));
}
CFileRef::CFileRef(const FSRef& folder, CFStringRef name)
    : itsRef(folder)
{
    SetLeaf(new CString(name));
}

CFileRef::CFileRef(const CFileRef& folder, ConstStr255Param name)
{
    // The folder's own leaf, if it has one, is resolved first, so the folder must exist although
    // the item named inside it need not.
    folder.GetFSRef(&itsRef);
    SetLeaf(new CString(name));
}

CFileRef::CFileRef(const CFileRef& folder, const CString& name)
{
    folder.GetFSRef(&itsRef);
    SetLeaf(new CString(name));
}

CFileRef::CFileRef(const CFileRef& folder, CFStringRef name)
{
    folder.GetFSRef(&itsRef);
    SetLeaf(new CString(name));
}

CFileRef::CFileRef(CFURLRef url) { SetLeaf(SplitURL(url, &itsRef)); }

CFileRef::CFileRef(const AEDesc& desc)
{
    if (desc.descriptorType == typeFileURL) {
        Size size = AEGetDescDataSize(&desc);
        std::vector<UInt8> bytes(size_t(size > 0 ? size : 0));
        if (size > 0)
            AEGetDescData(&desc, bytes.data(), size);
        CFURLRef url = CFURLCreateWithBytes(
            nullptr, bytes.data(), CFIndex(bytes.size()), kCFStringEncodingUTF8, nullptr);
        if (!url)
            RaiseError(kCoreFoundationErr);
        try {
            // SplitURL may raise, so the URL is released on both ways out.
            SetLeaf(SplitURL(url, &itsRef));
        } catch (...) {
            CFRelease(url);
            throw;
        }
        CFRelease(url);
    } else if (desc.descriptorType == typeFSS) {
        UInt8 bytes[qb::aliases::kFSSpecDescSize];
        FSSpec spec;
        // The data must have exactly the expected size and decode cleanly; any other outcome is
        // raised as errAECorruptData.
        if (AEGetDescDataSize(&desc) != qb::aliases::kFSSpecDescSize
            || AEGetDescData(&desc, bytes, sizeof bytes) != noErr
            || qb::aliases::FSSpecFromBytes(bytes, sizeof bytes, spec) != noErr)
            RaiseError(errAECorruptData);
        // Going through the FSSpec constructor gives a spec of a missing item the folder-and-leaf
        // form.
        CFileRef fromSpec(spec);
        *this = fromSpec;
    } else {
        RaiseError(errAEWrongDataType);
    }
}

CFileRef& CFileRef::operator=(const CFileRef& other)
{
    if (this == &other)
        return *this;
    // Copied before anything is changed, so a failed allocation leaves this reference as it was.
    CString* copy = other.itsLeafName ? new CString(*other.itsLeafName) : nullptr;
    delete itsLeafName;
    itsRef = other.itsRef;
    itsLeafName = copy;
    return *this;
}

CFileRef::~CFileRef() { delete itsLeafName; }

// Takes ownership of the name. Null drops the leaf, after which the reference names itsRef itself,
// so callers that change form must set itsRef too.
void CFileRef::SetLeaf(CString* name)
{
    delete itsLeafName;
    itsLeafName = name;
}

void CFileRef::ClearLeafName() { itsLeafName = nullptr; }

// Splits a URL into its folder, which must exist, and a leaf name, which need not.
// "/Users/Shared/a:b/" gives the folder "/Users/Shared" and the leaf "a/b". The caller owns the
// returned string.
CString* CFileRef::SplitURL(CFURLRef url, FSRef* folder)
{
    std::string path;
    if (!url || !qb::cf::URLGetPath(url, path) || path.empty() || path[0] != '/')
        RaiseError(kCoreFoundationErr);
    // Trailing slashes would leave an empty leaf. A lone "/" is kept, and is refused below because
    // it has no leaf.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    // For "/Notes" the slash is at 0 and the part before it is empty, so the parent is written as
    // "/".
    std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    std::string leaf = path.substr(slash + 1);
    if (leaf.empty() || qb::files::MakeFSRef(parent, *folder) != noErr)
        RaiseError(kCoreFoundationErr);
    // On disk a ':' stands for the catalog's '/'.
    for (char& c : leaf)
        if (c == ':')
            c = '/';
    auto* name = new CString;
    name->AssignUTF8(leaf);
    return name;
}

// ---- Identity ----

OSErr CFileRef::LookUp(FSRef* out) const
{
    // The stored FSRef is handed out without asking the catalog, so success here does not prove
    // that the item still exists.
    if (!itsLeafName) {
        *out = itsRef;
        return noErr;
    }
    if (itsLeafName->GetLength() == 0)
        return bdNamErr;
    // The error is returned, not raised, so that MakeAEDesc can fall back to a URL for a missing
    // item.
    return FSMakeFSRefUnicode(
        &itsRef, UniCharCount(itsLeafName->GetLength()), itsLeafName->GetChars(), kTextEncodingUnknown, out);
}

void CFileRef::GetFSRef(FSRef* out) const { RaiseOnOSErr(LookUp(out)); }

void CFileRef::GetName(CString& out) const
{
    // A stored leaf is returned without touching the disk, so this also works for an item that
    // does not exist.
    if (itsLeafName) {
        out.Assign(*itsLeafName);
        return;
    }
    HFSUniStr255 name;
    NameOf(itsRef, name);
    out.AssignHFSUniStr255(name);
}

std::string CFileRef::GetPath() const
{
    std::string path;
    RaiseOnOSErr(qb::files::PathOf(itsRef, path));
    if (itsLeafName) {
        std::string leaf;
        RaiseOnOSErr(qb::files::UnicodeToDiskName(
            itsLeafName->GetChars(), UniCharCount(itsLeafName->GetLength()), leaf));
        // The root already ends in a slash: "/" and "Notes" give "/Notes", not "//Notes".
        if (path != "/")
            path += '/';
        path += leaf;
    }
    return path;
}

CFURLRef CFileRef::CopyURL() const
{
    std::string path;
    try {
        path = GetPath();
    } catch (const CException&) {
        RaiseError(kCoreFoundationErr);
    }
    // Only a reference without a leaf is asked whether it is a folder. With a leaf the item may be
    // missing, and IsFolder would raise.
    bool isDirectory = !itsLeafName && IsFolder();
    CFURLRef url = qb::cf::URLCreateFromPath(path, isDirectory);
    if (!url)
        RaiseError(kCoreFoundationErr);
    return url;
}

void CFileRef::GetPOSIXPath(CString& out) const
{
    CFURLRef url = CopyURL();
    std::string path;
    bool ok = qb::cf::URLGetPath(url, path);
    // Released before the result is tested, so the error path does not leak the URL.
    CFRelease(url);
    if (!ok)
        RaiseError(kCoreFoundationErr);
    out.AssignUTF8(path);
}

OSErr CFileRef::GetFSSpec(FSSpec* out) const
{
    FSSpec folder;
    RaiseOnOSErr(FSGetCatalogInfo(&itsRef, kFSCatInfoNone, nullptr, nullptr, &folder, nullptr));
    if (!itsLeafName) {
        *out = folder;
        return noErr;
    }
    FSCatalogInfo info;
    // The folder's own node ID serves as the parent ID in the item's FSSpec, together with its
    // volume.
    RaiseOnOSErr(
        FSGetCatalogInfo(&itsRef, kFSCatInfoNodeID | kFSCatInfoVolume, &info, nullptr, nullptr, nullptr));
    Str255 name;
    itsLeafName->GetPString(name);
    // A name that Mac OS Roman cannot hold has no FSSpec: its display form could name another
    // item.
    if (!CString(name).Equals(*itsLeafName))
        RaiseError(bdNamErr);
    OSErr err = FSMakeFSSpec(info.volume, SInt32(info.nodeID), name, out);
    // A missing item is an ordinary answer: FSMakeFSSpec has still filled in the spec, which can
    // be used to create the file. Other errors are raised.
    if (err == fnfErr)
        return fnfErr;
    RaiseOnOSErr(err);
    return noErr;
}

void CFileRef::MakeAEDesc(AEDesc* out) const
{
    FSRef ref;
    // An existing item is described by its FSRef; one that cannot be looked up is described by the
    // text of its file URL.
    if (LookUp(&ref) == noErr) {
        RaiseOnOSErr(AECreateDesc(typeFSRef, &ref, sizeof ref, out));
        return;
    }
    CFURLRef url = CopyURL();
    std::string text = qb::cf::URLText(url);
    CFRelease(url);
    RaiseOnOSErr(AECreateDesc(typeFileURL, text.data(), Size(text.size()), out));
}

void CFileRef::GetParent(CFileRef& out) const
{
    if (itsLeafName) {
        // With a leaf, itsRef already is the parent. The result is built as a temporary first, so
        // out may be this same reference.
        out = CFileRef(itsRef);
        return;
    }
    HFSUniStr255 name;
    FSRef parent;
    NameOf(itsRef, name, &parent);
    out = CFileRef(parent);
}

bool CFileRef::Exists() const
{
    try {
        // The answer is ignored; the call serves only to make the catalog look the item up. The
        // errors for a missing file, folder or volume give false, and others, such as a refused
        // name, are raised.
        IsFolder();
        return true;
    } catch (const CException& e) {
        if (e.error == fnfErr || e.error == dirNFErr || e.error == nsvErr)
            return false;
        throw;
    }
}

bool CFileRef::IsFolder() const
{
    FSRef ref;
    GetFSRef(&ref);
    return (NodeFlagsOf(ref) & kFSNodeIsDirectoryMask) != 0;
}

bool CFileRef::IsVolumeRoot() const
{
    FSRef ref;
    GetFSRef(&ref);
    FSCatalogInfo info;
    RaiseOnOSErr(FSGetCatalogInfo(&ref, kFSCatInfoParentDirID, &info, nullptr, nullptr, nullptr));
    // A volume's root directory is recognised by the reserved parent ID fsRtParID.
    return info.parentDirID == UInt32(fsRtParID);
}

bool CFileRef::IsInTrash() const
{
    // Looked up without creating anything: a volume without a Trash holds nothing in it.
    std::string path;
    try {
        path = GetPath();
    } catch (const CException&) {
        // An item whose path cannot be found counts as not in the Trash.
        return false;
    }
    return qb::files::IsInTrash(path);
}

bool CFileRef::IsSameFile(const CFileRef& other) const
{
    // Packages are resolved on copies, so neither reference is changed by the comparison.
    CFileRef a(*this), b(other);
    if (a.Exists() && a.IsPackage())
        ResolveDatabasePackage(a, CFileRef(*this));
    if (b.Exists() && b.IsPackage())
        ResolveDatabasePackage(b, CFileRef(other));
    bool aExists = a.Exists(), bExists = b.Exists();
    if (aExists != bExists)
        return false;
    if (aExists) {
        FSRef ra, rb;
        a.GetFSRef(&ra);
        b.GetFSRef(&rb);
        return FSCompareFSRefs(&ra, &rb) == noErr;
    }
    // Neither item exists, so the folders and the leaf names are compared instead. If either side
    // has no leaf, the answer is false.
    return FSCompareFSRefs(&a.itsRef, &b.itsRef) == noErr && a.itsLeafName && b.itsLeafName
        && a.itsLeafName->Equals(*b.itsLeafName);
}

bool CFileRef::ResolveAliasFile(bool withoutInteraction)
{
    FSRef ref;
    GetFSRef(&ref);
    Boolean isFolder = false, wasAliased = false;
    if (withoutInteraction)
        RaiseOnOSErr(
            FSResolveAliasFileWithMountFlags(&ref, true, &isFolder, &wasAliased, kResolveAliasFileNoUI));
    else
        RaiseOnOSErr(FSResolveAliasFile(&ref, true, &isFolder, &wasAliased));
    // The reference takes the plain FSRef form even when the item was no alias; the return value
    // tells the two cases apart. A failed resolution raises earlier and leaves the reference
    // unchanged.
    SetLeaf(nullptr);
    itsRef = ref;
    return wasAliased;
}

// ---- Making and removing items ----

void CFileRef::CreateFile(OSType creator, OSType type)
{
    if (!FW_CHECK(itsLeafName, kSource))
        return;
    RaiseOnOSErr(FSCreateFileUnicode(&itsRef, UniCharCount(itsLeafName->GetLength()), itsLeafName->GetChars(),
        kFSCatInfoNone, nullptr, nullptr, nullptr));
    // The other Finder fields are read and written back unchanged. When either code is given both
    // are stored, so a zero replaces the existing value; CreateResFile skips zeros instead.
    if (creator || type) {
        UInt8 info[16];
        GetFinderInfo(info);
        FInfo f;
        qb::files::ReadFInfo(info, f);
        f.fdType = type;
        f.fdCreator = creator;
        qb::files::WriteFInfo(f, info);
        SetFinderInfo(info);
    }
}

void CFileRef::CreateResFile(OSType creator, OSType type)
{
    // Parent and name are obtained through the getters, so this works for both forms of reference,
    // unlike CreateFile, which needs a leaf.
    CFileRef folder;
    GetParent(folder);
    CString name;
    GetName(name);
    FSRef folderRef;
    folder.GetFSRef(&folderRef);
    FSCreateResFile(&folderRef, UniCharCount(name.GetLength()), name.GetChars(), kFSCatInfoNone, nullptr,
        nullptr, nullptr);
    // FSCreateResFile returns nothing, so its outcome has to be read from ResError before another
    // Resource Manager call.
    RaiseOnResError();
    if (creator || type) {
        UInt8 info[16];
        GetFinderInfo(info);
        FInfo f;
        qb::files::ReadFInfo(info, f);
        if (type)
            f.fdType = type;
        if (creator)
            f.fdCreator = creator;
        qb::files::WriteFInfo(f, info);
        SetFinderInfo(info);
    }
}

void CFileRef::CreateFolder()
{
    if (!FW_CHECK(itsLeafName, kSource))
        return;
    RaiseOnOSErr(FSCreateDirectoryUnicode(&itsRef, UniCharCount(itsLeafName->GetLength()),
        itsLeafName->GetChars(), kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr));
}

namespace {

// Deletes the items of a folder, then the folder. Symbolic links are items of their own
// (the catalog reports them as files), so they are removed, never followed. Each pass walks
// the folder afresh; a pass that finds items but deletes none ends the deletion with the error.
void DeleteTree(const FSRef& item)
{
    if (NodeFlagsOf(item) & kFSNodeIsDirectoryMask) {
        for (;;) {
            FSIterator iterator = nullptr;
            RaiseOnOSErr(FSOpenIterator(&item, kFSIterateFlat, &iterator));
            bool sawAny = false, deletedAny = false;
            OSErr failure = noErr;
            try {
                for (;;) {
                    FSRef refs[40];
                    ItemCount count = 0;
                    Boolean containerChanged = false;
                    OSErr err = FSGetCatalogInfoBulk(iterator, 40, &count, &containerChanged, kFSCatInfoNone,
                        nullptr, refs, nullptr, nullptr);
                    if (err == errFSNoMoreItems)
                        break;
                    RaiseOnOSErr(err);
                    for (ItemCount i = 0; i < count; ++i) {
                        sawAny = true;
                        // One item that cannot be deleted does not stop the others. The first such
                        // error is kept, in case the whole pass gets nowhere.
                        try {
                            DeleteTree(refs[i]);
                            deletedAny = true;
                        } catch (const CException& e) {
                            if (failure == noErr)
                                failure = e.error;
                        }
                    }
                    if (containerChanged)
                        break; // start over with a fresh walk
                }
            } catch (...) {
                // The iterator is closed before the error travels on, since each level of the
                // recursion holds one open.
                FSCloseIterator(iterator);
                throw;
            }
            FSCloseIterator(iterator);
            // A pass that finds nothing is the only way out of the loop to the deletion of the
            // folder itself.
            if (!sawAny)
                break;
            // Without this test a folder of undeletable items would be walked forever. If at least
            // one item went, another pass is tried, which also retries the ones that failed.
            if (!deletedAny)
                RaiseError(failure != noErr ? failure : OSErr(fBsyErr));
        }
    }
    RaiseOnOSErr(FSDeleteObject(&item));
}

} // namespace

void CFileRef::Delete()
{
    FSRef item;
    GetFSRef(&item);
    // Afterwards the reference names the deleted item by its folder and name.
    HFSUniStr255 name;
    FSRef parent;
    // Name and parent must be read now, because the catalog can no longer supply them once the
    // item is gone. A reference with a leaf already holds both.
    if (!itsLeafName)
        NameOf(item, name, &parent);
    DeleteTree(item);
    if (!itsLeafName) {
        // With the folder and leaf in place, Exists gives false and CreateFile can make the item
        // again through the same reference.
        itsRef = parent;
        SetLeaf(new CString(name));
    }
}

void CFileRef::Rename(ConstStr255Param name) { Rename(CString(name)); }

void CFileRef::Rename(const CString& name)
{
    FSRef item, renamed;
    GetFSRef(&item);
    RaiseOnOSErr(FSRenameUnicode(
        &item, UniCharCount(name.GetLength()), name.GetChars(), kTextEncodingUnknown, &renamed));
    // The rename returns a fresh FSRef, which replaces both the old one and the leaf that still
    // spells the old name.
    SetLeaf(nullptr);
    itsRef = renamed;
}

void CFileRef::MoveTo(const CFileRef& folder)
{
    FSRef item, destination, moved;
    GetFSRef(&item);
    // The destination must be an existing folder. The reference follows the item only after the
    // move has succeeded.
    folder.GetFSRef(&destination);
    RaiseOnOSErr(FSMoveObject(&item, &destination, &moved));
    SetLeaf(nullptr);
    itsRef = moved;
}

// ---- Forks ----

short CFileRef::OpenResFile(SInt8 permission) const
{
    FSRef ref;
    GetFSRef(&ref);
    short refNum = FSOpenResFile(&ref, permission);
    // A result of -1 means failure, and the cause is in ResError. If that reads 0, resFNotFound is
    // raised so that the error is never empty.
    if (refNum == -1) {
        OSErr err = ResError();
        RaiseError(err ? err : OSErr(resFNotFound));
    }
    return refNum;
}

short CFileRef::OpenDataFork(SInt8 permission) const
{
    FSRef ref;
    GetFSRef(&ref);
    HFSUniStr255 fork;
    // The fork's name is asked of the File Manager, because FSOpenFork identifies forks by name.
    FSGetDataForkName(&fork);
    FSIORefNum refNum = 0;
    RaiseOnOSErr(FSOpenFork(&ref, fork.length, fork.unicode, permission, &refNum));
    return refNum;
}

short CFileRef::OpenResourceFork(SInt8 permission) const
{
    FSRef ref;
    GetFSRef(&ref);
    HFSUniStr255 fork;
    FSGetResourceForkName(&fork);
    FSIORefNum refNum = 0;
    RaiseOnOSErr(FSOpenFork(&ref, fork.length, fork.unicode, permission, &refNum));
    return refNum;
}

// Maps the file into memory for a caller who then owns the result. Null is no error but a sign to
// read the fork in the ordinary way, as CopyDataFork does.
MappedFile* CFileRef::MapFile() const
{
    try {
        std::string path = GetPath();
        auto* mapped = new MappedFile(path.c_str());
        // Only a file whose data fork is the whole file is mapped: the bytes of an AppleSingle
        // container are not its data fork.
        FSRef ref;
        GetFSRef(&ref);
        FSCatalogInfo info;
        if (FSGetCatalogInfo(&ref, kFSCatInfoDataSizes, &info, nullptr, nullptr, nullptr) != noErr
            || info.dataLogicalSize != mapped->GetLength()) {
            delete mapped;
            return nullptr;
        }
        return mapped;
    } catch (const CException&) {
        return nullptr;
    }
}

void CFileRef::FlushVolume() const
{
    FSRef ref;
    // The volume is found through the item, so the item must still exist.
    GetFSRef(&ref);
    FSCatalogInfo info;
    RaiseOnOSErr(FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr));
    RaiseOnOSErr(FSFlushVolume(info.volume));
}

void CFileRef::FindFolder(short volume, OSType folderType, bool create)
{
    FSRef found;
    RaiseOnOSErr(FSFindFolder(volume, folderType, create, &found));
    SetLeaf(nullptr);
    itsRef = found;
}

AliasHandle CFileRef::NewAlias(const CFileRef* relative) const
{
    FSRef target, from;
    GetFSRef(&target);
    // The optional reference is the item the alias is made relative to; it has to exist as well,
    // or its lookup raises. The caller owns the new alias handle.
    if (relative)
        relative->GetFSRef(&from);
    AliasHandle alias = nullptr;
    RaiseOnOSErr(FSNewAlias(relative ? &from : nullptr, &target, &alias));
    return alias;
}

void CFileRef::MakeAliasFile(CFileRef& aliasFile, bool relative) const
{
    UInt8 info[16];
    GetFinderInfo(info);
    FInfo f;
    qb::files::ReadFInfo(info, f);
    // The alias file takes over the target's type and creator, except that an application's type
    // becomes "adrp". Its flags are replaced outright, so the target's other flags are not carried
    // over.
    if (f.fdType == FourCC("APPL"))
        f.fdType = FourCC("adrp");
    f.fdFlags = kIsAlias;
    qb::files::WriteFInfo(f, info);

    // These three record how far the work has got, so the handler below undoes only what was done.
    bool created = false;
    short resFile = -1;
    AliasHandle alias = nullptr;
    try {
        aliasFile.CreateResFile(FourCC("TEMP"), FourCC("TEMP"));
        created = true;
        // Replaces the temporary type and creator with the information prepared above.
        aliasFile.SetFinderInfo(info);
        // Made only after the file exists, because a relative alias needs an FSRef of the alias
        // file.
        alias = NewAlias(relative ? &aliasFile : nullptr);
        resFile = aliasFile.OpenResFile(fsRdWrPerm);
        CString name;
        aliasFile.GetName(name);
        Str255 pName;
        name.GetPString(pName);
        // AddResource adds to the current resource file, so that is switched for the call and then
        // put back.
        short saved = CurResFile();
        UseResFile(resFile);
        AddResource(reinterpret_cast<Handle>(alias), FourCC("alis"), 0, pName);
        // Read before the switch back, because UseResFile sets ResError anew.
        OSErr err = ResError();
        UseResFile(saved);
        RaiseOnOSErr(err);
        alias = nullptr; // the resource file owns it now
        CloseResFile(resFile);
        // Marked as closed before the result is checked, so an error from the close does not make
        // the handler close it again.
        resFile = -1;
        RaiseOnResError();
    } catch (...) {
        if (resFile != -1)
            CloseResFile(resFile);
        if (created) {
            // A failure to remove the half-made file is swallowed, so that the caller gets the
            // original error.
            try {
                aliasFile.Delete();
            } catch (const CException&) {
            }
        }
        if (alias)
            DisposeHandle(reinterpret_cast<Handle>(alias));
        throw;
    }
}

void CFileRef::CopyFile(CFileRef& destination) const
{
    // The data fork goes first because this step creates a missing destination, which the resource
    // fork step then opens.
    CopyDataFork(destination);
    if (HasResourceFork()) {
        CopyResourceFork(destination);
    } else if (destination.HasResourceFork()) {
        // A destination that had a resource fork of its own keeps none of it.
        ForkGuard out(destination.OpenResourceFork(fsWrPerm));
        RaiseOnOSErr(FSSetForkSize(out.Get(), fsFromStart, 0));
        out.Close();
    }
}

void CFileRef::CopyDataFork(CFileRef& destination) const
{
    // A new destination gets the source's creator and type; an existing one keeps its own.
    if (!destination.Exists())
        destination.CreateFile(GetCreator(), GetFileType());
    std::unique_ptr<MappedFile> mapped(MapFile());
    // A mapped file is written in one call. Otherwise the data is copied from fork to fork below.
    if (mapped) {
        ForkGuard out(destination.OpenDataFork(fsWrPerm));
        ByteCount written = 0;
        RaiseOnOSErr(
            FSWriteFork(out.Get(), fsFromStart, 0, mapped->GetLength(), mapped->GetBytes(), &written));
        // The destination ends where the source does, also when it was longer before.
        RaiseOnOSErr(FSSetForkSize(out.Get(), fsFromStart, SInt64(mapped->GetLength())));
        out.Close();
        return;
    }
    ForkGuard in(OpenDataFork(fsRdPerm));
    ForkGuard out(destination.OpenDataFork(fsWrPerm));
    CopyForkData(in.Get(), out.Get());
    // Closed explicitly because the guards' destructors ignore errors, and a failed close of the
    // destination may mean lost data.
    in.Close();
    out.Close();
}

void CFileRef::CopyResourceFork(CFileRef& destination) const
{
    // Repeated here so that the resource fork can also be copied on its own.
    if (!destination.Exists())
        destination.CreateFile(GetCreator(), GetFileType());
    ForkGuard in(OpenResourceFork(fsRdPerm));
    ForkGuard out(destination.OpenResourceFork(fsWrPerm));
    CopyForkData(in.Get(), out.Get());
    in.Close();
    out.Close();
}

// ---- Iteration ----

CFileRefIterator::CFileRefIterator(const CFileRef& folder)
    : CFileRef(folder)
{
    // Kept apart from the inherited reference, which Next overwrites with the current item; Reset
    // needs the folder again.
    folder.GetFSRef(&itsFolder);
}

CFileRefIterator::~CFileRefIterator()
{
    if (itsIterator)
        FSCloseIterator(itsIterator);
}

void CFileRefIterator::Reset()
{
    if (itsIterator) {
        FSIterator old = itsIterator;
        // Cleared before closing, so an error from the close does not leave the destructor a stale
        // iterator.
        itsIterator = nullptr;
        RaiseOnOSErr(FSCloseIterator(old));
    }
    RaiseOnOSErr(FSOpenIterator(&itsFolder, kFSIterateFlat, &itsIterator));
    // Until the next call to Next, the object names the folder itself again.
    CFileRef::operator=(CFileRef(itsFolder));
}

bool CFileRefIterator::Next()
{
    // The first call opens the walk, so Reset is needed only to start over.
    if (!itsIterator)
        Reset();
    FSRef ref;
    ItemCount count = 0;
    Boolean changed = false;
    OSErr err = FSGetCatalogInfoBulk(
        itsIterator, 1, &count, &changed, kFSCatInfoNone, nullptr, &ref, nullptr, nullptr);
    // At the end the object still names the last item found, so callers must go by the return
    // value.
    if (err == errFSNoMoreItems)
        return false;
    RaiseOnOSErr(err);
    if (count == 0)
        return false;
    // Replaces only the inherited reference; the iterator and the stored folder stay as they are.
    CFileRef::operator=(CFileRef(ref));
    return true;
}
