// A file on disk (or an RTFD folder) as flavored text: its data fork is the text, RTF or
// UTF-16 as its type or first bytes tell, and its resource fork holds the other flavours.
#pragma once

#include "database/FlavoredData.h"

#include <string>

class CFlavoredTextFile : public CFlavoredText {
public:
    // Opens the data fork (and a non-empty resource fork) for reading or writing. A folder is
    // taken as an RTFD folder whose "TXT.rtf" must exist (else -43). Writing takes our write
    // lock on the data fork unless this process holds it already (-49 when another writer
    // holds it). Failures raise.
    CFlavoredTextFile(const std::string& path, bool forWriting);
    ~CFlavoredTextFile() override;
    CFlavoredTextFile(const CFlavoredTextFile&) = delete;
    CFlavoredTextFile& operator=(const CFlavoredTextFile&) = delete;

    Handle GetOtherFlavor(OSType type, bool* isCopy) override;
    Handle GetTextHandle(bool* isCopy) override;
    bool HasOtherFlavor(OSType type) override;
    bool IsUnicode() override { return fileType == FourCC("utxt") || utf8Text; }
    // For text taken in: a plain text without styles whose bytes are valid UTF-8 (and not all
    // ASCII) is read as Unicode; other bytes stay the 8-bit Roman encoding. Files written back
    // keep reading their bytes as they stand.
    void TakeUTF8AsUnicode();
    // The RTFD folder the content stands for; false for a plain file.
    bool GetReferencedFile(std::string& path);
    // Writes a flavour into the file: the text replaces the data fork (through a temporary
    // file renamed over it), other flavours the resource of their type (id 256 in clippings,
    // else 128, else the first of the type).
    void CopyFlavorTo(OSType type, Handle data);

    OSType GetFileType() const { return fileType; }
    bool HasResourceFork() const { return resFile >= 0; }

private:
    short ResourceID() const { return fileType == FourCC("clpt") ? 256 : 128; }
    Handle FindResource(OSType type, bool load) const;

    void ReopenData();

    int dataFile = -1;
    int lockId = -1;
    short resFile = -1;
    OSType fileType = 0;
    long dataLength = 0;
    bool utf8Text = false;
    std::string dataPath;
    std::string rtfdFolder;
};
