// The program's menus in the bar beside the framework's: the Note menu of the current page
// and topic (1101), the Format menu (14, named formats follow its items), and the submenus of line endings (38), case changes (39) and Word Services (18, one item per
// service). Every item ends in "#" and its command number.

// The program's menus of the bar, after the framework's (MBAR 1) and before the Window menu
// (the font, size and style menus are submenus of the Text menu 15, so that the bar fits a
// narrow window);
// the active document inserts its Topics menu (1102, docmenus.r) before the Window menu.
MBAR 128 { 1101, 15, 14 }

MENU 1101 {
    title "Note" disabled;
    item "New Page#3001";
    item "Duplicate Page#1050" key "D";
    item "Delete Page…#3000";
    separator;
    item "Previous Page#4001" key "[";
    item "Next Page#4000" key "]";
    item "First Page#4003";
    item "Last Page#4004";
    item "Go to Page…#4002";
    separator;
    item "Lock Page#1021" key "L";
    item "Encipher Page#1037";
    item "Label#1031" submenu 16;
    item "Page Info…#1027" key "I";
    separator;
    item "Show Ruler#1026" key "R";
    item "Make These Tabs the Default#1022";
    item "Use the Default Tabs#1028";
    item "Line Endings#1081" submenu 38;
    separator;
    item "Show Outline#3007" key "B";
    item "Hide Window#3003";
    separator;
    item "Sort Topic By#1020" submenu 17;
    item "Keep Topic Sorted#1105";
    separator;
    item "Note File Info…#1002";
    item "Change Password…#1039";
    item "Encipher Note File#1043";
}

MENU 38 {
    title "Line Endings";
    item "Returns#1082";
    item "Line Feeds#1083";
    item "Returns and Line Feeds#1084";
}

MENU 39 {
    title "Change Case";
    item "UPPER CASE#1047";
    item "lower case#1048";
    item "Capitalised Words#1049";
}

MENU 14 {
    title "Format";
    item "Edit Formats…#1013";
    separator;
}

MENU 18 { title "Word Services"; }
