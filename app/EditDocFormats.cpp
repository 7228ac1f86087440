// The document's named text formats: its own list, kept in the note file, the Format menu of
// the global formats followed by the document's, the default head and body formats and the
// fonts the preferences give the document's panes.
#include "app/EditDoc.h"

#include "app/AppGlobals.h"
#include "app/DocWindow.h"
#include "app/EditApp.h"
#include "app/TabRuler.h"
#include "browser/Browser.h"
#include "browser/BrowserHead.h"
#include "database/Formats.h"
#include "database/NoteFile.h"
#include "database/Preferences.h"
#include "dialogs/FormatEditor.h"
#include "framework/Application.h"
#include "framework/Bartender.h"
#include "platform/memory/memory.h"
#include "platform/menus/menus.h"
#include "textengine/editing/editing.h"
#include "textengine/flavors/scrap.h"
#include "textengine/instance/instance.h"
#include "textpanes/FlavoredSteText.h"
#include "textpanes/SteText.h"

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

SteStyle StyleOf(const Format& format)
{
    SteStyle style;
    style.font = format.font;
    style.face = Style(format.style);
    style.size = format.size;
    style.color = format.colour;
    return style;
}

// The attributes a format applies, as the engine's style mode.
UInt32 ModeOf(const Format& format)
{
    return UInt32(format.applies) & (kSteModeFont | kSteModeFace | kSteModeSize | kSteModeColor);
}

// The style scraps of one space: in the base style (font 1, size 9, plain, black) with the head
// format over it, and, with a body format, the body format over that, its face from plain when
// it sets the style.
void DefaultStyleScraps(const Format& head, const Format* body, Handle& headScrap, Handle& bodyScrap)
{
    SteInstance* scratch = NewScratchInstance();
    Handle h = nullptr, b = nullptr;
    try {
        RaiseOnOSErr(SteInsertStyledText(" ", 1, nullptr, nullptr, scratch));
        scratch->selStart = 0;
        scratch->selEnd = 1;
        SteStyle base;
        base.font = 1;
        base.size = 9;
        RaiseOnOSErr(SteSetStyle(kSteModeFont | kSteModeFace | kSteModeSize | kSteModeColor, &base, scratch));
        auto apply = [scratch](const Format& format) {
            const SteStyle style = StyleOf(format);
            if (ModeOf(format) & kSteModeFace) {
                const SteStyle plain;
                RaiseOnOSErr(SteSetStyle(kSteModeFace, &plain, scratch));
            }
            if (ModeOf(format))
                RaiseOnOSErr(SteSetStyle(ModeOf(format), &style, scratch));
        };
        apply(head);
        h = NewHandleOrThrow(0);
        RaiseOnOSErr(SteCopyRangeAsScrap(0, 1, nullptr, h, nullptr, scratch));
        if (body) {
            apply(*body);
            b = NewHandleOrThrow(0);
            RaiseOnOSErr(SteCopyRangeAsScrap(0, 1, nullptr, b, nullptr, scratch));
        }
    } catch (...) {
        for (Handle x : { h, b })
            if (x)
                DisposeHandle(x);
        SteDispose(scratch);
        throw;
    }
    SteDispose(scratch);
    headScrap = h;
    bodyScrap = b;
}

void ReplaceHandle(Handle& field, Handle value)
{
    if (field)
        DisposeHandle(field);
    field = value;
}

} // namespace

void CEditDoc::GetFormat(short index, Format& format) const
{
    const int16_t n = FormatCount(gPrefFile ? gPrefFile->formats : nullptr);
    if (index >= n && index < n + FormatCount(docFormats)) {
        format = *FormatAt(docFormats, int16_t(index - n));
        format.name = nullptr; // the name stays the list's
        return;
    }
    if (CEditApp* app = EditApp())
        app->GetGlobalFormat(index, format);
    else
        format = Format {};
}

void CEditDoc::ResetFonts()
{
    ApplyRulerUnits();
    ResetBrowserFonts();
    if (itsNoteFile && itsWindow)
        SetTextMetrics();
    ApplyDefaultFormats();
}

void CEditDoc::ApplyDefaultFormats()
{
    if (!itsNoteFile)
        return;
    const PageLayout& layout = itsNoteFile->GetPageLayout();
    const bool hasBody = layout.bodyFormat != kNoBodyFormat;
    Format head, body;
    GetFormat(layout.headFormat, head);
    if (hasBody)
        GetFormat(layout.bodyFormat, body);
    if (hasBody && itsBody && itsBody->GetEngine() && ModeOf(body)) {
        const SteStyle style = StyleOf(body);
        const UInt32 mode = ModeOf(body) | ((ModeOf(body) & kSteModeFace) ? UInt32(kSteModeReplaceFace) : 0u);
        RaiseOnOSErr(SteSetTypingStyle(mode, &style, itsBody->GetEngine()));
    }
    Handle h = nullptr, b = nullptr;
    DefaultStyleScraps(head, hasBody ? &body : nullptr, h, b);
    ReplaceHandle(headStyle, h);
    ReplaceHandle(bodyStyle, b);
}

void CEditDoc::FormatDialog()
{
    if (!gPrefFile || !itsNoteFile)
        return;
    FormatEditorLists lists;
    lists.global = &gPrefFile->formats;
    lists.nextFormatID = &gPrefFile->nextFormatID;
    lists.appDefaults = gPrefFile->pageLayout;
    lists.document = &docFormats;
    lists.documentLayout = &itsNoteFile->GetPageLayout();
    lists.selectionStyle = [this](Format& format) -> uint16_t {
        if (!itsBody)
            return 0;
        TextStyleRecord style {};
        short mode = kStyleFont | kStyleFace | kStyleSize | kStyleColour;
        itsBody->GetContinuousStyle(mode, style);
        format.font = style.tsFont;
        format.style = uint8_t(style.tsFace);
        format.size = style.tsSize;
        format.colour = style.tsColor;
        return uint16_t(((mode & kStyleFont) ? kFormatFont : 0) | ((mode & kStyleFace) ? kFormatStyle : 0)
            | ((mode & kStyleSize) ? kFormatSize : 0) | ((mode & kStyleColour) ? kFormatColour : 0));
    };
    lists.showOtherColour = [](const RGBColor& colour) {
        if (CEditApp* app = EditApp())
            app->PatchOtherColourIcon(colour);
    };
    if (!RunFormatEditor(lists))
        return;
    if (!IsNoteFileReadOnly()) {
        if (docFormats)
            itsNoteFile->WriteFormats(docFormats);
        itsNoteFile->WriteGeneralPrefs();
    }
    RebuildFormatMenu();
    if (CEditApp* app = EditApp())
        app->RebuildDocumentSwitcher();
}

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
