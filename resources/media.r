// The media panes' resources: the zoom pop-up of picture and movie pages, the history pop-up
// of HTML pages and the hand cursor of hand scrolling.

MENU 35 {
    title "Zoom";
    item "Natural Size#1400";
    item "Half Size#1401";
    item "Double Size#1402";
    item "Fit in Window#1403";
    item "Fill Window#1404";
}

MENU 36 {
    title "History";
    item "Back#1450";
    item "Forward#1451";
}

CURS 403 "Hand" { png "cursors/hand.png"; hotspot (8, 8); }
