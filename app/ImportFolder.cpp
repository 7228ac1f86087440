// A folder taken into a document as a topic: its items in the order the file system lists
// them, subfolders as subtopics, files as pages. The walk never enters a folder already on its
// path (a link back up would never end), nor the destination note file's own package, file or
// objects folder (it would copy into what it reads); it stops where the tree would grow deeper
// than a note file can read back, and it reads only regular files and folders.
#include "app/EditDoc.h"

#include "database/EntryPosition.h"
#include "database/IndexRecord.h"
#include "database/NoteFile.h"
#include "database/ObjectDB.h"
#include "database/Topic.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/UnicodeString.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The path with every link resolved; empty when it cannot be had.
std::string CanonicalPath(const std::string& path)
{
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    return error ? std::string() : canonical.string();
}

// Topics between the root and `topic`, both counted but the root.
int DepthOf(const CDBTopic* topic)
{
    int depth = 0;
    for (const CDBEntry* e = topic; e && e->GetParent(); e = e->GetParent())
        ++depth;
    return depth;
}

class FolderWalk {
public:
    FolderWalk(CEditDoc& doc, bool asReference, const DBEntryPosition& position)
        : doc(doc)
        , asReference(asReference)
    {
        // What the destination note file is made of.
        auto* file = dynamic_cast<CNoteFile*>(position.pTopic ? position.pTopic->GetNoteFile() : nullptr);
        if (!file)
            return;
        if (file->HasFileRef())
            AddOwnPath(file->GetFileRef().GetPath());
        AddOwnPath(file->DatabasePath());
        if (CObjectDB* store = file->GetObjectDB())
            AddOwnPath(store->FolderPath());
    }

    CDBTopic* Import(const CFileRef& folder, DBEntryPosition& position)
    {
        const std::string path = CanonicalPath(folder.GetPath());
        if (path.empty() || IsOwn(path) || IsOnPath(path))
            return nullptr;
        CDBTopic* parent = position.GetTopic();
        if (!parent || DepthOf(parent) + 1 > dbindex::kMaxDepth)
            return nullptr;
        Str255 name;
        {
            CString leaf;
            folder.GetName(leaf);
            leaf.GetPString(name);
        }
        CDBTopic* topic = parent->NewTopic(position.GetIndex(), nullptr, name, false);
        if (!topic)
            RaiseError(memFullErr);
        topic->SetLabel(folder.GetLabel());
        onPath.push_back(path);
        try {
            DBEntryPosition inner;
            inner.pTopic = topic;
            inner.entryIndex = 0;
            inner.mode = kPositionAfterEntry;
            CFileRefIterator items(folder);
            while (items.Next()) {
                CFileRef item(items);
                if (item.IsInvisible())
                    continue;
                item.ResolveAliasFile(true);
                if (item.IsInvisible())
                    continue;
                const std::string itemPath = CanonicalPath(item.GetPath());
                if (itemPath.empty() || IsOwn(itemPath))
                    continue;
                std::error_code error;
                const fs::file_type kind = fs::status(itemPath, error).type();
                if (kind == fs::file_type::directory)
                    Import(item, inner);
                else if (kind == fs::file_type::regular)
                    doc.ImportFile(item, asReference, inner);
            }
        } catch (...) {
            onPath.pop_back();
            throw;
        }
        onPath.pop_back();
        position.AdvancePast(topic);
        return topic;
    }

private:
    void AddOwnPath(const std::string& path)
    {
        const std::string canonical = CanonicalPath(path);
        if (!canonical.empty())
            own.push_back(canonical);
    }
    bool IsOwn(const std::string& path) const
    {
        for (const std::string& p : own)
            if (p == path)
                return true;
        return false;
    }
    bool IsOnPath(const std::string& path) const
    {
        for (const std::string& p : onPath)
            if (p == path)
                return true;
        return false;
    }

    CEditDoc& doc;
    bool asReference;
    std::vector<std::string> own; // the destination's package, file and objects folder
    std::vector<std::string> onPath; // the folders being imported, outermost first
};

} // namespace

CDBTopic* CEditDoc::ImportFolder(const CFileRef& folder, bool asReference, DBEntryPosition& position)
{
    FolderWalk walk(*this, asReference, position);
    return walk.Import(folder, position);
}
