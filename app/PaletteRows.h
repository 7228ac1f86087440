// The rows of the database palette: one row per note file, an open document or a closed file
// known by its alias. A row shows the file's state, a pin mark and the name; a click brings
// the document forward or opens the file, its menu commands show or hide, pin, reveal, open or
// close and remove it, and rows are reordered by dragging. Work that must not run while the
// application is in the background or under a modal window waits in an idle chore.
#pragma once

#include "framework/Chore.h"
#include "framework/FileRef.h"
#include "views/IconButton.h"
#include "views/Pane.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAlias;
class CDocSwitcher;
class CEditDoc;
class CFileRef;
class CNoteFile;

// The state icon of a row.
constexpr short kRowIconPlain = 400;
constexpr short kRowIconEncrypted = 401;
constexpr short kRowIconReadOnly = 402;

// The row menu's commands.
enum : long {
    cmdRowShowHide = 1200,
    cmdRowPin = 1201,
    cmdRowInfo = 1202,
    cmdRowReveal = 1203,
    cmdRowOpenClose = 1204,
    cmdRowEncrypt = 1205,
    cmdRowRemove = 1206,
};

// The drag flavour that carries a row: honoured only in drags this process started.
constexpr OSType kRowDragFlavor = FourCC("JWDB");

class CDBPane;

// The state icon of a row as a button: a press on it is a press on its row; it takes text,
// entries and files dropped on it for the row's document, at its note database's root, and
// springs the document's hidden window open when a drag rests on it or Space is pressed.
class CDBButton : public CIButton {
public:
    static constexpr uint32_t kSpringTicks = 60;

    CDBButton(CDBPane* row, short h, short v, short iconID);
    void HandleClickEvent(MouseInfo* info) override;
    void AddDragFlavors() override;
    void DrawCurrentState() override;
    void DrawState(uint8_t state) override;

    bool CanAcceptDrag(Point windowPoint) override;
    short GetDropAction(CDragDropHandler* handler) override;
    void DragEntered(CDragDropHandler* handler) override;
    void DragMoved(Point local, CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;
    void EndDrop() override;
    // Space typed during a drag (the drag status) springs the window open at once.
    void HandleCommandEvent(long command, EventRecord* event) override;

    bool IsPressedByDrag() const { return pressedByDrag; }

private:
    void SpringOpen();
    void RedrawOnRow();

    CDBPane* row;
    bool pressedByDrag = false;
    bool dropOpen = false; // a drop's bracket is open on the document
    Point springPoint { -1, -1 };
    uint32_t springTicks = 0;
};

class CDBPane : public CPane {
public:
    CDBPane(CDocSwitcher* palette, CView* enclosure, short width, short v);
    ~CDBPane() override;
    // The state icon follows its document's change of encryption.
    void OnProviderChange(CCollaborator* provider, long reason, void* info) override;

    // The document's file when one is attached, else the alias resolved.
    void GetFileRef(CFileRef& out);
    void AttachDocument(CEditDoc* document); // null detaches
    void AttachAlias(std::unique_ptr<CAlias> alias); // only without a document
    // The alias made anew from the attached document's file.
    void RenewAlias();
    void SetActive(bool flag);
    void SetHidden(bool flag); // setting it clears active
    void SetPinned(bool flag);
    // The document's window in front, shown again when hidden.
    void ActivateDocument();
    // In the background or under a modal window: the application comes forward and an open
    // chore waits; else the file opens through the application (hidden when the row is).
    void OpenDatabase();
    void ShowDatabaseInfo();
    bool RefersToFile(const CFileRef& file);
    // Closes the document when there is one, then leaves the palette.
    void CloseAndRemoveRow();

    // Clicks (window coordinates of the prepared pane's frame): the pin, the menu arrow or a
    // control-click (the menu), else the document forward or the file opened.
    void HandleClickEvent(MouseInfo* info) override;
    void DoRowCommand(long command);
    // Whether the row menu's command is enabled, with its mark.
    bool IsRowCommandEnabled(long command, bool* marked = nullptr);
    // Whether the mouse button, down now, stays down and still for half a second.
    static bool PressHeldStill();
    // The menu pops up here; tests replace it.
    virtual void PopUpRowMenu(Point where);

    // Drags: the bytes a drag of this row carries, and a drop on this row at height v (frame
    // coordinates) from the process's own drag (the row token) or a file.
    std::vector<uint8_t> MakeDragToken() const;
    static CDBPane* RowOfToken(const std::vector<uint8_t>& token, bool fromThisProcess);
    // 1 above, 2 below, 0 none (refuses the drop).
    uint8_t InsertionMarkAt(int32_t v);
    bool DropRow(const std::vector<uint8_t>& token, bool fromThisProcess, int32_t v);
    bool DropFile(const CFileRef& file, int32_t v);
    // The drag of this row ended on one of the application's trash targets.
    void DragEndedInTrash();

    // ---- The platform's drags: the row as their source and as a target of rows and files
    void MakeDragOutline(RgnHandle region) override;
    void AddDragFlavors() override;
    void DragFinished() override;
    bool CanAcceptDrag(Point windowPoint) override; // not over the state button
    void DragMoved(Point local, CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;
    CDBButton* GetStateButton() const { return stateButton; }

    void DrawIfVisible(const Rect* area) override;

    // Read access.
    CEditDoc* GetDocument() const { return document; }
    CAlias* GetAlias() const { return alias.get(); }
    bool IsActive() const { return active; }
    bool IsHidden() const { return hidden; }
    bool IsPinned() const { return pinned; }
    bool IsRemote() const { return remote; }
    short GetStateIcon() const { return stateIcon; }
    uint8_t GetInsertionMark() const { return insertionMark; }
    // The shown name: the document's, or the alias's in parentheses when its volume is absent.
    void GetShownName(Str255 out);

private:
    void UpdateRemote();
    bool AliasVolumeMounted() const; // true without an alias
    void UpdateLabel();
    static void DrawIcon(short id, short h, short v, short state);
    void StateIconOfClosedFile();
    void StateIconOfDocument(CNoteFile* file);
    void SetStateIcon(short id);
    void QueueChore(int kind);
    // The insertion mark for a point (port coordinates), drawn at once when it changes.
    void ShowInsertionMark(uint8_t mark);
    int32_t FrameVOf(Point local);

    CDocSwitcher* palette;
    CEditDoc* document = nullptr;
    std::unique_ptr<CAlias> alias;
    std::unique_ptr<CFileRef> documentFile; // the attached document's file
    bool active = false;
    bool hidden = false;
    bool pinned = false;
    bool remote = false;
    short stateIcon = kRowIconPlain;
    uint8_t insertionMark = 0;
    CDBButton* stateButton = nullptr; // a subview
    bool trashedByDrag = false; // the row's drag ended in a trash: it goes after the drag
};

// Deferred row work: waits while the application is in the background or a modal window is
// in front, then acts once and deletes itself. The row's destructor drops its chores.
class CDBPaneChore : public CChore {
public:
    enum Kind { kOpen, kInfo, kActivate };
    CDBPaneChore(CDBPane* row, Kind kind)
        : row(row)
        , kind(kind)
    {
    }
    ~CDBPaneChore() override;
    void Perform(int32_t* maxSleep) override;
    CDBPane* GetRow() const { return row; }
    Kind GetKind() const { return kind; }

private:
    CDBPane* row;
    Kind kind;
};

// Opens a note file of the palette (the alias's target, or `file` when given) through the
// application: a file, folder or volume not found becomes error 1004, one in the Trash 1011,
// a cancel the silent error; other failures pass on.
class CEditApp;
void OpenPaletteNoteFile(CEditApp* app, CAlias* alias, const CFileRef* file);

// The application to the front when it is in the background.
void BringApplicationForward();

// The row chores waiting, for the rows' destructors and tests.
const std::vector<CDBPaneChore*>& PendingRowChores();
