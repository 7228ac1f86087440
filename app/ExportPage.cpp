// Exporting the current page (Save As) and the export dialog with its creator pop-up.
#include "app/AppGlobals.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "app/ExportDialog.h"
#include "database/Entry.h"
#include "database/ExportFile.h"
#include "database/FlavoredData.h"
#include "database/Page.h"
#include "database/Preferences.h"
#include "framework/Exceptions.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/forks.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "platform/scrap/flavor_mime.h"
#include "platform/text/utf.h"
#include "rtf/rtf.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/SteText.h"
#include "textpanes/StyledTextFile.h"
#include "views/DialogLibrary.h"
#include "views/FileUtilities.h"
#include "views/GeneralText.h"

#include <algorithm>
#include <memory>
#include <unistd.h>

using qb::flavors::kRTF;
using qb::flavors::kText;

namespace {

constexpr short kDocStrings = 600, kExportPrompt = 10;
// The creator resources are numbered without gaps from this ID: BuildCreatorMenu stops at the
// first ID that is not found.
constexpr ResID kFirstCreatorResource = 400;
constexpr size_t kMaxCreators = 30;
constexpr long cmdDialogOK = 100;

// `userData` must be the state whose address ExportTextDialog passes to PutFile; the cast has no
// check.
void ExportOptionHook(short item, DialogRecord* dialog, short firstItem, void* userData)
{
    ExportOptionHit(item, dialog, firstItem, *static_cast<ExportDialogState*>(userData));
}

// The three radio buttons, the pop-up and the check box show the state.
void ShowExportState(DialogRecord* dialog, short f, const ExportDialogState& state)
{
    if (!dialog)
        return;
    // The radio buttons are the items f to f + 2 in the order of the Choice values, so a new order
    // in the dialog needs the same order in the enum.
    for (short r = 0; r < 3; ++r)
        SetDialogItemValue(dialog, short(f + r), state.choice == r ? 1 : 0);
    SetDialogItemValue(dialog, short(f + 5), state.popupItem);
    // Item f + 6 is touched only when the dialog was run with its check box.
    if (state.withOption)
        SetDialogItemValue(dialog, short(f + 6), state.option ? 1 : 0);
}

// Asks for another creator starting from the current one: false when not confirmed.
bool AskOtherCreator(ExportDialogState& state)
{
    // A Pascal string: the length 4, then the creator's bytes, highest first.
    Str255 text;
    text[0] = 4;
    for (int i = 0; i < 4; ++i)
        text[1 + i] = uint8_t(state.otherCreator >> (24 - 8 * i));
    // On cancel the state still holds the old creator, since it is assigned only at the end.
    if (AskText(kOtherCreatorDialog, text) != cmdDialogOK)
        return false;
    OSType creator = 0;
    // Exactly four characters are taken: a short entry is filled with spaces ("ab" becomes 'ab  ')
    // and a longer one is cut.
    for (int i = 0; i < 4; ++i)
        creator = creator << 8 | (i < text[0] ? text[1 + i] : uint8_t(' '));
    state.otherCreator = creator;
    return true;
}

} // namespace

OSType ExportDialogState::CreatorOfItem(short item) const
{
    // Menu items count from 1: with three creators, item 3 gives creators[2], while item 5, the
    // last, falls through to the typed creator.
    if (item >= 1 && size_t(item) <= creators.size())
        return creators[size_t(item - 1)];
    return otherCreator;
}

ExportDialogState& TheExportDialog()
{
    static ExportDialogState state;
    return state;
}

void CEditApp::BuildCreatorMenu()
{
    // The old menu leaves the menu list before it is disposed of, so the list never holds a dead
    // handle, and the new one starts without the creators inserted last time.
    if (MenuRef old = GetMenuHandle(kCreatorMenuID)) {
        DeleteMenu(kCreatorMenuID);
        DisposeMenu(old);
    }
    MenuRef menu = GetMenu(kCreatorMenuID);
    // ResError can report no error though the menu is missing; resNotFound then makes sure that a
    // real error is raised.
    if (!menu)
        RaiseError(ResError() ? ResError() : OSErr(resNotFound));
    ExportDialogState& state = TheExportDialog();
    state.creators.clear();
    for (ResID id = kFirstCreatorResource; state.creators.size() < kMaxCreators; ++id) {
        Handle h = GetResource(FourCC("Crea"), id);
        if (!h)
            break;
        // Too short to hold a creator: the ID is passed over and takes no menu item, so menu and
        // vector stay in step.
        if (GetHandleSize(h) < 4)
            continue;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(*h);
        state.creators.push_back(OSType(b[0]) << 24 | OSType(b[1]) << 16 | OSType(b[2]) << 8 | b[3]);
        short resID;
        ResType type;
        Str255 name;
        GetResInfo(h, &resID, &type, name);
        // An unnamed creator still gets an item, shown as a blank, because item numbers are
        // indexes into `creators`.
        if (name[0] == 0) {
            name[0] = 1;
            name[1] = ' ';
        }
        short item = short(state.creators.size());
        // InsertMenuItem reads characters such as "/" or "(" as commands, so a blank goes in first
        // and SetMenuItemText then sets the name literally.
        const unsigned char placeholder[] = { 1, ' ' };
        // Inserting after item - 1 puts the creators, in order, above the menu's own items;
        // OtherItem() counts on two of those following.
        InsertMenuItem(menu, placeholder, short(item - 1));
        SetMenuItemText(menu, item, name);
    }
    // hierMenu puts the menu into the list without showing it in the menu bar; the next build
    // finds it there by its ID.
    InsertMenu(menu, hierMenu);
}

void ExportTextDialog(
    CFileSel& selection, ConstStr255Param prompt, ConstStr255Param defaultName, bool withOption)
{
    // This comes first because it fills `creators`, which the search below and OtherItem() depend
    // on.
    if (CEditApp* app = EditApp())
        app->BuildCreatorMenu();
    ExportDialogState& state = TheExportDialog();
    Str255 name;
    std::copy(defaultName, defaultName + defaultName[0] + 1, name);
    MakeLegalFileName(name);
    // Without a preferences file the settings live in this local, and the choice stored at the end
    // is lost on return.
    prefrecords::Settings fallback;
    prefrecords::Settings& prefs = gPrefFile ? gPrefFile->settings : fallback;
    // Plain text and RTF share this creator and differ by type; with another creator the stored
    // type is not looked at.
    if (prefs.exportCreator == kPlainTextCreator) {
        state.choice = prefs.exportType == kRTF ? ExportDialogState::kRTF : ExportDialogState::kPlainText;
    } else {
        state.choice = ExportDialogState::kOtherCreator;
        auto at = std::find(state.creators.begin(), state.creators.end(), prefs.exportCreator);
        // A listed creator selects its item (index 2 is item 3); an unlisted one becomes the typed
        // creator under the last item, which is item 7 with five creators.
        if (at != state.creators.end()) {
            state.popupItem = short(at - state.creators.begin() + 1);
        } else {
            state.popupItem = state.OtherItem();
            state.otherCreator = prefs.exportCreator;
        }
    }
    // For plain text and RTF the item is left from the previous run and may lie beyond a menu that
    // has since become shorter.
    if (state.popupItem < 1 || state.popupItem > state.OtherItem())
        state.popupItem = 1;
    state.option = prefs.exportOption != 0;
    state.withOption = withOption;
    selection.PutFile(prompt, CString(name), kText, kExportDialogCreator,
        withOption ? kExportItemsWithOption : kExportItems, ExportOptionHook, &state);
    // After a cancel the preferences stay as they were, and the next run takes its choice from
    // them again.
    if (selection.GetKind() == CFileSel::kTypeNone || !selection.IsValid())
        return;
    switch (state.choice) {
    case ExportDialogState::kPlainText:
        prefs.exportType = kText;
        prefs.exportCreator = kPlainTextCreator;
        break;
    // RTF is stored with the plain text creator, the pair the test at the start of this function
    // expects.
    case ExportDialogState::kRTF:
        prefs.exportType = kRTF;
        prefs.exportCreator = kPlainTextCreator;
        break;
    case ExportDialogState::kOtherCreator:
        prefs.exportType = kText;
        prefs.exportCreator = state.CreatorOfItem(state.popupItem);
        break;
    }
    prefs.exportOption = state.option ? 1 : 0;
}

void ExportOptionHit(short item, DialogRecord* dialog, short f, ExportDialogState& state)
{
    if (item != -1) {
        short r = short(item - f);
        // Hits on the dialog's other items are ignored.
        if (r < 0 || r > 6)
            return;
        switch (r) {
        // Items f + 3 and f + 4 act like the first two radio buttons: 4 selects RTF here, 3
        // reaches the default case with 0.
        case 1:
        case 4:
            state.choice = ExportDialogState::kRTF;
            break;
        case 5: {
            short value = dialog ? GetDialogItemValue(dialog, short(f + 5)) : state.popupItem;
            // The question comes before any change, so on cancel `popupItem` still holds the item
            // to go back to.
            if (value == state.OtherItem() && !AskOtherCreator(state)) {
                ShowExportState(dialog, f, state); // the pop-up goes back
                return;
            }
            // The item before the last is no creator: with three creators, item 4 is refused and
            // the previous item stays, though the choice still becomes the other creator.
            if (value >= 1 && value <= state.OtherItem() && value != state.OtherItem() - 1)
                state.popupItem = value;
            state.choice = ExportDialogState::kOtherCreator;
            break;
        }
        case 2:
            state.choice = ExportDialogState::kOtherCreator;
            break;
        case 6:
            state.option = !state.option;
            break;
        default:
            state.choice = ExportDialogState::kPlainText;
            break;
        }
    }
    ShowExportState(dialog, f, state);
}

std::string ExportPathFor(const std::string& path, OSType type)
{
    // Only the last path component is searched, so a dot in a folder name does not count as an
    // extension.
    size_t slash = path.rfind('/');
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = leaf.rfind('.');
    // An existing extension is kept even if it does not fit the type. A leading dot is not one:
    // ".notes" becomes ".notes.txt".
    if (dot != std::string::npos && dot > 0 && dot + 1 < leaf.size())
        return path;
    const char* extension = type == kRTF ? "rtf" : "txt";
    // A name that ends in a dot takes the extension after that dot, not a second one.
    if (dot != std::string::npos && dot > 0 && dot + 1 == leaf.size())
        return path + extension;
    return path + "." + extension;
}

std::string PlainTextExportBytes(CFlavoredText& text)
{
    bool isCopy = false;
    // `isCopy` tells who owns the handle: only a copy is disposed of here, otherwise it still
    // belongs to `text`.
    Handle h = text.GetFlavorHandle(kText, &isCopy);
    if (!h)
        return {};
    std::string utf8 = qb::text::RomanToUTF8(*h, size_t(GetHandleSize(h)));
    if (isCopy)
        DisposeHandle(h);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        // CR and CRLF each become one LF: "a\r\nb\rc" gives "a\nb\nc". Going byte by byte cannot
        // split a character, as UTF-8 uses no byte below 0x80 inside longer sequences.
        if (utf8[i] == '\r') {
            out += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// ---- The document ------------------------------------------------------------------------------

void CEditDoc::AskSaveFile(CFileSel& selection)
{
    Str255 prompt, name = { 0 };
    GetIndString(prompt, kDocStrings, kExportPrompt);
    if (CGeneralText* title = GetTitleField()) {
        if (Handle h = title->GetTextHandle()) {
            // The title is cut to 31 bytes; without a title the name stays empty.
            name[0] = uint8_t(std::min<long>(31, GetHandleSize(h)));
            std::memcpy(name + 1, *h, name[0]);
        }
    }
    ExportTextDialog(selection, prompt, name, false);
}

// The selection gives only the path; type and creator come from the preferences, where
// ExportTextDialog stored them.
bool CEditDoc::SaveToFile(CFileSel& selection) { return ExportCurrentPage(selection.GetFileRef().GetPath()); }

bool CEditDoc::ExportCurrentPage(const std::string& chosenPath)
{
    if (!FW_CHECK(curPage, "curPage"))
        return false;
    prefrecords::Settings fallback;
    const prefrecords::Settings& prefs = gPrefFile ? gPrefFile->settings : fallback;
    // Any stored type other than RTF counts as text, and a zero creator as plain text.
    const OSType type = prefs.exportType == kRTF ? kRTF : kText;
    const OSType creator = prefs.exportCreator ? prefs.exportCreator : kPlainTextCreator;
    uint8_t answer = kExportAsk;
    if (!textShown || !itsBody) {
        // Pictures, movies, web and file pages write themselves (and confirm themselves).
        CurrentExportSettings() = { type, creator };
        CExportFile file(chosenPath);
        return curPage->ExportToFile(file, answer, kAppendNone, false);
    }
    // Asked before anything is written, so a refusal leaves the destination untouched.
    if (!curPage->ConfirmExportOfEncrypted(answer))
        return false;
    const std::string path = ExportPathFor(chosenPath, type);
    // RTF comes here whatever the creator is.
    if (type == kRTF || creator == kPlainTextCreator) {
        std::string bytes;
        if (type == kRTF) {
            Handle h = NewHandleOrThrow(0);
            OSStatus status = SteWriteRTFToHandle(0, itsBody->GetTextLength(), h, itsBody->GetEngine());
            if (status == noErr)
                bytes.assign(*h, size_t(GetHandleSize(h)));
            // Disposed of before the error is raised, since raising leaves the function; the bytes
            // are already copied.
            DisposeHandle(h);
            // OSErr has 16 bits: -108 passes unchanged, but -50000 would turn into 15536, so
            // values outside the range become ioErr.
            if (status != noErr)
                RaiseError(status >= -32768 && status < 0 ? OSErr(status) : OSErr(ioErr));
        } else {
            std::unique_ptr<CFlavoredSteText> text(itsBody->MakeFlavoredText());
            bytes = PlainTextExportBytes(*text);
        }
        // A failed write raises here, so the sidecar is removed only once the new file is in
        // place.
        RaiseOnOSErr(qb::forks::WriteFileAtomically(path, std::vector<uint8_t>(bytes.begin(), bytes.end())));
        // The file carries no Finder information of an older export.
        ::unlink(qb::forks::SidecarPath(path).c_str());
        return true;
    }
    // Another creator: the styled text file, written beside the destination and renamed over it.
    std::unique_ptr<CFlavoredSteText> text(itsBody->MakeFlavoredText());
    CExportFile file(path);
    file.Open(false);
    file.fileType = kText;
    file.fileCreator = creator;
    WriteTextFileWithStyles(*text, file.WorkingPath(), false);
    // Commit comes last: if writing raises an error, it is not reached.
    file.Commit();
    return true;
}
