// The application's preferences file in the Preferences folder ($XDG_CONFIG_HOME/quillbox/):
// its settings, the default page layout, the global format list, the database locations of the
// palette, the alias of a custom background picture and the Word Services applications, each a
// record of its resource fork.
#pragma once

#include "database/Formats.h"
#include "database/PreferenceRecords.h"
#include "framework/File.h"
#include "platform/resources/resources.h"

#include <vector>

class CAlias;
class CFileRef;
struct PageLayout;

class CPrefFile : public CResFile {
public:
    CPrefFile() = default;
    ~CPrefFile() override;

    // Finds or creates the file (type 'pref'), opens it for writing and counts the Word
    // Services entries.
    void Init();
    void ReadPrefs();
    void WritePrefs();
    void ReadFormats();
    void WriteFormats();
    void ReadDBLocations();
    void WriteDBLocations();
    // After a note file was converted: every database location that leads to the old file
    // (`oldFile`, now under its backup name) or to `newFile` names `newFile`, the converted
    // file under the old name; the locations are written when one changed.
    void ReplaceOldDBLocation(const CFileRef& oldFile, const CFileRef& newFile);

    // Word Services entry i (from 0): its name, its small icon's id (264 + i, 0 without one)
    // and its alias record (the caller's; null when missing or damaged).
    void GetWordServiceName(short i, Str255 name);
    short GetWordServiceIcon(short i);
    Handle GetWordServiceAlias(short i);
    // Adds an entry at the end (copies of `alias` and, when given, `icon`) → its index.
    short AddWordService(ConstStr255Param name, Handle alias, Handle icon);
    // Removes entry i; the entries after it move one down.
    void RemoveWordService(short i);

    int16_t wordServiceCount = 0;
    // The settings record: saveOnSuspend, escapeCloses, plainZoom, fontMenuListsFonts,
    // smartCutAndPaste, paletteShown, paletteFloatsOverAll, liveScrolling,
    // wordServicesSelectionOnly, rulerUnits, exportType and exportCreator, exportOption, the
    // find dialog's position, paletteRect and backgroundPattern, with the find state the
    // application takes over.
    prefrecords::Settings settings;
    FormatList formats = nullptr;
    int32_t nextFormatID = 0;
    CAlias* patternAlias = nullptr; // owned, may be null
    std::vector<prefrecords::Location> dbLocations;
    uint8_t noDatabaseYet = 1;
    PageLayout* pageLayout = nullptr; // owned; stores no format ids

private:
    Handle ApplicationResource(ResType type, ResID id); // the application's own, detached
};
