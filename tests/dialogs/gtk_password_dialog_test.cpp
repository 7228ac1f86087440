// The password dialog on the gtk backend under an X server, for entering a password and for
// setting a new one, read back from the screen and saved as screenshots. Skips without DISPLAY.
#include "dialogs/PasswordDialog.h"
#include "support/png_dump.h"
#include "views/DialogText.h"
#include "views/PDLOGDialog.h"
#include "views/gtk_app_fixture.h"

#include <gtk/gtk.h>

namespace {

class GtkPasswordDialog : public qb::test::GtkAppTest { };

TEST_F(GtkPasswordDialog, BothFormsReachTheScreen)
{
    for (bool confirm : { false, true }) {
        auto* director = new CDlogPassword;
        director->Init(app, confirm);
        for (short item : { kPasswordItem, kConfirmItem })
            if (auto* field = dynamic_cast<CDialogText*>(director->FindViewByID(item)))
                field->SetTextFromStr255(reinterpret_cast<const unsigned char*>("\x06secret"));
        // Clear of the windows other tests of this program leave open.
        ShootDialog(director, 700, 520, confirm ? "password-new" : "password-enter", 300);
        delete director;
    }
}

} // namespace
