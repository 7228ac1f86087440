// What the database tests share: a note file kept in memory with a stand-in cipher, stand-in
// soup and export services, a listener that records notices, and a small root database.
#pragma once

#include "database/DataBase.h"
#include "database/EncryptedBlock.h"
#include "database/ExportFile.h"
#include "database/NoteFileRecords.h"
#include "database/ObjectStoreRecords.h"
#include "database/Page.h"
#include "database/PageServices.h"
#include "framework/Exceptions.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dbtest {

std::string Bytes(Handle h);
Handle MakeHandle(const std::string& bytes);
std::string Name(CDBEntry* entry);

// An object store in memory: objects are files given by path.
class MemoryObjectStore : public CObjectStoreRecords {
public:
    struct Object {
        std::string path;
        int retains = 0;
    };
    std::map<int32_t, Object> objects;
    int32_t nextID = 0x200000;
    int purges = 0;

    void Retain(int32_t id, bool) override { ++objects[id].retains; }
    int32_t Release(int32_t id) override { return --objects[id].retains; }
    void PurgeUnused() override;
    bool GetObjectFilePath(int32_t id, std::string& path) const override;
    bool HasFile(int32_t id) const override { return objects.count(id) != 0; }
    int32_t AddFile(const std::string& path) override;
};

// A note file in memory. Its cipher XORs the data with the key byte and writes the block
// header (magic, plain length, eight zero bytes).
class MemoryNoteFile : public CNoteFileRecords {
public:
    struct TextRecord {
        std::string text;
        std::string name;
    };
    std::map<short, TextRecord> texts;
    std::map<short, std::string> ext;
    std::map<short, std::string> tabs;
    std::map<uint32_t, CDBPage*> ids;
    std::set<short> usedKeys; // keys of pages read from an index record or made
    std::map<short, PageViewState> pageInfo; // old page-information records
    MemoryObjectStore objects;
    short nextKey = 401;
    uint32_t nextID = 0x100000;
    int touches = 0;
    bool canEncrypt = true;
    bool keyLoaded = true;
    bool giveKey = true; // the answer when the key is asked for
    int keyRequests = 0;
    uint8_t keyByte = 0x5A;
    uint32_t keyID = 77;
    int failWritesAfter = -1; // WriteText/WriteExtText calls that succeed before one fails
    int writes = 0;

    short NewTextKey() override;
    Handle ReadText(short key, bool) override;
    void WriteText(short key, Handle text, ConstStr255Param name) override;
    Handle ReadExtText(short key, bool) override;
    void WriteExtText(short key, Handle container) override;
    void DeleteText(short key) override;
    long GetTextSize(short key, bool) override;
    Handle ReadTabs(short id, bool) override;
    short UseTextKey(short key, bool copyWhenUsed) override;
    void ReadPageInfo(short key, PageViewState& out, bool) override;
    CDBPage* GetIDEntry(uint32_t id) const override;
    CObjectStoreRecords* GetObjectStore() override { return &objects; }
    uint32_t NewUniqueID(CDBPage* page) override;
    bool KnowsID(uint32_t id) const override { return ids.count(id) != 0; }
    void RegisterID(uint32_t id, CDBPage* page) override { ids[id] = page; }
    void RemoveID(uint32_t id) override { ids.erase(id); }
    void TouchDates() override { ++touches; }
    bool CanEncrypt() const override { return canEncrypt; }
    bool IsKeyAvailable() const override { return keyLoaded; }
    uint32_t GetKeyID() const override { return keyID; }
    bool RequireKey() override;
    bool EncryptBlock(Ptr buffer, long n) override;
    bool DecryptBlock(Ptr buffer, long length) override;

private:
    void CountWrite();
};

// Soup and export services: soups are counted, exports write the text as it is, and a write
// can be made to fail.
class StubServices : public CPageServices {
public:
    std::map<std::string, int> retains; // soup bytes -> retain count
    int purges = 0;
    bool failTextWrite = false;

    bool CountsSoupObjects() const override { return true; }
    void RetainSoupObjects(Handle soup, CNoteFileRecords*) override { ++retains[Bytes(soup)]; }
    void ReleaseSoupObjects(Handle soup, CNoteFileRecords*) override { --retains[Bytes(soup)]; }
    void PurgeUnusedObjects(CNoteFileRecords*) override { ++purges; }
    std::vector<std::string> moved; // soups whose objects went to another note file
    void MoveSoupObjects(Handle soup, CObjectStoreRecords*, CObjectStoreRecords*) override
    {
        moved.push_back(Bytes(soup));
    }
    void ClearSoupDatabaseAddresses(Handle) override { }
    Handle ExportObjectSoup(Handle storedSoup, CObjectStoreRecords*) override;
    void WriteHeader(const std::string& header, CExportFile& file) override { file.Write(header); }
    void WriteTextFileWithStyles(CFlavoredText& content, CExportFile& file, bool append) override;
    void WriteRTFToFile(CFlavoredText& content, CExportFile& file) override;
};

struct Notice {
    uint32_t code;
    DBChangeInfo info;
};

class Listener : public CCollaborator {
public:
    std::vector<Notice> notices;
    bool throwOnNotice = false;
    void OnProviderChange(CCollaborator*, long reason, void* info) override;
};

std::string CodeText(uint32_t code);

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CDBTopic* AddTopic(CDBTopic* parent, const std::string& name, int16_t index = -1);
    CDBNotePage* AddPage(CDBTopic* parent, const std::string& name, int16_t index = -1);
    std::vector<std::string> Names(CDBTopic* topic);
    // A new temporary folder, removed at the end of the test.
    std::string TempFolder();

    MemoryNoteFile file;
    StubServices services;
    CDataBase* db = nullptr;
    Listener listener;
    std::vector<std::string> failedChecks;
    std::vector<std::string> alerts; // texts of the alerts shown, each answered with alertAnswer
    DialogItemIndex alertAnswer = 1;
    std::vector<std::unique_ptr<qb::test::TempFolder>> folders;

private:
    AssertionHandler previousHandler = nullptr;
    CPageServices* previousServices = nullptr;
};

} // namespace dbtest
