#include "database_fixture.h"

#include "platform/backend/backend.h"
#include "platform/memory/memory.h"
#include "platform/resources/resources.h"

#include <cstring>
#include <filesystem>

namespace dbtest {

namespace {

// The assertion handler is a plain function without a context argument, so it finds the running
// test's list through this pointer. It is null between tests, and checks are then not recorded.
std::vector<std::string>* gChecks = nullptr;

void RecordCheck(const char* condition, const char*, int)
{
    if (gChecks)
        gChecks->push_back(condition);
}

} // namespace

// A null handle and one without a block both give an empty string; zero bytes inside the data are
// kept.
std::string Bytes(Handle h)
{
    if (!h || !*h)
        return {};
    return std::string(*h, size_t(GetHandleSize(h)));
}

// The caller owns the result. Empty input gives a handle of size zero, not null, so it stays
// distinct from a missing record.
Handle MakeHandle(const std::string& bytes)
{
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

std::string Name(CDBEntry* entry)
{
    Str255 s;
    entry->GetName(s);
    return std::string(reinterpret_cast<char*>(s + 1), s[0]);
}

// High byte first: 0x4441424A reads \"DABJ\".
std::string CodeText(uint32_t code)
{
    return std::string { char(code >> 24), char(code >> 16), char(code >> 8), char(code) };
}

// ---- MemoryNoteFile --------------------------------------------------------------------------

void MemoryNoteFile::CountWrite()
{
    // A negative limit turns this off. A limit of 2 lets two writes through and raises on the
    // third and on later ones. Callers count before they store, so a failed write leaves the old
    // contents in place.
    if (failWritesAfter >= 0 && writes++ >= failWritesAfter)
        RaiseException(-34, 0); // disk full
}

Handle MemoryNoteFile::ReadText(short key, bool)
{
    auto it = texts.find(key);
    return it == texts.end() ? nullptr : MakeHandle(it->second.text);
}

void MemoryNoteFile::WriteText(short key, Handle text, ConstStr255Param name)
{
    CountWrite();
    texts[key] = { Bytes(text), std::string(reinterpret_cast<const char*>(name + 1), name[0]) };
}

Handle MemoryNoteFile::ReadExtText(short key, bool)
{
    auto it = ext.find(key);
    return it == ext.end() ? nullptr : MakeHandle(it->second);
}

void MemoryNoteFile::WriteExtText(short key, Handle container)
{
    CountWrite();
    ext[key] = Bytes(container);
}

void MemoryNoteFile::DeleteText(short key)
{
    // The key stays in usedKeys, so deleting a text does not free its key for reuse.
    texts.erase(key);
    ext.erase(key);
}

long MemoryNoteFile::GetTextSize(short key, bool)
{
    auto it = texts.find(key);
    if (it == texts.end())
        return -1;
    const std::string& t = it->second.text;
    // An enciphered text reports its plain length, read from the header without needing the key.
    if (dbcipher::IsEncryptedBlock(t.data(), t.size()))
        return long(dbcipher::PlainLengthOf(t.data()));
    return long(t.size());
}

Handle MemoryNoteFile::ReadTabs(short id, bool)
{
    auto it = tabs.find(id);
    return it == tabs.end() ? nullptr : MakeHandle(it->second);
}

short MemoryNoteFile::NewTextKey()
{
    // Also skips keys whose text was put straight into the map without being claimed.
    while (usedKeys.count(nextKey) || texts.count(nextKey))
        ++nextKey;
    usedKeys.insert(nextKey);
    return nextKey++;
}

short MemoryNoteFile::UseTextKey(short key, bool copyWhenUsed)
{
    // The first claim gets the key itself. A second claim shares it, or with copyWhenUsed gets a
    // new key with its own copy of the text and container, so that later changes stay apart.
    if (!usedKeys.count(key)) {
        usedKeys.insert(key);
        return key;
    }
    if (!copyWhenUsed)
        return key;
    short copy = NewTextKey();
    if (texts.count(key))
        texts[copy] = texts[key];
    if (ext.count(key))
        ext[copy] = ext[key];
    return copy;
}

void MemoryNoteFile::ReadPageInfo(short key, PageViewState& out, bool)
{
    auto it = pageInfo.find(key);
    out = it == pageInfo.end() ? PageViewState {} : it->second;
}

CDBPage* MemoryNoteFile::GetIDEntry(uint32_t id) const
{
    auto it = ids.find(id);
    return it == ids.end() ? nullptr : it->second;
}

// ---- MemoryObjectStore -----------------------------------------------------------------------

void MemoryObjectStore::PurgeUnused()
{
    ++purges;
    // erase returns the next element; stepping on from an erased iterator would be invalid.
    for (auto it = objects.begin(); it != objects.end();)
        it = it->second.retains <= 0 ? objects.erase(it) : std::next(it);
}

bool MemoryObjectStore::GetObjectFilePath(int32_t id, std::string& path) const
{
    auto it = objects.find(id);
    if (it == objects.end())
        return false;
    path = it->second.path;
    return true;
}

int32_t MemoryObjectStore::AddFile(const std::string& path)
{
    // Starts with no retains, so the next PurgeUnused drops the object unless something retains it
    // first.
    objects[nextID] = { path, 0 };
    return nextID++;
}

uint32_t MemoryNoteFile::NewUniqueID(CDBPage* page)
{
    while (ids.count(nextID))
        ++nextID;
    // Registers the page along with the number, so GetIDEntry finds it at once.
    ids[nextID] = page;
    return nextID++;
}

bool MemoryNoteFile::RequireKey()
{
    // Counts each request, even when the key is already loaded. Without giveKey the answer is
    // simply whether a key was there before.
    ++keyRequests;
    if (giveKey)
        keyLoaded = true;
    return keyLoaded;
}

// XORs with one byte instead of using the real cipher, but keeps the block layout, so
// IsEncryptedBlock and PlainLengthOf work on it. The buffer must hold 16 bytes plus n rounded up
// to 8: 32 for n = 9.
bool MemoryNoteFile::EncryptBlock(Ptr buffer, long n)
{
    if (!keyLoaded)
        return false;
    size_t padded = ((size_t(n) + 7) / 8) * 8;
    // Copied out first, because the header is about to overwrite the start of the text.
    std::vector<char> data(buffer, buffer + n);
    data.resize(padded, 0);
    for (char& c : data)
        c = char(c ^ keyByte);
    uint8_t header[16]
        = { 0xF7, 0x3A, 0x00, 0xC2, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n) };
    std::memcpy(buffer, header, 16);
    if (padded)
        std::memcpy(buffer + 16, data.data(), padded);
    return true;
}

bool MemoryNoteFile::DecryptBlock(Ptr buffer, long length)
{
    if (!keyLoaded || !dbcipher::IsEncryptedBlock(buffer, size_t(length)))
        return false;
    uint32_t n = dbcipher::PlainLengthOf(buffer);
    if (n > uint32_t(length - 16))
        return false;
    // Moves the text down 16 bytes in place; going forwards, each byte is read before its place is
    // written over.
    for (uint32_t i = 0; i < n; ++i)
        buffer[i] = char(buffer[16 + i] ^ keyByte);
    return true;
}

// ---- StubServices ----------------------------------------------------------------------------

Handle StubServices::ExportObjectSoup(Handle storedSoup, CObjectStoreRecords*)
{
    // The prefix lets a test see that the soup went through this service.
    return MakeHandle("exported:" + Bytes(storedSoup));
}

void StubServices::WriteTextFileWithStyles(CFlavoredText& content, CExportFile& file, bool)
{
    bool isCopy = false;
    Handle text = content.GetFlavorHandle(content.IsUnicode() ? FourCC("utxt") : FourCC("TEXT"), &isCopy);
    // The bytes are copied and the handle released before anything can raise below, so the failure
    // path does not leak it.
    std::string bytes = Bytes(text);
    if (isCopy && text)
        DisposeHandle(text);
    if (failTextWrite) {
        // Half the text goes out before the error, leaving a partly written file for the caller to
        // deal with.
        file.Write(bytes.substr(0, bytes.size() / 2));
        RaiseException(-34, 0);
    }
    file.Write(bytes);
}

void StubServices::WriteRTFToFile(CFlavoredText& content, CExportFile& file)
{
    file.Write("{\\rtf1 ");
    WriteTextFileWithStyles(content, file, true);
    file.Write("}");
}

// ---- Listener --------------------------------------------------------------------------------

void Listener::OnProviderChange(CCollaborator*, long reason, void* info)
{
    // Recorded before raising, so a notice that throws still appears in the list. The info is
    // copied, and every notice received must carry a DBChangeInfo.
    notices.push_back({ uint32_t(reason), *static_cast<DBChangeInfo*>(info) });
    if (throwOnNotice)
        RaiseException(-1, 0);
}

// ---- DatabaseTest ----------------------------------------------------------------------------

void DatabaseTest::SetUp()
{
    ASSERT_TRUE(qb::backend::IsHeadless());
    ResFileRefNum ref = -1;
    ASSERT_EQ(qb::res::OpenApplicationResFile(&ref), noErr);
    gChecks = &failedChecks;
    previousHandler = SetAssertionHandler(RecordCheck);
    previousServices = SetPageServices(&services);
    qb::dialogs::SetResponder([this](DialogRef dialog, qb::dialogs::ModalKind) {
        alerts.push_back(qb::dialogs::DialogText(dialog));
        return alertAnswer;
    });
    db = new CDataBase;
    Str255 rootName = { 4, 'R', 'o', 'o', 't' };
    db->InitDataBase(&file, rootName);
    // Attached after InitDataBase, so the list starts without notices from the set-up.
    listener.DependUpon(db);
}

void DatabaseTest::TearDown()
{
    // Detached before the delete, so the listener hears nothing from a database being destroyed.
    listener.CancelDependency(db);
    delete db;
    db = nullptr;
    qb::dialogs::SetResponder(nullptr);
    SetPageServices(previousServices);
    SetAssertionHandler(previousHandler);
    gChecks = nullptr;
    qb::res::CloseAllResFiles();
    folders.clear();
    // The message is evaluated only when the check fails, and then the list has a first element.
    EXPECT_TRUE(failedChecks.empty()) << failedChecks.front();
}

CDBTopic* DatabaseTest::AddTopic(CDBTopic* parent, const std::string& name, int16_t index)
{
    Str255 s;
    s[0] = uint8_t(name.size());
    std::memcpy(s + 1, name.data(), name.size());
    // A negative index means after the last entry: a parent with two entries passes 2. Names must
    // fit the 255 characters of a Str255.
    return parent->NewTopic(index < 0 ? parent->GetNumEntries() : index, nullptr, s, false);
}

CDBNotePage* DatabaseTest::AddPage(CDBTopic* parent, const std::string& name, int16_t index)
{
    Str255 s;
    s[0] = uint8_t(name.size());
    std::memcpy(s + 1, name.data(), name.size());
    return static_cast<CDBNotePage*>(
        parent->NewPage(index < 0 ? parent->GetNumEntries() : index, nullptr, nullptr, s, 0));
}

std::vector<std::string> DatabaseTest::Names(CDBTopic* topic)
{
    std::vector<std::string> names;
    // Entries count from 1, so the last one is GetNumEntries itself.
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i)
        names.push_back(Name(topic->GetEntry(i)));
    return names;
}

std::string DatabaseTest::TempFolder()
{
    // Each call makes another folder, held by the fixture until TearDown has closed the resource
    // files.
    folders.push_back(std::make_unique<qb::test::TempFolder>("quillbox-db"));
    EXPECT_TRUE(folders.back()->Made());
    return folders.back()->Path();
}

} // namespace dbtest
