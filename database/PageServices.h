// What pages ask of the styled-text layer above them: the objects of a page's soup, and the
// writers of exported text and RTF files. The text-pane layer installs its implementation
// at start-up; until one is installed soups are left alone and exports write the plain text.
#pragma once

#include "platform/base/types.h"

#include <string>

class CExportFile;
class CFlavoredText;
class CNoteFileRecords;
class CObjectStoreRecords;

class CPageServices {
public:
    virtual ~CPageServices() = default;

    // Whether the objects of soups are counted here (retained and released in their store).
    virtual bool CountsSoupObjects() const = 0;
    // The objects a stored soup ('KVSO') refers to, in the note file's object store.
    virtual void RetainSoupObjects(Handle soup, CNoteFileRecords* noteFile) = 0;
    virtual void ReleaseSoupObjects(Handle soup, CNoteFileRecords* noteFile) = 0;
    virtual void PurgeUnusedObjects(CNoteFileRecords* noteFile) = 0;
    // Copies the objects a soup refers to from one object store into another.
    virtual void MoveSoupObjects(Handle soup, CObjectStoreRecords* from, CObjectStoreRecords* to) = 0;
    // Clears the database addresses in a soup's object references.
    virtual void ClearSoupDatabaseAddresses(Handle soup) = 0;
    // A soup for outside use ('SOUP'), its objects carrying their data from `store`; null
    // when none.
    virtual Handle ExportObjectSoup(Handle storedSoup, CObjectStoreRecords* store) = 0;

    // Writes a header string in the page layout's text settings, then content, as a text
    // file with styles (`append`: after what the file holds).
    virtual void WriteHeader(const std::string& header, CExportFile& file) = 0;
    virtual void WriteTextFileWithStyles(CFlavoredText& content, CExportFile& file, bool append) = 0;
    virtual void WriteRTFToFile(CFlavoredText& content, CExportFile& file) = 0;
};

// The installed services (null: none).
CPageServices* GetPageServices();
CPageServices* SetPageServices(CPageServices* services); // returns the previous
