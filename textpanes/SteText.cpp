/*
 * Runs a styled or single-style text pane on top of a text engine instance that the pane creates,
 * owns and disposes of. Changes made by the program mostly go through ChangeWithDrawingOff, which
 * prepares the port, sets the engine's flags and raises a failure at the end; typing, clicks and
 * clipboard commands call the engine directly. The interactive paths note the engine's
 * modification count first and post an undo task if it moved. After a change, a scroll or a
 * resize, the pane's scroll bounds and the engine's rectangles are computed again, so that both
 * describe the same text position. The engine calls back through hooks, which find the pane in its
 * `refCon`.
 */
#include "textpanes/SteText.h"

#include "app/ActiveTextPane.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/base/byteio.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "textengine/instance/hooks.h"
#include "textengine/textengine.h"
#include "textpanes/EngineFeatureScope.h"
#include "textpanes/ExtClipboard.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/ObjectHandlers.h"
#include "textpanes/ScrapExports.h"
#include "textpanes/SteTextTask.h"
#include "textpanes/TabStops.h"
#include "textpanes/TextPanePreferences.h"
#include "views/Clipboard.h"
#include "views/Window.h"

#include <algorithm>

namespace {

// The two words differ in the bit 0x2000 alone, which is set for a pane without styles.
constexpr UInt32 kStyledFeatures = 0x40004844;
constexpr UInt32 kMonostyledFeatures = 0x40006844;

// The modification count before an inline-input update (one slot: one pane takes input).
SInt32 gCountBeforeInput = 0;

CSteText* PaneOf(SteInstance* inst)
{
    // CreateEngine stores the pane here. The hooks still test the result, so a null one makes them
    // do nothing.
    CSteText* pane = inst ? reinterpret_cast<CSteText*>(inst->refCon) : nullptr;
    FW_CHECK(pane, __FILE__);
    return pane;
}

bool IsNavigationKey(char c)
{
    // Codes listed here add no character to the text, so HandleTypedKey asks for no memory for
    // them. Backspace (8) and forward delete (127) are among them although they do change the
    // text.
    switch (UInt8(c)) {
    case 1:
    case 4:
    case 8:
    case 11:
    case 12:
    case 28:
    case 29:
    case 30:
    case 31:
    case 127:
        return true;
    default:
        return false;
    }
}

bool IsArrow(char c) { return UInt8(c) >= 28 && UInt8(c) <= 31; }

} // namespace

CSteText::CSteText() { InitFields(); }

CSteText::CSteText(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, short wrap, bool horizontalScrolling, bool styled,
    bool keepSelectionShown)
{
    // The fields come first and the settings before FinishInit, because the engine is created
    // there from `itsStyled` and `itsKeepSelectionShown`.
    InitFields();
    CGeneralText::Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, wrap);
    itsHorizontalScrolling = horizontalScrolling;
    itsStyled = styled;
    itsKeepSelectionShown = keepSelectionShown;
    FinishInit();
}

void CSteText::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, short wrap, bool styled, bool keepSelectionShown)
{
    CGeneralText::Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, wrap);
    itsHorizontalScrolling = false;
    itsStyled = styled;
    itsKeepSelectionShown = keepSelectionShown;
    FinishInit();
}

void CSteText::InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data)
{
    // The panorama's part of the template is read directly, not through CGeneralText, so the wrap
    // width and the editable flag have to be set here.
    CPanorama::InitFromTemplate(enclosure, supervisor, data);
    const short wrap = data.s16();
    const short flags = data.s16();
    const bool editable = data.s16() != 0;
    const bool styled = data.s16() != 0;
    // One test covers the four reads above, and no field of this class has been set from them yet
    // when it raises.
    if (!data.ok())
        RaiseException(eofErr, 0); // a template too short for the text pane's fields
    wrapWidth = wrap;
    // Flags of 0x0300 turn on both whole-line clipping and horizontal scrolling.
    itsWholeLineClip = flags & 0x100;
    itsHorizontalScrolling = flags & 0x200;
    SetTextFlag(kTextEditable, editable);
    itsStyled = styled;
    itsKeepSelectionShown = false;
    FinishInit();
}

void CSteText::InitFields()
{
    // The destructor and many of the methods test the engine for null, so it must be null from the
    // start, even if the initialisation fails before CreateEngine has finished.
    itsEngine = nullptr;
    itsDragOutAllowed = true;
    itsUndoEnabled = true;
    itsTabStops = nullptr;
}

CSteText::~CSteText()
{
    // The global must not outlive the pane it points to.
    if (gActiveTextPane == this)
        gActiveTextPane = nullptr;
    for (CSteTextTask* task : itsLiveTasks)
        task->ForgetPane(); // the chain still holds them; they can no longer act
    itsLiveTasks.clear();
    itsCurrentTask = nullptr;
    // The scratch instance is separate from the pane's engine and may exist or not, so each is
    // tested and disposed of on its own.
    if (itsDropScratch)
        SteDispose(itsDropScratch);
    if (itsEngine)
        SteDispose(itsEngine);
    if (itsTabStops)
        DisposeHandle(itsTabStops);
}

// Gives the engine's two rectangles in port coordinates. The view is the pane's interior; the
// destination is the same rectangle moved back by the scroll position. With position.v 10, vScale
// 12 and the interior's top at 0, the destination's top is -120. A wrap width below 1 means that
// lines break at the frame's right edge.
void CSteText::Rects(Rect32& dest, Rect32& view)
{
    Rect32 interior;
    GetInteriorRect(interior);
    Point topLeft;
    FrameToPortPoint(Point32 { interior.top, interior.left }, topLeft);
    const int32_t width = interior.right - interior.left;
    const int32_t height = interior.bottom - interior.top;
    view = Rect32 { topLeft.v, topLeft.h, topLeft.v + height, topLeft.h + width };
    dest = view;
    dest.top -= position.v * vScale;
    dest.left -= position.h * hScale;
    dest.bottom = dest.top + height;
    dest.right = wrapWidth < 1 ? view.right : dest.left + wrapWidth;
}

void CSteText::CreateEngine()
{
    // A long text scrolls far past the port's 16-bit coordinates.
    SetLongCoordinates(true);
    Rect32 dest, view;
    Rects(dest, view);
    SteInstance* inst = nullptr;
    OSErr err;
    {
        // The scope covers the creation alone; the status is raised after it has closed, and
        // `itsEngine` stays null on failure.
        CanFailScope canFail;
        err = SteCreate(&dest, &view, itsStyled ? kStyledFeatures : kMonostyledFeatures, &inst);
    }
    RaiseOnOSErr(err);
    itsEngine = inst;
    SteStyle plain;
    SteSetTypingStyle(kSteModeFace | kSteModeReplaceFace, &plain, itsEngine);
    // Set before the hooks, since they reach the pane through it.
    itsEngine->refCon = reinterpret_cast<uintptr_t>(this);
    // Mode 0 keeps the selection shown in an inactive pane and 3 hides it, as in
    // ShowSelectionWhenInactive.
    if (itsEngine->currentView)
        itsEngine->currentView->inactiveMode = itsKeepSelectionShown ? 0 : 3;
    itsEngine->hooks.preUpdate = PreActionHook;
    itsEngine->hooks.postUpdate = PostActionHook;
    itsEngine->hooks.clickLoop = ClickLoopHook;
    itsObjectStore = nullptr;
    InstallObjectHandlersOnInstance(itsEngine);
}

void CSteText::FinishInit()
{
    // The view is prepared before the engine exists, because CreateEngine converts the pane's
    // frame to port coordinates. The rectangles and the scroll bounds follow, as both need the
    // engine.
    ForgetPreparedView();
    PrepareToDraw();
    CreateEngine();
    if (itsStyled)
        SetTextFlag(kTextUniformLines, false);
    SetTextFlag(kTextStylable, itsStyled);
    AdjustEngineRects();
    RecalcScrollUnits();
    // A new pane starts inactive; MakeActive turns the engine on.
    if (itsEngine)
        SteDeactivate(itsEngine);
    // Text, pictures and files of any type may be dropped.
    static const OSType kDropFlavors[] = { FourCC("TEXT"), FourCC("utxt"), FourCC("RTF "), FourCC("qtif"),
        FourCC("PICT"), FourCC("PICS"), FourCC("GIFf"), FourCC("PNGf"), FourCC("TIFF"), FourCC("8BPS"),
        FourCC(".SGI"), FourCC("BMPf"), FourCC("JPEG"), FourCC("PNTG"), FourCC("TPIC"), FourCC("qdgx"), 0 };
    // Both lists end with 0 and are static, because the pane keeps pointers to them after this
    // method returns.
    static const OSType kAnyFileType[] = { kAnyFlavor, 0 };
    acceptsDrags = true;
    acceptedFlavors = kDropFlavors;
    acceptedFileTypes = kAnyFileType;
}

void CSteText::ChangeWithDrawingOff(bool redraw, bool recalc, const std::function<OSErr()>& change)
{
    // Common path for changes made by the program. The callback does the engine work and returns
    // its status; the flags, scroll bounds and invalidation are settled whatever that status is,
    // and a failure is raised last. Code placed after a call to this method therefore runs on
    // success alone.
    BeginChange();
    if (!printing && itsPort)
        SetPort(itsPort); // the origin moved below is this pane's port's, not another's
    PrepareToDraw();
    // A pane that is not on the screen draws far outside its port, so nothing reaches it; the
    // next preparation puts the origin back.
    const bool hidden = !IsReallyVisible();
    if (hidden) {
        SetOrigin(-10000, -10000);
        ForgetPreparedView();
    }
    // The call returns the flag's earlier state, which is put back after the change; -1 asks for
    // it without altering it. Read-only is lifted meanwhile, so that the program can change a text
    // the user may not edit.
    const SInt16 noDraw = SteFeatureFlag(kSteFeatureNoDraw, redraw ? -1 : 1, itsEngine);
    const SInt16 readOnly = SteFeatureFlag(kSteFeatureReadOnly, 0, itsEngine);
    OSErr err;
    {
        CanFailScope canFail;
        err = change();
    }
    SteFeatureFlag(kSteFeatureReadOnly, readOnly ? 1 : 0, itsEngine);
    SteFeatureFlag(kSteFeatureNoDraw, noDraw ? 1 : 0, itsEngine);
    // A failed change is not laid out again here; the caller asks for the layout when styles or
    // attributes may have moved the line breaks.
    if (err == noErr && recalc)
        SteRecalc(itsEngine);
    if (err == noErr)
        SetWholeLineClip(itsWholeLineClip);
    RecalcScrollUnits();
    if (redraw)
        InvalidateFrame();
    RaiseOnOSErr(err);
}

// ---- Engine rectangles and scrolling

void CSteText::AdjustEngineRects()
{
    if (!itsEngine || !itsEngine->currentView)
        return;
    // The old rectangle supplies the width to compare and the laid-out height to keep. If it ran
    // from 0 to 5000 and the new top is -120, the bottom becomes 4880 and no line is broken again.
    const Rect32 old = itsEngine->currentView->destRect;
    Rect32 dest, view;
    Rects(dest, view);
    itsEngine->currentView->destRect = dest;
    // The view's region goes with its rectangle: updates clip to it.
    SteViewSetViewRect(&view, itsEngine->currentView);
    // Lines break at the destination's width alone: a scroll or a new height keeps the layout
    // (and the laid-out height), so that a long text is not laid out again for each of them.
    if (dest.right - dest.left != old.right - old.left)
        SteRecalc(itsEngine);
    else
        itsEngine->currentView->destRect.bottom = dest.top + (old.bottom - old.top);
    SetWholeLineClip(itsWholeLineClip);
}

void CSteText::SetWholeLineClip(bool on)
{
    itsWholeLineClip = on;
    if (!itsEngine || !itsEngine->currentView)
        return;
    SteView* view = itsEngine->currentView;
    Rect32 interior;
    GetInteriorRect(interior);
    // Shortens the engine's view so that a line cut by the frame's bottom is not drawn. The full
    // frame height is the starting value and remains when clipping is off or the text is empty.
    const SInt32 frameHeight = interior.bottom - interior.top;
    SInt32 height = frameHeight;
    if (on && itsEngine->textLength > 0) {
        // Equal lines need just a division: a frame of 100 with lines of 12 gives 96.
        if (HasUniformLines()) {
            const SInt32 lineHeight = SteGetHeight(0, 1, itsEngine);
            if (lineHeight > 0)
                height = frameHeight / lineHeight * lineHeight;
        } else {
            UInt8 edge = 0;
            const SInt32 top = view->viewRect.top;
            // The first and last visible lines are found from points one pixel inside the frame's
            // top and bottom.
            const SInt32 first = SteOffsetToLine(
                StePointToOffset(Point32 { top + 1, view->viewRect.left + 1 }, &edge, itsEngine), itsEngine);
            SInt32 last
                = SteOffsetToLine(StePointToOffset(Point32 { top + frameHeight - 1, view->viewRect.left + 1 },
                                      &edge, itsEngine),
                    itsEngine);
            // Lines are dropped from the end until the rest fits. Visible lines of 30, 40 and 50
            // in a frame of 100 total 120; without the last they total 70, which becomes the
            // height. A single line taller than the frame is never dropped and leaves the full
            // height.
            SInt32 total = SteGetHeight(first, last + 1, itsEngine);
            while (total > frameHeight && last > first)
                total = SteGetHeight(first, --last + 1, itsEngine);
            // Only a line cut by the frame's bottom is clipped off: below the text's last
            // line the view goes on to the frame's bottom (a drop or a click there lands).
            if (total <= frameHeight && last + 1 < SteCountLines(itsEngine))
                height = total;
        }
    }
    view->viewRect.bottom = view->viewRect.top + height;
}

bool CSteText::GetWholeLineClip() { return itsWholeLineClip; }

void CSteText::GetScrollSteps(short& h, short& v)
{
    CGeneralText::GetScrollSteps(h, v);
    // Steps are replaced just for a pane that scrolls by single pixels, where a step of 1 would
    // crawl. Any other step or scale from the base class stands.
    if (h != 1 || v != 1 || hScale != 1 || vScale != 1)
        return;
    h = 20;
    const long lines = GetLineCount();
    // The vertical step is the average line height, kept between 1 and 30: 50 lines with a total
    // height of 800 give 16. An empty result gives 0 and is raised to 1.
    const long average = lines > 0 ? GetLinesHeight(0, lines) / lines : 0;
    v = short(std::clamp<long>(average, 1, 30));
}

void CSteText::RecalcScrollUnits()
{
    if (!itsEngine)
        return;
    // Makes the scroll bounds match the current layout, so it has to run after whatever changes
    // the text, the styles or the frame.
    const long height = GetLinesHeight(0, GetLineCount());
    Rect32 interior;
    GetInteriorRect(interior);
    long w = wrapWidth > 0 ? wrapWidth : interior.right - interior.left;
    if (itsHorizontalScrolling && itsEngine->currentView) {
        // A text on one line is as wide as its characters (and the caret after them).
        Point32 first {}, last {};
        SInt16 lineHeight = 0;
        SteOffsetToPoint(0, 0, &first, &lineHeight, itsEngine);
        SteOffsetToPoint(itsEngine->textLength, 0, &last, &lineHeight, itsEngine);
        // Equal heights mean that the start and the end of the text are on the same line.
        if (first.v == last.v)
            w = last.h - first.h + 1;
    }
    // The width is rounded up to whole scroll units, or the last characters could not be reached:
    // 305 pixels at hScale 10 make 31 units.
    SetBounds(Rect32 { 0, 0, int32_t(height), int32_t((w + hScale - 1) / std::max<short>(hScale, 1)) });
}

void CSteText::SetHorizontalScrolling(bool on)
{
    itsHorizontalScrolling = on;
    RecalcScrollUnits();
}

void CSteText::ResizeFrame(const Rect& delta)
{
    // The base class goes first, because the engine's rectangles are computed from the frame's new
    // size.
    CGeneralText::ResizeFrame(delta);
    AdjustEngineRects();
    RecalcScrollUnits();
}

void CSteText::ScrollByUnits(int32_t h, int32_t v, bool redraw)
{
    CGeneralText::ScrollByUnits(h, v, redraw);
    // The engine's destination must follow the new position, or clicks and drawing would use the
    // old one.
    AdjustEngineRects();
}

long CSteText::LineOfOffset(long offset)
{
    // The engine does not count the empty line after a final return, so the end of such a text is
    // put one line further, in agreement with GetLineCount.
    const long line = SteOffsetToLine(SInt32(offset), itsEngine);
    const long length = itsEngine->textLength;
    if (offset >= length && length > 0 && SteTextOf(itsEngine)[length - 1] == kSteCR)
        return line + 1;
    return line;
}

void CSteText::ScrollRangeIntoView(long start, long end)
{
    const long startLine = LineOfOffset(start);
    const long endLine = LineOfOffset(end);
    Rect32 interior;
    GetInteriorRect(interior);
    const long frameHeight = interior.bottom - interior.top;
    // The bottom of the start line and the top of the end line decide the direction: a start below
    // the frame scrolls down, an end above it scrolls up, and otherwise the vertical position
    // stays.
    const long startBottom = GetLinesHeight(0, startLine + 1);
    const long endTop = GetLinesHeight(0, endLine);
    Point32 pos = position;
    const long visibleTop = long(position.v) * vScale;
    bool toEndLine = false;
    if (startBottom >= visibleTop + frameHeight) {
        // Brings the start line's bottom to the frame's bottom. With a bottom at 160, a frame of
        // 100 and vScale 12, the position becomes 60 / 12 = 5 units.
        pos.v = int32_t((startBottom - frameHeight) / std::max<short>(vScale, 1));
    } else if (endTop < visibleTop) {
        pos.v = int32_t(endTop / std::max<short>(vScale, 1));
        toEndLine = true;
    }
    if (itsHorizontalScrolling && itsEngine->currentView) {
        // The offset's place from the text's left edge, kept at the frame's right edge.
        Point32 at {};
        SInt16 lineHeight = 0;
        SteOffsetToPoint(SInt32(toEndLine ? end : start), 0, &at, &lineHeight, itsEngine);
        const long x = at.h - itsEngine->currentView->destRect.left;
        const long frameWidth = interior.right - interior.left;
        // An offset 500 pixels from the left in a frame of 300 gives 200 at hScale 1. A place
        // within the first frame width gives 0, so the text returns to its left edge.
        pos.h = int32_t(std::max<long>(0, (x - frameWidth) / std::max<short>(hScale, 1)));
    }
    if (pos.v != position.v || pos.h != position.h)
        ScrollToPosition(pos, true);
}

void CSteText::ScrollToSelection()
{
    long s, e;
    GetSelectionRange(s, e);
    ScrollRangeIntoView(s, e);
}

// ---- Text

void CSteText::SetTextBytes(const void* bytes, long length, bool redraw)
{
    ChangeWithDrawingOff(redraw, false, [&] {
        SteSetSelection(0, itsEngine->textLength, itsEngine);
        return SteInsertFlavors(0, itsEngine->textLength, bytes, SInt32(length), kSteEncodingMultiRun, 0, 0,
            nullptr, nullptr, itsEngine);
    });
    TextReplacedWholesale();
}

void CSteText::SetTextWithStyles(const void* bytes, long length, Handle styl, bool redraw)
{
    ChangeWithDrawingOff(redraw, true, [&] {
        // With a null `styl` the count passed is 0, so the type and the null handle beside it
        // stand for no flavour.
        const OSType type = kSteFlavorStyl;
        return SteInsertFlavors(0, itsEngine->textLength, bytes, SInt32(length), kSteEncodingMultiRun, 0,
            styl ? 1 : 0, &type, &styl, itsEngine);
    });
    TextReplacedWholesale();
}

void CSteText::InsertTextWithStyles(const void* bytes, long length, Handle styl, bool redraw)
{
    ChangeWithDrawingOff(redraw, styl != nullptr, [&] {
        // Start and end are the same offset, so the bytes go in at the selection's start and the
        // selected text is not replaced.
        const SInt32 at = itsEngine->selStart;
        const OSType type = kSteFlavorStyl;
        return SteInsertFlavors(
            at, at, bytes, SInt32(length), kSteEncodingMultiRun, 0, styl ? 1 : 0, &type, &styl, itsEngine);
    });
    NoteTextChanged();
}

void CSteText::ReplaceStyledRange(const void* bytes, long length, bool redraw)
{
    InsertTextWithStyles(bytes, length, nullptr, redraw);
}

void CSteText::InsertFlavors(const void* bytes, long length, long count, const OSType* types,
    const Handle* handles, bool redraw, UInt32 insertFlags)
{
    ChangeWithDrawingOff(redraw, true, [&] {
        const SInt32 at = itsEngine->selStart;
        return SteInsertFlavors(at, at, bytes, SInt32(length), kSteEncodingMultiRun, insertFlags,
            SInt32(count), types, handles, itsEngine);
    });
    // The current task is closed once the text is in; a change that failed has already raised and
    // leaves the task alone.
    if (itsCurrentTask)
        itsCurrentTask->Commit();
}

void CSteText::InsertFlavoredText(CFlavoredData* source, bool redraw)
{
    auto* text = dynamic_cast<CFlavoredText*>(source);
    // Data that is not flavoured text is ignored without an error.
    if (!text)
        return;
    ChangeWithDrawingOff(redraw, true, [&] {
        return InsertFlavoredIntoText(*text, itsEngine->selStart, itsStyled, true, nullptr, itsEngine);
    });
    if (itsCurrentTask)
        itsCurrentTask->Commit();
    NoteCountPosted();
}

void CSteText::ReplaceRange(long start, long end, const void* bytes, long length, Handle styl, bool continued)
{
    // Read before the change, because the undo task is posted against it.
    const SInt32 countBefore = SteGetModCount(itsEngine);
    ChangeWithDrawingOff(false, styl != nullptr, [&] {
        const OSType type = kSteFlavorStyl;
        // If the group cannot begin, the method leaves before the insertion, so the end call below
        // is never unpaired.
        if (OSErr begun = SteBeginActionGroup(itsEngine); begun != noErr)
            return begun;
        OSErr err = SteInsertFlavors(SInt32(start), SInt32(end), bytes, SInt32(length), kSteEncodingMultiRun,
            0, styl ? 1 : 0, &type, &styl, itsEngine);
        // The group is closed even when the insertion failed; `continued` selects the action kind
        // it is closed with.
        SteEndActionGroup(continued ? kSteActionReplaceContinued : kSteActionReplace, itsEngine);
        return err;
    });
    InvalidateFrame();
    PostUndoTask(countBefore);
}

void CSteText::ClearText()
{
    if (itsLastTask)
        RecordTask(nullptr); // empties the application's undo chain, which deletes the task
    ChangeWithDrawingOff(false, false, [&] {
        SteSetSelection(0, itsEngine->textLength, itsEngine);
        // An empty text has nothing to delete, and that counts as success.
        return itsEngine->textLength ? SteDeleteSelection(0, itsEngine) : OSErr(noErr);
    });
    ResetAttributes();
    // The count and the undo are reset after the attributes, because applying those is itself a
    // change to the engine's text.
    SteResetModCount(itsEngine);
    SteClearUndo(itsEngine);
    NoteCountPosted();
}

void CSteText::TextReplacedWholesale()
{
    // Runs after a whole new text is in. The open task is closed before the engine's undo is
    // emptied, and the count is noted last, when nothing more will change it.
    if (itsCurrentTask)
        itsCurrentTask->Commit();
    SteClearUndo(itsEngine); // a new text: nothing before it to undo
    NoteCountPosted();
}

void CSteText::ResetAttributes()
{
    ChangeWithDrawingOff(
        false, true, [&] { return ApplyDefaultTextAttributes(0, itsEngine->textLength, itsEngine); });
}

CFlavoredSteText* CSteText::MakeFlavoredText() { return MakeFlavoredRange(0, itsEngine->textLength); }

CFlavoredSteText* CSteText::MakeFlavoredRange(long start, long end)
{
    // The caller owns the new object.
    return new CFlavoredSteText(start, end, itsObjectStore, itsEngine);
}

void CSteText::SetAttributes(
    long count, const OSType* tags, const void* const* values, const SInt32* sizes, bool redraw)
{
    ChangeWithDrawingOff(redraw, true, [&] {
        // In a styled pane -1 and -1 stand for the selection. A pane without styles takes the
        // whole text, so that it keeps one look throughout.
        const SInt32 start = itsStyled ? -1 : 0;
        const SInt32 end = itsStyled ? -1 : itsEngine->textLength;
        return SteSetAttributes(start, end, SInt32(count), tags, values, sizes, itsEngine);
    });
    NoteTextChanged();
}

void CSteText::PurgeUndo() { SteClearUndo(itsEngine); }

// This is the engine's own handle, not a copy: a caller must not dispose of it. CopyTextRange
// gives one that the caller owns.
Handle CSteText::GetTextHandle() { return itsEngine->text; }

Handle CSteText::CopyTextRange(long start, long end)
{
    // Offsets outside the text are pulled in: 4 to 99 in a text of 10 copies six bytes, and an end
    // before the start copies none.
    start = std::clamp<long>(start, 0, itsEngine->textLength);
    end = std::clamp<long>(end, start, itsEngine->textLength);
    Handle h = NewHandleOrThrow(end - start);
    // The text's address is taken after the allocation, which could have moved the block.
    BlockMoveData(SteTextOf(itsEngine) + start, *h, end - start);
    return h;
}

long CSteText::GetTextLength() { return itsEngine ? itsEngine->textLength : 0; }

void CSteText::ReserveTextMemory(long length, long styleLength, bool replacingSelection)
{
    // Text about to be replaced gives its room back, so the selection counts against the new
    // length. If nothing is left to add, no test is made, whatever the style length.
    if (replacingSelection)
        length -= itsEngine->selEnd - itsEngine->selStart;
    if (length <= 0)
        return;
    // Asks for more than the plain need and frees it at once, so that a lack of memory shows
    // before the text is touched. A length of 1000 with 200 of styles probes for 1000 + 200 + 200
    // + 100 = 1500 bytes.
    Handle probe = NewHandleCanFail(length + length / 5 + styleLength + styleLength / 2);
    if (!probe)
        RaiseError(memFullErr);
    DisposeHandle(probe);
}

// ---- Styles

void CSteText::GetContinuousStyle(short& mode, TextStyleRecord& style)
{
    // `mode` goes both ways: it names the attributes asked about and comes back with the engine's
    // answer.
    UInt16 m = UInt16(mode);
    SteTextStyle s;
    SteContinuousStyle(&m, &s, itsEngine);
    mode = short(m);
    style.tsFont = s.font;
    style.tsFace = uint8_t(s.face);
    style.tsSize = s.size;
    style.tsColor = s.color;
}

// ---- Lines, points, selection

long CSteText::GetLineCount()
{
    if (!itsEngine)
        return 0;
    const long length = itsEngine->textLength;
    const long count = SteCountLines(itsEngine);
    // A final return opens an empty line that the engine leaves out: if it counts 2 lines for such
    // a text, the pane reports 3.
    return length > 0 && SteTextOf(itsEngine)[length - 1] == kSteCR ? count + 1 : count;
}

long CSteText::GetLinesHeight(long firstLine, long lastLine)
{
    if (!itsEngine)
        return 0;
    const long engineLines = SteCountLines(itsEngine);
    long height = SteGetHeight(SInt32(firstLine), SInt32(std::min(lastLine, engineLines)), itsEngine);
    // The empty line after a final return is given the height of the engine's last line. With 3
    // engine lines, asking for 0 to 4 adds the third line's height twice.
    if (lastLine > engineLines && engineLines > 0 && GetLineCount() > engineLines)
        height += SteGetHeight(SInt32(engineLines - 1), SInt32(engineLines), itsEngine);
    return height;
}

long CSteText::OffsetAtPoint(const Point32& framePoint)
{
    Point port;
    FrameToPortPoint(framePoint, port);
    UInt8 edge = 0;
    return StePointToOffset(Point32 { port.v, port.h }, &edge, itsEngine);
}

void CSteText::PointAtOffset(long offset, Point32& framePoint)
{
    Point32 port {};
    SInt16 lineHeight = 0;
    SteOffsetToPoint(SInt32(offset), 0, &port, &lineHeight, itsEngine);
    // The engine gives the line's top; the pane answers with its bottom.
    PortToFramePoint(Point { SInt16(port.v + lineHeight), SInt16(port.h) }, framePoint);
}

bool CSteText::ShowSelectionWhenInactive(bool show)
{
    if (!itsEngine || !itsEngine->currentView)
        return false;
    // The earlier setting is returned so that a caller can put it back; without an engine view the
    // answer is false and nothing is set.
    const bool was = itsEngine->currentView->inactiveMode != 3;
    itsEngine->currentView->inactiveMode = show ? 0 : 3;
    itsKeepSelectionShown = show;
    return was;
}

void CSteText::SetSelection(long start, long end, bool redraw)
{
    // A command may come while another port is current (or none, after a sheet's port closed):
    // the selection is drawn in this pane's own port.
    if (!printing && itsPort)
        SetPort(itsPort);
    PrepareToDraw();
    // The flag's earlier state is restored below, so a pane that already had drawing off keeps it
    // off.
    const SInt16 noDraw = SteFeatureFlag(kSteFeatureNoDraw, redraw ? -1 : 1, itsEngine);
    SteSetSelection(SInt32(start), SInt32(end), itsEngine);
    SteFeatureFlag(kSteFeatureNoDraw, noDraw ? 1 : 0, itsEngine);
}

void CSteText::GetSelectionRange(long& start, long& end)
{
    start = itsEngine ? itsEngine->selStart : 0;
    end = itsEngine ? itsEngine->selEnd : 0;
}

// ---- Tab stops

void CSteText::SetTabStops(Handle tabStops)
{
    // The list is checked and copied before the old one goes, so a failure leaves the pane's tab
    // stops as they were. The caller keeps its own handle, and null removes the stops.
    if (tabStops && !IsValidTabStopList(tabStops))
        RaiseError(paramErr);
    Handle copy = tabStops;
    if (copy && HandToHand(&copy) != noErr)
        RaiseError(memFullErr);
    if (itsTabStops)
        DisposeHandle(itsTabStops);
    itsTabStops = copy;
    // Tab widths enter into the line breaks, so the text is laid out again.
    SteRecalc(itsEngine);
}

void CSteText::InstallMeasureHooks()
{
    SteHooks& hooks = itsEngine->hooks;
    // A second installation would save the tab hooks as the defaults, and the Default methods
    // below would then call back into them without end.
    if (hooks.drawText == TabDrawTextHook)
        return;
    // The previous hooks are kept for the Default methods, which turn to the engine's own routines
    // where one of them is null.
    defaultDrawText = hooks.drawText;
    defaultPixelToChar = hooks.pixelToChar;
    defaultCharToPixel = hooks.charToPixel;
    defaultLineBreak = hooks.lineBreak;
    hooks.drawText = TabDrawTextHook;
    hooks.pixelToChar = TabPixelToCharHook;
    hooks.charToPixel = TabCharToPixelHook;
    hooks.lineBreak = TabLineBreakHook;
    SteRecalc(itsEngine);
}

long CSteText::DistanceToNextTab(long x) const { return ::DistanceToNextTab(itsTabStops, x); }

void CSteText::DefaultDrawText(
    Ptr text, SInt16 length, Fixed slop, JustStyleCode runPosition, SteInstance* inst)
{
    (defaultDrawText ? defaultDrawText : SteDefaultDrawText)(text, length, slop, runPosition, inst);
}

SInt16 CSteText::DefaultPixelToChar(Ptr text, SInt16 length, Fixed slop, Fixed* width, Boolean* leadingEdge,
    JustStyleCode runPosition, Fixed portionLeft, SteInstance* inst)
{
    return (defaultPixelToChar ? defaultPixelToChar : SteDefaultPixelToChar)(
        text, length, slop, width, leadingEdge, runPosition, portionLeft, inst);
}

SInt16 CSteText::DefaultCharToPixel(Ptr text, SInt16 length, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode runPosition, SInt16 portionLeft, SteInstance* inst)
{
    return (defaultCharToPixel ? defaultCharToPixel : SteDefaultCharToPixel)(
        text, length, slop, offset, direction, runPosition, portionLeft, inst);
}

StyledLineBreakCode CSteText::DefaultLineBreak(
    Ptr text, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance* inst)
{
    return (defaultLineBreak ? defaultLineBreak : SteDefaultLineBreak)(
        text, length, runStart, runEnd, width, offset, inst);
}

// ---- Keys, clicks, activation, drawing

void CSteText::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    // A key without an event counts as having no modifiers.
    const int32_t modifiers = event ? event->modifiers : 0;
    const bool control = modifiers & controlKey;
    const bool command = modifiers & cmdKey;
    // Control and command combinations belong to the base class, except that command with an
    // arrow, backspace or forward delete is passed on as text editing.
    if (control || (command && !IsArrow(character) && UInt8(character) != 127 && character != 8)) {
        CGeneralText::HandleKeyDown(character, keyCode, event);
        return;
    }
    switch (keyCode) {
    case kHomeKeyCode:
    case kPageUpKeyCode:
    case kPageDownKeyCode:
    case kEndKeyCode:
        CGeneralText::HandleKeyDown(character, keyCode, event);
        return;
    case kLeftArrowKeyCode:
    case kRightArrowKeyCode:
    case kUpArrowKeyCode:
    case kDownArrowKeyCode:
        // Arrows work in a text that cannot be edited, as long as the pane takes clicks.
        if (wantsClicks) {
            HandleTypedKey(character, modifiers);
            BroadcastSelectionChanged();
        }
        return;
    default:
        if (IsEditable())
            HandleTypedKey(character, modifiers);
    }
}

void CSteText::HandleTypedKey(char character, int32_t modifiers)
{
    // Room for the character is tested before BeginChange, so a lack of memory is raised before
    // anything has started. The selection it would replace is taken into account.
    if (!IsNavigationKey(character))
        ReserveTextMemory(1, 0, true);
    if (!IsArrow(character))
        BeginChange();
    const SInt32 countBefore = SteGetModCount(itsEngine);
    const SInt32 lengthBefore = itsEngine->textLength;
    // Continued typing over a selection may keep both the count and the length.
    const bool hadSelection = itsEngine->selStart != itsEngine->selEnd;
    PrepareToDraw();
    OSErr err;
    {
        CanFailScope canFail;
        err = SteKey(SInt16(UInt8(character)), UInt16(modifiers), itsEngine);
    }
    // Arrows never post a task, and neither does a failed key. Otherwise any of three signs is
    // enough: the count moved, the length changed, or a character was typed over a selection.
    if (!IsArrow(character) && err == noErr
        && (SteGetModCount(itsEngine) != countBefore || itsEngine->textLength != lengthBefore
            || (hadSelection && !IsNavigationKey(character))))
        PostUndoTask(countBefore);
    RecalcScrollUnits();
    ScrollToSelection();
    // Raised last, so that the scroll bounds and the view are right even when the key failed.
    RaiseOnOSErr(err);
}

void CSteText::HandleClickEvent(MouseInfo* info)
{
    if (info->button != 1)
        return;
    PrepareToDraw();
    const Point port = info->where; // the view's local coordinates, which the engine uses
    BeginChange();
    const SInt32 countBefore = SteGetModCount(itsEngine);
    // Compared after the click to tell whether an object posted a task itself; posting again would
    // give one change two undo steps.
    const CTask* lastBefore = gApplication ? gApplication->GetLastTask() : nullptr;
    // A change the click made is posted, unless an object posted it as a task of its own.
    auto postClickChange = [&] {
        if (gApplication && gApplication->GetLastTask() != lastBefore)
            NoteCountPosted();
        else if (SteGetModCount(itsEngine) != countBefore)
            PostUndoTask(countBefore);
    };
    // A single click on the selected object is the object's (a double click reaches it through
    // the engine, which counts clicks); its change is its own undo step.
    MouseInfo local = *info;
    local.where = port;
    // The order matters: the selected object gets the click first, then a drag of the selection
    // may start, and the engine is reached last, since its click would change the selection both
    // of them depend on.
    if (info->clickCount < 2 && ClickSelectedEmbeddedObject(this, local)) {
        RecalcScrollUnits();
        postClickChange();
        return;
    }
    if (info->clickCount < 2 && DragSelectionFrom(port))
        return;
    SteClick(port, UInt16(info->modifiers), info->when, itsEngine);
    BroadcastSelectionChanged();
    postClickChange();
    RaisePendingObjectClickError(); // an object's failure inside the engine's click
}

void CSteText::MakeActive()
{
    CGeneralText::MakeActive();
    if (itsEngine) {
        PrepareToDraw();
        SteActivate(itsEngine);
        gActiveTextPane = this;
    }
}

void CSteText::MakeInactive()
{
    CGeneralText::MakeInactive();
    if (itsEngine) {
        PrepareToDraw();
        // Input still being composed is confirmed while the engine is active; this runs the update
        // hooks, so the undo task is posted before the pane gives up its place.
        SteFixInlineInput(itsEngine); // confirmed text is a change like any other
        SteDeactivate(itsEngine);
    }
    if (gActiveTextPane == this)
        gActiveTextPane = nullptr;
}

void CSteText::SetTextInactive(bool inactive, bool alreadyDrawing)
{
    // Switches just the engine's state: the pane itself stays active, and one that is not active
    // is left alone.
    if (!active || !itsEngine)
        return;
    // Outside of drawing the switch is made with drawing off; the flag's earlier state is put back
    // below.
    const SInt16 noDraw = SteFeatureFlag(kSteFeatureNoDraw, alreadyDrawing ? -1 : 1, itsEngine);
    if (inactive)
        SteDeactivate(itsEngine);
    else
        SteActivate(itsEngine);
    SteFeatureFlag(kSteFeatureNoDraw, noDraw ? 1 : 0, itsEngine);
}

void CSteText::DrawIfVisible(const Rect* area)
{
    if (!itsEngine || !IsReallyVisible())
        return;
    // The engine takes a region, so the rectangle is wrapped in a temporary one that is freed
    // here.
    RgnHandle rgn = NewRgn();
    RectRgn(rgn, area);
    SteUpdate(rgn, itsEngine);
    DisposeRgn(rgn);
}

// ---- Clipboard

void CSteText::DoClipboardCommand(long command)
{
    if (!itsEngine)
        return;
    BeginChange();
    const SInt32 countBefore = SteGetModCount(itsEngine);
    const SInt32 lengthBefore = itsEngine->textLength;
    // A pane without styles uses the plain forms even for the ordinary commands.
    const bool plain
        = !itsStyled || command == cmdPlainCut || command == cmdPlainCopy || command == cmdPlainPaste;
    // Copying is allowed in a text that cannot be edited; the other commands stop here before
    // anything is touched.
    const bool edits = command != cmdCopy && command != cmdPlainCopy;
    if (edits && !IsEditable())
        return;
    OSErr err = noErr;
    {
        // Smart cut and paste follows the preference for this command only.
        SteFeatureScope smart(kSteFeatureSmartCutPaste, SmartCutAndPastePreferred(), itsEngine);
        PrepareToDraw();
        auto* clipboard = dynamic_cast<CExtClipboard*>(gScrapDirector);
        switch (command) {
        case cmdCut:
        case cmdPlainCut:
        case cmdCopy:
        case cmdPlainCopy: {
            // The old contents go before the engine puts its flavours, so that ScrapExportFlavors
            // reads back what belongs to this copy.
            if (clipboard)
                clipboard->ClearForScript();
            const bool cut = command == cmdCut || command == cmdPlainCut;
            {
                CanFailScope canFail;
                err = cut ? CutTextToScrap(itsEngine, itsObjectStore, plain)
                          : CopyTextToScrap(itsEngine, itsObjectStore, plain);
            }
            if (err == noErr && gScrapDirector)
                gScrapDirector->ShowContents();
            break;
        }
        case cmdPaste:
        case cmdPlainPaste: {
            // Sizes below zero mean no data and are raised to 0 before the memory test, which
            // stops a paste that is too large before the text changes.
            const long textSize = gScrapDirector ? gScrapDirector->GetDataSize(kSteFlavorText) : 0;
            const long styleSize = !plain && gScrapDirector ? gScrapDirector->GetDataSize(kSteFlavorStyl) : 0;
            ReserveTextMemory(std::max(textSize, 0L), std::max(styleSize, 0L), true);
            CanFailScope canFail;
            err = PasteFromScrapIntoText(itsEngine, plain);
            break;
        }
        case cmdClear: {
            CanFailScope canFail;
            err = SteClear(itsEngine);
            break;
        }
        default:
            break;
        }
    }
    RecalcScrollUnits();
    ScrollToSelection();
    // A copy moves neither value and posts nothing. The length is compared as well, because a
    // change need not raise the count.
    if (SteGetModCount(itsEngine) != countBefore || itsEngine->textLength != lengthBefore)
        PostUndoTask(countBefore);
    RaiseOnOSErr(err);
}

// ---- Engine hooks

void CSteText::PreActionHook(SteInstance* inst)
{
    // Runs before an inline-input update; the count saved here is what PostActionHook compares
    // with and posts the undo task against, so the two hooks must stay paired.
    if (CSteText* pane = PaneOf(inst)) {
        pane->BeginChange();
        gCountBeforeInput = SteGetModCount(inst);
        pane->PrepareToDraw();
    }
}

void CSteText::PostActionHook(
    SteInstance* inst, SInt32 fixLength, SInt32 inputStart, SInt32 inputEnd, SInt32 pinStart, SInt32 pinEnd)
{
    CSteText* pane = PaneOf(inst);
    if (!pane)
        return;
    // The bounds come first, since the scrolling that follows has to reach text the update has
    // just added.
    pane->RecalcScrollUnits();
    pane->ScrollRangeIntoView(pinStart, pinEnd);
    // Composed and confirmed text change the text whether or not the count moved (continued
    // typing does not raise it): the hook's range says what changed.
    if (fixLength > 0 || inputEnd > inputStart || SteGetModCount(inst) != gCountBeforeInput)
        pane->PostUndoTask(gCountBeforeInput);
    // The scrolling above may have moved the origin, so the view is prepared again before the
    // engine goes on.
    pane->PrepareToDraw();
}

Boolean CSteText::ClickLoopHook(SteInstance* inst)
{
    CSteText* pane = PaneOf(inst);
    if (!pane)
        return true;
    Point mouse;
    // Called repeatedly while the mouse is held in a selection. The point is turned into frame
    // coordinates for the automatic scroll, and the view is prepared again afterwards because the
    // engine goes on tracking in it.
    GetMouse(&mouse);
    Point32 frame;
    pane->PortToFramePoint(mouse, frame);
    pane->AutoScrollToPoint(frame);
    pane->PrepareToDraw();
    return true;
}
