// An alias record of a file together with the place the file was last found, so that the file
// can be followed when it moves or is renamed without resolving the record each time. It also
// tells whether the target lies on this computer or on a mounted volume, so that a target's
// name can be shown without mounting anything, and it refuses targets in the Trash (error
// kErrAliasTargetInTrash).
//
// A CAlias owns its record and disposes of it; CopyAliasHandle gives a copy for storing.
// Records read from outside (note files, drops) always resolve without interaction.
#pragma once

#include "framework/FileRef.h"
#include "platform/aliases/aliases.h"

class CString;

constexpr OSErr kErrAliasTargetInTrash = 1010; // message: "STR#" 1025, item 11

class CAlias {
public:
    // Raises when the record cannot be made.
    explicit CAlias(const FSSpec& spec);
    // Takes over a stored record (from a note file, a drop, the preferences); not yet resolved.
    explicit CAlias(AliasHandle stored);
    ~CAlias();
    CAlias(const CAlias&) = delete;
    CAlias& operator=(const CAlias&) = delete;

    // A copy of the record, the caller's to dispose of.
    Handle CopyAliasHandle() const;
    AliasHandle GetAliasHandle() const { return alias; }

    OSErr ResolveToFSSpec(FSSpec* out, bool withoutInteraction);
    // With inTrash, a target in the Trash is reported there rather than raised.
    void ResolveToFileRef(CFileRef& out, bool withoutInteraction, bool* inTrash);
    // The target's name; when it cannot be reached (or, with onlyWhenReachable, lies on a
    // volume that is not mounted), the name stored in the record. A target in the Trash raises
    // with out holding its name.
    void GetTargetNameString(CString& out, bool onlyWhenReachable);
    void GetTargetName(Str255 out, bool onlyWhenReachable);
    bool IsOnThisComputer();
    bool IsVolumeMounted();
    bool RefersToFSSpec(const FSSpec& spec);
    bool RefersTo(const CFileRef& ref);

    bool IsResolved() const { return resolved; }
    // How often the record itself was resolved (the cache answers the rest).
    long GetRecordResolutions() const { return recordResolutions; }

private:
    [[noreturn]] static void RaiseInTrash();

    AliasHandle alias = nullptr;
    bool resolved = false;
    bool inTrash = false;
    bool fromOutside = false;
    CFileRef cachedRef;
    long recordResolutions = 0;
};
