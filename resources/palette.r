// The database palette: the pin (3000 loose, 3001 pinned), the menu arrow (3002), the state
// icons of its rows (plain 3003, encrypted 3004, read-only 3005), the mark of a note file off
// this computer (3006) and the application's icon in the header (3007), images in
// icons/palette/; the row menu (MENU 6000, commands 1200 to 1206) and the header's menu of
// further note files (MENU 6001: the files are inserted above its last item, command 1207).

cicn 3000 { png "icons/palette/3000.png"; }
cicn 3001 { png "icons/palette/3001.png"; }
cicn 3002 { png "icons/palette/3002.png"; }
cicn 3003 { png "icons/palette/3003.png"; }
cicn 3004 { png "icons/palette/3004.png"; }
cicn 3005 { png "icons/palette/3005.png"; }
cicn 3006 { png "icons/palette/3006.png"; }
cicn 3007 { png "icons/palette/3007.png"; }

MENU 6000 {
    title "Palette Row";
    item "Hide Window#1200";
    item "Keep in Palette#1201";
    item "Note File Info…#1202";
    item "Show in File Manager#1203";
    item "Close#1204";
    item "Encrypted#1205";
    separator;
    item "Remove from Palette#1206";
}

MENU 6001 {
    title "Note Files";
    separator;
    item "Clear List#1207";
}
