// The note database: kind names, its error messages and the default page layout.

// The label of the browser's modification date (1); kind names of entries (the export alert,
// info dialogs).
STR# 602 purgeable {
    "Last modified";
    "database";
    "topic";
    "page";
    "picture file";
    "movie or sound file";
    "text, web page or RTF file";
    "other file";
}

// Program errors: entry (error - 999).
STR# 1025 purgeable {
    "The note file has no version or tree record, or it was not closed properly.";
    "The note file was made by an incompatible version of the program.";
    [3] "No file was chosen.";
    [5] "The note file of this database cannot be found.";
    "The topic holds locked entries and cannot be moved to the trash.";
    "This entry is protected by a password that has not been given.";
    "The page text could not be enciphered.";
    "The page text could not be deciphered.";
    [11] "The note file lies in the Trash.";
    "The note file of this database lies in the Trash.";
    "A database can hold at most 1000 pages.";
    "The original of this alias or the file of this page cannot be found.";
    "The original of this alias was deleted or lies in a trash.";
    "This needs a newer movie toolbox.";
    "The note file is full: it cannot hold more pages, names or data. Nothing was saved; remove or shorten some pages and save again.";
}

// The default page layout ("Prefs 2.1"): fonts 1 at 12 points, no default formats, margins
// of one inch, the title in a bold 10-point header, page numbers in a 9-point footer.
pref 200 {
    int16 1, 12;                // version, compatibleWithFlags
    int16 1, 12, 1, 12;         // text font and size, browser font and size
    int32 -1, -2;               // head and body format
    int16 72, 72, 72, 72;       // left, right, top, bottom margins
    uint8 0, 1, 1, 0;           // margins flag, print title, title in header, reserved
    int16 1, 10;                // header font and size
    uint8 1, 1, 1, 0;           // header face, page numbers, in footer, reserved
    int16 1, 9;                 // page number font and size
    int16 0;                    // print scope
    uint8 0, 0, 0, 0;           // selection only, text, browser and page number faces
}

// The default settings of the preferences ("Prefs 2.0" layout): save on switching out, fonts
// listed in the Font menu, smart cut and paste, text exports, the find dialog at (30, 50), the
// palette shown, the browser in font 1 at 12 points, live scrolling.
pref 100 {
    int16 22, 31;               // version, compatibleWithFlags
    int16 0, 1, 0, 0, 0, 1;     // reserved, save on suspend, escape closes, plain zoom, reserved, font menu lists fonts
    int16 0, 1;                 // ruler units, smart cut and paste
    ostype 'TEXT', 'ttxt';      // export type and creator
    int16 30, 50;               // find dialog top and left
    int32 0;
    int16 0;                    // find scope
    uint8 0, 0, 1, 0;           // match case, whole words, palette shown, reserved
    int16 60, 20, 360, 220;     // palette rectangle
    uint8 1, 0;                 // always on, reserved
    int16 0;                    // background pattern
    uint8 0, 0;                 // Word Services get the selection only, palette floats over all
    int16 1, 12;                // browser font and size
    uint8 1, 0;                 // live scrolling, export option
}

// The global format list of a new preferences file: no formats yet, no default head or body
// format, next free identifier 1.
ZFRM 400 {
    int16 211, 14, 0, -1, -2;
    int32 1;
}

// The version records every note file receives as 'vers' 1 and 2.
vers 101 { uint8 0x01, 0x00, 0x80, 0x00; int16 0; pstring "1.0"; pstring "1.0, Quillbox"; }
vers 102 { uint8 0x01, 0x00, 0x80, 0x00; int16 0; pstring "1.0"; pstring "Quillbox note file"; }

// "Info.plist" of a note file package: 1000 for a plain note file, 1001 for a protected one.
TEXT 1000 purgeable {
    text "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\x0A<plist version=\"1.0\">\x0A<dict>\x0A";
    text "\x09<key>CFBundlePackageType</key>\x0A\x09<string>zNDB</string>\x0A";
    text "\x09<key>CFBundleSignature</key>\x0A\x09<string>zMK7</string>\x0A</dict>\x0A</plist>\x0A";
}
TEXT 1001 purgeable {
    text "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\x0A<plist version=\"1.0\">\x0A<dict>\x0A";
    text "\x09<key>CFBundlePackageType</key>\x0A\x09<string>zNDX</string>\x0A";
    text "\x09<key>CFBundleSignature</key>\x0A\x09<string>zMK7</string>\x0A</dict>\x0A</plist>\x0A";
}
