// The view layer's resources: the scroll bar's control template and the size box's small icon.

// Every scroll bar is made from this template; the scroll pane sets its maximum, the minimum
// stays 0 so that live thumb tracking reaches both ends.
CNTL 300 { rect (0, 0, 100, 16); value 0; visible true; min 0; max 0; proc 16; refcon 0; title ""; }

// The size box's grow mark (16 by 16, one bit a pixel), drawn when it uses the small icon.
SICN 200 {
    hex "0000 0000 0000 3FC0 2040 2040 27F8 2448 2448 2448 3C48 0408 0408 07F8 0000 0000";
}

// The font menu: its items are the installed families, added when it is built.
MENU 10 { title "Font"; }

// Names of new pages and topics, also for what an older note file leaves unnamed (1, 2). The
// window command's texts while the window is shown (13) and hidden (14). The
// font command's item: its text without a font menu (18) and with one (19); the name of a new
// format (16) and the suffix of a duplicated one (20); the prefix of a page number printed in
// the header (17) and of the name of a page's clipping, also of a selection's export (32); the
// titles of the preferences' button that makes a page the default (45) or takes it from the
// default (46); the text around an entry's name in the title of its information dialog (39,
// 40); the prompts of the browser's exports (8, 10 to 12). The database palette: its name (43),
// its header's title (42), its show and hide command's texts (33, 34) and a row menu's texts for
// a window shown or hidden (13, 14, the window command's) and a file open or closed (35, 36).
STR# 600 {
    "Untitled Page";
    "Untitled Topic";
    "Name of the new topic:";
    "New name of the topic:";
    "Name of the new note file:";
    [6] "Quillbox Preferences";
    [7] "Notes.quillbox";
    "Export into a new note file:";
    [10] "Export the page as:";
    "Export the selection as:";
    "Export into one file:";
    "Hide Window";
    "Show Window";
    [15] "Choose a colour:";
    [16] "Untitled Format";
    [17] "Page ";
    [18] "Font…";
    [19] "Font";
    [20] " copy";
    [24] "Show Outline";
    "Hide Outline";
    [26] "Show Help";
    [27] "Show Notes";
    [28] "Help";
    "Show Ruler";
    "Hide Ruler";
    [32] "Clipping of ";
    [33] "Show Note File Palette";
    [34] "Hide Note File Palette";
    [35] "Close";
    [36] "Open";
    [37] " (old)";
    [39] "Info: ";
    [40] "";
    [41] "Recovered Pages";
    [42] "Note Files";
    [43] "Note File Palette";
    [45] "Make Default";
    [46] "Use Default";
    [48] " alias";
    [51] "Global Scrap";
}

// The dialog text fields' validation alert: ^0 is the message from "STR#" 133, ^1 the limit.
ALRT 129 purgeable { rect (40, 40, 140, 400); items 129; }
DITL 129 purgeable {
    button (68, 280, 88, 348) "OK";
    text (12, 72, 58, 348) disabled "^0";
}
STR# 133 {
    "Please fill in this field.";
    "This field holds at most ^1 characters.";
    "Please enter a number in “^1”.";
    "“^1” takes a whole number from ^2 to ^3.";
}

// ---- The dialog library's ask dialogs -------------------------------------------------------
// Item 4 is the field asked for; the buttons carry the OK (100) and Cancel (101) commands.

DLOG 610 purgeable { rect (0, 0, 110, 260); proc 5; items 610; title "Font Size"; }
DITL 610 purgeable {
    button (76, 176, 96, 244) "OK#100";
    button (76, 92, 96, 160) "Cancel#101";
    text (18, 16, 34, 100) disabled "Font size:";
    edit (18, 108, 34, 160) "";
}

DLOG 611 purgeable { rect (0, 0, 110, 340); proc 5; items 611; title "Font"; }
DITL 611 purgeable {
    button (76, 256, 96, 324) "OK#100";
    button (76, 172, 96, 240) "Cancel#101";
    text (20, 16, 36, 70) disabled "Font:";
    text (16, 76, 36, 324) disabled "@Popup";
}

// The clipboard window: hidden until the Show Clipboard command (22); closing it only hides it.
WIND 200 { rect (60, 40, 260, 440); proc 8; visible false; goaway true; refcon 0; title "Clipboard"; }
