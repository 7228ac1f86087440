// The text pane over the system text object: the object keeps, draws and edits the text and
// handles typing, clicks and its clipboard conversion; the pane fits it to its frame, turns the
// framework's text operations into the object's calls, makes typing, clipboard edits and drops
// undoable on the application's undo chain by the object's change counts, and accepts drags of
// text and text files.
#pragma once

#include "framework/Chore.h"
#include "framework/Task.h"
#include "views/GeneralText.h"
#include "views/SystemTextObject.h"

class CMLText;

// Undoes and redoes the text object's own actions: the change counts say whether the object
// is still where the task left it.
class CMLTextTask : public CTask {
public:
    CMLTextTask() = default;
    CMLTextTask(CMLText* pane, short nameIndex, long countBefore);
    ~CMLTextTask() override;
    void Init(CMLText* pane, long countBefore);

    void Apply() override;
    void ToggleUndone() override;
    void Redo() override;
    bool CanUndo() const override;
    bool CanRedo() const override;
    void Commit() override;
    short GetUndoTextIndex(bool forRedo) const override;
    virtual void NotifyTextChanged(bool inEffect);

    void ForgetPane() { itsPane = nullptr; }
    CMLText* GetPane() const { return itsPane; }

    static constexpr short kNameIndex = 1; // "STR#" 130

protected:
    long countBefore = 0;
    long countAfter = 0;
    CMLText* itsPane = nullptr;
};

// Turns text typed through the window's text-input handler into an undo task after the event.
class CTextEntryChore : public CChore {
public:
    explicit CTextEntryChore(CMLText* owner)
        : itsOwner(owner)
    {
    }
    void Perform(int32_t* maxSleep) override;
    CMLText* itsOwner;
};

class CMLText : public CGeneralText {
public:
    CMLText();
    CMLText(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, short wrapWidth, bool styled, bool drawInactive);
    ~CMLText() override;
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, short wrapWidth, bool styled, bool drawInactive);
    void InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data) override;
    void FinishInit();

    // ---- Own operations
    // A password field: every character shows as a bullet, and its text never leaves the pane
    // (no copy, cut or drag), its buffers are wiped when it is emptied or goes.
    void SetPasswordMode(bool on);
    bool IsPassword() const { return password; }
    void FocusTextObject();
    void ScrollToStart();
    void PostUndoTask(long countBefore);
    void RememberChangeCount();
    void PostTextEntryChore();
    void PostPendingUndoTask();
    // The input method confirmed text into the object: the change becomes undoable after the
    // event, counted from `countBefore` (the first confirmation of the event's).
    void TextEntered(long countBefore);
    static void MLTEApplyDefaultStyle();

    // ---- Introduced here, in slot order
    virtual void SetTextInactive(bool inactive, bool redraw);
    virtual void CreateTextObject();
    virtual void ReserveTextMemory(long growth, bool replacingSelection);
    virtual void AdjustTextFrame();
    virtual void EmptyTextObjectHook() { }

    // ---- The abstract text pane
    void SetTextBytes(const void* bytes, long length, bool redraw) override;
    Handle GetTextHandle() override;
    Handle CopyTextRange(long start, long end) override;
    void ReplaceStyledRange(const void* bytes, long length, bool redraw) override;
    void SetFontNumber(short family) override;
    void SetFace(short face) override;
    void SetFontSize(short size) override;
    void SetTextColor(const RGBColor& colour) override;
    void SetLineSpacing(long) override { }
    long GetLineSpacingCommand() override { return 0; }
    void SetAlignmentCommand(long command) override;
    long GetAlignmentCommand() override { return itsAlignCommand; }
    long GetLinesHeight(long firstLine, long lastLine) override;
    long OffsetAtPoint(const Point32& framePoint) override;
    void PointAtOffset(long offset, Point32& framePoint) override;
    void GetContinuousStyle(short& mode, TextStyleRecord& style) override;
    bool ShowSelectionWhenInactive(bool show) override;
    long GetTextLength() override;
    long GetLineCount() override;
    void DoClipboardCommand(long command) override;
    void SetSelection(long start, long end, bool redraw) override;
    void GetSelectionRange(long& start, long& end) override;

    // ---- Inherited operations
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleCommand(long command) override;
    void LowerIdleSleep(int32_t* ticks) override;
    void EnableMenuCommands() override;
    void MakeActive() override;
    void MakeInactive() override;
    void HandleClickEvent(MouseInfo* info) override;
    void SetDefaultCursor(Point where, RgnHandle region) override;
    void DrawIfVisible(const Rect* area) override;
    void ResizeFrame(const Rect& delta) override;
    void ScrollToSelection() override;

    // ---- Drop target
    bool CanAcceptDrag(Point windowPoint) override;
    void GetDropHiliteRgn(RgnHandle region) override;
    void DragEntered(CDragDropHandler* handler) override;
    void DragMoved(Point local, CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    short GetDropAction(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;

    TXNObject GetTextObject() const { return itsTextObject; }
    bool IsStyled() const { return itsStyled; }
    CMLTextTask* GetTask() const { return itsTask; }
    void ForgetTask(CMLTextTask* task);
    void ForgetChore() { itsEntryChore = nullptr; }

protected:
    void InitFields();
    Rect InteriorWindowRect();
    void ApplyAttribute(const TXNTypeAttributes& attribute, bool fontOrSize);
    void WipeTextCopy();

    TXNObject itsTextObject = nullptr;
    TXNFrameID itsFrameID = 0;
    Handle itsTextCopy = nullptr;
    bool itsStyled = false;
    bool itsDrawInactive = false;
    long itsAlignCommand = cmdAlignDefault;
    CMLTextTask* itsTask = nullptr;
    CTextEntryChore* itsEntryChore = nullptr;
    long itsChangeCount = 0;
    bool password = false;
};

extern CMLText* gClickedMLText; // the pane whose click the text object is tracking
