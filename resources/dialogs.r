// The program's dialogs.

// ---- Password dialog --------------------------------------------------------------------------
// 3000 asks for the password of a note file, 3001 sets a new one. Item 4 is the password and
// item 6 its repetition; the buttons carry the OK (100) and Cancel (101) commands.

DLOG 3000 purgeable { rect (0, 0, 132, 340); proc 5; items 3000; title "Password"; }
DITL 3000 purgeable {
    button (98, 256, 118, 324) "OK#100";
    button (98, 172, 118, 240) "Cancel#101";
    text (14, 16, 46, 324) disabled "This note file is protected by a password. Please enter it:";
    edit (60, 100, 76, 324) "@SecretText";
    text (60, 16, 76, 92) disabled "Password:";
}

DLOG 3001 purgeable { rect (0, 0, 160, 340); proc 5; items 3001; title "New Password"; }
DITL 3001 purgeable {
    button (126, 256, 146, 324) "OK#100";
    button (126, 172, 146, 240) "Cancel#101";
    text (14, 16, 46, 324) disabled "Choose a password for this note file and type it again:";
    edit (60, 100, 76, 324) "@SecretText";
    text (60, 16, 76, 92) disabled "Password:";
    edit (88, 100, 104, 324) "@SecretText";
    text (88, 16, 104, 92) disabled "Again:";
}
