// A whole file mapped read-only into memory while it is copied or classified.
#pragma once

#include "platform/base/types.h"

class MappedFile {
public:
    explicit MappedFile(const char* posixPath); // raises openErr, statusErr or readErr
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const UInt8* GetBytes() const { return itsBytes; }
    UInt32 GetLength() const { return itsLength; }

private:
    UInt8* itsBytes = nullptr;
    UInt32 itsLength = 0;
};
