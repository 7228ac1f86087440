// The application's own resources: the system check's message, the help version and the
// Window menu, which lists the open documents.

STR# 603 purgeable {
    "This program needs a newer system.";
}

// The help version (first value), compared with the help tree a note file caches.
HVer 400 { int16 1; }

MENU 1103 {
    title "Window";
}

// The document window; its bounds give way to the note file's window state.
WIND 600 { rect (50, 50, 350, 480); proc 8; visible false; goaway true; refcon 0; title "Notes"; }

// The window backgrounds ('ppat' 500 + the preferences' pattern index), 8 by 8 pixels at 8
// bits: the first a light grey with a fine dot grid.
ppat 500 raw {
    int16 1; int32 28, 78, 0; int16 -1; int32 0; hex "AA55 AA55 AA55 AA55";
    int32 0; int16 0x8008; int16 0, 0, 8, 8; int16 0, 0; int32 0; fixed 72; fixed 72;
    int16 0, 8, 1, 8; int32 0, 142, 0;
    hex "0000000000000000 0000010000000100 0000000000000000 0000000000000000";
    hex "0000000000000000 0000010000000100 0000000000000000 0000000000000000";
    int32 0; int16 0, 1;
    int16 0, 0xDCDC, 0xDCDC, 0xE0E0;
    int16 1, 0xC4C4, 0xC4C4, 0xCACA;
}
// More backgrounds of two colours each, 8 by 8 pixels; their names are STR# 607's in turn.
ppat 501 raw {
    int16 1; int32 28, 78, 0; int16 -1; int32 0; hex "C3E7 7E3C 3C7E E7C3";
    int32 0; int16 0x8008; int16 0, 0, 8, 8; int16 0, 0; int32 0; fixed 72; fixed 72;
    int16 0, 8, 1, 8; int32 0, 142, 0;
    hex "0101000000000101 0101010000010101 0001010101010100 0000010101010000";
    hex "0000010101010000 0001010101010100 0101010000010101 0101000000000101";
    int32 0; int16 0, 1;
    int16 0, 0xD4D4, 0xDEDE, 0xF0F0;
    int16 1, 0xB4B4, 0xC4C4, 0xE4E4;
}
ppat 502 raw {
    int16 1; int32 28, 78, 0; int16 -1; int32 0; hex "8008 2002 4004 1001";
    int32 0; int16 0x8008; int16 0, 0, 8, 8; int16 0, 0; int32 0; fixed 72; fixed 72;
    int16 0, 8, 1, 8; int32 0, 142, 0;
    hex "0100000000000000 0000000001000000 0000010000000000 0000000000000100";
    hex "0001000000000000 0000000000010000 0000000100000000 0000000000000001";
    int32 0; int16 0, 1;
    int16 0, 0xF0F0, 0xE6E6, 0xCECE;
    int16 1, 0xDADA, 0xCACA, 0xA4A4;
}
ppat 503 raw {
    int16 1; int32 28, 78, 0; int16 -1; int32 0; hex "F0F0 F0F0 0F0F 0F0F";
    int32 0; int16 0x8008; int16 0, 0, 8, 8; int16 0, 0; int32 0; fixed 72; fixed 72;
    int16 0, 8, 1, 8; int32 0, 142, 0;
    hex "0101010100000000 0101010100000000 0101010100000000 0101010100000000";
    hex "0000000001010101 0000000001010101 0000000001010101 0000000001010101";
    int32 0; int16 0, 1;
    int16 0, 0xDCDC, 0xEEEE, 0xD4D4;
    int16 1, 0xC6C6, 0xDEDE, 0xBABA;
}
ppat 504 raw {
    int16 1; int32 28, 78, 0; int16 -1; int32 0; hex "8888 8888 8888 8888";
    int32 0; int16 0x8008; int16 0, 0, 8, 8; int16 0, 0; int32 0; fixed 72; fixed 72;
    int16 0, 8, 1, 8; int32 0, 142, 0;
    hex "0100000001000000 0100000001000000 0100000001000000 0100000001000000";
    hex "0100000001000000 0100000001000000 0100000001000000 0100000001000000";
    int32 0; int16 0, 1;
    int16 0, 0xF2F2, 0xF2F2, 0xF4F4;
    int16 1, 0xD2D2, 0xD4D4, 0xDEDE;
}
ppat 505 raw {
    int16 1; int32 28, 78, 0; int16 -1; int32 0; hex "1038 7CFE 7C38 1000";
    int32 0; int16 0x8008; int16 0, 0, 8, 8; int16 0, 0; int32 0; fixed 72; fixed 72;
    int16 0, 8, 1, 8; int32 0, 142, 0;
    hex "0000000100000000 0000010101000000 0001010101010000 0101010101010100";
    hex "0001010101010000 0000010101000000 0000000100000000 0000000000000000";
    int32 0; int16 0, 1;
    int16 0, 0xEAEA, 0xE0E0, 0xF2F2;
    int16 1, 0xD2D2, 0xC2C2, 0xE4E4;
}


// The background patterns' menu: one item per 'ppat' 500 upward, named from STR# 607 in turn
// (a pattern named "-..." is a separator and takes no name), put in before the items here.
MENU 1600 {
    title "Background";
    separator;
    item "Picture…#1034";
}

// The preferences' default head and body formats: the formats go in front of these items.
MENU 1500 {
    title "Heading Format";
    separator;
    item "Plain";
}
MENU 1501 {
    title "Body Format";
    separator;
    item "Plain";
    item "None";
}
STR# 607 purgeable {
    "Grey Dots";
    "Blue Weave";
    "Sand";
    "Green Check";
    "Pinstripes";
    "Lilac Diamonds";
}

// The measuring units of rulers and margins: each 'Unit' holds a ratio, the unit's size in
// points as a first number over a second; the menu lists them by name.
MENU 3000 { title "Units"; }
Unit 400 "Points" { int16 1, 1; }
Unit 401 "Inches" { int16 72, 1; }
Unit 402 "Centimetres" { int16 7200, 254; }
