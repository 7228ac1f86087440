// The colour picker, made of the Dialog Manager's own items.
#include "platform/dialogs/color_picker.h"

#include "platform/backend/backend.h"
#include "platform/base/intlimits.h"
#include "platform/dialogs/dialog_templates.h"
#include "platform/dialogs/dialogs.h"
#include "platform/memory/memory.h"

#include <cstdio>
#include <cstring>

namespace qb::dialogs {

// Asks for a colour in a small modal dialog, as hex digits in an edit field. GetColor writes the
// starting colour as text, builds the item list in memory, and runs ModalDialog until Cancel or
// until OK finds text that parses. The text holds only the high byte of each component, so
// GetColor hands back the original colour when the text still means the same.
std::string ColorToHex(const RGBColor& c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red >> 8, c.green >> 8, c.blue >> 8);
    return text;
}

// Spaces around the text and one leading # are dropped; exactly six hex digits in either case must
// remain, or there is no result.
std::optional<RGBColor> HexToColor(const std::string& raw)
{
    std::string text = raw;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::nullopt;
    text = text.substr(start);
    if (!text.empty() && text[0] == '#')
        text.erase(0, 1);
    if (text.size() != 6)
        return std::nullopt;
    unsigned value[3];
    for (int i = 0; i < 3; ++i) {
        value[i] = 0;
        for (int j = 0; j < 2; ++j) {
            char ch = text[size_t(i * 2 + j)];
            unsigned digit;
            if (ch >= '0' && ch <= '9')
                digit = unsigned(ch - '0');
            else if (ch >= 'a' && ch <= 'f')
                digit = unsigned(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F')
                digit = unsigned(ch - 'A' + 10);
            else
                return std::nullopt;
            value[i] = value[i] * 16 + digit;
        }
    }
    // Times 257 repeats the byte in both halves: D7 becomes 0xD7D7 and FF the full 0xFFFF, so
    // ColorToHex gives the same digits back.
    return RGBColor { UInt16(value[0] * 257), UInt16(value[1] * 257), UInt16(value[2] * 257) };
}

} // namespace qb::dialogs

Boolean GetColor(Point where, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor)
{
    using namespace qb::dialogs;
    if (!outColor)
        return false;
    std::vector<DITLItem> items(4);
    // The order sets the item numbers: OK 1, Cancel 2, prompt 3, field 4, which kColorPickerField
    // and the standard item indexes rely on.
    items[0] = DITLItem { Rect { 90, 210, 110, 280 }, UInt8(kButtonDialogItem), "OK" };
    items[1] = DITLItem { Rect { 90, 120, 110, 190 }, UInt8(kButtonDialogItem), "Cancel" };
    std::string promptText = prompt ? std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]) : "";
    items[2]
        = DITLItem { Rect { 12, 20, 44, 280 }, UInt8(kStaticTextDialogItem | kItemDisableBit), promptText };
    std::string start = inColor ? ColorToHex(*inColor) : "#000000";
    items[3] = DITLItem { Rect { 54, 20, 70, 140 }, UInt8(kEditTextDialogItem), start };
    std::vector<uint8_t> bytes = WriteDITL(items);
    Handle list = NewHandle(Size(bytes.size()));
    if (!list)
        return false;
    std::memcpy(*list, bytes.data(), bytes.size());
    Rect bounds { 0, 0, 122, 300 };
    if (where.h >= 0 && where.v >= 0)
        OffsetRect(&bounds, where.h, where.v);
    else
        OffsetRect(&bounds, 200, 150);
    Str255 title = { 0 };
    DialogRef dialog
        = NewColorDialog(nullptr, &bounds, title, true, movableDBoxProc, kFirstWindowOfClass, false, 0, list);
    if (!dialog) {
        // No dialog took the list over, so it must be freed here.
        DisposeHandle(list);
        return false;
    }
    SetDialogDefaultItem(dialog, kStdOkItemIndex);
    SetDialogCancelItem(dialog, kStdCancelItemIndex);
    SelectDialogItemText(dialog, kColorPickerField, 0, kMaxSInt16);
    bool chosen = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kStdCancelItemIndex)
            break;
        // Typing or clicking in the field also ends ModalDialog, with item 4; only OK goes on to
        // read the text.
        if (hit != kStdOkItemIndex)
            continue;
        DialogItemType type;
        Handle h = nullptr;
        Rect box;
        GetDialogItem(dialog, kColorPickerField, &type, &h, &box);
        Str255 text;
        GetDialogItemText(h, text);
        // Starting at red 0x1234 the field shows 12; confirming it returns 0x1234, not 0x1212. The
        // parsed colour is turned to hex again before comparing, so lower-case digits still match.
        if (auto colour = HexToColor(std::string(reinterpret_cast<const char*>(text + 1), text[0]))) {
            // The colour shown, confirmed as it stands, is the starting colour to the last bit.
            *outColor = inColor && ColorToHex(*colour) == start ? *inColor : *colour;
            chosen = true;
            break;
        }
        // Not a colour: the field is selected again for another try.
        qb::backend::Current().Beep();
        SelectDialogItemText(dialog, kColorPickerField, 0, kMaxSInt16);
    }
    DisposeDialog(dialog);
    return chosen;
}
