// Alias records: resolution through the cached target, the Trash refusal, the target's name
// without mounting anything, and where the target lies.
#include "views/Alias.h"

#include "framework/Exceptions.h"
#include "framework/UnicodeString.h"
#include "platform/memory/memory.h"
#include "views/FileUtilities.h"

#include <cstring>

namespace {

// The server and zone names of this computer, empty until first needed.
Str255 gThisServer = { 0 };
Str255 gThisZone = { 0 };

// Compares Pascal strings exactly, case included. The lengths are compared first, so memcmp runs
// only over text that both have.
bool SameString(ConstStr255Param a, ConstStr255Param b)
{
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// Copies just the length byte and the text, so the rest of `out` keeps its old contents. On an
// error it raises before touching `out`.
void Info(AliasHandle alias, AliasInfoType index, Str255 out)
{
    Str63 s = { 0 };
    RaiseOnOSErr(GetAliasInfo(alias, index, s));
    std::memcpy(out, s, size_t(s[0]) + 1);
}

} // namespace

CAlias::CAlias(const FSSpec& spec)
{
    RaiseOnOSErr(NewAlias(nullptr, &spec, &alias));
    RaiseOnNil(alias);
    // The record was just made from this file, so the first resolution can use the cached
    // reference.
    resolved = true;
    inTrash = false;
    cachedRef = CFileRef(spec);
}

// Takes over the handle, which the destructor disposes of. Marking the record as coming from
// outside makes later resolutions run without user interaction, whatever the caller asks for.
CAlias::CAlias(AliasHandle stored)
    : alias(stored)
    , fromOutside(true)
{
    RaiseOnNil(stored);
}

CAlias::~CAlias()
{
    if (alias)
        DisposeHandle(reinterpret_cast<Handle>(alias));
}

// HandToHand replaces the local handle with a new one holding the same data, so the member stays
// as it is and the caller owns the copy.
Handle CAlias::CopyAliasHandle() const
{
    Handle copy = reinterpret_cast<Handle>(alias);
    RaiseOnOSErr(HandToHand(&copy));
    return copy;
}

void CAlias::RaiseInTrash() { RaiseException(kErrAliasTargetInTrash, MakeMessageCode(1025, 11)); }

// Errors are raised, so the only value returned is noErr. When the target lies in the Trash, `out`
// has already been filled by the time the exception leaves.
OSErr CAlias::ResolveToFSSpec(FSSpec* out, bool withoutInteraction)
{
    if (resolved && cachedRef.Exists()) {
        RaiseOnOSErr(cachedRef.GetFSSpec(out));
        // The cached reference follows the file, into the Trash and out of it again.
        inTrash = cachedRef.IsInTrash();
        if (inTrash)
            RaiseInTrash();
        return noErr;
    }
    // Cleared first, so that if a call below raises, the next attempt resolves the record again
    // and does not rely on the old reference.
    resolved = false;
    ++recordResolutions;
    Boolean changed = false, isFolder = false, wasAliased = false;
    // Two steps in either branch: the record gives a file, and if that is itself an alias file,
    // the second call follows it to its target.
    if (withoutInteraction || fromOutside) {
        RaiseOnOSErr(ResolveAliasWithMountFlags(nullptr, alias, out, &changed, kResolveAliasFileNoUI));
        RaiseOnOSErr(
            ResolveAliasFileWithMountFlags(out, true, &isFolder, &wasAliased, kResolveAliasFileNoUI));
    } else {
        RaiseOnOSErr(ResolveAlias(nullptr, alias, out, &changed));
        RaiseOnOSErr(ResolveAliasFile(out, true, &isFolder, &wasAliased));
    }
    // Cached before the Trash check, so a target later moved out of the Trash is found without
    // resolving the record again.
    cachedRef = CFileRef(*out);
    resolved = true;
    inTrash = IsInTrash(*out);
    if (inTrash)
        RaiseInTrash();
    return noErr;
}

// Without `inTrashOut` a target in the Trash raises; with it the caller gets the file and a flag.
void CAlias::ResolveToFileRef(CFileRef& out, bool withoutInteraction, bool* inTrashOut)
{
    if (inTrashOut)
        *inTrashOut = false;
    if (!(resolved && cachedRef.Exists())) {
        resolved = false;
        ++recordResolutions;
        const bool noUI = withoutInteraction || fromOutside;
        FSRef target;
        Boolean changed = false;
        RaiseOnOSErr(FSResolveAliasWithMountFlags(
            nullptr, alias, &target, &changed, noUI ? (unsigned long)kResolveAliasFileNoUI : 0ul));
        CFileRef ref(target);
        // Works on a local reference, so the cache changes only when both steps have succeeded.
        ref.ResolveAliasFile(noUI);
        cachedRef = ref;
        resolved = true;
    }
    // The cached reference follows the file, into the Trash and out of it again.
    inTrash = cachedRef.IsInTrash();
    if (inTrash) {
        // RaiseInTrash throws, so the assignment below runs only with a pointer to write through.
        if (!inTrashOut)
            RaiseInTrash();
        *inTrashOut = true;
    }
    out = cachedRef;
}

void CAlias::GetTargetNameString(CString& out, bool onlyWhenReachable)
{
    try {
        // Skips resolution for an unmounted volume of another computer; the handler below takes
        // the name from the record.
        if (onlyWhenReachable && !IsOnThisComputer() && !IsVolumeMounted())
            RaiseError(nsvErr);
        CFileRef target;
        bool targetInTrash = false;
        ResolveToFileRef(target, onlyWhenReachable, &targetInTrash);
        // The name is set before the Trash exception, so a caller that catches it still has the
        // name.
        target.GetName(out);
        if (targetInTrash)
            RaiseInTrash();
    } catch (const CException& e) {
        // Only the Trash error goes on to the caller; other CException errors fall back to the
        // name stored in the record.
        if (e.error == kErrAliasTargetInTrash)
            throw;
        Str63 stored = { 0 };
        GetAliasInfo(alias, asiAliasName, stored);
        out.AssignPString(stored);
    }
}

// If the target is in the Trash the exception passes through before `out` is written.
void CAlias::GetTargetName(Str255 out, bool onlyWhenReachable)
{
    CString name;
    GetTargetNameString(name, onlyWhenReachable);
    name.GetPString(out);
}

// A record without a server name counts as local. Otherwise server and zone must both match this
// computer's names, which are kept in globals shared by all alias objects.
bool CAlias::IsOnThisComputer()
{
    Str255 server, zone;
    Info(alias, asiServerName, server);
    if (server[0] == 0)
        return true;
    Info(alias, asiZoneName, zone);
    // `server` is not empty here, so the globals in their initial empty state cannot match. A
    // mismatch reads them afresh, so names that have changed since are picked up before the final
    // answer.
    if (SameString(server, gThisServer) && SameString(zone, gThisZone))
        return true;
    // Refresh the names of this computer from a record of the startup volume's root.
    FSSpec root;
    static const unsigned char empty[1] = { 0 };
    RaiseOnOSErr(FSMakeFSSpec(-1, 0, empty, &root));
    AliasHandle rootAlias = nullptr;
    RaiseOnOSErr(NewAlias(nullptr, &root, &rootAlias));
    // The temporary record is disposed of on both paths, as Info may raise.
    try {
        Info(rootAlias, asiServerName, gThisServer);
        Info(rootAlias, asiZoneName, gThisZone);
    } catch (...) {
        DisposeHandle(reinterpret_cast<Handle>(rootAlias));
        throw;
    }
    DisposeHandle(reinterpret_cast<Handle>(rootAlias));
    return SameString(server, gThisServer) && SameString(zone, gThisZone);
}

bool CAlias::IsVolumeMounted()
{
    if (IsOnThisComputer()) {
        FSSpec spec;
        ResolveToFSSpec(&spec, true);
        return true;
    }
    // A volume of another computer: the mounted volumes are asked for the recorded one without
    // resolving the record, so that nothing is mounted.
    return qb::aliases::IsRecordedVolumeMounted(alias);
}

// May interact with the user. Any failure counts as no match, and that includes a target in the
// Trash, for which ResolveToFSSpec raises.
bool CAlias::RefersToFSSpec(const FSSpec& spec)
{
    try {
        FSSpec target;
        ResolveToFSSpec(&target, false);
        return EqualFileSpecs(target, spec);
    } catch (...) {
        return false;
    }
}

// Unlike RefersToFSSpec it asks for no interaction and passes a Trash flag, so a target in the
// Trash can still match.
bool CAlias::RefersTo(const CFileRef& ref)
{
    try {
        CFileRef target;
        bool targetInTrash = false;
        ResolveToFileRef(target, true, &targetInTrash);
        return target.IsSameFile(ref);
    } catch (...) {
        return false;
    }
}
