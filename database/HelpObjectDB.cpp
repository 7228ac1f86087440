/*
 * Serves the help objects from a fixed index resource, read once on construction, with their files
 * in a folder beside the application's resource file. Operations that would change the store, as
 * well as the orphan and key lookups, are refused through a failed check and return -1 or an empty
 * result where they return anything.
 */
#include "database/HelpObjectDB.h"

#include "framework/Exceptions.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

namespace {

constexpr ResType kObjectsType = FourCC("ZOBJ");
constexpr short kHelpObjectsID = 501;

bool Refused(const char* operation)
{
    FW_CHECK(false, operation);
    return false;
}

} // namespace

CHelpObjectDB::CHelpObjectDB()
    : CObjectDB(nullptr)
{
    Read();
}

void CHelpObjectDB::Read()
{
    entries.clear();
    // Set before the lookup, so a missing or unreadable index counts as a loaded, empty store.
    loaded = true;
    Handle stored = GetResource(kObjectsType, kHelpObjectsID);
    if (!stored)
        return;
    objindex::Index index;
    // Entries are taken over only from an index that reads completely; the resource is released
    // either way.
    if (objindex::ReadIndex(*stored, size_t(GetHandleSize(stored)), index))
        entries = std::move(index.entries);
    ReleaseResource(stored);
}

// Replaces the last part of the resource file's path: "/A/B/app.rsrc" gives "/A/B/HelpMedia". A
// path without a slash gives an empty string.
std::string CHelpObjectDB::FolderPath() const
{
    const std::string resources = qb::res::ApplicationResFilePath();
    const size_t slash = resources.find_last_of('/');
    return slash == std::string::npos ? std::string() : resources.substr(0, slash) + "/HelpMedia";
}

int32_t CHelpObjectDB::AddObject(const std::string&, const std::string&)
{
    Refused("CHelpObjectDB::AddObject");
    return -1;
}

void CHelpObjectDB::Write() { Refused("CHelpObjectDB::Write"); }

void CHelpObjectDB::ResetRetainCounts() { Refused("CHelpObjectDB::ResetRetainCounts"); }

void CHelpObjectDB::ScanFolder() { Refused("CHelpObjectDB::ScanFolder"); }

std::vector<int32_t> CHelpObjectDB::GetOrphans()
{
    Refused("CHelpObjectDB::GetOrphans");
    return {};
}

void CHelpObjectDB::PurgeUnused() { Refused("CHelpObjectDB::PurgeUnused"); }

int32_t CHelpObjectDB::FindByKey(int32_t) const
{
    // Even this plain lookup is a calling error here, so -1 does not tell that a key is absent.
    Refused("CHelpObjectDB::FindByKey");
    return -1;
}

int32_t CHelpObjectDB::AddFile(const std::string&)
{
    Refused("CHelpObjectDB::AddFile");
    return -1;
}

int32_t CHelpObjectDB::AddPicture(Handle, OSType, Rect*, const std::string&)
{
    Refused("CHelpObjectDB::AddPicture");
    return -1;
}

int32_t CHelpObjectDB::CopyObjectFrom(const CObjectDB&, int32_t)
{
    Refused("CHelpObjectDB::CopyObjectFrom");
    return -1;
}
