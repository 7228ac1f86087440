// The database palette: a small floating window listing note files, one row per open document
// and per file the user keeps there, above a header strip. It keeps its rows, their marks, its
// rectangle and its visibility in the preferences and rebuilds itself from them at start-up,
// reopening the note files that were open. The application owns one and tells it when
// documents open and close.
#pragma once

#include "framework/Director.h"
#include "views/Pane.h"
#include "views/Window.h"

#include <memory>
#include <vector>

class CAlias;
class CDBPane;
class CDocSwitcher;
class CDragDropHandler;
class CEditApp;
class CEditDoc;
class CFileRef;

// Row geometry: 22 pixels high, 23 apart; the header strip is 19 high at the bottom.
constexpr short kPaletteRowHeight = 22;
constexpr short kPaletteRowPitch = 23;
constexpr short kPaletteHeaderHeight = 19;
constexpr short kPaletteMinWidth = 80;
constexpr short kPaletteMaxWidth = 200;

// The application's icon in the header strip (frame coordinates of the strip).
constexpr Rect kPaletteAppIconRect { 2, 4, 19, 21 };

// The header menu's commands.
constexpr long cmdClearRecentFiles = 1207;
constexpr long cmdFirstRecentFile = 1209; // + entry (from 1)

class CDocSwitcherWindow : public CWindow {
public:
    CDocSwitcherWindow(const Rect& bounds, CBureaucrat* director);
    // Set: the window stays above every window through the window manager's hint and is not
    // hidden with the application; clear: a floating window that hides on suspend.
    void SetFloating(bool floatsOverAll);
    void MakeInactive() override;
    bool FloatsOverAll() const { return floatsOverAll; }

private:
    bool floatsOverAll = false;
};

// The header strip at the palette's bottom: the title and the menu of the further note files
// of the preferences (the recent list), which a press on the strip pops up.
class CDBToolPane : public CPane {
public:
    CDBToolPane(CDocSwitcher* palette, CView* enclosure, short width);
    void DrawIfVisible(const Rect* area) override;
    void HandleClickEvent(MouseInfo* info) override;
    // The menu's command: 1207 empties the recent list, 1209 + i opens entry i (from 1).
    void DoRecentCommand(long command);

    // Drops on the application's icon go to the application (PaletteDrags.cpp).
    void AcceptDrops();
    bool CanAcceptDrag(Point windowPoint) override;
    void GetDropHiliteRgn(RgnHandle region) override;
    short GetDropAction(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;
    void EndDrop() override;
    // The icon is drawn pressed while a drag is over it (PaletteHeaderIcon.cpp).
    void DragEntered(CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;

    // The application's icon: pressed while a press or a drag is over it, blended toward grey
    // while the application is in the background; drawn at once.
    void RedrawAppIcon();
    bool IsAppIconPressed() const { return iconPressed; }

private:
    void DrawAppIcon(const RGBColor& face);
    // Follows a press on the icon until the release; one released on it brings the
    // application to the front.
    void TrackIconPress();
    bool InAppIcon(Point32 frame);

    CDocSwitcher* palette;
    bool iconPressed = false;
};

class CDocSwitcher : public CDirector {
public:
    CDocSwitcher(CEditApp* app, bool floatsOverAll);
    ~CDocSwitcher() override;

    // Rebuilds the rows and the recent list from the preferences; with `reopen` the files that
    // were open open again, hidden ones hidden and the active one last.
    void RestoreState(bool reopen);
    void SaveState();
    void AddDocument(CEditDoc* document, const CFileRef* previous, bool pinned);
    void DocumentClosed(CEditDoc* document);
    void SetDocumentHidden(CEditDoc* document, bool hidden);
    void SetActiveDocument(CEditDoc* document);
    bool GetDocumentRowRect(CEditDoc* document, Rect& out);

    void MoveRow(CDBPane* row, CDBPane* target, bool above);
    void AddFile(const CFileRef& file, CDBPane* target, bool above);
    void RemoveRow(CDBPane* row);
    CDBPane* NewRow();
    void FitWindowToRows();
    void ToggleVisible();
    bool Close(bool quitting) override; // hides; always true
    // The header's icon follows the application into and out of the background.
    void SuspendDirectors() override;
    void ResumeDirectors() override;
    void CloseWindow(CWindow* window) override;

    // Read access.
    const std::vector<CDBPane*>& GetRows() const { return rows; }
    const std::vector<std::unique_ptr<CAlias>>& GetRecent() const { return recent; }
    void ClearRecent();
    bool IsShown() const { return shown; }
    bool FloatsOverAll() const { return floatsOverAll; }
    CEditApp* GetApp() const { return app; }
    CDocSwitcherWindow* GetPaletteWindow() const { return window; }
    CDBToolPane* GetHeader() const { return header; }
    CDBPane* RowOfDocument(CEditDoc* document) const;
    long IndexOfRow(const CDBPane* row) const; // from 0, -1 when absent

private:
    void RemoveFromRecent(const CFileRef& file);
    void PlaceRows();
    void SaveRect();

    CEditApp* app;
    CDocSwitcherWindow* window = nullptr; // the director's window
    CDragDropHandler* dragHandler = nullptr; // the window's drop site
    CPane* root = nullptr;
    CDBToolPane* header = nullptr;
    std::vector<CDBPane*> rows; // top to bottom
    std::vector<std::unique_ptr<CAlias>> recent;
    bool shown = false;
    bool floatsOverAll = false;
};

// The application's palette, null before start-up made it.
extern CDocSwitcher* gDocSwitcher;
// The palette rectangle of a stored one: (50, 50) to 150 wide when none is stored, the width
// kept to 80..200, the height the header's.
Rect PaletteStartRect(const int16_t stored[4]);
