// The system text object over the styled text engine: the object's calls in the engine's
// terms, its steps of undo and change counts kept beside the engine's history, the password
// echo drawn by the engine's text hooks, and drags of text into the object.
#include "views/SystemTextObject.h"

#include "textengine/textengine.h"

#include "platform/base/intlimits.h"
#include "platform/drag/drag.h"
#include "platform/files/files.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/scrap/flavor_mime.h"
#include "platform/scrap/scrap.h"
#include "platform/text/utf.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qb::systext {

namespace {

constexpr size_t kHistoryLimit = 64; // undoable steps kept
constexpr SInt32 kNoWrapWidth = 0x3FFF; // the layout width of an object that wraps only at CRs
constexpr UInt8 kRomanBullet = 0xA5;

// One undoable step of the object: the engine actions it made and the changes it counted.
struct Step {
    TXNActionKey action = kTXNTypingAction;
    // What TXNUndo takes off the object's change count and TXNRedo adds back. It starts at 1 and
    // grows while the engine keeps merging typing into the same action.
    UInt32 changes = 1;
    // How many engine actions the step covers; undo and redo replay exactly this many.
    SInt32 actions = 1;
};

// What the engine's history looked like the last time the object looked.
struct HistoryMark {
    // Sync compares this by address and does not read through it, which is why the numbers below
    // are copied out of the action.
    SteAction* top = nullptr;
    SInt32 depth = 0;
    // Extent of the top action, zero when the stack is empty. A difference here under the same top
    // and depth is how Sync recognises continued typing.
    SInt32 offset = 0, newLength = 0, oldLength = 0;
    SInt32 redoDepth = 0;
};

} // namespace

// The state behind a TXNObject. The engine instance points back here through its refCon, which is
// how the hooks find the object. The undo and redo steps run beside the engine's own stacks, and
// mark records those stacks as last seen, so code that moves the engine's history must end with
// Sync or a fresh Look.
struct Object {
    WindowRef window = nullptr;
    CGrafPtr scratch = nullptr; // the port of an object without a window
    SteInstance* inst = nullptr;
    TXNObjectRefcon refCon = nullptr;
    Rect frame; // the frame bounds: the layout rectangle before scrolling
    bool focused = false;
    bool readOnly = false;
    bool caretInactive = false;
    bool selectionInactive = false;
    bool singleLine = false;
    bool noWrap = false;
    // Turns on the engine's mono-styled feature, makes style changes cover the whole text, and
    // leaves dragged styles out.
    bool plain = false;
    UInt32 justification = kTXNFlushDefault;
    // Zero means no echo. Otherwise it is the byte shown for each byte of text, and also the mark
    // of a password: copying and drops are refused and the text is wiped.
    UInt8 echo = 0;
    SteHooks textHooks; // the engine's own text hooks, while the echo hooks stand in
    std::vector<Step> undo, redo;
    HistoryMark mark;
    // A net count: undo lowers it and redo raises it again. TXNSetData adds one although it leaves
    // no step to undo.
    ItemCount changes = 0;
    bool dropHilite = false;
    InputConfirmedProc inputProc = nullptr;
};

namespace {

Object* ObjectOf(const SteInstance* inst) { return reinterpret_cast<Object*>(inst->refCon); }

SInt32 Depth(const SteAction* a)
{
    SInt32 n = 0;
    for (; a; a = a->next)
        ++n;
    return n;
}

// Walks both stacks from the top, so the cost grows with the history; Limit keeps the undo side
// bounded.
HistoryMark Look(const SteInstance* inst)
{
    HistoryMark m;
    m.top = inst->undoStack;
    m.depth = Depth(inst->undoStack);
    if (m.top) {
        m.offset = m.top->offset;
        m.newLength = m.top->newLength;
        m.oldLength = m.top->oldLength;
    }
    m.redoDepth = Depth(inst->redoStack);
    return m;
}

SInt32 ActionsOf(const std::vector<Step>& steps)
{
    SInt32 n = 0;
    for (const Step& s : steps)
        n += s.actions;
    return n;
}

// Drops the oldest steps until the steps name no more actions than the engine's stack holds.
void Trim(std::vector<Step>& steps, SInt32 depth)
{
    // Steps go whole, from the front, which is the oldest. With steps of 2, 1 and 1 actions and a
    // depth of 3, the total of 4 is too many, so the first step goes and a total of 2 remains,
    // which may be less than the depth.
    SInt32 total = ActionsOf(steps);
    while (!steps.empty() && total > depth) {
        total -= steps.front().actions;
        steps.erase(steps.begin());
    }
}

// Keeps at most kHistoryLimit steps: the engine's oldest actions go with the oldest step.
void Limit(Object& o)
{
    if (o.undo.size() <= kHistoryLimit)
        return;
    // The actions that belong to the steps being kept. With 65 steps of one action each, keep is
    // 64: the loop stops at the 64th action from the top, and the list after it, the 65th, is
    // disposed of.
    SInt32 keep = ActionsOf(o.undo) - o.undo.front().actions;
    o.undo.erase(o.undo.begin());
    SteAction* a = o.inst->undoStack;
    for (SInt32 i = 1; a && i < keep; ++i)
        a = a->next;
    if (a && keep > 0)
        SteDisposeActionList(&a->next);
}

// Brings the steps up to what the engine did since the last look: new actions make a step
// named `action`; a grown typing action counts one more change of the last step.
void Sync(Object& o, TXNActionKey action)
{
    if (o.inst->inputStart >= 0)
        return; // what is being composed counts when it is confirmed
    HistoryMark now = Look(o.inst);
    const HistoryMark& was = o.mark;
    bool grew = false;
    if (now.depth > was.depth) {
        // Walks down past as many actions as were added. From depth 3 to 5, two moves must land on
        // the old top, which shows that the new actions were stacked on the known history. For a
        // first action both sides are null, which matches too.
        const SteAction* a = now.top;
        for (SInt32 i = 0; a && i < now.depth - was.depth; ++i)
            a = a->next;
        grew = a == was.top;
    }
    if (grew) {
        // However many actions arrived since the last look, they become one step and are undone
        // together.
        o.undo.push_back(Step { action, 1, now.depth - was.depth });
        o.redo.clear();
        ++o.changes;
        Limit(o);
        // Limit may have cut the engine's stack, so the mark has to be taken again.
        now = Look(o.inst);
    } else if (now.top && now.top == was.top && now.depth == was.depth
        && (now.offset != was.offset || now.newLength != was.newLength || now.oldLength != was.oldLength)) {
        // The engine extended its top action instead of adding one. If newLength goes from 3 to 4,
        // the last step's changes go from 1 to 2 and the object's count rises by one, so that
        // undoing the step later takes back both.
        if (!o.undo.empty())
            ++o.undo.back().changes;
        o.redo.clear();
        ++o.changes;
    } else {
        // Neither new nor grown: no change is counted, and only steps whose actions have left the
        // engine's stack are dropped.
        Trim(o.undo, now.depth);
    }
    Trim(o.redo, now.redoDepth);
    o.mark = now;
}

// Before a change: what is being composed is confirmed, and counted as typing.
void Begin(Object& o)
{
    // Confirming can itself add to the history. Syncing right after it gives that text the typing
    // name, so the Sync that follows the caller's own change sees only that change and can name it
    // as a cut, a paste and so on.
    SteFixInlineInput(o.inst);
    Sync(o, kTXNTypingAction);
}

// Forgets the engine's history with the object's steps.
void ClearHistory(Object& o)
{
    SteClearUndo(o.inst);
    o.undo.clear();
    o.redo.clear();
    // Taken again because the old mark describes actions that are gone.
    o.mark = Look(o.inst);
}

// Makes the object's port current for the scope.
class Focus {
public:
    // Held for the length of a call that draws, lays out or converts points, since QuickDraw works
    // in the current port. The destructor restores the old port on every return path, so these
    // scopes can nest.
    explicit Focus(Object& o)
    {
        GetPort(&old_);
        SetPort(o.window ? GetWindowPort(o.window) : o.scratch);
    }
    ~Focus() { SetPort(old_); }
    Focus(const Focus&) = delete;
    Focus& operator=(const Focus&) = delete;

private:
    GrafPtr old_ = nullptr;
};

// Lets the program change a read-only object's text and styles for the scope.
class Writable {
public:
    explicit Writable(Object& o)
        : inst_(o.inst)
    {
        // SteFeatureFlag hands back the previous setting, which the destructor restores.
        // TXNSetData, TXNSetTypeAttributes, TXNUndo and TXNRedo use this scope; the calls that act
        // for the user, such as paste and key presses, test readOnly and stop instead.
        was_ = SteFeatureFlag(kSteFeatureReadOnly, 0, inst_);
    }
    ~Writable() { SteFeatureFlag(kSteFeatureReadOnly, was_ ? 1 : 0, inst_); }
    Writable(const Writable&) = delete;
    Writable& operator=(const Writable&) = delete;

private:
    SteInstance* inst_;
    SInt16 was_ = 0;
};

SInt32 Length(const Object& o) { return o.inst->textLength; }

// Does no clamping: a and b must already be ordered and inside the text, as Range returns them.
std::string TextOf(const Object& o, SInt32 a, SInt32 b)
{
    return std::string(reinterpret_cast<const char*>(SteTextOf(o.inst)) + a, size_t(b - a));
}

// Offsets are unsigned, so only the upper end needs a limit: 40 in a text of 12 bytes gives 12.
SInt32 Clamp(const Object& o, TXNOffset off)
{
    return off == kTXNEndOffset || off > TXNOffset(Length(o)) ? Length(o) : SInt32(off);
}

// Turns a pair of offsets from a caller into an ordered pair inside the text. When start asks for
// the current selection, end is ignored. An end before the start is raised to it, so 8 and 3 in a
// text of 10 bytes give the empty range 8 to 8.
void Range(const Object& o, TXNOffset start, TXNOffset end, SInt32* a, SInt32* b)
{
    if (start == kTXNUseCurrentSelection) {
        *a = o.inst->selStart;
        *b = o.inst->selEnd;
        return;
    }
    *a = Clamp(o, start);
    *b = std::max(*a, Clamp(o, end));
}

// A password keeps each character Roman lacks as the NUL character, never as a look-alike or
// '?' (that would silently change the password); its owner refuses such a password.
std::string ExactRoman(std::u16string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        qb::text::Decoded d = qb::text::DecodeUTF16(text.data() + at, text.size() - at);
        int byte = d.result == qb::text::Decode::Ok ? qb::text::UnicodeToRomanByte(d.cp) : -1;
        // One byte for each decoded character, so a surrogate pair leaves a single NUL, not two.
        out += char(byte < 0 ? 0 : byte);
        // A decode that reports no length still moves on by one unit, or the loop would not end.
        at += d.length ? d.length : 1;
    }
    return out;
}

// The size is in bytes, so Unicode text has half as many units and an odd last byte is ignored.
// Any other type is passed through as Roman; callers that take a type from outside check it first.
std::string Roman(const void* data, ByteCount size, TXNDataType type, bool exact = false)
{
    if (type == kTXNUnicodeTextData) {
        std::u16string_view text(static_cast<const UniChar*>(data), size / 2);
        return exact ? ExactRoman(text) : qb::text::UTF16ToRoman(text);
    }
    return std::string(static_cast<const char*>(data), size);
}

// A single line keeps no returns: they become spaces.
void FlattenReturns(const Object& o, std::string& text)
{
    // One byte replaces one byte, so lengths, offsets and style runs that belong to the text still
    // fit.
    if (o.singleLine)
        std::replace(text.begin(), text.end(), '\r', ' ');
}

// Inserts text over start..end with the flavors given, as the program or a paste would.
OSErr Insert(Object& o, SInt32 start, SInt32 end, const std::string& text, UInt32 flags,
    SInt32 flavorCount = 0, const OSType* types = nullptr, const Handle* handles = nullptr)
{
    return SteInsertFlavors(start, end, text.data(), SInt32(text.size()), kSteEncodingMultiRun, flags,
        flavorCount, types, handles, o.inst);
}

// The default justification and unknown values both give 0.
SInt8 EngineJustification(UInt32 justification)
{
    switch (justification) {
    case kTXNFlushRight:
        return -1;
    case kTXNCenter:
        return 1;
    case kTXNFlushLeft:
        return -2;
    case kTXNFullJust:
        return 2;
    default:
        return 0;
    }
}

// The justification control sets every paragraph; it is a setting, not an undoable change.
void ApplyJustification(Object& o)
{
    SteRuler ruler;
    // The mask passed below names justification alone, so this is the one ruler field that has to
    // be filled in.
    ruler.justification = EngineJustification(o.justification);
    if (SteSetRulerRange(0, Length(o), kSteRulerJustification, &ruler, o.inst) == noErr)
        SteRedrawRange(0, Length(o), true, nullptr, o.inst);
}

// The layout rectangle: the frame, as wide as needed when lines break only at CRs.
void ApplyFrame(Object& o)
{
    Rect32 dest { o.frame.top, o.frame.left, o.frame.bottom, o.frame.right };
    // A frame from 10 to 110 gets a right edge of 10 + 16383 = 16393, so lines practically end
    // only at returns. The recalculation below is needed because the line breaks depend on this
    // width.
    if (o.singleLine || o.noWrap)
        dest.right = dest.left + kNoWrapWidth;
    SteSetDestRect(&dest, o.inst);
    SteRecalc(o.inst);
}

void ApplyInactiveDrawing(Object& o)
{
    // Both settings feed one engine mode: either of them gives 2, and 3 needs both to be off.
    SteSetInactiveSelectionMode(o.caretInactive || o.selectionInactive ? 2 : 3, o.inst);
}

// ---- The password echo: the engine measures, breaks and draws bullets for every byte ----

std::string Bullets(const Object& o, SInt32 length)
{
    // One echo byte stands for one byte of text, so an offset among the bullets is the same offset
    // in the real text and the hooks need no translation. A negative length gives an empty string.
    return std::string(size_t(std::max(length, 0)), char(o.echo));
}

// The unnamed first argument is the engine's pointer to the real text, which is ignored. Drawing,
// measuring, hit testing and breaking all make the same substitution, so that what is drawn and
// what is measured agree.
void EchoDrawText(Ptr, SInt16 length, Fixed slop, JustStyleCode position, SteInstance* inst)
{
    Object& o = *ObjectOf(inst);
    std::string b = Bullets(o, length);
    // Goes through the saved hooks; the instance's own hook is this function while the echo is on,
    // and calling that would recurse without end.
    o.textHooks.drawText(b.data(), length, slop, position, inst);
}

SInt16 EchoPixelToChar(Ptr, SInt16 length, Fixed slop, Fixed* width, Boolean* leading, JustStyleCode position,
    Fixed portionLeft, SteInstance* inst)
{
    Object& o = *ObjectOf(inst);
    std::string b = Bullets(o, length);
    return o.textHooks.pixelToChar(b.data(), length, slop, width, leading, position, portionLeft, inst);
}

SInt16 EchoCharToPixel(Ptr, SInt16 length, Fixed slop, SInt32 offset, SInt16 direction,
    JustStyleCode position, SInt16 portionLeft, SteInstance* inst)
{
    Object& o = *ObjectOf(inst);
    std::string b = Bullets(o, length);
    return o.textHooks.charToPixel(b.data(), length, slop, offset, direction, position, portionLeft, inst);
}

StyledLineBreakCode EchoLineBreak(
    Ptr, SInt32 length, SInt32 runStart, SInt32 runEnd, Fixed* width, SInt32* offset, SteInstance* inst)
{
    Object& o = *ObjectOf(inst);
    std::string b = Bullets(o, length);
    return o.textHooks.lineBreak(b.data(), length, runStart, runEnd, width, offset, inst);
}

// Words are sought among identical bullets, so selecting by word does not show where the spaces of
// a password are.
void EchoWordBreak(Ptr, SInt16 length, SInt16 offset, Boolean leading, OffsetTable offsets, ScriptCode script,
    SteInstance* inst)
{
    Object& o = *ObjectOf(inst);
    std::string b = Bullets(o, length);
    o.textHooks.wordBreak(b.data(), length, offset, leading, offsets, script, inst);
}

void ZeroHandle(Handle h)
{
    // Skips a null handle and one whose block has been purged. The size is left alone; only the
    // bytes change.
    if (h && *h)
        std::memset(*h, 0, size_t(GetHandleSize(h)));
}

// Follows the list through next and recurses into the members of each grouped action. The links
// stay intact, so the engine can still dispose of the list afterwards.
void WipeActions(SteAction* a)
{
    for (; a; a = a->next) {
        ZeroHandle(a->text);
        WipeActions(a->members);
    }
}

// ---- Confirmed inline input ----

void InputUpdated(SteInstance* inst, SInt32 fixLength, SInt32, SInt32, SInt32, SInt32)
{
    // Runs as the engine's postUpdate hook. While text is still being composed Sync returns early,
    // so the count moves only after confirmation. The owner's procedure is called when text was
    // confirmed and the count really moved, and it receives the count from before that change.
    Object* o = ObjectOf(inst);
    if (!o)
        return;
    ItemCount before = o->changes;
    Sync(*o, kTXNTypingAction);
    if (fixLength != 0 && o->changes != before && o->inputProc)
        o->inputProc(o->refCon, before);
}

// ---- Drags ----

// A dragged text file: its "hfs " flavor names a file of a text type ("TEXT", "ttro" or "utxt").
bool TextFileOf(DragRef drag, DragItemRef item, FSSpec* spec, OSType* type)
{
    uint8_t bytes[qb::drag::kHFSFlavorBytes] = {};
    // Goes in as the room available and comes back as the bytes delivered, which is the length
    // ReadHFSFlavor is given. The results are written only after both the flavor and the file type
    // have passed.
    Size size = sizeof bytes;
    qb::drag::HFSFlavorData f;
    if (GetFlavorData(drag, item, kDragFlavorTypeHFS, bytes, &size, 0) != noErr
        || !qb::drag::ReadHFSFlavor(bytes, size_t(size), f))
        return false;
    if (f.fileType != FourCC("TEXT") && f.fileType != FourCC("ttro") && f.fileType != FourCC("utxt"))
        return false;
    spec->vRefNum = f.vRefNum;
    spec->parID = f.parID;
    std::memcpy(spec->name, f.name, sizeof spec->name);
    *type = f.fileType;
    return true;
}

// The text of a text file as Roman with CRs: a byte-order mark decides, "utxt" files are UTF-16
// (big-endian without a mark), other valid UTF-8 is UTF-8, anything else is Roman already.
bool ReadTextFile(const FSSpec& spec, OSType type, std::string* out)
{
    SInt16 ref = 0;
    if (FSpOpenDF(&spec, fsRdPerm, &ref) != noErr)
        return false;
    long size = 0;
    std::vector<uint8_t> bytes;
    OSErr err = GetEOF(ref, &size);
    if (err == noErr) {
        bytes.resize(size_t(size));
        err = size ? FSRead(ref, &size, bytes.data()) : OSErr(noErr);
    }
    // Closed before the error is tested, so a failed read does not leave the file open.
    FSClose(ref);
    if (err != noErr)
        return false;
    // FSRead puts the count it really read into size, so the buffer shrinks to that.
    bytes.resize(size_t(size));
    const uint8_t* b = bytes.data();
    size_t n = bytes.size();
    std::string utf8;
    if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
        std::u16string u = qb::text::UTF16FromBigEndian(b + 2, n - 2);
        // The units were read as big-endian, so after an FF FE mark each one is swapped: the bytes
        // 41 00 were read as 0x4100 and become 0x0041, the letter A.
        if (b[0] == 0xFF)
            for (char16_t& c : u)
                c = char16_t((c >> 8) | (c << 8));
        utf8 = qb::text::UTF16ToUTF8(u);
    } else if (type == FourCC("utxt")) {
        utf8 = qb::text::UTF16ToUTF8(qb::text::UTF16FromBigEndian(b, n));
    } else if (qb::text::IsValidUTF8(std::string_view(reinterpret_cast<const char*>(b), n))) {
        // Plain ASCII lands here as well, and is the same text in either encoding.
        utf8.assign(reinterpret_cast<const char*>(b), n);
    } else {
        utf8 = qb::text::RomanToUTF8(b, n);
    }
    // Every branch above ends in UTF-8, so a single conversion serves them all. The result is
    // appended, which lets several dragged files add up in one string.
    std::vector<uint8_t> roman
        = qb::flavors::ExternalToRoman(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
    out->append(roman.begin(), roman.end());
    return true;
}

// The text of every item that has some, in item order; false when none has. An item is text,
// Unicode text or a text file. An object that is not plain keeps the "styl" runs of a drag of
// one styled item.
bool DraggedText(const Object& o, DragRef drag, std::string* out, Handle* styl)
{
    // Serves two callers: Accepts passes null for both results and only asks whether there is
    // text, while TXNDragReceiver collects it. An item that cannot be read is skipped and does not
    // spoil the rest.
    UInt16 count = 0;
    if (CountDragItems(drag, &count) != noErr)
        return false;
    bool any = false;
    for (UInt16 i = 1; i <= count; ++i) {
        DragItemRef item = 0;
        if (GetDragItemReferenceNumber(drag, i, &item) != noErr)
            continue;
        Size size = 0;
        if (GetFlavorDataSize(drag, item, kTXNTextData, &size) == noErr) {
            std::string bytes(static_cast<size_t>(size), '\0');
            if (GetFlavorData(drag, item, kTXNTextData, bytes.data(), &size, 0) != noErr)
                continue;
            bytes.resize(size_t(size));
            // Style runs count their offsets from the start of their own item's text, so they are
            // taken only when that item is the whole drag. The handle passes to the caller, who
            // disposes of it.
            Size stylSize = 0;
            if (styl && count == 1 && !o.plain
                && GetFlavorDataSize(drag, item, FourCC("styl"), &stylSize) == noErr && stylSize > 0) {
                Handle h = NewHandle(stylSize);
                if (h && GetFlavorData(drag, item, FourCC("styl"), *h, &stylSize, 0) == noErr)
                    *styl = h;
                else if (h)
                    DisposeHandle(h);
            }
            if (out)
                *out += bytes;
            any = true;
        } else if (GetFlavorDataSize(drag, item, kTXNUnicodeTextData, &size) == noErr) {
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            if (GetFlavorData(drag, item, kTXNUnicodeTextData, bytes.data(), &size, 0) != noErr)
                continue;
            // Whole units only; an odd last byte is dropped.
            std::u16string u(size_t(size) / 2, u'\0');
            std::memcpy(u.data(), bytes.data(), u.size() * 2);
            if (out)
                *out += qb::text::UTF16ToRoman(u);
            any = true;
        } else {
            // Reached only when the item offers neither kind of text. Without an output string the
            // flavor alone decides and the file is not opened, so a drag accepted while tracking
            // can still be refused on the drop if its file cannot be read.
            FSSpec spec;
            OSType type = 0;
            if (TextFileOf(drag, item, &spec, &type) && (!out || ReadTextFile(spec, type, out)))
                any = true;
        }
    }
    return any;
}

bool Accepts(const Object& o, DragRef drag)
{
    // The flags are tested first, so a read-only or password object refuses without looking at any
    // flavor.
    return !o.readOnly && !o.echo && DraggedText(o, drag, nullptr, nullptr);
}

Rect ViewRect(const Object& o)
{
    Rect32 v;
    SteGetViewRect(&v, o.inst);
    return Rect { SInt16(v.top), SInt16(v.left), SInt16(v.bottom), SInt16(v.right) };
}

// The pointer in the object's port; false when it is outside the view.
bool PointerInView(const Object& o, DragRef drag, Point* local)
{
    // The drag's mouse is global and GlobalToLocal uses the current port, so the caller must hold
    // a Focus. The local point is filled in even when it lies outside the view, but not when the
    // mouse cannot be had.
    Point mouse;
    if (GetDragMouse(drag, &mouse, nullptr) != noErr)
        return false;
    GlobalToLocal(&mouse);
    *local = mouse;
    Rect view = ViewRect(o);
    return PtInRect(mouse, &view);
}

void Hilite(Object& o, DragRef drag, bool show)
{
    // Tracking messages keep coming while the pointer moves, so the drag highlight is touched only
    // when its state changes.
    if (show == o.dropHilite)
        return;
    o.dropHilite = show;
    if (!show) {
        HideDragHilite(drag);
        return;
    }
    RgnHandle r = NewRgn();
    Rect view = ViewRect(o);
    RectRgn(r, &view);
    ShowDragHilite(drag, r, true);
    DisposeRgn(r);
}

} // namespace

void SetInputConfirmedProc(TXNObject object, InputConfirmedProc proc)
{
    if (object)
        object->inputProc = proc;
}

SteInstance* EngineOf(TXNObject object) { return object ? object->inst : nullptr; }

UInt8 EchoCharacter(TXNObject object) { return object ? object->echo : 0; }

// A password object's text is zeroed before its memory goes back: the engine's text and every
// copy its history keeps.
void WipeSecrets(TXNObject object)
{
    if (!object || !object->echo)
        return;
    // Only the bytes are zeroed; the length and the layout stay as they were, so this belongs
    // right before the text is deleted or the object goes.
    ZeroHandle(object->inst->text);
    WipeActions(object->inst->undoStack);
    WipeActions(object->inst->redoStack);
}

} // namespace qb::systext

using qb::systext::Object;
using namespace qb::systext;

OSStatus TXNInitTextension(const void*, ItemCount, UInt32) { return noErr; }

void TXNTerminateTextension() { }

OSStatus TXNNewObject(const void*, WindowRef iWindow, const Rect* iFrame, TXNFrameOptions iFrameOptions,
    TXNFrameType, TXNFileType, TXNPermanentTextEncodingType, TXNObject* oTXNObject, TXNFrameID* oTXNFrameID,
    TXNObjectRefcon iRefCon)
{
    if (!oTXNObject)
        return paramErr;
    *oTXNObject = nullptr;
    auto* o = new Object;
    o->window = iWindow;
    o->refCon = iRefCon;
    o->singleLine = (iFrameOptions & kTXNSingleLineOnlyMask) != 0;
    // Focus needs a port to make current even without a window; the object owns this one and
    // TXNDeleteObject disposes of it.
    if (!iWindow)
        o->scratch = CreateNewPort();
    o->frame = iFrame ? *iFrame : (iWindow ? iWindow->portRect : Rect { 0, 0, 100, 100 });
    OSErr err = noErr;
    {
        Focus focus(*o);
        Rect32 r { o->frame.top, o->frame.left, o->frame.bottom, o->frame.right };
        err = SteCreate(
            &r, &r, SteFeatureMask(kSteFeatureUndo) | SteFeatureMask(kSteFeatureMultiUndo), &o->inst);
    }
    // The Focus scope above has ended, so the scratch port is no longer current when it is
    // disposed of here.
    if (err != noErr) {
        if (o->scratch)
            DisposePort(o->scratch);
        delete o;
        return err;
    }
    // Set before the hook below is installed, because InputUpdated finds the object through it.
    o->inst->refCon = reinterpret_cast<uintptr_t>(o);
    o->inst->hooks.postUpdate = InputUpdated;
    o->textHooks = o->inst->hooks;
    {
        Focus focus(*o);
        ApplyInactiveDrawing(*o);
        // SteCreate was given the plain frame, so a single line still needs its wide layout
        // rectangle.
        if (o->singleLine)
            ApplyFrame(*o);
    }
    o->mark = Look(o->inst);
    *oTXNObject = o;
    // There is one frame per object, and the calls that take a frame ID ignore it.
    if (oTXNFrameID)
        *oTXNFrameID = 1;
    return noErr;
}

void TXNDeleteObject(TXNObject o)
{
    if (!o)
        return;
    // The order matters: the text is wiped while its handles still exist, the hook is cleared so
    // that SteDispose cannot call back into the object, and the scratch port goes only after Focus
    // has let go of it.
    WipeSecrets(o);
    o->inst->hooks.postUpdate = nullptr; // what is confirmed as the object goes is no one's edit
    {
        Focus focus(*o);
        SteDispose(o->inst);
    }
    if (o->scratch)
        DisposePort(o->scratch);
    delete o;
}

// Collects all tags into the object's fields first and passes them to the engine once after the
// loop; layout and justification are redone only if something touched them. An unknown tag makes
// the result paramErr, but the other tags still take effect.
OSStatus TXNSetTXNObjectControls(
    TXNObject o, Boolean iClearAll, ItemCount count, const TXNControlTag tags[], const TXNControlData data[])
{
    if (!o || (count && (!tags || !data)))
        return paramErr;
    Focus focus(*o);
    bool frame = false, justify = false;
    // Clearing resets inactive drawing, the read-only state and justification; single line,
    // wrapping and plain text keep their values. Tags given in the same call are applied
    // afterwards and win.
    if (iClearAll) {
        o->caretInactive = o->selectionInactive = o->readOnly = false;
        o->justification = kTXNFlushDefault;
        justify = true;
    }
    OSStatus status = noErr;
    for (ItemCount i = 0; i < count; ++i) {
        switch (tags[i]) {
        case kTXNDrawCaretWhenInactiveTag:
            o->caretInactive = data[i].uValue != 0;
            break;
        case kTXNDrawSelectionWhenInactiveTag:
            o->selectionInactive = data[i].uValue != 0;
            break;
        case kTXNJustificationTag:
            o->justification = data[i].uValue;
            justify = true;
            break;
        case kTXNSingleLineOnlyTag:
            o->singleLine = data[i].uValue != 0;
            frame = true;
            break;
        case kTXNIOPrivilegesTag:
            o->readOnly = data[i].uValue == kTXNReadOnly;
            break;
        case kTXNWordWrapStateTag:
            o->noWrap = data[i].uValue == kTXNNoAutoWrap;
            frame = true;
            break;
        case kTXNPlainTextTag:
            o->plain = data[i].uValue != 0;
            break;
        case kTXNDrawingContextTag:
            break;
        default:
            status = paramErr;
            break;
        }
    }
    SteFeatureFlag(kSteFeatureReadOnly, o->readOnly ? 1 : 0, o->inst);
    SteFeatureFlag(kSteFeatureMonoStyled, o->plain ? 1 : 0, o->inst);
    ApplyInactiveDrawing(*o);
    if (frame)
        ApplyFrame(*o);
    if (justify)
        ApplyJustification(*o);
    return status;
}

// Stops at the first unknown tag, with the entries before it already filled in, whereas the setter
// carries on.
OSStatus TXNGetTXNObjectControls(
    TXNObject o, ItemCount count, const TXNControlTag tags[], TXNControlData out[])
{
    if (!o || (count && (!tags || !out)))
        return paramErr;
    for (ItemCount i = 0; i < count; ++i) {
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
            // A single line reports no wrapping even if the wrap control was not set, just as
            // ApplyFrame widens the layout for either.
            out[i].uValue = o->noWrap || o->singleLine ? kTXNNoAutoWrap : kTXNAutoWrap;
            break;
        case kTXNPlainTextTag:
            out[i].uValue = o->plain;
            break;
        case kTXNDrawingContextTag:
            break;
        default:
            return paramErr;
        }
    }
    return noErr;
}

OSStatus TXNSetData(
    TXNObject o, TXNDataType type, const void* data, ByteCount size, TXNOffset start, TXNOffset end)
{
    if (!o || (size && !data))
        return paramErr;
    if (type != kTXNTextData && type != kTXNUnicodeTextData)
        return kTXNDataTypeNotAllowedErr;
    std::string text = size ? Roman(data, size, type, o->echo != 0) : std::string();
    FlattenReturns(*o, text);
    SInt32 a, b;
    Range(*o, start, end, &a, &b);
    Focus focus(*o);
    Writable writable(*o);
    Begin(*o);
    // The whole text is being emptied, so a password is zeroed in place before the engine lets go
    // of it.
    if (a == 0 && b == Length(*o) && text.empty())
        WipeSecrets(o);
    OSErr err = Insert(*o, a, b, text, 0);
    // The caret goes after the new text: replacing 2 to 5 with four bytes puts it at 6. The limit
    // matters when the insertion failed and the text is shorter than expected.
    SInt32 caret = std::min<SInt32>(a + SInt32(text.size()), Length(*o));
    SteSetSelection(caret, caret, o->inst);
    // Applied again to the whole text, so that paragraphs which just arrived follow the control
    // too.
    if (o->justification != kTXNFlushDefault)
        ApplyJustification(*o);
    // The replaced text now sits in the undo actions, so it is zeroed before ClearHistory hands
    // their memory back.
    if (o->echo)
        WipeActions(o->inst->undoStack);
    ClearHistory(*o);
    // Counted by hand, since ClearHistory has just moved the mark and Sync will not notice this
    // change.
    ++o->changes;
    return err;
}

OSStatus TXNGetDataEncoded(TXNObject o, TXNOffset start, TXNOffset end, Handle* out, TXNDataType encoding)
{
    if (!o || !out)
        return paramErr;
    SInt32 a, b;
    Range(*o, start, end, &a, &b);
    std::string text = TextOf(*o, a, b);
    if (encoding == kTXNUnicodeTextData) {
        std::u16string u = qb::text::RomanToUTF16(text.data(), text.size());
        // PtrToHand makes a new handle with a copy, which the caller then owns.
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

// The size as UTF-16, where each Roman byte becomes one unit of two bytes: 10 characters give 20.
ByteCount TXNDataSize(TXNObject o) { return o ? ByteCount(Length(*o)) * 2 : 0; }

OSStatus TXNSetSelection(TXNObject o, TXNOffset start, TXNOffset end)
{
    if (!o)
        return paramErr;
    Focus focus(*o);
    // Each end is clamped on its own and the order is kept, unlike in Range.
    SInt32 a = Clamp(*o, start), b = Clamp(*o, end);
    SteSetSelection(a, b, o->inst);
    return noErr;
}

void TXNGetSelection(TXNObject o, TXNOffset* start, TXNOffset* end)
{
    if (!o)
        return;
    if (start)
        *start = TXNOffset(o->inst->selStart);
    if (end)
        *end = TXNOffset(o->inst->selEnd);
}

void TXNShowSelection(TXNObject o, Boolean)
{
    if (!o)
        return;
    Focus focus(*o);
    SteScrollToSelection(o->inst);
}

void TXNSelectAll(TXNObject o) { TXNSetSelection(o, kTXNStartOffset, kTXNEndOffset); }

OSStatus TXNSetTypeAttributes(
    TXNObject o, ItemCount count, const TXNTypeAttributes attrs[], TXNOffset start, TXNOffset end)
{
    if (!o || (count && !attrs))
        return paramErr;
    SteStyle style;
    UInt32 mode = 0;
    // The last attribute names the step, so setting a font and then a size in one call is listed
    // as a size change.
    TXNActionKey action = kTXNChangeStyleAction;
    for (ItemCount i = 0; i < count; ++i) {
        const TXNTypeAttributes& a = attrs[i];
        switch (a.tag) {
        case kTXNQDFontFamilyIDAttribute:
            style.font = SInt16(a.data.dataValue);
            mode |= kSteModeFont;
            action = kTXNChangeFontAction;
            break;
        case kTXNQDFontStyleAttribute:
            style.face = Style(a.data.dataValue);
            mode |= kSteModeFace | kSteModeReplaceFace;
            action = kTXNChangeStyleAction;
            break;
        case kTXNQDFontSizeAttribute:
            // Sizes arrive as 16.16 fixed numbers: 0x000C0000 is 12.
            style.size = SInt16(FixedRound(Fixed(a.data.dataValue)));
            mode |= kSteModeSize;
            action = kTXNChangeFontSizeAction;
            break;
        case kTXNQDFontColorAttribute:
            if (!a.data.dataPtr)
                return paramErr;
            std::memcpy(&style.color, a.data.dataPtr, sizeof(RGBColor));
            mode |= kSteModeColor;
            action = kTXNChangeFontColorAction;
            break;
        default:
            // Returned before the engine has been touched, so a bad tag leaves no attribute half
            // applied.
            return kTXNAttributeTagInvalidForRunErr;
        }
    }
    SInt32 a, b;
    if (o->plain) {
        a = 0;
        b = Length(*o);
    } else {
        Range(*o, start, end, &a, &b);
    }
    Focus focus(*o);
    Writable writable(*o);
    Begin(*o);
    SteInstance* inst = o->inst;
    if (a == b) {
        // A caret: the style of what is typed next (and of an empty text).
        OSErr err = SteSetTypingStyle(mode, &style, inst);
        Sync(*o, action);
        return err;
    }
    // The engine styles its selection; the range is selected for the change only.
    SInt32 selStart = inst->selStart, selEnd = inst->selEnd;
    // This reads the flag and turns it off in one call; it is put back after the styling. A plain
    // object loses nothing by this, because its range is already the whole text.
    SInt16 mono = SteFeatureFlag(kSteFeatureMonoStyled, 0, inst);
    // Written straight into the instance, so the borrowed selection is not shown as a selection
    // change.
    inst->selStart = a;
    inst->selEnd = b;
    OSErr err = SteSetStyle(mode, &style, inst);
    inst->selStart = std::min(selStart, Length(*o));
    inst->selEnd = std::min(selEnd, Length(*o));
    SteFeatureFlag(kSteFeatureMonoStyled, mono ? 1 : 0, inst);
    // If the range was not the real selection, it is drawn again now that the real one is back.
    if (selStart != a || selEnd != b)
        SteRedrawRange(a, b, false, nullptr, inst);
    Sync(*o, action);
    return err;
}

OSStatus TXNGetContinuousTypeAttributes(
    TXNObject o, TXNContinuousFlags* flags, ItemCount count, TXNTypeAttributes attrs[])
{
    if (!o || (count && !attrs))
        return paramErr;
    // Goes in as the attributes asked about and comes back with only those that are the same
    // throughout the selection, from which the flags are built.
    UInt16 mode = kSteModeFont | kSteModeFace | kSteModeSize | kSteModeColor;
    SteTextStyle s;
    SteContinuousStyle(&mode, &s, o->inst);
    if (flags) {
        TXNContinuousFlags none = 0;
        *flags = ((mode & kSteModeFont) ? TXNContinuousFlags(kTXNFontContinuousMask) : none)
            | ((mode & kSteModeSize) ? TXNContinuousFlags(kTXNSizeContinuousMask) : none)
            | ((mode & kSteModeFace) ? TXNContinuousFlags(kTXNStyleContinuousMask) : none)
            | ((mode & kSteModeColor) ? TXNContinuousFlags(kTXNColorContinuousMask) : none);
    }
    for (ItemCount i = 0; i < count; ++i) {
        TXNTypeAttributes& a = attrs[i];
        switch (a.tag) {
        case kTXNQDFontFamilyIDAttribute:
            // Narrowed to 16 unsigned bits first, so a negative font number does not spread its
            // sign: -1 is reported as 65535.
            a.data.dataValue = UInt32(UInt16(s.font));
            break;
        case kTXNQDFontStyleAttribute:
            a.data.dataValue = s.face;
            break;
        case kTXNQDFontSizeAttribute:
            // A size of zero or less stands for the default, so the default font size is reported
            // in its place.
            a.data.dataValue = UInt32(IntToFixed(s.size > 0 ? s.size : GetDefFontSize()));
            break;
        case kTXNQDFontColorAttribute:
            if (a.data.dataPtr)
                std::memcpy(a.data.dataPtr, &s.color, sizeof(RGBColor));
            break;
        default:
            return kTXNAttributeTagInvalidForRunErr;
        }
    }
    return noErr;
}

namespace {

// The engine's lines, and one more, empty, after a final CR.
SInt32 LineCount(const Object& o)
{
    SInt32 lines = std::max<SInt32>(SteCountLines(o.inst), 1);
    SInt32 lastStart = 0;
    SteGetLineRange(lines - 1, &lastStart, nullptr, o.inst);
    SInt32 len = Length(o);
    // For "ab" and a return, an engine line starting at 0 in a text of 3 makes the count 2. If the
    // engine already had a line starting at 3, lastStart would equal the length and nothing would
    // be added.
    if (len > 0 && SteTextOf(o.inst)[len - 1] == kSteCR && lastStart < len)
        ++lines;
    return lines;
}

} // namespace

OSStatus TXNGetLineMetrics(TXNObject o, UInt32 line, Fixed* width, Fixed* height)
{
    if (!o)
        return paramErr;
    SInt32 lines = LineCount(*o);
    if (line >= UInt32(lines))
        return kTXNOutsideOfLineErr;
    SInt32 engineLine = std::min<SInt32>(SInt32(line), std::max<SInt32>(SteCountLines(o->inst), 1) - 1);
    if (height)
        *height = IntToFixed(SInt16(SteGetHeight(engineLine, engineLine + 1, o->inst)));
    if (width)
        *width = SInt32(line) == engineLine ? IntToFixed(SInt16(SteGetLineWidth(engineLine, o->inst))) : 0;
    return noErr;
}

OSStatus TXNGetLineCount(TXNObject o, ItemCount* total)
{
    if (!o || !total)
        return paramErr;
    *total = ItemCount(LineCount(*o));
    return noErr;
}

OSStatus TXNPointToOffset(TXNObject o, Point p, TXNOffset* out)
{
    if (!o || !out)
        return paramErr;
    Focus focus(*o);
    UInt8 edge = 0;
    *out = TXNOffset(StePointToOffset(Point32 { p.v, p.h }, &edge, o->inst));
    return noErr;
}

OSStatus TXNOffsetToPoint(TXNObject o, TXNOffset offset, Point* out)
{
    if (!o || !out)
        return paramErr;
    Focus focus(*o);
    Point32 p;
    SInt16 lineHeight = 0;
    SteOffsetToPoint(Clamp(*o, offset), 0, &p, &lineHeight, o->inst);
    *out = Point { Clamp16(p.v), Clamp16(p.h) };
    return noErr;
}

// Changes only what is visible; the frame and the line breaks stay as they are.
void TXNSetViewRect(TXNObject o, const Rect* r)
{
    if (!o || !r)
        return;
    Rect32 v { r->top, r->left, r->bottom, r->right };
    SteSetViewRect(&v, o->inst);
}

// Keeps the top left corner and moves the other two edges, then lays the text out again.
void TXNResizeFrame(TXNObject o, UInt32 width, UInt32 height, TXNFrameID)
{
    if (!o)
        return;
    o->frame.right = SInt16(o->frame.left + SInt16(std::min<UInt32>(width, kMaxSInt16)));
    o->frame.bottom = SInt16(o->frame.top + SInt16(std::min<UInt32>(height, kMaxSInt16)));
    Focus focus(*o);
    ApplyFrame(*o);
}

void TXNSetFrameBounds(TXNObject o, SInt32 top, SInt32 left, SInt32 bottom, SInt32 right, TXNFrameID)
{
    if (!o)
        return;
    o->frame = Rect { SInt16(top), SInt16(left), SInt16(bottom), SInt16(right) };
    Focus focus(*o);
    ApplyFrame(*o);
}

void TXNKeyDown(TXNObject o, const EventRecord* ev)
{
    if (!o || !ev)
        return;
    UInt8 ch = UInt8(ev->message & charCodeMask);
    UInt16 modifiers = UInt16(ev->modifiers & (shiftKey | cmdKey | optionKey));
    Focus focus(*o);
    SteInstance* inst = o->inst;
    // Composed text is confirmed first, so the key acts on settled text and offsets.
    Begin(*o);
    bool shift = (ev->modifiers & shiftKey) != 0;
    if (ch == kSteKeyHome || ch == kSteKeyPageUp) { // to the start, extending with shift
        // With 4 to 7 selected, shift passes 7 and 0 here, and 4 and the length for End below.
        // Without shift both arguments are equal and leave a caret.
        SteSetSelection(shift ? inst->selEnd : 0, 0, inst);
        SteScrollToSelection(inst);
        return;
    }
    if (ch == kSteKeyEnd || ch == kSteKeyPageDown) {
        SteSetSelection(shift ? inst->selStart : Length(*o), Length(*o), inst);
        SteScrollToSelection(inst);
        return;
    }
    // Arrows are handled ahead of the read-only test, like the keys above, so a read-only text can
    // still be moved through. They change no text, so no Sync follows.
    if (ch >= kSteKeyLeft && ch <= kSteKeyDown) {
        SteKey(ch, modifiers, inst);
        return;
    }
    if (o->readOnly || (o->singleLine && ch == '\r'))
        return;
    SteKey(ch, modifiers, inst);
    // When the engine merges this key into its current typing action, Sync adds a change to the
    // last step; otherwise a new step begins.
    Sync(*o, kTXNTypingAction);
}

void TXNClick(TXNObject o, const EventRecord* ev)
{
    if (!o || !ev)
        return;
    Focus focus(*o);
    // Counts the typing done so far; unlike Begin, it does not confirm text that is still being
    // composed.
    Sync(*o, kTXNTypingAction);
    Point local = ev->where;
    GlobalToLocal(&local);
    SteClick(local, UInt16(ev->modifiers), ev->when, o->inst);
}

void TXNIdle(TXNObject o)
{
    if (!o || !o->focused)
        return;
    Focus focus(*o);
    UInt32 ticks = 0;
    SteIdle(&ticks, o->inst);
}

UInt32 TXNGetSleepTicks(TXNObject o)
{
    // Only a focused object with an empty selection has a caret to blink; any other state needs no
    // regular wake-up.
    if (o && o->focused && o->inst->selStart == o->inst->selEnd)
        return GetCaretTime();
    return kMaxSInt32;
}

void TXNFocus(TXNObject o, Boolean focused)
{
    if (!o || o->focused == bool(focused))
        return;
    o->focused = focused;
    Focus focus(*o);
    if (focused) {
        SteActivate(o->inst);
        if (o->echo) // what is composed would show; a password takes keys only
            SteDeactivateTSMDocument(o->inst);
    } else {
        SteDeactivate(o->inst);
    }
    // Losing the focus can confirm composed text, which is then counted as typing.
    Sync(*o, kTXNTypingAction);
}

void TXNAdjustCursor(TXNObject o, RgnHandle ioCursorRgn)
{
    if (!o || !o->window)
        return;
    Focus focus(*o);
    Point mouse;
    GetGlobalMouse(&mouse);
    // Over the text the cursor region becomes the text's area (the engine narrows an open
    // region to it); elsewhere the caller's region stays.
    RgnHandle area = NewRgn();
    SetRectRgn(area, -kMaxSInt16, -kMaxSInt16, kMaxSInt16, kMaxSInt16);
    if (SteAdjustCursor(mouse, area, o->inst)) {
        if (ioCursorRgn)
            CopyRgn(area, ioCursorRgn);
    } else {
        SetThemeCursor(kThemeArrowCursor);
    }
    DisposeRgn(area);
}

void TXNDraw(TXNObject o, GWorldPtr port)
{
    if (!o)
        return;
    Focus focus(*o);
    SteView* view = SteGetCurrentView(o->inst);
    if (!view)
        return;
    // The engine draws through its view's port, so that port is exchanged for the one call and
    // then put back. A null port draws where the object normally does.
    GrafPtr saved = view->port;
    if (port)
        view->port = port;
    SteUpdate(nullptr, o->inst);
    view->port = saved;
}

void TXNUpdate(TXNObject o) { TXNDraw(o, nullptr); }

void TXNForceUpdate(TXNObject o) { TXNDraw(o, nullptr); }

OSStatus TXNEchoMode(TXNObject o, UniChar echo, TextEncoding, Boolean on)
{
    if (!o)
        return paramErr;
    UInt8 c = 0;
    if (on)
        c = echo > 0 && echo < 0x80 ? UInt8(echo) : kRomanBullet; // anything else: the Roman bullet
    if (c == o->echo)
        return noErr;
    Focus focus(*o);
    SteHooks& h = o->inst->hooks;
    // The hooks are saved only when the echo goes from off to on. Saving them again on a change of
    // echo character would store the echo functions as the originals, and each would then call
    // itself. Such a change just updates the byte and lays out again.
    if (c && !o->echo) {
        o->textHooks = h;
        h.drawText = EchoDrawText;
        h.pixelToChar = EchoPixelToChar;
        h.charToPixel = EchoCharToPixel;
        h.lineBreak = EchoLineBreak;
        h.wordBreak = EchoWordBreak;
        if (o->focused)
            SteDeactivateTSMDocument(o->inst);
    } else if (!c) {
        // Only the five text hooks go back; the rest of the engine's table is left as it stands.
        h.drawText = o->textHooks.drawText;
        h.pixelToChar = o->textHooks.pixelToChar;
        h.charToPixel = o->textHooks.charToPixel;
        h.lineBreak = o->textHooks.lineBreak;
        h.wordBreak = o->textHooks.wordBreak;
        if (o->focused)
            SteActivateTSMDocument(o->inst);
    }
    o->echo = c;
    // The echo character has other widths than the text, so lines and positions must be worked out
    // afresh.
    SteRecalc(o->inst);
    return noErr;
}

OSStatus TXNCut(TXNObject o)
{
    if (!o)
        return paramErr;
    if (o->echo)
        return kTXNCopyNotAllowedInEchoModeErr;
    // Cutting from a read-only object copies and leaves the text alone.
    if (o->readOnly)
        return TXNCopy(o);
    if (o->inst->selStart == o->inst->selEnd)
        return noErr;
    Focus focus(*o);
    Begin(*o);
    OSErr err = SteCut(o->inst);
    Sync(*o, kTXNCutAction);
    return err;
}

OSStatus TXNCopy(TXNObject o)
{
    if (!o)
        return paramErr;
    if (o->echo)
        return kTXNCopyNotAllowedInEchoModeErr;
    // With nothing selected the clipboard keeps what it has, and the call still succeeds.
    if (o->inst->selStart == o->inst->selEnd)
        return noErr;
    return SteCopy(o->inst);
}

OSStatus TXNPaste(TXNObject o)
{
    if (!o)
        return paramErr;
    if (o->readOnly)
        return noErr;
    Focus focus(*o);
    Begin(*o);
    OSErr err = noErr;
    ScrapRef scrap = nullptr;
    Size unicodeSize = 0;
    if (o->echo && GetCurrentScrap(&scrap) == noErr
        && GetScrapFlavorSize(scrap, kScrapFlavorTypeUnicode, &unicodeSize) == noErr && unicodeSize > 0) {
        // A pasted password keeps the characters Roman lacks recognisable (see ExactRoman).
        std::u16string units(size_t(unicodeSize) / 2, u'\0');
        // Taken from the units and not from the flavor's size, so it matches the buffer: 7 bytes
        // give 3 units and 6 bytes.
        Size got = Size(units.size() * 2);
        if (GetScrapFlavorData(scrap, kScrapFlavorTypeUnicode, &got, units.data()) == noErr) {
            std::string text = ExactRoman(units);
            FlattenReturns(*o, text);
            err = Insert(*o, -1, -1, text, kSteInsertPaste);
            // Both temporary copies of the password, this one and the UTF-16 one below, are
            // overwritten before their memory is released.
            std::fill(text.begin(), text.end(), '\0');
        }
        std::fill(units.begin(), units.end(), u'\0');
    } else if (o->singleLine) { // the clipboard's text, its returns made spaces
        Handle h = NewHandle(0);
        if (qb::scrap::GetPlainText(h)) {
            std::string text(*h, size_t(GetHandleSize(h)));
            FlattenReturns(*o, text);
            err = Insert(*o, -1, -1, text, kSteInsertPaste);
        }
        DisposeHandle(h);
    } else {
        err = StePaste(o->inst);
        if (err == noTypeErr)
            err = noErr; // nothing to paste
    }
    // Names the change whichever way the text came in; if nothing was pasted there is no new
    // action and no step.
    Sync(*o, kTXNPasteAction);
    return err;
}

OSStatus TXNClear(TXNObject o)
{
    if (!o)
        return paramErr;
    // There is no echo test as in TXNCut, because clearing puts nothing on the clipboard.
    if (o->readOnly || o->inst->selStart == o->inst->selEnd)
        return noErr;
    Focus focus(*o);
    Begin(*o);
    OSErr err = SteClear(o->inst);
    Sync(*o, kTXNClearAction);
    return err;
}

OSStatus TXNConvertToPublicScrap()
{
    return noErr; // cut and copy already went to the clipboard
}

// Nothing to fetch ahead of time: TXNPaste reads the clipboard itself.
OSStatus TXNConvertFromPublicScrap() { return noErr; }

Boolean TXNIsScrapPastable()
{
    ScrapRef scrap = nullptr;
    Size size = 0;
    if (GetCurrentScrap(&scrap) != noErr)
        return false;
    return GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) == noErr
        || GetScrapFlavorSize(scrap, kScrapFlavorTypeUnicode, &size) == noErr;
}

void TXNUndo(TXNObject o)
{
    if (!o)
        return;
    Focus focus(*o);
    // Text being composed is confirmed first and so becomes the newest step, the one undone here.
    Begin(*o);
    if (o->undo.empty())
        return;
    Step step = o->undo.back();
    o->undo.pop_back();
    Writable writable(*o);
    // The step may cover several engine actions, and all must be undone for the two histories to
    // stay in line.
    for (SInt32 i = 0; i < step.actions; ++i)
        SteUndo(o->inst);
    // TXNClearActionChangeCount may have zeroed the count after the step was made, so a step of 3
    // changes against a count of 0 stays at 0 and does not wrap around.
    o->changes = o->changes >= step.changes ? o->changes - step.changes : 0;
    o->redo.push_back(step);
    // Undo moved the stack from, say, depth 3 to 2. With the old mark, a new action that brings it
    // back to 3 would not look like growth and would go uncounted.
    o->mark = Look(o->inst);
}

void TXNRedo(TXNObject o)
{
    if (!o)
        return;
    Focus focus(*o);
    Begin(*o);
    if (o->redo.empty())
        return;
    Step step = o->redo.back();
    o->redo.pop_back();
    Writable writable(*o);
    for (SInt32 i = 0; i < step.actions; ++i)
        SteRedo(o->inst);
    o->changes += step.changes;
    o->undo.push_back(step);
    // Without a fresh mark, the next Sync would take the redone actions for new ones, add a second
    // step for them and empty the redo list.
    o->mark = Look(o->inst);
}

Boolean TXNCanUndo(TXNObject o, TXNActionKey* action)
{
    if (!o)
        return false;
    // Typing since the last look may not have a step yet, so it is counted before the answer. The
    // action is written only when the result is true.
    Sync(*o, kTXNTypingAction);
    if (o->undo.empty())
        return false;
    if (action)
        *action = o->undo.back().action;
    return true;
}

Boolean TXNCanRedo(TXNObject o, TXNActionKey* action)
{
    if (!o)
        return false;
    Sync(*o, kTXNTypingAction);
    if (o->redo.empty())
        return false;
    if (action)
        *action = o->redo.back().action;
    return true;
}

ItemCount TXNGetChangeCount(TXNObject o)
{
    if (!o)
        return 0;
    Sync(*o, kTXNTypingAction);
    return o->changes;
}

// The steps are kept, so earlier changes can still be undone. The second argument is ignored and
// the whole count goes to zero.
void TXNClearActionChangeCount(TXNObject o, UInt32)
{
    if (o)
        o->changes = 0;
}

OSErr TXNDragTracker(
    TXNObject o, TXNFrameID, DragTrackingMessage message, WindowRef, DragReference drag, Boolean)
{
    if (!o || !drag)
        return paramErr;
    if (!Accepts(*o, drag))
        return dragNotAcceptedErr;
    Focus focus(*o);
    Point local;
    switch (message) {
    case kDragTrackingEnterWindow:
    case kDragTrackingInWindow:
        // Follows the pointer inside the window too: the highlight goes off as soon as the pointer
        // leaves the text's view.
        Hilite(*o, drag, PointerInView(*o, drag, &local));
        break;
    case kDragTrackingLeaveWindow:
    case kDragTrackingLeaveHandler:
        Hilite(*o, drag, false);
        break;
    default:
        break;
    }
    return noErr;
}

OSErr TXNDragReceiver(TXNObject o, TXNFrameID, WindowRef, DragReference drag, Boolean)
{
    if (!o || !drag)
        return paramErr;
    std::string text;
    Handle styl = nullptr;
    if (o->readOnly || o->echo || !DraggedText(*o, drag, &text, &styl)) {
        if (styl)
            DisposeHandle(styl);
        return dragNotAcceptedErr;
    }
    Focus focus(*o);
    // Taken down before the text changes, while the view still looks as it did when the highlight
    // was drawn.
    Hilite(*o, drag, false);
    FlattenReturns(*o, text);
    Point local;
    // Used when the pointer is not over the view: the text then goes in at the start of the
    // selection.
    SInt32 at = o->inst->selStart;
    if (PointerInView(*o, drag, &local)) {
        UInt8 edge = 0;
        at = StePointToOffset(Point32 { local.v, local.h }, &edge, o->inst);
    }
    Begin(*o);
    const OSType types[] = { FourCC("styl") };
    // Without a style handle the flavor count is 0 and the two arrays are not used. The handle
    // still belongs to this function, which disposes of it next.
    OSErr err = Insert(*o, at, at, text, 0, styl ? 1 : 0, types, &styl);
    if (styl)
        DisposeHandle(styl);
    // Leaves the dropped text selected: 5 bytes dropped at 3 select 3 to 8.
    SteSetSelection(at, std::min<SInt32>(at + SInt32(text.size()), Length(*o)), o->inst);
    Sync(*o, kTXNDropAction);
    return err;
}
