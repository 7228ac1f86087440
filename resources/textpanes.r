// The text pane's menus and its line spacing dialog. Items without a command number of their
// own carry -1: their choice reaches the pane as -(menu ID x 65536 + item).

// Sizes: the number of an item is the size it sets. The last seven items are commands.
MENU 11 {
    title "Size";
    item "9#-1";
    item "10#-1";
    item "12#-1";
    item "14#-1";
    item "18#-1";
    item "24#-1";
    item "36#-1";
    item "48#-1";
    item "72#-1";
    separator;
    item "Smaller#1051";
    item "Larger#1052";
    item "One Point Smaller#1053";
    item "One Point Larger#1054";
    separator;
    item "Other…#1018";
}

MENU 12 {
    title "Style";
    item "Plain Text#30";
    item "Bold#31" style bold;
    item "Italic#32" style italic;
    item "Underline#33" style underline;
    item "Outline#34" style outline;
    item "Shadow#35" style shadow;
    item "Condensed#36" style condense;
    item "Extended#37" style extend;
    separator;
    item "Strike Through#1077";
}

// The text menu gathers the paragraph submenus, the colours and the inserted date and time.
MENU 15 {
    title "Text";
    item "Font" submenu 10;
    item "Size" submenu 11;
    item "Style" submenu 12;
    separator;
    item "Colour" submenu 13;
    item "Paragraph Colour" submenu 34;
    separator;
    item "Alignment" submenu 30;
    item "Line Spacing" submenu 31;
    item "Baseline" submenu 32;
    item "Paragraph Border" submenu 33;
    separator;
    item "Insert Date#1059";
    item "Insert Time#1060";
    separator;
    item "Change Case#1045" submenu 39;
    item "Line Feeds to Returns#1046";
    separator;
    item "Show Without Colours#1080";
}

// Text colours: each item's colour is its menu colour entry; the last item holds the colour
// picked last.
MENU 13 {
    title "Colour";
    item "Black#-1";
    separator;
    item "Red#-1";
    item "Orange#-1";
    item "Yellow#-1";
    item "Green#-1";
    item "Cyan#-1";
    item "Blue#-1";
    item "Purple#-1";
    item "Grey#-1";
    separator;
    item "Other…#1019";
}

// Menu colour entries: ID, item, mark, text (the item's colour), key and background colours,
// reserved.
mctb 13 {
    int16 10;
    int16 13, 1; uint16 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 13, 3; uint16 0, 0, 0, 0xDD00, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 13, 4; uint16 0, 0, 0, 0xF000, 0x7800, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 13, 5; uint16 0, 0, 0, 0xC000, 0xA000, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 13, 6; uint16 0, 0, 0, 0, 0x8000, 0x1100, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 13, 7; uint16 0, 0, 0, 0, 0x9000, 0xC000, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 13, 8; uint16 0, 0, 0, 0, 0, 0xD400, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 13, 9; uint16 0, 0, 0, 0x8000, 0, 0xA000, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 13, 10; uint16 0, 0, 0, 0x8000, 0x8000, 0x8000, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 13, 12; uint16 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
}

MENU 30 {
    title "Alignment";
    item "Default#41";
    item "Centred#42";
    item "Right#40";
    item "Justified#43";
}

MENU 31 {
    title "Line Spacing";
    item "Single#50";
    item "One and a Half#51";
    item "Double#52";
    separator;
    item "Other…#1076";
}

MENU 32 {
    title "Baseline";
    item "Normal#1067";
    item "Superscript#1068";
    item "Subscript#1069";
    separator;
    item "Raise 1 Point#1070";
    item "Lower 1 Point#1071";
}

MENU 33 {
    title "Paragraph Border";
    item "None#1072";
    item "Solid Line#1073";
    item "Dotted Line#1074";
    item "Thick Line#1075";
}

// Paragraph backgrounds (at most 19 items): item 1 is none (white); the last item is the
// colour picker's and holds the colour picked last.
MENU 34 {
    title "Paragraph Colour";
    item "None#-1";
    separator;
    item "Yellow#-1";
    item "Apricot#-1";
    item "Rose#-1";
    item "Lilac#-1";
    item "Sky#-1";
    item "Mint#-1";
    item "Sand#-1";
    item "Grey#-1";
    separator;
    item "Other…#1079";
}

// Item 1 keeps the menu's own colours: it stands for white.
mctb 34 {
    int16 8;
    int16 34, 3; uint16 0, 0, 0, 0xFFFF, 0xF400, 0xA000, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 34, 4; uint16 0, 0, 0, 0xFFFF, 0xD800, 0xA800, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 34, 5; uint16 0, 0, 0, 0xFFFF, 0xC400, 0xCC00, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 34, 6; uint16 0, 0, 0, 0xE400, 0xD000, 0xFFFF, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 34, 7; uint16 0, 0, 0, 0xC800, 0xE400, 0xFFFF, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 34, 8; uint16 0, 0, 0, 0xC800, 0xF400, 0xD000, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 34, 9; uint16 0, 0, 0, 0xF000, 0xE400, 0xC800, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
    int16 34, 10; uint16 0, 0, 0, 0xE000, 0xE000, 0xE000, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF; int16 0;
}

// The line spacing dialog: item 4 takes the spacing as a factor of the line height.
DLOG 615 purgeable { rect (0, 0, 110, 300); proc 5; items 615; title "Line Spacing"; }
DITL 615 purgeable {
    button (76, 216, 96, 284) "OK#100";
    button (76, 132, 96, 200) "Cancel#101";
    text (18, 16, 34, 200) disabled "Line spacing (0.5 to 10):";
    edit (18, 208, 34, 284) "";
}

// The menu of an embedded object's sizes and placements (popped up by a double click, a
// control-click or a held click on the selected object).
MENU 37 {
    title "Object";
    item "Natural Size#1500";
    item "Half Size#1501";
    item "Double Size#1502";
    separator;
    item "No Alignment#1508";
    item "Align Tops#1503";
    item "Align Centres#1504";
    item "Align Baselines#1505";
    separator;
    item "With Previous Character#1506";
    item "With Next Character#1507";
}

// The cursors over the handles of a selected object, by the handle's direction: resizing the
// frame (500 sideways, 501 up and down, 502 and 504 the falling diagonal, 503 and 505 the
// rising one) and cropping the content (600 to 605 likewise); moving the content inside its
// frame shows the hand (CURS 403, media.r).
CURS 500 "Resize Across" { png "cursors/resize-across.png"; hotspot (8, 8); }
CURS 501 "Resize Up and Down" { png "cursors/resize-updown.png"; hotspot (8, 8); }
CURS 502 "Resize Top Left" { png "cursors/resize-falling.png"; hotspot (8, 8); }
CURS 503 "Resize Top Right" { png "cursors/resize-rising.png"; hotspot (8, 8); }
CURS 504 "Resize Bottom Right" { png "cursors/resize-falling.png"; hotspot (8, 8); }
CURS 505 "Resize Bottom Left" { png "cursors/resize-rising.png"; hotspot (8, 8); }
CURS 600 "Crop Across" { png "cursors/crop-across.png"; hotspot (8, 8); }
CURS 601 "Crop Up and Down" { png "cursors/crop-updown.png"; hotspot (8, 8); }
CURS 602 "Crop Top Left" { png "cursors/crop-falling.png"; hotspot (8, 8); }
CURS 603 "Crop Top Right" { png "cursors/crop-rising.png"; hotspot (8, 8); }
CURS 604 "Crop Bottom Right" { png "cursors/crop-falling.png"; hotspot (8, 8); }
CURS 605 "Crop Bottom Left" { png "cursors/crop-rising.png"; hotspot (8, 8); }
// Their colour forms (blue for the frame, green for cropping, brown for the hand), shown
// where colour cursors can be; the black and white ones above stand in elsewhere.
crsr 403 "Hand" { png "cursors/colour/hand.png"; hotspot (8, 8); }
crsr 500 "Resize Across" { png "cursors/colour/resize-across.png"; hotspot (8, 8); }
crsr 501 "Resize Up and Down" { png "cursors/colour/resize-updown.png"; hotspot (8, 8); }
crsr 502 "Resize Top Left" { png "cursors/colour/resize-falling.png"; hotspot (8, 8); }
crsr 503 "Resize Top Right" { png "cursors/colour/resize-rising.png"; hotspot (8, 8); }
crsr 504 "Resize Bottom Right" { png "cursors/colour/resize-falling.png"; hotspot (8, 8); }
crsr 505 "Resize Bottom Left" { png "cursors/colour/resize-rising.png"; hotspot (8, 8); }
crsr 600 "Crop Across" { png "cursors/colour/crop-across.png"; hotspot (8, 8); }
crsr 601 "Crop Up and Down" { png "cursors/colour/crop-updown.png"; hotspot (8, 8); }
crsr 602 "Crop Top Left" { png "cursors/colour/crop-falling.png"; hotspot (8, 8); }
crsr 603 "Crop Top Right" { png "cursors/colour/crop-rising.png"; hotspot (8, 8); }
crsr 604 "Crop Bottom Right" { png "cursors/colour/crop-falling.png"; hotspot (8, 8); }
crsr 605 "Crop Bottom Left" { png "cursors/colour/crop-rising.png"; hotspot (8, 8); }
