/*
 * Builds all pages of a dialog when it is constructed, hidden, and then switches between them by
 * showing and hiding the root view of each; SetPage keeps the current page number in step, which
 * ShowPage and HidePage alone do not.
 */
#include "views/PMPDialog.h"

#include "framework/Bureaucrat.h"
#include "framework/Exceptions.h"
#include "views/Pane.h"

CPMPDialog::CPMPDialog(short dlogID, short pages, CBureaucrat* supervisor)
    : CPDLOGDialog(dlogID, supervisor, nullptr)
    , numPages(pages > 0 ? pages : 0)
{
    pageRootViews = new CView*[size_t(numPages > 0 ? numPages : 1)]();
    short offset = 0;
    for (short i = 0; i < numPages; ++i) {
        // Item IDs run on from one list to the next. With 5 items in the main list and 4 on the
        // first page, the page roots are items 6 and 10.
        offset = short(offset + CountItems(short(dlogID + i)));
        MakeItemsFromDITL(short(dlogID + 1 + i), offset);
        pageRootViews[i] = FindSubviewByID(offset + 1);
        if (FW_CHECK(pageRootViews[i], "CPMPDialog"))
            pageRootViews[i]->Hide();
    }
}

CPMPDialog::~CPMPDialog() { delete[] pageRootViews; }

CView* CPMPDialog::GetPageRoot(short page) const
{
    return page >= 0 && page < numPages ? pageRootViews[page] : nullptr;
}

void CPMPDialog::SetPage(short page)
{
    if (page == itsCurrentPage)
        return;
    if (itsCurrentPage >= 0)
        HidePage(itsCurrentPage);
    itsCurrentPage = page;
    if (page >= 0)
        ShowPage(page);
}

void CPMPDialog::ShowPage(short aPageNum)
{
    if (!FW_CHECK(aPageNum >= 0 && aPageNum < numPages, "CPMPDialog"))
        return;
    if (pageRootViews[aPageNum])
        pageRootViews[aPageNum]->Show();
}

void CPMPDialog::HidePage(short aPageNum)
{
    if (!FW_CHECK(aPageNum >= 0 && aPageNum < numPages, "CPMPDialog"))
        return;
    if (pageRootViews[aPageNum])
        pageRootViews[aPageNum]->Hide();
    // If the keyboard target was on the hidden page, its supervisor takes over, so that typing
    // does not go to an unseen field.
    if (auto* pane = dynamic_cast<CPane*>(gTarget); pane && !pane->IsReallyVisible())
        if (CBureaucrat* supervisor = pane->GetSupervisor())
            supervisor->BecomeTarget(true);
}
