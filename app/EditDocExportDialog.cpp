// The export dialog as the outline's exports use it, and the text font their names take.
#include "app/AppGlobals.h"
#include "app/EditDoc.h"
#include "app/ExportDialog.h"
#include "database/ExportFile.h"
#include "database/NoteFile.h"
#include "database/PageLayout.h"
#include "database/Preferences.h"
#include "framework/FileSel.h"
#include "platform/scrap/flavor_mime.h"

bool CEditDoc::RunExportDialog(
    CFileSel& selection, ConstStr255Param prompt, ConstStr255Param name, bool withOption)
{
    ExportTextDialog(selection, prompt, name, withOption);
    if (selection.GetKind() == CFileSel::kTypeNone || !selection.IsValid() || !gPrefFile)
        return true;
    // The pages write what the dialog stored in the preferences.
    const prefrecords::Settings& prefs = gPrefFile->settings;
    ExportSettings& settings = CurrentExportSettings();
    settings.exportType = prefs.exportType == qb::flavors::kRTF ? qb::flavors::kRTF : qb::flavors::kText;
    settings.exportCreator = prefs.exportCreator ? prefs.exportCreator : kPlainTextCreator;
    settings.includeName = prefs.exportOption != 0;
    return true;
}

bool CEditDoc::GetTextFont(short& fontNum, short& fontSize, uint8_t& face)
{
    if (!itsNoteFile)
        return false;
    const PageLayout& layout = itsNoteFile->GetPageLayout();
    fontNum = layout.textFont;
    fontSize = layout.textSize;
    face = layout.textFace;
    return true;
}
