// The text pane's own commands (fonts, sizes, faces, colours, alignment, spacing, baseline
// shifts, borders, paragraph backgrounds, the date and the time), the attribute operations
// behind them, and the enabling and marking of their menu items.
#include "textpanes/SteTextCommands.h"
#include "textpanes/SteTextTask.h"

#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "framework/KeyTests.h"
#include "platform/files/dates.h"
#include "platform/memory/memory.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/sound/sound.h"
#include "platform/text/dates.h"
#include "textengine/textengine.h"
#include "textpanes/SteText.h"
#include "textpanes/TextMenus.h"
#include "views/Clipboard.h"
#include "views/Dialog.h"
#include "views/DialogLibrary.h"
#include "views/FontMenu.h"
#include "views/FontSizeSteps.h"

#include <algorithm>

namespace {

constexpr uint8_t kOptionKeyCode = 0x3A;
constexpr OSType kStrikeTag = FourCC("strk");
constexpr OSType kBackgroundTag = FourCC("pbcl");
constexpr OSType kTransferTag = FourCC("pptm");
constexpr OSType kShiftTag = FourCC("xshf");
constexpr OSType kAddShiftTag = FourCC("+shf");
constexpr OSType kSizeTag = FourCC("ptsz");
constexpr OSType kLeadingTag = FourCC("ledg");
// The clipboard flavours a paste can take.
constexpr OSType kPasteFlavors[] = { FourCC("TEXT"), FourCC("utxt"), FourCC("RTF "), FourCC("KVTO"),
    FourCC("hfs "), FourCC("furl"), FourCC("PICT") };
// The limits SetLeading holds its factor to, in multiples of a line, where 1.0 adds no leading.
constexpr double kMinSpacing = 0.5, kMaxSpacing = 10.0;
constexpr short kFirstFontSubmenu = 500, kLastFontSubmenu = 700;

static_assert(sizeof(RGBColor) == 6, "colours are compared as the engine's 6-byte values");

bool SameColour(const RGBColor& a, const RGBColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

} // namespace

// Sizes and shifts are 16.16 fixed point. The new size is half the old one but at least 0x90000,
// which is 9 points; the shift is three quarters of the new size upwards or half of it downwards.
// From 24 points this gives 12 with +9 or -6; from 12 points the floor applies and gives 9 with
// +6.75 or -4.5.
void ShiftedSize(Fixed size, bool superscript, Fixed& newSize, Fixed& shift)
{
    newSize = std::max<Fixed>(size / 2, 0x90000);
    // The product is taken in 64 bits because three times a very large 16.16 size no longer fits
    // in 32.
    shift = superscript ? Fixed(SInt64(newSize) * 3 / 4) : Fixed(-(newSize / 2));
}

// ---- Changes

void CSteText::ChangeStyles(const std::function<OSErr()>& change, SInt16 groupKind)
{
    // The engine's count is taken before the change so that announce can tell an edit that took
    // effect from a call that left the text as it was.
    const SInt32 before = SteGetModCount(itsEngine);
    // Runs on success and on failure alike, since a change that fails halfway may already have
    // altered part of the text. The frame is invalidated in both cases, but the edit is posted
    // only when the count has moved.
    auto announce = [&] {
        InvalidateFrame();
        if (SteGetModCount(itsEngine) != before)
            NoteTextChanged();
    };
    try {
        // Redrawing is declined here because announce invalidates the frame once, after everything
        // is done.
        ChangeWithDrawingOff(false, true, [&] {
            if (groupKind <= 0)
                return change();
            // A group that could not be opened must not be closed either, so the change is not
            // attempted at all.
            if (OSErr err = SteBeginActionGroup(itsEngine); err != noErr)
                return err;
            const OSErr changed = change();
            // The group is closed even when the change failed; otherwise later edits would land in
            // a group left open. The error of the change takes precedence over that of closing.
            const OSErr ended = SteEndActionGroup(groupKind, itsEngine);
            return changed != noErr ? changed : ended;
        });
    } catch (...) {
        announce();
        throw;
    }
    announce();
}

OSErr CSteText::SetEngineAttributes(
    long count, const OSType* tags, const void* const* values, const SInt32* sizes)
{
    // A start and end of -1 stand for the selection. A monostyled pane passes 0 to the text length
    // instead, so that its text keeps one set of attributes throughout.
    const SInt32 start = itsStyled ? -1 : 0;
    const SInt32 end = itsStyled ? -1 : itsEngine->textLength;
    return SteSetAttributes(start, end, SInt32(count), tags, values, sizes, itsEngine);
}

// ---- Character styles

void CSteText::SetFontNumber(short family)
{
    SteStyle style;
    style.font = family;
    ChangeStyles([&] { return SteSetStyle(kSteModeFont, &style, itsEngine); });
}

void CSteText::SetFontSize(short size)
{
    // Only the size is filled in; the mode passed to the engine names the field that counts, so
    // font, face and colour of the runs stay as they are. The font and colour setters work the
    // same way.
    SteStyle style;
    style.size = size;
    ChangeStyles([&] { return SteSetStyle(kSteModeSize, &style, itsEngine); });
}

void CSteText::SetTextColor(const RGBColor& colour)
{
    SteStyle style;
    style.color = colour;
    ChangeStyles([&] { return SteSetStyle(kSteModeColor, &style, itsEngine); });
}

void CSteText::SetFace(short face)
{
    if (!itsEngine)
        return;
    SteStyle style;
    style.face = Style(face);
    // Any face other than 0 is toggled, so the same command both sets and removes it. Face 0
    // cannot be toggled and takes the path below.
    if (face != 0) {
        ChangeStyles([&] { return SteSetStyle(kSteModeFace | kSteModeToggleFace, &style, itsEngine); });
        return;
    }
    // Plain also ends strike-through, as one step.
    ChangeStyles(
        [&] {
            const Boolean off = false;
            const void* value = &off;
            const SInt32 size = 1;
            // Strike-through is an attribute of its own and not a bit of the face, so setting a
            // plain face would leave it standing. If clearing it fails, the face is not touched.
            OSErr err = SetEngineAttributes(1, &kStrikeTag, &value, &size);
            return err != noErr ? err : SteSetStyle(kSteModeFace, &style, itsEngine);
        },
        kSteActionStyle);
}

void CSteText::SetStrikeThrough(bool on)
{
    const Boolean value = on;
    const void* values[] = { &value };
    const SInt32 sizes[] = { 1 };
    ChangeStyles([&] { return SetEngineAttributes(1, &kStrikeTag, values, sizes); });
}

bool CSteText::IsStrikeThrough()
{
    Boolean struck = false;
    // An error from the engine counts as not struck, so the menu command, which sets the opposite
    // of this answer, then turns strike-through on.
    return SteGetAttribute(-1, kStrikeTag, &struck, 1, itsEngine) == noErr && struck;
}

void CSteText::SetParagraphBackground(const RGBColor& colour)
{
    // White means no background here and is stored with transfer value 1, any other colour with 0.
    // The two attributes are set in one call so that a new colour never keeps the transfer value
    // of the previous one.
    const SInt16 transfer = SameColour(colour, kRGBWhite) ? 1 : 0;
    const OSType tags[] = { kBackgroundTag, kTransferTag };
    const void* values[] = { &colour, &transfer };
    const SInt32 sizes[] = { 6, 2 };
    ChangeStyles([&] { return SetEngineAttributes(2, tags, values, sizes); });
}

// There are three ways through: up and down change the present shift by a step, superscript and
// subscript set a shift together with a size, and cmdShiftNone leaves the switch to store a shift
// of 0 at the end. That last path sets the shift alone and leaves the point size as it is.
void CSteText::SetBaselineShiftCommand(long command)
{
    Fixed shift = 0;
    switch (command) {
    case cmdShiftNone:
        break;
    case cmdShiftUp:
    case cmdShiftDown: {
        // One step is 0x10000, a whole point in 16.16. It goes out under the adding tag, so runs
        // with different shifts keep their differences.
        shift = command == cmdShiftUp ? 0x10000 : -0x10000;
        const void* value = &shift;
        const SInt32 size = 4;
        ChangeStyles([&] { return SetEngineAttributes(1, &kAddShiftTag, &value, &size); });
        return;
    }
    case cmdSuperscript:
    case cmdSubscript: {
        // The mode is both question and answer: it goes in asking for the size and comes back
        // without that bit when the selection has more than one size. There is then no single size
        // to derive the shift from.
        UInt16 mode = kSteModeSize;
        SteTextStyle style;
        SteContinuousStyle(&mode, &style, itsEngine);
        if (!(mode & kSteModeSize))
            return; // mixed sizes
        Fixed size = 0;
        // The style holds whole points, so the size is multiplied by 65536 to become the 16.16
        // value that ShiftedSize and the size attribute work with.
        ShiftedSize(Fixed(SInt32(style.size) * 65536), command == cmdSuperscript, size, shift);
        const OSType tags[] = { kShiftTag, kSizeTag };
        const void* values[] = { &shift, &size };
        const SInt32 sizes[] = { 4, 4 };
        ChangeStyles([&] { return SetEngineAttributes(2, tags, values, sizes); });
        return;
    }
    default:
        return;
    }
    const void* value = &shift;
    const SInt32 size = 4;
    ChangeStyles([&] { return SetEngineAttributes(1, &kShiftTag, &value, &size); });
}

void CSteText::ApplyFontMenuChoice(long selection)
{
    FontFromMenuSelection(selection);
    // A menu selection carries the menu's ID in its upper 16 bits and the item number in its lower
    // 16.
    const short menuID = short(selection >> 16);
    const short item = short(selection & 0xFFFF);
    MenuRef menu = GetMenuHandle(menuID);
    FMFontFamily family = 0;
    FMFontStyle face = 0;
    if (!menu || GetFontFamilyFromMenuSelection(menu, MenuItemIndex(item), &family, &face) != noErr)
        return;
    SteStyle style;
    style.font = family;
    style.face = Style(face);
    ChangeStyles(
        [&] {
            // A plain choice from the top font menu changes the font alone, so bold or italic
            // words inside the selection stay so. Choices that carry a face, or come from a
            // submenu, replace the face too.
            if (face == 0 && menuID == kFontMenuID)
                return SteSetStyle(kSteModeFont, &style, itsEngine);
            // The faces already there are taken off first, so the runs end up with just the chosen
            // face and not a mixture. The group around both steps makes them one undo.
            SteStyle plain;
            OSErr err = SteSetStyle(kSteModeFace, &plain, itsEngine);
            return err != noErr ? err : SteSetStyle(kSteModeFont | kSteModeFace, &style, itsEngine);
        },
        kSteActionStyle);
}

// ---- Paragraphs

void CSteText::SetJustification(SInt8 justification)
{
    ChangeStyles([&] { return SteSetAlignment(justification, itsEngine); });
}

// The engine's values are -1 for right, 0 for the default, 1 for centred and 2 for justified;
// GetAlignmentCommand maps them back, so the two switches must agree. A command not listed here
// sets the default.
void CSteText::SetAlignmentCommand(long command)
{
    switch (command) {
    case cmdAlignRight:
        SetJustification(-1);
        break;
    case cmdAlignCentre:
        SetJustification(1);
        break;
    case cmdAlignJustify:
        SetJustification(2);
        break;
    default:
        SetJustification(0);
        break;
    }
}

long CSteText::GetAlignmentCommand()
{
    if (!itsEngine)
        return 0;
    // The mask goes in naming the field asked for and keeps its bit only if all the selected
    // paragraphs agree. A result of 0 therefore also stands for mixed alignments.
    SInt32 mask = kSteRulerJustification;
    SteRuler ruler;
    SteContinuousRuler(&mask, &ruler, itsEngine);
    if (!(mask & kSteRulerJustification))
        return 0;
    switch (ruler.justification) {
    case -1:
        return cmdAlignRight;
    case 0:
        return cmdAlignDefault;
    case 1:
        return cmdAlignCentre;
    case 2:
        return cmdAlignJustify;
    default:
        return 0; // flush left
    }
}

void CSteText::SetLeading(double factor)
{
    // Below one half the lines would overlap; far above ten the leading leaves 16.16.
    if (!(factor >= kMinSpacing))
        factor = kMinSpacing;
    factor = std::min(factor, kMaxSpacing);
    SteRuler ruler;
    // Only the part beyond single spacing is stored: 1.5 becomes 0x8000, 2.0 becomes 0x10000, and
    // 0.5 becomes -0x8000, which draws the lines closer together.
    ruler.leading = Fixed((factor - 1.0) * 65536.0);
    ChangeStyles([&] { return SteSetRuler(kSteRulerLeading, &ruler, itsEngine); });
}

void CSteText::SetLineSpacing(long command)
{
    SetLeading(command == cmdOneAndHalfSpace ? 1.5 : command == cmdDoubleSpace ? 2.0 : 1.0);
}

long CSteText::GetLineSpacingCommand()
{
    if (!itsEngine)
        return 0;
    SInt32 mask = kSteRulerLeading;
    SteRuler ruler;
    SteContinuousRuler(&mask, &ruler, itsEngine);
    // No command is answered for mixed paragraphs, nor when the mode bits in the flags are set,
    // since the leading then does not have the plain meaning that SetLeading gives it.
    if (!(mask & kSteRulerLeading) || (ruler.flags & kSteLeadingModeMask) != 0)
        return 0;
    // Only exact values match. A factor of 1.25 set through the dialog is stored as 0x4000 and
    // answers 0, so none of the three spacing items stands for it.
    switch (ruler.leading) {
    case 0:
        return cmdSingleSpace;
    case 0x8000:
        return cmdOneAndHalfSpace;
    case 0x10000:
        return cmdDoubleSpace;
    default:
        return 0;
    }
}

void CSteText::SetParagraphBorderCommand(long command)
{
    SteRuler ruler;
    // The border's kind is the command's distance from cmdBorderNone, so the four border commands
    // must stay consecutive and in the engine's order. The clamp keeps a stray command within 0 to
    // 3.
    ruler.border = UInt8(std::clamp<long>(command - cmdBorderNone, 0, 3));
    // A bordered paragraph gets 0x20000, which is 2.0 in 16.16, of space after it. Removing the
    // border sets that space back to 0, replacing whatever value was there.
    ruler.spaceAfter = ruler.border ? 0x20000 : 0;
    ChangeStyles([&] { return SteSetRuler(kSteRulerBorder | kSteRulerSpaceAfter, &ruler, itsEngine); });
}

long CSteText::GetParagraphBorderCommand()
{
    if (!itsEngine)
        return 0;
    SInt32 mask = kSteRulerBorder;
    SteRuler ruler;
    SteContinuousRuler(&mask, &ruler, itsEngine);
    return (mask & kSteRulerBorder) ? cmdBorderNone + std::min<long>(ruler.border, 3) : 0;
}

// ---- Drawing without colours

bool CSteText::IsEngineOption31() const { return itsEngine && SteHasFeature(itsEngine, kSteFeatureNoColors); }

void CSteText::SetEngineOption31(bool on)
{
    if (!itsEngine)
        return;
    // This changes how the text is shown and not the text, so it bypasses ChangeStyles: nothing is
    // posted for undo and the document does not become dirty.
    SteFeatureFlag(kSteFeatureNoColors, on ? 1 : 0, itsEngine);
    InvalidateFrame();
}

// ---- Attributes for the owner's dialogs and formats

void CSteText::SetTextAttributes(short kind, intptr_t value, short mask)
{
    // For kinds 3 and 4 the value is a pointer that is read during this call, so what it points to
    // must stay valid until the call returns. An unknown kind does nothing.
    switch (kind) {
    case 1:
        SetFontSize(short(value));
        break;
    case 2:
        SetFontNumber(short(value));
        break;
    case 3:
        SetTextColor(*reinterpret_cast<const RGBColor*>(value));
        break;
    case 4: {
        const auto& given = *reinterpret_cast<const TextStyleRecord*>(value);
        SteStyle style;
        style.font = given.tsFont;
        style.face = Style(given.tsFace);
        style.size = given.tsSize;
        style.color = given.tsColor;
        // The caller's mask is cut down to the font, face, size and colour bits, so no other mode
        // flag, nor the sign extension of a negative short, gets through to the engine.
        const UInt32 mode = UInt32(mask) & kSteModeFontFaceSizeColor & 0xF;
        ChangeStyles(
            [&] {
                // When the face is among the chosen parts, strike-through and the old faces are
                // cleared first, so the result is the given face alone and not an addition to it.
                if (mode & kSteModeFace) {
                    const Boolean off = false;
                    const void* v = &off;
                    const SInt32 size = 1;
                    SteStyle plain;
                    OSErr err = SetEngineAttributes(1, &kStrikeTag, &v, &size);
                    if (err == noErr)
                        err = SteSetStyle(kSteModeFace, &plain, itsEngine);
                    if (err != noErr)
                        return err;
                }
                return SteSetStyle(mode, &style, itsEngine);
            },
            kSteActionStyle);
        break;
    }
    case 5: {
        // Stepping goes through a copy of the selection's style scrap: each entry's size is
        // rewritten in place and the scrap is applied again. Runs of different sizes thus move one
        // step each and are not flattened to a common size.
        Handle styl = NewHandleOrThrow(0);
        auto step = [&] {
            OSErr err = SteCopyRangeAsScrap(
                itsEngine->selStart, itsEngine->selEnd, nullptr, styl, nullptr, itsEngine);
            if (err != noErr)
                return err;
            // Entries of 20 bytes after the count; the size is the big-endian s16 at 12.
            const Size length = GetHandleSize(styl);
            // The pointer is taken only after the engine has filled the handle, because growing it
            // can move the block.
            auto* bytes = reinterpret_cast<UInt8*>(*styl);
            // The first size sits at byte 14, after the 2-byte count and 12 bytes into the first
            // entry. With two entries the length is 42, so the loop visits 14 and 34 and stops at
            // 54. The length test also prevents reading past a short or empty scrap.
            for (Size at = 2 + 12; at + 2 <= length; at += 20) {
                const short size = short((bytes[at] << 8) | bytes[at + 1]);
                const short stepped = StepFontSize(size, short(value), mask == 1);
                bytes[at] = UInt8(UInt16(stepped) >> 8);
                bytes[at + 1] = UInt8(stepped);
            }
            return SteApplyStyleScrap(styl, itsEngine);
        };
        try {
            ChangeStyles(step);
        } catch (...) {
            // The handle belongs to this method and ChangeStyles can throw, so it is disposed of
            // on both ways out.
            DisposeHandle(styl);
            throw;
        }
        DisposeHandle(styl);
        break;
    }
    default:
        break;
    }
}

// ---- Date and time

void CSteText::InsertDateOrTime(bool date)
{
    UInt32 now = 0;
    GetDateTime(&now);
    Str255 text;
    if (date)
        DateString(long(now), abbrevDate, text, nullptr);
    else
        TimeString(long(now), false, text, nullptr);
    // The text is a Pascal string with its length in byte 0. Room is requested while the selection
    // is still in place and before the undo group opens; the last argument says that the selection
    // will be replaced.
    ReserveTextMemory(text[0], 0, true);
    ChangeStyles(
        [&] {
            // Removing the selection and inserting the text share one group, so a single undo
            // brings the old selection back. If the removal fails, nothing is inserted.
            if (itsEngine->selStart != itsEngine->selEnd)
                if (OSErr err = SteClear(itsEngine); err != noErr)
                    return err;
            // The insertion point is read after the removal, and passing it as both start and end
            // inserts without replacing anything further.
            const SInt32 at = itsEngine->selStart;
            return SteInsertFlavors(
                at, at, text + 1, text[0], kSteEncodingMultiRun, 0, 0, nullptr, nullptr, itsEngine);
        },
        date ? kSteActionInsertDate : kSteActionInsertTime);
}

// ---- The colour picker for paragraph backgrounds

void CSteText::PickParagraphBackground()
{
    // The menu's last item serves as the memory for the colour picked most recently: its colour is
    // the starting value here and the new choice is written back to it below. Black is the start
    // when there is no such item.
    const short last = MenuItemCount(kParagraphColourMenuID);
    RGBColor colour = kRGBBlack;
    if (last > 0)
        MenuItemColour(kParagraphColourMenuID, last, colour);
    // Holding Option skips the picker and applies the remembered colour at once. Cancelling the
    // picker leaves both the text and the menu item unchanged.
    if (!IsKeyDown(kOptionKeyCode) && !AskColor(colour))
        return;
    SetParagraphBackground(colour);
    if (last > 0) {
        SetMenuItemColour(kParagraphColourMenuID, last, colour);
        if (gPatchColourIcon)
            gPatchColourIcon(colour, true);
    }
}

// ---- Commands

void CSteText::HandleCommand(long command)
{
    if (!itsEngine) {
        CGeneralText::HandleCommand(command);
        return;
    }
    // A negative command is a menu choice, the negated menu ID times 65536 plus the item. Item 3
    // of menu 500 arrives as -32768003, and negating it gives back 500 and 3.
    if (command < 0) {
        const short menuID = short((-command) >> 16);
        const short item = short((-command) & 0xFFFF);
        // Font choices go on to the inherited handler whether or not they were applied here,
        // unlike the size and colour menus below, which end in this method.
        if (menuID == kFontMenuID || (menuID >= kFirstFontSubmenu && menuID <= kLastFontSubmenu)) {
            if (IsStylable())
                ApplyFontMenuChoice(-command);
            CGeneralText::HandleCommand(command);
            return;
        }
        if (!IsStylable()) {
            CGeneralText::HandleCommand(command);
            return;
        }
        RGBColor colour = kRGBBlack;
        switch (menuID) {
        case kSizeMenuID:
            // A size of 0 means that the item names no size; the command still counts as handled
            // and the text is left alone.
            if (const short size = SizeOfMenuCommand(command)) {
                SteStyle style;
                style.size = size;
                ChangeStyles([&] { return SteSetStyle(kSteModeSize, &style, itsEngine); }, kSteActionStyle);
            }
            return;
        case kColourMenuID:
            // Item 1 is black by position, without a lookup of its colour; in the paragraph menu
            // item 1 is likewise white, which removes the background. An item without a colour
            // changes nothing.
            if (item == 1 || MenuItemColour(kColourMenuID, item, colour)) {
                SteStyle style;
                style.color = item == 1 ? kRGBBlack : colour;
                ChangeStyles([&] { return SteSetStyle(kSteModeColor, &style, itsEngine); }, kSteActionStyle);
            }
            return;
        case kParagraphColourMenuID:
            if (item == 1 || MenuItemColour(kParagraphColourMenuID, item, colour))
                SetParagraphBackground(item == 1 ? kRGBWhite : colour);
            return;
        default:
            CGeneralText::HandleCommand(command);
            return;
        }
    }
    switch (command) {
    case cmdCut:
    case cmdPaste:
    case cmdClear:
    case cmdPlainCut:
    case cmdPlainPaste:
        // Commands that would alter the text stop with a beep in a pane that is not editable. The
        // two copy commands enter below this test, so they work there too.
        if (!IsEditable()) {
            SysBeep(3);
            return;
        }
        [[fallthrough]];
    case cmdCopy:
    case cmdPlainCopy: {
        if (!FW_CHECK(wantsClicks == true, __FILE__))
            return;
        // A pane without styles turns each clipboard command into its plain counterpart, so no
        // styled text is taken over.
        DoClipboardCommand(itsStyled ? command : PlainClipboardCommand(command));
        return;
    }
    case cmdPlain:
        SetFace(0);
        return;
    case cmdBold:
    case cmdItalic:
    case cmdUnderline:
    case cmdOutline:
    case cmdShadow:
    case cmdCondense:
    case cmdExtend:
        // The face bit comes from the command's distance to cmdBold: bold gives 1, italic 2,
        // underline 4, and so on. This needs the seven commands to be consecutive and in the order
        // of the style bits.
        SetFace(short(1 << (command - cmdBold)));
        return;
    case cmdAlignRight:
    case cmdAlignDefault:
    case cmdAlignCentre:
    case cmdAlignJustify:
        SetAlignmentCommand(command);
        return;
    case cmdSingleSpace:
    case cmdOneAndHalfSpace:
    case cmdDoubleSpace:
        SetLineSpacing(command);
        return;
    case cmdOtherSpacing: {
        // The leading starts at 0, so if it cannot be read the dialog opens with 1.0. A leading of
        // 0x8000 shows as 1.5, and SetLeading turns the answer back and limits its range.
        Fixed leading = 0;
        SteGetAttribute(-1, kLeadingTag, &leading, 4, itsEngine);
        float factor = float(1.0 + leading / 65536.0);
        if (AskNumber(kLineSpacingDialogID, nullptr, &factor) == cmdDialogOK)
            SetLeading(factor);
        return;
    }
    case cmdInsertDate:
    case cmdInsertTime:
        InsertDateOrTime(command == cmdInsertDate);
        return;
    case cmdShiftNone:
    case cmdSuperscript:
    case cmdSubscript:
    case cmdShiftUp:
    case cmdShiftDown:
        SetBaselineShiftCommand(command);
        return;
    case cmdBorderNone:
    case cmdBorderSolid:
    case cmdBorderDotted:
    case cmdBorderThick:
        SetParagraphBorderCommand(command);
        return;
    case cmdStrikeThrough:
        SetStrikeThrough(!IsStrikeThrough());
        return;
    case cmdOtherParagraphColour:
        PickParagraphBackground();
        return;
    case cmdWithoutColours:
        SetEngineOption31(!IsEngineOption31());
        return;
    default:
        CGeneralText::HandleCommand(command);
        return;
    }
}

// ---- Enabling and marks

void CSteText::EnableMenuCommands()
{
    // The inherited enabling runs first, because the code below adds to it and takes back one of
    // its marks, that of cmdPlain.
    CGeneralText::EnableMenuCommands();
    if (!gMenuBar || !itsEngine)
        return;
    if (itsStyled) {
        gMenuBar->EnableCommand(cmdWithoutColours);
        gMenuBar->CheckCommand(cmdWithoutColours, IsEngineOption31());
    }
    if (IsEditable()) {
        for (long c : { kOwnerEditCommand, long(cmdInsertDate), long(cmdInsertTime) })
            gMenuBar->EnableCommand(c);
        if (IsStylable()) {
            for (long c : kOwnerStyleCommands)
                gMenuBar->EnableCommand(c);
            gMenuBar->EnableCommand(cmdStrikeThrough);
            // One flavour with data is enough to enable both paste commands, so the search ends at
            // the first hit.
            for (OSType flavor : kPasteFlavors)
                if (gScrapDirector && gScrapDirector->GetDataSize(flavor) > 0) {
                    gMenuBar->EnableCommand(cmdPaste);
                    gMenuBar->EnableCommand(cmdPlainPaste);
                    break;
                }
        }
    }
    if (!IsStylable())
        return;
    // An answer of 0 means paragraphs with different borders, and then no border item is checked.
    if (long border = GetParagraphBorderCommand())
        gMenuBar->CheckCommand(border, true);
    const Boolean struck = true;
    Boolean present = false, continuous = true;
    if (SteGetAttributeValuesInRange(-1, -1, kStrikeTag, 1, 1, &struck, &present, &continuous, itsEngine)
        == noErr) {
        // The mark has three states: a check when the whole selection is struck, a dash when part
        // of it is, and 0 to remove a mark left from an earlier selection.
        SetCommandMark(cmdStrikeThrough,
            present ? (continuous ? CharParameter(checkMark) : CharParameter('-')) : CharParameter(0));
        // Struck text does not count as plain, in keeping with SetFace, where the plain command
        // also ends strike-through.
        if (present)
            gMenuBar->CheckCommand(cmdPlain, false);
    }
    MarkParagraphColours();
}

void CSteText::MarkParagraphColours()
{
    MenuRef menu = gMenuBar->GetMenuRef(kParagraphColourMenuID);
    if (!menu)
        return;
    const short numItems = CountMItems(menu);
    // The arrays below have a fixed size, so a longer menu is reported and left unmarked instead
    // of being written past their end.
    if (numItems > kMaxParagraphColourItems) {
        ReportAssertionFailure("numItems<20", __FILE__, __LINE__);
        return;
    }
    RGBColor colours[kMaxParagraphColourItems];
    short items[kMaxParagraphColourItems];
    SInt32 n = 0;
    for (short item = 1; item <= numItems; ++item) {
        RGBColor c = kRGBWhite;
        // Items without a colour are skipped, so positions in the arrays can differ from item
        // numbers. If items 1, 2 and 4 have colours, items holds 1, 2, 4 and a hit at index 2
        // marks item 4.
        if (item == 1 || MenuItemColour(kParagraphColourMenuID, item, c)) {
            colours[n] = c;
            items[n++] = item;
        }
    }
    Boolean present[kMaxParagraphColourItems] = {};
    Boolean one = false;
    if (SteGetAttributeValuesInRange(-1, -1, kBackgroundTag, 6, n, colours, present, &one, itsEngine)
        != noErr)
        return;
    bool marked = false;
    for (SInt32 i = 0; i < n; ++i)
        if (present[i]) {
            // A check means that the whole selection has this background; dashes mark each of
            // several backgrounds found in it.
            SetItemMark(menu, items[i], one ? CharParameter(checkMark) : CharParameter('-'));
            marked = true;
        }
    RGBColor colour;
    // The last item is used only when the selection has a single background and no item matched
    // it; with mixed backgrounds the dashes already set have to suffice.
    if (!one || marked || SteGetAttribute(-1, kBackgroundTag, &colour, 6, itsEngine) != noErr)
        return;
    // A background none of the items has: the last item shows it.
    SetItemMark(menu, numItems, checkMark);
    // Recolouring the item also makes this background the starting colour of
    // PickParagraphBackground.
    SetMenuItemColour(kParagraphColourMenuID, numItems, colour);
    if (gPatchColourIcon)
        gPatchColourIcon(colour, true);
}
