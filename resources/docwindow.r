// The document window's buttons and the tab ruler's marks. Each 'IBut' is a button template:
// the view's visible, active and wants-clicks words; the pane's width, height, place in its
// enclosure, sizing, redraw-all and print-clip words; then the view ID, click mode, hit by region,
// colour icon, command, double-click command, shadow and three icon options. The window places
// most of them itself; the header strip's buttons keep their templates' places.

// the pages pop-up
IBut 599 {
    int16 1, 1, 1;
    int16 24, 18, 0, 0, 0, 2, 0, 0;
    int32 0;
    int16 1, 0, 599;
    int32 3002, 0;
    int16 0, 0, 0, 1;
}
// new page
IBut 2000 {
    int16 1, 1, 1;
    int16 24, 18, 142, 0, 1, 2, 0, 0;
    int32 'AddP';
    int16 1, 0, 2000;
    int32 3001, 0;
    int16 0, 0, 0, 1;
}
// delete page
IBut 2001 {
    int16 1, 1, 1;
    int16 24, 18, 166, 0, 1, 2, 0, 0;
    int32 'DelP';
    int16 1, 0, 2001;
    int32 3000, 0;
    int16 0, 0, 0, 1;
}
// print
IBut 2002 {
    int16 1, 1, 1;
    int16 24, 18, 190, 0, 1, 2, 0, 0;
    int32 'PoPr';
    int16 1, 0, 2002;
    int32 9, 0;
    int16 0, 0, 0, 1;
}
// find
IBut 600 {
    int16 1, 1, 1;
    int16 24, 18, 0, 0, 0, 2, 0, 0;
    int32 0;
    int16 1, 0, 600;
    int32 1006, 0;
    int16 0, 0, 0, 1;
}
// show or hide the browser
IBut 2100 {
    int16 1, 1, 1;
    int16 24, 18, 0, 0, 1, 2, 0, 0;
    int32 0;
    int16 1, 0, 2100;
    int32 3007, 0;
    int16 0, 0, 0, 1;
}
// hide the window (the corner button)
IBut 2500 {
    int16 1, 1, 1;
    int16 16, 16, 0, 0, 1, 2, 0, 0;
    int32 0;
    int16 1, 0, 2500;
    int32 3003, 0;
    int16 0, 0, 0, 1;
}
// previous page (side panel)
IBut 650 {
    int16 1, 1, 1;
    int16 24, 18, 0, 0, 1, 3, 0, 0;
    int32 0;
    int16 1, 0, 650;
    int32 4001, 0;
    int16 0, 0, 0, 1;
}
// next page (side panel)
IBut 651 {
    int16 1, 1, 1;
    int16 24, 18, 0, 0, 1, 3, 0, 0;
    int32 0;
    int16 1, 0, 651;
    int32 4000, 0;
    int16 0, 0, 0, 1;
}
// the note database
IBut 400 {
    int16 1, 1, 1;
    int16 18, 18, 0, 0, 1, 2, 0, 0;
    int32 0;
    int16 1, 0, 400;
    int32 3030, 0;
    int16 0, 0, 0, 1;
}
// the search results
IBut 398 {
    int16 1, 1, 1;
    int16 18, 18, 0, 0, 1, 2, 0, 0;
    int32 0;
    int16 1, 0, 398;
    int32 3032, 0;
    int16 0, 0, 0, 1;
}
// the help database
IBut 399 {
    int16 1, 1, 1;
    int16 18, 18, 0, 0, 1, 2, 0, 0;
    int32 0;
    int16 1, 0, 399;
    int32 3031, 0;
    int16 0, 0, 0, 1;
}
// the global scrap
IBut 397 {
    int16 1, 1, 1;
    int16 18, 18, 0, 0, 1, 2, 0, 0;
    int32 0;
    int16 1, 0, 397;
    int32 3033, 0;
    int16 0, 0, 0, 1;
}
// the trash
IBut 396 {
    int16 1, 1, 1;
    int16 18, 18, 0, 0, 1, 2, 0, 0;
    int32 0;
    int16 1, 0, 396;
    int32 3034, 0;
    int16 0, 0, 0, 1;
}
// the page indicator's left arrow
IBut 500 {
    int16 1, 1, 1;
    int16 16, 18, 1, 0, 0, 2, 0, 0;
    int32 0;
    int16 1, 0, 500;
    int32 4001, 0;
    int16 0, 0, 0, 1;
}
// the page indicator's right arrow
IBut 501 {
    int16 1, 1, 1;
    int16 16, 18, 0, 0, 0, 2, 0, 0;
    int32 0;
    int16 1, 0, 501;
    int32 4000, 0;
    int16 0, 0, 0, 1;
}

cicn 599 { png "icons/window/599.png"; }
cicn 2000 { png "icons/window/2000.png"; }
cicn 2001 { png "icons/window/2001.png"; }
cicn 2002 { png "icons/window/2002.png"; }
cicn 600 { png "icons/window/600.png"; }
cicn 2100 { png "icons/window/2100.png"; }
cicn 2500 { png "icons/window/2500.png"; }
cicn 650 { png "icons/window/650.png"; }
cicn 651 { png "icons/window/651.png"; }
cicn 400 { png "icons/window/400.png"; }
cicn 398 { png "icons/window/398.png"; }
cicn 399 { png "icons/window/399.png"; }
cicn 397 { png "icons/window/397.png"; }
cicn 396 { png "icons/window/396.png"; }
cicn 500 { png "icons/window/500.png"; }
cicn 501 { png "icons/window/501.png"; }
// The arrows drawn while the window is inactive.
cicn 502 { png "icons/window/502.png"; }
cicn 503 { png "icons/window/503.png"; }
// The tab ruler: a tab stop, a default-interval marker and the interval handle.
cicn 100 { png "icons/window/100.png"; }
cicn 101 { png "icons/window/101.png"; }
cicn 102 { png "icons/window/102.png"; }
