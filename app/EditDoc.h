// CEditDoc: the document of one open note file. It owns the note file and the databases built
// on it and the document window; it commits the current page when it is left, saved or
// closed, and closing never asks: it saves. A close or a quit whose commit fails keeps the
// document open unless the user drops the page's changes.
#pragma once

#include "framework/Document.h"
#include "platform/base/types.h"

class CEditApp;
class CNoteFile;
class CNoteDataBase;
class CTrashDataBase;
class CSearchDataBase;
class CHelpDataBase;
class CDataBase;
class CDBTopic;
class CDBPage;
class CDBEntry;
class CFileRef;
class CFileSel;
class CSteText;

// Notices broadcast to the document's dependents.
constexpr long kDocumentClosing = FourCC("DOC2");

// Program errors of opening.
constexpr OSErr kNoFileSelectionErr = 1002;
constexpr OSErr kFileInTrashErr = 1010;

class CEditDoc : public CDocument {
public:
    CEditDoc();
    ~CEditDoc() override; // leaves the application's list and Window menu

    void Init(CEditApp* app, bool openSilently);
    // A new note file: a file of that name is replaced (the save dialog asked), but never one
    // this process holds open (-49).
    virtual void NewFile(CFileSel& selection);
    // An existing note file; one of an older version is converted, opened read-only or not
    // opened, as the user chooses (read-only without asking in the background or silently).
    virtual void OpenFile(CFileSel& selection);
    void CheckNotOpen(const CFileRef& file) override;
    bool ConfirmClose(bool) override { return true; }
    void NewFileStub() override { }
    void OpenFile() override { }
    void InitPrinting() override;

    // Commits the page, empties the trash, flushes and closes; false when the page's commit
    // failed and the user kept the changes, or the framework's close refused.
    bool Close(bool quitting) override;
    void SuspendDirectors() override;

    // Shows another database in the window; its current page is loaded from its notices.
    void ShowDatabase(CDataBase* db);
    // Commits the page being left, makes the entry current (asking for the password unless
    // `silent`) and shows it; with `select` the entry becomes the selection, with `expand`
    // its topics are expanded.
    void GoToEntry(CDBEntry* entry, bool select, bool silent, bool expand);
    // The shown database's notices keep the current topic and page, and load the page.
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

    // Writes the current page back. True when written (or its changes dropped); false when a
    // failure was reported or the page was left unwritten and `quiet` is set; without `quiet`
    // a kept failure raises error 1. A page left unwritten keeps the document dirty.
    bool CommitPage(bool quiet);

    // Accessors.
    CNoteFile* GetNoteFile() const { return itsNoteFile; }
    CNoteDataBase* GetNoteDataBase() const { return itsNoteDataBase; }
    CHelpDataBase* GetHelpDataBase() const { return helpDataBase; }
    CDataBase* GetShownDataBase() const { return shownDataBase; }
    CDBPage* GetCurrentPage() const { return curPage; }
    CSteText* GetBody() const { return itsBody; }
    bool IsNoteFileReadOnly() const;
    bool IsOpenSilently() const { return openSilently; }

    // Makes a note file of an older version into a copy in the current version: the copy
    // takes the file's name, the old file keeps its content under its name plus a suffix, and
    // `file` then designates the copy. A failure leaves the old file under its own name.
    static void ConvertOldNoteFile(CFileRef& file, bool olderFormat);

protected:
    void BuildDatabases(bool newFile);
    // A plain window with the file's name as its title and the page's text as its body.
    virtual void BuildWindow();
    // Takes the shown database's current page (and its topic) and loads it when it changed.
    void TakeShownEntry();
    // Puts the current page's text into the body.
    void LoadPage();
    // Writes the body's text into the current page (the commit's work proper). False when the
    // page did not take it (a file page whose file another writer holds): the edit stays.
    virtual bool StorePage();
    // The alert of a failed commit: true when the user drops the page's changes.
    bool DropChangesAfter(OSErr error, long message);

    CNoteDataBase* itsNoteDataBase = nullptr;
    CSearchDataBase* theSearchDataBase = nullptr;
    CTrashDataBase* theTrashDataBase = nullptr;
    CHelpDataBase* helpDataBase = nullptr; // the help tree, read through the note file
    CNoteFile* itsNoteFile = nullptr; // owned (also the document's file)
    bool openSilently = false;
    bool closing = false;
    CSteText* itsBody = nullptr; // in the window, which deletes it
    CDataBase* shownDataBase = nullptr;
    CDBTopic* curTopic = nullptr;
    CDBPage* curPage = nullptr;
    bool textShown = false;
};
