// The system text object over the simple text record, with its history of undoable actions.
#include "platform/textedit/txn.h"

#include "platform/base/intlimits.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/scrap/scrap.h"
#include "platform/text/utf.h"
#include "platform/textedit/te_internal.h"
#include "platform/textedit/txn_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qb::txn {

namespace {

// Implements the text object calls on top of a styled TextEdit record and adds undo, redo and a
// change count. A user edit takes a snapshot, runs the TextEdit call and hands the earlier state
// to RecordStep, which stores full copies from before and after. Undo and redo move a step between
// two lists and restore one of its copies. The typingOpen flag lets consecutive keystrokes share a
// step until a selection change, a click, a focus change or another action closes it. Setting data
// from the program empties the history instead of adding to it.
constexpr size_t kHistoryLimit = 64;

} // namespace

std::string TextOf(Object& o)
{
    TERec& te = **o.te;
    // The explicit length preserves zero bytes inside the text, and an empty record's handle is
    // not read.
    return std::string(te.teLength ? *te.hText : "", size_t(te.teLength));
}

Snapshot Take(Object& o)
{
    Snapshot s;
    s.text = TextOf(o);
    s.selStart = (**o.te).selStart;
    s.selEnd = (**o.te).selEnd;
    // The record keeps one style for its whole text, so asking at offset 0 is enough.
    TEGetStyle(0, &s.style, nullptr, nullptr, o.te);
    s.just = (**o.te).just;
    return s;
}

// The selection goes last because TESetText moves it to the end of the text. Restoring also raises
// the record's own ChangeCount, which is separate from the object's changes.
void Restore(Object& o, const Snapshot& s)
{
    TESetText(s.text.data(), long(s.text.size()), o.te);
    TESetStyle(doAll, &s.style, false, o.te);
    TESetAlignment(s.just, o.te);
    TESetSelect(s.selStart, s.selEnd, o.te);
}

// Records an action that changed the object from `before` to now.
void RecordStep(Object& o, TXNActionKey action, const Snapshot& before)
{
    // The steps waiting for redo describe a text that this new action has replaced.
    o.redo.clear();
    ++o.changes;
    // A typing run keeps its first before state and just refreshes the after state. Typing "abc"
    // into an empty object leaves one step from "" to "abc", so a single undo removes the whole
    // word.
    if (action == kTXNTypingAction && o.typingOpen && !o.undo.empty()) {
        Step& last = o.undo.back();
        last.after = Take(o);
        ++last.count;
        return;
    }
    Step step;
    step.action = action;
    step.before = before;
    step.after = Take(o);
    o.undo.push_back(std::move(step));
    // The 65th step pushes out the oldest one, which can then no longer be undone.
    if (o.undo.size() > kHistoryLimit)
        o.undo.erase(o.undo.begin());
    // An action other than typing closes the run, so the next key starts a step of its own.
    o.typingOpen = action == kTXNTypingAction;
}

namespace {

long Clamp(Object& o, TXNOffset off)
{
    long len = (**o.te).teLength;
    // The end marker and offsets past the text both become the text's length.
    return off == kTXNEndOffset || off > TXNOffset(len) ? len : long(off);
}

// Turns a requested range into byte offsets with a <= b. The current-selection marker is looked
// for in start alone, and end is then ignored.
void Range(Object& o, TXNOffset start, TXNOffset end, long* a, long* b)
{
    if (start == kTXNUseCurrentSelection) {
        *a = (**o.te).selStart;
        *b = (**o.te).selEnd;
        return;
    }
    *a = Clamp(o, start);
    *b = std::max(*a, Clamp(o, end));
}

// One feature bit of the record serves both inactive flags, so it is set when either is on and has
// to be recomputed after either changes.
void ApplyInactiveDrawing(Object& o)
{
    TEFeatureFlag(teFOutlineHilite, (o.selectionInactive || o.caretInactive) ? teBitSet : teBitClear, o.te);
}

std::string Roman(const void* data, ByteCount size, TXNDataType type)
{
    if (type == kTXNUnicodeTextData)
        return qb::text::UTF16ToRoman(std::u16string_view(static_cast<const UniChar*>(data), size / 2));
    return std::string(static_cast<const char*>(data), size);
}

} // namespace

// A password object's text is zeroed before its memory goes back: the record's text and every
// copy the history keeps.
void WipeSecrets(Object& o)
{
    // The echo character is what marks a password object, so this has to run while it is still set
    // and the record still exists.
    if (!qb::textedit::EchoChar(o.te))
        return;
    TERec& te = **o.te;
    if (te.hText && *te.hText)
        std::memset(*te.hText, 0, size_t(GetHandleSize(te.hText)));
    // The loops go through pointers so that the stored strings themselves are overwritten, not
    // copies. Their lengths stay the same.
    for (std::vector<Step>* history : { &o.undo, &o.redo })
        for (Step& step : *history)
            for (std::string* text : { &step.before.text, &step.after.text })
                std::fill(text->begin(), text->end(), '\0');
}

TEHandle Record(TXNObject object) { return object ? object->te : nullptr; }

} // namespace qb::txn

using qb::txn::Object;
using namespace qb::txn;

OSStatus TXNInitTextension(const void*, ItemCount, UInt32) { return noErr; }

void TXNTerminateTextension() { }

OSStatus TXNNewObject(const void*, WindowRef iWindow, const Rect* iFrame, TXNFrameOptions iFrameOptions,
    TXNFrameType, TXNFileType, TXNPermanentTextEncodingType, TXNObject* oTXNObject, TXNFrameID* oTXNFrameID,
    TXNObjectRefcon)
{
    if (!oTXNObject)
        return paramErr;
    auto* o = new Object;
    o->window = iWindow;
    o->options = iFrameOptions;
    o->singleLine = (iFrameOptions & kTXNSingleLineOnlyMask) != 0;
    // An object without a window gets a port of its own, which TXNDeleteObject disposes of.
    if (!iWindow)
        o->scratch = CreateNewPort();
    // Without a frame the window's whole port rectangle is used, and without a window a 100 by 100
    // square.
    Rect frame = iFrame ? *iFrame : (iWindow ? iWindow->portRect : Rect { 0, 0, 100, 100 });
    o->view = frame;
    {
        // TEStyleNew adopts the port that is current inside this scope, together with its font and
        // colour.
        qb::txn::Focus focus(*o);
        o->te = TEStyleNew(&frame, &frame);
    }
    // On failure the port and the object are released and the caller's output stays unwritten.
    if (!o->te) {
        if (o->scratch)
            DisposePort(o->scratch);
        delete o;
        return memFullErr;
    }
    // No new layout is needed, since the record has no text yet.
    if (o->singleLine)
        (**o->te).crOnly = -1;
    *oTXNObject = o;
    // There is one frame per object, and the calls below that take a frame ID ignore it.
    if (oTXNFrameID)
        *oTXNFrameID = 1;
    return noErr;
}

void TXNDeleteObject(TXNObject o)
{
    if (!o)
        return;
    // Wiping reads the echo character and the text through the record, so it has to come before
    // TEDispose.
    qb::txn::WipeSecrets(*o);
    TEDispose(o->te);
    if (o->scratch)
        DisposePort(o->scratch);
    delete o;
}

OSStatus TXNSetTXNObjectControls(
    TXNObject o, Boolean iClearAll, ItemCount count, const TXNControlTag tags[], const TXNControlData data[])
{
    if (!o || (count && (!tags || !data)))
        return paramErr;
    if (iClearAll) {
        o->caretInactive = o->selectionInactive = o->readOnly = false;
        o->justification = kTXNFlushDefault;
    }
    OSStatus status = noErr;
    // An unknown tag makes the result paramErr, but the remaining tags are still applied.
    for (ItemCount i = 0; i < count; ++i) {
        switch (tags[i]) {
        case kTXNDrawCaretWhenInactiveTag:
            o->caretInactive = data[i].uValue != 0;
            break;
        case kTXNDrawSelectionWhenInactiveTag:
            o->selectionInactive = data[i].uValue != 0;
            break;
        case kTXNJustificationTag: {
            o->justification = data[i].uValue;
            // Values other than right, centre and left fall back to the default justification.
            SInt16 just = o->justification == kTXNFlushRight ? teFlushRight
                : o->justification == kTXNCenter             ? teCenter
                : o->justification == kTXNFlushLeft          ? teFlushLeft
                                                             : teFlushDefault;
            TESetAlignment(just, o->te);
            break;
        }
        case kTXNSingleLineOnlyTag:
            o->singleLine = data[i].uValue != 0;
            (**o->te).crOnly = o->singleLine ? -1 : 0;
            // Changing crOnly does not move the existing line breaks, so the text is laid out
            // again.
            TECalText(o->te);
            break;
        case kTXNIOPrivilegesTag:
            o->readOnly = data[i].uValue == kTXNReadOnly;
            break;
        case kTXNWordWrapStateTag:
            (**o->te).crOnly = data[i].uValue == kTXNNoAutoWrap ? -1 : 0;
            TECalText(o->te);
            break;
        case kTXNDrawingContextTag:
            break;
        default:
            status = paramErr;
            break;
        }
    }
    // Done once after the loop, when both inactive flags have their final values.
    ApplyInactiveDrawing(*o);
    return status;
}

OSStatus TXNGetTXNObjectControls(
    TXNObject o, ItemCount count, const TXNControlTag tags[], TXNControlData out[])
{
    if (!o || (count && (!tags || !out)))
        return paramErr;
    for (ItemCount i = 0; i < count; ++i) {
        // The drawing context tag is accepted and reports this zero.
        out[i].uValue = 0;
        switch (tags[i]) {
        case kTXNDrawCaretWhenInactiveTag:
            out[i].uValue = o->caretInactive;
            break;
        case kTXNDrawSelectionWhenInactiveTag:
            out[i].uValue = o->selectionInactive;
            break;
        case kTXNJustificationTag:
            out[i].uValue = o->justification;
            break;
        case kTXNSingleLineOnlyTag:
            out[i].uValue = o->singleLine;
            break;
        case kTXNIOPrivilegesTag:
            out[i].uValue = o->readOnly ? kTXNReadOnly : kTXNReadWrite;
            break;
        case kTXNWordWrapStateTag:
            // Read from the record, so a single-line object also reports that it does not wrap.
            out[i].uValue = (**o->te).crOnly < 0 ? kTXNNoAutoWrap : kTXNAutoWrap;
            break;
        case kTXNDrawingContextTag:
            break;
        default:
            // Unlike the setter, this stops at the first unknown tag; the entries before it are
            // already filled in.
            return paramErr;
        }
    }
    return noErr;
}

// Replaces a range of the text and leaves the caret after the new part. The change is counted but
// cannot be undone.
OSStatus TXNSetData(
    TXNObject o, TXNDataType type, const void* data, ByteCount size, TXNOffset start, TXNOffset end)
{
    if (!o || (size && !data))
        return paramErr;
    if (type != kTXNTextData && type != kTXNUnicodeTextData)
        return kTXNDataTypeNotAllowedErr;
    std::string text = size ? Roman(data, size, type) : std::string();
    long a, b;
    Range(*o, start, end, &a, &b);
    // Checked before anything is deleted, so data that is too long leaves the old text whole. With
    // 32760 bytes present, replacing 10 of them by 20 would give 32770, over the limit of 32767.
    if (long((**o->te).teLength) - (b - a) + long(text.size()) > qb::textedit::kMaxLength)
        return memFullErr;
    qb::txn::Focus focus(*o);
    bool emptied = a == 0 && b == long((**o->te).teLength) && text.empty();
    // Emptying a password object overwrites its bytes first, while the handle still has its full
    // size.
    if (emptied)
        qb::txn::WipeSecrets(*o);
    // TEInsert puts text before the selection, so the old range has to be deleted first.
    TESetSelect(a, b, o->te);
    TEDelete(o->te);
    TEInsert(text.data(), long(text.size()), o->te);
    TESetSelect(a + long(text.size()), a + long(text.size()), o->te);
    // The stored copies predate this data, and restoring one would throw the new text away.
    o->undo.clear();
    o->redo.clear();
    o->typingOpen = false;
    ++o->changes;
    return noErr;
}

OSStatus TXNGetDataEncoded(TXNObject o, TXNOffset start, TXNOffset end, Handle* out, TXNDataType encoding)
{
    if (!o || !out)
        return paramErr;
    long a, b;
    Range(*o, start, end, &a, &b);
    // The record stores one byte per character, so the offsets serve directly as string positions.
    std::string text = TextOf(*o).substr(size_t(a), size_t(b - a));
    if (encoding == kTXNUnicodeTextData) {
        std::u16string u = qb::text::RomanToUTF16(text.data(), text.size());
        return PtrToHand(u.data(), out, long(u.size() * 2));
    }
    if (encoding != kTXNTextData)
        return kTXNDataTypeNotAllowedErr;
    return PtrToHand(text.data(), out, long(text.size()));
}

OSStatus TXNGetData(TXNObject o, TXNOffset start, TXNOffset end, Handle* out)
{
    return TXNGetDataEncoded(o, start, end, out, kTXNTextData);
}

// Sized for UTF-16, two bytes for each stored byte: 5 bytes of text report 10.
ByteCount TXNDataSize(TXNObject o) { return o ? ByteCount((**o->te).teLength) * 2 : 0; }

OSStatus TXNSetSelection(TXNObject o, TXNOffset start, TXNOffset end)
{
    if (!o)
        return paramErr;
    qb::txn::Focus focus(*o);
    long a = Clamp(*o, start), b = Clamp(*o, end);
    TESetSelect(a, b, o->te);
    // The next key then starts a new undo step instead of joining the typing from before the move.
    o->typingOpen = false;
    return noErr;
}

void TXNGetSelection(TXNObject o, TXNOffset* start, TXNOffset* end)
{
    if (!o)
        return;
    if (start)
        *start = TXNOffset((**o->te).selStart);
    if (end)
        *end = TXNOffset((**o->te).selEnd);
}

void TXNShowSelection(TXNObject o, Boolean)
{
    if (!o)
        return;
    qb::txn::Focus focus(*o);
    // Scrolling the selection into view depends on the record's auto-view setting, so it is turned
    // on first, and it stays on afterwards.
    TEAutoView(true, o->te);
    TESelView(o->te);
}

void TXNSelectAll(TXNObject o) { TXNSetSelection(o, kTXNStartOffset, kTXNEndOffset); }

// The range arguments are ignored because the record has one style for its whole text. An unknown
// tag or a missing colour pointer returns before the record is touched, so a failing call changes
// nothing.
OSStatus TXNSetTypeAttributes(
    TXNObject o, ItemCount count, const TXNTypeAttributes attrs[], TXNOffset, TXNOffset)
{
    if (!o || (count && !attrs))
        return paramErr;
    ::TextStyle style;
    short mode = 0;
    // With several attributes, the last one names the undo step: font followed by size is recorded
    // as a size change.
    TXNActionKey action = kTXNChangeStyleAction;
    for (ItemCount i = 0; i < count; ++i) {
        const TXNTypeAttributes& a = attrs[i];
        switch (a.tag) {
        case kTXNQDFontFamilyIDAttribute:
            style.tsFont = SInt16(a.data.dataValue);
            mode |= doFont;
            action = kTXNChangeFontAction;
            break;
        case kTXNQDFontStyleAttribute:
            style.tsFace = Style(a.data.dataValue);
            mode |= doFace;
            action = kTXNChangeStyleAction;
            break;
        case kTXNQDFontSizeAttribute:
            // The size arrives in 16.16 fixed point, so 786432 (12 * 65536) becomes 12.
            style.tsSize = SInt16(FixedRound(Fixed(a.data.dataValue)));
            mode |= doSize;
            action = kTXNChangeFontSizeAction;
            break;
        case kTXNQDFontColorAttribute:
            if (!a.data.dataPtr)
                return paramErr;
            std::memcpy(&style.tsColor, a.data.dataPtr, sizeof(RGBColor));
            mode |= doColor;
            action = kTXNChangeFontColorAction;
            break;
        default:
            return kTXNAttributeTagInvalidForRunErr;
        }
    }
    // Taken before the style call, as it supplies the state that undo goes back to.
    qb::txn::Snapshot before = qb::txn::Take(*o);
    qb::txn::Focus focus(*o);
    TESetStyle(mode, &style, true, o->te);
    qb::txn::RecordStep(*o, action, before);
    return noErr;
}

OSStatus TXNGetContinuousTypeAttributes(
    TXNObject o, TXNContinuousFlags* flags, ItemCount count, TXNTypeAttributes attrs[])
{
    if (!o || (count && !attrs))
        return paramErr;
    // A record with a single style is continuous in all four respects, whatever the selection.
    if (flags)
        *flags = kTXNFontContinuousMask | kTXNSizeContinuousMask | kTXNStyleContinuousMask
            | kTXNColorContinuousMask;
    ::TextStyle s;
    TEGetStyle(0, &s, nullptr, nullptr, o->te);
    for (ItemCount i = 0; i < count; ++i) {
        TXNTypeAttributes& a = attrs[i];
        switch (a.tag) {
        case kTXNQDFontFamilyIDAttribute:
            // Passing through UInt16 stops sign extension: a font number of -1 comes back as 65535
            // and not as 4294967295.
            a.data.dataValue = UInt32(UInt16(s.tsFont));
            break;
        case kTXNQDFontStyleAttribute:
            a.data.dataValue = s.tsFace;
            break;
        case kTXNQDFontSizeAttribute:
            // A stored size of zero or less stands for the default, so the caller gets the real
            // default size.
            a.data.dataValue = UInt32(IntToFixed(s.tsSize > 0 ? s.tsSize : GetDefFontSize()));
            break;
        case kTXNQDFontColorAttribute:
            // A missing colour pointer skips the value without failing the call.
            if (a.data.dataPtr)
                std::memcpy(a.data.dataPtr, &s.tsColor, sizeof(RGBColor));
            break;
        default:
            return kTXNAttributeTagInvalidForRunErr;
        }
    }
    return noErr;
}

OSStatus TXNGetLineMetrics(TXNObject o, UInt32 line, Fixed* width, Fixed* height)
{
    if (!o)
        return paramErr;
    TERec& te = **o->te;
    UInt32 lines = UInt32(std::max<SInt16>(te.nLines, 1));
    if (line >= lines)
        return kTXNOutsideOfLineErr;
    if (height)
        *height = IntToFixed(te.lineHeight);
    if (width) {
        // With no lines, lineStarts holds a single entry and reading line + 1 would run past it,
        // so the width is measured over nothing.
        int start = te.nLines ? te.lineStarts[line] : 0;
        int end = te.nLines ? te.lineStarts[line + 1] : 0;
        *width = qb::fonts::TextWidthFixed(
            qb::textedit::StyleOf(te), qb::textedit::Shown(te) + start, size_t(end - start));
    }
    return noErr;
}

OSStatus TXNGetLineCount(TXNObject o, ItemCount* total)
{
    if (!o || !total)
        return paramErr;
    TERec& te = **o->te;
    *total = ItemCount(std::max<SInt16>(te.nLines, 1)) + (qb::textedit::EndsWithCR(te) ? 1 : 0);
    return noErr;
}

OSStatus TXNPointToOffset(TXNObject o, Point p, TXNOffset* out)
{
    if (!o || !out)
        return paramErr;
    *out = TXNOffset(TEGetOffset(p, o->te));
    return noErr;
}

OSStatus TXNOffsetToPoint(TXNObject o, TXNOffset offset, Point* out)
{
    if (!o || !out)
        return paramErr;
    TERec& te = **o->te;
    long off = Clamp(*o, offset);
    Point p = TEGetPoint(short(off), o->te);
    // TEGetPoint gives the baseline, and taking off the ascent gives the line's top. A baseline at
    // 31 with an ascent of 9 becomes 22.
    p.v = short(p.v - te.fontAscent);
    *out = p;
    return noErr;
}

void TXNSetViewRect(TXNObject o, const Rect* r)
{
    if (!o || !r)
        return;
    // The view is kept twice: this copy serves the cursor, the record's copy limits drawing. The
    // line breaks depend on the destination rectangle, so they stay valid.
    o->view = *r;
    (**o->te).viewRect = *r;
}

void TXNResizeFrame(TXNObject o, UInt32 width, UInt32 height, TXNFrameID)
{
    if (!o)
        return;
    Rect& d = (**o->te).destRect;
    // The size is limited to 32767 before narrowing, because a larger value would turn negative as
    // a short.
    d.right = short(d.left + short(std::min<UInt32>(width, kMaxSInt16)));
    d.bottom = short(d.top + short(std::min<UInt32>(height, kMaxSInt16)));
    TECalText(o->te);
}

void TXNSetFrameBounds(TXNObject o, SInt32 top, SInt32 left, SInt32 bottom, SInt32 right, TXNFrameID)
{
    if (!o)
        return;
    (**o->te).destRect = Rect { short(top), short(left), short(bottom), short(right) };
    // The wrap width may have changed with the rectangle, so the lines are broken again.
    TECalText(o->te);
}

// Movement keys are handled first, so they work in a read-only object too. Other keys go to TEKey
// and become a typing step if they changed the text.
void TXNKeyDown(TXNObject o, const EventRecord* ev)
{
    if (!o || !ev)
        return;
    uint8_t ch = uint8_t(ev->message & charCodeMask);
    qb::txn::Focus focus(*o);
    TERec& te = **o->te;
    bool moving = ch >= 28 && ch <= 31;
    if (moving || ch == 1 || ch == 4 || ch == 11 || ch == 12) {
        long a = te.selStart, b = te.selEnd;
        if (ch == 1 || ch == 11) // home, page up
            TESetSelect(0, (ev->modifiers & shiftKey) ? b : 0, o->te);
        else if (ch == 4 || ch == 12) // end, page down
            TESetSelect((ev->modifiers & shiftKey) ? a : te.teLength, te.teLength, o->te);
        else if (ev->modifiers & shiftKey) {
            // Extend from the start: left and up move the start, right and down the end.
            long anchorA = a, anchorB = b;
            // The selection collapses to the end that should move, TEKey moves that caret, and the
            // result is joined to the opposite end. From 3 to 6, shift with right moves 6 to 7 and
            // selects 3 to 7; shift with left moves 3 to 2 and selects 2 to 6.
            TESetSelect(ch == 28 || ch == 30 ? a : b, ch == 28 || ch == 30 ? a : b, o->te);
            TEKey(SInt16(ch), o->te);
            long c = te.selStart;
            TESetSelect(ch == 28 || ch == 30 ? c : anchorA, ch == 28 || ch == 30 ? anchorB : c, o->te);
        } else {
            TEKey(SInt16(ch), o->te);
        }
        o->typingOpen = false;
        return;
    }
    if (o->readOnly)
        return;
    // Pasted returns are dealt with separately in TXNPaste.
    if (o->singleLine && ch == '\r')
        return;
    qb::txn::Snapshot before = qb::txn::Take(*o);
    // Comparing counts tells whether the key edited anything, so a key without effect adds no undo
    // step and leaves redo intact.
    UInt32 changes = qb::textedit::ChangeCount(o->te);
    TEKey(SInt16(ch), o->te);
    if (qb::textedit::ChangeCount(o->te) != changes)
        qb::txn::RecordStep(*o, kTXNTypingAction, before);
}

void TXNClick(TXNObject o, const EventRecord* ev)
{
    if (!o || !ev)
        return;
    qb::txn::Focus focus(*o);
    Point local = ev->where;
    // Events carry global coordinates, while the record works in those of its port.
    GlobalToLocal(&local);
    TEClick(local, (ev->modifiers & shiftKey) != 0, o->te);
    o->typingOpen = false;
}

void TXNIdle(TXNObject o)
{
    if (!o || !o->focused)
        return;
    qb::txn::Focus focus(*o);
    TEIdle(o->te);
}

UInt32 TXNGetSleepTicks(TXNObject o)
{
    // An insertion point needs a wakeup for each blink. A range selection or an unfocused object
    // has nothing to blink, so the longest sleep is returned.
    if (o && o->focused && (**o->te).selStart == (**o->te).selEnd)
        return GetCaretTime();
    return kMaxSInt32;
}

void TXNFocus(TXNObject o, Boolean focused)
{
    // Repeating the current state does nothing, so the record is not activated twice and a typing
    // run stays open.
    if (!o || o->focused == bool(focused))
        return;
    o->focused = focused;
    qb::txn::Focus focus(*o);
    if (focused)
        TEActivate(o->te);
    else
        TEDeactivate(o->te);
    o->typingOpen = false;
}

void TXNAdjustCursor(TXNObject o, RgnHandle ioCursorRgn)
{
    if (!o || !o->window)
        return;
    qb::txn::Focus focus(*o);
    Point p;
    GetMouse(&p);
    bool inside = PtInRect(p, &o->view);
    SetThemeCursor(inside ? kThemeIBeamCursor : kThemeArrowCursor);
    if (inside && ioCursorRgn) { // the cursor stays while the pointer is over the view
        // The view is in local coordinates and the region is wanted in global ones, so both
        // corners are converted. Outside the view the caller's region is left as it was.
        Rect global = o->view;
        Point tl { global.top, global.left }, br { global.bottom, global.right };
        LocalToGlobal(&tl);
        LocalToGlobal(&br);
        SetRectRgn(ioCursorRgn, tl.h, tl.v, br.h, br.v);
    }
}

void TXNDraw(TXNObject o, GWorldPtr port)
{
    if (!o)
        return;
    // Another port is lent to the record for this one drawing, and the record's own port is put
    // back afterwards.
    GrafPtr saved = (**o->te).inPort;
    if (port)
        (**o->te).inPort = port;
    qb::txn::Focus focus(*o);
    Rect view = (**o->te).viewRect;
    TEUpdate(&view, o->te);
    (**o->te).inPort = saved;
}

void TXNUpdate(TXNObject o) { TXNDraw(o, nullptr); }

void TXNForceUpdate(TXNObject o) { TXNDraw(o, nullptr); }

OSStatus TXNEchoMode(TXNObject o, UniChar echo, TextEncoding, Boolean on)
{
    if (!o)
        return paramErr;
    // Zero means no echo, so switching the mode off needs no separate path.
    UInt8 c = 0;
    if (on)
        c = echo > 0 && echo < 0x80 ? UInt8(echo) : UInt8(0xA5); // anything else: the Roman bullet
    qb::textedit::SetEchoChar(o->te, c);
    return noErr;
}

OSStatus TXNCut(TXNObject o)
{
    if (!o)
        return paramErr;
    if (qb::textedit::EchoChar(o->te))
        return kTXNCopyNotAllowedInEchoModeErr;
    // A read-only object treats cut as copy, leaving the text and the history alone.
    if (o->readOnly)
        return TXNCopy(o);
    qb::txn::Snapshot before = qb::txn::Take(*o);
    qb::txn::Focus focus(*o);
    // Read before TECut, which removes the selection. Cutting nothing adds no step.
    bool any = (**o->te).selStart != (**o->te).selEnd;
    TECut(o->te);
    if (any)
        qb::txn::RecordStep(*o, kTXNCutAction, before);
    return noErr;
}

OSStatus TXNCopy(TXNObject o)
{
    if (!o)
        return paramErr;
    if (qb::textedit::EchoChar(o->te))
        return kTXNCopyNotAllowedInEchoModeErr;
    TECopy(o->te);
    return noErr;
}

OSStatus TXNPaste(TXNObject o)
{
    if (!o)
        return paramErr;
    if (o->readOnly)
        return noErr;
    qb::txn::Snapshot before = qb::txn::Take(*o);
    qb::txn::Focus focus(*o);
    UInt32 changes = qb::textedit::ChangeCount(o->te);
    TEPaste(o->te);
    if (o->singleLine) { // a single line keeps no returns
        std::string t = qb::txn::TextOf(*o);
        if (t.find('\r') != std::string::npos) {
            // TESetText sends the selection to the end, so the caret is saved and put back.
            // Swapping each CR for a space keeps the length, so the offset still fits.
            SInt16 s = (**o->te).selStart;
            std::replace(t.begin(), t.end(), '\r', ' ');
            TESetText(t.data(), long(t.size()), o->te);
            TESetSelect(s, s, o->te);
        }
    }
    // The paste and the replacement of returns both raise the count, yet together they make one
    // step, so a single undo takes back both.
    if (qb::textedit::ChangeCount(o->te) != changes)
        qb::txn::RecordStep(*o, kTXNPasteAction, before);
    return noErr;
}

OSStatus TXNClear(TXNObject o)
{
    if (!o)
        return paramErr;
    // Without this test an empty selection would add a step that undoes nothing.
    if (o->readOnly || (**o->te).selStart == (**o->te).selEnd)
        return noErr;
    qb::txn::Snapshot before = qb::txn::Take(*o);
    qb::txn::Focus focus(*o);
    TEDelete(o->te);
    qb::txn::RecordStep(*o, kTXNClearAction, before);
    return noErr;
}

OSStatus TXNConvertToPublicScrap()
{
    return noErr; // cut and copy already went to the clipboard
}

OSStatus TXNConvertFromPublicScrap() { return noErr; }

Boolean TXNIsScrapPastable()
{
    ScrapRef scrap = nullptr;
    Size size = 0;
    if (GetCurrentScrap(&scrap) != noErr)
        return false;
    // Either plain or Unicode text on the clipboard is enough.
    return GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) == noErr
        || GetScrapFlavorSize(scrap, kScrapFlavorTypeUnicode, &size) == noErr;
}

void TXNUndo(TXNObject o)
{
    if (!o || o->undo.empty())
        return;
    // The step moves out of the list and later into redo by hand. RecordStep would empty the redo
    // list.
    qb::txn::Step step = std::move(o->undo.back());
    o->undo.pop_back();
    qb::txn::Focus focus(*o);
    qb::txn::Restore(*o, step.before);
    // TXNClearActionChangeCount may have zeroed the count since the step was made, so the
    // subtraction stops at 0 instead of wrapping around.
    o->changes = o->changes >= step.count ? o->changes - step.count : 0;
    o->redo.push_back(std::move(step));
    o->typingOpen = false;
}

void TXNRedo(TXNObject o)
{
    if (!o || o->redo.empty())
        return;
    qb::txn::Step step = std::move(o->redo.back());
    o->redo.pop_back();
    qb::txn::Focus focus(*o);
    qb::txn::Restore(*o, step.after);
    o->changes += step.count;
    // No limit check is needed: steps in redo came out of the undo list, and a new action clears
    // redo, so the two together stay within 64.
    o->undo.push_back(std::move(step));
    o->typingOpen = false;
}

Boolean TXNCanUndo(TXNObject o, TXNActionKey* action)
{
    if (!o || o->undo.empty())
        return false;
    if (action)
        *action = o->undo.back().action;
    return true;
}

Boolean TXNCanRedo(TXNObject o, TXNActionKey* action)
{
    if (!o || o->redo.empty())
        return false;
    if (action)
        *action = o->redo.back().action;
    return true;
}

// Each typed character counts separately here, even though a run of them is a single undo step.
ItemCount TXNGetChangeCount(TXNObject o) { return o ? o->changes : 0; }

// Resets just the counter, whatever mask is passed. The undo and redo lists stay usable.
void TXNClearActionChangeCount(TXNObject o, UInt32)
{
    if (o)
        o->changes = 0;
}
