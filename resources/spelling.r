// The spelling dialog: the word not in the dictionary (^0), its suggestions (^1) and the word
// to change it to (item 6). Change (100), Stop (101), Ignore (5101), Learn (5102).
DLOG 802 purgeable { rect (0, 0, 168, 400); proc 5; items 802; title "Spelling"; }
DITL 802 purgeable {
    button (132, 316, 152, 384) "Change#100";
    button (132, 16, 152, 84) "Stop#101";
    button (132, 148, 152, 216) "Ignore#5101";
    button (132, 232, 152, 300) "Learn#5102";
    text (14, 16, 32, 384) disabled "Not in the dictionary: ^0";
    edit (44, 112, 60, 384) "";
    text (72, 16, 120, 384) disabled "Suggestions: ^1";
    text (44, 16, 60, 106) disabled "Change to:";
}

// Removing a spelling service: item 4 is the pop-up of the services (menu 19, made while the
// dialog runs). OK (100), Cancel (101).
DLOG 801 purgeable { rect (0, 0, 120, 340); proc 5; items 801; title "Remove Spelling Service"; }
DITL 801 purgeable {
    button (86, 256, 106, 324) "OK#100";
    button (86, 172, 106, 240) "Cancel#101";
    text (14, 16, 32, 324) disabled "Remove this spelling service from the menu:";
    text (44, 16, 64, 324) "@Popup@19";
}

// Adding a spelling service: item 4 is the pop-up of the installed dictionaries (menu 803,
// made while the dialog runs). OK (100), Cancel (101).
DLOG 803 purgeable { rect (0, 0, 120, 340); proc 5; items 803; title "Add Spelling Service"; }
DITL 803 purgeable {
    button (86, 256, 106, 324) "OK#100";
    button (86, 172, 106, 240) "Cancel#101";
    text (14, 16, 32, 324) disabled "Check spelling with this dictionary:";
    text (44, 16, 64, 324) "@Popup@803";
}
