// A note file of the older format: a flat list of topics, each with its pages, kept in other
// resource types ('WSiz', 'DBas', 'Head', 'NTxt', 'NStl', 'PInf', 'Tabs', 'Form'). COldNoteFile
// reads such a file read-only and answers, in the current formats, the reads a note file
// answers: the window state and page layout, the database tree as an index record, the page
// texts, styles, sizes, view states and tab records, and the file's formats.
//
// Opening copies the file's resource fork (from its "._name" sidecar or its single-file
// container) into memory and closes the file again: nothing is ever written to the file, its
// sidecar or its folder, and no lock is taken. The class has no operation that writes.
//
// COldFormatNoteFile (OldFormatNoteFile.h) puts it behind the note file's interface. What the
// document does with it: it builds the note database from ReadTree(0) with the index
// record reader (a new page identifier is drawn for every page, whose record carries none) and
// answers page reads (text, styles, tabs, view state) from this class, showing the database
// locked; or, converting, it copies the window state, layout, formats, tree and page records
// into a new note file. A page's flavour container is built, as for any page without one, from
// ReadTabs and ReadStyles.
//
// Counts and ids from the file are clamped to what the ids address: at most kMaxOldTopics
// topics, at most 200 pages per topic, and no page whose text key would pass 32767.
#pragma once

#include "database/Formats.h"
#include "database/NoteFileHeaderRecords.h"
#include "database/Page.h"
#include "database/PageLayout.h"
#include "platform/base/intlimits.h"
#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace oldnote {

// Old record types.
constexpr ResType kWindowType = FourCC("WSiz");
constexpr ResType kBaseType = FourCC("DBas");
constexpr ResType kHeadType = FourCC("Head");
constexpr ResType kTextType = FourCC("NTxt");
constexpr ResType kStylesType = FourCC("NStl");
constexpr ResType kPageInfoType = FourCC("PInf");
constexpr ResType kTabsType = FourCC("Tabs");
constexpr ResType kFormatType = FourCC("Form");
constexpr ResType kPrinterType = FourCC("prrc");
constexpr short kPrinterID = 400;

constexpr short kWindowID = 400;
constexpr short kBaseID = 400;
constexpr short kFirstHeadID = 400; // topic t has 'Head' 399 + t
constexpr short kFirstFormatID = 400; // format i has 'Form' 400 + i
constexpr short kDefaultTabsRecord = -400;
constexpr int kTextKeyOffset = 1000; // a page's text key is its 'NTxt' id + 1000
constexpr int kPagesPerTopic = 200;
// The last topic whose first page still gets a text key of at most 32767.
constexpr int kMaxOldTopics = (kMaxSInt16 - kTextKeyOffset + 199) / kPagesPerTopic;
constexpr int kDefaultTabInterval = 30;
// The string list naming pages (item 1) and topics (item 2) that the file does not name.
constexpr short kUntitledList = 600;

// The 'NTxt' id of page p (from 1) of topic t (from 1), and its text key.
constexpr int TextID(int topic, int page) { return kPagesPerTopic * topic - 199 + (page - 1); }
constexpr int TextKey(int topic, int page) { return TextID(topic, page) + kTextKeyOffset; }
// The pages of a topic that ids and text keys can address: `count` clamped to 0..200 and to
// the keys of at most 32767.
int AddressablePages(int topic, int count);

} // namespace oldnote

class COldNoteFile {
public:
    COldNoteFile() = default;
    COldNoteFile(const COldNoteFile&) = delete;
    COldNoteFile& operator=(const COldNoteFile&) = delete;

    // Reads the file's records and its window state. `layoutDefaults` is the preferences' page
    // layout (null: the application's default layout), `globalFormats` the global format list
    // (head and body formats of the file follow it in the combined index). Raises -43 when the
    // file does not exist, and the container's error when its records cannot be read.
    void OpenNoteFile(const std::string& path, const PageLayout* layoutDefaults, FormatList globalFormats);
    // The same over a resource fork already read (tests and the fuzz target); a fork that is
    // not one raises mapReadErr.
    void OpenFork(std::vector<uint8_t> bytes, const PageLayout* layoutDefaults, FormatList globalFormats);
    bool IsOpen() const { return open; }
    // Drops the records read.
    void Close();
    bool IsOldFormat() const { return true; }
    bool IsReadOnly() const { return true; }

    // The window state, page layout and version the file's 'WSiz' gives (the defaults without it).
    const noterec::GeneralPrefs& GetGeneralPrefs() const { return prefs; }
    const PageLayout& GetPageLayout() const { return pageLayout; }
    // The version in the note file's form: 0x110 for an old version 11.
    int16_t GetVersion() const { return version; }
    int16_t GetFormatCount() const { return formatCount; }

    // The database tree as an index record of the current format (version 519), a new handle
    // the caller owns. Old files hold only the note tree: other kinds give null.
    Handle ReadTree(short kind);

    // Page reads by text key. Keys that address no 'NTxt' id (below 1001) read as missing.
    Handle ReadText(short key); // an empty handle when missing
    Handle ReadStyles(short key); // null when missing
    long GetTextSize(short key); // 0 when missing
    void ReadPageInfo(short key, PageViewState& viewState);
    // The tab record in its in-memory form (s16 count, s16 interval, positions): for key 400 the
    // file's default, else the page's, falling back to the default; {0, 30} without either.
    Handle ReadTabs(short key);
    // The file's own formats ('Form' 400 to 400 + formatCount - 1 that exist); an empty list when
    // `ignoreFile` or the file has none. The caller owns the list.
    FormatList ReadFormats(bool ignoreFile);
    // The file's printer record ('prrc' 400), null when it has none. The caller owns it.
    Handle ReadOldPrinterPrefs();
    // The key of a page read from this file's tree stays the same.
    short UseTextKey(short key, bool /*copyIfUsed*/) const { return key; }

private:
    struct Record {
        const uint8_t* data = nullptr;
        size_t size = 0;
        const std::string* name = nullptr; // null when the record has none
    };
    bool Find(ResType type, int id, Record& out) const;
    void ReadGeneralPrefs(const PageLayout* layoutDefaults, FormatList globalFormats);

    bool open = false;
    std::vector<uint8_t> fork;
    struct Entry {
        uint32_t dataOffset;
        uint32_t dataSize;
        bool hasName;
        std::string name;
    };
    std::map<std::pair<ResType, int16_t>, Entry> records;
    noterec::GeneralPrefs prefs;
    PageLayout pageLayout;
    int16_t version = 0;
    int16_t formatCount = 0;
};
