// Pages whose content is a file: the file pages that refer to a file on disk and the media
// pages that refer to an object of the note file's object store. They classify their file,
// keep its dates in a cache refreshed at most every 600 ticks, and hand their content out
// as flavored text read from the file or as a picture.
#pragma once

#include "database/Page.h"

class CFileRef;

class CDBPageExternal : public CDBPage {
public:
    CDBPageExternal() = default;
    ~CDBPageExternal() override = default;

    void Init(CNoteFileRecords* noteFile, CDBTopic* parent);

    // Locates the file (`quiet`: without asking the user); raises when it cannot be found.
    virtual void GetFileRef(CFileRef& ref, bool quiet) = 0;
    virtual bool HasFile() = 0;
    // The stored picture of a page without file, the caller's; null when none.
    virtual Handle GetPicture() = 0;
    virtual OSType GetFileType();
    virtual void RefreshDates() { }

    // The file's kind (kFileKind...), classified when not yet known or when `refresh` asks;
    // with `refresh` a failure raises and the kind stays.
    uint8_t GetFileKind(bool refresh);
    short GetFileKind() const override { return const_cast<CDBPageExternal*>(this)->GetFileKind(false); }
    uint8_t StoredFileKind() const { return fileKind; }

    uint32_t GetTextSize() override;
    uint32_t GetModificationDate() const override;
    uint32_t GetCreationDate() const override;
    bool IsBroken() const override;
    void SetFlags(uint16_t newFlags) override;
    bool IsEncrypted() const override { return false; }
    bool CanEncrypt() const override { return false; }
    void SetEncrypted(bool) override { }
    Handle GetTextRecord() override;
    Handle GetFlavorIndex() override;
    short GetKindName() const override;
    CFlavoredText* NewTextGetter() override;
    bool HasFlavor(OSType type) override;
    bool ExportToFile(CExportFile& file, uint8_t& answer, int16_t append, bool includeName) override;

protected:
    friend class IndexRecordAccess;
    // Reads the file's dates (local time) into the cache unless they were read less than 601
    // ticks ago. Failures are swallowed: the cache keeps its dates and the page reads broken.
    void RefreshCachedDates();
    // The file's modification and creation dates in local time.
    static bool ReadFileDates(const CFileRef& ref, uint32_t& modified, uint32_t& created);

    uint8_t fileKind = 0;
    uint32_t lastDateCheck = 0;
    uint32_t cachedModificationDate = 0;
    uint32_t cachedCreationDate = 0;
    uint8_t broken = 1;
    bool datesRead = false; // the cache was filled at least once
};
