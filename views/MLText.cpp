// The system text pane: the framework's text operations over the system text object.
#include "views/MLText.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/Switchboard.h"
#include "platform/events/events.h"
#include "platform/icons/cursors.h"
#include "platform/memory/memory.h"
#include "platform/scrap/scrap.h"
#include "platform/sound/sound.h"
#include "views/Clipboard.h"
#include "views/DragDropHandler.h"
#include "views/ScrollPane.h"
#include "views/Window.h"

#include <cstring>
#include <vector>

// The pane whose click is being tracked, set around TXNClick in HandleClickEvent. The destructor
// clears it too, so it does not point at a deleted pane.
CMLText* gClickedMLText = nullptr;

namespace {

// What a text pane takes from drags and files unless its owner replaces the lists. Each list ends
// with a 0.
const OSType kTextFlavors[] = { FourCC("TEXT"), FourCC("utxt"), FourCC("RTF "), 0 };
const OSType kTextFileTypes[] = { FourCC("TEXT"), FourCC("ttro"), FourCC("utxt"), FourCC("RTF "), 0 };

// Turns a failed status into an exception. Where something must be undone first, the callers keep
// the status and pass it here afterwards.
void Check(OSStatus status)
{
    if (status != noErr)
        RaiseError(OSErr(status));
}

// Every task of the application's undo chain, oldest first.
template <class F> void ForEachTask(F&& fn)
{
    CTask* task = gApplication ? gApplication->GetLastTask() : nullptr;
    if (!task)
        return;
    // Rewinds to the first task, then goes forward past the starting one, so tasks that follow it
    // in the chain are reached as well. fn must not delete the task, because NextTask is read from
    // it afterwards.
    while (task->PrevTask())
        task = task->PrevTask();
    for (; task; task = task->NextTask())
        fn(task);
}

// The flavors of the clipboard, read into memory (a flavor that cannot be read is skipped).
struct SavedFlavor {
    ScrapFlavorType type;
    ScrapFlavorFlags flags;
    std::vector<uint8_t> data;
};

// An empty list asks for every flavor. The data is copied out because PutFlavors clears the
// clipboard before writing it back.
std::vector<SavedFlavor> ReadFlavors(const std::vector<ScrapFlavorType>& only)
{
    std::vector<SavedFlavor> saved;
    ScrapRef scrap = nullptr;
    if (GetCurrentScrap(&scrap) != noErr)
        return saved;
    UInt32 count = 0;
    GetScrapFlavorCount(scrap, &count);
    std::vector<ScrapFlavorInfo> info(count);
    if (count)
        GetScrapFlavorInfoList(scrap, &count, info.data());
    for (UInt32 i = 0; i < count; ++i) {
        if (!only.empty() && std::find(only.begin(), only.end(), info[i].flavorType) == only.end())
            continue;
        Size size = 0;
        if (GetScrapFlavorSize(scrap, info[i].flavorType, &size) != noErr)
            continue;
        SavedFlavor f { info[i].flavorType, info[i].flavorFlags, std::vector<uint8_t>(size_t(size)) };
        if (GetScrapFlavorData(scrap, info[i].flavorType, &size, f.data.data()) != noErr)
            continue;
        // The call sets size to what it really delivered, so the buffer is cut to match.
        f.data.resize(size_t(size));
        saved.push_back(std::move(f));
    }
    return saved;
}

void PutFlavors(const std::vector<SavedFlavor>& flavors)
{
    // Clearing starts a new scrap, so the reference has to be fetched after it; one taken before
    // would be out of date.
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    if (GetCurrentScrap(&scrap) != noErr)
        return;
    for (const SavedFlavor& f : flavors)
        PutScrapFlavor(scrap, f.type, f.flags, Size(f.data.size()), f.data.data());
}

} // namespace

// ---- CMLTextTask

CMLTextTask::CMLTextTask(CMLText* pane, short name, long before)
    : CTask(name)
{
    Init(pane, before);
}

CMLTextTask::~CMLTextTask()
{
    // Task and pane unlink each other: here the pane drops its pointers to the task, and the
    // pane's destructor makes its tasks forget the pane. Either may go first.
    if (itsPane)
        itsPane->ForgetTask(this);
}

// before is the text object's change count ahead of the edit. CanUndo measures against it.
void CMLTextTask::Init(CMLText* pane, long before)
{
    itsPane = pane;
    countBefore = before;
}

// Called after each edit of the run, so countAfter moves on while typing extends the same task.
void CMLTextTask::Apply()
{
    if (!itsPane)
        return;
    countAfter = long(TXNGetChangeCount(itsPane->GetTextObject()));
    NotifyTextChanged(true);
}

// The text object keeps the edits themselves; the task holds only change counts and asks the
// object to step back. The pane becomes the target first, so the user sees the change where it
// happens.
void CMLTextTask::ToggleUndone()
{
    CTask::ToggleUndone();
    if (!itsPane)
        return;
    itsPane->BecomeTarget(true);
    itsPane->FocusTextObject();
    TXNUndo(itsPane->GetTextObject());
    NotifyTextChanged(false);
}

void CMLTextTask::Redo()
{
    undone = false;
    if (!itsPane)
        return;
    itsPane->BecomeTarget(true);
    itsPane->FocusTextObject();
    TXNRedo(itsPane->GetTextObject());
    NotifyTextChanged(true);
}

// The task has something to undo while the count is above where it started. With countBefore 5, a
// count of 8 can be undone; at 5 this task has nothing left, even if the object could undo older
// edits.
bool CMLTextTask::CanUndo() const
{
    if (!itsPane)
        return false;
    TXNObject o = itsPane->GetTextObject();
    return long(TXNGetChangeCount(o)) > countBefore && TXNCanUndo(o, nullptr);
}

// The mirror of CanUndo: with countAfter 8, a count of 5 can be redone and a count of 8 cannot.
bool CMLTextTask::CanRedo() const
{
    if (!itsPane)
        return false;
    TXNObject o = itsPane->GetTextObject();
    return long(TXNGetChangeCount(o)) < countAfter && TXNCanRedo(o, nullptr);
}

// Takes the present count as the task's end, so CanRedo stays false until the count drops below
// it.
void CMLTextTask::Commit()
{
    if (itsPane)
        countAfter = long(TXNGetChangeCount(itsPane->GetTextObject()));
}

// The string index is the task's name index plus an offset for the action the object would undo or
// redo next: with a name index of 10, a paste gives 13. An action not listed gives 0, as does a
// failed check.
short CMLTextTask::GetUndoTextIndex(bool forRedo) const
{
    TXNActionKey action = 0;
    bool can = itsPane
        && (forRedo ? TXNCanRedo(itsPane->GetTextObject(), &action)
                    : TXNCanUndo(itsPane->GetTextObject(), &action));
    if (!FW_CHECK(can, "CMLTextTask"))
        return 0;
    short add = 0;
    switch (action) {
    case kTXNTypingAction:
        add = 1;
        break;
    case kTXNCutAction:
        add = 2;
        break;
    case kTXNPasteAction:
        add = 3;
        break;
    case kTXNClearAction:
        add = 4;
        break;
    case kTXNDropAction:
    case kTXNMoveAction:
        add = 5;
        break;
    case kTXNChangeFontAction:
    case kTXNChangeFontColorAction:
    case kTXNChangeFontSizeAction:
    case kTXNChangeStyleAction:
    case kTXNFontFeatureAction:
    case kTXNFontVariationAction:
        add = 6;
        break;
    case kTXNAlignLeftAction:
    case kTXNAlignCenterAction:
    case kTXNAlignRightAction:
        add = 7;
        break;
    default:
        return 0;
    }
    return short(nameIndex + add);
}

// inEffect is 1 after an edit or a redo and 0 after an undo, so dependents can tell the direction.
void CMLTextTask::NotifyTextChanged(bool inEffect)
{
    if (!itsPane)
        return;
    TextChangeInfo info;
    info.inEffect = inEffect ? 1 : 0;
    itsPane->BroadcastChange(kTextChanged, &info);
}

// ---- CTextEntryChore

void CTextEntryChore::Perform(int32_t*)
{
    // The pane's destructor clears itsOwner, so a chore that outlives its pane does nothing.
    if (itsOwner) {
        itsOwner->PostPendingUndoTask();
        itsOwner->ForgetChore();
    }
}

// ---- CMLText construction

CMLText::CMLText() { InitFields(); }

CMLText::CMLText(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl, long vEncl,
    uint8_t hSizing, uint8_t vSizing, short wrap, bool styled, bool drawInactive)
{
    InitFields();
    Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, wrap, styled, drawInactive);
}

void CMLText::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing, short wrap, bool styled, bool drawInactive)
{
    CGeneralText::Init(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing, wrap);
    // Both flags must be set before FinishInit, because CreateTextObject reads them to set up the
    // text object.
    itsStyled = styled;
    itsDrawInactive = drawInactive;
    FinishInit();
}

void CMLText::InitFromTemplate(CView* enclosure, CBureaucrat* supervisor, qb::ByteReader& data)
{
    // Goes to the panorama's template reader, and the pane starts as unstyled text.
    CPanorama::InitFromTemplate(enclosure, supervisor, data);
    itsTextObject = nullptr;
    itsStyled = false;
    FinishInit();
}

void CMLText::InitFields()
{
    itsTextObject = nullptr;
    itsTextCopy = nullptr;
    itsAlignCommand = cmdAlignDefault;
    itsTask = nullptr;
    itsEntryChore = nullptr;
    itsChangeCount = 0;
    acceptedFlavors = kTextFlavors;
    acceptedFileTypes = kTextFileTypes;
}

// The text object comes first: AdjustTextFrame returns without one, and MakeInactive would leave
// it with its focus unset.
void CMLText::FinishInit()
{
    if (itsStyled)
        SetTextFlag(kTextUniformLines, false);
    CreateTextObject();
    MakeInactive();
    AdjustTextFrame();
}

CMLText::~CMLText()
{
    if (gClickedMLText == this)
        gClickedMLText = nullptr;
    // Tasks on the undo chain keep working without their pane: they can no longer undo.
    ForEachTask([this](CTask* task) {
        if (auto* t = dynamic_cast<CMLTextTask*>(task); t && t->GetPane() == this)
            t->ForgetPane();
    });
    // Deleted after the tasks have forgotten the pane, since they reach the text object through
    // it.
    if (itsTextObject) {
        TXNDeleteObject(itsTextObject); // a password object wipes its text as it goes
        itsTextObject = nullptr;
    }
    // The application may still hold the chore, so it is cut loose rather than deleted here.
    if (itsEntryChore)
        itsEntryChore->itsOwner = nullptr;
    WipeTextCopy();
}

// Both pointers are checked, or PostUndoTask could go on with a deleted task.
void CMLText::ForgetTask(CMLTextTask* task)
{
    if (itsTask == task)
        itsTask = nullptr;
    if (itsLastTask == task)
        itsLastTask = nullptr;
}

void CMLText::WipeTextCopy()
{
    if (!itsTextCopy)
        return;
    // Disposing a handle does not clear its memory, so a password's copy is zeroed before it is
    // released.
    if (password)
        std::memset(*itsTextCopy, 0, size_t(GetHandleSize(itsTextCopy)));
    DisposeHandle(itsTextCopy);
    itsTextCopy = nullptr;
}

// The text object works in window coordinates, the ones FocusTextObject sets the port to, so its
// rectangles are given in them.
Rect CMLText::InteriorWindowRect()
{
    Rect32 interior;
    GetInteriorRect(interior);
    Rect r;
    FrameToWindowRect(interior, r);
    return r;
}

// ---- Own operations

void CMLText::SetPasswordMode(bool on)
{
    // The flag does more than change the echo: it also blocks cut, copy and drops, and has text
    // copies wiped.
    password = on;
    Check(TXNEchoMode(itsTextObject, on ? UniChar(0xA5) : 0, TextEncoding(0), on));
}

// Sets the port up for the text object, with the origin at (0, 0) so that port and window
// coordinates agree. The clip is shifted to stay over the same pixels: with a horizontal origin of
// 30, a clip from 30 to 130 becomes 0 to 100.
void CMLText::FocusTextObject()
{
    SetPreparedView();
    short h = 0, v = 0;
    GetPortOrigin(h, v);
    if (h || v) {
        RgnHandle clip = NewRgn();
        GetClip(clip);
        SetOrigin(0, 0);
        OffsetRgn(clip, short(-h), short(-v));
        SetClip(clip);
        DisposeRgn(clip);
    }
    // The port no longer matches what the prepared view set up. Forgetting it makes the next
    // SetPreparedView do its work again.
    ForgetPreparedView();
}

// The text object scrolls to its selection, so the selection is moved to the start, shown, and
// then put back without being shown.
void CMLText::ScrollToStart()
{
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    FocusTextObject();
    TXNSetSelection(itsTextObject, 0, 0);
    TXNShowSelection(itsTextObject, false);
    TXNSetSelection(itsTextObject, TXNOffset(start), TXNOffset(end));
}

void CMLText::RememberChangeCount() { itsChangeCount = long(TXNGetChangeCount(itsTextObject)); }

void CMLText::PostUndoTask(long before)
{
    if (!gApplication)
        return;
    CMLTextTask* task = nullptr;
    // The run is extended only while this pane's task is still the application's last one. A task
    // from elsewhere in between ends it, and the next edit starts a new task.
    if (itsLastTask && itsLastTask == gApplication->GetLastTask() && itsTask == itsLastTask) {
        task = itsTask; // typing continues the same undoable run
    } else {
        // CanUndo needs a count above before. When the edit did not raise the count, before is
        // lowered instead: 7 and 7 become 6 and 7.
        if (before == long(TXNGetChangeCount(itsTextObject)))
            --before;
        task = new CMLTextTask(this, CMLTextTask::kNameIndex, before);
        itsTask = task;
        itsLastTask = task;
    }
    NotifyTaskDone(task);
    task->Apply();
    // A password the user emptied leaves no copy of itself behind.
    if (password && itsTextCopy && GetTextLength() == 0) {
        std::memset(*itsTextCopy, 0, size_t(GetHandleSize(itsTextCopy)));
        SetHandleSize(itsTextCopy, 0);
    }
}

void CMLText::PostPendingUndoTask() { PostUndoTask(itsChangeCount); }

void CMLText::TextEntered(long countBefore)
{
    // The first entry since the last chore fixes the starting count. Entries starting at 4, 5 and
    // 6 before the chore runs become one task that goes back to 4.
    if (!itsEntryChore)
        itsChangeCount = countBefore;
    PostTextEntryChore();
}

void CMLText::PostTextEntryChore()
{
    // One chore at a time is enough, as it posts whatever has been entered by the time it runs.
    if (itsEntryChore || !gApplication)
        return;
    itsEntryChore = new CTextEntryChore(this);
    gApplication->AddUrgentChore(itsEntryChore);
}

void CMLText::MLTEApplyDefaultStyle()
{
    TXNObject scratch = nullptr;
    Check(TXNNewObject(nullptr, nullptr, nullptr, 0x400, kTXNTextEditStyleFrameType, FourCC("TEXT"),
        kTXNSystemDefaultEncoding, &scratch, nullptr, nullptr));
    RGBColor black { 0, 0, 0 };
    TXNTypeAttributes attrs[2];
    attrs[0].tag = kTXNQDFontStyleAttribute;
    attrs[0].size = kTXNQDFontStyleAttributeSize;
    attrs[0].data.dataValue = 0;
    attrs[1].tag = kTXNQDFontColorAttribute;
    attrs[1].size = kTXNQDFontColorAttributeSize;
    attrs[1].data.dataPtr = &black;
    OSStatus status = TXNSetTypeAttributes(scratch, 2, attrs, kTXNStartOffset, kTXNEndOffset);
    // The scratch object is deleted before the status is checked, or a raise would leave it
    // behind.
    TXNDeleteObject(scratch);
    Check(status);
}

// ---- Introduced operations

void CMLText::SetTextInactive(bool inactive, bool redraw)
{
    // With redraw off the pen is hidden around the focus change, so the caret and selection change
    // without showing. Hiding and showing must pair up.
    FocusTextObject();
    if (!redraw)
        HidePen();
    TXNFocus(itsTextObject, !inactive);
    if (!redraw)
        ShowPen();
    // The caret should start blinking at once, so the next idle is not put off.
    if (!inactive && redraw)
        gIdleSleepTicks = 0;
}

void CMLText::CreateTextObject()
{
    Rect frameRect = InteriorWindowRect();
    FocusTextObject();
    CWindow* window = GetWindow();
    // Drag procedures are not installed because the pane receives drags itself and passes them on
    // in DragEntered, DragMoved, DragExited and BeginDrop. The last argument makes this pane the
    // object's refCon.
    Check(TXNNewObject(nullptr, window ? window->GetMacWindow() : nullptr, &frameRect,
        kTXNSaveStylesAsSTYLResourceMask | kTXNDoNotInstallDragProcsMask, kTXNTextEditStyleFrameType,
        FourCC("TEXT"), kTXNMacOSEncoding, &itsTextObject, &itsFrameID, this));
    if (window)
        window->InstallEventHandlers();
    // An unstyled pane's object keeps one style and lets only text through the clipboard.
    TXNControlTag tags[4] = { kTXNDrawCaretWhenInactiveTag, kTXNDrawSelectionWhenInactiveTag,
        kTXNDrawingContextTag, kTXNPlainTextTag };
    TXNControlData data[4];
    // The values match the tags by position, so the two arrays must be changed together. Plain
    // text is the opposite of styled.
    data[0].uValue = itsDrawInactive;
    data[1].uValue = itsDrawInactive;
    data[2].pointer = window ? window->GetCGContext() : nullptr;
    data[3].uValue = !itsStyled;
    Check(TXNSetTXNObjectControls(itsTextObject, false, 4, tags, data));
    // refCon is the pane given to TXNNewObject, which is why the cast back is right. Confirmed
    // input arrives here and is gathered into an undo task by a chore.
    qb::systext::SetInputConfirmedProc(itsTextObject, [](TXNObjectRefcon refCon, ItemCount countBefore) {
        static_cast<CMLText*>(refCon)->TextEntered(long(countBefore));
    });
    RGBColor black { 0, 0, 0 };
    TXNTypeAttributes attrs[2];
    attrs[0].tag = kTXNQDFontStyleAttribute;
    attrs[0].size = kTXNQDFontStyleAttributeSize;
    attrs[0].data.dataValue = 0;
    attrs[1].tag = kTXNQDFontColorAttribute;
    attrs[1].size = kTXNQDFontColorAttributeSize;
    attrs[1].data.dataPtr = &black;
    TXNSetTypeAttributes(itsTextObject, 2, attrs, kTXNStartOffset, kTXNEndOffset);
    TXNFocus(itsTextObject, false);
    TXNClearActionChangeCount(itsTextObject, 0);
    // The default style above is no edit the user can undo.
    TXNSetData(itsTextObject, kTXNTextData, "", 0, kTXNStartOffset, kTXNEndOffset);
    // Read after the setup above, so the first undo task starts from the count of an empty, ready
    // object.
    itsChangeCount = long(TXNGetChangeCount(itsTextObject));
}

// Tests for memory before a large insertion by making a block of that size and freeing it. With
// 5000 of text, a growth of 3000 and 500 selected to be replaced, 2500 are asked for. Increases of
// up to 1000 are not tested. Failure raises before the text has been touched.
void CMLText::ReserveTextMemory(long growth, bool replacingSelection)
{
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    long length = GetTextLength();
    long after = length + growth - (replacingSelection ? end - start : 0);
    long difference = after - length;
    if (difference <= 1000)
        return;
    Handle probe = NewHandleCanFail(difference);
    if (!probe)
        RaiseError(memFullErr);
    DisposeHandle(probe);
}

void CMLText::AdjustTextFrame()
{
    // Resizing can come before the text object exists; FinishInit calls this again once it does.
    if (!itsTextObject)
        return;
    Rect r = InteriorWindowRect();
    TXNSetViewRect(itsTextObject, &r);
    // A wrap width sets the line length apart from the view: 500 in a view 200 wide gives lines
    // that run beyond it. Zero or less wraps to the view.
    short w = wrapWidth > 0 ? wrapWidth : short(r.right - r.left);
    TXNSetFrameBounds(itsTextObject, r.top, r.left, r.bottom, r.left + w, itsFrameID);
}

// ---- The abstract text pane

void CMLText::SetTextBytes(const void* bytes, long length, bool redraw)
{
    long old = GetTextLength();
    if (length > old)
        ReserveTextMemory(length - old, false);
    FocusTextObject();
    HidePen();
    // The status is kept until the pen is shown again, so a raise does not leave drawing hidden in
    // the port.
    OSStatus status
        = TXNSetData(itsTextObject, kTXNTextData, bytes, ByteCount(length), kTXNStartOffset, kTXNEndOffset);
    ShowPen();
    Check(status);
    if (password && length == 0)
        WipeTextCopy();
    if (redraw)
        InvalidateFrame();
}

// The pane owns the handle it returns: the next call, or the pane's end, disposes it. Callers must
// neither dispose it nor keep it. CopyTextRange gives a handle of the caller's own.
Handle CMLText::GetTextHandle()
{
    WipeTextCopy();
    Handle h = nullptr;
    Check(TXNGetData(itsTextObject, kTXNStartOffset, kTXNEndOffset, &h));
    itsTextCopy = h;
    return h;
}

// The caller owns the result. On failure it gets an empty handle in place of null, and a check
// fires if the range was not empty.
Handle CMLText::CopyTextRange(long start, long end)
{
    Handle h = nullptr;
    OSStatus status = TXNGetDataEncoded(itsTextObject, TXNOffset(start), TXNOffset(end), &h, kTXNTextData);
    if (status != noErr || !h || (GetHandleSize(h) == 0 && start != end)) {
        if (start != end)
            FW_CHECK(start == end, "CMLText");
        if (h)
            DisposeHandle(h);
        return NewHandle(0);
    }
    return h;
}

void CMLText::ReplaceStyledRange(const void* bytes, long length, bool redraw)
{
    // Nothing is replaced, so the whole length counts as growth.
    ReserveTextMemory(length, false);
    FocusTextObject();
    long start = 0, end = 0;
    GetSelectionRange(start, end);
    // The bytes go before the selection; the selected text stays after them.
    Check(TXNSetData(
        itsTextObject, kTXNTextData, bytes, ByteCount(length), TXNOffset(start), TXNOffset(start)));
    if (redraw)
        InvalidateFrame();
}

void CMLText::ApplyAttribute(const TXNTypeAttributes& attribute, bool fontOrSize)
{
    FocusTextObject();
    // In a styled pane the selection takes the attribute. An unstyled pane has one style, so its
    // whole text takes it.
    TXNOffset start = itsStyled ? kTXNUseCurrentSelection : kTXNStartOffset;
    TXNOffset end = itsStyled ? kTXNUseCurrentSelection : kTXNEndOffset;
    Check(TXNSetTypeAttributes(itsTextObject, 1, &attribute, start, end));
    // Inactive here also means not being the target. A read-only text goes back to its start after
    // a font or size change, which can shift its lines, and the focus is taken off again at the
    // end.
    bool inactive = !IsReallyActive() || gTarget != this;
    if (inactive && fontOrSize && !IsEditable())
        ScrollToStart();
    if (inactive)
        TXNFocus(itsTextObject, false);
}

void CMLText::SetFontNumber(short family)
{
    TXNTypeAttributes a;
    a.tag = kTXNQDFontFamilyIDAttribute;
    a.size = kTXNQDFontFamilyIDAttributeSize;
    // The step through UInt16 stops sign extension: a family of -1 becomes 0x0000FFFF, not
    // 0xFFFFFFFF.
    a.data.dataValue = UInt32(UInt16(family));
    ApplyAttribute(a, true);
}

void CMLText::SetFace(short face)
{
    TXNTypeAttributes a;
    a.tag = kTXNQDFontStyleAttribute;
    a.size = kTXNQDFontStyleAttributeSize;
    a.data.dataValue = UInt32(uint8_t(face));
    ApplyAttribute(a, false);
}

void CMLText::SetFontSize(short size)
{
    TXNTypeAttributes a;
    a.tag = kTXNQDFontSizeAttribute;
    a.size = kTXNFontSizeAttributeSize;
    // The size is a 16.16 fixed number: 12 points is 0x000C0000.
    a.data.dataValue = UInt32(Fixed(size) << 16);
    ApplyAttribute(a, true);
}

void CMLText::SetTextColor(const RGBColor& colour)
{
    // The attribute carries a pointer to the colour, so this copy has to live until ApplyAttribute
    // returns.
    RGBColor c = colour;
    TXNTypeAttributes a;
    a.tag = kTXNQDFontColorAttribute;
    a.size = kTXNQDFontColorAttributeSize;
    a.data.dataPtr = &c;
    ApplyAttribute(a, false);
}

void CMLText::SetAlignmentCommand(long command)
{
    itsAlignCommand = command;
    TXNControlTag tag = kTXNJustificationTag;
    TXNControlData data;
    // Any command other than right or centre falls back to the default alignment. It applies to
    // the whole object, not to the selection.
    data.sValue = command == cmdAlignRight ? kTXNFlushRight
        : command == cmdAlignCentre        ? kTXNCenter
                                           : kTXNFlushDefault;
    FocusTextObject();
    Check(TXNSetTXNObjectControls(itsTextObject, false, 1, &tag, &data));
}

// Adds the lines from first up to but not including last, and rounds once at the end: three lines
// of 12.25 make 36.75 and give 37, where rounding each would give 36. The 64-bit sum keeps long
// texts from overflowing the fixed format.
long CMLText::GetLinesHeight(long first, long last)
{
    long lines = GetLineCount();
    int64_t sum = 0;
    for (long line = std::max<long>(first, 0); line < last && line < lines; ++line) {
        Fixed w = 0, h = 0;
        if (TXNGetLineMetrics(itsTextObject, UInt32(line), &w, &h) != noErr)
            break;
        sum += h;
    }
    return long((sum + 0x8000) / 65536);
}

long CMLText::OffsetAtPoint(const Point32& framePoint)
{
    Point where;
    FrameToWindowPoint16(framePoint, where);
    FocusTextObject();
    TXNOffset offset = 0;
    Check(TXNPointToOffset(itsTextObject, where, &offset));
    return long(offset);
}

void CMLText::PointAtOffset(long offset, Point32& framePoint)
{
    Point where { 0, 0 };
    FocusTextObject();
    TXNOffsetToPoint(itsTextObject, TXNOffset(offset), &where);
    WindowToFramePoint(where, framePoint);
}

void CMLText::GetContinuousStyle(short& mode, TextStyleRecord& style)
{
    RGBColor colour { 0, 0, 0 };
    TXNTypeAttributes attrs[4];
    attrs[0].tag = kTXNQDFontFamilyIDAttribute;
    attrs[1].tag = kTXNQDFontStyleAttribute;
    attrs[2].tag = kTXNQDFontSizeAttribute;
    attrs[3].tag = kTXNQDFontColorAttribute;
    // The colour is returned through a pointer, so it must be in place before the call, unlike the
    // other three values.
    attrs[3].data.dataPtr = &colour;
    TXNContinuousFlags flags = 0;
    Check(TXNGetContinuousTypeAttributes(itsTextObject, &flags, 4, attrs));
    // mode goes in as the attributes wanted and comes out as those uniform over the selection.
    // Asking for font and size over mixed sizes returns the font alone, and style.tsSize keeps its
    // old value.
    short asked = mode;
    mode = 0;
    if ((asked & kStyleFont) && (flags & kTXNFontContinuousMask)) {
        mode |= kStyleFont;
        style.tsFont = short(attrs[0].data.dataValue);
    }
    if ((asked & kStyleFace) && (flags & kTXNStyleContinuousMask)) {
        mode |= kStyleFace;
        style.tsFace = uint8_t(attrs[1].data.dataValue);
    }
    if ((asked & kStyleSize) && (flags & kTXNSizeContinuousMask)) {
        mode |= kStyleSize;
        style.tsSize = short(Fixed(attrs[2].data.dataValue) >> 16);
    }
    if ((asked & kStyleColour) && (flags & kTXNColorContinuousMask)) {
        mode |= kStyleColour;
        style.tsColor = colour;
    }
}

// Sets caret and selection together and returns whether either was on, so a caller can put the
// setting back.
bool CMLText::ShowSelectionWhenInactive(bool show)
{
    TXNControlTag tags[2] = { kTXNDrawCaretWhenInactiveTag, kTXNDrawSelectionWhenInactiveTag };
    TXNControlData data[2];
    TXNGetTXNObjectControls(itsTextObject, 2, tags, data);
    bool was = data[0].uValue || data[1].uValue;
    data[0].uValue = data[1].uValue = show;
    TXNSetTXNObjectControls(itsTextObject, false, 2, tags, data);
    return was;
}

// The object's size is in bytes and a character takes two: 10 bytes are 5 characters.
long CMLText::GetTextLength() { return long(TXNDataSize(itsTextObject) / 2); }

long CMLText::GetLineCount()
{
    ItemCount lines = 0;
    Check(TXNGetLineCount(itsTextObject, &lines));
    return long(lines);
}

void CMLText::SetSelection(long start, long end, bool redraw)
{
    FocusTextObject();
    if (!redraw)
        HidePen();
    TXNSetSelection(itsTextObject, TXNOffset(start), TXNOffset(end));
    if (!redraw)
        ShowPen();
}

void CMLText::GetSelectionRange(long& start, long& end)
{
    TXNOffset a = 0, b = 0;
    TXNGetSelection(itsTextObject, &a, &b);
    start = long(a);
    end = long(b);
}

void CMLText::DoClipboardCommand(long command)
{
    FocusTextObject();
    switch (command) {
    case cmdCut:
    case cmdPlainCut:
    case cmdCopy:
    case cmdPlainCopy:
        if (password)
            break; // a password never reaches the clipboard
        if (gScrapDirector)
            gScrapDirector->ClearClipboard();
        else
            ClearCurrentScrap();
        // Cut and copy fill the text object's private scrap; the conversion after it makes the
        // result available to others. The clipboard was cleared first so that no old flavors stay
        // beside the new ones.
        Check(command == cmdCut || command == cmdPlainCut ? TXNCut(itsTextObject) : TXNCopy(itsTextObject));
        Check(TXNConvertToPublicScrap());
        if (command == cmdPlainCut || command == cmdPlainCopy) {
            // A plain cut or copy leaves plain text only.
            std::vector<SavedFlavor> text = ReadFlavors({ FourCC("TEXT"), FourCC("utxt") });
            // If no text flavor could be read, the clipboard is left as it is, since PutFlavors
            // would empty it.
            if (!text.empty())
                PutFlavors(text);
        }
        if (gScrapDirector) // the clipboard window shows what was cut or copied
            gScrapDirector->ShowContents();
        break;
    case cmdPaste:
        // The reverse of a copy: the public clipboard is brought into the private scrap, which is
        // what TXNPaste reads.
        Check(TXNConvertFromPublicScrap());
        Check(TXNPaste(itsTextObject));
        break;
    case cmdPlainPaste: {
        // The object takes only the clipboard's text, converted now (a styled pane's object is
        // plain for the paste); the clipboard itself is left as the user made it.
        TXNControlTag tag = kTXNPlainTextTag;
        TXNControlData plain, was;
        Check(TXNGetTXNObjectControls(itsTextObject, 1, &tag, &was));
        plain.uValue = 1;
        Check(TXNSetTXNObjectControls(itsTextObject, false, 1, &tag, &plain));
        Check(TXNConvertFromPublicScrap());
        OSStatus status = TXNPaste(itsTextObject);
        // The object's own setting goes back before the paste's status is checked, so a failed
        // paste does not leave a styled pane plain.
        TXNSetTXNObjectControls(itsTextObject, false, 1, &tag, &was);
        Check(status);
        break;
    }
    case cmdClear:
        Check(TXNClear(itsTextObject));
        break;
    default:
        break;
    }
    ScrollToSelection();
}

// ---- Inherited operations

void CMLText::HandleKeyDown(char character, uint8_t keyCode, EventRecord* event)
{
    // Command and control combinations are left to the general text pane and are not typed into
    // the text.
    if (event && (event->modifiers & (cmdKey | controlKey))) {
        CGeneralText::HandleKeyDown(character, keyCode, event);
        return;
    }
    EventRecord local {};
    if (!event) {
        local.what = keyDown;
        // A caller without an event gets one built in the system's layout, with the key code above
        // the character: key 0x24 with character 0x0D gives 0x240D.
        local.message = (UInt32(keyCode) << 8) | uint8_t(character);
        event = &local;
    }
    FocusTextObject();
    switch (keyCode) {
    case kHomeKeyCode:
    case kPageUpKeyCode:
    case kEndKeyCode:
    case kPageDownKeyCode:
        // These keys move through the text without editing it, so they work in a read-only pane
        // too and leave no undo task.
        TXNKeyDown(itsTextObject, event);
        return;
    case kLeftArrowKeyCode:
    case kRightArrowKeyCode:
    case kUpArrowKeyCode:
    case kDownArrowKeyCode:
        // Without clicks there is no selection for the user to move, so the arrow keys do nothing.
        if (wantsClicks) {
            TXNKeyDown(itsTextObject, event);
            BroadcastSelectionChanged();
        }
        return;
    default:
        if (!IsEditable())
            return;
        // The count before the key shows afterwards whether it edited anything. A key that changed
        // nothing posts no task.
        RememberChangeCount();
        TXNKeyDown(itsTextObject, event);
        if (long(TXNGetChangeCount(itsTextObject)) != itsChangeCount)
            PostPendingUndoTask();
        return;
    }
}

void CMLText::HandleCommand(long command)
{
    long before = long(TXNGetChangeCount(itsTextObject));
    if (command < 0) {
        // A negative command carries a menu choice with the menu ID in the high word: -((12 << 16)
        // | 3) gives menu 12. Choices from the font and size menus stop here.
        short menu = short((-command) >> 16);
        if (menu == kFontMenuID || menu == kSizeMenuID)
            return;
        CGeneralText::HandleCommand(command);
        return;
    }
    switch (command) {
    case cmdCut:
    case cmdPaste:
    case cmdClear:
    case cmdPlainCut:
    case cmdPlainPaste:
        // Cut, paste and clear change the text, so a read-only pane refuses them with a beep. Copy
        // enters below this test.
        if (!IsEditable()) {
            SysBeep(3);
            return;
        }
        [[fallthrough]];
    case cmdCopy:
    case cmdPlainCopy: {
        if (!FW_CHECK(wantsClicks == true, "CMLText"))
            return;
        if (password
            && (command == cmdCut || command == cmdCopy || command == cmdPlainCut
                || command == cmdPlainCopy)) {
            SysBeep(3);
            return;
        }
        DoClipboardCommand(itsStyled ? command : PlainClipboardCommand(command));
        // Copying makes no task, and neither does a cut or clear that changed nothing. before was
        // read on entry, ahead of the edit.
        if (command != cmdCopy && command != cmdPlainCopy && long(TXNGetChangeCount(itsTextObject)) != before)
            PostUndoTask(before);
        return;
    }
    case cmdPlain:
    case cmdBold:
    case cmdItalic:
    case cmdUnderline:
    case cmdOutline:
    case cmdShadow:
    case cmdCondense:
    case cmdExtend:
    case cmdAlignRight:
    case cmdAlignDefault:
    case cmdAlignCentre:
        // Style and alignment commands end here and are not passed up, so neither the general text
        // pane nor its supervisors act on them.
        return;
    default:
        CGeneralText::HandleCommand(command);
        return;
    }
}

void CMLText::LowerIdleSleep(int32_t* ticks)
{
    // Gives the object time to blink its caret, then lowers the sleep to what it needs. The
    // smaller value wins, so a shorter sleep that someone else asked for is kept.
    if (wantsClicks && IsReallyVisible()) {
        FocusTextObject();
        TXNIdle(itsTextObject);
        *ticks = int32_t(std::min<UInt32>(UInt32(*ticks), TXNGetSleepTicks(itsTextObject)));
    }
}

void CMLText::EnableMenuCommands()
{
    if (IsEditable() && TXNIsScrapPastable() && gMenuBar) {
        gMenuBar->EnableCommand(cmdPaste);
        gMenuBar->EnableCommand(cmdPlainPaste);
    }
    CGeneralText::EnableMenuCommands();
    // Comes after the inherited call, so whatever that enabled for cut and copy is switched off
    // again for a password.
    if (password && gMenuBar) {
        for (long c : { long(cmdCut), long(cmdCopy), long(cmdPlainCut), long(cmdPlainCopy) })
            gMenuBar->DisableCommand(c);
    }
}

void CMLText::MakeActive()
{
    CGeneralText::MakeActive();
    // The pane can be made active or inactive before CreateTextObject has run, and then there is
    // no object to focus.
    if (itsTextObject) {
        FocusTextObject();
        TXNFocus(itsTextObject, true);
    }
}

void CMLText::MakeInactive()
{
    CGeneralText::MakeInactive();
    if (itsTextObject) {
        FocusTextObject();
        TXNFocus(itsTextObject, false);
    }
}

void CMLText::HandleClickEvent(MouseInfo* info)
{
    // Other buttons go to the inherited handler; the text object deals with the first button
    // alone.
    if (info->button != 1) {
        CGeneralText::HandleClickEvent(info);
        return;
    }
    gClickedMLText = this;
    FocusTextObject();
    TXNClick(itsTextObject, &gLastEvent);
    gClickedMLText = nullptr;
    // TXNClick follows the mouse until the release, so the release is recorded here by hand,
    // starting from the press.
    gLastMouseUp = *info;
    gLastMouseUp.isUp = true;
    gLastMouseUp.when = TickCount();
    gLastMouseUp.where = gLastEvent.where;
    BroadcastSelectionChanged();
}

void CMLText::SetDefaultCursor(Point where, RgnHandle region)
{
    if (!wantsClicks)
        return;
    // Only an active pane lets the text object choose the cursor; an inactive one shows the arrow.
    if (IsReallyActive()) {
        FocusTextObject();
        TXNAdjustCursor(itsTextObject, region);
    } else {
        InitCursor();
    }
    (void)where;
}

void CMLText::DrawIfVisible(const Rect*)
{
    FocusTextObject();
    TXNDraw(itsTextObject, nullptr);
}

void CMLText::ResizeFrame(const Rect& delta)
{
    CGeneralText::ResizeFrame(delta);
    // The text object keeps its own view and frame rectangles, which do not follow the pane by
    // themselves.
    AdjustTextFrame();
}

void CMLText::ScrollToSelection()
{
    FocusTextObject();
    TXNShowSelection(itsTextObject, false);
}

// ---- Drop target

bool CMLText::CanAcceptDrag(Point windowPoint)
{
    // The password test also covers drags from other places: a password field takes no dropped
    // text.
    return IsEditable() && !password && CGeneralText::CanAcceptDrag(windowPoint);
}

void CMLText::GetDropHiliteRgn(RgnHandle region)
{
    // Inside a scroll pane the highlight goes round the scroll pane's interior, as the text pane
    // is only what shows through it.
    auto* scroll = dynamic_cast<CScrollPane*>(itsEnclosure);
    Rect r;
    if (scroll) {
        Rect32 interior;
        scroll->GetInteriorRect(interior);
        scroll->FrameToWindowRect(interior, r);
    } else {
        r = InteriorWindowRect();
    }
    RectRgn(region, &r);
}

void CMLText::DragEntered(CDragDropHandler* handler)
{
    FocusTextObject();
    // Tells the text object whether the drag began in some other view. BeginDrop works it out the
    // same way.
    bool other = gDragSourceView != this;
    WindowRef w = handler->GetWindow() ? handler->GetWindow()->GetMacWindow() : nullptr;
    auto* drag = reinterpret_cast<DragReference>(handler->theDrag);
    // The object expects the sequence the Drag Manager sends, entering the handler and then the
    // window, so both messages are passed on from this single call.
    TXNDragTracker(itsTextObject, itsFrameID, kDragTrackingEnterHandler, w, drag, other);
    TXNDragTracker(itsTextObject, itsFrameID, kDragTrackingEnterWindow, w, drag, other);
}

void CMLText::DragMoved(Point, CDragDropHandler* handler)
{
    FocusTextObject();
    WindowRef w = handler->GetWindow() ? handler->GetWindow()->GetMacWindow() : nullptr;
    TXNDragTracker(itsTextObject, itsFrameID, kDragTrackingInWindow, w,
        reinterpret_cast<DragReference>(handler->theDrag), gDragSourceView != this);
}

void CMLText::DragExited(CDragDropHandler* handler)
{
    FocusTextObject();
    WindowRef w = handler->GetWindow() ? handler->GetWindow()->GetMacWindow() : nullptr;
    TXNDragTracker(itsTextObject, itsFrameID, kDragTrackingLeaveWindow, w,
        reinterpret_cast<DragReference>(handler->theDrag), gDragSourceView != this);
}

short CMLText::GetDropAction(CDragDropHandler* handler)
{
    // Once the source has changed, a move within it no longer holds, so the flag is cleared before
    // it is read and the drop becomes a copy.
    if (gDragSourceChanged)
        handler->ClearMoveWithinSource();
    return handler->IsMoveWithinSource() ? kDropActionMove : kDropActionCopy;
}

short CMLText::BeginDrop(CDragDropHandler* handler)
{
    FocusTextObject();
    // The count must be taken before the text object receives the drop, as PostPendingUndoTask
    // uses it as the start of the undo task.
    RememberChangeCount();
    WindowRef w = handler->GetWindow() ? handler->GetWindow()->GetMacWindow() : nullptr;
    OSErr err = TXNDragReceiver(itsTextObject, itsFrameID, w,
        reinterpret_cast<DragReference>(handler->theDrag), gDragSourceView != this);
    // A refusal is an ordinary answer and returns without an exception or an undo task. Other
    // errors raise.
    if (err == dragNotAcceptedErr)
        return kDropRefused;
    Check(err);
    PostPendingUndoTask();
    return kDropDeliverItems;
}
