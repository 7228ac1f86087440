// A styled text pane in drag and drop: the flavours of a dragged selection (some promised), the
// caret that shows where a drop will land, and the drop itself, collected item by item in a
// scratch engine and inserted as one undoable action.
#include "framework/Exceptions.h"
#include "platform/events/events.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "textengine/textengine.h"
#include "textpanes/DragFlavors.h"
#include "textpanes/EngineFeatureScope.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectDrag.h"
#include "textpanes/ObjectHandlers.h"
#include "textpanes/ObjectList.h"
#include "textpanes/SteText.h"
#include "textpanes/SteTextTask.h"
#include "views/DragDropHandler.h"
#include "views/ScrollPane.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Added without data as a mark on the drag, and only by an editable pane, since accepting it leads
// DragFinished to delete the dragged text. SupplyFlavorData returns false when asked for its
// contents.
constexpr OSType kTrashableFlavor = FourCC("JWTR");

// An action group closed with the kind however the change inside it ends.
class ActionGroup {
public:
    ActionGroup(SInt16 kind, SteInstance* inst)
        : itsKind(kind)
        , itsInstance(inst)
    {
        // If the group can't be opened this throws from the constructor, so the destructor doesn't
        // run and no end is sent without a begin.
        RaiseOnOSErr(SteBeginActionGroup(inst));
    }
    ~ActionGroup() { SteEndActionGroup(itsKind, itsInstance); }
    ActionGroup(const ActionGroup&) = delete;
    ActionGroup& operator=(const ActionGroup&) = delete;

private:
    SInt16 itsKind;
    SteInstance* itsInstance;
};

// Two parallel arrays in the shape InsertFlavors takes: handles[i] holds the data of types[i], so
// both must grow together. The list owns the handles and disposes of them on every way out,
// exceptions included.
struct HandleList {
    std::vector<OSType> types;
    std::vector<Handle> handles;
    ~HandleList()
    {
        for (Handle h : handles)
            if (h)
                DisposeHandle(h);
    }
};

} // namespace

// ---- Dragging the selection out

bool CSteText::DragSelectionFrom(Point local)
{
    // Returns true only when a drag was carried out. A press outside the highlighted text, or with
    // an empty selection, gives false and leaves the click to its normal handling.
    if (!itsDragOutAllowed || !itsEngine || itsEngine->selStart == itsEngine->selEnd)
        return false;
    RgnHandle hilite = SteGetHiliteRegion(itsEngine->selStart, itsEngine->selEnd, itsEngine);
    const bool inside = hilite && PtInRgn(local, hilite);
    if (hilite)
        DisposeRgn(hilite);
    const bool dragged = inside && StartDrag();
    // The port is set up again because StartDrag runs in between, and the caller goes on to handle
    // the click in this pane when no drag took place.
    PrepareToDraw();
    return dragged;
}

// The answer is inverted: false means the press became a drag and is used up, true lets the click
// go on. The tests at the top therefore return true, so that they don't swallow the click.
bool CSteText::AskSubviewAtPoint(MouseInfo* info)
{
    if (info->button != 1 || !itsEngine || !itsEngine->currentView
        || itsEngine->currentView->inactiveMode == 3)
        return true;
    PrepareToDraw();
    Point32 frame;
    WindowToFramePoint(info->where, frame);
    Point local;
    FrameToPortPoint(frame, local);
    return !DragSelectionFrom(local);
}

void CSteText::MakeDragOutline(RgnHandle region)
{
    if (!itsEngine || itsEngine->selStart == itsEngine->selEnd)
        return;
    PrepareToDraw();
    RgnHandle hilite = SteGetHiliteRegion(itsEngine->selStart, itsEngine->selEnd, itsEngine);
    if (!hilite)
        return;
    // The engine gives the highlight in the port's local coordinates. The local origin expressed
    // in global ones is the distance to move it by.
    Point origin { 0, 0 };
    LocalToGlobal(&origin);
    OffsetRgn(hilite, origin.h, origin.v);
    CopyRgn(hilite, region);
    DisposeRgn(hilite);
}

// Everything goes into item 1 as alternative forms of the same text. Plain text is included for
// plain and styled panes alike; the style streams need a styled pane. Soup and RTF are only
// promised here, and SupplyFlavorData makes them when a receiver asks.
void CSteText::AddDragFlavors()
{
    // One selected object travels as that object alone.
    if (AddObjectDragFlavors(this))
        return;
    const long start = itsEngine->selStart, end = itsEngine->selEnd;
    Handle text = CopyTextRange(start, end);
    // AddFlavor gets a bare pointer into the handle, so the block must not move during the call.
    HLock(text);
    try {
        AddFlavor(1, kSteFlavorText, *text, GetHandleSize(text), 0);
    } catch (...) {
        DisposeHandle(text);
        throw;
    }
    DisposeHandle(text);
    if (IsEditable())
        AddFlavor(1, kTrashableFlavor, nullptr, 0, flavorNotSaved);
    if (itsStyled) {
        std::unique_ptr<CFlavoredSteText> range(MakeFlavoredRange(start, end));
        // Adds one stream of the range and tells whether it had any data. An empty stream isn't
        // offered, while a failure of AddFlavor itself frees the handle and goes on to the caller.
        auto addStream = [&](OSType type, OSType as, FlavorFlags flags) {
            Handle h = nullptr;
            try {
                h = range->GetOtherFlavor(type, nullptr);
            } catch (const CException&) {
                h = nullptr; // a stream that fails is left out
            }
            if (!h)
                return false;
            const Size size = GetHandleSize(h);
            if (size > 0) {
                HLock(h);
                try {
                    AddFlavor(1, as, *h, size, flags);
                } catch (...) {
                    DisposeHandle(h);
                    throw;
                }
            }
            DisposeHandle(h);
            return size > 0;
        };
        addStream(kSteFlavorStyl, kSteFlavorStyl, 0);
        // Soup is promised only if the stored object list really went into the drag, because
        // SupplyFlavorData builds the soup from that list.
        if (addStream(kStoredObjectListFlavor, kStoredObjectListFlavor, flavorSenderOnly | flavorNotSaved))
            AddFlavor(1, kSteFlavorSoup, nullptr, 0, flavorDataPromised);
        for (OSType type : { kSteFlavorFontTable, kSteFlavorParaRuns, kSteFlavorRulers, kSteFlavorStyleRuns,
                 kSteFlavorStyles })
            addStream(type, type, 0);
    }
    AddFlavor(1, kRTFFlavor, nullptr, 0, flavorDataPromised | flavorNotSaved);
}

// Keeps the promises of AddDragFlavors. Both forms are built from flavours already in the drag
// item, not from the pane's selection, so they match what was dragged even if the selection has
// changed since. False means nothing was supplied.
bool CSteText::SupplyFlavorData(FlavorType type, DragItemRef item)
{
    Handle data = nullptr;
    if (type == kSteFlavorSoup) {
        Handle stored = DragGetFlavorHandle(theDrag, item, kStoredObjectListFlavor);
        if (!stored)
            return false;
        data = ExportObjectSoup(stored, itsObjectStore);
        DisposeHandle(stored);
    } else if (type == kRTFFlavor) {
        CFlavoredDragText source(theDrag, item, kRTFFlavor);
        data = FlavoredToRTF(source);
    } else {
        return false;
    }
    if (!data)
        return false;
    HLock(data);
    try {
        SetFlavorData(item, type, *data, GetHandleSize(data), 0);
    } catch (...) {
        DisposeHandle(data);
        throw;
    }
    DisposeHandle(data);
    return true;
}

void CSteText::DragFinished()
{
    // Only a target of this program (a trash that took 'JWTR') deletes the dragged text; a drop
    // in another program, its trash included, copies it.
    DragAttributes attributes = 0;
    // Without a drag, or if its attributes can't be read, the text stays: deletion needs positive
    // proof that the drop was inside this program.
    if (!theDrag || GetDragAttributes(theDrag, &attributes) != noErr
        || !(attributes & kDragInsideSenderApplication))
        return;
    HandleCommand(cmdClear); // undoable like the menu command
}

// ---- Where a drop lands

bool CSteText::CanAcceptDrag(Point windowPoint)
{
    return IsEditable() && CGeneralText::CanAcceptDrag(windowPoint);
}

// The highlight is the scroll pane's interior in window coordinates, so it frames the visible area
// and not the whole text. Without an enclosing scroll pane the region is left as it came.
void CSteText::GetDropHiliteRgn(RgnHandle region)
{
    auto* scroll = dynamic_cast<CScrollPane*>(itsEnclosure);
    if (!scroll)
        return;
    Rect32 interior;
    scroll->GetInteriorRect(interior);
    Rect r;
    scroll->FrameToWindowRect(interior, r);
    RectRgn(region, &r);
}

bool CSteText::IsLineStartOffset(long offset)
{
    const long length = itsEngine->textLength;
    // The end of the text starts a line only after a final return: in "abc" plus a return, length
    // 4, offset 4 is a line start, while in "abc" offset 3 is not. Empty text and offsets past the
    // end give false.
    if (offset >= length)
        return length > 0 && SteTextOf(itsEngine)[length - 1] == kSteCR && offset == length;
    SInt32 start = 0, end = 0;
    SteGetLineRange(SteOffsetToLine(SInt32(offset), itsEngine), &start, &end, itsEngine);
    return start == offset;
}

// Turns a mouse position into the offset where a drop would land, or -1 where none is allowed:
// outside the view, or on the text being dragged.
long CSteText::DropOffsetAtPoint(const Point32& framePoint, bool fromThisPane, bool moving)
{
    if (!itsEngine || !itsEngine->currentView)
        return -1;
    Point port;
    FrameToPortPoint(framePoint, port);
    const Rect32& view = itsEngine->currentView->viewRect;
    if (port.v < view.top || port.v >= view.bottom || port.h < view.left || port.h >= view.right)
        return -1;
    long offset = OffsetAtPoint(framePoint);
    // At a soft wrap one offset is both the end of a line and the start of the next. With a wrap
    // at 40, a mouse to the right of where 40 is drawn gives 39. After a return there is no such
    // doubt, so the offset stays.
    if (offset > 0 && offset < itsEngine->textLength && IsLineStartOffset(offset)
        && SteTextOf(itsEngine)[offset - 1] != kSteCR) {
        Point32 at;
        PointAtOffset(offset, at);
        if (at.h < framePoint.h)
            --offset; // the caret stays at the end of the line the mouse is on
    }
    // With 5 to 9 selected, 6 to 8 are refused for a move and a copy alike. The edges 5 and 9 are
    // refused only for a move, which would change nothing there; a copy may land on them. If the
    // source has changed, the selection is no longer the dragged text and the test is skipped.
    if (fromThisPane && !gDragSourceChanged) {
        const long s = itsEngine->selStart, e = itsEngine->selEnd;
        if ((offset > s && offset < e) || (moving && (offset == s || offset == e)))
            return -1;
    }
    return offset;
}

// Draws by xor and records the offset, so that EraseDragCaret can repeat the same drawing. A caret
// already on screen must be erased first, or its offset is lost. A negative offset draws nothing
// and leaves the record alone.
void CSteText::DrawDragCaret(long offset)
{
    if (offset < 0)
        return;
    SInt16 lineHeight = 0;
    Point32 top {};
    SteOffsetToPoint(SInt32(offset), 0, &top, &lineHeight, itsEngine);
    Point32 frame;
    PointAtOffset(offset, frame);
    // Makes up for the one pixel taken off below, so that at a line start the caret isn't drawn
    // left of the text's edge.
    if (IsLineStartOffset(offset))
        ++frame.h;
    PrepareToDraw();
    Point port;
    FrameToPortPoint(frame, port);
    PenNormal();
    PenMode(patXor);
    MoveTo(short(port.h - 1), short(port.v - 1));
    // The pen marks its starting pixel too: a line height of 12 moves it up 11 and covers 12
    // pixels.
    Line(0, short(-(lineHeight - 1)));
    PenNormal();
    itsDragCaretDrawn = offset;
}

void CSteText::EraseDragCaret()
{
    if (itsDragCaretDrawn < 0)
        return;
    const long drawn = itsDragCaretDrawn;
    DrawDragCaret(drawn); // drawn in xor: a second time takes it away
    // Must follow the drawing, since DrawDragCaret has just recorded the offset as drawn again.
    itsDragCaretDrawn = -1;
}

void CSteText::DragEntered(CDragDropHandler* handler)
{
    CGeneralText::DragEntered(handler);
    itsDragCaretTick = TickCount();
    // In all three, -1 stands for no offset: none seen yet, no caret on screen, and nowhere to
    // drop.
    itsDragLastOffset = itsDragCaretDrawn = itsDropOffset = -1;
    itsDragCaretShown = true;
}

void CSteText::DragMoved(Point local, CDragDropHandler* handler)
{
    Point32 frame;
    PortToFramePoint(local, frame);
    const bool fromThisPane = gDragSourceView == this;
    const long offset = DropOffsetAtPoint(frame, fromThisPane, handler && handler->IsMoveWithinSource());
    itsDropOffset = offset;
    const uint32_t now = TickCount();
    // A new offset shows the caret at once and restarts the blink, so it stays visible while the
    // mouse moves through the text. Only a resting mouse makes it blink, once per caret time.
    if (offset != itsDragLastOffset) {
        itsDragLastOffset = offset;
        itsDragCaretShown = true;
        itsDragCaretTick = now;
    } else if (now - itsDragCaretTick >= GetCaretTime()) {
        itsDragCaretShown = !itsDragCaretShown;
        itsDragCaretTick = now;
    }
    const long wanted = itsDragCaretShown ? offset : -1;
    // Redraws only on a difference, which avoids flicker. When the caret is in its dark phase or
    // no drop is possible, wanted is -1: the old caret is erased and none is drawn.
    if (wanted != itsDragCaretDrawn) {
        EraseDragCaret();
        DrawDragCaret(wanted);
    }
}

void CSteText::DragExited(CDragDropHandler* handler)
{
    CGeneralText::DragExited(handler);
    EraseDragCaret();
    itsDragLastOffset = itsDragCaretDrawn = -1;
}

short CSteText::GetDropAction(CDragDropHandler* handler)
{
    if (itsDropOffset < 0 || !handler)
        return kDropActionMove;
    if (gDragSourceView == this && gDragSourceChanged)
        handler->ClearMoveWithinSource(); // the page it came from is no longer shown
    return handler->IsMoveWithinSource() ? kDropActionMove : kDropActionCopy;
}

// ---- Receiving a drop

short CSteText::BeginDrop(CDragDropHandler*)
{
    // Without a landing place the drop is refused before anything is collected. Otherwise the
    // items go through DropItem into the scratch, and the pane's own text isn't touched until
    // DropDone.
    if (itsDropOffset < 0)
        return kDropRefused;
    CreateDropScratch();
    return kDropDeliverItems;
}

void CSteText::CreateDropScratch()
{
    if (itsDropScratch)
        SteDispose(itsDropScratch);
    // Cleared before the new instance is made, so that a failure there doesn't leave a pointer to
    // the disposed one for EndDrop to dispose of again.
    itsDropScratch = nullptr;
    itsDropScratch = NewScratchInstance();
    itsDropScratch->refCon = reinterpret_cast<uintptr_t>(this);
    InstallObjectHandlersOnInstance(itsDropScratch);
    itsScratchStyled = false;
}

void CSteText::DropItem(CDragDropHandler* handler, DragItemRef item)
{
    if (!itsDropScratch || !handler)
        return;
    std::unique_ptr<CFlavoredText> data(MakeDragFlavoredData(handler->theDrag, item));
    if (data)
        AddToDropScratch(data.get());
    else if (itsStyled)
        ReceiveObjectDrop(this, handler->theDrag, item); // an object, a file or a picture
}

void CSteText::AddToDropScratch(CFlavoredData* data)
{
    auto* text = dynamic_cast<CFlavoredText*>(data);
    if (!text || !itsDropScratch)
        return;
    // Each item is added at the end, so several items keep the order in which they arrive.
    const SInt32 end = itsDropScratch->textLength;
    SteSetSelection(end, end, itsDropScratch);
    bool usedStyles = false;
    RaiseOnOSErr(InsertFlavoredIntoText(*text, end, itsStyled, true, &usedStyles, itsDropScratch));
    // Only ever set here, never cleared: one styled item is enough for InsertDropScratch to take
    // the style streams along, even if plain items follow.
    if (usedStyles)
        itsScratchStyled = true;
}

void CSteText::DropDone(CDragDropHandler* handler)
{
    // The caret must go before the text changes. It is erased by drawing it again at the same
    // offset, which would fall elsewhere once the lines have moved.
    EraseDragCaret();
    InsertDropScratch(itsDropOffset, handler && handler->IsMoveWithinSource());
}

// Disposes of a scratch that was never inserted. InsertDropScratch clears the member when it takes
// the scratch over, so it isn't disposed of twice.
void CSteText::EndDrop()
{
    if (itsDropScratch)
        SteDispose(itsDropScratch);
    itsDropScratch = nullptr;
}

void CSteText::InsertDropScratch(long offset, bool moving)
{
    if (!itsDropScratch || offset < 0)
        return;
    // 1. What the scratch collected, with its styles and objects when it has any.
    SteInstance* scratch = itsDropScratch;
    itsDropScratch = nullptr;
    const long length = scratch->textLength;
    Handle text = nullptr;
    HandleList flavors;
    try {
        text = NewHandleOrThrow(length);
        BlockMoveData(SteTextOf(scratch), *text, length);
        if (itsScratchStyled) {
            for (OSType type : { kSteFlavorParaRuns, kSteFlavorRulers, kSteFlavorStyleRuns, kSteFlavorStyles,
                     kSteFlavorSoup }) {
                Handle h = NewHandleOrThrow(0);
                OSErr err = SteStreamRange(0, SInt32(length), type, 0, h, scratch);
                // A stream that fails or comes out empty is left out, and the drop goes on with
                // the rest.
                if (err != noErr || GetHandleSize(h) == 0) {
                    DisposeHandle(h);
                    continue;
                }
                flavors.types.push_back(type);
                flavors.handles.push_back(h);
            }
        }
    } catch (...) {
        if (text)
            DisposeHandle(text);
        SteDispose(scratch);
        throw;
    }
    SteDispose(scratch);
    std::unique_ptr<std::remove_pointer_t<Handle>, void (*)(Handle)> textOwner(text, DisposeHandle);
    // An empty drop ends here, before the selection is cleared, so a move that collected no text
    // deletes nothing.
    if (length == 0)
        return;

    // 2. The change, as one action of kind 6.
    BeginChange();
    const SInt32 countBefore = SteGetModCount(itsEngine);
    PrepareToDraw();
    Rect from {};
    if (moving) {
        // Measured before the clear, as the source's highlight is gone afterwards and the zoom at
        // the end starts from it.
        if (RgnHandle hilite = SteGetHiliteRegion(itsEngine->selStart, itsEngine->selEnd, itsEngine)) {
            GetRegionBounds(hilite, &from);
            DisposeRgn(hilite);
        }
    }
    {
        ActionGroup group(kSteActionDrop, itsEngine);
        if (moving) {
            const long selStart = itsEngine->selStart;
            const long lengthBefore = itsEngine->textLength;
            OSErr err;
            {
                SteFeatureScope noDraw(kSteFeatureNoDraw, true, itsEngine);
                SteFeatureScope smart(kSteFeatureSmartCutPaste, true, itsEngine);
                CanFailScope canFail;
                err = SteClear(itsEngine);
            }
            // Raised only after the inner block has put the engine's features back. The action
            // group is still closed by its destructor.
            RaiseOnOSErr(err);
            // Text removed before the landing place shifts it left. Moving 5 to 9 to offset 20 in
            // 30 characters leaves 26, so 20 becomes 16. The measured difference is used because
            // smart cutting may take a space as well, giving 15.
            if (selStart < offset)
                offset += itsEngine->textLength - lengthBefore;
            offset = std::clamp<long>(offset, 0, itsEngine->textLength);
        }
        SetSelection(offset, offset, false);
        HLock(text);
        InsertFlavors(*text, length, long(flavors.types.size()), flavors.types.data(), flavors.handles.data(),
            false, kSteInsertSmartSpace);
        HUnlock(text);
        // Dropping "cat" at 3 in "the dog" can give "the cat dog". The text at 3 then starts with
        // the space and doesn't match, so the offset becomes 4 and the selection 4 to 7. The
        // length test keeps the comparison inside the text.
        if (offset + length <= itsEngine->textLength
            && std::memcmp(SteTextOf(itsEngine) + offset, *text, size_t(length)) != 0)
            ++offset; // a space went in before the dropped text
        SetSelection(offset, offset + length, false);
    }
    if (moving) {
        Rect to {};
        if (RgnHandle hilite = SteGetHiliteRegion(itsEngine->selStart, itsEngine->selEnd, itsEngine)) {
            GetRegionBounds(hilite, &to);
            DisposeRgn(hilite);
        }
        Point origin { 0, 0 };
        LocalToGlobal(&origin);
        // Both rectangles were measured in local coordinates, while ZoomRects draws in global
        // ones.
        OffsetRect(&from, origin.h, origin.v);
        OffsetRect(&to, origin.h, origin.v);
        ZoomRects(&from, &to, 12, kZoomDecelerate);
    }
    InvalidateFrame();
    PostUndoTask(countBefore);
}
