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

// ---- Database information -----------------------------------------------------------------------
// Item 4 the version, 8 the name, 9 the path on two lines, 12 and 13 the creation and
// modification dates; 10 and 11 are headings.
DLOG 612 purgeable { rect (0, 0, 204, 400); proc 5; items 612; title "Note File Info"; }
DITL 612 purgeable {
    button (170, 316, 190, 384) "OK#100";
    text (52, 16, 66, 100) disabled "Version:";
    text (34, 16, 48, 100) disabled "Name:";
    text (52, 104, 66, 384) disabled "";
    text (130, 16, 144, 100) disabled "Created:";
    text (148, 16, 162, 100) disabled "Modified:";
    text (70, 16, 84, 100) disabled "Location:";
    text (34, 104, 48, 384) disabled "";
    text (70, 104, 100, 384) disabled "";
    text (12, 16, 28, 384) disabled "Note file";
    text (108, 16, 124, 384) disabled "Dates";
    text (130, 104, 144, 384) disabled "unknown";
    text (148, 104, 162, 384) disabled "unknown";
}

// ---- Topic and page information -----------------------------------------------------------------
// Both: 1 frames the general items under heading 2; 7 the entry count (topic) or the parent
// topic's name (page); 8 and 9 the dates; 10 the label popup; 11 locked and 12 encrypted. The
// page's counts: frame 13 under heading 14, 18 to 20 paragraphs, words and characters.
DLOG 620 purgeable { rect (0, 0, 176, 300); proc 4; goaway true; items 620; title "Topic Info"; }
DITL 620 purgeable {
    user (20, 10, 166, 290) disabled;
    text (12, 18, 26, 120) disabled "General";
    text (32, 20, 46, 110) disabled "Entries:";
    text (50, 20, 64, 110) disabled "Created:";
    text (68, 20, 82, 110) disabled "Modified:";
    text (88, 20, 102, 110) disabled "Label:";
    text (32, 114, 46, 280) disabled "";
    text (50, 114, 64, 280) disabled "";
    text (68, 114, 82, 280) disabled "";
    text (86, 112, 104, 280) "@Popup";
    checkbox (114, 20, 130, 280) "Locked#1040";
    checkbox (136, 20, 152, 280) "Encrypted#1038";
}
DLOG 621 purgeable { rect (0, 0, 262, 300); proc 4; goaway true; items 621; title "Page Info"; }
DITL 621 purgeable {
    user (20, 10, 166, 290) disabled;
    text (12, 18, 26, 120) disabled "General";
    text (32, 20, 46, 110) disabled "Topic:";
    text (50, 20, 64, 110) disabled "Created:";
    text (68, 20, 82, 110) disabled "Modified:";
    text (88, 20, 102, 110) disabled "Label:";
    text (32, 114, 46, 280) disabled "";
    text (50, 114, 64, 280) disabled "";
    text (68, 114, 82, 280) disabled "";
    text (86, 112, 104, 280) "@Popup";
    checkbox (114, 20, 130, 280) "Locked#1021";
    checkbox (136, 20, 152, 280) "Encrypted#1037";
    user (184, 10, 252, 290) disabled;
    text (176, 18, 190, 120) disabled "Text";
    text (192, 20, 206, 110) disabled "Paragraphs:";
    text (210, 20, 224, 110) disabled "Words:";
    text (228, 20, 242, 110) disabled "Characters:";
    text (192, 114, 206, 280) disabled "0";
    text (210, 114, 224, 280) disabled "0";
    text (228, 114, 242, 280) disabled "0";
}

// ---- About box ----------------------------------------------------------------------------------
// Item 4 holds the application's picture; 8 is the name, 6, 7 and 9 centred lines, 10 a note.
DLOG 256 purgeable { rect (0, 0, 296, 360); proc 5; items 256; title "About Quillbox"; }
DITL 256 purgeable {
    button (262, 276, 282, 344) "OK#100";
    text (0, 0, 0, 0) disabled "";
    text (0, 0, 0, 0) disabled "";
    user (14, 115, 144, 245) disabled;
    text (0, 0, 0, 0) disabled "";
    text (192, 16, 208, 344) disabled "Version 0.1";
    text (210, 16, 226, 344) disabled "Notes, topics and pages on your desktop";
    text (148, 118, 186, 344) disabled "Quillbox";
    text (228, 16, 244, 344) disabled "\xA9 2026 the Quillbox authors";
    text (266, 16, 280, 260) disabled "Free software for Linux.";
}

// ---- Updates --------------------------------------------------------------------------------------
// A page of text only: the program looks for nothing and opens no connection.
DLOG 258 purgeable { rect (0, 0, 212, 480); proc 5; items 258; title "Updates"; }
DITL 258 purgeable {
    button (178, 396, 198, 464) "OK#100";
    text (0, 0, 0, 0) disabled "";
    user (16, 16, 146, 146) disabled;
    text (16, 162, 32, 464) disabled "Quillbox 0.1";
    text (40, 162, 54, 464) disabled "Looking for updates";
    text (56, 162, 86, 464) disabled "Quillbox never looks for updates by itself and opens no connection to do so.";
    text (94, 162, 108, 464) disabled "Getting a newer version";
    text (110, 162, 140, 464) disabled "Newer versions come with the packages of your system; its software updater installs them.";
    text (146, 162, 170, 464) disabled "Nothing was checked or changed.";
}

// ---- Spelling services ------------------------------------------------------------------------------
DLOG 800 purgeable { rect (0, 0, 212, 420); proc 5; items 800; title "Spelling Services"; }
DITL 800 purgeable {
    button (178, 336, 198, 404) "OK#100";
    text (0, 0, 0, 0) disabled "";
    text (16, 16, 32, 404) disabled "Checking spelling and grammar";
    text (40, 16, 54, 404) disabled "Spelling services";
    text (56, 16, 116, 404) disabled "The Spelling menu lists the spelling services of this computer. Choosing one sends the selected text (or the whole page) to it; the corrections it makes come back into the page.";
    text (120, 16, 170, 404) disabled "Services are found through the system's spelling dictionaries; the menu shows them once they are installed.";
}

// The application's picture (about box and updates page).
cicn 2560 { png "dialogs/notebook.png"; }

// ---- Format editor ----------------------------------------------------------------------------------
// Items 4 and 5 hold the global and the note file's list panes, 12 the name, 15 the command
// key, 16 the font; check boxes 20 to 27 carry the style commands 30 to 37. Item 13 opens the
// format pop-up (3002), 29 shows which list holds the current format, 31 adds a format (5001)
// or is dragged as a new one, 32 adds a separator (5003) or is dragged as one, 33 deletes
// (5004) and is the only place a dragged format is trashed; 5000 makes a format from the
// selection. A format row shows icon 7000, a separator row 7001.
cicn 301 { png "icons/dialogs/301.png"; }
cicn 302 { png "icons/dialogs/302.png"; }
cicn 7000 { png "icons/dialogs/7000.png"; }
cicn 7001 { png "icons/dialogs/7001.png"; }
cicn 7002 { png "icons/dialogs/7002.png"; }
// the list icon
IBut 2029 {
    int16 1, 1, 0;
    int16 20, 20, 0, 0, 0, 2, 0, 0;
    int32 0;
    int16 1, 0, 301;
    int32 0, 0;
    int16 0, 0, 0, 0;
}
// the new-format template
IBut 2031 {
    int16 1, 1, 1;
    int16 20, 20, 0, 0, 0, 2, 0, 0;
    int32 0;
    int16 1, 0, 7000;
    int32 5001, 0;
    int16 0, 0, 0, 0;
}
// the separator template
IBut 2032 {
    int16 1, 1, 1;
    int16 20, 20, 0, 0, 0, 2, 0, 0;
    int32 0;
    int16 1, 0, 7001;
    int32 5003, 0;
    int16 0, 0, 0, 0;
}
// the trash
IBut 2033 {
    int16 1, 1, 1;
    int16 20, 20, 0, 0, 0, 2, 0, 0;
    int32 0;
    int16 1, 0, 7002;
    int32 5004, 0;
    int16 0, 0, 0, 0;
}
DLOG 2000 purgeable { rect (0, 0, 388, 448); proc 5; items 2000; title "Text Formats"; }
DITL 2000 purgeable {
    button (352, 364, 372, 432) "OK#100";
    button (352, 280, 372, 348) "Cancel#101";
    text (0, 0, 0, 0) disabled "";
    text (30, 16, 190, 216) "@ScrollPane";
    text (30, 232, 190, 432) "@ScrollPane";
    text (12, 16, 28, 216) disabled "Application formats";
    text (0, 0, 0, 0) disabled "";
    text (0, 0, 0, 0) disabled "";
    text (12, 232, 28, 432) disabled "Note file formats";
    text (0, 0, 0, 0) disabled "";
    text (0, 0, 0, 0) disabled "";
    edit (204, 70, 220, 300) "";
    button (202, 316, 222, 432) "Formats#3002";
    text (204, 16, 220, 66) disabled "Name:";
    edit (230, 70, 246, 100) "@CmdKeyText";
    text (256, 70, 274, 236) "@Popup#5010";
    text (282, 70, 300, 140) "@Popup#5011";
    text (282, 146, 300, 236) "@Popup#5012";
    text (0, 0, 0, 0) disabled "";
    checkbox (230, 250, 246, 340) "Plain#30";
    checkbox (230, 345, 246, 432) "Bold#31";
    checkbox (248, 250, 264, 340) "Italic#32";
    checkbox (248, 345, 264, 432) "Underline#33";
    checkbox (266, 250, 282, 340) "Outline#34";
    checkbox (266, 345, 282, 432) "Shadow#35";
    checkbox (284, 250, 300, 340) "Condense#36";
    checkbox (284, 345, 300, 432) "Extend#37";
    text (230, 16, 246, 66) disabled "Key:";
    icon (228, 108, 248, 128) disabled 2029;
    text (256, 16, 272, 66) disabled "Font:";
    icon (316, 16, 336, 36) 2031;
    icon (316, 44, 336, 64) 2032;
    icon (316, 196, 336, 216) 2033;
    text (0, 0, 0, 0) disabled "";
    button (316, 290, 336, 432) "From Selection#5000";
}

// ---- Preferences ------------------------------------------------------------------------------------
// Six pages after the dialog's own items, numbered on from them: 0 (items 8 to 20) application
// settings, 1 (21 to 31) fonts and default formats, 2 (32 to 41) the printing page with the
// buttons of its sub-pages 3 (42 to 54) margins, 4 (55 to 69) header and footer and 5 (70 to 76)
// print scope. Button 5050 makes a page the default, or takes it from the default.
DLOG 1100 purgeable { rect (0, 0, 380, 460); proc 5; items 1100; title "Preferences"; }
DITL 1100 purgeable {
    button (344, 376, 364, 444) "OK#100";
    button (344, 292, 364, 360) "Cancel#101";
    text (0, 0, 0, 0) disabled "";
    button (344, 16, 364, 180) "Make Default#5050";
    radio (12, 16, 30, 116) "General#3020";
    radio (12, 124, 30, 224) "Text#3021";
    radio (12, 232, 30, 332) "Printing#3022";
}
DITL 1101 purgeable {
    user (40, 12, 336, 448) disabled;
    text (52, 24, 68, 120) disabled "Background:";
    text (80, 24, 96, 120) disabled "Units:";
    text (50, 124, 70, 300) "@Popup#5099";
    text (78, 124, 98, 300) "@Popup#5199";
    checkbox (112, 24, 128, 440) "Keep every change#5020";
    checkbox (134, 24, 150, 440) "Save when switching to another application#5021";
    checkbox (156, 24, 172, 440) "Smart cut and paste#5022";
    checkbox (178, 24, 194, 440) "Escape closes windows#5023";
    checkbox (200, 24, 216, 440) "Font menu shows each font in its face#5024";
    checkbox (222, 24, 238, 440) "Plain zoom#5025";
    checkbox (244, 24, 260, 440) "Palette floats over all applications#5026";
    checkbox (266, 24, 282, 440) "Live scrolling#5045";
}
DITL 1102 purgeable {
    user (40, 12, 336, 448) disabled;
    text (52, 24, 68, 130) disabled "Text:";
    text (80, 24, 96, 130) disabled "Browser:";
    text (120, 24, 136, 130) disabled "Heading format:";
    text (50, 134, 70, 330) "@Popup#5041";
    text (50, 340, 70, 430) "@Popup#5042";
    text (78, 134, 98, 330) "@Popup#5043";
    text (78, 340, 98, 430) "@Popup#5044";
    text (148, 24, 164, 130) disabled "Body format:";
    text (118, 134, 138, 330) "@Popup#5098";
    text (146, 134, 166, 330) "@Popup#5097";
}
DITL 1103 purgeable {
    user (40, 12, 70, 448) disabled;
    text (0, 0, 0, 0) disabled "";
    text (0, 0, 0, 0) disabled "";
    text (0, 0, 0, 0) disabled "";
    text (0, 0, 0, 0) disabled "";
    text (0, 0, 0, 0) disabled "";
    text (0, 0, 0, 0) disabled "";
    radio (46, 24, 64, 124) "Margins#3023";
    radio (46, 132, 64, 282) "Header and Footer#3024";
    radio (46, 290, 64, 420) "Scope#3025";
}
DITL 1104 purgeable {
    user (74, 12, 336, 448) disabled;
    text (84, 24, 324, 264) "@MarginsPane";
    user (84, 280, 224, 440) disabled;
    text (98, 290, 114, 350) disabled "Left:";
    edit (98, 356, 114, 430) "";
    edit (122, 356, 138, 430) "";
    edit (146, 356, 162, 430) "";
    edit (170, 356, 186, 430) "";
    text (196, 356, 212, 430) disabled "";
    checkbox (236, 280, 252, 444) "Show the text width#5027";
    text (122, 290, 138, 350) disabled "Top:";
    text (146, 290, 162, 350) disabled "Right:";
    text (170, 290, 186, 350) disabled "Bottom:";
}
DITL 1105 purgeable {
    user (74, 12, 336, 448) disabled;
    checkbox (84, 24, 100, 440) "Print the page title#5028";
    checkbox (104, 44, 120, 440) "Title in the header#5029";
    text (0, 0, 0, 0) disabled "";
    text (128, 44, 144, 130) disabled "Header font:";
    text (126, 134, 146, 300) "@Popup#5030";
    text (126, 306, 146, 390) "@Popup#5031";
    text (152, 134, 172, 300) "@Popup#5062";
    text (154, 44, 170, 130) disabled "Style:";
    checkbox (190, 24, 206, 440) "Print page numbers#5032";
    checkbox (210, 44, 226, 440) "Page numbers at the top#5033";
    text (234, 44, 250, 130) disabled "Number font:";
    text (232, 134, 252, 300) "@Popup#5034";
    text (232, 306, 252, 390) "@Popup#5035";
    text (0, 0, 0, 0) disabled "";
}
DITL 1106 purgeable {
    user (74, 12, 336, 448) disabled;
    text (84, 24, 100, 440) disabled "Print:";
    radio (106, 44, 122, 440) "The current page#5036";
    radio (126, 44, 142, 440) "The current topic#5037";
    radio (146, 44, 162, 440) "The whole note file#5038";
    radio (166, 44, 182, 440) "The selected pages#5039";
    checkbox (196, 24, 212, 440) "Only the selected text#5040";
}
