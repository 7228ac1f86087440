// Inline input: input documents bound to their instances, updates of the active input area,
// points and offsets for the input method's window, and the input hilites.
#include "textengine/editing/input.h"

#include "textengine/attributes/continuous.h"
#include "textengine/display/drawing.h"
#include "textengine/display/hittest.h"
#include "textengine/display/redraw.h"
#include "textengine/display/scrolling.h"
#include "textengine/display/selection.h"
#include "textengine/editing/undo.h"
#include "textengine/editing/undo_saves.h"
#include "textengine/storage/lookups.h"
#include "textengine/storage/rawtext.h"
#include "textengine/storage/runs.h"

#include "platform/quickdraw/quickdraw.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

using qb::inputmethod::InputRange;

// The client of one instance's input document.
class InputClient : public qb::inputmethod::Client {
public:
    explicit InputClient(SteInstance* inst)
        : inst_(inst)
    {
    }
    // No pin is passed, so the range kept in view comes from where the area ended before this
    // update.
    OSStatus UpdateActiveInputArea(
        const std::string& text, SInt32 fixedLength, const std::vector<InputRange>& hilites) override
    {
        return SteUpdateInputArea(text, fixedLength, hilites, nullptr, inst_);
    }
    OSStatus OffsetToPoint(SInt32 offset, Point* global, SInt16* lineHeight) override
    {
        // The font info is gathered only for its line height, which is written on success alone; a
        // caller may pass a null lineHeight.
        SteInputFontInfo info {};
        OSErr err = SteInputOffsetToPoint(offset, global, &info, inst_);
        if (err == noErr && lineHeight)
            *lineHeight = info.lineHeight;
        return err;
    }
    OSStatus GetSelectedText(std::string* text) override { return SteInputGetText(text, inst_); }

private:
    SteInstance* inst_;
};

// Owns the client of each input document. The platform is given only a raw pointer, so an entry
// has to stay here until that pointer has been withdrawn.
std::map<TSMDocumentID, std::unique_ptr<InputClient>>& Clients()
{
    static std::map<TSMDocumentID, std::unique_ptr<InputClient>> clients;
    return clients;
}

// The instance keeps the document handle as an integer; 0 means it has no document, and the
// callers below then do nothing with it.
TSMDocumentID DocumentOf(const SteInstance* inst)
{
    return reinterpret_cast<TSMDocumentID>(inst->inputDocument);
}

bool gHandlersInstalled = false;

OSErr UpdateInputArea(const std::string& text, SInt32 fixedLength, const std::vector<InputRange>& hilites,
    const SteInputPin* pin, SteInstance* inst);

} // namespace

OSErr SteNewTSMDocument(SteInstance* inst)
{
    // Cleared first, so a failed creation leaves the instance plainly without a document.
    inst->inputDocument = 0;
    InterfaceTypeList types = { kTextService };
    TSMDocumentID doc = nullptr;
    OSErr err = NewTSMDocument(1, types, &doc, 0);
    if (err != noErr)
        return err;
    auto client = std::make_unique<InputClient>(inst);
    // The raw pointer stays valid after the move below, because moving a unique_ptr does not move
    // the object it owns.
    qb::inputmethod::SetDocumentClient(doc, client.get());
    Clients()[doc] = std::move(client);
    inst->inputDocument = reinterpret_cast<uintptr_t>(doc);
    return noErr;
}

void SteDeleteTSMDocument(SteInstance* inst)
{
    TSMDocumentID doc = DocumentOf(inst);
    if (!doc)
        return;
    // The order matters: the client is detached first so that deleting the document cannot call
    // into it, and the erase destroys it last.
    qb::inputmethod::SetDocumentClient(doc, nullptr);
    DeleteTSMDocument(doc);
    Clients().erase(doc);
    inst->inputDocument = 0;
}

void SteActivateTSMDocument(SteInstance* inst)
{
    if (TSMDocumentID doc = DocumentOf(inst))
        ActivateTSMDocument(doc);
}

void SteDeactivateTSMDocument(SteInstance* inst)
{
    if (TSMDocumentID doc = DocumentOf(inst); doc && qb::inputmethod::ActiveDocument() == doc)
        DeactivateTSMDocument(doc); // confirms what is being composed
}

OSErr SteFixInlineInput(SteInstance* inst)
{
    // A negative inputStart means that no input area is open.
    if (inst->inputStart < 0)
        return noErr;
    OSErr err = noErr;
    // Confirming can come back through the client into UpdateInputArea, which resets inputStart to
    // -1. That is why inputStart is tested again below.
    if (TSMDocumentID doc = DocumentOf(inst))
        err = FixTSMDocument(doc);
    // When the input method did not confirm it (its document was not the active one), the area
    // is confirmed here: the text stays as it is.
    if (inst->inputStart >= 0) {
        SInt32 start = std::clamp<SInt32>(inst->inputStart, 0, inst->textLength);
        SInt32 end = std::clamp<SInt32>(inst->inputEnd, start, inst->textLength);
        // The bytes are copied because UpdateInputArea deletes the area before it inserts the
        // text. For an area of 5 to 8, three bytes are copied, removed and put back at 5, and the
        // length of -1 confirms all three, which closes the area.
        std::string text(reinterpret_cast<const char*>(SteTextOf(inst)) + start, size_t(end - start));
        OSErr fixed = UpdateInputArea(text, -1, {}, nullptr, inst);
        // An error from the input method takes precedence over one from the fallback.
        if (err == noErr)
            err = fixed;
    }
    return err;
}

OSErr SteSetMarkKind(SInt32 start, SInt32 end, SInt16 kind, SteInstance* inst)
{
    SteStyle style;
    // Only this field is filled in, and the mode passed below names only the mark kind.
    style.markKind = kind;
    return SteSetStyleRange(start, end, kSteModeMarkKind, &style, inst);
}

OSErr SteApplyInputHilites(const InputRange* ranges, SInt32 count, SteInstance* inst)
{
    // Without an open area both bounds are -1, so base becomes 0 and limit the text length, and
    // the ranges then count from the start of the text.
    SInt32 base = std::max<SInt32>(inst->inputStart, 0);
    SInt32 limit = inst->inputEnd >= base ? inst->inputEnd : inst->textLength;
    for (SInt32 i = 0; i < count; ++i) {
        // The sums are made in 64 bits so that a huge offset is clamped instead of overflowing.
        // With an area of 10 to 14, a range of 2 to 9 becomes 12 to 14; a range whose end lies
        // before its start becomes empty at its start.
        SInt64 a = std::clamp<SInt64>(SInt64(base) + ranges[i].start, base, limit);
        SInt64 b = std::clamp<SInt64>(SInt64(base) + ranges[i].end, a, limit);
        SInt16 style = ranges[i].style;
        if (style == kCaretPosition || style == -1) {
            SteSetSelection(SInt32(a), SInt32(b), inst);
            inst->clickCount = 0;
        } else {
            // Negative styles other than -1 lose their sign, so -3 marks the range with kind 3.
            // The first failure ends the loop and leaves the later ranges unapplied.
            if (OSErr err = SteSetMarkKind(SInt32(a), SInt32(b), SInt16(style < 0 ? -style : style), inst);
                err != noErr)
                return err;
        }
    }
    return noErr;
}

OSErr SteUpdateInputArea(const std::string& text, SInt32 fixedLength, const std::vector<InputRange>& hilites,
    const SteInputPin* pin, SteInstance* inst)
{
    if (!SteIsValidInstance(inst) || !inst->currentView)
        return paramErr;
    return UpdateInputArea(text, fixedLength, hilites, pin, inst);
}

namespace {

// The update itself; confirming the area needs no current view.
OSErr UpdateInputArea(const std::string& text, SInt32 fixedLength, const std::vector<InputRange>& hilites,
    const SteInputPin* pin, SteInstance* inst)
{
    // Tested before anything is changed, so in a read-only instance the text and the area's bounds
    // stay as they were.
    if (SteHasFeature(inst, kSteFeatureReadOnly))
        return kSteReadOnlyErr;
    if (inst->hooks.preUpdate)
        inst->hooks.preUpdate(inst);
    SteHideCaret(inst);
    SInt32 n = SInt32(text.size());
    // A negative length confirms everything, and one longer than the text is cut to it.
    SInt32 fixl = fixedLength < 0 ? n : std::min(fixedLength, n);

    // The first update of a composition adopts the selection as its area, so the composed text
    // replaces what was selected. The typing action must be recorded before the delete below,
    // while the old text still exists; an action already open is simply continued.
    if (inst->inputStart < 0) {
        inst->inputStart = inst->selStart;
        inst->inputEnd = inst->selEnd;
        if (!SteIsTypingActionOpen(inst))
            SteRecordAction(inst->selStart, inst->selEnd, 0, kSteActionTyping, kSteSavesAll, inst);
    }
    SInt32 e = std::clamp<SInt32>(inst->inputStart, 0, inst->textLength);
    // Each update replaces the whole previous area; the old and new text are not compared.
    SInt32 oldEnd = std::clamp<SInt32>(inst->inputEnd, e, inst->textLength);
    if (OSErr err = SteDeleteRaw(e, oldEnd, inst); err != noErr)
        return err;
    // The selection is collapsed and the typing style marked stale before the sync, so the style
    // is worked out again for the insertion point rather than for the deleted range.
    inst->selStart = inst->selEnd = e;
    inst->state &= ~kSteStateTypingValid;
    SteSyncTypingStyle(inst);
    if (OSErr err = SteInsertRaw(e, text.data(), n, inst); err != noErr)
        return err;

    // Pin offsets count from the start of the new text. Without a pin the range ends at the old
    // end or the new one, whichever comes first: with e = 10 and oldEnd = 14, two new bytes give
    // 10 to 12 and six give 10 to 14.
    SteInputPin p = pin
        ? SteInputPin { e + std::clamp<SInt32>(pin->start, 0, n), e + std::clamp<SInt32>(pin->end, 0, n) }
        : SteInputPin { e, std::min(oldEnd, e + n) };
    if (p.end < p.start)
        std::swap(p.start, p.end);

    // What remains of the area while the hilites are applied.
    inst->inputStart = e + fixl;
    // With e = 10, six bytes of text and two confirmed, the area is now 12 to 16. It has to be set
    // before the hilites are applied, since their ranges are resolved against it.
    inst->inputEnd = e + n;
    OSErr err = noErr;
    // Hilites count only while something is left unconfirmed; otherwise the caret goes right
    // behind the confirmed bytes.
    if (fixl != n && !hilites.empty()) {
        err = SteApplyInputHilites(hilites.data(), SInt32(hilites.size()), inst);
    } else {
        inst->state |= kSteStateTracking; // place the caret without showing it or scrolling
        SteSetSelection(e + fixl, e + fixl, inst);
        inst->state &= ~kSteStateTracking;
        inst->clickCount = 0;
    }

    UInt32 features = inst->features;
    // Automatic scrolling is switched off for the redraw so that the pin range alone decides the
    // scrolling afterwards. The redraw also runs when a hilite failed, because the text has
    // changed by then.
    inst->features &= ~SteFeatureMask(kSteFeatureAutoScroll);
    OSErr redraw = SteRedrawRange(e, e + n, true, nullptr, inst);
    inst->features = features;
    if (err == noErr)
        err = redraw;
    if (SteHasFeature(inst, kSteFeatureAutoScroll)) {
        // The pin's end is tried only when the call for its start returns false and the two
        // differ.
        if (!SteScrollToOffset(p.start, inst) && p.end != p.start)
            SteScrollToOffset(p.end, inst);
    }
    // Only the confirmed bytes extend the typing action; the rest may still be replaced by the
    // next update.
    if (fixl > 0)
        SteExtendTypingAction(fixl, inst);
    // This also holds for empty text, where both are 0, so clearing the composition closes the
    // area. It comes before the error return, so a failed redraw does not keep a finished area
    // open.
    if (fixl == n)
        inst->inputStart = inst->inputEnd = -1;
    if (err != noErr)
        return err;
    if (inst->hooks.postUpdate)
        inst->hooks.postUpdate(inst, fixl, inst->inputStart, inst->inputEnd, p.start, p.end);
    return noErr;
}

} // namespace

OSErr SteInputPointToOffset(
    Point global, SInt16* regionClass, SInt32* offset, Boolean* leadingEdge, SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!view)
        return paramErr;
    GrafPtr saved = nullptr;
    // GlobalToLocal converts by the current port, so the view's port is set for the conversion and
    // the caller's is restored straight after.
    GetPort(&saved);
    if (view->port)
        SetPort(view->port);
    Point local = global;
    GlobalToLocal(&local);
    SetPort(saved);
    UInt8 edge = kSteEdgeLeading;
    Point32 p { local.v, local.h };
    SInt32 at = SteViewPointToOffset(p, &edge, view);
    SInt16 region = kSteRegionText;
    if (!StePtInLongRect(&p, &view->viewRect)) {
        region = kSteRegionOutside;
    } else if (inst->inputStart >= 0 && SteOffsetInRange(at, edge, inst->inputStart, inst->inputEnd)) {
        // Only here does the offset become relative: with an area of 10 to 14, text offset 12 is
        // reported as 2. The other two classes report the offset in the whole text.
        region = kSteRegionInputArea;
        at -= inst->inputStart;
    }
    *regionClass = region;
    *offset = at;
    *leadingEdge = edge != kSteEdgeTrailing;
    return noErr;
}

OSErr SteInputOffsetToPoint(SInt32 offset, Point* global, SteInputFontInfo* info, SteInstance* inst)
{
    SteView* view = inst->currentView;
    if (!view)
        return paramErr;
    if (inst->inputStart < 0)
        return kSteInputOffsetErr;
    // Added in 64 bits so that a large offset fails the range test instead of wrapping round.
    SInt64 at = SInt64(inst->inputStart) + offset;
    if (offset < 0 || at > inst->inputEnd)
        return kSteInputOffsetErr;
    Point32 p;
    SInt16 lineHeight = 0;
    SteViewOffsetToPoint(SInt32(at), 1, &p, &lineHeight, view);
    // Moves the point from the top of the line to its bottom. The view test comes before the
    // narrowing to a Point, whose coordinates have only 16 bits.
    p.v += lineHeight;
    const Rect32& r = view->viewRect;
    if (p.v < r.top || p.v > r.bottom || p.h < r.left || p.h > r.right)
        return kSteInputPointErr;
    Point pt;
    SteLongPointToPoint(&p, &pt);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    if (view->port)
        SetPort(view->port);
    LocalToGlobal(&pt);
    SetPort(saved);
    *global = pt;
    // The info describes the typing style, brought up to date here, and not the style of the text
    // at the offset.
    SteSyncTypingStyle(inst);
    if (info) {
        info->font = inst->typingStyle.style.font;
        info->size = inst->typingStyle.style.size;
        info->ascent = inst->typingStyle.ascent;
        info->lineHeight = inst->typingStyle.lineHeight;
    }
    return noErr;
}

OSErr SteInputGetText(std::string* text, SteInstance* inst)
{
    // An empty selection gives an empty string and still succeeds.
    SInt32 start = std::clamp<SInt32>(inst->selStart, 0, inst->textLength);
    SInt32 end = std::clamp<SInt32>(inst->selEnd, start, inst->textLength);
    text->assign(reinterpret_cast<const char*>(SteTextOf(inst)) + start, size_t(end - start));
    return noErr;
}

OSErr SteInstallTSMHandlers()
{
    gHandlersInstalled = true;
    return noErr;
}

OSErr SteRemoveTSMHandlers()
{
    if (!gHandlersInstalled)
        return errAEHandlerNotFound;
    gHandlersInstalled = false;
    return noErr;
}
