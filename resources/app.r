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
