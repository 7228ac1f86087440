// A page alias: a page that shows another page of the same note file (or of the global scrap
// database) and forwards almost everything to it. The target is found again by its page
// identifier after the tree is read or after it went away.
#pragma once

#include "database/Page.h"

class CDataBase;

class CDBPageAlias : public CDBPage {
public:
    CDBPageAlias() = default;
    ~CDBPageAlias() override = default;

    // A target that is itself an alias is replaced by that alias's target. Without a target
    // nothing more is set up.
    void Init(CNoteFileRecords* noteFile, CDBTopic* parent, CDBPage* target, bool addSuffix);
    // The target, found again by its identifier when needed. A deleted target or one in a
    // trash is dropped; with `required` a missing target raises 1013, a dropped one 1014.
    CDBPage* ResolveTarget(bool required);

    // Forwarded to the target (which must resolve).
    void GetViewState(PageViewState& out) const override;
    void SetViewState(const PageViewState& in) override;
    void SetViewStatePart(int32_t start, int32_t end, bool inTitle) override;
    Handle GetTextRecord() override;
    Handle GetFlavorIndex() override;
    bool SetFlavors(Handle text, long count, const OSType* types, const Handle* handles) override;
    bool SetContentFromFlavors(CFlavoredText* source) override;
    CFlavoredText* NewTextGetter() override;
    bool HasFlavor(OSType type) override;
    void Touch() override;
    bool ExportToFile(CExportFile& file, uint8_t& answer, int16_t append, bool includeName) override;
    void SetEncrypted(bool on) override;
    CObjectStoreRecords* GetObjectDB() const override; // the target's, else the alias's own

    // Answered by the target when it resolves, else by the alias.
    bool IsBroken() const override;
    bool IsReadOnly() const override;
    bool IsEncrypted() const override;
    uint32_t GetModificationDate() const override;
    uint32_t GetCreationDate() const override;
    uint32_t GetTextSize() override;
    short GetKindName() const override;

    bool IsAlias() const override { return true; }
    int16_t GetKindTag() const override { return kKindPageAlias; }
    void DeleteData() override { } // the target keeps its data

    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;
    void RemoveProvider(CCollaborator* provider) override;

    uint32_t GetTargetID() const { return targetID; }

private:
    friend class IndexRecordAccess;
    CDBPage* Target() const; // resolved, required
    void FollowTarget();
    void TakeEncryptedBit(bool notify);

    uint32_t targetID = kNoPageID;
    CDBPage* target = nullptr;
};

// The global scrap database while its note file is open; null while it is closed. Aliases
// into it resolve only there.
CDataBase* GetGlobalScrapDataBase();
void SetGlobalScrapDataBase(CDataBase* db);
