// The spelling dialog on the gtk backend under an X server, saved as a screenshot. Skips
// without DISPLAY.
#include "dialogs/SpellingDialog.h"
#include "support/png_dump.h"
#include "views/PDLOGDialog.h"
#include "views/gtk_app_fixture.h"

namespace {

class GtkSpellingDialog : public qb::test::GtkAppTest { };

TEST_F(GtkSpellingDialog, TheWordAndItsSuggestionsReachTheScreen)
{
    CPDLOGDirector* director = MakeSpellingDialog("wiht", { "with", "whit", "wight" });
    ShootDialog(director, 700, 520, "spelling-dialog", 300);
    delete director;
}

} // namespace
