// CEditApp: the program's application object, the one CApplication of the process and the
// end of the chain of command. It sets up the services, the preferences, the global scrap
// note file and the program's menus in a fixed order, keeps the list of open documents, opens
// note files into documents, reports errors that arrive while it is in the background once it
// is in front again, and on quit closes every document, then calls in the clipboard's
// promises and closes the scrap note file and the preferences.
#pragma once

#include "framework/Application.h"
#include "framework/PtrArray.h"
#include "platform/drag/drag.h"
#include "platform/icons/cursors.h"

#include <cstdint>

class CDragDropHandler;
class CEditDoc;
class CNoteFile;
class CNoteDataBase;
class CPrefFile;
class CFileRef;
struct Format;

// Commands of the application.
enum : long {
    cmdAbout = 256,
    cmdNewNoteFile = 1000,
    cmdOpenNoteFile = 1001,
    cmdPreferences = 1005,
    cmdGlobalFormats = 1013,
    cmdTogglePalette = 1032,
    cmdUpdates = 1041,
    cmdEnabledOnly = 1042,
    cmdAddWordService = 1180,
    cmdRemoveWordService = 1181,
    cmdWordServicesSelectionOnly = 1182,
    cmdShowHideWindow = 3003,
    cmdHideAllWindows = 3038,
    cmdFirstWindowItem = 13000,
};

// Window menu items with a key equivalent: the digits 1 to 9.
constexpr long kWindowItemsWithKeys = 9;

// The Window menu: item n (from 1) brings document n of the list forward.
constexpr short kWindowMenuID = 1103;

struct FSSpec;

class CEditApp : public CApplication {
public:
    CEditApp() = default;
    ~CEditApp() override;

    // The start-up sequence: the framework's set-up, the system check, the environment flags,
    // the preferences, the global scrap note file and the program's menus.
    void Init();

    // ---- Services made for the framework
    void CreateSwitchboard() override;
    // The program's clipboard, with private and promised flavours.
    void CreateClipboard() override;
    void CreateMoreServices() override;
    void BuildMenuBar() override;

    // A change of the display configuration ("aevt"/"cnfg") puts the palette back on the
    // screens: its window when shown, else its stored place; the framework takes the others.
    void HandleAppleEvent(CAppleEvent* event, AEDesc* result) override;
    // The palette, on no director list, is told too (PaletteHeaderIcon.cpp).
    void SuspendDirectors() override;
    void ResumeDirectors() override;

    // ---- Quit and exit
    bool RequestQuit() override;
    void CleanUpBeforeExit() override;

    // ---- Errors
    // In front: the error alert at once. In the background: a beep and a report that waits
    // for the application to come to the front (error 1 stays silent and queues nothing).
    void ReportError(OSErr error, long message) override;
    // Queues the report of a failure for later, outside a drag or a callback; error 1 does
    // nothing.
    void QueueErrorReport(OSErr error, long message);

    // ---- Idle time and memory
    // Makes the emergency block again when the error alert released it.
    void LowerIdleSleep(int32_t* ticks) override;
    // Gives memory back until the largest free block holds `bytes`: the scrap, unused
    // offscreen worlds, then the cached colour cursors.
    void FreeMemoryFor(Size bytes) override;

    // ---- Colour resources
    // The colour cursor "crsr" `id`, loaded once and cached, becomes the cursor; the arrow
    // without colour QuickDraw. A missing resource raises.
    void SetColorCursor(short id);
    // Writes `colour` and its half shade into the colour-menu icon "cicn" 319 (329 when
    // `alternate`). A missing icon raises.
    void PatchIconColor(const RGBColor& colour, bool alternate);
    // The text colour menu's other-colour icon in the colour; a menu without it changes nothing.
    void PatchOtherColourIcon(const RGBColor& colour);
    // The window background: 'ppat' 500 + `index`, or the picture of `file` when given; kept in
    // the preferences, then every window is drawn again.
    void SetBackgroundPattern(short index, const FSSpec* file);
    // The background picture of the preferences, when there is one and it can be found.
    bool BackgroundPicture(FSSpec& file) const;

    // ---- Menus built at start-up
    // Menu 16 (and the label pop-up 5001 when there is one) lists the labels, commands 14000 +
    // label, each with its icon "cicn" 256 + label painted from the template "cicn" 257.
    void BuildLabelMenus();
    // The icons of colour menus 13 and 34, painted from the template "cicn" 310 with each
    // item's colour; afterwards the text pane repaints the last icons through this object.
    void BuildColourMenuIcons();
    // Menu 3000 lists the measuring units, 'Unit' 400 upward (at most 10), each a pair of
    // numbers kept for the preferences dialog.
    void BuildUnitsMenu();
    struct UnitPair {
        int16_t first = 1, second = 1;
    };
    static constexpr short kMaxUnits = 10;
    short GetUnitCount() const { return unitCount; }
    const UnitPair& GetUnit(short index) const { return units[index]; }
    // Menu 1600 lists the background patterns, 'ppat' 500 upward, named from STR# 607.
    void BuildPatternMenu();
    // Menu 18 lists the Word Services of the preferences, commands 15000 upward.
    void RebuildWordServicesMenu();
    // Command 1180: after the services' page (DLOG 800), the user picks an installed
    // dictionary; its tag is stored as a service of the preferences (WordServiceList.cpp).
    void AddWordService();
    // Stores the dictionary of the tag as a service and rebuilds menu 18; false (with a beep)
    // when no installed dictionary answers to it.
    bool AddDictionaryService(const std::string& tag);
    // Command 1181: the user picks a service of the preferences (DLOG 801), which is removed.
    void RemoveWordService();
    // Removes service `index` (from 0) from the preferences and rebuilds menu 18.
    void ForgetWordService(short index);
    // Menu 4000 lists the export creators of the 'Crea' resources (400 upward), then its own
    // items; the creators are kept in the export dialog's state (ExportDialog.h).
    void BuildCreatorMenu();
    bool MoviesEntered() const { return moviesEntered; }
    // Reads the movie toolbox's version and enters the toolbox from its first version on; done
    // at the first idle time after start-up, once the first windows are drawn.
    void EnterMovieToolbox();
    // With colour: the window background of the preferences, 'ppat' 500 when it cannot load.
    void SetStartUpBackground();

    // ---- Documents
    virtual void OpenNoteFile(CFileSel& selection, bool newFile, bool silently);
    void RemoveDocument(CEditDoc* document);
    void OpenDocument(CFileSel& selection) override;
    // Each file of an "odoc" event is opened; a failure is also shown once the event is done.
    void OpenDocumentsFromEvent(CAppleEvent* event) override;
    // On a first run (no database known yet) asks for a new note file.
    void CreateDocument() override;
    // True when an open document or the scrap note file holds this file.
    bool IsFileHeld(const CFileRef& file) const;
    // The document whose note file is this file, or null.
    CEditDoc* FindDocumentForFile(const CFileRef& file) const;
    void OnDirectorActivated(CDirector* director) override;
    void OnDirectorDeactivated(CDirector* director) override;
    // The document's Window menu item after its window was shown or hidden.
    void UpdateDocumentEntry(CEditDoc* document, bool shown);
    // The zoom between the window's rectangle (global) and the document's palette row; a
    // hidden palette shows for a window going into it and hides again when it comes back.
    void ZoomDocumentSwitcher(CEditDoc* document, const Rect& rect, bool showing);
    bool IsPaletteShownForZoom() const { return paletteShownForZoom; }

    // ---- Drops on the palette's header (PaletteDrags.cpp)
    // The document that takes what is not a note file: the current one, else the recent one,
    // its drop position at its note database's root.
    void BeginDrop();
    // A dropped note file opens (and so gets its row); any other item goes to that document.
    // A file that cannot be named, or an item nothing takes, raises the silent error.
    void ReceiveDrop(CDragDropHandler* handler, DragItemRef item);
    void EndDrop();

    // ---- Dialogs and preferences
    void AboutBox();
    void UpdatesDialog();
    // The preferences dialog for the application's defaults; OK applies them.
    void PreferencesDialog();
    // The format editor over the global list alone; OK applies the preferences.
    void GlobalFormatsDialog();
    // Applies changed preferences: the font menu and every document's fonts.
    void RebuildDocumentSwitcher();
    // The default format overwritten by global format `index` when there is one.
    void GetGlobalFormat(short index, Format& format) const;

    // ---- Commands
    void HandleCommand(long command) override;
    // Escape closes the current document, or quits when it would leave nothing open, when the
    // preferences ask for it.
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void EnableMenuCommands() override;

    // Read access.
    CPtrArray<CEditDoc>* GetDocuments() const { return documents; }
    CEditDoc* GetCurrentDocument() const { return currentDocument; }
    CEditDoc* GetRecentDocument() const { return recentDocument; }
    CNoteFile* GetScrapNoteFile() const { return scrapNoteFile; }
    bool QuitRefused() const { return quitRefused; }

protected:
    // The handler of the display configuration event, installed with the switchboard.
    void InstallDisplayChangeHandler();
    // Step 10 of the start-up: the environment flags and the preferences.
    virtual void InitServices();
    // Step 13: the menus built from resources and the system.
    void BuildStartUpMenus();
    // The last step: the database palette, restored from the preferences.
    void CreatePalette(bool reopen);
    // A palette of the preferences' style in place of the old one, with a row for every open
    // document.
    void RebuildPalette();
    // Step 11: the global scrap note file and its database.
    virtual void OpenGlobalScrap();
    // Deletes the preferences object, leaving nothing that points into it.
    void ForgetPreferences();
    void UpdateWindowMenuItem(CEditDoc* document);
    // The document object OpenNoteFile initialises.
    virtual CEditDoc* MakeDocument();
    // Asks for a file to make (new) or to open and opens it as a note file.
    void AskNoteFile(bool newFile);

    CEditDoc* currentDocument = nullptr;
    CEditDoc* recentDocument = nullptr;
    CPtrArray<CEditDoc>* documents = nullptr;
    struct CachedCursor {
        CCrsrHandle cursor;
        short id;
    };
    CPtrArray<CachedCursor>* cursors = nullptr;
    CNoteFile* scrapNoteFile = nullptr;
    int16_t colourIconLight = -1;
    int16_t colourIconDark = -1;
    CNoteDataBase* globalScrapDB = nullptr;
    bool quitRefused = false;
    bool paletteShownForZoom = false; // the palette was shown for a window's zoom into it
    CEditDoc* dropDocument = nullptr; // during a drop on the palette's header
    bool moviesEntered = false;
    short unitCount = 0;
    UnitPair units[kMaxUnits];
};

inline CEditApp* EditApp() { return dynamic_cast<CEditApp*>(gApplication); }
