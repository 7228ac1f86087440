/*
 * Keeps a process-wide table from tokens to the entries they stand for, so that a drag can carry
 * four bytes instead of a pointer. Issuing a token makes the registry a dependent of each entry,
 * and an entry that goes away is taken out of the records through RemoveProvider. Lookups
 * therefore give only entries still present, until Revoke drops the record.
 */
#include "browser/EntryDragTokens.h"

#include "database/Entry.h"
#include "framework/PtrArray.h"

#include <algorithm>
#include <map>

namespace entrytokens {
namespace {

// Watches the entries that tokens name and drops them when they are deleted.
class Registry : public CCollaborator {
public:
    struct Record {
        bool isList = false;
        std::vector<CDBEntry*> entries;
    };

    uint32_t Issue(bool isList, const std::vector<CDBEntry*>& entries)
    {
        // Counting up before use makes the first token 0x51B00001.
        const uint32_t token = ++last;
        records[token] = Record { isList, entries };
        for (CDBEntry* e : entries)
            DependUpon(e);
        return token;
    }
    void RemoveProvider(CCollaborator* provider) override
    {
        CCollaborator::RemoveProvider(provider);
        // The same entry may stand in several records, so all are searched. An emptied record
        // stays: its list token still succeeds with no entries, while an entry token gives null.
        for (auto& [token, record] : records) {
            auto& list = record.entries;
            list.erase(std::remove(list.begin(), list.end(), provider), list.end());
        }
    }
    void Revoke(uint32_t token)
    {
        auto it = records.find(token);
        if (it == records.end())
            return;
        // The record has to be gone before Holds is asked, or it would find the entry in the very
        // record being revoked. The dependency is cancelled only when no other token names the
        // entry, since that token still needs to hear of its deletion.
        std::vector<CDBEntry*> entries = std::move(it->second.entries);
        records.erase(it);
        for (CDBEntry* e : entries)
            if (!Holds(e))
                CancelDependency(e);
    }
    // The pointer leads into the map and holds good only until that token is revoked.
    const Record* Find(uint32_t token) const
    {
        auto it = records.find(token);
        return it == records.end() ? nullptr : &it->second;
    }

private:
    bool Holds(CDBEntry* e) const
    {
        for (auto& [token, record] : records)
            if (std::find(record.entries.begin(), record.entries.end(), e) != record.entries.end())
                return true;
        return false;
    }
    // Issued tokens start away from small numbers a foreign program might guess.
    uint32_t last = 0x51B00000;
    std::map<uint32_t, Record> records;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry; // lives to the end of the process
    return *registry;
}

} // namespace

uint32_t ForEntry(CDBEntry* entry) { return TheRegistry().Issue(false, { entry }); }

uint32_t ForList(const std::vector<CDBEntry*>& entries) { return TheRegistry().Issue(true, entries); }

CDBEntry* Entry(uint32_t token)
{
    const auto* r = TheRegistry().Find(token);
    return r && !r->isList && !r->entries.empty() ? r->entries.front() : nullptr;
}

bool List(uint32_t token, std::vector<CDBEntry*>& out)
{
    // Cleared first, so a refused token leaves no earlier entries in the caller's list.
    out.clear();
    const auto* r = TheRegistry().Find(token);
    if (!r || !r->isList)
        return false;
    out = r->entries;
    return true;
}

void Revoke(const std::vector<uint32_t>& tokens)
{
    for (uint32_t t : tokens)
        TheRegistry().Revoke(t);
}

void ToBytes(uint32_t token, uint8_t out[4])
{
    // Shifts fix the byte order whatever the machine's own: 0x51B00001 becomes 51 B0 00 01.
    out[0] = uint8_t(token >> 24);
    out[1] = uint8_t(token >> 16);
    out[2] = uint8_t(token >> 8);
    out[3] = uint8_t(token);
}

bool FromBytes(const void* data, long size, uint32_t& token)
{
    if (!data || size != 4)
        return false;
    auto* b = static_cast<const uint8_t*>(data);
    token = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return true;
}

} // namespace entrytokens
