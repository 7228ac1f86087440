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
