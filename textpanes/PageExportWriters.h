// The writers of exported page text. Text for the plain-text creator ('ttxt', or none chosen)
// leaves as UTF-8 with LF line ends and no sidecar, what every program here reads; for any other
// creator it is the styled text file (8-bit text with CR, styles as resources beside it). RTF
// exports write the page's text with its styles as RTF. The services wrapper adds these writers
// to the services that keep the page's objects.
#pragma once

#include "database/PageServices.h"

#include <string>

class CFlavoredText;

constexpr OSType kPlainTextCreator = FourCC("ttxt");

// Whether exports made for this creator are plain UTF-8 text.
bool IsPlainTextCreator(OSType creator);
// A source's text as UTF-8 with LF line ends.
std::string PlainExportText(CFlavoredText& content);
// 8-bit text with CR line ends as UTF-8 with LF line ends.
std::string PlainFromRomanText(const std::string& roman);

class CPageExportServices : public CPageServices {
public:
    // `objects`: the services that keep soups' objects (null: none, soups are left alone).
    explicit CPageExportServices(CPageServices* objects)
        : itsObjects(objects)
    {
    }

    bool CountsSoupObjects() const override { return itsObjects && itsObjects->CountsSoupObjects(); }
    void RetainSoupObjects(Handle soup, CNoteFileRecords* noteFile) override;
    void ReleaseSoupObjects(Handle soup, CNoteFileRecords* noteFile) override;
    void PurgeUnusedObjects(CNoteFileRecords* noteFile) override;
    void MoveSoupObjects(Handle soup, CObjectStoreRecords* from, CObjectStoreRecords* to) override;
    void ClearSoupDatabaseAddresses(Handle soup) override;
    Handle ExportObjectSoup(Handle storedSoup, CObjectStoreRecords* store) override;

    void WriteHeader(const std::string& header, CExportFile& file) override;
    void WriteTextFileWithStyles(CFlavoredText& content, CExportFile& file, bool append) override;
    void WriteRTFToFile(CFlavoredText& content, CExportFile& file) override;

private:
    CPageServices* itsObjects;
};
