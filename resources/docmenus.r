// The document window's menus and small dialogs: the Topics menu (its topic items follow item
// 11 and are made from the shown database), the label and attribute, sort and print pop-ups,
// and the go-to-page and entry name dialogs.

MENU 1102 {
    title "Topics";
    item "New Topic…#1023";
    item "Rename Topic…#1024";
    item "Delete Topic…#1025";
    separator;
    item "Topic Info…#1044";
    item "Lock Topic#1040";
    item "Encrypt Topic#1038";
    separator;
    item "Show Help#1036";
    item "Go to Current Entry#1029";
    separator;
}

// Labels are put in at start-up: label 0 as item 1, a separator, labels 7 to 1 as items 3 to 9.
// The items here follow them (10 to 15); the document reads the pop-up by item number.
MENU 5001 {
    title "Label";
    separator;
    item "Locked";
    item "Unlocked";
    separator;
    item "Encrypted";
    item "Not Encrypted";
}

MENU 5002 {
    title "Sort";
    item "By Name#1100";
    item "By Creation Date#1101";
    item "By Modification Date#1102";
    item "By Label#1103";
    item "By Kind and Size#1104";
    separator;
    item "Sorted#1105";
}

// Items 1 and 3 to 6 choose what a print command prints (the page's selected text, the page,
// the topic, the whole note file, the selected entries).
MENU 5003 {
    title "Print";
    item "Selected Text#1150";
    separator;
    item "Current Page#1151";
    item "Current Topic#1152";
    item "Whole Note File#1153";
    item "Selected Entries#1154";
    separator;
    item "Margins…#1033";
    item "Page Setup…#8";
    item "Print…#9";
}

// The go-to-page dialog: item 4 is the page number.
DLOG 613 purgeable { rect (0, 0, 110, 260); proc 5; items 613; title "Go to Page"; }
DITL 613 purgeable {
    button (76, 176, 96, 244) "OK#100";
    button (76, 92, 96, 160) "Cancel#101";
    text (18, 16, 34, 120) disabled "Go to page:";
    edit (18, 128, 34, 180) "";
}

// The entry name dialog: item 4 is the name, item 3 shows the prompt (^0, "STR#" 600 entry 3
// for a new topic, 4 for a new name).
DLOG 614 purgeable { rect (0, 0, 116, 340); proc 5; items 614; title "Name"; }
DITL 614 purgeable {
    button (82, 256, 102, 324) "OK#100";
    button (82, 172, 102, 240) "Cancel#101";
    text (14, 16, 32, 324) disabled "^0";
    edit (42, 16, 58, 324) "";
}
