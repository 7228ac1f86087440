// Creating and disposing of instances and views, replacing the text, feature bits and the
// default hooks.
#include "textengine/instance/instance.h"

#include "textengine/display/selection.h"
#include "textengine/editing/input.h"
#include "textengine/editing/undo.h"
#include "textengine/instance/hooks.h"
#include "textengine/layout/layout.h"
#include "textengine/layout/metrics.h"
#include "textengine/objects/objects.h"
#include "textengine/storage/encodings.h"
#include "textengine/storage/tables.h"

#include "platform/fonts/script.h"
#include "platform/memory/memory.h"
#include "platform/process/gestalt.h"
#include "platform/quickdraw/quickdraw.h"

#include <new>

namespace {

// Builds, refills and tears down the instance record together with its handles, views and hooks.
// SteCreate allocates the storage, sets up a consistent empty text with one style, ruler and line,
// adds a view if both rectangles are given, lays out, and signs the record last. SteUseText swaps
// the text and returns the runs and lines to that one-entry state. Run and line tables carry a
// closing entry that their counts leave out, and every function here keeps it in step with the
// text length.
constexpr Fixed kDefaultTabWidth = 36 << 16;

// Also called after AllocateStorage failed part way, when the later handles are still null.
void DisposeStorage(SteInstance* inst)
{
    SteDisposeHandle(&inst->text);
    SteDisposeHandle(&inst->lines);
    SteDisposeHandle(&inst->styles);
    SteDisposeHandle(&inst->styleRuns);
    SteDisposeHandle(&inst->rulers);
    SteDisposeHandle(&inst->paraRuns);
}

// The first error skips all later steps. Nothing is released here, so the caller must free
// whatever was already allocated.
OSErr AllocateStorage(SteInstance* inst)
{
    UInt32 flags = SteHandleFlags(inst) | kSteHandleClear;
    OSErr err = SteNewHandle(0, flags, &inst->text);
    // Two records for a count of one: the line itself and the sentinel after it. The run tables
    // below are sized the same way.
    if (err == noErr)
        err = SteNewHandle(Size(2 * sizeof(SteLine)), flags, &inst->lines);
    if (err == noErr)
        err = SteNewHandle(Size(sizeof(SteStyleEntry)), flags, &inst->styles);
    if (err == noErr)
        err = SteNewHandle(Size(2 * sizeof(SteRun)), flags, &inst->styleRuns);
    if (err == noErr)
        err = SteNewHandle(Size(sizeof(SteRulerEntry)), flags, &inst->rulers);
    if (err == noErr)
        err = SteNewHandle(Size(2 * sizeof(SteRun)), flags, &inst->paraRuns);
    if (err == noErr)
        err = SteNewObjectSentinel(inst);
    if (err == noErr) {
        // The records are built in place over the cleared blocks.
        new (*inst->lines) SteLine[2];
        new (*inst->styles) SteStyleEntry;
        new (*inst->styleRuns) SteRun[2];
        new (*inst->rulers) SteRulerEntry;
        new (*inst->paraRuns) SteRun[2];
    }
    return err;
}

UInt32 EnvironmentState()
{
    UInt32 state = 0;
    SInt32 answer = 0;
    // The version is binary-coded decimal, so 0x1000 is system 10.0.
    if (Gestalt(gestaltSystemVersion, &answer) == noErr && answer >= 0x1000)
        state |= kSteStateSystem10;
    if (GetScriptManagerVariable(smEnabled) > 1) {
        state |= kSteStateMultiScript;
        if (GetScriptManagerVariable(smDoubleByte)) {
            for (SInt16 script = 0; script <= 32; ++script) {
                // A script counts as double-byte if it is enabled and its single-byte flag is off.
                // One such script is enough, so the loop stops there.
                if (GetScriptVariable(script, smScriptEnabled)
                    && !(GetScriptVariable(script, smScriptFlags) & (1 << smsfSingByte))) {
                    state |= kSteStateDoubleByte;
                    break;
                }
            }
        }
        if (GetScriptManagerVariable(smBidirect))
            state |= kSteStateBidi;
    }
    // Cleared so that the system version from the first query is not left in it.
    answer = 0;
    if (Gestalt(gestaltAppearanceVersion, &answer) == noErr && answer >= 0x110)
        state |= kSteStateAppearance;
    return state;
}

} // namespace

UInt32 SteGetVersion() { return kSteVersion; }

// SteCreate writes both fields as its last setup step and SteDispose clears them early, so a
// half-built or half-disposed record does not pass.
Boolean SteIsValidInstance(const SteInstance* inst)
{
    return inst && inst->signature == kSteSignature && inst->version == kSteVersion;
}

OSErr SteCreate(const Rect32* destRect, const Rect32* viewRect, UInt32 features, SteInstance** out)
{
    *out = nullptr;
    SteStyle textStyle;
    textStyle.font = applFont;

    auto* inst = new (std::nothrow) SteInstance;
    if (!inst)
        return memFullErr;
    inst->features = features;
    OSErr err = AllocateStorage(inst);
    if (err != noErr) {
        SteFreeObjectSentinel(inst);
        DisposeStorage(inst);
        delete inst;
        return err;
    }

    inst->state = EnvironmentState();
    inst->lineCount = inst->styleCount = inst->styleRunCount = inst->rulerCount = inst->paraRunCount = 1;
    inst->inputStart = inst->inputEnd = -1;
    inst->defaultTabWidth = kDefaultTabWidth;
    // The sentinel lies one past the text length, so it is at 1 for empty text, and its index of
    // -1 refers to no table entry.
    SteStyleRunsOf(inst)[1] = { 1, -1 };
    SteParaRunsOf(inst)[1] = { 1, -1 };
    // The count stands for the single run that uses this entry.
    SteStyleTableOf(inst)[0].refCount = 1;
    SteRulerEntry& ruler0 = SteRulerTableOf(inst)[0];
    ruler0.refCount = 1;
    ruler0.ruler.justification = 0;
    ruler0.ruler.direction = 1;
    // The slots are filled before SteRecalc lays out the text further down.
    SteInstallDefaultHooks(inst);

    // If either rectangle is missing, the instance starts without a view and the application font
    // is the base font.
    if (destRect && viewRect) {
        SteView* view = nullptr;
        err = SteNewView(nullptr, destRect, viewRect, inst, &view);
        if (err != noErr) {
            SteFreeObjectSentinel(inst);
            DisposeStorage(inst);
            delete inst;
            return err;
        }
        // SteNewView only links the view into the list. Making it the current one is left to the
        // caller.
        inst->currentView = view;
        // No port was passed to SteNewView, so this is the port that was current, and its text
        // settings become the first style.
        if (GrafPtr port = view->port) {
            textStyle.font = port->txFont;
            textStyle.size = port->txSize;
            textStyle.face = port->txFace;
            textStyle.color = port->rgbFgColor;
        }
    }

    SteStyleMetrics& style0 = SteStyleTableOf(inst)[0].m;
    style0.style = SteStyle {};
    style0.style.background = { 0xFFFF, 0xFFFF, 0xFFFF };
    style0.style.mode = 1;
    // Only font, face, size and colour are taken over, so the background and mode set just above
    // stay as they are.
    SteMergeStyle(&textStyle, &style0.style, 0, kSteModeFontFaceSizeColor);
    SteFontToEncoding(style0.style.font, &style0.style.encoding);
    err = SteFetchFontMetrics(&style0, inst);
    if (err == noErr)
        err = SteRecalc(inst);
    if (err != noErr) {
        // SteDisposeView unlinks through the owner, so the views have to go while the instance
        // still exists.
        while (inst->views)
            SteDisposeView(inst->views);
        SteFreeObjectSentinel(inst);
        DisposeStorage(inst);
        delete inst;
        return err;
    }

    inst->signature = kSteSignature;
    inst->version = kSteVersion;
    SteNewTSMDocument(inst); // no input method service is no failure
    *out = inst;
    return noErr;
}

void SteDispose(SteInstance* inst)
{
    if (!inst)
        return;
    // The undo and redo lists go first, while the instance's storage is still in place.
    SteDisposeActionList(&inst->undoStack);
    SteDisposeActionList(&inst->redoStack);
    SteDeleteTSMDocument(inst);
    inst->version = 0;
    inst->signature = 0;
    SteRemoveCaretTimer(inst);
    // This walks the style table, so it has to come before DisposeStorage releases it.
    SteDisposeStyleObjects(inst);
    SteDisposeHandle(&inst->objectHandlers);
    SteFreeObjectSentinel(inst);
    DisposeCollection(inst->properties);
    inst->properties = nullptr;
    DisposeStorage(inst);
    // SteDisposeView moves currentView on to the head of the list, so the loop ends once both
    // pointers are null.
    while (inst->currentView || inst->views)
        SteDisposeView(inst->currentView ? inst->currentView : inst->views);
    delete inst;
}

OSErr SteUseText(Handle text, SteInstance* inst)
{
    // A null handle is refused before anything changes, so the old text stays in use.
    if (!text)
        return nilHandleErr;
    SteFixInlineInput(inst);
    inst->modCount = 0;
    SteClearUndo(inst);
    inst->state &= ~kSteStateGroupOpen; // a group open over the old text went with it
    SteDisposeStyleObjects(inst);
    // The caller may pass the handle already in use, for instance after editing it in place. It
    // must not be disposed then, only read again.
    if (text != inst->text)
        SteDisposeHandle(&inst->text);
    inst->text = text;
    inst->textLength = GetHandleSize(text);
    inst->crCount = SteCountCRs(*text, inst->textLength);

    // One style run and one paragraph run over the whole text.
    SteRun* runs = SteStyleRunsOf(inst);
    SInt32 firstStyle = runs[0].index;
    SetHandleSize(inst->styleRuns, Size(2 * sizeof(SteRun)));
    // SetHandleSize can move the block, so the pointer is fetched again after it. The index was
    // saved beforehand.
    runs = SteStyleRunsOf(inst);
    runs[0] = { 0, firstStyle };
    // For a text of 10 bytes the closing entry is { 11, -1 }.
    runs[1] = { inst->textLength + 1, -1 };
    inst->styleRunCount = 1;
    // SteDisposeStyleObjects has set every style count to 0, so this leaves only the first run's
    // style in use.
    SteStyleTableOf(inst)[firstStyle].refCount = 1;

    SteRun* paras = SteParaRunsOf(inst);
    SInt32 firstRuler = paras[0].index;
    SetHandleSize(inst->paraRuns, Size(2 * sizeof(SteRun)));
    paras = SteParaRunsOf(inst);
    paras[0] = { 0, firstRuler };
    paras[1] = { inst->textLength + 1, -1 };
    inst->paraRunCount = 1;
    SteRulerEntry* rulers = SteRulerTableOf(inst);
    // No earlier step resets the ruler counts, so it is done here before the one ruler still in
    // use is counted.
    for (SInt32 i = 0; i < inst->rulerCount; ++i)
        rulers[i].refCount = 0;
    rulers[firstRuler].refCount = 1;

    // The sentinel of the object list is kept one past the text, like those of the runs.
    if (inst->lastObject)
        inst->lastObject->offset = inst->textLength + 1;

    SetHandleSize(inst->lines, Size(2 * sizeof(SteLine)));
    SteLine* lines = SteLinesOf(inst);
    lines[0] = SteLine {};
    lines[1] = SteLine {};
    lines[1].start = inst->textLength;
    // In the sentinel line the ascent field holds this flag instead of a height.
    lines[1].ascent = kSteLineParaStart;
    inst->lineCount = 1;

    // The selection, the half-entered character, the click count and the typing style all referred
    // to the old text.
    inst->selStart = inst->selEnd = 0;
    inst->pendingLeadByte = 0;
    inst->clickCount = 0;
    inst->inputStart = inst->inputEnd = -1;
    inst->state &= ~kSteStateTypingValid;
    return noErr;
}

OSErr SteNewView(
    GrafPtr port, const Rect32* destRect, const Rect32* viewRect, SteInstance* inst, SteView** out)
{
    *out = nullptr;
    auto* view = new (std::nothrow) SteView;
    if (!view)
        return memFullErr;
    view->viewRgn = NewRgn();
    if (!view->viewRgn) {
        delete view;
        return memFullErr;
    }
    // Without a port the view takes the one that is current at the time of the call.
    if (!port)
        GetPort(&port);
    view->owner = inst;
    view->port = port;
    view->destRect = *destRect;
    view->viewRect = *viewRect;
    // A text frame starting at 12 in a view starting at 10 gives 2, and one starting at 5 gives 0.
    view->margin = std::max<SInt32>(0, destRect->left - viewRect->left);
    Rect r;
    SteLongRectToRect(viewRect, &r);
    RectRgn(view->viewRgn, &r);
    if (port)
        GetPortHiliteColor(port, &view->hiliteColor);
    view->next = inst->views;
    inst->views = view;
    *out = view;
    return noErr;
}

void SteDisposeView(SteView* view)
{
    if (!view)
        return;
    SteInstance* inst = view->owner;
    // Walks the links rather than the views, so removing the head needs no special case.
    for (SteView** link = &inst->views; *link; link = &(*link)->next) {
        if (*link == view) {
            *link = view->next;
            break;
        }
    }
    // Done after unlinking, so the view being disposed cannot be picked again. When the last view
    // goes, currentView becomes null.
    if (inst->currentView == view)
        inst->currentView = inst->views;
    SteDisposeRegion(&view->viewRgn);
    SteDisposeRegion(&view->hiliteRgn);
    delete view;
}

SInt16 SteFeatureFlag(SInt16 bit, SInt16 action, SteInstance* inst)
{
    // The feature word has 32 bits. Any other bit number changes nothing and reads as off.
    if (bit < 0 || bit > 31)
        return 0;
    UInt32 mask = SteFeatureMask(bit);
    SInt16 previous = (inst->features & mask) ? 1 : 0;
    if (action == 1)
        inst->features |= mask;
    else if (action == 0)
        inst->features &= ~mask;
    else if (action == -2)
        inst->features ^= mask;
    return previous;
}

// Only empty slots are filled, so hooks set by the owner survive, and a slot set to null gets its
// default back on the next call.
void SteInstallDefaultHooks(SteInstance* inst)
{
    // The choice is static: it is made on the first call and then holds for every instance in the
    // process.
    static const SteLineBreakProcPtr lineBreak
        = GetScriptManagerVariable(smEnabled) <= 1 ? SteSimpleLineBreak : SteDefaultLineBreak;
    SteHooks& h = inst->hooks;
    if (!h.clickLoop)
        h.clickLoop = SteDefaultClickLoop;
    if (!h.hiddenText)
        h.hiddenText = SteDefaultHiddenTextHook;
    if (!h.drawText)
        h.drawText = SteDefaultDrawText;
    if (!h.pixelToChar)
        h.pixelToChar = SteDefaultPixelToChar;
    if (!h.charToPixel)
        h.charToPixel = SteDefaultCharToPixel;
    if (!h.lineBreak)
        h.lineBreak = lineBreak;
    if (!h.wordBreak)
        h.wordBreak = SteDefaultWordBreak;
    if (!h.charByte)
        h.charByte = SteDefaultCharByteType;
    if (!h.charType)
        h.charType = SteDefaultCharType;
    if (!h.erase)
        h.erase = SteDefaultErase;
    if (!h.drawMark)
        h.drawMark = SteDefaultDrawInputHilite;
}

SInt32 SteCountCRs(const void* text, SInt32 length)
{
    const UInt8* p = static_cast<const UInt8*>(text);
    SInt32 n = 0;
    for (SInt32 i = 0; i < length; ++i)
        n += p[i] == kSteCR;
    return n;
}

// Leaves every style with a count of 0, so a caller that goes on using the instance must count the
// styles in use again, as SteUseText does.
void SteDisposeStyleObjects(SteInstance* inst)
{
    if (!inst->styles)
        return;
    // The table pointer is used across SteDisposeObject calls, so the block must not move
    // meanwhile. The earlier lock state is restored at the end.
    Boolean wasLocked = SteSetHandleLock(inst->styles, true);
    SteStyleEntry* table = SteStyleTableOf(inst);
    for (SInt32 i = 0; i < inst->styleCount; ++i) {
        if (table[i].refCount > 0 && table[i].m.style.object) {
            SteObject* object = table[i].m.style.object;
            // Cleared before the disposal, so the table does not point to an object that is being
            // released.
            table[i].m.style.object = nullptr;
            SteDisposeObject(object);
        }
        table[i].refCount = 0;
    }
    SteSetHandleLock(inst->styles, wasLocked);
}
