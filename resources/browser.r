// The outline browser's row icons: topics, pages by kind and state, the alias badge, the
// shown-page and current-entry markers and the disclosure triangles with their pressed forms;
// the header strip's icons of an encrypted and a locked note database's root (the other roots
// show the database buttons' icons) and its pop-up indicator.

cicn 401 { png "icons/browser/401.png"; }
cicn 402 { png "icons/browser/402.png"; }
cicn 410 { png "icons/browser/410.png"; }
cicn 411 { png "icons/browser/411.png"; }
cicn 412 { png "icons/browser/412.png"; }
cicn 413 { png "icons/browser/413.png"; }
cicn 414 { png "icons/browser/414.png"; }
cicn 420 { png "icons/browser/420.png"; }
cicn 421 { png "icons/browser/421.png"; }
cicn 422 { png "icons/browser/422.png"; }
cicn 423 { png "icons/browser/423.png"; }
cicn 424 { png "icons/browser/424.png"; }
cicn 425 { png "icons/browser/425.png"; }
cicn 426 { png "icons/browser/426.png"; }
cicn 427 { png "icons/browser/427.png"; }
cicn 428 { png "icons/browser/428.png"; }
cicn 429 { png "icons/browser/429.png"; }
cicn 430 { png "icons/browser/430.png"; }
cicn 431 { png "icons/browser/431.png"; }
cicn 433 { png "icons/browser/433.png"; }
cicn 440 { png "icons/browser/440.png"; }
cicn 2101 { png "icons/browser/2101.png"; }
cicn 2102 { png "icons/browser/2102.png"; }
cicn 2130 { png "icons/browser/2130.png"; }
cicn 2131 { png "icons/browser/2131.png"; }
cicn 2132 { png "icons/browser/2132.png"; }
cicn 2133 { png "icons/browser/2133.png"; }
cicn 2134 { png "icons/browser/2134.png"; }
cicn 2140 { png "icons/browser/2140.png"; }
cicn 2141 { png "icons/browser/2141.png"; }
cicn 2142 { png "icons/browser/2142.png"; }
cicn 2143 { png "icons/browser/2143.png"; }
cicn 2144 { png "icons/browser/2144.png"; }
cicn 2147 { png "icons/browser/2147.png"; }

// The divider's cursor, and its form while dragged.
CURS 400 "Divider" { png "cursors/divider.png"; hotspot (8, 8); }
CURS 401 "Divider Dragged" { png "cursors/divider-drag.png"; hotspot (8, 8); }

// The context menu of entry commands (menu 5010, built each time it is shown): the item texts
// (1 to 19) and the titles (20 to 28) that the items show as ^0; ^1 is the name of the one
// entry selected.
STR# 606 purgeable {
    "Open";
    "Rename…";
    "New Page";
    "New Topic…";
    "Duplicate ^0";
    "Move ^0 to Trash";
    "Print ^0…";
    "Get Info";
    "Export ^0";
    "Sort By";
    "Keep Sorted";
    "Label";
    "Lock";
    "Unlock";
    "Encrypt";
    "Decrypt";
    "Show Original";
    "Show in File Manager";
    "Empty Trash";
    "Topic “^1”";
    "Topics";
    "Page “^1”";
    "Pages";
    "Alias “^1”";
    "Aliases";
    "Note File";
    "Trash";
    "Selection";
}

// The context menu's submenus: labels (their items are added at start-up, one per label,
// commands 14000 to 14007), sort keys, and the exports with and without topics selected.
MENU 16 { title "Label"; }

MENU 17 {
    title "Sort By";
    item "Name#1100";
    item "Creation Date#1101";
    item "Modification Date#1102";
    item "Label#1103";
    item "Kind and Size#1104";
}

MENU 20 {
    title "Export";
    item "Pages and Topics to Files…#1311";
    item "Into a New Note File…#1312";
    item "Into One Text File…#1319";
}

MENU 21 {
    title "Export";
    item "Pages to Files…#1311";
    item "Into a New Note File…#1312";
    item "Into One Text File…#1319";
}
