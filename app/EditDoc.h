// CEditDoc: the document of one open note file. It owns the note file and the databases built
// on it and the document window; it commits the current page when it is left, saved or
// closed, and closing never asks: it saves. A close or a quit whose commit fails keeps the
// document open unless the user drops the page's changes.
#pragma once

#include "app/DocWindowPanes.h"
#include "browser/BrowserDocument.h"
#include "database/EntryPosition.h"
#include "database/Formats.h"
#include "framework/Document.h"
#include "platform/base/types.h"

#include <functional>
#include <string>
#include <vector>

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
class CGeneralText;
class CTextElement;
class CDlogFind;
class CDlogInfo;
class CPrinter;
class CAppleEvent;
class CFlavoredText;
struct DBChangeInfo;
struct DBEntryPosition;

// Notices broadcast to the document's dependents.
constexpr long kDocumentClosing = FourCC("DOC2");
constexpr long kDocumentEncrypted = FourCC("DOC1"); // the value: a byte, non-zero when encrypted

// Program errors of opening.
constexpr OSErr kNoFileSelectionErr = 1002;
constexpr OSErr kFileInTrashErr = 1010;

class CEditDoc : public CDocument, public CBrowserDocument {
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
    void GoToEntry(CDBEntry* entry, bool select, bool silent, bool expand) override;
    // The shown database's notices keep the current topic and page, and load the page.
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

    // Scripting: the body's text is element 'ctxt' 1, for events of this process only.
    void GetElementByIndex(DescType elementClass, long index, AEDesc* token) override;
    // A range of the body's characters ('ctxt' by range).
    void GetElementToken(DescType desiredClass, const AEDesc* containerToken, DescType containerClass,
        DescType keyForm, const AEDesc* keyData, AEDesc* token, long refcon) override;
    void CountElementsOfClass(DescType elementClass, long* count) override;
    // The body's selection as a text element while the body has the focus.
    CAppleEventObject* GetFocusObject() override;
    // The body's whole text as its element (the one the body keeps).
    CTextElement* BodyTextElement();

    // Writes the current page back. True when written (or its changes dropped); false when a
    // failure was reported or the page was left unwritten and `quiet` is set; without `quiet`
    // a kept failure raises error 1. A page left unwritten keeps the document dirty.
    bool CommitPage(bool quiet);
    // The current file page's file changed: it is loaded again, asking first when the page
    // has edits (load again, keep the edits and write them, or do nothing).
    void ReloadExternalPage();
    // The browser's commit before it changes the current entry: a kept failure raises.
    void CommitPage() override { CommitPage(false); }
    // The outline's commands that are the document's own (database info, printing).
    void DoDocumentCommand(long command) override { HandleCommand(command); }
    // ---- Info dialogs of entries (EditDocInfoDialogs.cpp)
    // The outline's request: opens the entry's info dialog, or brings its open one forward.
    void ShowInfoDialog(CDBEntry* entry) override { OpenInfoDialog(entry); }
    // Closes every info dialog of the document (before its databases go).
    void CloseInfoDialogs();

    // ---- Drops (EditDocDrop.cpp)
    // One dropped item at the position: dragged entries of this program, a picture or text.
    void ReceiveDrop(CDragDropHandler* handler, DragItemRef item, bool move, bool alias,
        DBEntryPosition& position) override;
    // Moves, copies or aliases one dragged entry to the position, which then follows it; false
    // when nothing was dropped.
    bool DropEntry(CDBEntry* entry, bool move, bool alias, DBEntryPosition& position);
    // A dropped picture as a media page, or dropped text (or text file) as a page; false when
    // the item brings neither.
    bool ReceivePictureOrText(DragRef drag, DragItemRef item, DBEntryPosition& position);
    // Before this file takes another file's password: asked once per dropped item (`firstAsk`,
    // when given, runs first); in the background a beep refuses. True when the user agreed.
    bool AgreeToAnotherPassword(const std::function<bool()>& firstAsk);
    // Drops from the palette (EditDocRootDrop.cpp): the drop position becomes the note
    // database's root and a deferral bracket opens on it; each item is received there; the
    // bracket closes at the end.
    void PrepareRootDrop();
    void ReceiveDroppedFiles(CDragDropHandler* handler, DragItemRef item);
    void EndRootDrop();
    // Dropped text as a new current page after the current one (before it with `before`), in
    // the current topic unless it is locked (InsertTextAsPage.cpp).
    void InsertTextAsPage(CFlavoredText* source, ConstStr255Param name, bool before);

    // ---- The window (its layout, buttons and state kept in the note file)
    // Writes the window's place, zoom rectangle, side panel width and flags into the note
    // file's window state; the window must be visible.
    void SaveWindowState();
    void UpdateButtons();
    void UpdatePageNumber(bool redraw);
    void UpdateTitle();
    void ToggleRuler();
    // Measures the page layout's text font: H and F, the header and footer heights, and the
    // widest character.
    void SetTextMetrics();
    // The tab ruler takes the preferences' measuring unit (the first when out of the table).
    void ApplyRulerUnits();
    // Lays a white box around a pane, one pixel to spare on every side.
    void FitBorderBox(CPane* box, CPane* pane);
    void GetBrowserFont(short& fontNum, short& fontSize, uint8_t& face) override;
    // The shown browser and its header take the browser font of the text settings again.
    void ResetBrowserFonts();

    // ---- The side panel, size limits and zooming
    // With divider mode (and the browser shown) a resize changes the side panel only.
    void SetWindowSizeLimits(bool dividerMode);
    // Shows the browser when hidden, hides it when shown; with `animate` it slides.
    void ToggleBrowser(bool animate);
    // The divider's drag: moves the side panel's left edge by `delta`, or shows or hides it.
    void SetBrowserWidth(short delta, bool show) override;
    void SetColorCursor(short id) override;
    bool IsFileHeld(const CFileRef& file) override;

    // ---- Commands, keys and menus (EditDocCommands.cpp, EditDocKeys.cpp)
    // The document's command table; the commands it does not know go to the framework's
    // document. Commands that need a page fail the check "curPage" without one.
    void HandleCommand(long command) override;
    void EnableMenuCommands() override;
    // Control-arrows, Command-Delete, Command-N, the help key and Tab through the fields; the
    // rest (Escape among them) goes on to the application.
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    // Hidden or behind a modal window the supervisor becomes the target; else the view of the
    // window that had the focus, when it can take it.
    bool BecomeTarget(bool become) override;
    // Command 20000 with an arrow key's event navigates quietly, as with Command held.
    void HandleCommandEvent(long command, EventRecord* event) override;
    // Arrow-key moves through the tree: up and down, left and right as pages (characters 28
    // to 31, modifiers of the event).
    void NavigateByKey(char character, uint16_t modifiers, bool silent);
    // Sets or clears the expanded flag of a topic, and of every topic below it when `deep`;
    // pages are passed over and a database's current topic keeps its flag.
    void SetFlagsRecursive(CDBEntry* entry, bool expand, bool deep);
    // Puts the Topics menu into the menu bar before the Window menu.
    void ActivateMenus();
    // Commits the page and moves the current topic to the trash; a topic holding locked
    // entries goes only when the user agrees.
    void DeleteCurrentTopic();

    // ---- Named formats (EditDocFormats.cpp)
    // The document's formats from the note file, and the Format menu built again.
    void ResetFormats();
    // The Format menu: the global formats (Command-Option keys), a separator, the document's
    // (Command-Control keys), each from command 12000 on.
    void RebuildFormatMenu();
    // The document's formats; the list stays the document's.
    FormatList GetCustomFormats() const { return docFormats; }
    // Takes the list (null is ignored), writes it into the note file and rebuilds the menu.
    void SetCustomFormats(FormatList list);
    // The format at a combined index: the document's (without its name) after the global
    // ones; any other index is the application's (its default format when out of range).
    void GetFormat(short index, Format& format) const;
    // The ruler's unit, the browser's fonts and the text metrics from the preferences again,
    // then the default formats.
    void ResetFonts();
    // The body's typing style from the default body format; headStyle and bodyStyle, the
    // style scraps of the default head and body formats.
    void ApplyDefaultFormats();
    Handle GetHeadStyle() const { return headStyle; }
    Handle GetBodyStyle() const { return bodyStyle; }
    // The format editor over the global and the document's lists, modal; OK applies the
    // preferences again in every document.
    void FormatDialog();

    // ---- Info dialogs of topics and pages (EditDocInfoDialogs.cpp)
    // Reuses the entry's open dialog or makes one, gives a page its counts (from the body
    // while it is the current page) and places it.
    CDlogInfo* OpenInfoDialog(CDBEntry* entry);
    CDlogInfo* FindInfoDialog(CDBEntry* entry);
    // Staggers the dialog 16 pixels down and right from the window's content corner per
    // open dialog, taking the first free place of 32, then selects it.
    void PlaceInfoDialog(CDlogInfo* dialog);
    long CountInfoDialogs() const { return infoDialogs.GetNumItems(); }

    // A scripted print request prints the document as command 9 would, after the event.
    void PrintFromAppleEvent(CAppleEvent* event) override;
    // The window shown for a while at the mouse: the next mouse-up of command 20000 hides it.
    bool IsShownAtMouse() const { return shownAtMouse; }
    void SetShownAtMouse(bool shown) { shownAtMouse = shown; }

    const DocWindowPanes& GetPanes() const { return itsPanes; }
    bool IsBrowserShown() const { return browserShown; }
    bool IsRulerShown() const { return rulerShown; }
    short GetHeadHeight() const { return headHeight; }
    short GetFootHeight() const { return footHeight; }
    short GetWidestChar() const { return widestChar; }

    // ---- Export of the current page (ExportPage.cpp); Save As exports the page
    void AskSaveFile(CFileSel& selection) override;
    bool SaveToFile(CFileSel& selection) override;
    // Writes the current page to `path` with the export settings; false when the user refused
    // to export an enciphered page. Failures raise and leave an existing file as it was.
    bool ExportCurrentPage(const std::string& path);
    // Checks the spelling of the body's text (its selection when the preferences say so) with
    // the dictionary of the language tag, asking in the spelling dialog (WordServices.cpp);
    // the number of words changed, all taken back by one Undo.
    int SendToWordService(const std::string& languageTag);
    // Commands 15000 + i check the page with service i of the preferences (its name is the
    // dictionary's language tag): true when handled; their enabling.
    bool HandleWordServiceCommand(long command);
    void EnableWordServiceCommands();

    // ---- Find and replace (FindReplace.cpp), with the application's find state
    // Opens the find sheet, or brings the open one to the front.
    void OpenFindDialog();
    // The find sheet finished; with `findAgain` a find from the start follows.
    void FindDialogClosed(bool findAgain);
    // The string becomes the find (or, with `replace`, the replacement) string.
    void SetFindString(ConstStr255Param text, bool replace);
    // Finds the next hit in the scope and shows it, or collects every matching page; true
    // only when something was found. At the end of the scope it beeps, and the next search
    // starts from the beginning.
    bool FindNext(bool fromStart, bool backwards);
    // The body's selection becomes the replacement, as one undoable action.
    void ReplaceSelection();
    // Every hit in the current page's body after the start is replaced, as one undoable action.
    void ReplaceAll();
    // The text searched for an entry's name (`title`) or body; null when it has none. A copy
    // (`isCopy`) is the caller's to dispose of.
    Handle GetEntryText(CDBEntry* entry, bool title, bool& isCopy);
    // The find options as a pop-up menu at the find button's top-left (global); the chosen
    // item applies (ChooseFindOption).
    void FindOptionsPopup(Point buttonTopLeft);
    void ChooseFindOption(short item);
    // The find and replace commands: true when handled; their enabling.
    bool HandleFindCommand(long command);
    void EnableFindCommands();

    // ---- Taking files in (ImportFile.cpp)
    // The file becomes a page at the position, made current; the position then follows it.
    // Null when the file was refused (with an alert).
    // As a reference, a file page refers to the file; a file that is not text is copied into
    // the object store and shown by a media page. Neither is made current.
    CDBPage* ImportFile(const CFileRef& file, bool asReference, DBEntryPosition& position);
    // The folder becomes a topic at the position, its items its entries (ImportFolder.cpp);
    // null when the folder is passed over.
    CDBTopic* ImportFolder(const CFileRef& folder, bool asReference, DBEntryPosition& position);
    // The tree of a dropped note file, copied in as one unlocked topic (DroppedNoteFile.cpp);
    // null when the user refused its password. A file open in the program beeps and raises
    // the silent error.
    CDBTopic* ImportNoteFile(const CFileRef& file, DBEntryPosition& position);

    // ---- Showing and hiding the window (DocWindowShown.cpp)
    // Shows or hides the window; the Window menu item follows.
    void SetWindowShown(bool show);
    // Shows the window when hidden, then selects it.
    void BringToFront();
    // While the mouse is held on the palette row of a hidden document: the window shows centred
    // on the mouse and kept on the screens, with the palette toggled; the mouse-up hides it again.
    void ShowWindowAtMouse();
    // ---- The Topics menu and the window's pop-ups and small dialogs (EditDocMenus.cpp)
    // Topic items follow item 11 of the Topics menu; their submenus take the ids 50 to 255
    // (shared by every document) and their commands 10000 + their place in the item table.
    static constexpr short kTopicsMenuID = 1102;
    static constexpr short kFirstTopicSubmenu = 50, kLastTopicSubmenu = 255;
    static constexpr long kFirstTopicCommand = 10000, kTopicItemLimit = 2000;
    // Refills the Topics menu from the shown database; only the active document does.
    void RebuildTopicsMenu();
    // Adds the child topics of `topic` to the menu, with submenus while ids remain.
    void AddTopicMenuItems(short menuID, CDBTopic* topic);
    // The current topic's chain: bold on items that open submenus, a bullet on the others.
    void MarkTopicsMenu();
    // The command of a topic's item; 0 when the menu lists it not.
    long TopicMenuCommand(const CDBTopic* topic) const;
    // The topic a topic command stands for; null when it is no longer in the shown database.
    CDBTopic* TopicForMenuCommand(long command) const;
    void RenameTopicMenuItem(CDBTopic* topic);
    // The shown database's notices that change what the Topics menu lists.
    void TopicsMenuNotice(uint32_t code, DBChangeInfo* change);
    // The last submenu id the last rebuild took (49: none); a submenu's parent as menu id ×
    // 65536 + item (0: none).
    static short LastTopicSubmenu();
    static int32_t TopicSubmenuParent(short submenuID);
    bool IsActiveDocument() const;
    void PagesPopup();
    // The Topics menu as a pop-up at the title bar; the chosen item's command goes to the target.
    void WindowMenuPopup();
    void LabelPopup();
    void ApplyLabelChoice(short item);
    long SortPopup();
    long ApplySortChoice(long command);
    void PrintPopup();
    void ApplyPrintChoice(long command);
    void GoToPageDialog();
    // Asks for a topic's name (`newEntry`: a new topic) starting from `defaultText`; true on OK.
    bool AskEntryName(Str255 name, ConstStr255Param defaultText, bool newEntry) override;
    // The export dialog for the outline's exports; a confirmed choice becomes their settings.
    bool RunExportDialog(
        CFileSel& selection, ConstStr255Param prompt, ConstStr255Param name, bool withOption) override;
    bool GetTextFont(short& fontNum, short& fontSize, uint8_t& face) override;
    void ShowDBInfo();
    // The preferences dialog at its page (0: the first). OK with the printer's page format
    // stores the page setup in the note file when asked to.
    void DocumentPreferences(short firstPage = 0, bool storePageSetup = true);
    // The commands of these menus and dialogs: true when handled; their enabling.
    bool HandleMenusCommand(long command);
    void EnableMenusCommands();
    void WindowActivated() override;
    // The Topics menu is dimmed while the window is inactive.
    void WindowDeactivated() override;

    // ---- Printing of pages (PrintPages.cpp)
    // The document's printer, made with the page format stored in the note file on first use.
    CPrinter* GetPrinter();
    void MakePrinter() override;
    // The printer's page format goes into the note file, unless the file is read-only.
    void StorePageSetup();
    // Page setup (8), print with the dialog (9, 6001), at once (6002), and both for the
    // selected entries (6003, 6004): run after the current event by a print chore.
    void PerformPrintCommand(long command);
    // The print loop's walk over the database pages of the page layout's print scope; the
    // job's end (or a job that never got that far) shows the current page again, clean.
    void BeginPrintRange(short* firstPage, short* lastPage) override;
    bool AdvanceToPage(short* firstPage, short* lastPage) override;
    void EndPrintJob() override;
    // Another page's text in the body, for printing; nothing is written back.
    virtual void LoadPageIntoBody(CDBPage* page);

    // Accessors.
    CNoteFile* GetNoteFile() const { return itsNoteFile; }
    CNoteDataBase* GetNoteDataBase() const { return itsNoteDataBase; }
    CHelpDataBase* GetHelpDataBase() const { return helpDataBase; }
    CDataBase* GetShownDataBase() const { return shownDataBase; }
    CDBPage* GetCurrentPage() const { return curPage; }
    CSteText* GetBody() const { return itsBody; }
    CDlogFind* GetFindDialog() const { return findDialog; }
    bool IsNoteFileReadOnly() const;
    bool IsOpenSilently() const { return openSilently; }

    // Makes a note file of an older version into a copy in the current version: the copy
    // takes the file's name, the old file keeps its content under its name plus a suffix, and
    // `file` then designates the copy. A failure leaves the old file under its own name.
    static void ConvertOldNoteFile(CFileRef& file, bool olderFormat);
    // The older format's conversion: the old file's entries, window state, formats, printer
    // record and page layout copied into a new note file.
    static void ConvertOlderFormat(CFileRef& file);

protected:
    // Right and left arrows with the outline shown: the selected topics, or the current topic
    // as the outline shows it, open or close (`deep`: with every topic below them).
    void ExpandOrCollapseByKey(bool expand, bool deep);
    // Each database button is down exactly when its database is `db`.
    void ToggleDataBaseButtons(CDataBase* db);
    void BuildDatabases(bool newFile);
    // The document window with all its panes, placed from the note file's window state.
    virtual void BuildWindow();
    void ReadWindowState();
    // The browser, size limits, title and buttons once the shown database is set.
    void FinishWindow();
    void BuildStrips();
    void BuildButtons();
    void BuildTextPanes();
    void ShowBrowserPanes();
    void DeleteBrowserPanes();
    // The browser, its header and the modification pane show the database (when shown).
    void SetBrowserDatabase(CDataBase* db);
    // Moves the side panel in (shift < 0) or out over 30 ticks, the page area following.
    void SlideSidePanel(int32_t shift);
    void TellDivider();
    // Takes the shown database's current page (and its topic) and loads it when it changed.
    void TakeShownEntry();
    // The notices' part of the shown database's current entry ('DAB1', 'DAB2').
    void FollowShownEntry();
    // The page shown by a notice becomes current and is loaded ('DABE').
    void ShowNoticedPage(CDBPage* page);
    // The window is active and no modal window blocks it.
    bool WindowIsLive();
    // The tab stops of the body differ from the note file's default ones.
    bool TabStopsDifferFromDefault();
    // Puts the current page's text into the body.
    void LoadPage();
    // Writes the body's text and tab stops into the current page (the commit's work proper),
    // moving it to its sorted place. False when the page did not take it (a file page whose
    // file another writer holds): the edit stays.
    virtual bool StorePage();
    // The media panes in their scroll panes.
    void BuildMediaPanes();
    // Loads the page's picture, movie or HTML file into its media pane: the pane's index, or
    // -1 for a page shown as text. Aliases show their target's content.
    int ShowMediaOf(CDBPage* page);
    // Stores the body's and the title's selections, the focus and the scroll into the current
    // page's view state.
    void UpdateSelectionFromText();
    // The title field's text (at most 200 characters) becomes the current page's name.
    void StoreTitle();
    // The body's tab stops differ from those the page was loaded or last written with.
    bool TabStopsChanged() const;
    void ScrollBodyToOffset(long offset);
    long FirstVisibleOffset();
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
    // Shows a hit of the find: goes to its page and selects it in the body or the title.
    void ShowFindHit(CDBPage* page, bool inTitle, long start, long end);
    // The body shows a page whose text may take replacements.
    bool BodyTakesReplacements() const;
    // The title field, when the window has one.
    CGeneralText* GetTitleField() const;

    CDataBase* shownDataBase = nullptr;
    CDBTopic* curTopic = nullptr;
    CDBPage* curPage = nullptr;
    bool textShown = false;
    int8_t lineEnding = 0; // the line ending of the page's text, kept when it is written
    Handle savedTabs = nullptr; // the tab stops the page was loaded or last written with
    DocWindowPanes itsPanes; // the window deletes them
    bool browserShown = false;
    bool rulerShown = false;
    short headHeight = 0; // H
    short footHeight = 0; // F
    short widestChar = 0;
    bool findWrapped = false; // the last search ran off the end of its scope
    CDBTopic* findScopeTopic = nullptr; // the topic scope's topic
    CDlogFind* findDialog = nullptr;
    FormatList docFormats = nullptr; // owned
    Handle bodyStyle = nullptr; // the default body format's style scrap, when made
    Handle headStyle = nullptr; // the default head format's style scrap, when made
    CList<CDlogInfo> infoDialogs { 4 }; // the open info dialogs, which leave it as they go
    bool shownAtMouse = false;
    std::vector<uint32_t> topicItems; // the topic identifier of each topic command, in order
    // The print walk: the entry it last stood on, the topic it never climbs above (null when
    // only the current page prints), the page loaded into the body.
    CDBEntry* printWalkCursor = nullptr;
    CDBTopic* printWalkEnd = nullptr;
    CDBPage* printPage = nullptr;
    bool printJobOpen = false;
    bool dirtyBeforePrint = false;
    void FinishPrintJob();
    CDBPage* NextPrintPage();
    short LoadPrintPage(CDBPage* page);
    // A view of the window a pop-up opens below, by its id.
    CPane* PopUpView(int32_t viewID) const;
    bool passwordRefused = false; // the item being dropped may not bring another file's password
    Rect hiddenBounds {}; // the window's structure bounds when it was last hidden (global)
    DBEntryPosition dropPosition; // where items dropped on the palette land
    bool rootDropOpen = false; // a palette drop's bracket is open on the note database
};

// The alert for a file that cannot be taken into a note file.
void ShowNotTakenInAlert(const CFileRef& file);
// The type a handed or dropped item is taken in by: a package the type its "PkgInfo" names
// (a note file's 'zNDB' or 'zNDX'), any other folder 'fold', else the file's own type.
OSType TakenInType(const CFileRef& item);
