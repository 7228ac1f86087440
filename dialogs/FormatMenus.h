// Menus of formats: the format editor's pop-up (command 3002), made in code in a menu of its
// own, and the preferences' head and body format menus (1500 and 1501), which keep their
// trailing items.
#pragma once

#include "dialogs/FormatRows.h"
#include "platform/menus/menus.h"

#include <string>

class CPPopupPane;
class CWindow;
#include <vector>

// The format editor's pop-up menu id; no menu resource has it.
constexpr MenuID kFormatPopupMenuID = 2002;
constexpr CharParameter kCurrentFormatMark = CharParameter(0xA5);

// Where an item of the format pop-up leads: a pane (0 global, 1 document) and a row; pane -1
// for the "-" between the lists and for separator rows.
struct FormatMenuTarget {
    int pane = -1;
    int row = -1;
};

// A new menu: the global formats, "-", the document's formats (an empty name shows as a single
// space), each with its key under option (global) or control (document); the current one
// marked. targets gets one entry per item. The caller disposes of the menu.
MenuHandle NewFormatPopupMenu(const FormatRows& global, const FormatRows* document, int currentPane,
    int currentRow, std::vector<FormatMenuTarget>& targets);

// Fills a head or body format menu in front of its last keep items: one item per global
// format, then, with document names, "-" and one per document format. Returns formatCount (the
// items built + 1).
short FillDefaultFormatMenu(MenuHandle menu, short keep, const std::vector<std::string>& global,
    const std::vector<std::string>* document);
// The menu item showing a default format index and back: -1 is item formatCount + 1 and -2
// (body only) item formatCount + 2, among the kept items.
short DefaultFormatItem(int16_t index, short globalCount, short formatCount);
int16_t DefaultFormatIndex(short item, short globalCount, short formatCount, bool body);

// The size menu's commands besides its sizes and "Other" (1018): the previous and next standard
// size, and one point smaller and larger.
enum : long {
    cmdSmallerSize = 1051,
    cmdLargerSize = 1052,
    cmdOnePointSmaller = 1053,
    cmdOnePointLarger = 1054
};

// Applies a size menu command to `size` (6 to 500): "Other" asks for the size in a dialog over
// `parent`, the others step it. False (size unchanged) for any other command.
bool ApplySizeCommand(long command, int16_t& size, CWindow* parent);
// Applies the current item of a size pop-up to `size`: a number item's size (6 to 500), else
// the item's command as ApplySizeCommand does.
void ApplySizeChoice(CPPopupPane* popup, int16_t& size, CWindow* parent);
// Shows a size on a size pop-up: the item of that number, else the other-size item (command
// 1018) titled with the number.
void ShowSizeOnPopup(CPPopupPane* popup, short size);
