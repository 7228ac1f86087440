// The application's resource file (share/quillbox/Quillbox.rsrc), opened first at start-up as
// resource file 2. Each part of the program keeps its resources in its own file, included here.
// The format is described in README.md.

include "framework.r";
include "views.r";
include "database.r";
include "browser.r";
include "textpanes.r";
include "media.r";
include "dialogs.r";
include "find.r";
include "export.r";
include "spelling.r";
include "app.r";
include "docmenus.r";
include "menus.r";
include "menuicons.r";
include "docwindow.r";
include "palette.r";
