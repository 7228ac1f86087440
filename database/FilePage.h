// A file page: a page that refers to a file on disk through an alias record, shows the file's
// content and writes edits back into the file. The file is written whole through a temporary
// file under our write lock; a file another writer holds is never written.
#pragma once

#include "database/ExternalPage.h"

class CAlias;
struct FSSpec;

class CDBPageFileAlias : public CDBPageExternal {
public:
    CDBPageFileAlias() = default;
    ~CDBPageFileAlias() override;

    void Init(CNoteFileRecords* noteFile, CDBTopic* parent, const FSSpec& file);
    void InitCopy(CDBPageFileAlias* source);

    // Raises 1013 without alias record, 1010 for a file in the Trash, the silent cancel when
    // the user cancels the resolution.
    void GetFileRef(CFileRef& ref, bool quiet) override;
    bool HasFile() override { return true; }
    Handle GetPicture() override { return nullptr; }
    void RefreshDates() override;

    bool IsAlias() const override { return true; }
    int16_t GetKindTag() const override { return kKindFilePage; }
    void Touch() override { }
    void DeleteData() override { } // the file is not the database's
    void SetLabel(short newLabel) override;
    bool IsReadOnly() const override;
    CFlavoredText* NewTextGetter() override;

    // Writing into the file; false when the write was given up (the file was changed on disk
    // and the user chose not to write, or another writer holds it).
    bool SetContentFromFlavors(CFlavoredText* source) override;
    bool SetFlavors(Handle text, long count, const OSType* types, const Handle* handles) override;

    // The file's modification date differs from the page's.
    bool IsFileNewer();
    CAlias* GetAlias() const { return targetAlias; }

private:
    friend class IndexRecordAccess;
    // Asks what to do about a file that another writer holds: false to give the write up.
    bool AnswerFileInUse(const CFileRef& ref);

    CAlias* targetAlias = nullptr;
};
