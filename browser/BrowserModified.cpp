/*
 * Shows the newest modification date among the current topic's marked entries and follows the
 * database's notices. A notice that may alter the date is not answered at once: OnProviderChange
 * queues one idle chore, whose Perform calls RecalcDate and then deletes itself. RecalcDate
 * invalidates the date's line only when the value differs, and DrawIfVisible prints the cached
 * value. Pane and chore point at each other, so whichever goes first has to unhook the other.
 */
#include "browser/BrowserModified.h"

#include "database/ChangeInfo.h"
#include "database/DataBase.h"
#include "framework/Application.h"
#include "platform/fonts/fonts.h"
#include "platform/quickdraw/quickdraw.h"
#include "platform/resources/resources.h"
#include "platform/text/dates.h"

#include <algorithm>

namespace {

constexpr short kLabelStrings = 602; // entry 1: the label above the date

bool StartsChore(uint32_t code)
{
    switch (code) {
    case dbnotice::kDataBaseChanged:
    case dbnotice::kTopicContentsChanged:
    case dbnotice::kTopicRemoved:
    case dbnotice::kTopicSelected:
    case dbnotice::kTopicShown:
    case dbnotice::kPageStates:
    case dbnotice::kPageRemoved:
    case dbnotice::kPageSelected:
    case dbnotice::kPageShown:
    case dbnotice::kPageTouched:
        return true;
    default:
        return false;
    }
}

} // namespace

void CBrowserMDChore::Perform(int32_t*)
{
    CBrowserModified* pane = itsPane;
    if (gApplication)
        gApplication->RemoveIdleChore(this);
    // Cleared before the recalculation, so that a notice arriving meanwhile can queue a fresh
    // chore.
    pane->thePendingChore = nullptr;
    pane->RecalcDate(true);
    delete this;
}

CBrowserModified::~CBrowserModified()
{
    // A chore left in the idle list would call into a destroyed pane.
    if (thePendingChore) {
        if (gApplication)
            gApplication->RemoveIdleChore(thePendingChore);
        delete thePendingChore;
    }
    if (theDataBase)
        CancelDependency(theDataBase);
}

void CBrowserModified::Init(CView* enclosure, CBureaucrat* supervisor)
{
    SetUpPane(enclosure, supervisor, 60, 22, 0, 0, sizELASTIC, sizFIXEDBOTTOM);
    theDate = 0;
    theDataBase = nullptr;
    thePendingChore = nullptr;
}

void CBrowserModified::SetDatabase(CDataBase* database)
{
    const bool hadDataBase = theDataBase != nullptr;
    if (theDataBase)
        CancelDependency(theDataBase);
    theDataBase = database;
    if (theDataBase)
        DependUpon(theDataBase);
    RecalcDate(hadDataBase);
}

void CBrowserModified::RecalcDate(bool redraw)
{
    if (!theDataBase)
        return;
    uint32_t date = 0;
    bool any = false;
    theDataBase->GetCurrentTopic()->ForEachMarked(
        [&](CDBEntry* e) {
            any = true;
            date = std::max(date, e->GetModificationDate());
        },
        false, true);
    // With nothing marked, the current page's date counts; if that is null or a topic, the date
    // stays 0.
    if (!any)
        if (CDBEntry* page = theDataBase->GetCurrentPage(); page && !page->IsTopic())
            date = page->GetModificationDate();
    if (date == theDate)
        return;
    theDate = date;
    // The top 11 pixels hold the label, which does not depend on the date.
    if (redraw && IsReallyVisible())
        InvalidateLongRect(Rect32 { frame.top + 11, frame.left, frame.bottom, frame.right });
}

void CBrowserModified::OnProviderChange(CCollaborator* provider, long reason, void* info)
{
    if (provider != theDataBase || !theDataBase) {
        CPane::OnProviderChange(provider, reason, info);
        return;
    }
    // Notices that come while a chore waits can be dropped, because it reads the database's state
    // when it runs.
    if (!StartsChore(uint32_t(reason)) || thePendingChore || !gApplication)
        return;
    thePendingChore = new CBrowserMDChore(this);
    gApplication->AddIdleChore(thePendingChore);
}

void CBrowserModified::DrawIfVisible(const Rect*)
{
    // 0 stands for no date, so it is looked up again here, without invalidating, since drawing is
    // already under way.
    if (theDate == 0)
        RecalcDate(false);
    ForeColor(blackColor);
    TextFont(1);
    TextSize(9);
    TextFace(bold);
    Str255 label;
    GetIndString(label, kLabelStrings, 1);
    MoveTo(short(frame.left), short(frame.top + 9));
    DrawString(label);
    TextFace(0);
    if (theDate != 0) {
        Str255 text;
        DateString(long(theDate), shortDate, text, nullptr);
        MoveTo(short(frame.left), short(frame.top + 20));
        DrawString(text);
    }
}
