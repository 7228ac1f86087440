// The application framework's resources: error reporting and its alerts, the low-memory
// warning, the assertion alert's texts, undo texts, the menu bar with the framework's commands,
// and the two cursors the framework loads at start-up. IDs, indexes and command numbers are
// fixed by the code that reads them; the texts and layouts are ours.

// ---- Error messages ---------------------------------------------------------------------------

// The default message of the error alert, when an error has no text of its own.
'STR ' 301 purgeable { "The operation could not be completed." }

// Framework messages, by index (message codes below 65536).
STR# 131 purgeable {
    [7] "Quillbox did not quit, because a window could not be closed.";
    [8] "An unexpected internal error occurred.";
}

// Texts of errors that come without a message, by error code.
Estr -34 purgeable { pstring "The disk is full."; }
Estr -35 purgeable { pstring "The disk could not be found."; }
Estr -36 purgeable { pstring "The disk could not be read or written."; }
Estr -39 purgeable { pstring "The file ended sooner than expected."; }
Estr -43 purgeable { pstring "The file could not be found."; }
Estr -44 purgeable { pstring "The disk is write-protected."; }
Estr -45 purgeable { pstring "The file is locked."; }
Estr -47 purgeable { pstring "The file is in use."; }
Estr -48 purgeable { pstring "An item with that name already exists."; }
Estr -49 purgeable { pstring "The file is already open for writing elsewhere."; }
Estr -54 purgeable { pstring "You do not have permission to open the file."; }
Estr -61 purgeable { pstring "You do not have permission to change the file."; }
Estr -108 purgeable { pstring "There is not enough memory."; }
Estr -120 purgeable { pstring "The folder could not be found."; }
Estr -192 purgeable { pstring "A resource of the application is missing."; }
Estr -199 purgeable { pstring "The file's resources are damaged."; }
Estr -1708 purgeable { pstring "The request was not understood."; }

// ---- Alerts -----------------------------------------------------------------------------------
// The code centres these rectangles on the screen; only their sizes matter. The alert routine
// draws the alert's icon at the left.

// The error reporter's alert: ^0 is the message.
ALRT 128 purgeable { rect (40, 40, 150, 420); items 128; }
DITL 128 purgeable {
    button (78, 290, 98, 364) "OK";
    text (12, 72, 70, 364) disabled "^0";
}

// The error alert while the run loop runs (251) and before or after it (252):
// ^0 is the message, ^1 the error number.
ALRT 251 purgeable { rect (40, 40, 160, 440); items 251; }
DITL 251 purgeable {
    button (88, 310, 108, 384) "OK";
    text (12, 72, 62, 384) disabled "^0";
    text (66, 72, 82, 384) disabled "Error ^1";
}

ALRT 252 purgeable { rect (40, 40, 160, 440); items 252; }
DITL 252 purgeable {
    button (88, 310, 108, 384) "OK";
    text (12, 72, 62, 384) disabled "^0";
    text (66, 72, 82, 384) disabled "Error ^1";
}

// ---- Memory -----------------------------------------------------------------------------------

STR# 129 purgeable {
    "Memory is running low. Save your work, then close some windows.";
}

// ---- The assertion alert ----------------------------------------------------------------------
// Message and explanation (^0 the failed condition, ^1 the source file, ^2 the line), and the
// titles of its quit, abandon and continue buttons. The other entries of these two lists belong
// to the standard alerts of later parts of the program.

STR# 604 purgeable {
    [6] "An internal check failed: ^0";
    [7] "In ^1, line ^2. You can quit, abandon the current operation, or continue.";
    "The page could not be written: ^0 (error ^1).";
    "Keep the document open to try again, or drop the changes of this page.";
    "\"^0\" was made by an older version of the program. Convert it (the old file is kept beside it), or open it read-only?";
    [11] "Pages of \"^0\" that its outline had lost are in the topic \"^1\".";
    [14] "The file \"^0\" was changed since this page read it. Write the page into it anyway?";
    [16] "The file \"^0\" has no room for styles. Give it a resource fork to keep them?";
    [17] "The file \"^0\" is open for writing elsewhere. The page was not written into it.";
    [18] "A page title holds at most 200 characters.";
    "Move this page to the trash?";
    "Move the topic “^0” to the trash?";
    "The topic “^0” holds locked entries. Move it to the trash with them?";
    [22] "Font sizes run from ^1 to ^2 points.";
    [23] "This is the preferences file of the program; it is not opened as a note file.";
    [24] "\"^0\" cannot be taken into a note file: only text, HTML and RTF files and clippings can.";
    [27] "This password does not open the note file.";
    [29] "The ^0 \"^1\" is protected by the password. Export it as plain text?";
    [30] "The two passwords differ. Please type the same password in both fields.";
    [31] "A password can hold only letters, digits and signs of the Western (Mac Roman) character set.";
    [40] "The global scrap file could not be read. It was put aside as \"^0\" and a new one was made.";
    [45] "The dropped entries are protected by the password of another note file. \"^0\" has no password yet and will take that one. Go on?";
}

STR# 605 purgeable {
    "OK";
    "Cancel";
    "Abandon";
    "Continue";
    "Quit";
    "Write Anyway";
    "Don't Write";
    "Convert";
    "Open Read-Only";
    [14] "Add Resource Fork";
    "Without Styles";
    "Leave Unwritten";
    "Export All";
    [18] "Export";
    [19] "Skip";
}

// ---- Undo -------------------------------------------------------------------------------------
// The Undo and Redo items read entry 3 or 4, followed by the name of the task (STR# 130).

STR# 128 purgeable {
    [3] "Undo ";
    [4] "Redo ";
}

STR# 130 purgeable {
    "Insert";           // 1 insertion, or an edit without a more particular name
    "Typing";           // 2
    "Cut";              // 3
    "Paste";            // 4
    "Clear";            // 5
    "Drag";             // 6 drop or move
    "Style";            // 7
    "Alignment";        // 8 ruler or alignment
    "Delete";           // 9 backspace
    "Forward Delete";   // 10
    "Case Change";      // 11
    "Resize";           // 12 object resize
    "Insert Date";      // 13
    "Insert Time";      // 14
    "Replace";          // 15
}

// ---- Menus ------------------------------------------------------------------------------------
// Every item ends in "#" and its command number. Menu 1 is never dimmed.

MBAR 1 { 1, 2, 3 }

MENU 1 {
    title "Quillbox";
    item "About Quillbox…#256";
    separator;
    item "Preferences…#1005" key ",";
    item "Formats…#1013";
    item "Check for Updates…#1041";
    item "Show Database Palette#1032";
    separator;
    item "Quit Quillbox#1" key "Q";
}

MENU 2 {
    title "File";
    item "New#2" key "N";
    item "Open…#3" key "O";
    separator;
    item "Close#4" key "W";
    item "Save#1004" key "S";
    separator;
    item "New Note File…#1000";
    separator;
    item "Page Setup…#8";
    item "Print…#9" key "P";
    separator;
    item "Save As…#6";
}

MENU 3 {
    title "Edit";
    item "Undo#16" key "Z";
    item "Redo#17";
    separator;
    item "Cut#18" key "X";
    item "Cut Plain Text#1055" key "X";
    item "Copy#19" key "C";
    item "Copy Plain Text#1056" key "C";
    item "Paste#20" key "V";
    item "Paste Plain Text#1057" key "V";
    item "Clear#21";
    item "Select All#23" key "A";
    separator;
    item "Find…#1006" key "F";
    item "Find Next#1007" key "G";
    item "Find Previous#1061" key "G";
    item "Use Selection for Find#1008" key "E";
    item "Use Selection for Replace#1062" key "E";
    item "Replace#1009";
    item "Replace and Find Next#1010";
    item "Replace All#1011";
    separator;
    item "Word Services#1042" submenu 18;
    item "Add a Word Service…#1180";
    item "Remove a Word Service…#1181";
    item "Word Services Take the Selection Only#1182";
    separator;
    item "Show Clipboard#22";
}

// ---- Cursors ----------------------------------------------------------------------------------

CURS 1 "I-beam" { png "cursors/ibeam.png"; hotspot (7, 6); }
CURS 4 "Watch" { png "cursors/watch.png"; hotspot (8, 8); }

// ---- Scripting ---------------------------------------------------------------------------------
// The application's version, answered to scripts as the property "vers": 1.0 final, region 0,
// the short and the long version text.

vers 1 { uint8 0x01, 0x00, 0x80, 0x00; int16 0; pstring "1.0"; pstring "1.0, Quillbox"; }
