// A database: the root topic of a tree with its current topic, its lock and the deferral
// bracket that merges change notices into one. This is the part the entries rely on; the
// database kinds of the note file build on it.
#pragma once

#include "database/Topic.h"

#include <exception>

class CDataBase : public CDBTopic {
public:
    CDataBase();
    ~CDataBase() override;

    // The root is its own database: a new, expanded root named `name`.
    void InitDataBase(CNoteFileRecords* noteFile, ConstStr255Param name);

    void PropagateChange(uint32_t code, DBChangeInfo* info) override;
    void DeferChanges(bool open) override;
    void RequireKey() override;
    bool IsEncrypted() const override { return encrypted; }
    void MarkUnlimited(bool on) { unlimited = on; }
    bool IsUnlimited() const { return unlimited; }
    virtual bool IsTrash() const { return false; }
    virtual bool IsSearchResults() const { return false; }
    virtual bool IsHelpDataBase() const { return false; }
    virtual CDataBase* GetTrashDataBase() const { return trash; }
    void SetTrashDataBase(CDataBase* t) { trash = t; }
    void SetEncryptedRoot(bool on) { encrypted = on; }

    // The page last made current in this database, when it is not deleted and still here.
    CDBPage* GetCurrentEntry() const;
    // Stores the page (`quiet`: set by a request that must not ask for a password) and tells
    // with 'DABJ'; nothing for none, the same page, or when both requests are quiet.
    using CDBTopic::SetCurrentEntry;
    void SetCurrentEntry(CDBPage* page, bool quiet);

    CDBTopic* GetCurrentTopic() const { return currentTopic ? currentTopic : const_cast<CDataBase*>(this); }
    void SetCurrentTopic(CDBTopic* topic);

    // The outline browser's scroll position, kept in the index record.
    uint32_t GetBrowserScroll() const { return browserScroll; }
    void SetBrowserScroll(uint32_t scroll) { browserScroll = scroll; }

    int16_t DeferDepth() const { return deferDepth; }
    bool HoldsNotice() const { return deferredCount != 0; }

private:
    int16_t deferDepth = 0;
    int16_t deferredCount = 0;
    uint32_t deferredCode = 0;
    DBChangeInfo deferredInfo;
    uint32_t browserScroll = 0;
    CDBPage* currentEntry = nullptr; // not owned
    bool currentEntryQuiet = false;
    bool unlimited = false;
    bool encrypted = false;
    CDBTopic* currentTopic = nullptr;
    CDataBase* trash = nullptr;
};

// Opens a deferral bracket on an entry's database and closes it when the scope ends, also
// when an exception passes.
class DeferBracket {
public:
    explicit DeferBracket(CDBEntry* entry)
        : entry_(entry)
        , unwinding_(std::uncaught_exceptions())
    {
        entry_->DeferChanges(true);
    }
    // A listener that throws while the held notice goes out passes its exception on, unless
    // another one is already passing through.
    ~DeferBracket() noexcept(false)
    {
        if (std::uncaught_exceptions() > unwinding_) {
            try {
                entry_->DeferChanges(false);
            } catch (...) {
            }
        } else {
            entry_->DeferChanges(false);
        }
    }
    DeferBracket(const DeferBracket&) = delete;
    DeferBracket& operator=(const DeferBracket&) = delete;

private:
    CDBEntry* entry_;
    int unwinding_;
};
