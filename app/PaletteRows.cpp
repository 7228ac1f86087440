#include "app/PaletteRows.h"

#include "app/BackgroundErrors.h"
#include "app/DocCommands.h"
#include "app/DocSwitcher.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "database/NoteDataBase.h"
#include "database/NoteFile.h"
#include "dialogs/DBInfoDialog.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/Switchboard.h"
#include "framework/UnicodeString.h"
#include "platform/events/events.h"
#include "platform/files/netfs.h"
#include "platform/fonts/fonts.h"
#include "platform/menus/menus.h"
#include "platform/process/processes.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/url/url.h"
#include "views/Alias.h"
#include "views/ColourIcon.h"
#include "views/FontMenu.h"
#include "views/MouseTracking.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr short kPinH = 6, kPinV = 9, kPinSize = 12, kPinSlop = 2;
constexpr short kArrowFromRight = 14, kArrowSize = 10, kArrowSlop = 3;
constexpr short kGrowZone = 8;
constexpr int16_t kControlKey = 0x1000;
constexpr short kNameH = 35, kNameV = 16, kStateH = 18;
constexpr short kLooseIconID = 3000, kPinnedIconID = 3001, kArrowIconID = 3002, kRemoteIconID = 3006;
constexpr short kRemoteFromRight = 32, kRemoteV = 7;
constexpr short kFirstStateIconID = 3003; // the images of the states 400, 401 and 402
constexpr short kRowMenuID = 6000;
constexpr short kDocStrings = 600;
constexpr short kHideWindowText = 13, kShowWindowText = 14, kCloseFileText = 35, kOpenFileText = 36;

std::vector<CDBPaneChore*> gRowChores;

bool RowCheck(bool held, const char* condition)
{
    if (!held)
        ReportAssertionFailure(condition, "CDBPane.cp", __LINE__);
    return held;
}

bool WaitsForFront() { return gInBackground || ModalWindowInFront(); }

// A note file of the older format opens read-only; it is told without opening it.
bool IsOlderNoteFile(const CFileRef& ref)
{
    CNoteFile file;
    file.Init(true, false);
    file.SpecifyFileRef(ref);
    return file.IsOldFormat();
}

bool InRect(Point p, short left, short top, short right, short bottom)
{
    return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
}

} // namespace

const std::vector<CDBPaneChore*>& PendingRowChores() { return gRowChores; }

void BringApplicationForward()
{
    if (!gInBackground)
        return;
    ProcessSerialNumber self { 0, kCurrentProcess };
    SetFrontProcess(&self);
}

void OpenPaletteNoteFile(CEditApp* app, CAlias* alias, const CFileRef* file)
{
    try {
        CFileRef ref;
        if (file)
            ref = *file;
        else
            alias->ResolveToFileRef(ref, true, nullptr);
        CFileSel selection(ref);
        app->OpenNoteFile(selection, false, false);
    } catch (const CException& e) {
        // Opening failures become the program's errors.
        if ((e.error == fnfErr || e.error == dirNFErr || e.error == nsvErr) && e.message == 0)
            RaiseException(1004, 0);
        if (e.error == kFileInTrashErr || e.error == kErrAliasTargetInTrash)
            RaiseException(1011, 0);
        if (e.error == userCanceledErr)
            RaiseException(kSilentErr, 0);
        throw;
    }
}

CDBPaneChore::~CDBPaneChore() { std::erase(gRowChores, this); }

void CDBPaneChore::Perform(int32_t*)
{
    if (WaitsForFront())
        return;
    if (gApplication)
        gApplication->RemoveIdleChore(this);
    std::unique_ptr<CDBPaneChore> self(this);
    CDBPane* target = row;
    row = nullptr;
    if (!target)
        return;
    switch (kind) {
    case kOpen:
        target->OpenDatabase();
        break;
    case kInfo:
        target->ShowDatabaseInfo();
        break;
    case kActivate:
        target->ActivateDocument();
        break;
    }
}

// ---- The row ----

CDBPane::CDBPane(CDocSwitcher* palette, CView* enclosure, short width, short v)
    : CPane(enclosure, palette, width, kPaletteRowHeight, -1, v, sizELASTIC, sizFIXEDTOP)
    , palette(palette)
{
    static const OSType kRowFlavors[] = { kRowDragFlavor, 0 };
    static const OSType kRowFileTypes[] = { kNoteFileType, kProtectedNoteFileType, 0 };
    SetWantsClicks(true);
    acceptsDrags = true;
    acceptedFlavors = kRowFlavors;
    acceptedFileTypes = kRowFileTypes;
    try {
        stateButton = new CDBButton(this, kStateH, 3, kFirstStateIconID);
    } catch (const CException&) {
        stateButton = nullptr; // without its image the row draws no state
    }
}

CDBPane::~CDBPane()
{
    // Chores aimed at this row are dropped.
    for (CDBPaneChore* chore : std::vector<CDBPaneChore*>(gRowChores)) {
        if (chore->GetRow() != this)
            continue;
        if (gApplication)
            gApplication->RemoveIdleChore(chore);
        delete chore;
    }
}

void CDBPane::GetFileRef(CFileRef& out)
{
    if (document) {
        if (!RowCheck(document->GetNoteFile() && document->GetNoteFile()->HasFileRef(), "theDoc->itsFile"))
            return;
        out = document->GetNoteFile()->GetFileRef();
        return;
    }
    if (!RowCheck(alias != nullptr, "itsAlias"))
        return;
    alias->ResolveToFileRef(out, true, nullptr);
}

void CDBPane::AttachDocument(CEditDoc* doc)
{
    if (!RowCheck((doc && !document) || !doc, "(aDoc && !theDoc) || !aDoc"))
        return;
    if (document && !doc)
        CancelDependency(document);
    document = doc;
    if (doc) {
        DependUpon(doc); // for its change of encryption
        CNoteFile* file = doc->GetNoteFile();
        RenewAlias();
        UpdateRemote();
        UpdateLabel();
        StateIconOfDocument(file);
    } else {
        active = hidden = false;
        documentFile.reset();
    }
    InvalidateFrame();
}

void CDBPane::RenewAlias()
{
    // Saving may have put the file in place anew: the alias names the file as it is now, found
    // by its folder and name.
    CNoteFile* file = document ? document->GetNoteFile() : nullptr;
    if (file && file->HasFileRef())
        documentFile = std::make_unique<CFileRef>(file->GetFileRef());
    if (!documentFile)
        return;
    FSSpec spec {};
    try {
        if (documentFile->GetFSSpec(&spec) == noErr)
            alias = std::make_unique<CAlias>(spec);
    } catch (const CException&) {
        // A file no alias can name (a name too long for one) keeps the row's old alias.
    }
}

void CDBPane::AttachAlias(std::unique_ptr<CAlias> newAlias)
{
    if (!RowCheck(!document, "!theDoc"))
        return;
    alias = std::move(newAlias);
    UpdateRemote();
    UpdateLabel();
    StateIconOfClosedFile();
    InvalidateFrame();
}

void CDBPane::UpdateRemote()
{
    // Nothing is mounted to find out: an alias off this computer or on an absent volume, or a
    // file on a network file system.
    remote = false;
    if (!alias)
        return;
    try {
        if (!alias->IsOnThisComputer() || !alias->IsVolumeMounted()) {
            remote = true;
            return;
        }
        CFileRef ref;
        alias->ResolveToFileRef(ref, true, nullptr);
        remote = qb::files::IsOnNetworkFileSystem(ref.GetPath());
    } catch (const CException&) {
        // A file that cannot be found on a mounted volume is not remote.
    }
}

void CDBPane::UpdateLabel()
{
    // The state button shows the file's label colour.
    if (!stateButton)
        return;
    short label = 0;
    try {
        CNoteFile* file = document ? document->GetNoteFile() : nullptr;
        if (file && file->HasFileRef()) {
            label = file->GetFileRef().GetLabel();
        } else if (!document && alias && !remote) {
            CFileRef ref;
            alias->ResolveToFileRef(ref, true, nullptr);
            label = ref.GetLabel();
        }
    } catch (const CException&) {
        // A file that cannot be found or read shows no label.
    }
    stateButton->iconLabel = label;
}

void CDBPane::StateIconOfClosedFile()
{
    // The file is looked at, never opened.
    short id = kRowIconPlain;
    CFileRef ref;
    try {
        if (alias && !remote) {
            alias->ResolveToFileRef(ref, true, nullptr);
            if (ref.GetFileType() == kProtectedNoteFileType)
                id = kRowIconEncrypted;
            else if (ref.IsLocked() || IsOlderNoteFile(ref))
                id = kRowIconReadOnly;
        }
    } catch (const CException&) {
        // A file that cannot be found shows the plain icon.
    }
    SetStateIcon(id);
}

void CDBPane::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    // The document's database was encrypted or decrypted (closing is told by the palette).
    if (document && provider == document && reason == kDocumentEncrypted && info) {
        if (*static_cast<const uint8_t*>(info))
            SetStateIcon(kRowIconEncrypted);
        else
            StateIconOfDocument(document->GetNoteFile());
        InvalidateFrame();
        return;
    }
    CPane::OnProviderChange(provider, reason, info);
}

void CDBPane::StateIconOfDocument(CNoteFile* file)
{
    SetStateIcon(file && file->IsEncrypted() ? kRowIconEncrypted
            : file && file->IsReadOnly()     ? kRowIconReadOnly
                                             : kRowIconPlain);
}

void CDBPane::SetStateIcon(short id)
{
    stateIcon = id;
    if (!stateButton)
        return;
    short image = short(kFirstStateIconID + id - kRowIconPlain);
    try {
        stateButton->SetIcon(image, image);
    } catch (const CException&) {
        // A missing image keeps the one shown.
    }
}

void CDBPane::SetActive(bool flag)
{
    active = flag;
    InvalidateFrame();
}

void CDBPane::SetHidden(bool flag)
{
    hidden = flag;
    if (flag)
        active = false;
    InvalidateFrame();
}

void CDBPane::SetPinned(bool flag)
{
    pinned = flag;
    InvalidateFrame();
}

void CDBPane::ActivateDocument()
{
    if (!document || !document->GetWindow())
        return;
    document->BringToFront();
}

void CDBPane::OpenDatabase()
{
    if (WaitsForFront()) {
        BringApplicationForward();
        QueueChore(CDBPaneChore::kOpen);
        return;
    }
    CEditApp* app = palette->GetApp();
    if (!app)
        return;
    bool openHidden = hidden;
    if (document) {
        CFileRef ref;
        GetFileRef(ref);
        OpenPaletteNoteFile(app, nullptr, &ref);
    } else if (RowCheck(alias != nullptr, "itsAlias")) {
        OpenPaletteNoteFile(app, alias.get(), nullptr);
    }
    // The opened document found this row through AddDocument. It opens hidden without the zoom
    // into its row showing a hidden palette.
    if (openHidden && document) {
        const bool paletteShown = palette->IsShown();
        document->SetWindowShown(false);
        if (!paletteShown && palette->IsShown())
            app->HandleCommand(cmdTogglePalette);
    }
}

void CDBPane::ShowDatabaseInfo()
{
    if (document) {
        document->ShowDBInfo();
        return;
    }
    if (!RowCheck(alias != nullptr, "itsAlias"))
        return;
    // A closed file is only read for the dialog, never opened as a document.
    CFileRef ref;
    alias->ResolveToFileRef(ref, true, nullptr);
    ShowDBInfoDialog(ClosedNoteFileInfo(ref));
}

bool CDBPane::RefersToFile(const CFileRef& file)
{
    if (document && document->GetNoteFile() && document->GetNoteFile()->HasFileRef())
        return document->GetNoteFile()->GetFileRef().IsSameFile(file);
    return alias && alias->RefersTo(file);
}

void CDBPane::CloseAndRemoveRow()
{
    if (document)
        document->HandleCommand(cmdClose);
    if (!document) // a refused close keeps the row
        palette->RemoveRow(this);
}

void CDBPane::QueueChore(int kind)
{
    auto* chore = new CDBPaneChore(this, CDBPaneChore::Kind(kind));
    gRowChores.push_back(chore);
    if (gApplication)
        gApplication->AddIdleChore(chore);
}

// ---- Clicks and commands ----

void CDBPane::HandleClickEvent(MouseInfo* info)
{
    Point32 frame {};
    WindowToFramePoint(info->where, frame);
    Rect32 bounds {};
    GetFrameRect(bounds); // a row moved in the palette keeps its frame's origin
    Point p { short(frame.v - bounds.top), short(frame.h - bounds.left) };
    short width = 0, height = 0;
    GetSize(width, height);
    if (ModalWindowInFront()) {
        if (info->clickCount == 1)
            BringApplicationForward();
        return;
    }
    if (p.h >= width - kGrowZone) {
        EventRecord press = gLastEvent; // the mouse-down, its point global
        if (CWindow* window = GetWindow())
            window->ResizeRecorded(&press);
        return;
    }
    if (!(info->modifiers & kControlKey)
        && InRect(p, kPinH - kPinSlop, kPinV - kPinSlop, kPinH + kPinSize + kPinSlop,
            kPinV + kPinSize + kPinSlop)) {
        SetPinned(!pinned);
        return;
    }
    short arrowH = width - kArrowFromRight;
    // A control-click, a click on the menu arrow or a press held still for half a second
    // opens the row's menu.
    if ((info->modifiers & kControlKey)
        || InRect(p, arrowH - kArrowSlop, kPinV - kArrowSlop, arrowH + kArrowSize + kArrowSlop,
            kPinV + kArrowSize + kArrowSlop)
        || PressHeldStill()) {
        PopUpRowMenu(p);
        return;
    }
    // A press that moves drags the row: to another place in the palette, or to a trash.
    trashedByDrag = false;
    if (StartDrag()) {
        if (trashedByDrag)
            DragEndedInTrash(); // the row is gone: nothing of it is touched after
        return;
    }
    if (gInBackground) {
        BringApplicationForward();
        QueueChore(document ? CDBPaneChore::kActivate : CDBPaneChore::kOpen);
        return;
    }
    if (document)
        ActivateDocument();
    else
        OpenDatabase();
}

bool CDBPane::PressHeldStill()
{
    // Only a button still down can be held (a click handled after its release is not).
    return Button() && WaitForMouseHold(true);
}

void CDBPane::PopUpRowMenu(Point)
{
    MenuRef menu = gMenuBar ? gMenuBar->GetMenuRef(kRowMenuID) : nullptr;
    if (!menu)
        return;
    for (long command = cmdRowShowHide; command <= cmdRowRemove; ++command) {
        short index = command == cmdRowShowHide ? (hidden ? kShowWindowText : kHideWindowText)
            : command == cmdRowOpenClose        ? (document ? kCloseFileText : kOpenFileText)
                                                : 0;
        if (index) {
            Str255 text;
            GetIndString(text, kDocStrings, index);
            if (text[0])
                gMenuBar->SetCommandText(command, text);
        }
        bool marked = false;
        if (IsRowCommandEnabled(command, &marked))
            gMenuBar->EnableCommand(command);
        else
            gMenuBar->DisableCommand(command);
        short menuID = 0, item = 0;
        MenuRef owner = nullptr;
        gMenuBar->ItemForCommand(command, &menuID, &owner, &item);
        if (owner)
            SetItemMark(owner, item, char(marked ? (command == cmdRowEncrypt ? 0xC3 : 0xA5) : 0));
    }
    MenuFontSave saved;
    SetMenuFontSaved(menu, 1, 10, saved);
    CalcMenuSize(menu);
    Rect32 frame {};
    GetFrameRect(frame);
    Rect global {};
    FrameToGlobalRect(frame, global);
    short arrowH = short(global.right - kArrowFromRight);
    long choice
        = PopUpMenuSelect(menu, short(global.top + kPinV - 1), short(arrowH + 6 - GetMenuWidth(menu) / 2), 1);
    RestoreMenuFont(saved);
    if (short(choice >> 16) == kRowMenuID && short(choice & 0xFFFF) > 0)
        DoRowCommand(gMenuBar->CommandForItem(kRowMenuID, short(choice & 0xFFFF)));
}

bool CDBPane::IsRowCommandEnabled(long command, bool* marked)
{
    if (marked)
        *marked = false;
    switch (command) {
    case cmdRowShowHide:
        return document && document->GetWindow();
    case cmdRowPin:
        if (marked)
            *marked = pinned;
        return true;
    case cmdRowEncrypt:
        if (marked)
            *marked = document ? document->GetNoteFile() && document->GetNoteFile()->IsEncrypted()
                               : stateIcon == kRowIconEncrypted;
        return document && document->GetNoteDataBase() && !document->GetNoteDataBase()->IsLockedDataBase();
    case cmdRowInfo:
    case cmdRowReveal:
    case cmdRowOpenClose:
    case cmdRowRemove:
        return true;
    default:
        return false;
    }
}

void CDBPane::DoRowCommand(long command)
{
    if (!IsRowCommandEnabled(command))
        return;
    switch (command) {
    case cmdRowShowHide:
        if (!document->GetWindow())
            break; // a document still being made or closing has no window to show
        if (hidden || !document->GetWindow()->IsVisible())
            ActivateDocument();
        else
            document->SetWindowShown(false);
        break;
    case cmdRowPin:
        SetPinned(!pinned);
        break;
    case cmdRowInfo:
        if (gInBackground) {
            BringApplicationForward();
            QueueChore(CDBPaneChore::kInfo);
        } else {
            ShowDatabaseInfo();
        }
        break;
    case cmdRowReveal: {
        CFileRef ref;
        GetFileRef(ref);
        qb::url::Reveal(ref.GetPath());
        break;
    }
    case cmdRowOpenClose:
        if (document)
            document->HandleCommand(cmdClose);
        else
            OpenDatabase();
        break;
    case cmdRowEncrypt:
        // The document's own command toggles its database's encryption (and asks for the
        // password); the state icon follows.
        document->HandleCommand(cmdEncipherNotes);
        StateIconOfDocument(document->GetNoteFile());
        InvalidateFrame();
        break;
    case cmdRowRemove:
        CloseAndRemoveRow();
        break;
    }
}

// ---- Drags ----

std::vector<uint8_t> CDBPane::MakeDragToken() const
{
    std::vector<uint8_t> token(sizeof(const CDBPane*));
    const CDBPane* self = this;
    std::memcpy(token.data(), &self, sizeof self);
    return token;
}

CDBPane* CDBPane::RowOfToken(const std::vector<uint8_t>& token, bool fromThisProcess)
{
    // The token is an address: it is honoured only from this process, and only when it names
    // a row of the palette now.
    if (!fromThisProcess || token.size() != sizeof(CDBPane*) || !gDocSwitcher)
        return nullptr;
    CDBPane* row = nullptr;
    std::memcpy(&row, token.data(), sizeof row);
    return gDocSwitcher->IndexOfRow(row) >= 0 ? row : nullptr;
}

uint8_t CDBPane::InsertionMarkAt(int32_t v)
{
    if (v < 0 || v >= kPaletteRowHeight)
        return insertionMark = 0;
    return insertionMark = v < kPaletteRowHeight / 2 ? 1 : 2;
}

bool CDBPane::DropRow(const std::vector<uint8_t>& token, bool fromThisProcess, int32_t v)
{
    CDBPane* row = RowOfToken(token, fromThisProcess);
    uint8_t mark = InsertionMarkAt(v);
    insertionMark = 0;
    if (!row || mark == 0)
        return false;
    palette->MoveRow(row, this, mark == 1);
    return true;
}

bool CDBPane::DropFile(const CFileRef& file, int32_t v)
{
    uint8_t mark = InsertionMarkAt(v);
    insertionMark = 0;
    OSType type = file.GetFileType();
    if (mark == 0 || (type != kNoteFileType && type != kProtectedNoteFileType))
        return false;
    palette->AddFile(file, this, mark == 1);
    return true;
}

void CDBPane::DragEndedInTrash() { CloseAndRemoveRow(); }

// ---- Drawing ----

void CDBPane::GetShownName(Str255 out)
{
    out[0] = 0;
    if (document && document->GetNoteFile()) {
        document->GetNoteFile()->GetName(out);
        return;
    }
    if (!alias)
        return;
    Str255 name;
    try {
        alias->GetTargetName(name, true);
    } catch (const CException&) {
        name[0] = 0;
    }
    if (AliasVolumeMounted()) {
        std::memcpy(out, name, name[0] + 1);
        return;
    }
    uint8_t n = std::min<uint8_t>(name[0], 253);
    out[0] = uint8_t(n + 2);
    out[1] = '(';
    std::memcpy(out + 2, name + 1, n);
    out[n + 2] = ')';
}

bool CDBPane::AliasVolumeMounted() const
{
    if (!alias)
        return true;
    try {
        return alias->IsVolumeMounted();
    } catch (const CException&) {
        return true; // found on no volume of its own: taken as it stands
    }
}

void CDBPane::DrawIfVisible(const Rect*)
{
    short width = 0, height = 0;
    GetSize(width, height);
    Rect frame { 0, 0, height, width };
    RGBColor face { 0xE8E8, 0xE8E8, 0xE8E8 }, shade { 0xC8C8, 0xC8C8, 0xC8C8 };
    RGBColor light { 0xFFFF, 0xFFFF, 0xFFFF }, dark { 0x8888, 0x8888, 0x8888 }, black { 0, 0, 0 };
    RGBForeColor(active ? &shade : &face);
    PaintRect(&frame);
    RGBForeColor(&black);
    FrameRect(&frame);
    // The bevel, sunken for the active row.
    RGBForeColor(active ? &dark : &light);
    MoveTo(1, short(height - 2));
    LineTo(1, 1);
    LineTo(short(width - 2), 1);
    RGBForeColor(active ? &light : &dark);
    LineTo(short(width - 2), short(height - 2));
    LineTo(1, short(height - 2));
    RGBForeColor(&black);
    DrawIcon(pinned ? kPinnedIconID : kLooseIconID, kPinH, kPinV - 4, kIconNormal);
    Str255 name;
    GetShownName(name);
    TextFont(1);
    TextSize(10);
    TextFace(document && !hidden ? bold : normal);
    RGBColor grey { 0x6000, 0x6000, 0x6000 };
    RGBForeColor(document ? &black : &grey);
    TruncString(short(width - (remote ? 68 : 54)), name, truncEnd);
    MoveTo(kNameH, kNameV);
    DrawString(name);
    TextFace(normal);
    RGBForeColor(&black);
    if (remote) // dimmed while nothing of the file can be reached
        DrawIcon(kRemoteIconID, short(width - kRemoteFromRight), kRemoteV,
            short(!document && !AliasVolumeMounted() ? kIconNormal | kIconDisabled : kIconNormal));
    DrawIcon(kArrowIconID, short(width - kArrowFromRight), kPinV, kIconNormal);
    if (insertionMark) {
        short v = insertionMark == 1 ? 0 : short(height - 3);
        Rect line { v, 0, short(v + 3), width };
        PenMode(patXor);
        RGBForeColor(&dark);
        PaintRect(&line);
        PenMode(patCopy);
        RGBForeColor(&black);
    }
}

void CDBPane::DrawIcon(short id, short h, short v, short state)
{
    CEIcon* icon = nullptr;
    try {
        icon = CEIcon::AcquireCachedIcon(id, id);
    } catch (const CException&) {
        return; // a missing icon leaves its place empty
    }
    icon->Draw(h, v, state, 0);
    CEIcon::ReleaseCachedIcon(icon);
}
