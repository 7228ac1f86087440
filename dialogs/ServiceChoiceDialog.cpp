// The service choice dialogs (DLOG 801 and 803): item 4 is the pop-up, OK (100), Cancel (101).
#include "dialogs/ServiceChoiceDialog.h"

#include "framework/Application.h"
#include "views/PDLOGDirector.h"
#include "views/PPopupPane.h"

#include <memory>

namespace {

constexpr long cmdOK = 100;

} // namespace

// The unique_ptr owns the director until release, so an exception while it loads or selects the
// item does not leak it.
CPDLOGDirector* MakeServiceChoiceDialog(short dialogID, short startItem)
{
    auto director = std::make_unique<CPDLOGDirector>();
    director->InitFromResource(dialogID, gApplication, nullptr);
    if (auto* popup = dynamic_cast<CPPopupPane*>(director->FindViewByID(kServiceChoicePopupItem)))
        popup->SelectItem(startItem);
    return director.release();
}

short RunServiceChoiceDialog(CPDLOGDirector* dialog)
{
    const long command = dialog->RunModalDefault(cmdOK);
    auto* popup = dynamic_cast<CPPopupPane*>(dialog->FindViewByID(kServiceChoicePopupItem));
    // Read once the modal loop has ended, while the dialog still exists. A dialog without the
    // pop-up gives 0 even after OK.
    return command == cmdOK && popup ? popup->GetCurrentItem() : 0;
}
