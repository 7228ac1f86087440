// The objects of the help pages: read-only, indexed by the application's 'ZOBJ' 501 and kept in
// the folder "HelpMedia" beside the application's resource file. Every changing operation is a
// failed internal check.
#pragma once

#include "database/ObjectDB.h"

class CHelpObjectDB : public CObjectDB {
public:
    CHelpObjectDB(); // reads its index at once

    void Read() override; // 'ZOBJ' 501 through the resource chain
    std::string FolderPath() const override;
    void SetKey(int32_t, int, int32_t) override { } // keys of help objects stay as they are

    int32_t AddObject(const std::string& name, const std::string& extension) override;
    void Write() override;
    void ResetRetainCounts() override;
    void ScanFolder() override;
    std::vector<int32_t> GetOrphans() override;
    void PurgeUnused() override;
    int32_t FindByKey(int32_t value) const override;
    int32_t AddFile(const std::string& path) override;
    int32_t AddPicture(Handle data, OSType type, Rect* bounds, const std::string& name) override;
    int32_t CopyObjectFrom(const CObjectDB& other, int32_t id) override;
};
