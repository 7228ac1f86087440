#include "app/BackgroundErrors.h"

#include "framework/Application.h"
#include "framework/ErrorReport.h"

#include <memory>

void CReportErrChore::Perform(int32_t*)
{
    if (gInBackground)
        return;
    if (gApplication)
        gApplication->RemoveIdleChore(this);
    std::unique_ptr<CReportErrChore> self(this);
    ShowErrorAlert(itsError, itsMessage);
}
