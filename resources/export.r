// Exporting a page: the items added to the save dialog, the creator pop-up with the creators
// offered, and the dialog that asks for another creator code.

// ---- Items added to the save dialog ------------------------------------------------------------
// Numbered from the first added item f: f + 0 plain text, f + 1 RTF, f + 2 another creator
// (radio buttons), f + 3 the heading, f + 4 the RTF choice's note, f + 5 the creator pop-up
// (menu 4000) and, in 4005 only, f + 6 the option check box.
// The area the save dialog gives them is the size of their dialog.
DLOG 4003 purgeable { rect (0, 0, 86, 390); proc 2; items 4003; title ""; }
DLOG 4005 purgeable { rect (0, 0, 110, 390); proc 2; items 4005; title ""; }
CNTL 4000 { rect (0, 0, 20, 180); value 0; visible true; min 4000; max 0; proc 1008; refcon 0; title ""; }
DITL 4003 purgeable {
    radio (24, 12, 40, 200) "Plain text";
    radio (44, 12, 60, 200) "Styled text (RTF)";
    radio (64, 12, 80, 120) "Styled for:";
    text (4, 12, 20, 380) disabled "Save as:";
    text (44, 204, 60, 380) "Opens in word processors";
    control (62, 124, 82, 304) 4000;
}
DITL 4005 purgeable {
    radio (24, 12, 40, 200) "Plain text";
    radio (44, 12, 60, 200) "Styled text (RTF)";
    radio (64, 12, 80, 120) "Styled for:";
    text (4, 12, 20, 380) disabled "Save as:";
    text (44, 204, 60, 380) "Opens in word processors";
    control (62, 124, 82, 304) 4000;
    checkbox (88, 12, 104, 380) "Include page names";
}

// ---- Creators ------------------------------------------------------------------------------------
// One item per 'Crea' resource (400 on, the creator code in its first four bytes, the item text
// its name) is put before the fixed items; the last one asks for another code.
MENU 4000 {
    title "Creator";
    separator;
    item "Other\xC9";
}
Crea 400 "Text editor" { ostype 'ttxt'; }
Crea 401 "Word processor" { ostype 'MSWD'; }
Crea 402 "Page layout" { ostype 'XPR3'; }

// ---- Another creator -----------------------------------------------------------------------------
// Item 4 is the code (four characters).
DLOG 4100 purgeable { rect (0, 0, 112, 300); proc 5; items 4100; title "Creator"; }
DITL 4100 purgeable {
    button (78, 216, 98, 284) "OK#100";
    button (78, 132, 98, 200) "Cancel#101";
    text (14, 16, 32, 284) disabled "Creator code (four characters):";
    edit (42, 16, 58, 80) "";
}
