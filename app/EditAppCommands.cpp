// The application's own commands and their enabling, the Escape key, and the dialogs the
// application runs for its defaults.
#include "app/AppGlobals.h"
#include "app/DocSwitcher.h"
#include "app/EditApp.h"
#include "app/EditDoc.h"
#include "database/Formats.h"
#include "database/Preferences.h"
#include "dialogs/FormatEditor.h"
#include "dialogs/InfoDialogs.h"
#include "dialogs/PreferencesDialog.h"
#include "framework/Bartender.h"
#include "framework/FileRef.h"
#include "framework/FileSel.h"
#include "framework/UnicodeString.h"
#include "platform/menus/menus.h"
#include "platform/resources/resources.h"
#include "views/FontMenu.h"
#include "views/Window.h"

namespace {

// Turns menu commands into dialogs, document actions and changes to the preferences, and sets
// which of those commands are enabled. Commands it does not know go on to CApplication. Window
// menu commands are numbered by place in the document list, and HandleCommand and
// EnableMenuCommands must agree on that numbering. The preferences and format dialogs work on the
// data of gPrefFile and do nothing without it. When they report a change, RebuildDocumentSwitcher
// carries it to the font menu, the palette and the open documents.
constexpr short kDocStrings = 600;
constexpr short kNewFilePrompt = 5, kNewFileDefaultName = 7, kShowWindowText = 14;
constexpr char kEscape = 27;
constexpr uint8_t kEscapeKeyCode = 53;

// The outputs start as null and 0, so a command that has no menu item is passed over.
void MarkCommand(long command, bool marked)
{
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
    if (menu && item > 0)
        SetItemMark(menu, item, marked ? CharParameter(kMenuBulletMark) : CharParameter(noMark));
}

} // namespace

// ---- Commands ----

void CEditApp::AskNoteFile(bool newFile)
{
    CFileSel selection;
    if (newFile) {
        Str255 prompt, name;
        GetIndString(prompt, kDocStrings, kNewFilePrompt);
        GetIndString(name, kDocStrings, kNewFileDefaultName);
        CString defaultName;
        defaultName.AssignPString(name);
        selection.PutFile(prompt, defaultName, kNoteFileType, kApplicationCreator, 0, nullptr, nullptr);
    } else {
        const OSType types[] = { kNoteFileType, kProtectedNoteFileType };
        selection.ChooseFile(types, 2, false);
    }
    if (!selection.IsValid())
        return;
    // A new file returns before the checks below, since the file it names need not exist yet.
    if (newFile) {
        OpenNoteFile(selection, true, false);
        return;
    }
    // The chooser lists note files only, but a path typed into it may name any file or none:
    // nothing is made for a missing one, and a file of another type goes where a handed-over
    // file goes instead of being taken (and converted) as a note file.
    CFileRef ref = selection.GetFileRef();
    if (!ref.Exists())
        RaiseError(fnfErr);
    const OSType type = TakenInType(ref);
    if (type == kNoteFileType || type == kProtectedNoteFileType)
        OpenNoteFile(selection, false, false);
    else
        OpenDocument(selection);
}

void CEditApp::HandleCommand(long command)
{
    switch (command) {
    case cmdAbout:
        AboutBox();
        return;
    case cmdNewNoteFile:
        AskNoteFile(true);
        return;
    case cmdOpenNoteFile:
    case cmdOpen:
        AskNoteFile(false);
        return;
    case cmdPreferences:
        PreferencesDialog();
        return;
    case cmdGlobalFormats:
        GlobalFormatsDialog();
        return;
    case cmdUpdates:
        UpdatesDialog();
        return;
    // EnableMenuCommands keeps this command enabled, but it has no action; returning here keeps it
    // from reaching CApplication.
    case cmdEnabledOnly:
        return;
    case cmdAddWordService:
        AddWordService();
        return;
    case cmdRemoveWordService:
        RemoveWordService();
        return;
    // Only the setting flips here; the check mark follows the next time EnableMenuCommands runs.
    case cmdWordServicesSelectionOnly:
        if (gPrefFile)
            gPrefFile->settings.wordServicesSelectionOnly = !gPrefFile->settings.wordServicesSelectionOnly;
        return;
    // Acts only while no document is current, and then brings back the window of the last one
    // used. EnableMenuCommands enables it under the same condition.
    case cmdShowHideWindow:
        if (!currentDocument && recentDocument)
            recentDocument->SetWindowShown(true);
        return;
    case cmdTogglePalette:
        if (gDocSwitcher)
            gDocSwitcher->ToggleVisible();
        paletteShownForZoom = false;
        return;
    case cmdHideAllWindows:
        // The current document is hidden first and met again in the loop, so it gets the same call
        // twice.
        if (currentDocument)
            currentDocument->SetWindowShown(false);
        for (long i = 1; documents && i <= documents->GetNumItems(); ++i)
            documents->ItemAt(i)->SetWindowShown(false);
        return;
    default:
        break;
    }
    // With three documents open, the offsets 0 to 2 from cmdFirstWindowItem stand for list items 1
    // to 3, so offset 2 brings ItemAt(3) to the front. Offset 3 is outside the range and goes to
    // CApplication.
    if (documents && command >= cmdFirstWindowItem
        && command < cmdFirstWindowItem + documents->GetNumItems()) {
        documents->ItemAt(command - cmdFirstWindowItem + 1)->BringToFront();
        return;
    }
    CApplication::HandleCommand(command);
}

void CEditApp::EnableMenuCommands()
{
    if (gMenuBar) {
        const long enabled[] = { cmdAbout, cmdNewNoteFile, cmdOpenNoteFile, cmdOpen, cmdPreferences,
            cmdGlobalFormats, cmdUpdates, cmdEnabledOnly, cmdWordServicesSelectionOnly, cmdAddWordService };
        for (long command : enabled)
            gMenuBar->EnableCommand(command);
        // Removing needs at least one word service in the preferences, while adding is enabled
        // above without condition.
        if (gPrefFile && gPrefFile->wordServiceCount > 0)
            gMenuBar->EnableCommand(cmdRemoveWordService);
        else
            gMenuBar->DisableCommand(cmdRemoveWordService);
        if (gDocSwitcher)
            gMenuBar->EnableCommand(cmdTogglePalette);
        gMenuBar->CheckCommand(
            cmdWordServicesSelectionOnly, gPrefFile && gPrefFile->settings.wordServicesSelectionOnly);
        // The list is asked as well, so a recentDocument that is no longer in it cannot enable the
        // command. An empty string resource leaves the item's text as it was.
        if (!currentDocument && recentDocument && documents && documents->IndexOfItem(recentDocument) > 0) {
            gMenuBar->EnableCommand(cmdShowHideWindow);
            Str255 text;
            GetIndString(text, kDocStrings, kShowWindowText);
            if (text[0])
                gMenuBar->SetCommandText(cmdShowHideWindow, text);
        }
        // The numbering is the one HandleCommand undoes: document 1 has offset 0. Marks are set
        // and cleared for every document, so the bullet moves when another one becomes current.
        for (long i = 1; documents && i <= documents->GetNumItems(); ++i) {
            gMenuBar->EnableCommand(cmdFirstWindowItem + i - 1);
            MarkCommand(cmdFirstWindowItem + i - 1, documents->ItemAt(i) == currentDocument);
        }
    }
    CApplication::EnableMenuCommands();
}

// ---- The Escape key ----

void CEditApp::HandleKeyDown(char character, uint8_t keyCode, EventRecord*)
{
    // Character 27 alone is not enough, because the keypad's Clear key gives it too; the key code
    // tells the two apart. The key does nothing unless the preference is on.
    if (character != kEscape || keyCode != kEscapeKeyCode || !gPrefFile || !gPrefFile->settings.escapeCloses)
        return;
    // With one document open and the palette hidden nothing else would be left.
    if (!currentDocument
        || (documents && documents->GetNumItems() == 1 && !(gDocSwitcher && gDocSwitcher->IsShown())))
        HandleCommand(cmdQuit);
    else
        currentDocument->HandleCommand(cmdClose);
}

// ---- Dialogs ----

void CEditApp::AboutBox() { ShowAboutBox(); }

void CEditApp::UpdatesDialog() { ShowUpdatesDialog(); }

// The dialog gets a pointer to the live settings but copies of the units. Backgrounds are applied
// through the two callbacks, which go through SetBackgroundPattern and so also record the choice
// in the preferences.
void CEditApp::PreferencesDialog()
{
    if (!gPrefFile)
        return;
    PreferencesTarget target;
    target.settings = &gPrefFile->settings;
    target.defaults = gPrefFile->pageLayout;
    for (short i = 0; i < unitCount; ++i)
        target.units.push_back(margins::Unit { units[i].first, units[i].second });
    target.applyBackground = [this](short pattern) { SetBackgroundPattern(pattern, nullptr); };
    target.globalFormats = gPrefFile->formats;
    // The target holds a pointer to this local, so it has to stay alive until RunPreferencesDialog
    // returns. A picture that cannot be resolved is passed as null.
    FSSpec picture {};
    const bool hasPicture = BackgroundPicture(picture);
    target.picture = hasPicture ? &picture : nullptr;
    target.applyPicture = [this](const FSSpec& file) { SetBackgroundPattern(0, &file); };
    if (RunPreferencesDialog(target, 0))
        RebuildDocumentSwitcher();
}

void CEditApp::GlobalFormatsDialog()
{
    if (!gPrefFile)
        return;
    // The format list and the next format ID are passed by pointer, so the editor works on the
    // preferences' own data.
    FormatEditorLists lists;
    lists.global = &gPrefFile->formats;
    lists.nextFormatID = &gPrefFile->nextFormatID;
    lists.appDefaults = gPrefFile->pageLayout;
    lists.showOtherColour = [this](const RGBColor& colour) { PatchOtherColourIcon(colour); };
    if (!RunFormatEditor(lists))
        return;
    if (currentDocument)
        currentDocument->RebuildFormatMenu(); // the global formats lead the menu
    RebuildDocumentSwitcher();
}

// Despite its name this refreshes more than the palette, and both dialogs call it after a change.
// The font menu is built before the documents reset their fonts.
void CEditApp::RebuildDocumentSwitcher()
{
    if (gPrefFile && gPrefFile->settings.fontMenuListsFonts)
        BuildFontMenu();
    // The palette is made again when its style changed.
    if (gDocSwitcher && gPrefFile
        && gDocSwitcher->FloatsOverAll() != bool(gPrefFile->settings.paletteFloatsOverAll))
        RebuildPalette();
    // Every document takes its fonts and default formats again.
    for (long i = 1; documents && i <= documents->GetNumItems(); ++i)
        documents->ItemAt(i)->ResetFonts();
}

// The index counts from 0. Without preferences, or with an index outside the list, the caller gets
// the plain default set first: font 1, size 12 and the four listed attributes.
void CEditApp::GetGlobalFormat(short index, Format& format) const
{
    format = Format {};
    format.font = 1;
    format.size = 12;
    format.applies = kFormatFont | kFormatStyle | kFormatSize | kFormatColour;
    if (!gPrefFile || index < 0 || index >= FormatCount(gPrefFile->formats))
        return;
    // The assignment below would copy the list's name handle too; putting the fresh format's own
    // handle back keeps the caller from sharing it.
    StringHandle keep = format.name;
    format = *FormatAt(gPrefFile->formats, index);
    format.name = keep; // the name stays the list's
}
