// Arbitrary bytes through the index record reader: a record is either refused whole or built
// into a tree whose record, written again, reads back with the same shape.
#include "database/DataBase.h"
#include "database/IndexRecord.h"
#include "database/NoteFileRecords.h"
#include "tests/database/ids_only_note_file.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Feeds arbitrary bytes to the index reader and aborts when a rule is broken. An accepted record
// is written out, parsed, and read into a second pair of databases. CountDeep then compares the
// total entries of both pairs, nested ones included.
long CountDeep(CDBTopic* topic)
{
    long n = topic->GetNumEntries();
    for (int16_t i = 1; i <= topic->GetNumEntries(); ++i)
        if (topic->GetEntry(i)->IsTopic())
            n += CountDeep(static_cast<CDBTopic*>(topic->GetEntry(i)));
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before the databases that point to it, so it is destroyed after them.
    IdsOnlyNoteFile file(20000, 0x100000);
    const unsigned char empty[1] = { 0 };
    CDataBase db, trash;
    db.InitDataBase(&file, empty);
    trash.InitDataBase(&file, empty);
    bool trashRead = false;
    if (!dbindex::ReadIndex(data, size, dbindex::IndexKind::kNote, &db, &trash, &trashRead)) {
        // A refused record must leave no trace: both trees empty and no ids taken.
        if (db.GetNumEntries() != 0 || trash.GetNumEntries() != 0 || !file.ids.empty())
            std::abort();
        return 0;
    }
    std::vector<uint8_t> written = dbindex::WriteIndex(&db, &trash);
    dbindex::ParsedIndex again;
    // Parsed entries are compared with the top level only; nested ones are counted below.
    if (!dbindex::ParseIndex(written.data(), written.size(), true, again) || !again.hasTrash
        || again.entries.size() != size_t(db.GetNumEntries()))
        std::abort();
    IdsOnlyNoteFile other(20000, 0x100000);
    CDataBase back, backTrash;
    back.InitDataBase(&other, empty);
    backTrash.InitDataBase(&other, empty);
    if (!dbindex::ReadIndex(written.data(), written.size(), dbindex::IndexKind::kNote, &back, &backTrash)
        || CountDeep(&back) != CountDeep(&db) || CountDeep(&backTrash) != CountDeep(&trash))
        std::abort();
    return 0;
}
