// The document's named text formats: its own list, kept in the note file, and the Format menu
// of the global formats followed by the document's.
#include "app/EditDoc.h"

#include "app/AppGlobals.h"
#include "database/Formats.h"
#include "database/NoteFile.h"
#include "database/Preferences.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"

#include <cstring>

namespace {

constexpr short kFormatMenu = 14;
constexpr long cmdFirstFormat = 12000;
// The format items' commands run from cmdFirstFormat up to, not including, this one.
constexpr long cmdFormatsEnd = cmdFirstFormat + 200;

// Appends a format's item: its name (a space when it has none) and its key with the modifier.
void AppendFormatItem(MenuRef menu, long command, const Format* format, UInt8 modifier)
{
    Str255 name { 1, ' ' };
    if (format && format->name && *format->name && (*format->name)[0] > 0)
        std::memcpy(name, *format->name, size_t((*format->name)[0]) + 1);
    const auto item = short(CountMenuItems(menu));
    gMenuBar->InsertCommandItem(command, name, kFormatMenu, item);
    if (format && format->key) {
        SetItemCmd(menu, short(item + 1), CharParameter(format->key));
        SetMenuItemModifiers(menu, MenuItemIndex(item + 1), modifier);
    }
}

} // namespace

void CEditDoc::ResetFormats()
{
    if (!itsNoteFile)
        return;
    FormatList list = itsNoteFile->ReadFormats(false);
    if (docFormats)
        DisposeFormatList(docFormats);
    docFormats = list;
    RebuildFormatMenu();
}

void CEditDoc::SetCustomFormats(FormatList list)
{
    if (!list)
        return;
    if (docFormats && docFormats != list)
        DisposeFormatList(docFormats);
    docFormats = list;
    if (itsNoteFile && !IsNoteFileReadOnly())
        itsNoteFile->WriteFormats(list);
    RebuildFormatMenu();
}

void CEditDoc::RebuildFormatMenu()
{
    MenuRef menu = gMenuBar ? gMenuBar->GetMenuRef(kFormatMenu) : nullptr;
    if (!menu)
        return;
    // Every item from command 12000 on goes; the fixed items stay.
    for (short item = short(CountMenuItems(menu)); item >= 1; --item) {
        const long command = gMenuBar->CommandForItem(kFormatMenu, item);
        if (command >= cmdFirstFormat && command < cmdFormatsEnd)
            gMenuBar->RemoveCommandItem(command);
    }
    // Formats past the last command are left out: an item outside the range would never be
    // taken away again.
    FormatList global = gPrefFile ? gPrefFile->formats : nullptr;
    const int16_t n = FormatCount(global), m = FormatCount(docFormats);
    for (int16_t i = 0; i < n && cmdFirstFormat + i < cmdFormatsEnd; ++i)
        AppendFormatItem(menu, cmdFirstFormat + i, FormatAt(global, i), kMenuOptionModifier);
    const unsigned char separator[] = { 1, '-' };
    if (cmdFirstFormat + n + m < cmdFormatsEnd)
        gMenuBar->InsertCommandItem(
            cmdFirstFormat + n + m, separator, kFormatMenu, short(CountMenuItems(menu)));
    for (int16_t j = 0; j < m && cmdFirstFormat + n + j < cmdFormatsEnd; ++j)
        AppendFormatItem(menu, cmdFirstFormat + n + j, FormatAt(docFormats, j), kMenuControlModifier);
}
