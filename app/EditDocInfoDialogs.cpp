// The document's info dialogs of topics and pages: one per entry, opened from the outline's
// menu, listed by the document and closed before its databases go.
#include "app/EditDoc.h"
#include "database/Page.h"
#include "dialogs/EntryInfoDialog.h"
#include "framework/PtrArray.h"
#include "textpanes/SteText.h"

void CEditDoc::ShowInfoDialog(CDBEntry* entry)
{
    if (!entry)
        return;
    if (!infoDialogs)
        infoDialogs = new CList<CDlogInfo>(3);
    // The page being edited counts what the body shows, not what was last written.
    Handle liveText = entry == curPage && itsBody && textShown ? itsBody->GetTextHandle() : nullptr;
    ShowEntryInfoDialog(this, infoDialogs, entry, liveText);
}

void CEditDoc::CloseInfoDialogs()
{
    if (!infoDialogs)
        return;
    while (infoDialogs->GetNumItems() > 0) {
        CDlogInfo* dialog = infoDialogs->ItemAt(1);
        dialog->Close(false);
        infoDialogs->RemoveItem(dialog); // in case the close left it listed
    }
    delete infoDialogs;
    infoDialogs = nullptr;
}
