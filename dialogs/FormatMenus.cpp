/*
 * Builds menus of formats, translates between their items and what these stand for, and applies
 * and shows font sizes through a size pop-up. The editor's pop-up gets a parallel list of targets;
 * the default format menus get none, so DefaultFormatItem and DefaultFormatIndex work positions
 * out from globalCount and the formatCount that FillDefaultFormatMenu returns. A chosen size goes
 * through ApplySizeChoice, which hands items that are not numbers to ApplySizeCommand, and
 * ShowSizeOnPopup puts a size back on the pop-up.
 */
#include "dialogs/FormatMenus.h"

#include "framework/Bartender.h"
#include "framework/Str255Utils.h"
#include "views/DialogLibrary.h"
#include "views/FontSizeSteps.h"
#include "views/GeneralText.h"
#include "views/PPopupPane.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// AppendMenuItemText takes the name as it is, where AppendMenu would read characters such as ; and
// ( as instructions. A Str255 holds 255 bytes after its length byte, so a longer name is cut.
void AppendLiteral(MenuHandle menu, const std::string& name)
{
    Str255 text;
    std::string shown = name.empty() ? std::string(" ") : name;
    size_t n = shown.size() > 255 ? 255 : shown.size();
    text[0] = uint8_t(n);
    std::memcpy(text + 1, shown.data(), n);
    AppendMenuItemText(menu, text);
}

// AppendMenu is wanted here, as it reads the "-" as a dividing line.
void AppendSeparator(MenuHandle menu)
{
    static const unsigned char kLine[] = { 1, '-' };
    AppendMenu(menu, kLine);
}

// after is the number of items already in front: 0 puts the new item first.
void InsertLiteral(MenuHandle menu, const std::string& name, short after)
{
    Str255 text;
    std::string shown = name.empty() ? std::string(" ") : name;
    size_t n = shown.size() > 255 ? 255 : shown.size();
    text[0] = uint8_t(n);
    std::memcpy(text + 1, shown.data(), n);
    InsertMenuItemText(menu, text, MenuItemIndex(after));
}

} // namespace

// Every append to the menu is paired with one to targets, so item n leads to targets[n - 1]. With
// global rows A, separator, B and document row X, items 1, 3 and 5 lead to {0, 0}, {0, 2} and {1,
// 0}, and items 2 and 4 to pane -1.
MenuHandle NewFormatPopupMenu(const FormatRows& global, const FormatRows* document, int currentPane,
    int currentRow, std::vector<FormatMenuTarget>& targets)
{
    targets.clear();
    MenuHandle menu = NewMenu(kFormatPopupMenuID, reinterpret_cast<const unsigned char*>("\0"));
    auto add = [&](const FormatRows& rows, int pane, UInt8 modifier) {
        for (int i = 0; i < rows.Count(); ++i) {
            const FormatRow& row = rows.At(i);
            if (row.IsSeparator()) {
                AppendSeparator(menu);
                targets.push_back({});
                continue;
            }
            AppendLiteral(menu, row.name);
            short item = CountMItems(menu);
            targets.push_back({ pane, i });
            if (row.format.key) {
                SetItemCmd(menu, item, CharParameter(row.format.key));
                SetMenuItemModifiers(menu, MenuItemIndex(item), modifier);
            }
            if (pane == currentPane && i == currentRow)
                SetItemMark(menu, item, kCurrentFormatMark);
        }
    };
    add(global, 0, kMenuOptionModifier);
    AppendSeparator(menu);
    targets.push_back({});
    if (document)
        add(*document, 1, kMenuControlModifier);
    return menu;
}

short FillDefaultFormatMenu(MenuHandle menu, short keep, const std::vector<std::string>& global,
    const std::vector<std::string>* document)
{
    if (!menu)
        return 1;
    short count = CountMItems(menu);
    // The old format items lie in front of the kept ones, so they are deleted from item 1 on.
    if (count > keep)
        DeleteMenuItems(menu, 1, ItemCount(count - keep));
    // Both the number of items inserted and the position to insert after. Two global names and one
    // document name take items 1, 2 and 4 with the line at 3, and 5 is returned, the place of the
    // first kept item.
    short built = 0;
    for (const std::string& name : global)
        InsertLiteral(menu, name, built++);
    if (document) {
        static const unsigned char kLine[] = { 1, '-' };
        InsertMenuItem(menu, kLine, built++);
        for (const std::string& name : *document)
            InsertLiteral(menu, name, built++);
    }
    return short(built + 1);
}

// Indexes run through the global formats and on into the document's, which lie one item further
// down because of the "-". With 2 globals, index 1 is item 2 and index 2 is item 4.
short DefaultFormatItem(int16_t index, short globalCount, short formatCount)
{
    // Tested before the general negative case, which would show it as -1.
    if (index == kNoBodyFormat)
        return short(formatCount + 2);
    if (index < 0)
        return short(formatCount + 1);
    return index < globalCount ? short(index + 1) : short(index + 2);
}

int16_t DefaultFormatIndex(short item, short globalCount, short formatCount, bool body)
{
    if (item == formatCount + 1)
        return kNoHeadFormat;
    if (item == formatCount + 2 && body)
        return kNoBodyFormat;
    // The other kept items, formatCount + 2 among them when body is false, mean no format.
    if (item >= formatCount)
        return kNoHeadFormat;
    if (item <= globalCount)
        return int16_t(item - 1);
    return int16_t(item - 2);
}

bool ApplySizeCommand(long command, int16_t& size, CWindow* parent)
{
    if (command == cmdOtherSize) {
        const short asked = AskFontSize(size, parent);
        // An answer of 0 or less leaves the size alone, yet the command counts as handled.
        if (asked > 0)
            size = std::clamp<int16_t>(asked, 6, 500);
        return true;
    }
    // The four step commands must stay consecutive for this test, with the two standard-size ones
    // first for the <= below: 1053 steps by -1 with that last argument false.
    if (command < cmdSmallerSize || command > cmdOnePointLarger)
        return false;
    const bool larger = command == cmdLargerSize || command == cmdOnePointLarger;
    size = StepFontSize(size, larger ? 1 : -1, command <= cmdLargerSize);
    return true;
}

void ApplySizeChoice(CPPopupPane* popup, int16_t& size, CWindow* parent)
{
    MenuRef menu = popup ? popup->GetMenu() : nullptr;
    if (!menu)
        return;
    const short item = popup->GetCurrentItem();
    Str255 text {};
    GetMenuItemText(menu, item, text);
    const std::string number(reinterpret_cast<const char*>(text + 1), text[0]);
    // Only a text made up of digits is a size: "12" gives 12, "3" is raised to 6. Any other item
    // is looked up by its number in menu kSizeMenuID, so the pop-up's items must be numbered as in
    // that menu.
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
        size = int16_t(std::clamp(std::stoi(number), 6, 500));
    else if (gMenuBar)
        ApplySizeCommand(gMenuBar->CommandForItem(kSizeMenuID, item), size, parent);
}

void ShowSizeOnPopup(CPPopupPane* popup, short size)
{
    MenuRef menu = popup ? popup->GetMenu() : nullptr;
    if (!menu)
        return;
    const std::string number = std::to_string(size);
    for (short item = 1; item <= short(CountMenuItems(menu)); ++item) {
        Str255 text;
        GetMenuItemText(menu, item, text);
        if (std::string(reinterpret_cast<const char*>(text + 1), text[0]) == number) {
            popup->SetCustomTitle(text, false, normal);
            popup->SelectItem(item);
            popup->Redraw();
            return;
        }
    }
    // No item has this number. The title shows it even when the menu lacks an other-size item to
    // select.
    const short other = popup->ItemForCommand(cmdOtherSize);
    if (other > 0)
        popup->SelectItem(other);
    Str255 title;
    TerminatedToStr255(title, number.c_str());
    popup->SetCustomTitle(title, true, normal);
    popup->Redraw();
}
