// The database information dialog and the about box on the gtk backend under an X server,
// read back from the screen and saved as screenshots. Skips without DISPLAY.
#include "dialogs/DBInfoDialog.h"
#include "dialogs/InfoDialogs.h"
#include "gtk_dialog_shots.h"

namespace {

class GtkInfoDialogs : public GtkDialogShots { };

TEST_F(GtkInfoDialogs, DatabaseInfoAndAboutBoxReachTheScreen)
{
    NoteFileInfo info;
    info.version = 0x0207;
    info.name = "Recettes de cuisine.quillbox";
    info.path = "/home/ann/Documents/Une collection de recettes fran\xC3\xA7" "aises et italiennes/Recettes de "
                "cuisine.quillbox";
    info.created = 3900000000u;
    info.modified = 3920000000u;
    auto* dbInfo = new CDlogDBInfo;
    dbInfo->InitWithInfo(app, info);
    Shoot(dbInfo, "database-info", 300);
    delete dbInfo;

    auto* about = new CDlogAbout;
    about->Init(app);
    Shoot(about, "about-box", 300);
    delete about;
}

} // namespace
