/*
 * Collects a note file's version, name, path and dates into a NoteFileInfo and shows that record
 * in a modal dialog. An open file is asked directly, while a closed one is opened for the moment
 * or given to the old-format reader, and both routes end in NoteFileInfoOf. The dialog is then
 * filled from the record alone. Its items must exist before they are filled, because the path is
 * broken to the width of its own item.
 */
#include "dialogs/DBInfoDialog.h"

#include "database/NoteFile.h"
#include "database/OldNoteFile.h"
#include "dialogs/DBInfoText.h"
#include "dialogs/DialogItemText.h"
#include "framework/Application.h"
#include "framework/UnicodeString.h"
#include "platform/files/dates.h"
#include "platform/fonts/fonts.h"
#include "platform/text/dates.h"
#include "platform/text/utf.h"
#include "views/PDialogText.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr long kOK = 100;
constexpr short kApplicationFont = 1;
constexpr short kPathMargin = 15;

// Font and size must match the style InitWithInfo gives the path item, or the lines would be
// broken for a width other than the one drawn.
long PathWidth(const std::string& utf8)
{
    std::string roman = qb::text::UTF8ToRoman(utf8);
    qb::fonts::TextStyle style;
    style.font = kApplicationFont;
    style.size = 9;
    // The width is 16.16 fixed point, and adding 0x8000 rounds it to the nearest pixel: 12.5 is
    // 0xC8000, becomes 0xD0000 and gives 13.
    return (qb::fonts::TextWidthFixed(style, reinterpret_cast<const uint8_t*>(roman.data()), roman.size())
               + 0x8000)
        >> 16;
}

uint32_t Local1904(int64_t unixSeconds)
{
    // Times at or before the Unix epoch become 0, which the dialog takes as no date.
    return unixSeconds > 0 ? uint32_t(qb::dates::UnixToLocal1904(unixSeconds)) : 0;
}

// The file's dates from the file system.
void ReadDates(NoteFileInfo& info)
{
    struct statx sx { };
    if (!info.path.empty() && statx(AT_FDCWD, info.path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        // A file system need not record a creation time; the mask tells whether it did, and
        // without the bit the date stays 0.
        if (sx.stx_mask & STATX_BTIME)
            info.created = Local1904(sx.stx_btime.tv_sec);
        if (sx.stx_mask & STATX_MTIME)
            info.modified = Local1904(sx.stx_mtime.tv_sec);
    }
}

} // namespace

NoteFileInfo NoteFileInfoOf(CNoteFile& file)
{
    NoteFileInfo info;
    info.version = uint16_t(file.GetVersion());
    CString name, path;
    file.GetNameString(name);
    file.GetPath(path);
    info.name = name.GetUTF8();
    info.path = path.GetUTF8();
    ReadDates(info);
    return info;
}

NoteFileInfo ClosedNoteFileInfo(const CFileRef& ref)
{
    CNoteFile file;
    file.Init(true, false);
    file.SpecifyFileRef(ref);
    if (!file.IsOldFormat()) {
        // Read-only: no lock is taken, nothing repaired, marked or written back.
        file.OpenNoteFile(true);
        // The record holds its own strings, so it outlives the close that follows.
        NoteFileInfo info = NoteFileInfoOf(file);
        file.Close(false);
        return info;
    }
    // The older format's version is in its own records; name, path and dates as for any file.
    COldNoteFile old;
    old.OpenNoteFile(file.DatabasePath(), nullptr, nullptr);
    NoteFileInfo info = NoteFileInfoOf(file);
    // Replaces the version taken from `file`, which was not opened on this path.
    info.version = uint16_t(old.GetVersion());
    return info;
}

void CDlogDBInfo::Init(CBureaucrat* supervisor, CNoteFile* file)
{
    InitWithInfo(supervisor, file ? NoteFileInfoOf(*file) : NoteFileInfo {});
}

void CDlogDBInfo::InitWithInfo(CBureaucrat* supervisor, const NoteFileInfo& info)
{
    InitFromResource(kDBInfoDialogID, supervisor, nullptr);
    StyleTextItem(this, 10, 0, 10, bold);
    StyleTextItem(this, 11, 0, 10, bold);
    SetItemTextUTF8(this, kDBInfoVersionItem, dbinfo::VersionText(info.version));
    SetItemTextUTF8(this, kDBInfoNameItem, info.name);
    StyleTextItem(this, kDBInfoNameItem, kApplicationFont, 9, normal);
    for (auto [item, date] :
        { std::pair { kDBInfoCreatedItem, info.created }, { kDBInfoModifiedItem, info.modified } }) {
        if (date)
            SetItemTextUTF8(this, item, qb::text::FormatDate(date, shortDate));
        StyleTextItem(this, item, kApplicationFont, 9, normal);
    }
    if (CPDialogText* pathItem = DialogTextItem(this, kDBInfoPathItem)) {
        short width = 0, height = 0;
        pathItem->GetSize(width, height);
        SetItemTextUTF8(
            this, kDBInfoPathItem, dbinfo::TwoLinePath(info.path, width - kPathMargin, PathWidth));
        StyleTextItem(this, kDBInfoPathItem, kApplicationFont, 9, normal);
    }
}

void ShowDBInfoDialog(CNoteFile* file) { ShowDBInfoDialog(file ? NoteFileInfoOf(*file) : NoteFileInfo {}); }

void ShowDBInfoDialog(const NoteFileInfo& info)
{
    auto* dialog = new CDlogDBInfo;
    try {
        dialog->InitWithInfo(gApplication, info);
        dialog->RunModalDefault(kOK);
    } catch (...) {
        // The modal run has ended on either path before the dialog is deleted, and an exception
        // still reaches the caller.
        delete dialog;
        throw;
    }
    delete dialog;
}
