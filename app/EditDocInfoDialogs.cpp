// The info dialogs of a document's topics and pages: one per entry, staggered down and right
// from the document window's content corner.
#include "app/EditDoc.h"

#include "database/Page.h"
#include "dialogs/EntryInfoDialog.h"
#include "textpanes/SteText.h"
#include "views/Window.h"

#include <bitset>

namespace {

constexpr short kStaggerStep = 16;
constexpr int kStaggerPlaces = 32;

} // namespace

CDlogInfo* CEditDoc::FindInfoDialog(CDBEntry* entry) { return FindEntryInfoDialog(&infoDialogs, entry); }

CDlogInfo* CEditDoc::OpenInfoDialog(CDBEntry* entry)
{
    if (!entry)
        return nullptr;
    // The current page counts what the body holds now, edits not yet written included.
    Handle live = entry == curPage && textShown && itsBody ? itsBody->GetTextHandle() : nullptr;
    CDlogInfo* dialog = ShowEntryInfoDialog(this, &infoDialogs, entry, live);
    PlaceInfoDialog(dialog);
    return dialog;
}

void CEditDoc::CloseInfoDialogs()
{
    while (!infoDialogs.IsEmpty()) {
        CDlogInfo* dialog = infoDialogs.FrontItem();
        dialog->Close(false);
        infoDialogs.RemoveItem(dialog); // in case the close left it listed
    }
}

void CEditDoc::PlaceInfoDialog(CDlogInfo* dialog)
{
    CWindow* window = dialog ? dialog->GetWindow() : nullptr;
    if (!window || !itsWindow)
        return;
    Rect origin {};
    itsWindow->GetContentRectGlobal(origin);
    // Place k is taken by a dialog whose corner lies 16 × (k + 1) pixels (rounded) down and
    // right of the origin, the same in both directions.
    std::bitset<kStaggerPlaces> taken;
    for (long i = 1; i <= infoDialogs.GetNumItems(); ++i) {
        CDlogInfo* other = infoDialogs.ItemAt(i);
        CWindow* w = other == dialog ? nullptr : other->GetWindow();
        if (!w)
            continue;
        Rect r {};
        w->GetContentRectGlobal(r);
        const int dh = r.left - origin.left, dv = r.top - origin.top;
        if (dh < 0 || dv < 0)
            continue;
        const int k = (dh + 8) / kStaggerStep - 1;
        if (k == (dv + 8) / kStaggerStep - 1 && k >= 0 && k < kStaggerPlaces)
            taken.set(size_t(k));
    }
    for (int k = 0; k < kStaggerPlaces; ++k) {
        if (!taken.test(size_t(k))) {
            const short offset = short(kStaggerStep * (k + 1));
            window->MoveTo(short(origin.left + offset), short(origin.top + offset));
            break;
        }
    }
    window->Select();
}
