/*
 * Gives the nodes of a database tree their shared behaviour: a bounded name that may be kept
 * enciphered, a label, a change level, a sort order and export. Questions, change marks and
 * notices travel upward through parentTopic until they reach a parentless node, which is where the
 * database is looked for. A rename or relabel alters the field, marks the change, broadcasts it
 * and only then has the parent re-sort, so listeners receive the index from before the move. Names
 * are deciphered when read or set, so even GetName may change what is stored.
 */
#include "database/Entry.h"

#include "database/DataBase.h"
#include "database/EncryptedBlock.h"
#include "database/ExportFile.h"
#include "database/NoteFileRecords.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/ToolboxCalls.h"
#include "framework/UnicodeString.h"
#include "platform/files/dates.h"
#include "platform/resources/resources.h"
#include "platform/text/cfurl.h"
#include "platform/text/compare.h"
#include "views/FileUtilities.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t kProgramErrorsList = 1025;

// Compares instead of subtracting, so unsigned dates that lie far apart cannot wrap round to the
// wrong sign.
template <class T> short ThreeWay(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

void ToPString(const std::string& bytes, Str255 out)
{
    // The length byte holds at most 255, so a longer string loses its tail.
    size_t n = bytes.size() > 255 ? 255 : bytes.size();
    out[0] = uint8_t(n);
    std::memcpy(out + 1, bytes.data(), n);
}

// RelString takes Pascal strings, hence the copies. With exact, case and diacritical marks both
// count; without it "Notes" and "notes" are equal.
short CompareNames(const std::string& a, const std::string& b, bool exact)
{
    Str255 pa, pb;
    ToPString(a, pa);
    ToPString(b, pb);
    return RelString(pa, pb, exact, exact);
}

} // namespace

uint32_t DBNow()
{
    UInt32 secs = 0;
    GetDateTime(&secs);
    return secs;
}

// Resets the node for its place in a tree but leaves creationDate as it was. Nothing is marked or
// broadcast.
void CDBEntry::Init(CNoteFileRecords* file, CDBTopic* parent)
{
    noteFile = file;
    parentTopic = parent;
    name.clear();
    label = 0;
    nameEncrypted = 0;
    changeLevel = kUnchanged;
}

// Takes the bytes as they are, without enciphering them, marking a change or sending a notice, so
// the flag must tell their true state.
void CDBEntry::SetStoredName(const std::string& bytes, bool encrypted)
{
    name = bytes.substr(0, 255);
    nameEncrypted = encrypted ? 1 : 0;
}

void CDBEntry::SetNameBytes(ConstStr255Param newName)
{
    size_t n = newName ? newName[0] : 0;
    if (n > size_t(GetMaxNameLength()))
        n = size_t(GetMaxNameLength());
    name.assign(reinterpret_cast<const char*>(newName ? newName + 1 : nullptr), n);
    nameEncrypted = 0;
}

// ---- Tree place ------------------------------------------------------------------------------

int16_t CDBEntry::GetIndexInParent() const
{
    if (!FW_CHECK(parentTopic, "CDBEntry"))
        return 0;
    return parentTopic->IndexOfEntry(this);
}

bool CDBEntry::IsLastInParent() const
{
    // Indexes in a topic count from 1, so the last one equals the number of entries.
    return parentTopic && parentTopic->IndexOfEntry(this) == parentTopic->GetNumEntries();
}

// Climbs to the parentless node. The result is null when that node is not a database, so callers
// test it.
CDataBase* CDBEntry::GetDataBase() const
{
    const CDBEntry* e = this;
    while (e->parentTopic)
        e = e->parentTopic;
    return dynamic_cast<CDataBase*>(const_cast<CDBEntry*>(e));
}

CObjectStoreRecords* CDBEntry::GetObjectDB() const
{
    if (parentTopic)
        return parentTopic->GetObjectDB();
    return noteFile ? noteFile->GetObjectStore() : nullptr;
}

// A topic starts the climb at itself, a page at its parent. The current topic is tested before the
// expansion check, so it counts even when collapsed; a collapsed topic strictly between it and the
// entry hides the entry. A topic's own collapsed state does not hide the topic itself.
bool CDBEntry::IsVisibleFromCurrentTopic() const
{
    CDataBase* db = GetDataBase();
    if (!db)
        return false;
    CDBTopic* current = db->GetCurrentTopic();
    const CDBEntry* start = IsTopic() ? this : parentTopic;
    for (const CDBEntry* e = start; e; e = e->GetParent()) {
        if (e == current)
            return true;
        if (e != this && !static_cast<const CDBTopic*>(e)->IsExpanded())
            return false;
    }
    return false;
}

bool CDBEntry::IsWithinCurrentTopic() const
{
    CDataBase* db = GetDataBase();
    if (!db)
        return false;
    CDBTopic* current = db->GetCurrentTopic();
    for (const CDBEntry* e = IsTopic() ? this : parentTopic; e; e = e->GetParent())
        if (e == current)
            return true;
    return false;
}

bool CDBEntry::IsInTrash() const
{
    CDataBase* db = GetDataBase();
    return db && db->IsTrash();
}

bool CDBEntry::IsKeyAvailable() const { return noteFile && noteFile->IsKeyAvailable(); }

uint32_t CDBEntry::GetKeyID() const { return noteFile ? noteFile->GetKeyID() : 0; }

void CDBEntry::RequireKey()
{
    if (parentTopic)
        parentTopic->RequireKey();
}

// The parent is pointed at this entry first, so it already holds the right current entry when it
// is made current in turn.
void CDBEntry::MakeCurrent()
{
    if (!parentTopic)
        return;
    parentTopic->SetCurrentEntry(parentTopic->IndexOfEntry(this));
    parentTopic->MakeCurrent();
}

// ---- Notices ---------------------------------------------------------------------------------

void CDBEntry::BroadcastEntryChange(CDBEntry* entry, uint32_t code, DBChangeInfo* info)
{
    // The fields describe entry, but the climb starts at this object, which may be a different
    // node. A parentless entry is reported with index 0.
    info->entry1 = entry;
    info->topic1 = entry->parentTopic;
    info->index1 = entry->parentTopic ? entry->parentTopic->IndexOfEntry(entry) : 0;
    PropagateChange(code, info);
}

// Listeners of this node hear the notice before those of its parent. A node without a parent fails
// the check, so the class at the root needs its own override to end the climb.
void CDBEntry::PropagateChange(uint32_t code, DBChangeInfo* info)
{
    if (!FW_CHECK(parentTopic, "CDBEntry"))
        return;
    BroadcastChange(long(code), info);
    parentTopic->PropagateChange(code, info);
}

void CDBEntry::DeferChanges(bool open)
{
    if (!FW_CHECK(parentTopic, "CDBEntry"))
        return;
    parentTopic->DeferChanges(open);
}

// ---- Names and attributes --------------------------------------------------------------------

void CDBEntry::GetName(Str255 out)
{
    // Without a usable key the name stays enciphered, and the caller gets "?" in place of cipher
    // bytes.
    DecryptName();
    if (nameEncrypted) {
        out[0] = 1;
        out[1] = '?';
        return;
    }
    ToPString(name, out);
}

void CDBEntry::SetName(StringPtr newName)
{
    // This shortens the caller's own buffer, and does so even when the entry then refuses the new
    // name.
    if (newName[0] > GetMaxNameLength())
        newName[0] = uint8_t(GetMaxNameLength());
    if (IsWriteProtected())
        return;
    // A name that cannot be deciphered is not replaced, so renaming needs the key.
    DecryptName();
    if (nameEncrypted)
        return;
    SetNameBytes(newName);
    MarkChanged(kStructureChanged);
    DBChangeInfo info;
    BroadcastEntryChange(this, IsTopic() ? dbnotice::kTopicRenamed : dbnotice::kPageRenamed, &info);
    if (parentTopic)
        parentTopic->ResortEntry(parentTopic->IndexOfEntry(this));
}

void CDBEntry::SetLabel(short newLabel)
{
    if (!FW_CHECK(newLabel >= 0 && newLabel <= 7, "CDBEntry"))
        return;
    // Setting the same label again must not mark a change or send a notice.
    if (newLabel == label || GetLocked())
        return;
    label = newLabel;
    MarkChanged(kContentChanged);
    DBChangeInfo info;
    info.newLabel = newLabel;
    BroadcastEntryChange(this, IsTopic() ? dbnotice::kTopicLabel : dbnotice::kPageLabel, &info);
    if (parentTopic)
        parentTopic->ResortEntry(parentTopic->IndexOfEntry(this));
}

// Enciphers the length byte together with the characters, because padding hides the real length. A
// 10-byte name gives 11 plain bytes, padded to 16, plus the 16-byte header: 32 bytes stored. It
// does nothing when the name is already enciphered or the parent is not encrypted.
void CDBEntry::EncryptName()
{
    if (nameEncrypted || !parentTopic || !parentTopic->IsEncrypted() || !noteFile)
        return;
    size_t plain = name.size() + 1;
    size_t encLen = dbcipher::BlockSizeFor(plain);
    // Keeps the block within one length byte. Blocks are multiples of 8, so 248 is the largest
    // that passes, which allows a name of 231 bytes.
    if (!FW_CHECK(encLen < 256, "CDBEntry"))
        return;
    std::vector<char> buffer(encLen, 0);
    buffer[0] = char(name.size());
    std::memcpy(buffer.data() + 1, name.data(), name.size());
    // The work is done on a copy, so a failure leaves the plain name and its flag as they were.
    if (!noteFile->EncryptBlock(buffer.data(), long(plain)))
        return;
    name.assign(buffer.data(), encLen);
    nameEncrypted = 1;
}

void CDBEntry::DecryptName()
{
    if (!nameEncrypted || !noteFile)
        return;
    // Deciphers a copy too; name and flag change together at the end, so each early return leaves
    // the stored block intact.
    std::vector<char> buffer(name.begin(), name.end());
    if (!dbcipher::IsEncryptedBlock(buffer.data(), buffer.size()))
        return;
    if (!noteFile->DecryptBlock(buffer.data(), long(buffer.size())))
        return;
    // The length byte comes from stored data, so it is held to the buffer and then to the longest
    // name this class allows.
    size_t n = uint8_t(buffer[0]);
    if (n + 1 > buffer.size())
        n = buffer.size() - 1;
    if (n > size_t(GetMaxNameLength()))
        n = size_t(GetMaxNameLength());
    name.assign(buffer.data() + 1, n);
    nameEncrypted = 0;
}

// The parent decides whether a name belongs enciphered; only a parentless entry goes by its own
// state.
void CDBEntry::UpdateNameEncryption(bool decryptOnly)
{
    bool encryptedPlace = parentTopic ? parentTopic->IsEncrypted() : IsEncrypted();
    if (!decryptOnly && encryptedPlace)
        EncryptName();
    else
        DecryptName();
}

// Copies name, label and creation date, and returns true when the name went over in its stored
// form. That needs an encrypted source with the same key ID, because cipher bytes can be read only
// under their own key; otherwise the name passes through plain text.
bool CDBEntry::CopyAttributesFrom(CDBEntry* source)
{
    bool rawCopied = false;
    if (source->IsEncrypted()) {
        if (GetKeyID() == source->GetKeyID()) {
            name = source->name;
            nameEncrypted = source->nameEncrypted;
            rawCopied = true;
        } else if (!source->IsKeyAvailable() || (IsEncrypted() && !IsKeyAvailable())) {
            // Raised before anything is altered. Going on without the source's key would copy "?"
            // as the name.
            RaiseException(1006, MakeMessageCode(kProgramErrorsList, 7));
        }
    }
    MarkChanged(kStructureChanged);
    if (!rawCopied) {
        Str255 sourceName;
        source->GetName(sourceName);
        SetNameBytes(sourceName);
    }
    label = source->label;
    creationDate = source->GetCreationDate();
    return rawCopied;
}

// ---- Changes ---------------------------------------------------------------------------------

void CDBEntry::MarkChanged(uint8_t level)
{
    // A level already reached needs no further climb, since the parent was told when it was set;
    // content changes still touch the file's dates. Level 0 passes this test and clears this entry
    // alone.
    if (level != 0 && level <= changeLevel) {
        if (level >= kContentChanged && noteFile)
            noteFile->TouchDates();
        return;
    }
    changeLevel = level;
    if (level == 0)
        return;
    // Example: a page at level 1 under a topic at level 3 is marked 2. The page rises to 2, and
    // the topic stops the climb and touches the dates.
    if (parentTopic)
        parentTopic->MarkChanged(level);
    else if (level >= kContentChanged && noteFile)
        noteFile->TouchDates();
}

// ---- Comparison ------------------------------------------------------------------------------

short CDBEntry::Compare(CDBEntry* other, short key)
{
    // Compares the names as stored, without deciphering them first.
    auto byName = [&] { return CompareNames(name, other->name, false); };
    auto byModified = [&] { return ThreeWay(GetModificationDate(), other->GetModificationDate()); };
    // Maps label 0 to 0, 7 to 1 and 1 to 7, so ascending order is unlabelled entries first, then 7
    // down to 1.
    auto byLabel = [&] { return ThreeWay((8 - label) % 8, (8 - other->label) % 8); };
    auto byCreated = [&] { return ThreeWay(GetCreationDate(), other->GetCreationDate()); };
    auto byKind = [&] { return ThreeWay(IsTopic() ? 0 : 1, other->IsTopic() ? 0 : 1); };
    auto bySize = [&] { return ThreeWay(GetTextSize(), other->GetTextSize()); };

    short r = 0;
    switch (key) {
    case kSortByCreated:
        r = byCreated();
        break;
    case kSortByModified:
        r = byModified();
        break;
    case kSortByLabel:
        r = byLabel();
        break;
    case kSortByKind:
        // Topics come before pages, and entries of the same kind are ordered by text size.
        r = byKind();
        if (r == 0)
            r = bySize();
        break;
    default:
        r = byName();
        // Names that differ only in case or marks still get a settled order before the dates are
        // consulted.
        if (r == 0)
            r = CompareNames(name, other->name, true);
        break;
    }
    if (r != 0)
        return r;
    // Tie-breaks in a fixed order.
    if ((r = byName()) != 0)
        return r;
    if ((r = byModified()) != 0)
        return r;
    if ((r = byLabel()) != 0)
        return r;
    if ((r = byCreated()) != 0)
        return r;
    if ((r = byKind()) != 0)
        return r;
    return bySize();
}

// ---- Export ----------------------------------------------------------------------------------

bool CDBEntry::ExportToFolder(const std::string& folder, uint8_t& answer, std::string* outPath)
{
    Str255 entryName;
    GetName(entryName);
    CFStringRef folderString = CFStringCreateWithCString(nullptr, folder.c_str(), kCFStringEncodingUTF8);
    CFURLRef folderURL = CFURLCreateWithFileSystemPath(nullptr, folderString, kCFURLPOSIXPathStyle, true);
    CFRelease(folderString);
    CFileRef folderRef(folderURL);
    CFRelease(folderURL);
    CFileRef free;
    if (!MakeUniqueFileRef(folderRef, CString(entryName), free))
        return false;
    std::string path = free.GetPath();
    // With kAppendNone the entry is to open and commit the file itself. If it fails midway, the
    // destructor of this object removes the temporary file.
    CExportFile file(path);
    if (!ExportToFile(file, answer, kAppendNone, false))
        return false;
    if (outPath)
        *outPath = path;
    return true;
}

// Returns whether the entry may be exported, asking only while answer is kExportAsk. Button 2
// allows this entry alone, button 3 also the later ones of the run, and any other button declines
// this entry and leaves answer unchanged.
bool CDBEntry::ConfirmExportOfEncrypted(uint8_t& answer)
{
    if (!IsEncrypted())
        return true;
    if (answer == kExportSkipAll)
        return false;
    if (answer == kExportAll)
        return true;
    Str255 kindName, entryName;
    GetIndString(kindName, 602, GetKindName());
    GetName(entryName);
    fw::SetAlertParams(kindName, entryName, nullptr, nullptr);
    short button = fw::StandardAlertFromLists(2, 29, 0, 19, 18, 17, 1, 0);
    if (button != 2 && button != 3)
        return false;
    // The key is obtained before answer becomes kExportAll. Failing to get it raises instead of
    // returning false, so the run does not simply go on to the next entry.
    if (!IsKeyAvailable() && !(noteFile && noteFile->RequireKey()))
        RaiseException(kSilentErr, 0);
    if (button == 3)
        answer = kExportAll;
    return true;
}
