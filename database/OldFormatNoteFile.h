// A note file of the older format seen as a note file: the database and the document read it
// as any other, while every answer comes from the old records through COldNoteFile. It is
// read-only: opening reads the file's records into memory and takes no lock, and no operation
// writes to the file (writes are ignored; a new text or tree is a failed internal check, and
// storing a page text raises the read-only error of a note file). Reads that search the
// resource chain (help pages) go to the application's help records as for any note file.
#pragma once

#include "database/NoteFile.h"
#include "database/OldNoteFile.h"

class COldFormatNoteFile : public CNoteFile {
public:
    // A read-only note file that allows a password.
    void Init();

    bool IsOldFormat() override { return true; }
    // Reads the file's records; raises -43 when it does not exist.
    void OpenNoteFile(bool allowIncompatible) override;
    bool IsOpen() override { return reader.IsOpen(); }
    void Close(bool reportErrors) override;

    void WriteVersion() override { }
    void WriteGeneralPrefs() override { }
    // The note tree built from the old records; the application's help tree; no search tree.
    Handle ReadTree(short kind) override;
    void WriteTree(Handle, short) override { }
    void CreateEmptyTree() override;

    short NewTextKey() override;
    short UseTextKey(short key, bool) override { return reader.UseTextKey(key, false); }
    void DeleteText(short) override { }
    Handle ReadText(short key, bool useChain) override;
    long GetTextSize(short key, bool useChain) override;
    Handle ReadStyles(short key, bool useChain) override;
    void ReadPageInfo(short key, PageViewState& viewState, bool useChain) override;
    Handle ReadTabs(short key, bool useChain) override;
    void WriteTabs(short, Handle) override { }
    // Built from the page's tabs and styles, as for a page of an earlier version.
    Handle ReadExtText(short key, bool useChain) override;
    void WriteExtText(short, Handle) override { }

    FormatList ReadFormats(bool ignoreFile) override { return reader.ReadFormats(ignoreFile); }
    void WriteFormats(FormatList) override { }
    Handle ReadPrinterPrefs(bool& isOld) override;
    Handle ReadOldPrinterPrefs() override { return reader.ReadOldPrinterPrefs(); }
    void WritePrinterPrefs(Handle) override { }
    void WriteOldPrinterPrefs(Handle) override { }

    const COldNoteFile& GetReader() const { return reader; }

protected:
    short RecordFile() const override { return ApplicationHelpFile(); }

private:
    COldNoteFile reader;
};
