// The text pane over one instance of the styled text engine: creating the instance with the
// program's features and hooks, keeping the engine's rectangles on the pane's interior and
// scroll position, the drawing-off protocol of every programmatic change, keys, clicks and
// inline input, tab stops, and the clipboard commands. Every edit of the text, typed, composed,
// confirmed or made by a command, marks the document dirty and broadcasts 'ABS1'; setting,
// loading or clearing the whole text (a page shown) is no edit.
#pragma once

#include "platform/fonts/fonts.h"
#include "textengine/instance/instance.h"
#include "views/GeneralText.h"

#include <functional>
#include <vector>

class CObjectDB;
class CFlavoredData;
class CFlavoredSteText;
class CSteTextTask;

class CSteText : public CGeneralText {
public:
    CSteText();
    CSteText(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, short wrapWidth, bool horizontalScrolling, bool styled,
        bool keepSelectionShown);
    ~CSteText() override;
    void Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
        uint8_t hSizing, uint8_t vSizing, short wrapWidth, bool styled, bool keepSelectionShown);
    // After the panorama's fields: s16 wrap width, s16 flags (0x100 whole-line clip, 0x200
    // horizontal scrolling), s16 editable, s16 styled.
    void InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data) override;

    // ---- Introduced here, in slot order
    virtual void SetTextInactive(bool inactive, bool alreadyDrawing);
    // A text on one line then scrolls sideways: it is as wide as its characters and the end of
    // the range brought into view stays at the frame's right edge.
    virtual void SetHorizontalScrolling(bool on);
    virtual void AdjustEngineRects();
    // With the clip on, the view ends at the last line that fits the frame whole.
    virtual void SetWholeLineClip(bool on);
    virtual bool GetWholeLineClip();
    virtual void RecalcScrollUnits();
    virtual long LineOfOffset(long offset);
    virtual void HandleTypedKey(char character, int32_t modifiers);
    virtual void ScrollRangeIntoView(long start, long end);
    virtual void SetTextWithStyles(const void* bytes, long length, Handle styl, bool redraw);
    virtual void InsertTextWithStyles(const void* bytes, long length, Handle styl, bool redraw);
    virtual void ReserveTextMemory(long length, long styleLength, bool replacingSelection);
    virtual void SetJustification(SInt8 justification);
    // Extra leading of (factor - 1) points; the factor is kept within 0.5 to 10.
    virtual void SetLeading(double factor);
    virtual void SetBaselineShiftCommand(long command);
    virtual void SetParagraphBorderCommand(long command);
    virtual long GetParagraphBorderCommand();

    // ---- Text
    void InsertFlavors(const void* bytes, long length, long count, const OSType* types, const Handle* handles,
        bool redraw, UInt32 insertFlags);
    void InsertFlavoredText(CFlavoredData* source, bool redraw);
    void ReplaceRange(long start, long end, const void* bytes, long length, Handle styl, bool continued);
    void ClearText();
    void ResetAttributes();
    CFlavoredSteText* MakeFlavoredText();
    CFlavoredSteText* MakeFlavoredRange(long start, long end);
    void SetAttributes(
        long count, const OSType* tags, const void* const* values, const SInt32* sizes, bool redraw);
    void PurgeUndo();

    // ---- Commands and attributes (the command table and the menus' enabling and marks)
    void HandleCommand(long command) override;
    void EnableMenuCommands() override;
    void SetParagraphBackground(const RGBColor& colour);
    void SetStrikeThrough(bool on);
    bool IsStrikeThrough();
    // Drawing in the port's colours, without the runs' colours and backgrounds.
    bool IsEngineOption31() const;
    void SetEngineOption31(bool on);
    // Kinds: 1 size, 2 font, 3 colour (value: an RGBColor*), 4 the parts of a text style
    // (value: a TextStyleRecord*) the mask selects, 5 a size step of -1 or +1 (mask 1: by the
    // standard sizes, 0: by one point).
    void SetTextAttributes(short kind, intptr_t value, short mask);

    // ---- Tab stops
    // Keeps a copy of the list and lays the text out again; a damaged list (interval 0 or
    // less, a count past its size, stops out of order) is refused with paramErr.
    void SetTabStops(Handle tabStops);
    Handle GetTabStops() const { return itsTabStops; }
    void InstallMeasureHooks();
    long DistanceToNextTab(long x) const;
    // The engine's own measuring routines, used where tabs are not laid out at stops.
    void DefaultDrawText(Ptr text, SInt16 length, Fixed slop, JustStyleCode runPosition, SteInstance* inst);
    SInt16 DefaultPixelToChar(Ptr text, SInt16 length, Fixed slop, Fixed* width, Boolean* leadingEdge,
        JustStyleCode runPosition, Fixed portionLeft, SteInstance* inst);
    SInt16 DefaultCharToPixel(Ptr text, SInt16 length, Fixed slop, SInt32 offset, SInt16 direction,
        JustStyleCode runPosition, SInt16 portionLeft, SteInstance* inst);
    StyledLineBreakCode DefaultLineBreak(Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd,
        Fixed* width, SInt32* offset, SteInstance* inst);

    // ---- Changes and undo
    // A change of the text was made: posts it to the pane's undo task (counted from the last
    // change the pane posted), which makes the document dirty and broadcasts 'ABS1'.
    virtual void NoteTextChanged();
    // After a change the pane made or saw: extends the pane's task while it is the
    // application's last task, else starts a new one that undoes back to countBefore. With
    // undo off only 'ABS1' goes out (and the document becomes dirty).
    void PostUndoTask(SInt32 countBefore);
    // A change that undoes by a task of its own (an object's resize): the task becomes the
    // pane's last, the next change starts a new one. With undo off the task goes and only
    // 'ABS1' goes out.
    void PostTaskOfItsOwn(CSteTextTask* task);
    // Before a change: when the pane's task is no longer the application's last, the engine's
    // open typing action ends, so a new task undoes exactly what follows.
    void BeginChange();
    void SetUndoEnabled(bool on) { itsUndoEnabled = on; }
    bool IsUndoEnabled() const { return itsUndoEnabled; }
    CSteTextTask* GetCurrentTask() const { return itsCurrentTask; }
    long CountLiveTasks() const { return long(itsLiveTasks.size()); }
    // Kept by the tasks that refer to the pane.
    void TaskCreated(CSteTextTask* task);
    void TaskGone(CSteTextTask* task);
    void NoteCountPosted();

    // ---- Drag and drop
    bool CanAcceptDrag(Point windowPoint) override;
    void MakeDragOutline(RgnHandle region) override;
    void AddDragFlavors() override;
    bool SupplyFlavorData(FlavorType type, DragItemRef item) override;
    void DragFinished() override;
    void GetDropHiliteRgn(RgnHandle region) override;
    void DragEntered(CDragDropHandler* handler) override;
    void DragMoved(Point local, CDragDropHandler* handler) override;
    void DragExited(CDragDropHandler* handler) override;
    short GetDropAction(CDragDropHandler* handler) override;
    short BeginDrop(CDragDropHandler* handler) override;
    void DropItem(CDragDropHandler* handler, DragItemRef item) override;
    void DropDone(CDragDropHandler* handler) override;
    void EndDrop() override;
    // The offset a drop at the point (frame coordinates) lands on, -1 for none.
    long DropOffsetAtPoint(const Point32& framePoint, bool fromThisPane, bool moving);
    long GetDropOffset() const { return itsDropOffset; }
    // True for an offset that starts an engine line, and for the end after a final return.
    bool IsLineStartOffset(long offset);
    // Inserts what the drop scratch collected at the offset as one undoable action of kind 6;
    // when moving, the selection goes first.
    void InsertDropScratch(long offset, bool moving);
    void SetDragOutAllowed(bool on) { itsDragOutAllowed = on; }

    // ---- The abstract text pane
    void SetTextBytes(const void* bytes, long length, bool redraw) override;
    Handle GetTextHandle() override;
    Handle CopyTextRange(long start, long end) override;
    void ReplaceStyledRange(const void* bytes, long length, bool redraw) override;
    void SetFontNumber(short family) override;
    void SetFace(short face) override;
    void SetFontSize(short size) override;
    void SetTextColor(const RGBColor& colour) override;
    void SetLineSpacing(long command) override;
    long GetLineSpacingCommand() override;
    void SetAlignmentCommand(long command) override;
    long GetAlignmentCommand() override;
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

    // ---- Inherited
    void HandleKeyDown(char character, uint8_t keyCode, EventRecord* event) override;
    void HandleClickEvent(MouseInfo* info) override;
    // A click into an inactive window on a selection shown there drags the selection at once;
    // false when it did.
    bool AskSubviewAtPoint(MouseInfo* info) override;
    // Active and visible: over the selection the arrow, or over the one selected object the
    // cursor of its part under the mouse; else the text's. `where` is in window coordinates;
    // the (global) mouse region is narrowed to the part that keeps the cursor.
    void SetDefaultCursor(Point where, RgnHandle region) override;
    void MakeActive() override;
    void MakeInactive() override;
    void DrawIfVisible(const Rect* area) override;
    void ResizeFrame(const Rect& delta) override;
    void ScrollByUnits(int32_t h, int32_t v, bool redraw) override;
    void ScrollToSelection() override;
    void GetScrollSteps(short& h, short& v) override;

    SteInstance* GetEngine() const { return itsEngine; }
    // The engine collecting a drop's items (null outside a drop); an object put into it
    // makes the drop a styled one.
    SteInstance* GetDropScratch() const { return itsDropScratch; }
    void NoteDropObject() { itsScratchStyled = true; }
    bool IsStyled() const { return itsStyled; }
    void SetObjectStore(CObjectDB* store) { itsObjectStore = store; }
    CObjectDB* GetObjectStore() const { return itsObjectStore; }

protected:
    void InitFields();
    void FinishInit();
    void CreateEngine();
    // The drawing-off protocol around one engine call; the engine's error is thrown last.
    void ChangeWithDrawingOff(bool redraw, bool recalc, const std::function<OSErr()>& change);
    void Rects(Rect32& dest, Rect32& view);
    // After the whole text was set: the task ends where it is and the engine's stacks go.
    void TextReplacedWholesale();
    // A change of styles, rulers or text by the engine's own calls with drawing off and one
    // redraw, as one undoable group of the kind when it is above 0 (the group is closed
    // whatever the change answers); a change that reached the text is announced.
    void ChangeStyles(const std::function<OSErr()>& change, SInt16 groupKind = 0);
    // Attributes of the selection (of the whole text when monostyled), without drawing.
    OSErr SetEngineAttributes(long count, const OSType* tags, const void* const* values, const SInt32* sizes);
    void ApplyFontMenuChoice(long selection);
    void MarkParagraphColours();
    void InsertDateOrTime(bool date);
    void PickParagraphBackground();

    static void PreActionHook(SteInstance* inst);
    static void PostActionHook(SteInstance* inst, SInt32 fixLength, SInt32 inputStart, SInt32 inputEnd,
        SInt32 pinStart, SInt32 pinEnd);
    static Boolean ClickLoopHook(SteInstance* inst);
    // A press at the point (the view's local coordinates) on the selection starts its drag;
    // true when the selection was dragged.
    bool DragSelectionFrom(Point local);
    void CreateDropScratch();
    void AddToDropScratch(CFlavoredData* data);
    void DrawDragCaret(long offset);
    void EraseDragCaret();

    SteInstance* itsEngine = nullptr; // owned
    bool itsStyled = true;
    bool itsKeepSelectionShown = false;
    bool itsDragOutAllowed = true;
    bool itsUndoEnabled = true;
    Handle itsTabStops = nullptr; // the pane's own copy
    CObjectDB* itsObjectStore = nullptr;
    bool itsHorizontalScrolling = false;
    bool itsWholeLineClip = true;
    // The engine's measuring routines before the tab hooks replaced them.
    SteDrawTextProcPtr defaultDrawText = nullptr;
    StePixelToCharProcPtr defaultPixelToChar = nullptr;
    SteCharToPixelProcPtr defaultCharToPixel = nullptr;
    SteLineBreakProcPtr defaultLineBreak = nullptr;
    // Undo: the task the next change may extend, every task that refers to the pane, and the
    // engine's count after the last change the pane posted.
    CSteTextTask* itsCurrentTask = nullptr;
    std::vector<CSteTextTask*> itsLiveTasks;
    SInt32 itsCountPosted = 0;
    // A drag over the pane: the blinking caret and where a drop lands; the scratch engine
    // that collects the dropped items.
    uint32_t itsDragCaretTick = 0;
    bool itsDragCaretShown = false;
    long itsDragCaretDrawn = -1;
    long itsDragLastOffset = -1;
    long itsDropOffset = -1;
    SteInstance* itsDropScratch = nullptr;
    bool itsScratchStyled = false;
};
