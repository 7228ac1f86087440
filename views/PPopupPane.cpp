/*
 * Shows the current item of a menu as a popup control and lets the user choose another. One of the
 * Use calls supplies the menu and records whether the pane has to dispose of it; marks, fonts and
 * drawing all work on that menu. The choice is kept twice: itsSelection holds the menu and item
 * really chosen, itsCurrentItem the line of the pane's own menu that stands for it, and they
 * differ when the choice lies in a sub-menu. OnPress updates both before it sends a command to the
 * supervisor, which can then read the new state.
 */
#include "views/PPopupPane.h"

#include "framework/Application.h"
#include "framework/Bartender.h"
#include "framework/Exceptions.h"
#include "platform/backend/keycodes.h"
#include "platform/fonts/fonts.h"
#include "platform/icons/icons.h"
#include "platform/menus/menus.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "views/ColourIcon.h"
#include "views/DrawingHelpers.h"
#include "views/DrawingUtilities.h"
#include "views/FontMenu.h"
#include "views/Window.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr RGBColor kInactiveGrey { 0xA5A5, 0xA5A5, 0xA5A5 };
constexpr RGBColor kPopupGrey { 0xEEEE, 0xEEEE, 0xEEEE };
// Item icons are resources 256 + the item's icon number. The key equivalents 0x1B to 0x1D give
// the icon number another meaning (no icon is drawn); 0x1E makes it a small icon.
constexpr short kItemIconBase = 256;
constexpr CharParameter kFirstNoIconKey = 0x1B, kLastNoIconKey = 0x1D, kSmallIconKey = 0x1E;

// A selection packs the menu ID into the high 16 bits and the item into the low 16: item 3 of menu
// 128 is 8388611.
short ItemOf(long selection) { return short(selection & 0xFFFF); }
short MenuOf(long selection) { return short(selection >> 16); }

bool Deep(const Rect& r) { return GetMaxDepthForRect(r) > 2; }

} // namespace

// ---- Border ----

CPPopupPaneBorder::CPPopupPaneBorder()
    : CPaneBorder(kBorderBox)
{
    SetMargins(Rect { -1, -1, 1, 1 });
}

void CPPopupPaneBorder::DrawBorder(const Rect& pane)
{
    Rect r = pane;
    InsetRect(&r, -1, -1);
    if (Deep(r)) {
        DrawBevelRect(r, true);
        return;
    }
    PenNormal();
    ForeColor(blackColor);
    // Shallow screens get a plain shadow instead of the bevel: one line down the right and one
    // along the bottom, each starting two pixels in.
    MoveTo(short(r.right - 1), short(r.top + 2));
    LineTo(short(r.right - 1), short(r.bottom - 1));
    MoveTo(short(r.left + 2), short(r.bottom - 1));
    LineTo(short(r.right - 1), short(r.bottom - 1));
}

// ---- The pane ----

CPPopupPane::~CPPopupPane()
{
    // A menu of the bar is shared with the rest of the program and must outlive the pane.
    // Ownership 0 means that no menu was taken over.
    if (itsMenu && !(itsOwnership & kPopupMenuOfBar) && itsOwnership)
        DisposeMenu(itsMenu); // also takes it out of the menu list
    itsMenu = nullptr;
}

void CPPopupPane::Init(CView* enclosure, CBureaucrat* supervisor, short width, short height, long hEncl,
    long vEncl, uint8_t hSizing, uint8_t vSizing)
{
    SetUpPane(enclosure, supervisor, width, height, hEncl, vEncl, hSizing, vSizing);
    SetWantsClicks(true);
    itsShowMarks = true;
    itsCurrentItem = 1;
    itsSelection = 0;
    itsMarkChar = 18;
    // A negative value means that no font or size was chosen. Setting either one switches on the
    // temporary menu font in FitToMenuWidth and OnPress, with 0 standing in for the other.
    itsDrawFont = itsDrawSize = -1;
    SetBorder(new CPPopupPaneBorder);
}

void CPPopupPane::UseFontMenu()
{
    BuildFontMenu();
    itsMenu = gMenuBar ? gMenuBar->GetMenuRef(kFontMenuID) : nullptr;
    if (!itsMenu)
        itsMenu = gFontMenu;
    itsMenuID = kFontMenuID;
    // The menu is shared whichever way it was found, so the pane must not dispose of it.
    itsOwnership = kPopupMenuOfBar;
    itsFontMode = true;
}

void CPPopupPane::UseAppMenu(short menuID)
{
    MenuRef menu = gMenuBar ? gMenuBar->GetMenuRef(menuID) : nullptr;
    // If the menu is not found, the pane keeps the menu and ownership it had.
    if (!FW_CHECK(menu != nullptr, "CPPopupPane"))
        return;
    itsMenu = menu;
    itsMenuID = menuID;
    itsOwnership = kPopupMenuOfBar;
    FitToMenuWidth();
}

void CPPopupPane::UseResourceMenu(short menuID)
{
    MenuRef menu = ::GetMenu(menuID);
    if (!menu) {
        // ResError can report no error although the menu is missing, so resNotFound stands in to
        // keep the exception from carrying a zero code.
        OSErr error = ResError();
        RaiseException(error ? error : OSErr(resNotFound), 0);
    }
    // A menu ID should be in the menu list once. If it is free, the menu is inserted as hierMenu,
    // which keeps it off the bar; if it is taken, the list is left alone and the pane just
    // disposes of its own menu later.
    if (!GetMenuHandle(menuID)) {
        InsertMenu(menu, hierMenu);
        itsOwnership = kPopupDeleteFromList | kPopupReleaseResource;
    } else {
        itsOwnership = kPopupDisposeMenu;
    }
    itsMenu = menu;
    itsMenuID = menuID;
    FitToMenuWidth();
}

short CPPopupPane::FitToMenuWidth()
{
    if (!itsMenu)
        return 0;
    SInt16 oldFont = 0;
    UInt16 oldSize = 0;
    bool ownFont = itsDrawFont >= 0 || itsDrawSize >= 0;
    // The menu is measured in the font it will pop up in, and then gets its old font and size back
    // because other users may share it.
    if (ownFont) {
        GetMenuFont(itsMenu, &oldFont, &oldSize);
        SetMenuFont(itsMenu, short(std::max<short>(itsDrawFont, 0)), UInt16(std::max<short>(itsDrawSize, 0)));
    }
    CalcMenuSize(itsMenu);
    short menuWidth = GetMenuWidth(itsMenu);
    if (ownFont) {
        SetMenuFont(itsMenu, oldFont, oldSize);
        CalcMenuSize(itsMenu);
    }
    // Narrows the pane but does not widen it; the two extra pixels leave room for the frame lines.
    // With a menu 120 wide, a pane of 200 shrinks to 122 and one of 100 stays.
    if (width > menuWidth + 2)
        ChangeSizeBy(Rect { 0, 0, 0, short(menuWidth + 2 - width) }, false);
    return menuWidth;
}

// Sets the state only: the item is not checked against the menu, nothing is redrawn and no command
// is sent.
void CPPopupPane::SelectItem(short item)
{
    itsCurrentItem = item;
    itsSelection = int32_t(itsMenuID) * 65536 + item;
}

void CPPopupPane::ShowFamilyName(short family)
{
    Str255 name;
    GetFontName(family, name);
    // A family without a name switches the custom title off, so that drawing falls back to the
    // current menu item.
    if (name[0])
        SetCustomTitle(name, true, normal);
    else
        SetCustomTitle(reinterpret_cast<const unsigned char*>(""), false, normal);
}

void CPPopupPane::SelectFont(short family, short style)
{
    itsFontFamily = family;
    itsFontStyle = style;
    short item = 1;
    itsSelection = int32_t(FindFontInMenu(family, Style(style), true, &item));
    // The current item is kept at 1 or above, even when the font is not found in the menu.
    itsCurrentItem = item > 0 ? item : 1;
    ShowFamilyName(family);
}

void CPPopupPane::SetCustomTitle(ConstStr255Param title, bool use, short style)
{
    // Only the title's own bytes: the source may be a short string at the end of a block.
    std::memcpy(itsCustomTitle, title, size_t(title[0]) + 1);
    itsUseCustomTitle = use;
    itsCustomStyle = uint8_t(style);
}

short CPPopupPane::ItemForCommand(long command)
{
    if (!gMenuBar)
        return 0;
    short menuID = 0, item = 0;
    MenuRef menu = nullptr;
    gMenuBar->ItemForCommand(command, &menuID, &menu, &item);
    // A command that belongs to another menu gives 0, as does a missing menu bar.
    return menuID == itsMenuID ? item : 0;
}

void CPPopupPane::GetItemText(short item, Str255 text)
{
    // An item outside the menu, or a pane without a menu, gives an empty string.
    text[0] = 0;
    if (itsMenu && item >= 1 && item <= CountMenuItems(itsMenu))
        GetMenuItemText(itsMenu, item, text);
}

// Without a colour entry for the item, the colour is black and the result null, which lets the
// caller tell a default from a real black.
MCEntryPtr CPPopupPane::GetItemColor(short item, RGBColor& colour)
{
    MCEntryPtr entry = GetMCEntry(itsMenuID, item);
    colour = entry ? entry->mctRGB2 : RGBColor { 0, 0, 0 };
    return entry;
}

void CPPopupPane::SetItemColor(short item, const RGBColor& colour)
{
    if (MCEntryPtr entry = GetMCEntry(itsMenuID, item))
        entry->mctRGB2 = colour;
}

void CPPopupPane::Redraw()
{
    // The outermost pixel line does not depend on the chosen item, so it is left out of the
    // update.
    Rect32 r = frame;
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;
    InvalidateLongRect(r);
}

void CPPopupPane::MakeActive()
{
    if (active)
        return;
    CPane::MakeActive();
    InvalidateBorder();
    InvalidateFrame();
    // Draws the change at once instead of waiting for the next update event.
    if (CWindow* window = GetWindow())
        window->ProcessUpdate();
}

void CPPopupPane::MakeInactive()
{
    if (!active)
        return;
    CPane::MakeInactive();
    InvalidateBorder();
    InvalidateFrame();
    if (CWindow* window = GetWindow())
        window->ProcessUpdate();
}

void CPPopupPane::OnPress(Point, int16_t modifiers, uint32_t)
{
    // This comes before the test for active, so the alternate command works on an inactive pane
    // too.
    if ((modifiers & (optionKey | cmdKey)) && itsAltCommand) {
        if (itsSupervisor)
            itsSupervisor->HandleCommand(itsAltCommand);
        return;
    }
    if (!active || !itsMenu)
        return;
    SetPreparedView();
    Point32 topLeft { frame.top, frame.left };
    Point where;
    FrameToPortPoint(topLeft, where);
    where.h = short(where.h + 1);
    where.v = short(where.v + 1);
    // PopUpMenuSelect expects global coordinates; the point lies one pixel inside the frame, so
    // the menu opens over the title.
    LocalToGlobal(&where);

    EnableAllMenuItems(itsMenu);
    if (itsShowMarks) {
        MenuRef sub = nullptr;
        // Set only when the choice lies in a sub-menu. The loop then underlines the parent item,
        // and the mark goes to the chosen item of the sub-menu.
        if (itsSelection && MenuOf(itsSelection) != itsMenuID)
            sub = GetMenuHandle(MenuOf(itsSelection));
        for (short item = 1, n = short(CountMenuItems(itsMenu)); item <= n; ++item) {
            MenuID hier = 0;
            // Marks in the sub-menus are cleared on every press, or an earlier choice would stay
            // marked beside the new one.
            if (GetMenuItemHierarchicalID(itsMenu, MenuItemIndex(item), &hier) == noErr && hier)
                if (MenuRef child = GetMenuHandle(hier))
                    for (short i = 1, m = short(CountMenuItems(child)); i <= m; ++i)
                        SetItemMark(child, i, 0);
            if (item == itsCurrentItem && sub) {
                SetItemStyle(itsMenu, item, underline);
            } else {
                if (itsFontMode)
                    SetItemStyle(itsMenu, item, normal);
                // Items with a sub-menu are left out, since the Menu Manager traditionally keeps
                // the sub-menu's ID in the mark field.
                if (hier == 0)
                    SetItemMark(itsMenu, item, item == itsCurrentItem ? itsMarkChar : 0);
            }
        }
        if (sub)
            SetItemMark(sub, ItemOf(itsSelection), itsMarkChar);
    }
    MenuFontSave saved;
    bool ownFont = itsDrawFont >= 0 || itsDrawSize >= 0;
    if (ownFont)
        SetMenuFontSaved(
            itsMenu, std::max<short>(itsDrawFont, 0), UInt16(std::max<short>(itsDrawSize, 0)), saved);
    long result = PopUpMenuSelect(itsMenu, where.v, where.h, itsCurrentItem);
    if (ownFont)
        RestoreMenuFont(saved);
    // Menu 0 means that nothing was chosen; the old selection stays and no command is sent.
    if (MenuOf(result) == 0)
        return;
    if (itsFontMode)
        FontFromMenuSelection(result);
    itsSelection = int32_t(result);
    if (MenuOf(result) == itsMenuID) {
        itsCurrentItem = ItemOf(result);
        Redraw();
    } else {
        // The choice came from a sub-menu, so the item that leads to it becomes the current one.
        // If item 4 opens menu 200, any choice in menu 200 makes 4 current; when no item matches,
        // 1 remains.
        itsCurrentItem = 1;
        for (short item = 1, n = short(CountMenuItems(itsMenu)); item <= n; ++item) {
            MenuID hier = 0;
            if (GetMenuItemHierarchicalID(itsMenu, MenuItemIndex(item), &hier) == noErr
                && hier == MenuOf(result)) {
                itsCurrentItem = item;
                break;
            }
        }
    }
    if (itsFontMode) {
        FMFontFamily family = 0;
        FMFontStyle style = 0;
        MenuRef menu = GetMenuHandle(MenuOf(result));
        RaiseOnOSErr(
            OSErr(GetFontFamilyFromMenuSelection(menu, MenuItemIndex(ItemOf(result)), &family, &style)));
        itsFontFamily = short(family);
        itsFontStyle = short(style);
        ShowFamilyName(itsFontFamily);
        Redraw();
    }
    // The pane's own command takes precedence over the one the menu bar knows for the item.
    long command = itsCommand;
    if (!command && gMenuBar)
        command = gMenuBar->CommandForItem(MenuOf(result), ItemOf(result));
    if (itsSupervisor && command)
        itsSupervisor->HandleCommand(command);
}

void CPPopupPane::DrawIfVisible(const Rect*)
{
    Rect r;
    FrameToPortRect(frame, r);
    bool deep = Deep(r);
    PenNormal();
    if (!active && deep)
        RGBForeColor(&kInactiveGrey);
    else
        ForeColor(blackColor);
    FrameRect(&r);
    ForeColor(blackColor);
    InsetRect(&r, 1, 1);

    Str255 title = { 0 };
    Style face = itsCustomStyle;
    short iconNumber = 0;
    CharParameter key = 0;
    // A custom title replaces the item entirely: its icon and key are not looked up, so none is
    // drawn.
    if (itsUseCustomTitle) {
        std::memcpy(title, itsCustomTitle, size_t(itsCustomTitle[0]) + 1);
    } else if (itsMenu) {
        GetItemText(itsCurrentItem, title);
        GetItemStyle(itsMenu, itsCurrentItem, &face);
        GetItemIcon(itsMenu, itsCurrentItem, &iconNumber);
        GetItemCmd(itsMenu, itsCurrentItem, &key);
    }
    // The item's icon: a small icon for the key equivalent 0x1E, none for the script and
    // sub-menu codes, else its colour icon (an icon that cannot be read is left out).
    Handle smallIcon = nullptr;
    CEIcon* icon = nullptr;
    short iconWidth = 0, iconHeight = 0;
    if (iconNumber > 0 && key == kSmallIconKey) {
        smallIcon = GetResource(FourCC("SICN"), short(kItemIconBase + iconNumber));
        iconWidth = iconHeight = smallIcon ? 16 : 0;
    } else if (iconNumber > 0 && (key < kFirstNoIconKey || key > kLastNoIconKey)) {
        try {
            icon = CEIcon::AcquireCachedIcon(
                short(kItemIconBase + iconNumber), short(kItemIconBase + iconNumber));
            const Rect& b = icon->GetIconRect();
            iconWidth = short(b.right - b.left);
            iconHeight = short(b.bottom - b.top);
        } catch (const CException&) {
            icon = nullptr;
        }
    }

    bool colour = gEnvFlags.HasColorQuickDraw();
    RGBColor savedBack { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBColor text { 0, 0, 0 }, back { 0xFFFF, 0xFFFF, 0xFFFF };
    if (colour) {
        GetBackColor(&savedBack);
        // The most specific colours win: those of the item, then of its menu, then of the menu
        // bar. The fields differ because each kind of entry keeps its text and background colours
        // in different places.
        if (MCEntryPtr item = GetMCEntry(itsMenuID, itsCurrentItem)) {
            text = item->mctRGB2;
            back = item->mctRGB4;
        } else if (MCEntryPtr menu = GetMCEntry(itsMenuID, 0)) {
            text = menu->mctRGB3;
            back = menu->mctRGB4;
        } else if (MCEntryPtr bar = GetMCEntry(0, 0)) {
            text = bar->mctRGB3;
            back = bar->mctRGB2;
        }
        // Plain white is taken as no special background and becomes the popup's light grey.
        if (back.red == 0xFFFF && back.green == 0xFFFF && back.blue == 0xFFFF)
            back = kPopupGrey;
    }
    TextFont(itsDrawFont < 0 ? 0 : itsDrawFont);
    TextSize(itsDrawSize < 0 ? 0 : itsDrawSize);
    TextFace(face);
    BackColor(whiteColor);
    EraseRect(&r);
    if (colour)
        RGBBackColor(&back);
    if (active && deep)
        DrawBevelRect(r, true);

    FontInfo info;
    GetFontInfo(&info);
    // With r.left at 10 the title starts at 19, or at 39 after an icon 16 wide, which takes its
    // width and 4 pixels of space.
    short left = short(r.left + 9 + (iconWidth ? iconWidth + 4 : 0));
    // Centres the text by its ascent and descent: from top 1 to bottom 19 with ascent 12 and
    // descent 3, the baseline is at 14.
    short baseline = short((r.top + r.bottom + info.ascent - info.descent) / 2);
    Rect box { short(baseline - info.ascent - 1), left, r.bottom, short(r.right - 3) };
    RgnHandle savedClip = NewRgn();
    if (savedClip)
        GetClip(savedClip);
    // Keeps a long title from running over the right edge. The clip is put back before the icon is
    // drawn, as the icon lies to the left of this box.
    ClipRect(&box);
    if (colour)
        RGBForeColor(&text);
    MoveTo(left, baseline);
    DrawString(title);
    // Must follow DrawString and come before the clip is restored, because it dims what is already
    // there.
    if (!active)
        PaintDimmed(box); // the title fades into the background
    if (savedClip) {
        SetClip(savedClip);
        DisposeRgn(savedClip);
    }
    short iconTop = short((r.top + r.bottom - iconHeight) / 2);
    if (icon) {
        icon->Draw(short(r.left + 9), iconTop, active ? kIconNormal : kIconNormal | kIconDisabled, 0);
        // Gives back the icon acquired from the cache above.
        CEIcon::ReleaseCachedIcon(icon);
    } else if (smallIcon) {
        Rect where { iconTop, short(r.left + 9), short(iconTop + 16), short(r.left + 25) };
        PlotSICNHandle(&where, kAlignNone, active ? kTransformNone : kTransformDisabled, smallIcon);
    }
    // Later drawing in the same port expects the plain font, black text and the former background.
    ForeColor(blackColor);
    TextFace(0);
    TextFont(0);
    TextSize(0);
    if (colour)
        RGBBackColor(&savedBack);
}
