// Alias records: following a moved or renamed file through the cache, the target's name, the
// refusal of targets in the Trash, stored records from outside and their fallback name, and
// records of a file on another computer's volume, named without resolving them.
#include "framework/Exceptions.h"
#include "framework/UnicodeString.h"
#include "platform/memory/memory.h"
#include "support/temp_folder.h"
#include "views/Alias.h"
#include "views_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

class AliasRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.Made());
        std::ofstream(P("note")) << "text";
        std::filesystem::create_directories(P("sub"));
    }
    void TearDown() override
    {
        for (const std::string& path : trashed) {
            std::filesystem::remove_all(path);
            std::filesystem::path p(path);
            std::filesystem::remove(
                p.parent_path().parent_path() / "info" / (p.filename().string() + ".trashinfo"));
        }
    }
    std::string P(const std::string& n) const { return dir + "/" + n; }
    static FSSpec Spec(const std::string& path)
    {
        FSSpec spec;
        EXPECT_EQ(qb::files::MakeFSSpec(path, spec), noErr) << path;
        return spec;
    }
    static CFileRef Ref(const std::string& path)
    {
        FSRef ref;
        EXPECT_EQ(qb::files::MakeFSRef(path, ref), noErr) << path;
        return CFileRef(ref);
    }
    static std::string PathOf(const CFileRef& ref)
    {
        FSRef r;
        ref.GetFSRef(&r);
        std::string path;
        EXPECT_EQ(qb::files::PathOf(r, path), noErr);
        return path;
    }
    static std::string Name(CAlias& alias, bool onlyWhenReachable)
    {
        CString name;
        alias.GetTargetNameString(name, onlyWhenReachable);
        return name.GetUTF8();
    }
    std::string Trash(const std::string& path)
    {
        FSRef ref, there;
        EXPECT_EQ(qb::files::MakeFSRef(path, ref), noErr);
        EXPECT_EQ(qb::files::MoveToTrash(ref, &there), noErr);
        std::string newPath;
        qb::files::PathOf(there, newPath);
        trashed.push_back(newPath);
        return newPath;
    }
    qb::test::TempFolder folder { "aliases" };
    std::string dir = folder.Path();
    std::vector<std::string> trashed;
};

TEST_F(AliasRecords, FollowsAMovedAndRenamedFileThroughTheCache)
{
    CAlias alias(Spec(P("note")));
    EXPECT_TRUE(alias.IsResolved());
    EXPECT_TRUE(alias.IsOnThisComputer());
    EXPECT_TRUE(alias.IsVolumeMounted());
    EXPECT_TRUE(alias.RefersToFSSpec(Spec(P("note"))));
    EXPECT_EQ(Name(alias, true), "note");
    EXPECT_EQ(alias.GetRecordResolutions(), 0); // the cache answered

    std::filesystem::rename(P("note"), P("sub/moved note"));
    CFileRef found;
    alias.ResolveToFileRef(found, true, nullptr);
    EXPECT_EQ(PathOf(found), P("sub/moved note"));
    EXPECT_EQ(alias.GetRecordResolutions(), 1);
    // While the file stays there, the cache answers without resolving the record again.
    EXPECT_TRUE(alias.RefersTo(Ref(P("sub/moved note"))));
    FSSpec spec;
    EXPECT_EQ(alias.ResolveToFSSpec(&spec, true), noErr);
    EXPECT_EQ(Name(alias, true), "moved note");
    EXPECT_EQ(alias.GetRecordResolutions(), 1);
    EXPECT_FALSE(alias.RefersTo(Ref(dir)));
}

TEST_F(AliasRecords, TargetsInTheTrashAreRefused)
{
    CAlias alias(Spec(P("note")));
    std::string there = Trash(P("note"));
    CFileRef found;
    bool inTrash = false;
    alias.ResolveToFileRef(found, true, &inTrash);
    EXPECT_TRUE(inTrash);
    EXPECT_EQ(PathOf(found), there);
    try {
        alias.ResolveToFileRef(found, true, nullptr);
        ADD_FAILURE() << "no error for a target in the Trash";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, kErrAliasTargetInTrash);
        EXPECT_EQ(e.message, MakeMessageCode(1025, 11));
    }
    FSSpec spec;
    EXPECT_THROW(alias.ResolveToFSSpec(&spec, true), CException);
    // The name is given, and the refusal passes on.
    CString name;
    try {
        alias.GetTargetNameString(name, true);
        ADD_FAILURE() << "no error for a target in the Trash";
    } catch (const CException& e) {
        EXPECT_EQ(e.error, kErrAliasTargetInTrash);
    }
    EXPECT_EQ(name.GetUTF8(), std::filesystem::path(there).filename().string());
    EXPECT_FALSE(alias.RefersToFSSpec(Spec(there)));
    // Taken out of the Trash again: accepted.
    std::filesystem::rename(there, P("back"));
    trashed.clear();
    alias.ResolveToFileRef(found, true, &inTrash);
    EXPECT_FALSE(inTrash);
    EXPECT_EQ(PathOf(found), P("back"));
}

TEST_F(AliasRecords, StoredRecordsResolveQuietlyAndFallBackToTheirName)
{
    Handle stored = nullptr;
    {
        CAlias original(Spec(P("note")));
        stored = original.CopyAliasHandle();
        ASSERT_NE(stored, nullptr);
        EXPECT_NE(stored, reinterpret_cast<Handle>(original.GetAliasHandle()));
    } // the original disposes of its own record only
    ASSERT_TRUE(qb::memory::IsValidHandle(stored));

    CAlias fromFile(reinterpret_cast<AliasHandle>(stored)); // takes the record over
    EXPECT_FALSE(fromFile.IsResolved());
    EXPECT_TRUE(fromFile.RefersTo(Ref(P("note"))));
    EXPECT_EQ(fromFile.GetRecordResolutions(), 1);

    // The target is gone: the stored name, no error, nothing refers to it.
    std::filesystem::remove(P("note"));
    EXPECT_EQ(Name(fromFile, true), "note");
    EXPECT_EQ(Name(fromFile, false), "note");
    EXPECT_FALSE(fromFile.RefersTo(Ref(dir)));
    CFileRef found;
    EXPECT_THROW(fromFile.ResolveToFileRef(found, false, nullptr), CException);
    Str255 pname;
    fromFile.GetTargetName(pname, true);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pname + 1), pname[0]), "note");
}

// A record of the original platform for "Report.txt" on the volume "Shared" of the file server
// "Office" in the zone "Third Floor": the 150-byte header, then the zone (3) and server (4) items.
AliasHandle ServerRecord()
{
    std::vector<uint8_t> b(150, 0);
    b[7] = 2; // version
    auto pstring = [&](size_t at, const std::string& s) {
        b[at] = uint8_t(s.size());
        std::memcpy(&b[at + 1], s.data(), s.size());
    };
    pstring(10, "Shared");
    pstring(50, "Report.txt");
    auto item = [&](uint16_t tag, const std::string& s) {
        b.insert(b.end(), { uint8_t(tag >> 8), uint8_t(tag), 0, uint8_t(s.size()) });
        b.insert(b.end(), s.begin(), s.end());
        if (s.size() % 2)
            b.push_back(0);
    };
    item(3, "Third Floor");
    item(4, "Office");
    b.insert(b.end(), { 0xFF, 0xFF, 0, 0 });
    b[4] = uint8_t(b.size() >> 8);
    b[5] = uint8_t(b.size());
    Handle h = NewHandle(Size(b.size()));
    std::memcpy(*h, b.data(), b.size());
    return reinterpret_cast<AliasHandle>(h);
}

TEST(AliasRecordsOfServers, AreNamedFromTheRecordWithoutResolvingIt)
{
    CAlias alias(ServerRecord());
    EXPECT_FALSE(alias.IsOnThisComputer());
    EXPECT_FALSE(alias.IsVolumeMounted());
    CString name;
    alias.GetTargetNameString(name, true);
    EXPECT_EQ(name.GetUTF8(), "Report.txt");
    EXPECT_EQ(alias.GetRecordResolutions(), 0); // nothing was asked to find (or mount) it
    // Allowed to try, it still finds nothing and falls back to the stored name.
    alias.GetTargetNameString(name, false);
    EXPECT_EQ(name.GetUTF8(), "Report.txt");
    EXPECT_FALSE(alias.IsResolved());
}

} // namespace
