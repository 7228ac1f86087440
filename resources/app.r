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

// The window backgrounds ('ppat' 500 + the preferences' pattern index): a light grey with a
// fine dot grid, 8 by 8 pixels at 8 bits with two colours.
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
}

// The measuring units of rulers and margins: each 'Unit' holds a ratio, the unit's size in
// points as a first number over a second; the menu lists them by name.
MENU 3000 { title "Units"; }
Unit 400 "Points" { int16 1, 1; }
Unit 401 "Inches" { int16 72, 1; }
Unit 402 "Centimetres" { int16 7200, 254; }
