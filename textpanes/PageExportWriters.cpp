/*
 * Writes exported page text in a form chosen by the export file's creator, and hands the soup
 * calls to the wrapped services when there are any. Plain text leaves through the open
 * CExportFile, while styled text is written by path, so a header for a styled file has to go by
 * path too. RTF is converted as a whole and written through the open file.
 */
#include "textpanes/PageExportWriters.h"

#include "database/ExportFile.h"
#include "database/FlavoredData.h"
#include "framework/Exceptions.h"
#include "framework/HandleHolder.h"
#include "platform/files/forks.h"
#include "platform/memory/memory.h"
#include "platform/scrap/flavor_mime.h"
#include "textengine/display/selection.h"
#include "textengine/editing/editing.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/StyledTextFile.h"

bool IsPlainTextCreator(OSType creator) { return creator == kPlainTextCreator || creator == 0; }

std::string PlainFromRomanText(const std::string& roman)
{
    return qb::flavors::RomanToExternal(reinterpret_cast<const uint8_t*>(roman.data()), roman.size());
}

std::string PlainExportText(CFlavoredText& content)
{
    const bool unicode = content.IsUnicode();
    bool isCopy = false;
    Handle text = content.GetFlavorHandle(unicode ? FourCC("utxt") : FourCC("TEXT"), &isCopy);
    if (!text)
        return std::string();
    // The source tells through isCopy whether the handle is ours to free. One that it still owns
    // stays out of the holder, which then gets null.
    HandleHolder copy(isCopy ? text : nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(*text);
    const size_t size = size_t(GetHandleSize(text));
    return unicode ? qb::flavors::UnicodeToExternal(bytes, size) : qb::flavors::RomanToExternal(bytes, size);
}

void CPageExportServices::RetainSoupObjects(Handle soup, CNoteFileRecords* noteFile)
{
    if (itsObjects)
        itsObjects->RetainSoupObjects(soup, noteFile);
}

void CPageExportServices::ReleaseSoupObjects(Handle soup, CNoteFileRecords* noteFile)
{
    if (itsObjects)
        itsObjects->ReleaseSoupObjects(soup, noteFile);
}

void CPageExportServices::PurgeUnusedObjects(CNoteFileRecords* noteFile)
{
    if (itsObjects)
        itsObjects->PurgeUnusedObjects(noteFile);
}

void CPageExportServices::MoveSoupObjects(Handle soup, CObjectStoreRecords* from, CObjectStoreRecords* to)
{
    if (itsObjects)
        itsObjects->MoveSoupObjects(soup, from, to);
}

void CPageExportServices::ClearSoupDatabaseAddresses(Handle soup)
{
    if (itsObjects)
        itsObjects->ClearSoupDatabaseAddresses(soup);
}

Handle CPageExportServices::ExportObjectSoup(Handle storedSoup, CObjectStoreRecords* store)
{
    return itsObjects ? itsObjects->ExportObjectSoup(storedSoup, store) : nullptr;
}

// Takes one of three ways: converted text for a plain-text creator, a styled run when the file has
// a header size, and otherwise the unconverted header bytes added to the end of the data.
void CPageExportServices::WriteHeader(const std::string& header, CExportFile& file)
{
    if (IsPlainTextCreator(file.fileCreator)) {
        file.Write(PlainFromRomanText(header));
        return;
    }
    if (file.headerSize > 0) {
        // In the default attributes under the file's header style, merged like a page's styles.
        SteInstance* inst = NewScratchInstance();
        try {
            RaiseOnOSErr(SteInsertFlavors(0, 0, header.data(), SInt32(header.size()), kSteEncodingMultiRun, 0,
                0, nullptr, nullptr, inst));
            // The defaults go on first and the header style over them. In the other order the
            // defaults would cover the header's font, size and face.
            RaiseOnOSErr(ApplyDefaultTextAttributes(0, inst->textLength, inst));
            SteStyle style;
            style.font = file.headerFont;
            style.size = file.headerSize;
            style.face = Style(file.headerFace);
            // SteSetStyle works on the selection, so the whole text is selected first; the mode
            // limits the change to font, face and size.
            SteSetSelection(0, inst->textLength, inst);
            RaiseOnOSErr(SteSetStyle(kSteModeFont | kSteModeFace | kSteModeSize, &style, inst));
            CFlavoredSteText text(0, inst->textLength, nullptr, inst);
            ::WriteTextFileWithStyles(text, file.WorkingPath(), true);
        } catch (...) {
            // The scratch instance belongs to this method, so it is disposed of here before the
            // error goes on, and below on success.
            SteDispose(inst);
            throw;
        }
        SteDispose(inst);
        return;
    }
    // The styled text file's writer replaces the file by its path, so the header joins its text
    // the same way: written through the open file it would land in the replaced one.
    std::vector<uint8_t> data;
    const OSErr err = qb::forks::ReadDataFork(file.WorkingPath(), data);
    // A file that does not exist yet is no error: the header then becomes its first data.
    if (err != noErr && err != fnfErr)
        RaiseError(err);
    // The whole fork is written back, not just the addition: 100 bytes in the file and a header of
    // 20 make one write of 120.
    data.insert(data.end(), header.begin(), header.end());
    RaiseOnOSErr(qb::forks::WriteDataFork(file.WorkingPath(), data));
}

void CPageExportServices::WriteTextFileWithStyles(CFlavoredText& content, CExportFile& file, bool append)
{
    if (IsPlainTextCreator(file.fileCreator)) {
        file.Write(PlainExportText(content));
        return;
    }
    // The styled text file appends to the data written so far and merges its styles beside it.
    content.SetLineEnding(kLineEndingCR);
    ::WriteTextFileWithStyles(content, file.WorkingPath(), append);
}

void CPageExportServices::WriteRTFToFile(CFlavoredText& content, CExportFile& file)
{
    HandleHolder rtf(FlavoredToRTF(content));
    // Locked because Write gets a bare pointer into the block, which must not move while the file
    // is written.
    HLock(rtf.get());
    file.Write(*rtf.get(), size_t(GetHandleSize(rtf.get())));
}
