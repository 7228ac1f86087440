// A short page that shows the paragraph commands, made through the pane's commands: a bold
// heading, three paragraphs with backgrounds from the paragraph colour menu and solid, dotted
// and thick borders, and a line with a subscript and a coloured superscript; and how to find
// the backgrounds and the borders in what was drawn.
#pragma once

#include "framework/Bartender.h"
#include "platform/menus/menus.h"
#include "textpanes/SteText.h"
#include "textpanes/SteTextCommands.h"
#include "textpanes/TextMenus.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace tptest {

// The 8-bit forms of paragraph colour items 3 (yellow), 5 (rose) and 7 (sky).
constexpr uint32_t kShownBackgrounds[] = { 0xFFF4A0, 0xFFC4CC, 0xC8E4FF };

inline void ShowParagraphCommands(CSteText* p)
{
    for (short id : { short(kColourMenuID), kParagraphColourMenuID })
        gMenuBar->AddMenu(id, false, hierMenu, true);
    const std::string text = "Paragraph colours\rApples, pears and plums\rBread from the corner bakery\r"
                             "Call the plumber about the sink\rWater is H2O, and E=mc2";
    p->SetTextBytes(text.data(), long(text.size()), true);
    auto select = [&](const std::string& part, long skip = 0) {
        const long at = long(text.find(part)) + skip;
        p->SetSelection(at, at + long(part.size()) - skip, false);
    };
    auto item = [](short menuID, short n) { return -(long(menuID) * 65536 + n); };
    p->SelectAll(false);
    p->SetFontSize(14);
    select("Paragraph colours");
    p->HandleCommand(cmdBold);
    const struct {
        const char* paragraph;
        short colourItem;
        long border;
    } paragraphs[] = {
        { "Apples, pears and plums\r", 3, cmdBorderSolid },
        { "Bread from the corner bakery\r", 7, cmdBorderDotted },
        { "Call the plumber about the sink\r", 5, cmdBorderThick },
    };
    for (const auto& para : paragraphs) {
        select(para.paragraph);
        p->HandleCommand(item(kParagraphColourMenuID, para.colourItem));
        p->HandleCommand(para.border);
    }
    select("H2", 1);
    p->HandleCommand(cmdSubscript);
    select("E=mc2");
    p->HandleCommand(item(kColourMenuID, 3));
    select("c2", 1);
    p->HandleCommand(cmdSuperscript);
    p->SetSelection(0, 0, false);
}

inline bool NearColour(uint32_t a, uint32_t b)
{
    for (int shift : { 0, 8, 16 })
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

// Pixels of the colour in a width x height picture read through `pixel` (0xRRGGBB).
inline int CountColour(const std::function<uint32_t(int, int)>& pixel, int width, int height, uint32_t colour)
{
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            n += NearColour(pixel(x, y), colour);
    return n;
}

// Rows holding an unbroken dark run of at least `length` pixels: border lines, never text.
inline int RowsWithDarkRun(const std::function<uint32_t(int, int)>& pixel, int width, int height, int length)
{
    int rows = 0;
    for (int y = 0; y < height; ++y) {
        int run = 0, longest = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixel(x, y);
            const bool dark = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 0x60;
            run = dark ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        rows += longest >= length;
    }
    return rows;
}

} // namespace tptest
